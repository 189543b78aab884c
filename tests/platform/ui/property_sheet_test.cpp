/*
 * Drives a property sheet the way users and callers do, by method, by posted button message or by
 * tab click, and checks which page callbacks ran and in what order. The pages of one case share a
 * journal; each callback appends "page:callback" and then gives the answer the test chose. The
 * first test runs a table of cases, each on a fresh sheet, and compares journal, active index and
 * existing page windows after the action. The second compares a modeless sheet with a modal one:
 * buttons, tab texts, titles and layout.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/controls.h"
#include "platform/ui/property_sheet.h"
#include "tests/platform/ui/ui_fixture.h"

namespace {

using PageJournal = std::vector<std::wstring>;

// A page that writes what the sheet asks of it into the journal and answers
// as the test sets it.
class JournalPage : public CPropertyPage {
 public:
  // The page keeps a reference to the journal, not a copy, so the journal must outlive the page.
  JournalPage(UINT id, std::wstring name, PageJournal& journal) : CPropertyPage(id), name_(std::move(name)), journal_(journal) {}
  // The call is written down before the answer is given, so a refused activation still shows up in
  // the journal.
  BOOL OnSetActive() override { return Log(L"setactive", allowSetActive); }
  BOOL OnKillActive() override { return Log(L"kill", allowKill); }
  BOOL OnApply() override { return Log(L"apply", allowApply); }
  void OnReset() override { Log(L"reset", TRUE); }
  BOOL OnQueryCancel() override { return Log(L"querycancel", TRUE); }
  LRESULT OnWizardNext() override {
    Log(L"next", TRUE);
    return next;
  }
  LRESULT OnWizardBack() override {
    Log(L"back", TRUE);
    return 0;
  }
  BOOL OnWizardFinish() override { return Log(L"finish", TRUE); }
  BOOL allowSetActive = TRUE;
  BOOL allowKill = TRUE;
  BOOL allowApply = TRUE;
  // Answer of OnWizardNext: 0 moves on to the following page, while a page's template id jumps to
  // that page.
  LRESULT next = 0;

 private:
  // Entries read like "General:kill". The answer is passed straight through, which lets a callback
  // log and return in one expression.
  BOOL Log(const wchar_t* what, BOOL answer) {
    journal_.push_back(name_ + L":" + what);
    return answer;
  }
  std::wstring name_;
  PageJournal& journal_;
};

// A tab control that refuses every change while `locked` (as a sheet's own
// tab control does while a page is busy).
class LockingTab : public CTabCtrl {
 public:
  bool locked = false;
  // An _EX reflected handler returns TRUE to end the routing here and FALSE to let the
  // notification go on to the parent. While locked, the sheet is therefore never asked and no page
  // gets OnKillActive; *result carries the refusal back to the tab control.
  BOOL OnSelChanging(NMHDR*, LRESULT* result) {
    *result = locked ? TRUE : FALSE;
    return locked ? TRUE : FALSE;  // unlocked: the sheet decides as well
  }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(LockingTab, CTabCtrl)
ON_NOTIFY_REFLECT_EX(TCN_SELCHANGING, OnSelChanging)
END_MESSAGE_MAP()

struct Pages {
  // Has to stay above the pages: members are initialised in declaration order, and each page binds
  // a reference to it.
  PageJournal journal;
  JournalPage general{200, L"General", journal};
  JournalPage limits{201, L"Limits", journal};
  JournalPage service{202, L"Service", journal};
};

// One row of the table: act runs on a created sheet showing page 0, and the fields after it
// describe the state expected once act returns.
struct SheetCase {
  const char* name;
  bool wizard;
  std::function<void(CPropertySheet&, Pages&)> act;
  // The entry made by Create itself is cleared before act runs, and act may clear the journal
  // again to drop its own preparation.
  PageJournal journal;  // after Create
  int active;
  // One entry per page still in the sheet, so the case that removes a page expects two entries
  // rather than three.
  std::vector<bool> created;  // page windows that exist
};

class PropertySheetTest : public ui_test::UiTest {};

TEST_F(PropertySheetTest, CasesOfActivationRemovalButtonsAndTabs) {
  const SheetCase cases[] = {
      {"pages are created when first activated", false,
       [](CPropertySheet& s, Pages&) { EXPECT_TRUE(s.SetActivePage(2)); },
       {L"General:kill", L"Service:setactive"}, 2, {true, false, true}},
      {"OnKillActive refuses the change", false,
       [](CPropertySheet& s, Pages& p) {
         // The refusal comes before anything happens to the target, so Limits is neither asked nor
         // given a window.
         p.general.allowKill = FALSE;
         EXPECT_FALSE(s.SetActivePage(1));
       },
       {L"General:kill"}, 0, {true, false, false}},
      {"OnSetActive refuses: the old page stays", false,
       [](CPropertySheet& s, Pages& p) {
         // The target's window is created before its OnSetActive is asked, so Limits keeps a
         // window although it was refused. General stays active without a second OnSetActive.
         p.limits.allowSetActive = FALSE;
         EXPECT_FALSE(s.SetActivePage(1));
       },
       {L"General:kill", L"Limits:setactive"}, 0, {true, true, false}},
      {"removing the active page activates its neighbour", false,
       [](CPropertySheet& s, Pages& p) {
         s.SetActivePage(1);
         // Only the removal is to be judged. The page being removed gets no OnKillActive; the
         // journal holds just the neighbour's activation.
         p.journal.clear();
         s.RemovePage(&p.limits);
         EXPECT_EQ(s.GetPageCount(), 2);
         EXPECT_EQ(s.GetTabControl()->GetItemCount(), 2);
         EXPECT_EQ(s.GetTabControl()->GetCurSel(), 0);
       },
       {L"General:setactive"}, 0, {true, false}},
      {"a tab click asks OnKillActive through TCN_SELCHANGING", false,
       [](CPropertySheet& s, Pages& p) {
         // The first click is refused and the second accepted, so General:kill is expected twice
         // but Limits:setactive once.
         p.general.allowKill = FALSE;
         EXPECT_FALSE(platform::ui::ClickControl(*s.GetTabControl(), 1));
         p.general.allowKill = TRUE;
         EXPECT_TRUE(platform::ui::ClickControl(*s.GetTabControl(), 1));
       },
       {L"General:kill", L"General:kill", L"Limits:setactive"}, 1, {true, true, false}},
      {"the tab control itself refuses through the reflected TCN_SELCHANGING", false,
       [](CPropertySheet& s, Pages&) {
         auto* tab = new LockingTab;  // owned by the test below
         ASSERT_TRUE(tab->SubclassWindow(s.GetTabControl()->m_hWnd));
         // The locked click leaves no trace in the journal; the single General:kill comes from the
         // unlocked click that follows.
         tab->locked = true;
         EXPECT_FALSE(platform::ui::ClickControl(*tab, 2));
         tab->locked = false;
         EXPECT_TRUE(platform::ui::ClickControl(*tab, 2));
         // The object must let go of the window before it is deleted, as the sheet goes on using
         // the tab control afterwards.
         tab->UnsubclassWindow();
         delete tab;
       },
       {L"General:kill", L"Service:setactive"}, 2, {true, false, true}},
      {"Apply: kill-active first, then every created page in order", false,
       [](CPropertySheet& s, Pages& p) {
         // Going straight from page 0 to page 2 leaves Limits without a window, which is why no
         // Limits:apply is expected.
         s.SetActivePage(2);
         p.journal.clear();
         s.PressButton(PSBTN_APPLYNOW);
       },
       {L"Service:kill", L"General:apply", L"Service:apply"}, 2, {true, false, true}},
      {"a refused apply stops at that page", false,
       [](CPropertySheet& s, Pages& p) {
         s.SetActivePage(2);
         p.general.allowApply = FALSE;
         p.journal.clear();
         // Takes the message route to the same button. General refuses, so Service, though it
         // agreed to OnKillActive, is never asked to apply.
         s.SendMessage(PSM_PRESSBUTTON, PSBTN_APPLYNOW);
       },
       {L"Service:kill", L"General:apply"}, 2, {true, false, true}},
      {"Cancel: query the active page, then reset every created page", false,
       [](CPropertySheet& s, Pages& p) {
         s.SetActivePage(1);
         p.journal.clear();
         s.PressButton(PSBTN_CANCEL);
         // A closed sheet reports no current page, which tells a modeless owner to destroy it. The
         // active index and the page windows remain until then.
         EXPECT_EQ(s.SendMessage(PSM_GETCURRENTPAGEHWND), 0);
       },
       {L"Limits:querycancel", L"General:reset", L"Limits:reset"}, 1, {true, true, false}},
      {"PSM_PRESSBUTTON walks a wizard", true,
       [](CPropertySheet& s, Pages& p) {
         // With next at 0 the sheet goes from General to Limits. Limits then answers 200, the
         // template id of General, so the second press leads back to index 0.
         s.SendMessage(PSM_PRESSBUTTON, PSBTN_NEXT);
         EXPECT_TRUE(::IsWindowEnabled(::GetDlgItem(s, ID_WIZBACK)));
         p.limits.next = 200;  // back to the first page by template id
         s.SendMessage(PSM_PRESSBUTTON, PSBTN_NEXT);
       },
       {L"General:next", L"General:kill", L"Limits:setactive", L"Limits:next", L"Limits:kill", L"General:setactive"}, 0,
       {true, true, false}},
      {"a wizard's last page offers Finish", true,
       [](CPropertySheet& s, Pages& p) {
         s.SetActivePage(2);
         EXPECT_FALSE(::IsWindowVisible(::GetDlgItem(s, ID_WIZNEXT)));
         EXPECT_TRUE(::IsWindowVisible(::GetDlgItem(s, ID_WIZFINISH)));
         p.journal.clear();
         // Finish asks only OnWizardFinish of the active page: neither OnKillActive nor OnApply is
         // expected.
         s.SendMessage(PSM_PRESSBUTTON, PSBTN_FINISH);
         EXPECT_EQ(s.SendMessage(PSM_GETCURRENTPAGEHWND), 0);
       },
       {L"Service:finish"}, 2, {true, false, true}},
  };
  for (const SheetCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Declared before the sheet and so destroyed after it; the sheet holds plain pointers to these
    // pages.
    Pages pages;
    CPropertySheet sheet(L"Sheet");
    if (c.wizard) sheet.SetWizardMode();
    sheet.AddPage(&pages.general);
    sheet.AddPage(&pages.limits);
    sheet.AddPage(&pages.service);
    EXPECT_EQ(pages.general.m_hWnd, nullptr);  // nothing before Create
    ASSERT_TRUE(sheet.Create(nullptr, WS_CHILD | WS_VISIBLE));
    // Create activates the first page and has no earlier page to ask, so there is no kill entry.
    EXPECT_EQ(pages.journal, PageJournal{L"General:setactive"});
    pages.journal.clear();
    c.act(sheet, pages);
    EXPECT_EQ(pages.journal, c.journal);
    EXPECT_EQ(sheet.GetActiveIndex(), c.active);
    std::vector<bool> created;
    for (int i = 0; i < sheet.GetPageCount(); ++i) created.push_back(sheet.GetPage(i)->m_hWnd != nullptr);
    EXPECT_EQ(created, c.created);
    sheet.DestroyWindow();
  }
}

TEST_F(PropertySheetTest, ButtonsTabsAndTitlesFollowTheSheetKind) {
  Pages pages;
  CPropertySheet sheet(L"Sensor");
  // The title text counts only with PSP_USETITLE set. General leaves the flag out and its tab
  // shows the page's own name instead.
  pages.limits.m_psp.dwFlags |= PSP_USETITLE;
  pages.limits.m_psp.pszTitle = L"Alarm limits";
  sheet.AddPage(&pages.general);
  sheet.AddPage(&pages.limits);
  ASSERT_TRUE(sheet.Create(nullptr, WS_POPUP | WS_CAPTION | WS_VISIBLE));
  // Modeless: no OK, Cancel, Apply; a tab per page with its title.
  EXPECT_EQ(::GetDlgItem(sheet, IDOK), nullptr);
  EXPECT_EQ(::GetDlgItem(sheet, ID_APPLY_NOW), nullptr);
  HWND tab = reinterpret_cast<HWND>(sheet.SendMessage(PSM_GETTABCONTROL));
  ASSERT_EQ(tab, sheet.GetTabControl()->m_hWnd);
  wchar_t text[32];
  TCITEMW item;
  item.mask = TCIF_TEXT;
  item.pszText = text;
  item.cchTextMax = 32;
  ::SendMessageW(tab, TCM_GETITEMW, 1, reinterpret_cast<LPARAM>(&item));
  EXPECT_STREQ(text, L"Alarm limits");
  ::SendMessageW(tab, TCM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item));
  EXPECT_STREQ(text, L"General");
  item.pszText = const_cast<wchar_t*>(L"General *");
  ::SendMessageW(tab, TCM_SETITEMW, 0, reinterpret_cast<LPARAM>(&item));
  // In the ANSI message byte 0x80 is the euro sign of code page 1252, so the title must arrive as
  // U+20AC. The escape ends at the "r", which is no hex digit.
  sheet.SendMessage(PSM_SETTITLEA, 0, reinterpret_cast<LPARAM>("Temp\x80rature"));
  EXPECT_EQ(sheet.GetWindowText(), L"Temp\u20acrature");
  // PSH_PROPTITLE travels in wParam and makes the sheet put "Properties for " before the text.
  sheet.SendMessage(PSM_SETTITLEW, PSH_PROPTITLE, reinterpret_cast<LPARAM>(L"TT-101"));
  EXPECT_EQ(sheet.GetWindowText(), L"Properties for TT-101");
  // Pages sit inside the tab's display area.
  RECT page;
  pages.general.GetWindowRect(&page);
  RECT tabRect;
  ::GetWindowRect(tab, &tabRect);
  EXPECT_GT(page.top, tabRect.top + 10);
  EXPECT_LE(page.right, tabRect.right);
  ASSERT_TRUE(platform::ui::RenderWindowToPng(sheet, ui_test::PicturePath("property_sheet.png")));

  // Modal: OK, Cancel and a disabled Apply that a change enables.
  class ModalCheck : public CPropertySheet {
   public:
    using CPropertySheet::CPropertySheet;
    // Runs inside DoModal, once the buttons exist. The click on OK is posted, not sent, so it is
    // handled only after initialisation has finished; it is also what ends DoModal.
    BOOL OnInitDialog() override {
      okThere = ::GetDlgItem(m_hWnd, IDOK) != nullptr;
      applyEnabledAtStart = ::IsWindowEnabled(::GetDlgItem(m_hWnd, ID_APPLY_NOW)) != FALSE;
      GetPage(0)->SetModified(TRUE);
      applyEnabledAfterChange = ::IsWindowEnabled(::GetDlgItem(m_hWnd, ID_APPLY_NOW)) != FALSE;
      ::PostMessageW(::GetDlgItem(m_hWnd, IDOK), BM_CLICK, 0, 0);
      return TRUE;
    }
    // The three flags start at the opposite of what is expected, so the test fails if OnInitDialog
    // never runs.
    bool okThere = false;
    bool applyEnabledAtStart = true;
    bool applyEnabledAfterChange = false;
  } modal(L"Modal");
  Pages modalPages;
  modal.AddPage(&modalPages.general);
  EXPECT_EQ(modal.DoModal(), IDOK);
  EXPECT_TRUE(modal.okThere);
  EXPECT_FALSE(modal.applyEnabledAtStart);
  EXPECT_TRUE(modal.applyEnabledAfterChange);
  // OK first asks the active page's OnKillActive and then applies, the same order as the Apply
  // button.
  EXPECT_EQ(modalPages.journal, (PageJournal{L"General:setactive", L"General:kill", L"General:apply"}));
}

}  // namespace
