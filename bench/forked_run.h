#pragma once

// Runs one piece of work in a forked child, so that its peak resident set is its own (the kernel's
// ru_maxrss of the child, from wait4) and nothing it allocates or leaves cached stays in the
// benchmark's process. The child times itself and sends back a fixed-size result through a pipe.

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <optional>
#include <string>
#include <type_traits>

namespace bench {

// This process's resident set now (VmRSS), in MB.
inline double residentMb() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::strtod(line.c_str() + 6, nullptr) / 1024.0;
    return 0;
}

template <typename Result> struct ForkedRun {
    // The work's own wall time, measured in the child around the call.
    double seconds = 0;
    // The child's peak resident set, what it inherited from this process included.
    double peakRssMb = 0;
    // What it inherited: its resident set before the work.
    double startRssMb = 0;
    // The child's user and system time, which waits on a busy machine do not stretch.
    double cpuSeconds = 0;
    Result result{};
};

// Runs `work` (returning a trivially copyable Result) in a child process; none when the child
// threw, crashed or could not be started.
template <typename Result, typename Work> std::optional<ForkedRun<Result>> runForked(Work&& work) {
    static_assert(std::is_trivially_copyable_v<Result>);
    struct Message {
        double seconds;
        double startRssMb;
        Result result;
    };
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) return std::nullopt;
    const pid_t child = fork();
    if (child < 0) {
        close(pipeEnds[0]);
        close(pipeEnds[1]);
        return std::nullopt;
    }
    if (child == 0) {
        close(pipeEnds[0]);
        // _Exit: the parent's atexit handlers and buffers are not the child's to run.
        try {
            const double startRssMb = residentMb();
            const auto start = std::chrono::steady_clock::now();
            Message message{0, startRssMb, work()};
            message.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            const bool sent = write(pipeEnds[1], &message, sizeof message) == sizeof message;
            std::_Exit(sent ? 0 : 2);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s\n", e.what());
            std::_Exit(3);
        }
    }
    close(pipeEnds[1]);
    Message message{};
    std::size_t got = 0;
    for (ssize_t n; got < sizeof message && (n = read(pipeEnds[0], reinterpret_cast<char*>(&message) + got,
                                                      sizeof message - got)) > 0;)
        got += static_cast<std::size_t>(n);
    close(pipeEnds[0]);
    int status = 0;
    rusage usage{};
    if (wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0 ||
        got != sizeof message)
        return std::nullopt;
    const auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
    };
    return ForkedRun<Result>{message.seconds, static_cast<double>(usage.ru_maxrss) / 1024.0,
                             message.startRssMb, seconds(usage.ru_utime) + seconds(usage.ru_stime),
                             message.result};
}

} // namespace bench
