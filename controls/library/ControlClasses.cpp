#include "controls/library/ControlClasses.h"

#include <vector>

#include "controls/charts/GaugeControls.h"
#include "controls/display/DisplayControlClasses.h"
#include "controls/display/LaunchControlClasses.h"
#include "controls/entry/EntryControlClasses.h"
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
  static const std::vector<ControlCreator> built = [] {
    std::vector<ControlCreator> all;
    // The data-entry controls and the status icon control (controls/entry).
    for (const controls::EntryControlCreator& c : controls::EntryControlCreators()) all.push_back({c.name, c.create});
    // The display and launch controls (controls/display).
    for (const controls::EntryControlCreator& c : controls::DisplayControlCreators()) all.push_back({c.name, c.create});
    // The picture function button and the launch label (controls/display).
    for (const controls::EntryControlCreator& c : controls::LaunchControlCreators()) all.push_back({c.name, c.create});
    // The gauges, trends and wave form (controls/charts).
    for (const controls::EntryControlCreator& c : controls::ChartControlCreators()) all.push_back({c.name, c.create});
    return all;
  }();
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
