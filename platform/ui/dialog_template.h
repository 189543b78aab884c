// Dialog templates: our own text format, compiled into the module that owns
// them and found by (module, id).
//
// Format (UTF-8 text, one statement per line, "#" starts a comment line):
//
//   dialog 101 "Caption" 0 0 220 140        id, caption, x y width height (dialog units)
//     style WS_CHILD | DS_CONTROL           window styles (names or 0x numbers, joined by |)
//     exstyle WS_EX_CONTROLPARENT           optional
//     font 8 "MS Shell Dlg"                 point size and face
//     button 1001 "&Apply" 10 10 50 14 WS_TABSTOP
//     radio 1002 "Sensor 1" 10 30 60 10 WS_GROUP
//     edit 1003 "" 80 30 60 12 ES_AUTOHSCROLL ex WS_EX_CLIENTEDGE
//     radio 1004 "" 10 44 60 10 WS_TABSTOP | NOT WS_VISIBLE   "NOT" takes a style away (starts hidden)
//     activex 1010 "{CLSID}" 10 50 100 40   a hosted control, by CLSID or ProgID, then optionally:
//       stream 6 0A0B0C0D0E0F               its persisted stream: byte count, then the bytes in hex
//       property Caption "Hello"            or its persisted properties, one per line
//   end
//
// Control kinds and their class and base style: button (Button,
// BS_PUSHBUTTON), defbutton (BS_DEFPUSHBUTTON), checkbox (BS_AUTOCHECKBOX),
// radio (BS_AUTORADIOBUTTON), groupbox (BS_GROUPBOX), ownerbutton
// (BS_OWNERDRAW), static, edit, combo (CBS_DROPDOWNLIST), list, tree,
// datepicker, tab, scrollbar (SBS_HORZ), activex. Every control gets
// WS_CHILD | WS_VISIBLE as well, unless its styles say "NOT WS_VISIBLE"
// ("NOT" before a style takes that style away). A file may hold several
// dialogs.
//
// Dialog units (one fixed rule, the units of "MS Shell Dlg" 8 pt at 96 dots
// per inch, whose base units are 6 x 13 pixels): x pixels = round(x * 6 / 4),
// y pixels = round(y * 13 / 8). Sizes follow the same rule. The dialog's
// size is the size of its client area.
//
// A template with an error (unknown statement or control kind, unknown style
// name, bad number, unterminated text, a control outside the dialog, a
// stream whose bytes do not match its count, a missing "end") is rejected as
// a whole, with the file name, line and reason logged; the dialog is then
// not created. Nothing in a template can make the reader crash or loop.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/ui/defs.h"
#include "platform/win/module.h"

class CWnd;

namespace platform::ui {

struct DialogItemTemplate {
  std::wstring className;  // standard class name; empty for a hosted control
  std::wstring text;       // caption, or CLSID / ProgID of a hosted control
  UINT id = 0;
  DWORD style = 0;
  DWORD exStyle = 0;
  int x = 0, y = 0, cx = 0, cy = 0;  // dialog units
  bool hosted = false;
  bool hasStream = false;
  std::vector<BYTE> stream;                                      // persisted stream of a hosted control
  std::vector<std::pair<std::wstring, std::wstring>> properties;  // persisted properties of a hosted control
};

struct DialogTemplate {
  UINT id = 0;
  std::wstring caption;
  DWORD style = 0;
  DWORD exStyle = 0;
  int x = 0, y = 0, cx = 0, cy = 0;  // dialog units
  int pointSize = 8;
  std::wstring face = L"MS Shell Dlg";
  std::vector<DialogItemTemplate> items;
};

// Reads every dialog of a template text. Nothing (and `error` set to
// "<source>:<line>: <reason>") when the text has an error.
std::optional<std::vector<DialogTemplate>> ParseDialogTemplates(std::string_view text, const std::string& source,
                                                                std::string* error);

// Dialog units to pixels (see the rule above).
int DialogUnitsToPixelsX(int units);
int DialogUnitsToPixelsY(int units);
RECT DialogUnitsToPixels(int x, int y, int cx, int cy);

// Registers the template text of a module (the generated source of
// dtm_add_dialog_templates makes one registration per file); `text` must
// live as long as the registration. The module is the one holding `text`.
class DialogTemplateRegistration {
 public:
  DialogTemplateRegistration(const unsigned char* text, std::size_t size, const char* source);
  ~DialogTemplateRegistration();
  DialogTemplateRegistration(const DialogTemplateRegistration&) = delete;
  DialogTemplateRegistration& operator=(const DialogTemplateRegistration&) = delete;
};

// The template `id` of `module` (null: the executable). Null, logged, when
// the module has no such template or its file has an error.
const DialogTemplate* FindDialogTemplate(HMODULE module, UINT id);

// The module whose templates dialogs use when they are not told one (the
// original's resource handle); null means the executable.
HMODULE ResourceModule();
void SetResourceModule(HMODULE module);
// Sets the resource module for the life of the object (the module state of
// a library's entry points).
class ScopedResourceModule {
 public:
  explicit ScopedResourceModule(HMODULE module) : previous_(ResourceModule()) { SetResourceModule(module); }
  ~ScopedResourceModule() { SetResourceModule(previous_); }
  ScopedResourceModule(const ScopedResourceModule&) = delete;
  ScopedResourceModule& operator=(const ScopedResourceModule&) = delete;

 private:
  HMODULE previous_;
};

// Creates the dialog window of a template with `object` attached (may be
// null), as a child of `parent` (may be null), its children in template
// order, then sends WM_INITDIALOG (lParam `initParam`). Null (logged) when
// a window cannot be created. A hosted control that cannot be created is
// logged and left out; the dialog goes on without it.
HWND CreateDialogFromTemplate(const DialogTemplate& dialog, CWnd* object, HWND parent, LPARAM initParam = 0);

}  // namespace platform::ui
