/*
 * Holds the editor's presentation flags and turns requests into flag changes or signals. The
 * setters share assign, so observers hear only of real changes. A request raises its flag itself,
 * except the camera's, which only emits a signal and leaves the flag to the handler.
 */
#include "models/canvas_presentations.h"

namespace quillet::app {

namespace {

// An equal value returns early, which also keeps a two-way binding from echoing. The field is
// written before the signal goes out, so a handler that reads the property gets the new value.
template <typename T, typename Signal>
void assign(CanvasPresentations* self, T& field, const T& value, Signal changed) {
    if (field == value) return;
    field = value;
    emit(self->*changed)();
}

} // namespace

CanvasPresentations::CanvasPresentations(QObject* parent) : QObject(parent) {}

void CanvasPresentations::setShowDateSheet(bool shown) {
    assign(this, showDateSheet_, shown, &CanvasPresentations::showDateSheetChanged);
}

void CanvasPresentations::setShowLocationSheet(bool shown) {
    assign(this, showLocationSheet_, shown, &CanvasPresentations::showLocationSheetChanged);
}

void CanvasPresentations::setShowPersonSheet(bool shown) {
    assign(this, showPersonSheet_, shown, &CanvasPresentations::showPersonSheetChanged);
}

void CanvasPresentations::setShowAttachSourceDialog(bool shown) {
    assign(this, showAttachSourceDialog_, shown, &CanvasPresentations::showAttachSourceDialogChanged);
}

void CanvasPresentations::setShowFileImporter(bool shown) {
    assign(this, showFileImporter_, shown, &CanvasPresentations::showFileImporterChanged);
}

void CanvasPresentations::setShowPhotosPicker(bool shown) {
    assign(this, showPhotosPicker_, shown, &CanvasPresentations::showPhotosPickerChanged);
}

void CanvasPresentations::setShowCameraSheet(bool shown) {
    assign(this, showCameraSheet_, shown, &CanvasPresentations::showCameraSheetChanged);
}

void CanvasPresentations::setLoadingAttachmentId(const QString& id) {
    assign(this, loadingAttachmentId_, id, &CanvasPresentations::loadingAttachmentIdChanged);
}

// The query is set before the flag, so the sheet opens with it.
void CanvasPresentations::requestPersonPicker(const QString& query) {
    // An empty query clears the one left by an earlier request; the same query again emits
    // nothing.
    assign(this, personPickerInitialQuery_, query, &CanvasPresentations::personPickerInitialQueryChanged);
    setShowPersonSheet(true);
}

void CanvasPresentations::requestLocationPicker() { setShowLocationSheet(true); }

void CanvasPresentations::requestAttachSource() { setShowAttachSourceDialog(true); }

void CanvasPresentations::requestFiles() { setShowFileImporter(true); }

void CanvasPresentations::requestPhotos() { setShowPhotosPicker(true); }

void CanvasPresentations::requestCamera() { emit cameraCheckRequested(); }

void CanvasPresentations::requestDateSheet() {
    // A directly connected handler runs to its end inside this emit, so the picker is filled
    // before the flag shows the sheet. The signal goes out on each request, even when the sheet is
    // already shown.
    emit dateSheetRequested();
    setShowDateSheet(true);
}

} // namespace quillet::app
