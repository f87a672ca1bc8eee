#pragma once

#include "store/app_store.h"

#include <QString>

namespace quillet::app::testing {

// The message of the toast on show; empty when none is.
inline QString toastText(const AppStore& store) {
    return store.toast() ? store.toast()->message : QString();
}

} // namespace quillet::app::testing
