// DtmPropertyPage: the base of every page the DTM shows (screen pages, the
// alert screen, method pages). A property page that is at the same time the
// page engine with its write side (DtmUIWriteBase). It adds the order of work
// when the page's dialog is initialised, the periodic refresh by a window
// timer while it is shown, activation and deactivation, Apply and Cancel,
// the reaction to a user edit, vertical scrolling of a page taller than its
// sheet (lines of 5 pixels), the page title and the closing mark.
//
// Refresh cycle: a tick stops the timer and issues one asynchronous read of
// the subscription list; the read's completion starts the timer again, so at
// most one refresh read of a page is outstanding.
//
// Scrolling: a page that sets a content extent of its own scrolls as far as
// its content reaches (the lowest shown control): the range is
// ceil((reach - visible height) / 5) lines and a page step is visible
// height / 5 lines, so a page whose content fits shows no scroll bar and
// every other one scrolls exactly to the end of its content.
//
// Home thread: the frame's user-interface thread. The sheet or wizard that
// created the page owns it; the page owns none of the container objects.
#pragma once

#include <cstdint>
#include <string>

#include "CoreLib/DtmLib/Gui/WriteFromPages.h"
#include "platform/ui/dc.h"
#include "platform/ui/property_sheet.h"

namespace DtmLib {

class DtmPropertyPage : public CPropertyPage, public DtmUIWriteBase {
  DECLARE_DYNCREATE(DtmPropertyPage)

 public:
  // Lines of this many pixels are the unit of the scroll position.
  static constexpr int kScrollLinePixels = 5;
  static constexpr std::uint16_t kDefaultPageHeight = 361;

  DtmPropertyPage();
  explicit DtmPropertyPage(UINT templateId);
  ~DtmPropertyPage() override;

  // ---- CPropertyPage ----
  void DoDataExchange(CDataExchange* dx) override {}
  BOOL OnInitDialog() override;
  void OnOK() override {}
  void OnCancel() override;
  BOOL OnApply() override;
  // False when the sheet that shows the page offers no Apply (its use case's
  // "apply" is false).
  bool AppliesValues() override;
  BOOL OnSetActive() override;
  BOOL OnKillActive() override;
  LRESULT OnWizardBack() override { return CPropertyPage::OnWizardBack(); }
  LRESULT OnWizardNext() override { return CPropertyPage::OnWizardNext(); }
  BOOL OnWizardFinish() override { return CPropertyPage::OnWizardFinish(); }

  // ---- the page's own ----
  // Checks the edited values, then applies them.
  virtual BOOL ReDrawPage();
  virtual void UserValueChanged(IDtmControl* control);
  virtual void OnTimer(UINT_PTR timerId);
  virtual void OnDestroy();

  // ---- DtmUIBase ----
  void StartSubscription() override;
  void StopSubscription() override;
  void ReDraw() override;

  void SetPageTitle(std::wstring title);
  void InitializeScrolling();
  void UpdateScrollRange();
  void ResetScrollPosition();
  void OnVScroll(UINT code, UINT position, CScrollBar* scrollBar);
  // The lines a scroll-bar request `code` (SB_*) moves the page by, from its
  // position now; `position` is the thumb's for SB_THUMBTRACK.
  int ScrollChangeFor(UINT code, UINT position) const;
  // Scrolls the page's contents by `lines`, kept within the scroll range.
  void ScrollLines(int lines);
  // How far down the page's content reaches, in pixels from the top of the
  // unscrolled page: the bottom of the lowest shown child window.
  int ContentBottom() const;
  // The page's background brush for its own window; null (default colours) for others.
  CBrush* OnCtlColor(CDC* dc, CWnd* window, UINT controlKind);
  static void MarkClosing(DtmPropertyPage* page);
  // The DTM object with a reference of its own for the caller.
  com::ComPtr<IGenericDtm> GetGenericDtm() const { return _GenericDtm; }

  int _IsPageInitialized = 0;
  std::wstring _ProcessItem;
  CBrush _BackgroundBrush;
  int _IsActivating = 0;
  int _ScrollPageStep = 0;
  int _ScrollMax = 0;
  int _ScrollPosition = 0;
  RECT _ClientRect{};
  std::uint16_t _PageHeight = kDefaultPageHeight;
  std::uint16_t _VisibleHeight = kDefaultPageHeight;

  DECLARE_MESSAGE_MAP()

 private:
  // The redraw after an apply or a read: the sheet's tab control, then the page.
  void RedrawPageAndTabs();
  // Adds the refresh items of the features that gate the page's enumeration entries.
  void AddFeatureRefreshItems();
  HCURSOR previousCursor_ = nullptr;
};

// Removes and deletes every page of `sheet`, screen pages cleaned up first:
// every page but the active one, from the last added to the first (so that
// removing them activates no other page), then the active one.
void DeleteSheetPages(CPropertySheet& sheet);

}  // namespace DtmLib
