// Whole-file writes that never leave a half-written file: the text goes to a
// temporary file in the same folder, is flushed to disk and renamed over the
// target, so a crash leaves the old file or the new one.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace frame {

// True on success; otherwise `error` (optional) says why and the target is unchanged.
bool WriteFileAtomically(const std::filesystem::path& path, const std::string& text, std::string* error = nullptr);
// The whole file, or nothing when it cannot be read (`error` says why).
std::optional<std::string> ReadWholeFile(const std::filesystem::path& path, std::string* error = nullptr);

}  // namespace frame
