#pragma once

// Large generated files kept between benchmark runs: making one can take far longer than what is
// measured on it. They live in $QUILLET_BENCH_DATA, or else in bench-data beside the program.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>

#include "forked_run.h"

namespace bench {

inline std::filesystem::path benchDataFolder() {
    if (const char* folder = std::getenv("QUILLET_BENCH_DATA"); folder && *folder) return folder;
    return std::filesystem::read_symlink("/proc/self/exe").parent_path() / "bench-data";
}

// The file `name` of the bench data folder, made by `make(path)` when it is missing. It is made in
// a child process (its memory stays out of this one's) under another name and renamed into place
// once whole, so a run stopped halfway leaves no file that looks made.
inline std::filesystem::path cachedBenchFile(const std::string& name,
                                             const std::function<void(const std::string&)>& make) {
    namespace fs = std::filesystem;
    const fs::path folder = benchDataFolder();
    const fs::path path = folder / name;
    if (fs::exists(path)) return path;
    fs::create_directories(folder);
    const std::string making = path.string() + ".making";
    for (const char* suffix : {"", "-wal", "-shm", "-journal"})
        fs::remove(making + suffix);
    std::fprintf(stderr, "making %s (kept for later runs)\n", path.c_str());
    if (!runForked<int>([&] {
            make(making);
            return 0;
        }))
        throw std::runtime_error("could not make " + path.string());
    fs::rename(making, path);
    return path;
}

} // namespace bench
