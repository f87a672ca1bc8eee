#pragma once

#include <gtest/gtest.h>

#include "quillet/database.h"

namespace quillet::testing {

// The QuilletDatabaseError `call` throws; a test failure when it throws none.
template <class F> QuilletDatabaseError databaseErrorOf(F&& call) {
    try {
        call();
    } catch (const QuilletDatabaseError& error) {
        return error;
    }
    ADD_FAILURE() << "no QuilletDatabaseError thrown";
    return QuilletDatabaseError::executeFailed("<none>");
}

} // namespace quillet::testing
