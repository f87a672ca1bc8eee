#pragma once

#include "store/app_store.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace quillet::app {

// The goal editor's fields and its submit: a new goal or a stored one changed through the store's
// goal actions. Filled from `goal` (a goal map, or null) or, for a new goal, with the palette
// `defaultPaletteIdx` modulo 8. A submit the store refused keeps the sheet and its input.
class GoalEditorModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(quillet::app::AppStore* store READ store WRITE setStore NOTIFY storeChanged)
    Q_PROPERTY(QVariant goal READ goal WRITE setGoal NOTIFY goalChanged)
    Q_PROPERTY(int defaultPaletteIdx READ defaultPaletteIdx WRITE setDefaultPaletteIdx NOTIFY goalChanged)
    Q_PROPERTY(bool isEditing READ isEditing NOTIFY goalChanged)
    Q_PROPERTY(QString navigationTitle READ navigationTitle NOTIFY goalChanged)
    Q_PROPERTY(QString confirmTitle READ confirmTitle NOTIFY goalChanged)
    Q_PROPERTY(QString title READ title WRITE setTitle NOTIFY titleChanged)
    Q_PROPERTY(QString keywordsText READ keywordsText WRITE setKeywordsText NOTIFY keywordsTextChanged)
    Q_PROPERTY(int paletteIdx READ paletteIdx WRITE setPaletteIdx NOTIFY paletteIdxChanged)
    Q_PROPERTY(bool canSubmit READ canSubmit NOTIFY titleChanged)
    // The eight swatches: [{top, glow, bot, acc, name}].
    Q_PROPERTY(QVariantList palettes READ palettes CONSTANT)

public:
    explicit GoalEditorModel(QObject* parent = nullptr);

    AppStore* store() const { return store_; }
    void setStore(AppStore* store);
    QVariant goal() const { return goal_; }
    void setGoal(const QVariant& goal);
    int defaultPaletteIdx() const { return defaultPaletteIdx_; }
    void setDefaultPaletteIdx(int index);
    bool isEditing() const { return goal_.isValid(); }
    QString navigationTitle() const;
    QString confirmTitle() const;

    QString title() const { return title_; }
    void setTitle(const QString& title);
    QString keywordsText() const { return keywordsText_; }
    void setKeywordsText(const QString& text);
    int paletteIdx() const { return paletteIdx_; }
    void setPaletteIdx(int index);
    bool canSubmit() const { return !title_.trimmed().isEmpty(); }
    static QVariantList palettes();

    // Split at commas; each piece trimmed and lower-cased, empty ones dropped; order and repeats kept.
    static QStringList splitKeywords(const QString& text);

    // Stores the goal and asks to be dismissed; false (the sheet stays) when the name is blank or
    // the store refused it.
    Q_INVOKABLE bool submit();

signals:
    void storeChanged();
    void goalChanged();
    void titleChanged();
    void keywordsTextChanged();
    void paletteIdxChanged();
    void dismissRequested();

private:
    void fill();

    QPointer<AppStore> store_;
    QVariant goal_;
    int defaultPaletteIdx_ = 0;
    QString title_;
    QString keywordsText_;
    int paletteIdx_ = 0;
};

} // namespace quillet::app
