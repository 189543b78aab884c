#include "controls/library/ControlClasses.h"

#include <vector>

#include "platform/text/case.h"

namespace DtmControls {
namespace {

struct ControlCreator {
  const wchar_t* name;
  HRESULT (*create)(REFIID riid, void** object);
};

// The classes this library builds: each control class adds its line
// ({L"DTMDataTextBox", &CreateUserControl<DTMDataTextBox>}).
const std::vector<ControlCreator>& BuiltControlClasses() {
  static const std::vector<ControlCreator> built;
  return built;
}

}  // namespace

std::span<const ControlClassInfo> ControlLibraryClasses() {
  static const std::vector<ControlClassInfo> classes = [] {
    std::vector<ControlClassInfo> all;
    for (const ControlClassId& id : kControlClassIds) {
      ControlClassInfo info{id.name, id.clsid, nullptr};
      for (const ControlCreator& creator : BuiltControlClasses())
        if (platform::text::EqualsIgnoreCase(creator.name, id.name)) info.create = creator.create;
      all.push_back(info);
    }
    return all;
  }();
  return classes;
}

}  // namespace DtmControls
