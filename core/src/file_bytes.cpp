/*
 * Reads a whole file into a string, and replaces a whole file through AtomicFileWriter.
 */
#include "file_bytes.h"

#include "atomic_file_writer.h"

#include <fstream>
#include <iterator>

namespace quillet {

std::optional<std::string> readFileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
    return bytes;
}

bool writeFileAtomically(const std::filesystem::path& target, std::string_view bytes) {
    AtomicFileWriter file(target);
    // The commit is reached only after a complete write, so short data isn't committed.
    return file.write(bytes) && file.commit();
}

} // namespace quillet
