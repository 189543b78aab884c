// The COM server libDTMControlsVarnP.so: registration through the frame, its
// class table, and templates naming classes it does not serve.
#include <gtest/gtest.h>

#include <set>

#include "controls/library/ControlClasses.h"
#include "frame/core/Registration.h"
#include "platform/com/classreg.h"
#include "platform/ui/dialog_template.h"
#include "platform/ui/wnd.h"
#include "platform/win/message.h"
#include "platform/win/module.h"
#include "platform/win/registry.h"
#include "tests/platform/registry/registry_fixture.h"

namespace {

// Adds nothing to the registry fixture. Tests that need the library registered do it themselves.
class ControlLibraryTest : public registry_test::RegistryFixture {};

// Walks the whole identifier table and accepts a class as served or not served, but asks that the
// class objects and the registry agree. The test therefore holds whichever of the classes are
// built in.
TEST_F(ControlLibraryTest, FrameRegistersTheLibraryWhichServesOnlyBuiltClasses) {
  const auto results = frame::RegisterLibraries({L"DTMControlsVarnP"});
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].status, frame::LibraryStatus::Registered);
  EXPECT_EQ(results[0].hr, S_OK);

  // Loaded directly, so that the exported function can be asked about each identifier without
  // going through the registry.
  HMODULE library = LoadLibraryW(L"DTMControlsVarnP");
  ASSERT_NE(library, nullptr);
  auto getClassObject = reinterpret_cast<DllGetClassObjectFunction>(GetProcAddress(library, "DllGetClassObject"));
  ASSERT_NE(getClassObject, nullptr);
  for (const auto& info : DtmControls::kControlClassIds) {
    com::ComPtr<IClassFactory> factory;
    const HRESULT hr = getClassObject(info.clsid, uuidof<IClassFactory>(), factory.OutVoid());
    const std::wstring key = L"CLSID\\" + com::FormatGuid(info.clsid);
    // This one error means that the class is not served. Any other failure lands in the else
    // branch and fails there.
    if (hr == CLASS_E_CLASSNOTAVAILABLE) {
      // Not built: not registered either.
      EXPECT_FALSE(platform::registry::KeyExists(HKEY_CLASSES_ROOT, key)) << platform::Narrow(info.name);
    } else {
      // Built: its class object, and its ProgID names its identifier.
      EXPECT_EQ(hr, S_OK) << platform::Narrow(info.name);
      EXPECT_TRUE(factory);
      CLSID byName{};
      // A ProgID joins library and class name with a dot, as in
      // DTMControlsVarnP.DTMBarChartControl. Resolving it must lead back to the identifier in the
      // table.
      EXPECT_EQ(CLSIDFromProgID((std::wstring(DtmControls::kControlLibraryName) + L"." + info.name).c_str(), &byName),
                S_OK);
      EXPECT_EQ(byName, info.clsid);
    }
  }
  com::ComPtr<IClassFactory> none;
  // An identifier outside the table is refused with the same error as a listed class that is not
  // built.
  EXPECT_EQ(getClassObject(GUID{7, 7, 7, {}}, uuidof<IClassFactory>(), none.OutVoid()), CLASS_E_CLASSNOTAVAILABLE);

  const auto removed = frame::UnregisterLibraries({L"DTMControlsVarnP"});
  ASSERT_EQ(removed.size(), 1u);
  // Unregistering reports success with the same status value as registering.
  EXPECT_EQ(removed[0].status, frame::LibraryStatus::Registered);
}

// The insert result is false for a value already in the set, so a duplicate is reported with the
// name of the later entry. A null identifier is refused as well.
TEST_F(ControlLibraryTest, EveryClassHasItsOwnIdentifierAndName) {
  std::set<GUID> identifiers;
  std::set<std::wstring> names;
  for (const auto& info : DtmControls::kControlClassIds) {
    EXPECT_TRUE(identifiers.insert(info.clsid).second) << platform::Narrow(info.name);
    EXPECT_TRUE(names.insert(info.name).second) << platform::Narrow(info.name);
    EXPECT_FALSE(info.clsid == GUID_NULL);
  }
  // Three known names are looked up so that an empty table, which would pass the loop without a
  // check, still fails.
  EXPECT_TRUE(names.contains(L"DTMDataTextBox"));
  EXPECT_TRUE(names.contains(L"DtmStaticLabel"));
  EXPECT_TRUE(names.contains(L"DTMStatusControl"));
}

// Mixes plain controls, two classes that cannot be created and one that can. The entries after the
// failures show that the rest of the page is still built.
TEST_F(ControlLibraryTest, TemplateNamingAClassNotServedLeavesThatControlOut) {
  // A class identifier and a name the library has no class for.
  constexpr GUID kNotServed{0x0B1D2E3F, 0x4A5B, 0x4C6D, {0x8E, 0x9F, 0xA0, 0xB1, 0xC2, 0xD3, 0xE4, 0xF5}};
  // Control 1005 depends on this registration; without it that class would be missing too.
  frame::RegisterLibraries({L"DTMControlsVarnP"});
  platform::win::EnsureMessageQueue();
  const std::string text = "dialog 310 \"Page\" 0 0 200 60\n  style WS_POPUP\n"
                           "  static 1001 \"Value\" 4 4 40 10\n"
                           "  activex 1002 \"" + platform::Narrow(com::FormatGuid(kNotServed)) +
                           "\" 50 4 100 12\n"
                           "  activex 1003 \"DTMControlsVarnP.DTMBarChartControl\" 50 20 100 12\n"
                           "  static 1004 \"Unit\" 4 40 40 10\n"
                           "  activex 1005 \"" + platform::Narrow(com::FormatGuid(DtmControls::CLSID_DtmNavigation)) +
                           "\" 4 52 60 8\nend\n";
  std::string error;
  auto dialogs = platform::ui::ParseDialogTemplates(text, "page.dlg", &error);
  ASSERT_TRUE(dialogs) << error;
  // The parsed templates stay in a local variable that outlives the page, which is destroyed at
  // the end of the test.
  HWND page = platform::ui::CreateDialogFromTemplate(dialogs->front(), nullptr, nullptr);
  ASSERT_NE(page, nullptr);
  EXPECT_NE(::GetDlgItem(page, 1001), nullptr);
  EXPECT_EQ(::GetDlgItem(page, 1002), nullptr);
  EXPECT_EQ(::GetDlgItem(page, 1003), nullptr);
  EXPECT_NE(::GetDlgItem(page, 1004), nullptr);
  EXPECT_NE(::GetDlgItem(page, 1005), nullptr) << "the navigation tree is served";
  EXPECT_TRUE(Logged("(id 1002) cannot be created"));
  EXPECT_FALSE(Logged("(id 1005) cannot be created"));
  // The log names the class as the template wrote it, together with the control identifier, so the
  // faulty entry can be found.
  EXPECT_TRUE(Logged("DTMControlsVarnP.DTMBarChartControl (id 1003) cannot be created"));
  ::DestroyWindow(page);
  platform::win::PumpPendingMessages();
}

}  // namespace
