// Peak memory of the today list on a large file: a child process fills a database through the
// repository (or an existing file is reused), then this process opens it, runs the today view
// as the app does on every reload, and reports its peak resident set from getrusage.
//
//   bench_today_rss [items = 100000] [database path; filled when missing]

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "repository_bench_store.h"

int main(int argc, char** argv) {
    using namespace bench;
    const std::size_t items = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 100000;
    const quillet::testing::TempDir scratch;
    const std::string path = argc > 2 ? argv[2] : (scratch / "quillet.db").string();

    if (!std::filesystem::exists(path)) {
        // Filling in a child keeps its memory out of this process's peak.
        const pid_t child = fork();
        if (child < 0) return 1;
        if (child == 0) {
            Store store(0, path);
            store.fill(items);
            std::_Exit(0);
        }
        int status = 0;
        waitpid(child, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return 1;
    }

    auto db = std::make_shared<QuilletDatabase>(path);
    QuilletRepository repo(db, Clock{[] { return benchNow; }, [] { return timeZoneNamed(zoneId); }});
    std::size_t listed = 0;
    double best = 1e9;
    for (int run = 0; run < 5; ++run) {
        const auto start = std::chrono::steady_clock::now();
        listed = repo.queryItems(PillFilter::today, std::nullopt, GoalSubFilter::all, "", false).size();
        best = std::min(
            best,
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }

    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("items=%zu listed=%zu today_best_ms=%.2f peak_rss_mb=%.1f\n", items, listed, best,
                static_cast<double>(usage.ru_maxrss) / 1024.0);
    return 0;
}
