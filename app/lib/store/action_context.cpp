/*
 * Reports an action's exception text to the console service under the operation's name.
 */
#include "store/action_context.h"

namespace quillet::app {

void ActionContext::logError(const char* operation, const std::exception& error) const {
    services.console->error(QLatin1String(operation), QString::fromUtf8(error.what()));
}

} // namespace quillet::app
