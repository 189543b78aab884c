// Whole-file writes that never leave a half-written file: the text goes to a
// temporary file in the same folder, is flushed to disk and renamed over the
// target, so a crash leaves the old file or the new one.
#pragma once

#include <cstdint>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>

namespace frame {

// True on success; otherwise `error` (optional) says why and the target is unchanged.
//
// The file replaced keeps what belongs to it rather than to its content: a
// symbolic link is written through (its final target is replaced, the link
// stays), and the target's permission bits (and, where allowed, owner and
// group) carry over to the new file; a new file gets 0666 less the umask.
// Temporary files of an earlier write of the same target whose process has
// ended (a crash) are removed first. The temporary file's name is the
// target's with ".tmp.<pid>.<n>" added, its front cut short where the whole
// would be longer than the folder takes: any name the folder takes is written.
//
// Only a regular file (or nothing) is replaced: a folder, FIFO, device or
// socket at the path (or at the end of its links) is refused, with what it is.
// A read-only file (no write bit in its mode, or one this user may not write)
// is refused as well, with its mode.
//
// With `lockedFd`, the new file is locked (flock, exclusive) before it
// replaces the target and its descriptor is handed over open: a holder of the
// old file's lock keeps its hold across the replacement.
bool WriteFileAtomically(const std::filesystem::path& path, const std::string& text, std::string* error = nullptr,
                         int* lockedFd = nullptr);
// The whole of a regular file of at most `maxBytes` bytes, or nothing when it
// cannot be read (`error` says why). Anything but a regular file is refused
// without waiting: the file is opened without blocking (a FIFO would wait for
// a writer, a device may never end) and checked on the open descriptor. A
// file over the limit is refused as "larger than <what> may be".
std::optional<std::string> ReadRegularFile(const std::filesystem::path& path, std::uintmax_t maxBytes,
                                           const std::string& what, std::string* error = nullptr);
// ReadRegularFile without a size limit.
std::optional<std::string> ReadWholeFile(const std::filesystem::path& path, std::string* error = nullptr);
// What the path names when that is not a file to read or replace: "a
// folder", "a FIFO", "a character device", ... (links followed); empty for a
// regular file or a path where nothing is.
std::string SpecialFileKind(const std::filesystem::path& path);
// The longest file name, in bytes, the folder takes (255 when it does not say).
std::size_t LongestFileName(const std::filesystem::path& folder);
// What a file mode is, for such a reason: "a folder", "a FIFO", ...; empty for a regular file.
std::string FileKindName(unsigned mode);
// The file a path names once every symbolic link on it is followed (the path
// itself when it is not a link; a dangling link gives its missing target).
std::filesystem::path FinalLinkTarget(const std::filesystem::path& path);

}  // namespace frame
