/*
 * Fills the title, keyword and palette fields from a goal map or from the default palette index,
 * and turns them back into a create or update call on the store. Setting the goal or changing the
 * default index runs fill() again, which overwrites edits not yet submitted. submit() reads the
 * fields as they stand, and whether a goal is set decides between update and create.
 */
#include "goals/goal_editor_model.h"

#include "goals/cinema_palettes.h"

#include <QVariantMap>

namespace quillet::app {

GoalEditorModel::GoalEditorModel(QObject* parent) : QObject(parent) { fill(); }

void GoalEditorModel::setStore(AppStore* store) {
    if (store_ == store) return;
    store_ = store;
    emit storeChanged();
}

void GoalEditorModel::setGoal(const QVariant& goal) {
    // A null value and an empty map both end as an invalid QVariant, because isEditing() tests
    // only isValid().
    goal_ = goal.toMap().isEmpty() ? QVariant() : goal;
    fill();
    emit goalChanged();
}

void GoalEditorModel::setDefaultPaletteIdx(int index) {
    if (defaultPaletteIdx_ == index) return;
    defaultPaletteIdx_ = index;
    fill();
    emit goalChanged();
}

QString GoalEditorModel::navigationTitle() const {
    return isEditing() ? QStringLiteral("Edit Goal") : QStringLiteral("New Goal");
}

QString GoalEditorModel::confirmTitle() const { return isEditing() ? QStringLiteral("Save") : QStringLiteral("Create"); }

void GoalEditorModel::fill() {
    if (!goal_.isValid()) {
        setTitle({});
        setKeywordsText({});
        const int count = int(cinemaPalettes.size());
        // In C++ the remainder of a negative number is negative, so the count is added and the
        // remainder taken again. With 8 swatches, -3 gives -3, then 5, then 5; 11 gives 3, then
        // 11, then 3.
        setPaletteIdx(((defaultPaletteIdx_ % count) + count) % count);
        return;
    }
    const QVariantMap g = goal_.toMap();
    setTitle(g.value(QStringLiteral("title")).toString());
    // Joined with the comma that splitKeywords() cuts at; the space after it goes when the pieces
    // are trimmed there.
    setKeywordsText(g.value(QStringLiteral("keywords")).toStringList().join(QStringLiteral(", ")));
    // As stored, also outside the eight swatches.
    setPaletteIdx(g.value(QStringLiteral("paletteIdx")).toInt());
}

void GoalEditorModel::setTitle(const QString& title) {
    if (title_ == title) return;
    title_ = title;
    emit titleChanged();
}

void GoalEditorModel::setKeywordsText(const QString& text) {
    if (keywordsText_ == text) return;
    keywordsText_ = text;
    emit keywordsTextChanged();
}

void GoalEditorModel::setPaletteIdx(int index) {
    if (paletteIdx_ == index) return;
    paletteIdx_ = index;
    emit paletteIdxChanged();
}

QVariantList GoalEditorModel::palettes() {
    QVariantList out;
    for (const CinemaPalette& p : cinemaPalettes)
        out << QVariantMap{{QStringLiteral("top"), QString::fromLatin1(p.top)},
                           {QStringLiteral("glow"), QString::fromLatin1(p.glow)},
                           {QStringLiteral("bot"), QString::fromLatin1(p.bot)},
                           {QStringLiteral("acc"), QString::fromLatin1(p.acc)},
                           {QStringLiteral("name"), QString::fromLatin1(p.name)}};
    return out;
}

QStringList GoalEditorModel::splitKeywords(const QString& text) {
    QStringList out;
    // SkipEmptyParts drops only pieces without a character, so a blank piece is caught after
    // trimming: "Work, , Home" gives "work" and "home".
    for (const QString& piece : text.split(QLatin1Char(','), Qt::SkipEmptyParts))
        if (const QString word = piece.trimmed().toLower(); !word.isEmpty()) out << word;
    return out;
}

bool GoalEditorModel::submit() {
    const QString name = title_.trimmed();
    // The store is held by a QPointer, so it is also null once the store has been destroyed.
    if (name.isEmpty() || !store_) return false;
    const QStringList keywords = splitKeywords(keywordsText_);
    const bool stored = isEditing()
                            ? store_->updateGoal(goal_.toMap().value(QStringLiteral("id")).toString(), name, keywords,
                                                 paletteIdx_)
                            : store_->createGoal(name, keywords, paletteIdx_);
    if (!stored) {
        store_->showToast(QStringLiteral("Failed to save goal"));
        return false;
    }
    emit dismissRequested();
    return true;
}

} // namespace quillet::app
