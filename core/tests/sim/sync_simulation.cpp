// Seeded histories of several devices syncing with one simulated Host PC through faulty
// requests and skewed clocks; each must end with every device equal to the Host PC and no edit
// lost. A failing seed prints the invariant and the shortest step log that still fails.
//
//   sync_simulation --seed N [--fault-rate F]            replay one history (its log with -v)
//   sync_simulation --seeds K [--first S] [--fault-rate F] [--twice] [--no-shrink]

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <string_view>

#include "sim/sync_history.h"

using namespace quillet::sim;

namespace {

struct Options {
    std::uint64_t first = 1;
    std::uint64_t count = 200;
    double faultRate = 0.1;
    bool twice = false;
    bool shrinking = true;
    bool verbose = false;
};

void printLog(const Outcome& outcome) {
    for (const auto& line : outcome.log) std::cout << "  " << line << "\n";
}

bool runSeed(std::uint64_t seed, const Options& options) {
    const Plan plan = Plan::generate(seed, options.faultRate);
    const Outcome outcome = runPlan(plan);
    if (options.verbose) printLog(outcome);
    if (options.twice) {
        const Outcome again = runPlan(plan);
        if (again.log != outcome.log || again.finalState != outcome.finalState || again.failure != outcome.failure) {
            std::cout << "seed " << seed << " failed: determinism: the same seed gave "
                      << (again.log != outcome.log ? "another step log" : "other final databases") << "\n";
            return false;
        }
    }
    if (!outcome.failure) return true;

    std::cout << "seed " << seed << " failed: " << *outcome.failure << "\n";
    if (options.shrinking) {
        const Plan shortest = shrink(plan, invariantOf(*outcome.failure));
        const Outcome shrunk = runPlan(shortest);
        std::cout << "shortest failing history (" << shortest.steps.size() << " of " << plan.steps.size()
                  << " steps, " << shortest.devices << " devices): " << shrunk.failure.value_or("(passed)") << "\n";
        printLog(shrunk);
    }
    std::cout << "replay: sync_simulation --seed " << seed << " --fault-rate " << options.faultRate << " -v\n";
    return false;
}

} // namespace

int main(int argc, char** argv) {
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
        } else if (arg == "--twice") {
            options.twice = true;
        } else if (arg == "--no-shrink") {
            options.shrinking = false;
        } else if (arg == "-v" || arg == "--verbose") {
            options.verbose = true;
        } else {
            std::cerr << "usage: sync_simulation [--seed N | --seeds K [--first S]] [--fault-rate F] [--twice] "
                         "[--no-shrink] [-v]\n";
            return 2;
        }
    }

    const auto started = std::chrono::steady_clock::now();
    for (std::uint64_t seed = options.first; seed < options.first + options.count; ++seed)
        if (!runSeed(seed, options)) return 1;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    if (!single || options.verbose)
        std::printf("%llu seeds passed in %.1f s (%.1f seeds/s)\n", static_cast<unsigned long long>(options.count),
                    seconds, static_cast<double>(options.count) / seconds);
    return 0;
}
