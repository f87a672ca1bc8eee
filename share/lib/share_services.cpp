/*
 * Gives each piece of work a new detached thread, so the caller goes on at once.
 */
#include "share_services.h"

#include <thread>

namespace quillet::share {

ShareServices::BackgroundRunner ShareServices::detachedThreadRunner() {
    return [](std::function<void()> work) { std::thread(std::move(work)).detach(); };
}

} // namespace quillet::share
