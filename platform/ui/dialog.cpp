/*
 * Turns a parsed dialog template into a window with child controls and runs the CDialog life cycle
 * on top of it. Create looks the template up and builds the window; building ends with
 * WM_INITDIALOG, which OnWndMsg turns into OnInitDialog, and that fills the controls through
 * UpdateData and DoDataExchange. OK runs the same exchange in the other direction before EndDialog
 * records the result. DoModal adds a message loop that watches done_, while a modeless dialog is
 * only hidden when it ends.
 */
#include "platform/ui/dialog.h"

#include <cmath>
#include <cstring>

#include "platform/log.h"
#include "platform/ui/bitmap_resource.h"
#include "platform/ui/control_host.h"
#include "platform/ui/controls.h"
#include "platform/ui/dc.h"
#include "platform/ui/window_record.h"

namespace platform::ui {
HWND CreateUiWindow(CWnd* object, DWORD exStyle, LPCWSTR className, LPCWSTR text, DWORD style, const RECT& rect,
                    HWND parent, UINT id);

// The window stays hidden until WM_INITDIALOG has been handled, so it is not seen half filled:
// WS_VISIBLE is masked out of the style for creation and honoured by ShowWindow at the end.
HWND CreateDialogFromTemplate(const DialogTemplate& dialog, CWnd* object, HWND parent, LPARAM initParam) {
  LOGFONTW lf;
  // A point is 1/72 inch and the screen counts as 96 dots per inch: 8 points give 10.67, rounded
  // to 11, so lfHeight is -11. The minus sign asks for character height instead of cell height.
  lf.lfHeight = -static_cast<LONG>(std::lround(dialog.pointSize * 96.0 / 72.0));
  std::wcsncpy(lf.lfFaceName, dialog.face.c_str(), LF_FACESIZE - 1);
  HFONT font = CreateFontIndirectW(&lf);

  RECT client = DialogUnitsToPixels(dialog.x, dialog.y, dialog.cx, dialog.cy);
  HWND hwnd = CreateUiWindow(object, dialog.exStyle, kDialogClass, dialog.caption.c_str(), dialog.style & ~WS_VISIBLE,
                             client, parent, 0);
  if (hwnd == nullptr) {
    PLATFORM_LOG_ERROR("dialog " << dialog.id << " cannot be created");
    return nullptr;
  }
  // The template gives the client size: grow the window by its frame.
  const RECT in = ClientInsets(hwnd);
  MoveWindow(hwnd, client.left, client.top, client.Width() + in.left + in.right, client.Height() + in.top + in.bottom,
             FALSE);
  SendMessageW(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  HWND firstTabStop = nullptr;
  for (const DialogItemTemplate& item : dialog.items) {
    const RECT r = DialogUnitsToPixels(item.x, item.y, item.cx, item.cy);
    HWND child = nullptr;
    if (item.hosted) {
      child = CreateHostedControl(hwnd, item, r);
      if (child == nullptr) continue;  // logged; the dialog goes on without it
    } else {
      child = CreateWindowExW(item.exStyle, item.className.c_str(), item.text.c_str(), item.style, r.left, r.top,
                              r.Width(), r.Height(), hwnd, reinterpret_cast<HMENU>(static_cast<std::uintptr_t>(item.id)));
      if (child == nullptr) {
        PLATFORM_LOG_ERROR("dialog " << dialog.id << ": control " << item.id << " cannot be created");
        continue;
      }
      SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
      // A bitmap static shows the bitmap its text names, from the template's module.
      if (CanonicalClassName(item.className) == kStaticClass && (item.style & SS_TYPEMASK) == SS_BITMAP) {
        const UINT bitmap = BitmapIdOfText(item.text);
        // FindDialogTemplate added this property when it read the template file; for a template
        // without it, moduleFile stays empty.
        std::wstring moduleFile;
        for (const auto& [name, value] : item.properties)
          if (name == kBitmapModuleProperty) moduleFile = value;
        const BitmapResource* picture = bitmap != 0 ? FindBitmapResource(moduleFile, bitmap) : nullptr;
        if (picture == nullptr)
          PLATFORM_LOG_ERROR("dialog " << dialog.id << ": control " << item.id << " has no bitmap \""
                                       << platform::Narrow(item.text) << "\"");
        SendMessageW(child, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(picture));
      }
    }
    // A child that could not be created never gets here, so the default focus goes to the first
    // tab stop that exists.
    if (firstTabStop == nullptr && (item.style & WS_TABSTOP) != 0) firstTabStop = child;
  }
  // A nonzero answer asks for the default focus; a handler that has set the focus itself answers
  // zero and keeps it.
  if (SendMessageW(hwnd, WM_INITDIALOG, reinterpret_cast<WPARAM>(firstTabStop), initParam) != 0 &&
      firstTabStop != nullptr)
    SetFocus(firstTabStop);
  if (!IsWindow(hwnd)) return nullptr;  // the dialog ended itself while initialising
  if ((dialog.style & WS_VISIBLE) != 0) ShowWindow(hwnd, SW_SHOW);
  return hwnd;
}

}  // namespace platform::ui

// Works the same in both directions. DoDataExchange runs on every UpdateData, so a control that
// already has a window is left alone instead of being subclassed again.
void DDX_Control(CDataExchange* dx, int id, CWnd& control) {
  if (control.m_hWnd != nullptr) return;
  if (!control.SubclassDlgItem(static_cast<UINT>(id), dx->m_pDlgWnd)) {
    PLATFORM_LOG_ERROR("data exchange: the dialog has no control " << id << " to bind");
    dx->failed = true;
  }
}

namespace {
// Marking the exchange failed makes UpdateData return FALSE, so one missing control also keeps
// OnOK from closing the dialog. The other DDX calls of that exchange still run.
HWND ExchangeItem(CDataExchange* dx, int id) {
  HWND item = ::GetDlgItem(dx->m_pDlgWnd->m_hWnd, id);
  if (item == nullptr) {
    PLATFORM_LOG_ERROR("data exchange: the dialog has no control " << id);
    dx->failed = true;
  }
  return item;
}
}  // namespace

void DDX_Text(CDataExchange* dx, int id, std::wstring& value) {
  HWND item = ExchangeItem(dx, id);
  if (item == nullptr) return;
  if (dx->m_bSaveAndValidate)
    value = CWnd::FromHandle(item)->GetWindowText();
  else
    ::SetWindowTextW(item, value.c_str());
}

void DDX_Check(CDataExchange* dx, int id, int& value) {
  HWND item = ExchangeItem(dx, id);
  if (item == nullptr) return;
  if (dx->m_bSaveAndValidate)
    value = static_cast<int>(::SendMessageW(item, BM_GETCHECK, 0, 0));
  else
    ::SendMessageW(item, BM_SETCHECK, static_cast<WPARAM>(value), 0);
}

// With nothing selected the combo box reports CB_ERR, so index becomes -1; writing -1 back clears
// the selection, and the state survives a round trip.
void DDX_CBIndex(CDataExchange* dx, int id, int& index) {
  HWND item = ExchangeItem(dx, id);
  if (item == nullptr) return;
  if (dx->m_bSaveAndValidate)
    index = static_cast<int>(::SendMessageW(item, CB_GETCURSEL, 0, 0));
  else
    ::SendMessageW(item, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

IMPLEMENT_DYNAMIC(CDialog, CWnd)
IMPLEMENT_DYNAMIC(CButton, CWnd)
IMPLEMENT_DYNAMIC(CStatic, CWnd)
IMPLEMENT_DYNAMIC(CEdit, CWnd)
IMPLEMENT_DYNAMIC(CComboBox, CWnd)
IMPLEMENT_DYNAMIC(CScrollBar, CWnd)
IMPLEMENT_DYNAMIC(CTabCtrl, CWnd)

BOOL CDialog::Create(UINT templateId, CWnd* parent) {
  if (m_hWnd != nullptr) return FALSE;
  m_nIDTemplate = templateId;
  // A null argument keeps the parent given to the constructor.
  if (parent != nullptr) m_pParentWnd = parent;
  const HMODULE module = m_hTemplateModule ? m_hTemplateModule : platform::ui::ResourceModule();
  const platform::ui::DialogTemplate* dialog = platform::ui::FindDialogTemplate(module, templateId);
  if (dialog == nullptr) return FALSE;
  // Must come before the window is built: OnInitDialog runs inside the creation and may already
  // call EndDialog, whose mark would be lost by a later reset.
  done_ = false;
  return platform::ui::CreateDialogFromTemplate(*dialog, this, m_pParentWnd ? m_pParentWnd->m_hWnd : nullptr) != nullptr
             ? TRUE
             : FALSE;
}

INT_PTR CDialog::DoModal() {
  // Set before Create so that an EndDialog from OnInitDialog counts as modal: it then leaves the
  // window alone, and the loop below is never entered.
  modal_ = true;
  if (!Create(m_nIDTemplate, m_pParentWnd)) {
    modal_ = false;
    return -1;
  }
  ShowWindow(SW_SHOW);
  // Ends on EndDialog, on destruction of the window by other means, or when PumpMessage returns
  // false. In the last two cases done_ is still false and the caller gets IDCANCEL.
  while (!done_ && m_hWnd != nullptr && platform::ui::PumpMessage()) {
  }
  modal_ = false;
  if (m_hWnd != nullptr) DestroyWindow();
  return done_ ? result_ : IDCANCEL;
}

// A modal dialog is destroyed by DoModal once the current message returns. A modeless one keeps
// its window, so Create refuses to run again until that window is destroyed.
void CDialog::EndDialog(int result) {
  result_ = result;
  done_ = true;
  if (!modal_ && m_hWnd != nullptr) ShowWindow(SW_HIDE);
}

// TRUE lets CreateDialogFromTemplate put the focus on the first tab stop.
BOOL CDialog::OnInitDialog() {
  UpdateData(FALSE);
  return TRUE;
}

void CDialog::OnOK() {
  if (!UpdateData(TRUE)) return;
  EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

void CDialog::DoDataExchange(CDataExchange*) {}

// The direction travels in the CDataExchange: TRUE copies controls to members, FALSE members to
// controls. Members already copied stay changed when a later item fails.
BOOL CDialog::UpdateData(BOOL saveAndValidate) {
  CDataExchange dx(this, saveAndValidate);
  DoDataExchange(&dx);
  return dx.failed ? FALSE : TRUE;
}

BOOL CDialog::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  // The base class goes first, so OnInitDialog, OnOK and OnCancel are reached from here only for
  // messages it left unhandled.
  if (CWnd::OnWndMsg(message, wParam, lParam, result)) return TRUE;
  if (message == WM_INITDIALOG) {
    *result = OnInitDialog();
    return TRUE;
  }
  if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
    if (LOWORD(wParam) == IDOK) {
      OnOK();
      *result = 0;
      return TRUE;
    }
    if (LOWORD(wParam) == IDCANCEL) {
      OnCancel();
      *result = 0;
      return TRUE;
    }
  }
  return FALSE;
}

// The TRUE result reports the item as drawn. Everything except WM_DRAWITEM goes on to CWnd.
BOOL CButton::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  if (message == WM_DRAWITEM) {
    DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));
    *result = TRUE;
    return TRUE;
  }
  return CWnd::OnChildNotify(message, wParam, lParam, result);
}

BOOL CTabCtrl::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  if (message == WM_DRAWITEM) {
    DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));
    *result = TRUE;
    return TRUE;
  }
  return CWnd::OnChildNotify(message, wParam, lParam, result);
}
