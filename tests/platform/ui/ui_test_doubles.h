// Test doubles shared by the window system tests: an owner-drawn tab control
// that paints its tabs in two colours, and a fixture that registers the
// hosted test control (libUiTestControl) in a private registry store.
#pragma once

#include <gtest/gtest.h>

#include "platform/com/classreg.h"
#include "platform/ui/dialog.h"
#include "platform/win/message.h"
#include "platform/win/module.h"
#include "tests/platform/registry/registry_fixture.h"

namespace ui_test {

class TwoColourTabs : public CTabCtrl {
 public:
  TwoColourTabs(COLORREF selected, COLORREF other) : selected_(selected), other_(other) {}
  void DrawItem(LPDRAWITEMSTRUCT item) override {
    CDC* dc = CDC::FromHandle(item->hDC);
    dc->FillSolidRect(&item->rcItem, (item->itemState & ODS_SELECTED) ? selected_ : other_);
    wchar_t text[64];
    TCITEMW tab;
    tab.mask = TCIF_TEXT;
    tab.pszText = text;
    tab.cchTextMax = 64;
    GetItem(static_cast<int>(item->itemID), &tab);
    RECT r = item->rcItem;
    dc->SetBkMode(TRANSPARENT);
    dc->DrawText(text, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  }

 private:
  COLORREF selected_;
  COLORREF other_;
};

class HostedControlFixture : public registry_test::RegistryFixture {
 protected:
  void SetUp() override {
    RegistryFixture::SetUp();
    platform::win::EnsureMessageQueue();
    HMODULE library = LoadLibraryW(L"UiTestControl");
    ASSERT_NE(library, nullptr);
    auto registerServer = reinterpret_cast<DllRegisterServerFunction>(GetProcAddress(library, "DllRegisterServer"));
    ASSERT_EQ(registerServer(), S_OK);
  }
  void TearDown() override {
    platform::win::PumpPendingMessages();
    RegistryFixture::TearDown();
  }
};

}  // namespace ui_test
