// A second process for the registry store tests: writes into the store that
// DTM_REGISTRY names, through the platform layer like any other program.
//
//   registry_writer dwords <root> <key> <prefix> <count>
//       sets the values <prefix>0 .. <prefix><count-1> of <key> to 0 .. count-1
//   registry_writer string <root> <key> <name> <text>
//       sets one text value ("-" as name: the key's unnamed value)
//
// <root> is HKCR, HKCU or HKLM. Exits with 0 when every write succeeded.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/log.h"
#include "platform/win/registry.h"

namespace {

HKEY RootNamed(const std::string& name) {
  if (name == "HKCR") return HKEY_CLASSES_ROOT;
  if (name == "HKCU") return HKEY_CURRENT_USER;
  if (name == "HKLM") return HKEY_LOCAL_MACHINE;
  return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 6) {
    std::fprintf(stderr, "usage: registry_writer dwords|string <root> <key> <name> <count|text>\n");
    return 2;
  }
  const std::string command = argv[1];
  HKEY root = RootNamed(argv[2]);
  if (root == nullptr) return 2;
  const std::wstring key = platform::Widen(argv[3]);
  if (command == "dwords") {
    const std::wstring prefix = platform::Widen(argv[4]);
    const long count = std::strtol(argv[5], nullptr, 10);
    for (long i = 0; i < count; ++i) {
      if (platform::registry::SetDword(root, key, prefix + std::to_wstring(i), static_cast<DWORD>(i)) !=
          ERROR_SUCCESS)
        return 1;
    }
    return 0;
  }
  if (command == "string") {
    const std::string name = argv[4];
    return platform::registry::SetString(root, key, name == "-" ? std::wstring() : platform::Widen(name),
                                         platform::Widen(argv[5])) == ERROR_SUCCESS
               ? 0
               : 1;
  }
  return 2;
}
