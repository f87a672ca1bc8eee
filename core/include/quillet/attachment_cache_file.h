#pragma once

// Names of the files in the attachments cache folder. A file is named by the attachment's id, "_" and
// its file name; both come from users and from the server, so the name is reduced to one plain path
// component that can never leave the folder.

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace quillet {

// The longest cache file name: file systems allow 255 bytes, and the temporary file a write goes
// through adds 8 to the name.
inline constexpr std::size_t maxAttachmentCacheFileNameBytes = 240;

// id + "_" + fileName with "/", "\", NUL and every other control character replaced by "_" and invalid
// UTF-8 replaced by U+FFFD. The result always holds "_", so it is never "." or "..". A name that
// would be longer than maxAttachmentCacheFileNameBytes loses the end of its file name before the
// extension, cut between characters.
std::string attachmentCacheFileName(std::string_view attachmentId, std::string_view fileName);

// cacheFolder / attachmentCacheFileName(attachmentId, fileName): always a direct child of cacheFolder.
std::filesystem::path attachmentCachePath(const std::filesystem::path& cacheFolder,
                                          std::string_view attachmentId, std::string_view fileName);

} // namespace quillet
