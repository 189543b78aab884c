/*
 * Rewrites Windows path text on a copy of its input; the filesystem variant narrows that result to
 * a UTF-8 path.
 */
#include "platform/win/paths.h"

#include "platform/log.h"

namespace platform {

std::wstring NativePath(std::wstring_view windowsPath) {
  std::wstring_view text = windowsPath;
  bool hasDrive = text.size() >= 2 && text[1] == L':' &&
                  ((text[0] >= L'A' && text[0] <= L'Z') || (text[0] >= L'a' && text[0] <= L'z'));
  if (hasDrive) text.remove_prefix(2);
  std::wstring out(text);
  for (auto& c : out)
    if (c == L'\\') c = L'/';
  // Text after a drive is rooted even without a separator: "C:x" gives "/x", "C:" alone "/".
  if (hasDrive && (out.empty() || out[0] != L'/')) out.insert(out.begin(), L'/');
  return out;
}

std::filesystem::path NativeFsPath(std::wstring_view windowsPath) {
  return std::filesystem::path(Narrow(NativePath(windowsPath)));
}

}  // namespace platform
