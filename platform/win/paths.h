// Windows-style paths to native ones.
//
// The code builds file paths the way it did on its original platform: a folder
// that ends with a separator, joined with relative parts separated by
// backslashes ("%sLanguages\%d\string.xml"). NativePath turns such a text
// into a path of this system:
//   - every backslash becomes a slash;
//   - a leading drive ("C:") is dropped, so "C:\x\Languages\1033\string.xml"
//     names "/x/Languages/1033/string.xml";
//   - nothing else changes (no case folding, no "." or ".." resolution).
// Paths that are already native pass through unchanged.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace platform {

std::wstring NativePath(std::wstring_view windowsPath);
// The same, as a filesystem path (UTF-8 encoded).
std::filesystem::path NativeFsPath(std::wstring_view windowsPath);

}  // namespace platform
