// Seeded histories of several devices syncing with one simulated Host PC through faulty
// requests and skewed clocks; each must end with every device equal to the Host PC and no edit
// lost. A failing seed prints the invariant and the shortest step log that still fails.
//
//   sync_simulation --seed N [--fault-rate F]            replay one history (its log with -v)
//   sync_simulation --regressions                        the kept histories of faults found
//   sync_simulation --seeds K [--first S] [--fault-rate F] [--jobs J] [--twice] [--no-shrink]

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>
#include <filesystem>

#include "sim/regression_histories.h"
#include "sim/sync_history.h"
#include "support/power_cut_disk.h"

using namespace quillet::sim;

namespace {

struct Options {
    std::uint64_t first = 1;
    std::uint64_t count = 200;
    double faultRate = 0.1;
    bool twice = false;
    bool shrinking = true;
    bool verbose = false;
    unsigned jobs = 1;
};

void printLog(const Outcome& outcome) {
    for (const auto& line : outcome.log) std::cout << "  " << line << "\n";
}

// Whether the seed's history passes, as quietly as possible; checked twice with --twice.
std::optional<std::string> failureOf(std::uint64_t seed, const Options& options, bool verbose,
                                     quillet::testing::PowerCutDisk& disk) {
    const Plan plan = Plan::generate(seed, options.faultRate);
    const Outcome outcome = runPlan(plan, disk);
    if (verbose) printLog(outcome);
    if (options.twice) {
        const Outcome again = runPlan(plan, disk);
        if (again.log != outcome.log || again.finalState != outcome.finalState || again.failure != outcome.failure)
            return std::string("determinism: the same seed gave ") +
                   (again.log != outcome.log ? "another step log" : "other final databases");
    }
    return outcome.failure;
}

void report(std::uint64_t seed, const std::string& failure, const Options& options,
            quillet::testing::PowerCutDisk& disk) {
    std::cout << "seed " << seed << " failed: " << failure << "\n";
    if (options.shrinking && invariantOf(failure) != "determinism") {
        const Plan plan = Plan::generate(seed, options.faultRate);
        const Plan shortest = shrink(plan, invariantOf(failure), disk);
        const Outcome shrunk = runPlan(shortest, disk);
        std::cout << "shortest failing history (" << shortest.steps.size() << " of " << plan.steps.size()
                  << " steps, " << shortest.devices << " devices): " << shrunk.failure.value_or("(passed)") << "\n";
        printLog(shrunk);
        std::cout << "as a plan: " << describe(shortest) << "\n";
    }
    std::cout << "replay: sync_simulation --seed " << seed << " --fault-rate " << options.faultRate << " -v\n";
}

} // namespace

int main(int argc, char** argv) {
    // Every file of every history goes through it.
    quillet::testing::PowerCutDisk disk;
    Options options;
    bool single = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) {
                std::cerr << "missing value after " << arg << "\n";
                std::exit(2);
            }
            return argv[++i];
        };
        if (arg == "--seed") {
            options.first = std::stoull(value());
            options.count = 1;
            single = true;
        } else if (arg == "--seeds") {
            options.count = std::stoull(value());
        } else if (arg == "--first") {
            options.first = std::stoull(value());
        } else if (arg == "--fault-rate") {
            options.faultRate = std::stod(value());
        } else if (arg == "--regressions") {
            int failed = 0;
            for (const auto& [name, plan] : regressionHistories()) {
                const Outcome outcome = runPlan(plan, disk);
                std::cout << (outcome.failure ? "FAILED " : "ok ") << name
                          << (outcome.failure ? ": " + *outcome.failure : "") << "\n";
                if (outcome.failure) {
                    printLog(outcome);
                    ++failed;
                }
            }
            return failed == 0 ? 0 : 1;
        } else if (arg == "--jobs") {
            options.jobs = std::max(1u, static_cast<unsigned>(std::stoul(value())));
        } else if (arg == "--twice") {
            options.twice = true;
        } else if (arg == "--no-shrink") {
            options.shrinking = false;
        } else if (arg == "-v" || arg == "--verbose") {
            options.verbose = true;
        } else {
            std::cerr << "usage: sync_simulation [--seed N | --seeds K [--first S]] [--fault-rate F] [--jobs J] [--twice] "
                         "[--no-shrink] [-v]\n";
            return 2;
        }
    }

    // Histories write their databases in memory-backed storage when there is some: disk writes
    // would set the pace otherwise.
    std::error_code error;
    if (!std::getenv("TMPDIR") && std::filesystem::is_directory("/dev/shm", error)) setenv("TMPDIR", "/dev/shm", 1);

    const auto started = std::chrono::steady_clock::now();
    // Workers take seeds in turn; the lowest failing seed is reported.
    std::atomic<std::uint64_t> next{options.first};
    std::atomic<std::uint64_t> firstFailing{UINT64_MAX};
    std::vector<std::optional<std::string>> failures(options.jobs);
    std::vector<std::uint64_t> failingSeeds(options.jobs, UINT64_MAX);
    auto work = [&](unsigned worker) {
        for (;;) {
            const std::uint64_t seed = next++;
            if (seed >= options.first + options.count || seed > firstFailing.load()) return;
            if (auto failure = failureOf(seed, options, options.verbose, disk)) {
                if (seed < failingSeeds[worker]) {
                    failingSeeds[worker] = seed;
                    failures[worker] = failure;
                }
                std::uint64_t seen = firstFailing.load();
                while (seed < seen && !firstFailing.compare_exchange_weak(seen, seed)) {}
                return;
            }
        }
    };
    std::vector<std::thread> workers;
    for (unsigned i = 1; i < options.jobs; ++i) workers.emplace_back(work, i);
    work(0);
    for (auto& worker : workers) worker.join();
    const auto failed = std::min_element(failingSeeds.begin(), failingSeeds.end());
    if (*failed != UINT64_MAX) {
        report(*failed, *failures[static_cast<std::size_t>(failed - failingSeeds.begin())], options, disk);
        return 1;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    if (!single || options.verbose)
        std::printf("%llu seeds passed in %.1f s (%.1f seeds/s)\n", static_cast<unsigned long long>(options.count),
                    seconds, static_cast<double>(options.count) / seconds);
    return 0;
}
