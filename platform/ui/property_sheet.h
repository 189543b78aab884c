// Property sheets and pages with the original's MFC behaviour:
// - pages are added before Create (AddPage after Create adds a tab at once);
//   a page's window is created the first time the page is activated;
// - changing pages asks the active page's OnKillActive first (FALSE keeps
//   it active), then the new page's OnSetActive (FALSE: it is not shown and
//   the old page stays);
// - the tab control (id 0x3020) selects pages; its TCN_SELCHANGING can be
//   refused by the tab control itself (reflected) or by OnKillActive;
// - Apply: OnKillActive of the active page, then OnApply of every created
//   page in order (FALSE stops and activates that page); Cancel:
//   OnQueryCancel of the active page, then OnReset of every created page;
// - wizard mode: no tabs, buttons Back (0x3023), Next (0x3024), Finish
//   (0x3025) and Cancel (2);
// - a sheet made by Create (modeless, not a wizard) has no OK, Cancel and
//   Apply buttons; a modal one (DoModal) has them (1, 2, 0x3021);
// - PSM_ messages: PSM_SETCURSEL, PSM_REMOVEPAGE, PSM_CHANGED,
//   PSM_UNCHANGED, PSM_PRESSBUTTON, PSM_SETWIZBUTTONS, PSM_SETTITLEW/A,
//   PSM_GETTABCONTROL, PSM_GETCURRENTPAGEHWND.
// The sheet does not own its pages; a page outlives the sheet's window or
// is removed before it goes.
#pragma once

#include <string>
#include <vector>

#include "platform/ui/dialog.h"

constexpr UINT PSM_SETCURSEL = WM_USER + 101;
constexpr UINT PSM_REMOVEPAGE = WM_USER + 102;
constexpr UINT PSM_CHANGED = WM_USER + 104;
constexpr UINT PSM_SETTITLEA = WM_USER + 111;
constexpr UINT PSM_SETWIZBUTTONS = WM_USER + 112;
constexpr UINT PSM_PRESSBUTTON = WM_USER + 113;
constexpr UINT PSM_UNCHANGED = WM_USER + 109;
constexpr UINT PSM_GETTABCONTROL = WM_USER + 116;
constexpr UINT PSM_GETCURRENTPAGEHWND = WM_USER + 118;
constexpr UINT PSM_SETTITLEW = WM_USER + 120;
constexpr int PSBTN_BACK = 0;
constexpr int PSBTN_NEXT = 1;
constexpr int PSBTN_FINISH = 2;
constexpr int PSBTN_OK = 3;
constexpr int PSBTN_APPLYNOW = 4;
constexpr int PSBTN_CANCEL = 5;
constexpr DWORD PSWIZB_BACK = 0x1;
constexpr DWORD PSWIZB_NEXT = 0x2;
constexpr DWORD PSWIZB_FINISH = 0x4;
constexpr DWORD PSWIZB_DISABLEDFINISH = 0x8;
constexpr DWORD PSP_USETITLE = 0x8;
constexpr DWORD PSH_PROPTITLE = 0x1;
constexpr DWORD PSH_WIZARD = 0x20;
constexpr UINT AFX_IDC_TAB_CONTROL = 0x3020;
constexpr UINT ID_APPLY_NOW = 0x3021;
constexpr UINT ID_WIZBACK = 0x3023;
constexpr UINT ID_WIZNEXT = 0x3024;
constexpr UINT ID_WIZFINISH = 0x3025;

struct PROPSHEETPAGEW {
  DWORD dwFlags = 0;
  std::wstring pszTitle;  // the tab text with PSP_USETITLE
};
struct PROPSHEETHEADERW {
  DWORD dwFlags = 0;
  std::wstring pszCaption;
  UINT nStartPage = 0;
};

class CPropertySheet;

class CPropertyPage : public CDialog {
  DECLARE_DYNAMIC(CPropertyPage)

 public:
  CPropertyPage() = default;
  explicit CPropertyPage(UINT templateId, UINT captionId = 0) : CDialog(templateId) { (void)captionId; }

  virtual BOOL OnSetActive();   // TRUE: show the page
  virtual BOOL OnKillActive();  // FALSE keeps the page active; default: UpdateData(TRUE)
  virtual BOOL OnApply();       // default: OnOK(), TRUE
  virtual void OnReset();       // default: OnCancel()
  virtual BOOL OnQueryCancel();
  virtual LRESULT OnWizardBack();  // 0: previous page, -1: stay, else the template id of the page to go to
  virtual LRESULT OnWizardNext();
  virtual BOOL OnWizardFinish();
  void OnOK() override {}
  void OnCancel() override {}
  void SetModified(BOOL changed = TRUE);
  // The sheet whose window holds this page's window; null before that.
  CPropertySheet* GetSheet() const;

  PROPSHEETPAGEW m_psp;

 private:
  friend class CPropertySheet;
  bool modified_ = false;
};

class CPropertySheet : public CWnd {
  DECLARE_DYNAMIC(CPropertySheet)

 public:
  CPropertySheet() = default;
  explicit CPropertySheet(LPCWSTR caption, CWnd* parent = nullptr, UINT selectPage = 0);
  ~CPropertySheet() override;

  void AddPage(CPropertyPage* page);
  void RemovePage(CPropertyPage* page);
  void RemovePage(int index);
  int GetPageCount() const { return static_cast<int>(pages_.size()); }
  CPropertyPage* GetPage(int index) const;
  int GetPageIndex(const CPropertyPage* page) const;
  CPropertyPage* GetActivePage() const;
  int GetActiveIndex() const { return active_; }
  BOOL SetActivePage(int index);
  BOOL SetActivePage(CPropertyPage* page) { return SetActivePage(GetPageIndex(page)); }
  void SetWizardMode() { m_psh.dwFlags |= PSH_WIZARD; }
  bool IsWizard() const { return (m_psh.dwFlags & PSH_WIZARD) != 0; }
  void SetWizardButtons(DWORD flags);
  void SetTitle(LPCWSTR title, UINT style = 0);
  CTabCtrl* GetTabControl() const;
  void PressButton(int button);

  // Modeless: creates the sheet window and its first page.
  virtual BOOL Create(CWnd* parent = nullptr, DWORD style = static_cast<DWORD>(-1), DWORD exStyle = 0);
  // Modal: shows OK, Cancel and Apply (or the wizard buttons) and pumps until
  // the sheet ends; returns IDOK, IDCANCEL or ID_WIZFINISH.
  virtual INT_PTR DoModal();
  void EndDialog(int result);
  virtual BOOL OnInitDialog();

  PROPSHEETHEADERW m_psh;

 protected:
  BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  // The sheet's own commands; FALSE when the command stayed undone (refused).
  BOOL Apply();
  BOOL Cancel();

 private:
  // The window-class form of Create stays hidden, as for a sheet it should.
  using CWnd::Create;
  friend class CPropertyPage;
  HWND Button(UINT id) const { return ::GetDlgItem(m_hWnd, static_cast<int>(id)); }
  bool CreatePageWindow(CPropertyPage* page);
  RECT PageArea() const;
  void InsertTab(int index, CPropertyPage* page);
  std::wstring TabText(CPropertyPage* page) const;
  void Layout(bool modal);
  bool Navigate(bool forward);

  CWnd* parent_ = nullptr;
  std::vector<CPropertyPage*> pages_;
  int active_ = -1;
  bool modal_ = false;
  bool done_ = false;
  int result_ = IDCANCEL;
  SIZE pageSize_;
};
