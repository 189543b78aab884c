// Internal to platform/ui: the record behind each window of this layer.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/ctl_color.h"
#include "platform/ui/dc.h"
#include "platform/ui/wnd.h"

namespace platform::ui {

struct UiWindowRecord;
struct HostedControlState;
struct BitmapResource;
// The window class's own message handling (standard controls, dialogs, plain windows).
using ClassProcedure = LRESULT (*)(UiWindowRecord& record, UINT message, WPARAM wParam, LPARAM lParam);

struct TabItem {
  std::wstring text;
  LPARAM param = 0;
};
struct TreeItem {
  std::wstring text;
  int parent = -1;  // index of the parent item, -1 for a root
};

struct UiWindowRecord : WindowHandler {
  LRESULT OnMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override;

  HWND hwnd = nullptr;
  std::wstring className;
  std::wstring text;
  DWORD style = 0;
  DWORD exStyle = 0;
  HWND parent = nullptr;
  RECT rect;  // in the parent's client coordinates (screen for top-level windows)
  std::vector<HWND> children;
  HFONT font = nullptr;
  CWnd* wnd = nullptr;  // the attached object
  ClassProcedure procedure = nullptr;
  std::unique_ptr<CWnd> temporary;  // made by FromHandle for a window without an object
  bool invalid = false;  // marked for painting
  SCROLLINFO scroll[3];  // SB_HORZ, SB_VERT, SB_CTL
  std::map<UINT, UINT> systemMenu;  // command -> MF_ENABLED / MF_GRAYED
  bool hasSystemMenu = false;
  CMenu systemMenuObject;
  std::unique_ptr<CDC> lastPaint;

  // Standard controls.
  UINT check = BST_UNCHECKED;
  std::vector<std::wstring> items;  // combo and list boxes
  std::vector<LPARAM> itemData;
  int curSel = -1;
  std::vector<TabItem> tabs;
  std::vector<TreeItem> treeItems;
  std::shared_ptr<HostedControlState> hosted;  // a control host window's control
  const BitmapResource* bitmap = nullptr;       // a bitmap static's picture (owned by its module)
};

UiWindowRecord* RecordOf(HWND hwnd);
// The standard spelling of a standard class name (letter case aside); other names as they are.
std::wstring CanonicalClassName(const std::wstring& className);
// The window class's procedure for a class name ("Button", ...).
ClassProcedure ProcedureOfClass(const std::wstring& className);
// The control host window's procedure.
LRESULT HostedControlProcedure(UiWindowRecord& record, UINT message, WPARAM wParam, LPARAM lParam);
// Default handling shared by every class.
LRESULT DefaultProcedure(UiWindowRecord& record, UINT message, WPARAM wParam, LPARAM lParam);
// The control kind of a colour request while its handlers run (CurrentCtlColorKind).
struct CtlColorKindScope {
  explicit CtlColorKindScope(UINT k);
  ~CtlColorKindScope();
  CtlColorKindScope(const CtlColorKindScope&) = delete;
  CtlColorKindScope& operator=(const CtlColorKindScope&) = delete;
  const UINT kind;

 private:
  UINT previous_;
};
// Asks for the colours of `record`'s painting in `dc` with a WM_CTLCOLOR*
// message: a dialog asks itself, any other window its parent (itself when it
// has none). The brush answered, or null for the window's default look.
CBrush* AskColours(UiWindowRecord& record, CDC& dc, UINT message);
// The device context of the paint in progress (renderer), or null.
CDC* RendererContext();
void SetRendererContext(CDC* dc);

}  // namespace platform::ui
