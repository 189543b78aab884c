// The page registry of libDTMVarn.so: GetDtmRuntimeClass bound through the
// configuration's provider name, as the containers, sheets and wizards bind
// it, against the table of every page name and template id.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "CoreLib/DtmLib/Binder.h"
#include "CoreLib/DtmLib/Gui/DtmMethodWizard.h"
#include "CoreLib/DtmLib/Gui/DtmPropertySheet.h"
#include "platform/log.h"
#include "platform/ui/dialog_template.h"
#include "platform/ui/property_sheet.h"
#include "platform/win/module.h"
#include "tests/support/PageTable.h"

namespace {

std::string N(const std::wstring& text) { return platform::Narrow(text); }

class PageRegistryTest : public testing::Test {
 protected:
  void SetUp() override {
    module_ = LoadLibraryW(L"DTMVarn");
    ASSERT_NE(module_, nullptr) << "libDTMVarn.so is not in the program folder";
    provider_ = reinterpret_cast<DtmLib::ClassProviderFunction>(
        DtmLib::GetRuntimeClassIDInfo(platform::GetProgramFolder(), L"DTMVarn.GetDtmRuntimeClass"));
    ASSERT_NE(provider_, nullptr);
  }

  static bool IsPending(const std::wstring& name) {
    for (const wchar_t* pending : page_table::kPendingPages)
      if (name == pending) return true;
    return false;
  }

  HMODULE module_ = nullptr;
  DtmLib::ClassProviderFunction provider_ = nullptr;
};

// Every name of the table answers its class and template id, except the
// pending ones, which answer null until their classes come (and must then
// leave the pending list).
TEST_F(PageRegistryTest, EveryNameResolvesToItsClassAndTemplateExceptThePendingOnes) {
  std::set<std::wstring> names;
  for (const auto& row : page_table::kPages) {
    SCOPED_TRACE(N(row.name));
    EXPECT_TRUE(names.insert(row.name).second) << "listed twice";
    DtmLib::RuntimeClassIDInfo* record = provider_(row.name);
    if (IsPending(row.name)) {
      EXPECT_EQ(record, nullptr) << "resolves: take it off the pending list";
      continue;
    }
    ASSERT_NE(record, nullptr);
    ASSERT_NE(record->runtimeClass, nullptr);
    EXPECT_EQ(record->templateId, row.dialogId);
    // Each name but "Tab" is its class's own name.
    const std::string expected = std::wstring(row.name) == L"Tab" ? "DtmPropertySheet" : N(row.name);
    EXPECT_EQ(record->runtimeClass->m_lpszClassName, expected);
    // The same record on every call.
    EXPECT_EQ(provider_(row.name), record);
  }
  for (const wchar_t* pending : page_table::kPendingPages)
    EXPECT_TRUE(names.count(pending)) << N(pending) << " is pending but no page name";
}

TEST_F(PageRegistryTest, NamesCompareExactlyAndAnUnknownNameChangesNothing) {
  struct Case {
    const wchar_t* name;
    std::int32_t dialogId;  // 0: null expected
  };
  const Case cases[] = {
      {L"Tab", -1},
      {L"tab", 0},
      {L"TAB", 0},
      {L"", 0},
      {L"About ", 0},
      {L"about", 0},
      {L"NoSuchPage", 0},
      {L"About", 8146},
      {L"NoSuchPage", 0},  // asked again: still null
      {L"AbortDueToDeviceConnectionFailure", 7020},
      {L"DtmMethodMessageAbort", 8251},
      {L"CommunicationParameter", 8317},
      {L"CVarnDtmPropertyPage", -1},
      {L"CVarnPDtmMethodPage", -1},
      {L"DtmLib::DtmPropertySheet", 0},
      {L"DtmPropertySheet", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(N(c.name));
    DtmLib::RuntimeClassIDInfo* record = provider_(c.name);
    if (c.dialogId == 0) {
      EXPECT_EQ(record, nullptr);
    } else {
      ASSERT_NE(record, nullptr);
      EXPECT_EQ(record->templateId, c.dialogId);
    }
  }
}

// Creating a page by its run-time class loads the template the record names:
// the page's own template id is the record's, and the library holds that
// template. "Tab" creates the sheet the containers drive as a window.
TEST_F(PageRegistryTest, CreatingEachRegisteredClassGivesThePageOfItsTemplate) {
  platform::ui::ScopedResourceModule resources(module_);
  for (const auto& row : page_table::kPages) {
    if (IsPending(row.name)) continue;
    SCOPED_TRACE(N(row.name));
    DtmLib::RuntimeClassIDInfo* record = provider_(row.name);
    ASSERT_NE(record, nullptr);
    CObject* object = record->runtimeClass->CreateObject();
    ASSERT_NE(object, nullptr);
    if (std::wstring(row.name) == L"Tab") {
      EXPECT_TRUE(record->runtimeClass->IsDerivedFrom(RUNTIME_CLASS(DtmLib::DtmPropertySheet)));
      EXPECT_NE(dynamic_cast<CPropertySheet*>(object), nullptr);
    } else if (std::wstring(row.name).ends_with(L"Wizard")) {
      // A method's wizard: a sheet of method pages, without a template of its own.
      EXPECT_TRUE(record->runtimeClass->IsDerivedFrom(RUNTIME_CLASS(DtmLib::DtmMethodWizard)));
      EXPECT_NE(dynamic_cast<CPropertySheet*>(object), nullptr);
    } else {
      auto* page = dynamic_cast<CPropertyPage*>(object);
      ASSERT_NE(page, nullptr);
      if (row.dialogId > 0) {
        EXPECT_EQ(static_cast<std::int32_t>(page->m_nIDTemplate), row.dialogId);
        EXPECT_NE(platform::ui::FindDialogTemplate(module_, static_cast<UINT>(row.dialogId)), nullptr);
      }
    }
    delete object;
  }
}

}  // namespace
