// DtmPropertySheet: the window a user-interface container shows for a use
// case of type "Tab": a property sheet with one tab per configured screen,
// created as a child of the container, with its own buttons below the pages
// ("Apply All" 10000, "Apply" 11000, "Cancel"/"Close" 12000). It builds its
// pages from the configuration, hands them the container's links, applies the
// users' edits page by page, forwards the DTM object's notifications to the
// pages and reports whether a page holds unapplied edits.
//
// Notifications (Notify): 0 re-reads every page, 111 applies every page, 222
// checks and applies every page (ReDrawUI), 333 reports to the DTM object
// whether a page holds an edit ("SET_CHECK_IS_DIRTY").
//
// Apply, Apply All and the redraw are dropped while another apply runs (the
// container's apply mark): a page's write pumps messages while it waits.
//
// Ownership: the sheet owns its pages (created by Initialize, deleted when
// its window is destroyed, or by the destructor when it never had one).
// Home thread: the frame's user-interface thread.
#pragma once

#include <string>

#include "CoreLib/DtmLib/Gui/CDtmWindow.h"
#include "CoreLib/DtmLib/Gui/ColorTabCtrl.h"
#include "platform/ui/dc.h"
#include "platform/ui/property_sheet.h"

namespace DtmLib {

class ConfigurationElementDefinition;
class DtmPropertyPage;

class DtmPropertySheet : public CPropertySheet, public CDtmWindow {
  DECLARE_DYNCREATE(DtmPropertySheet)

 public:
  static constexpr UINT kApplyAllButtonId = 10000;
  static constexpr UINT kApplyButtonId = 11000;
  static constexpr UINT kCloseButtonId = 12000;
  // Notification codes of Notify.
  static constexpr int kNotifyRefresh = 0;
  static constexpr int kNotifyApplyAll = 111;
  static constexpr int kNotifyReDraw = 222;
  static constexpr int kNotifyReportDirty = 333;

  DtmPropertySheet();
  ~DtmPropertySheet() override;

  // ---- CDtmWindow ----
  void ApplyAll() override;
  int Notify(int code) override;
  int NotifyPage(int code, std::wstring pageName, int flag) override;
  void StopSubscription() override;
  bool PrepareToRelease() override;
  int HasDirtyPage() override;
  // The window's Create takes the parent only; the sheet's own three-argument
  // form is what it calls inside, so hiding that form here is intended.
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Woverloaded-virtual"
#endif
  BOOL Create(CWnd* parent) override;
#if defined(__clang__)
#pragma clang diagnostic pop
#endif
  // Runs right before the sheet window is created (traced; changes nothing).
  BOOL PreCreateWindow();
  void Initialize() override;
  BOOL DestroyWindow() override;
  bool HasHotPage() override;
  int UserValueChanged(IDtmControl* control) override;
  void RefreshItems(ItemCollection& items) override;
  bool HasPage(std::wstring& screenName) override;
  void ActivatePage(std::wstring& screenName) override;
  void SetWaitCursor(int on) override;

  // ---- the sheet's own ----
  BOOL OnInitDialog() override;
  void OnButtonApplyAll();
  void OnButtonApply();
  void OnButtonClose();
  void ReDrawUI();
  void OnDestroy();
  BOOL OnMouseWheel(UINT flags, short delta, POINT point);
  BOOL OnSetCursor(CWnd* window, UINT hitTest, UINT message);
  CBrush* OnCtlColor(CDC* dc, CWnd* window, UINT controlKind) { return &_BackgroundBrush; }
  // The page at the index as a screen page; null when it is none.
  DtmPropertyPage* ScreenPage(int index) const;

  CButton _ApplyAllButton;
  CButton _ApplyButton;
  CButton _CloseButton;
  int _Apply = 0;
  int _ApplyAll = 1;
  CColorTabCtrl _TabCtrl;
  CBrush _BackgroundBrush;

  DECLARE_MESSAGE_MAP()

 private:
  // Builds one page for the screen entry; false when building must stop.
  bool AddScreen(ConfigurationElementDefinition* screenInfo);
  // Runs `apply` on every page with a window, under the container's apply mark.
  void ApplyPages(BOOL (DtmPropertyPage::*apply)(), bool invalidateTabs);
  void DeletePages();
};

}  // namespace DtmLib
