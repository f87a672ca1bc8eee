#pragma once

#include <sys/resource.h>

namespace quillet::testing {

// While it lives, no byte may be written to any file of this process, as on a full disk: the file
// size limit is 0 and the signal for going past it is ignored, so a write fails with EFBIG (how
// the kernel refuses it; a full disk gives ENOSPC). Files can still be made, empty. Works for root
// too, which a read-only folder would not. Nothing may be logged to a file meanwhile.
class NoRoomToWrite {
public:
    NoRoomToWrite();
    ~NoRoomToWrite();
    NoRoomToWrite(const NoRoomToWrite&) = delete;
    NoRoomToWrite& operator=(const NoRoomToWrite&) = delete;

private:
    rlimit saved_{};
    void (*savedHandler_)(int) = nullptr;
};

} // namespace quillet::testing
