#pragma once

#include <QObject>
#include <utility>

namespace quillet::app {

// The write rule of the app's QObject state: a changed value is stored and its signal emitted; an
// equal one changes nothing.
template <typename Object, typename T, typename Signal>
void assign(Object* object, T& field, T value, Signal signal) {
    if (field == value) return;
    field = std::move(value);
    emit(object->*signal)();
}

} // namespace quillet::app
