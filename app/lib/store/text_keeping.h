#pragma once

namespace quillet::app {

// Where typed text that storage refused is kept, besides the window that shows it.
enum class TextKeeping {
    // A draft on a disk: a logout or a reboot leaves it for the next start.
    onDisk,
    // A draft only in the runtime folder, which is in memory: the logout (or a reboot) empties it.
    untilLogout,
    // No draft could be written: the window alone holds it.
    nowhere,
};

} // namespace quillet::app
