#pragma once

#include <QFile>
#include <QString>
#include <chrono>
#include <condition_variable>
#include <fcntl.h>
#include <mutex>
#include <thread>
#include <unistd.h>

namespace quillet::app::testing {

// Guards a test against a reader that waits on a FIFO: unless released first, it opens and closes
// the FIFO's writing end after `patience`, so a blocked open returns (with no data) and the test
// fails on what it got instead of hanging. Released on destruction.
class FifoUnblocker {
public:
    explicit FifoUnblocker(QString path, std::chrono::milliseconds patience = std::chrono::seconds(3))
        : path_(QFile::encodeName(path)), thread_([this, patience] {
              std::unique_lock lock(mutex_);
              if (released_.wait_for(lock, patience, [this] { return done_; })) return;
              // Non-blocking: succeeds only while a reader is waiting in open().
              const int fd = ::open(path_.constData(), O_WRONLY | O_NONBLOCK);
              if (fd >= 0) ::close(fd);
          }) {}
    ~FifoUnblocker() {
        {
            std::lock_guard lock(mutex_);
            done_ = true;
        }
        released_.notify_all();
        thread_.join();
    }
    FifoUnblocker(const FifoUnblocker&) = delete;
    FifoUnblocker& operator=(const FifoUnblocker&) = delete;

private:
    QByteArray path_;
    std::mutex mutex_;
    std::condition_variable released_;
    bool done_ = false;
    std::thread thread_;
};

} // namespace quillet::app::testing
