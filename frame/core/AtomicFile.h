// Whole-file writes that never leave a half-written file: the text goes to a
// temporary file in the same folder, is flushed to disk and renamed over the
// target, so a crash leaves the old file or the new one.
#pragma once

#include <filesystem>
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
// ended (a crash) are removed first.
//
// With `lockedFd`, the new file is locked (flock, exclusive) before it
// replaces the target and its descriptor is handed over open: a holder of the
// old file's lock keeps its hold across the replacement.
bool WriteFileAtomically(const std::filesystem::path& path, const std::string& text, std::string* error = nullptr,
                         int* lockedFd = nullptr);
// The whole file, or nothing when it cannot be read (`error` says why).
std::optional<std::string> ReadWholeFile(const std::filesystem::path& path, std::string* error = nullptr);
// The file a path names once every symbolic link on it is followed (the path
// itself when it is not a link; a dangling link gives its missing target).
std::filesystem::path FinalLinkTarget(const std::filesystem::path& path);

}  // namespace frame
