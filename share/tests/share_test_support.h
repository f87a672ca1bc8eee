#pragma once

#include "item_provider.h"
#include "share_scheduler.h"
#include "share_services.h"

#include <QDateTime>
#include <QFile>
#include <QSemaphore>
#include <QTemporaryDir>
#include <map>
#include <vector>

namespace quillet::share::testing {

// Delays run only when the test moves time.
class FakeShareScheduler : public ShareScheduler {
public:
    void schedule(int delayMs, std::function<void()> task) override {
        pending_.emplace(nowMs_ + delayMs, std::move(task));
    }
    void advance(int ms) {
        const qint64 target = nowMs_ + ms;
        while (!pending_.empty() && pending_.begin()->first <= target) {
            auto node = pending_.extract(pending_.begin());
            nowMs_ = node.key();
            node.mapped()();
        }
        nowMs_ = target;
    }
    std::size_t pendingCount() const { return pending_.size(); }

private:
    std::multimap<qint64, std::function<void()>> pending_;
    qint64 nowMs_ = 0;
};

// A shared item that offers exactly what the test puts in it and counts its loads.
class FakeItemProvider : public ItemProvider {
public:
    std::optional<QString> name;
    std::map<SharedType, LoadedData> representations;
    std::map<SharedType, LoadedItem> items;
    int loads = 0;

    std::optional<QString> suggestedName() const override { return name; }
    bool hasItemConformingTo(SharedType type) override {
        return representations.count(type) > 0 || items.count(type) > 0;
    }
    LoadedData loadDataRepresentation(SharedType type) override {
        ++loads;
        const auto it = representations.find(type);
        return it == representations.end() ? LoadedData{} : it->second;
    }
    LoadedItem loadItem(SharedType type) override {
        ++loads;
        const auto it = items.find(type);
        return it == items.end() ? LoadedItem{} : it->second;
    }
};

// A vCard provider whose load waits until the test releases it, like a pipe nobody closes.
class BlockingItemProvider : public ItemProvider {
public:
    std::optional<QString> suggestedName() const override { return std::nullopt; }
    bool hasItemConformingTo(SharedType type) override { return type == SharedType::vCard; }
    LoadedData loadDataRepresentation(SharedType) override {
        started.release();
        release.acquire();
        return QByteArray("BEGIN:VCARD\nFN:Late\nEND:VCARD\n");
    }
    LoadedItem loadItem(SharedType) override { return std::monostate{}; }

    QSemaphore started;
    QSemaphore release;
};

inline std::shared_ptr<FakeItemProvider> vCardProvider(const QByteArray& data, std::optional<QString> name = {}) {
    auto provider = std::make_shared<FakeItemProvider>();
    provider->representations[SharedType::vCard] = data;
    provider->name = std::move(name);
    return provider;
}

// Runs the work at once; its result still arrives through the event loop.
inline ShareServices::BackgroundRunner inlineRunner() {
    return [](std::function<void()> work) { work(); };
}

inline QString writeFile(const QString& path, const QByteArray& data) {
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) file.write(data);
    return path;
}

// 2025-01-01T17:30:00Z, the app fixture's start.
inline const QDateTime fixedNow = QDateTime(QDate(2025, 1, 1), QTime(17, 30), Qt::UTC);

} // namespace quillet::share::testing
