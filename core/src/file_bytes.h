#pragma once

// Whole-file reads and atomic whole-file writes for the attachments cache.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace quillet {

// The file's bytes, or none when it cannot be read.
std::optional<std::string> readFileBytes(const std::filesystem::path& path);

// Writes to a temporary file in the target's folder and renames it over the target, so a reader
// sees the old file or the new one, never half of one; the rename is on disk on return. False on
// any failure (AtomicFileWriter::commit tells what the target then holds).
bool writeFileAtomically(const std::filesystem::path& target, std::string_view bytes);

} // namespace quillet
