#include "store/action_context.h"

namespace quillet::app {

void ActionContext::logError(const char* operation, const std::exception& error) const {
    services.console->line(QStringLiteral("[Quillet ") + QLatin1String(operation) +
                           QStringLiteral(" error] ") + QString::fromUtf8(error.what()));
}

} // namespace quillet::app
