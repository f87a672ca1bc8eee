/*
 * Holds one QMimeData that each setter replaces whole, so setting a text drops an earlier image.
 */
#pragma once

#include "platform/clipboard.h"

#include <QMimeData>

namespace quillet::app {

// Test double: keeps what was put on it, never touches the system clipboard.
class FakeClipboard : public Clipboard {
public:
    FakeClipboard() : data_(std::make_unique<QMimeData>()) {}
    void setText(const QString& text) override {
        auto data = std::make_unique<QMimeData>();
        data->setText(text);
        data_ = std::move(data);
    }
    QString text() const override { return data_->text(); }
    void setImage(const QImage& image) override {
        auto data = std::make_unique<QMimeData>();
        data->setImageData(image);
        data_ = std::move(data);
    }
    QImage image() const override { return qvariant_cast<QImage>(data_->imageData()); }
    // Null becomes an empty object, so data_ stays non-null and the readers need no check.
    void setMimeData(QMimeData* data) override { data_.reset(data ? data : new QMimeData); }
    // The pointer holds until the next setter call, which deletes the object it replaces.
    const QMimeData* mimeData() const override { return data_.get(); }

private:
    std::unique_ptr<QMimeData> data_;
};

} // namespace quillet::app
