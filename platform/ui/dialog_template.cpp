/*
 * Reads the text format of dialog templates and keeps a process-wide registry of the texts that
 * modules carry. A DialogTemplateRegistration only records where a text lies; the first
 * FindDialogTemplate that reaches the file parses it under the registry's mutex and keeps the
 * outcome, good or bad. Parsing goes line by line: Tokenize splits a line, Statement acts on it,
 * and the first Fail stops the reading and discards all dialogs of the text. The pixel conversion
 * and the per-thread resource module used by dialogs are here too.
 */
#include "platform/ui/dialog_template.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <mutex>

#include "platform/log.h"
#include "platform/ui/bitmap_resource.h"
#include "platform/ui/controls.h"

namespace platform::ui {
namespace {

struct TemplateStyleName {
  const char* name;
  DWORD value;
};
// One table serves style and exstyle lines and all control kinds; whether a style suits the
// control it is written on is not checked. A name missing here makes the whole file fail, though
// its value can still be written as a number.
constexpr TemplateStyleName kTemplateStyleNames[] = {
    {"WS_POPUP", WS_POPUP}, {"WS_CHILD", WS_CHILD}, {"WS_VISIBLE", WS_VISIBLE}, {"WS_DISABLED", WS_DISABLED},
    {"WS_CLIPSIBLINGS", WS_CLIPSIBLINGS}, {"WS_CLIPCHILDREN", WS_CLIPCHILDREN}, {"WS_CAPTION", WS_CAPTION},
    {"WS_BORDER", WS_BORDER}, {"WS_DLGFRAME", WS_DLGFRAME}, {"WS_VSCROLL", WS_VSCROLL}, {"WS_HSCROLL", WS_HSCROLL},
    {"WS_SYSMENU", WS_SYSMENU}, {"WS_THICKFRAME", WS_THICKFRAME}, {"WS_GROUP", WS_GROUP}, {"WS_TABSTOP", WS_TABSTOP},
    {"WS_EX_DLGMODALFRAME", WS_EX_DLGMODALFRAME}, {"WS_EX_TRANSPARENT", WS_EX_TRANSPARENT},
    {"WS_EX_CLIENTEDGE", WS_EX_CLIENTEDGE}, {"WS_EX_STATICEDGE", WS_EX_STATICEDGE},
    {"WS_EX_CONTROLPARENT", WS_EX_CONTROLPARENT}, {"DS_SETFONT", DS_SETFONT}, {"DS_MODALFRAME", DS_MODALFRAME},
    {"DS_3DLOOK", DS_3DLOOK}, {"DS_FIXEDSYS", 0x0008}, {"DS_CONTROL", DS_CONTROL}, {"BS_PUSHBUTTON", BS_PUSHBUTTON},
    {"BS_DEFPUSHBUTTON", BS_DEFPUSHBUTTON}, {"BS_CHECKBOX", BS_CHECKBOX}, {"BS_AUTOCHECKBOX", BS_AUTOCHECKBOX},
    {"BS_RADIOBUTTON", BS_RADIOBUTTON}, {"BS_GROUPBOX", BS_GROUPBOX}, {"BS_AUTORADIOBUTTON", BS_AUTORADIOBUTTON},
    {"BS_OWNERDRAW", BS_OWNERDRAW}, {"SS_LEFT", SS_LEFT}, {"SS_CENTER", SS_CENTER}, {"SS_RIGHT", SS_RIGHT},
    {"SS_BITMAP", SS_BITMAP},
    {"SS_NOTIFY", SS_NOTIFY}, {"ES_LEFT", ES_LEFT}, {"ES_AUTOHSCROLL", ES_AUTOHSCROLL}, {"ES_READONLY", ES_READONLY},
    {"ES_NUMBER", ES_NUMBER}, {"CBS_DROPDOWN", CBS_DROPDOWN}, {"CBS_DROPDOWNLIST", CBS_DROPDOWNLIST},
    {"LBS_NOTIFY", LBS_NOTIFY}, {"TVS_HASBUTTONS", TVS_HASBUTTONS}, {"TVS_HASLINES", TVS_HASLINES},
    {"TCS_OWNERDRAWFIXED", TCS_OWNERDRAWFIXED}, {"SBS_HORZ", SBS_HORZ}, {"SBS_VERT", SBS_VERT}};

// A null className marks a hosted control. The style is only a starting value: the styles on the
// line are joined to it by OR, so "combo" with CBS_DROPDOWN stays a drop-down list (3 | 2 = 3)
// unless "NOT CBS_DROPDOWNLIST" comes first.
struct TemplateControlKind {
  const char* kind;
  const wchar_t* className;
  DWORD style;
};
constexpr TemplateControlKind kTemplateControlKinds[] = {
    {"button", kButtonClass, BS_PUSHBUTTON},       {"defbutton", kButtonClass, BS_DEFPUSHBUTTON},
    {"checkbox", kButtonClass, BS_AUTOCHECKBOX},   {"radio", kButtonClass, BS_AUTORADIOBUTTON},
    {"groupbox", kButtonClass, BS_GROUPBOX},       {"ownerbutton", kButtonClass, BS_OWNERDRAW},
    {"static", kStaticClass, SS_LEFT},             {"edit", kEditClass, ES_LEFT},
    {"combo", kComboBoxClass, CBS_DROPDOWNLIST},   {"list", kListBoxClass, 0},
    {"tree", kTreeViewClass, TVS_HASBUTTONS | TVS_HASLINES}, {"datepicker", kDatePickerClass, 0},
    {"tab", kTabControlClass, 0},                  {"scrollbar", kScrollBarClass, SBS_HORZ},
    {"activex", nullptr, 0}};

// Quoted text has its own kind, so a caption such as "ex" or "|" is never taken for a keyword or a
// separator.
struct TemplateToken {
  enum class Kind { Word, Text, Bar } kind;
  std::string value;
};

// Good for one Read: the line count and the error are not reset. The text is viewed, not copied,
// and must outlive the reader.
class TemplateReader {
 public:
  TemplateReader(std::string_view text, std::string source) : text_(text), source_(std::move(source)) {}

  std::optional<std::vector<DialogTemplate>> Read(std::string* error) {
    std::vector<DialogTemplate> dialogs;
    // The dialog between its "dialog" and "end" lines, null outside. It points into the vector
    // above.
    DialogTemplate* open = nullptr;
    std::size_t pos = 0;
    // With <= the empty rest after a final newline counts as one more blank line, which does no
    // harm. pos grows by at least one each round, so the loop ends.
    while (pos <= text_.size() && error_.empty()) {
      std::size_t end = text_.find('\n', pos);
      if (end == std::string_view::npos) end = text_.size();
      ++line_;
      std::vector<TemplateToken> tokens;
      if (Tokenize(text_.substr(pos, end - pos), &tokens) && !tokens.empty()) Statement(tokens, dialogs, open);
      pos = end + 1;
    }
    if (error_.empty() && open != nullptr) {
      // Reports the line that opened the dialog, since the end of the text would not tell which
      // one was left open.
      line_ = openLine_;
      Fail("dialog " + std::to_string(open->id) + " has no \"end\"");
    }
    if (!error_.empty()) {
      if (error) *error = error_;
      return std::nullopt;
    }
    return dialogs;
  }

 private:
  void Fail(const std::string& reason) {
    // Only the first error is kept, as "source:line: reason"; callers may fail again on the way
    // out without hiding the cause.
    if (error_.empty()) error_ = source_ + ":" + std::to_string(line_) + ": " + reason;
  }

  bool Tokenize(std::string_view line, std::vector<TemplateToken>* tokens) {
    std::size_t i = 0;
    while (i < line.size()) {
      const char c = line[i];
      if (c == ' ' || c == '\t' || c == '\r') {
        // Skipping '\r' lets files with CRLF line ends read the same.
        ++i;
      } else if (c == '#' && tokens->empty()) {
        // Only a "#" that comes first on its line starts a comment; further on it is part of a
        // word.
        return true;
      } else if (c == '|') {
        tokens->push_back({TemplateToken::Kind::Bar, "|"});
        ++i;
      } else if (c == '"') {
        std::string value;
        ++i;
        bool closed = false;
        while (i < line.size()) {
          // Besides \n and \t, a backslash yields the next character itself, which is how a quote
          // or a backslash gets into a text. A backslash as the last character of the line is kept
          // as it is, and the text then counts as unterminated.
          if (line[i] == '\\' && i + 1 < line.size()) {
            const char e = line[i + 1];
            value.push_back(e == 'n' ? '\n' : e == 't' ? '\t' : e);
            i += 2;
          } else if (line[i] == '"') {
            closed = true;
            ++i;
            break;
          } else {
            value.push_back(line[i++]);
          }
        }
        if (!closed) {
          Fail("unterminated text");
          return false;
        }
        tokens->push_back({TemplateToken::Kind::Text, std::move(value)});
      } else {
        // A bar or a quote also ends a word, so "WS_CHILD|WS_GROUP" gives three tokens without
        // blanks. The branches above took those characters, so a word has at least one character
        // and i moves on.
        std::size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r' && line[i] != '|' && line[i] != '"') ++i;
        tokens->push_back({TemplateToken::Kind::Word, std::string(line.substr(start, i - start))});
      }
    }
    return true;
  }

  // Reads token i as a decimal or 0x number with an optional minus and checks it against
  // low..high, both included. On failure the error is set and *out is left untouched.
  bool Number(const std::vector<TemplateToken>& t, std::size_t i, long long low, long long high, long long* out) {
    if (i >= t.size() || t[i].kind != TemplateToken::Kind::Word) {
      Fail("a number is missing");
      return false;
    }
    const std::string& s = t[i].value;
    const bool negative = !s.empty() && s[0] == '-';
    const std::string digits = negative ? s.substr(1) : s;
    // A bare "0x" is not taken as hex; its 'x' is then refused as a decimal digit.
    const bool hex = digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X');
    const std::string body = hex ? digits.substr(2) : digits;
    // Ten digits at most, leading zeros included, keep the sum far inside long long even in hex
    // (below 2^40), so the range check sees the true value.
    if (body.empty() || body.size() > 10) {
      Fail("\"" + s + "\" is not a number");
      return false;
    }
    long long value = 0;
    for (char c : body) {
      int d;
      if (c >= '0' && c <= '9') d = c - '0';
      else if (hex && c >= 'a' && c <= 'f') d = c - 'a' + 10;
      else if (hex && c >= 'A' && c <= 'F') d = c - 'A' + 10;
      else {
        Fail("\"" + s + "\" is not a number");
        return false;
      }
      value = value * (hex ? 16 : 10) + d;
    }
    if (negative) value = -value;
    if (value < low || value > high) {
      Fail("\"" + s + "\" is out of range");
      return false;
    }
    *out = value;
    return true;
  }

  // Styles from token i on, up to the end or the word "ex". A style written
  // after "NOT" is taken away instead (e.g. "NOT WS_VISIBLE" for a control
  // that starts hidden).
  bool Styles(const std::vector<TemplateToken>& t, std::size_t& i, DWORD* style) {
    // True at the start and after a bar, when a style has to follow; false after a style, when
    // only a bar, "ex" or the end may.
    bool expectValue = true;
    bool negate = false;
    for (; i < t.size(); ++i) {
      // i stays on "ex" so the caller can tell it from the end of the line.
      if (t[i].kind == TemplateToken::Kind::Word && t[i].value == "ex") break;
      if (t[i].kind == TemplateToken::Kind::Bar) {
        if (expectValue) {
          Fail("misplaced \"|\"");
          return false;
        }
        expectValue = true;
        continue;
      }
      if (!expectValue) {
        Fail("styles must be joined by \"|\"");
        return false;
      }
      if (t[i].kind != TemplateToken::Kind::Word) {
        Fail("a style is missing");
        return false;
      }
      const std::string& name = t[i].value;
      // "NOT" leaves expectValue true, so a bar right after it is refused. A second "NOT" in a row
      // is looked up as a style name and fails.
      if (name == "NOT" && !negate) {
        negate = true;
        continue;
      }
      expectValue = false;
      DWORD value = 0;
      if (!name.empty() && (std::isdigit(static_cast<unsigned char>(name[0])) != 0)) {
        long long number = 0;
        if (!Number(t, i, 0, 0xFFFFFFFFLL, &number)) return false;
        value = static_cast<DWORD>(number);
      } else {
        auto it = std::find_if(std::begin(kTemplateStyleNames), std::end(kTemplateStyleNames),
                               [&](const TemplateStyleName& s) { return name == s.name; });
        if (it == std::end(kTemplateStyleNames)) {
          Fail("unknown style \"" + name + "\"");
          return false;
        }
        value = it->value;
      }
      // Styles act from left to right on what the caller passed in. A control starts with
      // WS_VISIBLE set, so "NOT WS_VISIBLE" clears it, while "NOT WS_VISIBLE | WS_VISIBLE" leaves
      // it set.
      if (negate) {
        *style &= ~value;
      } else {
        *style |= value;
      }
      negate = false;
    }
    if (negate) {
      Fail("a style is missing after \"NOT\"");
      return false;
    }
    // An empty list is allowed and also ends with expectValue true; only a bar as the last token
    // read tells the unfinished list apart.
    if (expectValue && i > 0 && t[i - 1].kind == TemplateToken::Kind::Bar) {
      Fail("a style is missing after \"|\"");
      return false;
    }
    return true;
  }

  // Positions may be negative, sizes may not. The 16-bit limits keep sums such as x + cx (at most
  // 65534) well within int.
  bool Rect(const std::vector<TemplateToken>& t, std::size_t first, int* x, int* y, int* cx, int* cy) {
    long long v[4];
    for (int k = 0; k < 4; ++k)
      if (!Number(t, first + static_cast<std::size_t>(k), k < 2 ? -32768 : 0, 32767, &v[k])) return false;
    *x = static_cast<int>(v[0]);
    *y = static_cast<int>(v[1]);
    *cx = static_cast<int>(v[2]);
    *cy = static_cast<int>(v[3]);
    return true;
  }

  // Handles one line that has at least one token. The order matters: "dialog" is the only
  // statement allowed while none is open, and a word that matches no statement is tried as a
  // control kind last.
  void Statement(const std::vector<TemplateToken>& t, std::vector<DialogTemplate>& dialogs, DialogTemplate*& open) {
    if (t[0].kind != TemplateToken::Kind::Word) {
      Fail("a statement must start with a word");
      return;
    }
    const std::string& word = t[0].value;
    if (word == "dialog") {
      // Refusing nested dialogs also protects the open pointer: the vector grows only while open
      // is null, so a reallocation cannot leave it dangling.
      if (open != nullptr) return Fail("dialog inside dialog " + std::to_string(open->id));
      DialogTemplate dialog;
      long long id = 0;
      if (!Number(t, 1, 0, 65535, &id)) return;
      if (t.size() < 3 || t[2].kind != TemplateToken::Kind::Text) return Fail("the dialog's caption is missing");
      if (!Rect(t, 3, &dialog.x, &dialog.y, &dialog.cx, &dialog.cy)) return;
      if (t.size() > 7) return Fail("unexpected \"" + t[7].value + "\"");
      dialog.id = static_cast<UINT>(id);
      // Ids are compared within this text only. If two files of a module share an id,
      // FindDialogTemplate returns the one from the file registered first.
      for (const auto& d : dialogs)
        if (d.id == dialog.id) return Fail("dialog " + std::to_string(id) + " is defined twice");
      dialog.caption = Widen(t[2].value);
      dialogs.push_back(std::move(dialog));
      open = &dialogs.back();
      openLine_ = line_;
      return;
    }
    if (open == nullptr) return Fail("\"" + word + "\" outside a dialog");
    if (word == "end") {
      if (t.size() > 1) return Fail("unexpected text after \"end\"");
      open = nullptr;
      return;
    }
    if (word == "style" || word == "exstyle") {
      // The value starts at 0 and replaces the dialog's style, so a second style line overrides
      // the first instead of adding to it.
      std::size_t i = 1;
      DWORD value = 0;
      if (!Styles(t, i, &value)) return;
      if (i < t.size()) return Fail("unexpected \"" + t[i].value + "\"");
      (word == "style" ? open->style : open->exStyle) = value;
      return;
    }
    if (word == "font") {
      long long size = 0;
      if (!Number(t, 1, 1, 72, &size)) return;
      if (t.size() != 3 || t[2].kind != TemplateToken::Kind::Text) return Fail("font needs a size and a face");
      open->pointSize = static_cast<int>(size);
      open->face = Widen(t[2].value);
      return;
    }
    if (word == "stream" || word == "property") {
      // These lines belong to the control read last, so they must come before the next control of
      // the dialog.
      if (open->items.empty() || !open->items.back().hosted)
        return Fail("\"" + word + "\" must follow an activex control");
      DialogItemTemplate& item = open->items.back();
      if (word == "property") {
        if (item.hasStream) return Fail("a control has either a stream or properties");
        if (t.size() != 3 || t[1].kind != TemplateToken::Kind::Word || t[2].kind != TemplateToken::Kind::Text)
          return Fail("property needs a name and a text");
        item.properties.emplace_back(Widen(t[1].value), Widen(t[2].value));
        return;
      }
      // A control takes one stream or a list of properties; this and the check for "property"
      // refuse the mix in either order.
      if (item.hasStream || !item.properties.empty()) return Fail("a control has one stream or properties");
      long long count = 0;
      if (!Number(t, 1, 0, 1 << 20, &count)) return;
      std::vector<BYTE> bytes;
      // The bytes may be spread over several words, but each word needs whole pairs: "0A0B 0C" is
      // three bytes, "0A0 B0C" is an error.
      for (std::size_t i = 2; i < t.size(); ++i) {
        const std::string& hex = t[i].value;
        if (t[i].kind != TemplateToken::Kind::Word || hex.size() % 2 != 0)
          return Fail("stream bytes must be pairs of hex digits");
        for (std::size_t k = 0; k < hex.size(); k += 2) {
          auto digit = [](char c) {
            return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
          };
          const int hi = digit(hex[k]);
          const int lo = digit(hex[k + 1]);
          if (hi < 0 || lo < 0) return Fail("stream bytes must be pairs of hex digits");
          bytes.push_back(static_cast<BYTE>(hi * 16 + lo));
        }
      }
      // The written count guards against a cut or mistyped line: "stream 6" followed by five bytes
      // is refused.
      if (static_cast<long long>(bytes.size()) != count)
        return Fail("truncated property stream: " + std::to_string(bytes.size()) + " of " + std::to_string(count) +
                    " bytes");
      item.stream = std::move(bytes);
      // Kept apart from the bytes because "stream 0" is a valid, empty stream and differs from
      // having none.
      item.hasStream = true;
      return;
    }
    auto kind = std::find_if(std::begin(kTemplateControlKinds), std::end(kTemplateControlKinds),
                             [&](const TemplateControlKind& k) { return word == k.kind; });
    if (kind == std::end(kTemplateControlKinds)) return Fail("unknown control class or statement \"" + word + "\"");
    DialogItemTemplate item;
    long long id = 0;
    if (!Number(t, 1, 0, 65535, &id)) return;
    if (t.size() < 3 || t[2].kind != TemplateToken::Kind::Text) return Fail("the control's text is missing");
    if (!Rect(t, 3, &item.x, &item.y, &item.cx, &item.cy)) return;
    // Tokens 0 to 6 are kind, id, text and the four numbers, all present once Rect has succeeded,
    // so styles begin at 7, which may be the end of the line.
    std::size_t i = 7;
    item.style = WS_CHILD | WS_VISIBLE | kind->style;
    if (!Styles(t, i, &item.style)) return;
    // Styles succeeds before the end of the line only at "ex". A second "ex" stops it again and is
    // reported as unexpected.
    if (i < t.size()) {  // "ex" and the extended styles
      ++i;
      if (!Styles(t, i, &item.exStyle)) return;
      if (i < t.size()) return Fail("unexpected \"" + t[i].value + "\"");
    }
    item.id = static_cast<UINT>(id);
    item.text = Widen(t[2].value);
    item.hosted = kind->className == nullptr;
    if (!item.hosted) item.className = kind->className;
    // A page scrolls vertically over content taller than itself, never sideways:
    // a control may lie below the dialog's bottom, not beside it or above it.
    if (item.x < 0 || item.y < 0 || item.x + item.cx > open->cx)
      return Fail("control " + std::to_string(id) + " lies outside dialog " + std::to_string(open->id));
    open->items.push_back(std::move(item));
  }

  std::string_view text_;
  std::string source_;
  int line_ = 0;
  int openLine_ = 0;
  std::string error_;
};

// ---- the registry of template files ------------------------------------------------------

struct TemplateFile {
  // Identifies the entry when the registration is destroyed.
  const DialogTemplateRegistration* owner;
  // Not copied. Its address also tells which module the file belongs to.
  const unsigned char* text;
  std::size_t size;
  std::string source;
  // Set before parsing, so a rejected file is parsed and logged once, not on each lookup; dialogs
  // then stays empty.
  bool read = false;
  std::optional<std::vector<DialogTemplate>> dialogs;
  std::string error;
};

struct TemplateFiles {
  std::mutex mutex;
  // Each file is allocated on its own, so growing or erasing the vector does not move it, and
  // templates handed out by FindDialogTemplate keep their address.
  std::vector<std::unique_ptr<TemplateFile>> files;
};

TemplateFiles& Files() {
  // Created on first use, so registrations that are static objects find it whatever their order of
  // construction.
  static auto* files = new TemplateFiles;  // libraries may unregister after exit handlers ran
  return *files;
}

// Per thread: setting it on one thread does not affect dialogs created on another, and a new
// thread starts with null.
thread_local HMODULE uiResourceModule = nullptr;

}  // namespace

std::optional<std::vector<DialogTemplate>> ParseDialogTemplates(std::string_view text, const std::string& source,
                                                                std::string* error) {
  return TemplateReader(text, source).Read(error);
}

// Halves round away from zero: 5 units are 7.5 and give 8 pixels, -1 unit is -1.5 and gives -2.
int DialogUnitsToPixelsX(int units) { return static_cast<int>(std::lround(units * 6.0 / 4.0)); }
int DialogUnitsToPixelsY(int units) { return static_cast<int>(std::lround(units * 13.0 / 8.0)); }
// Position and size are rounded separately, so controls of equal size stay equal wherever they
// lie. With x = 1 and cx = 1 the result is left 2 and right 4, though 2 units converted at once
// would give 3.
RECT DialogUnitsToPixels(int x, int y, int cx, int cy) {
  const int left = DialogUnitsToPixelsX(x);
  const int top = DialogUnitsToPixelsY(y);
  return RECT{left, top, left + DialogUnitsToPixelsX(cx), top + DialogUnitsToPixelsY(cy)};
}

// Does no parsing, so errors in the text show up at the first lookup in its module, not at load
// time.
DialogTemplateRegistration::DialogTemplateRegistration(const unsigned char* text, std::size_t size,
                                                       const char* source) {
  auto file = std::make_unique<TemplateFile>();
  file->owner = this;
  file->text = text;
  file->size = size;
  file->source = source ? source : "";
  std::lock_guard lock(Files().mutex);
  Files().files.push_back(std::move(file));
}

// Frees the parsed dialogs as well, so pointers from FindDialogTemplate into this file must not be
// used afterwards.
DialogTemplateRegistration::~DialogTemplateRegistration() {
  auto& files = Files();
  std::lock_guard lock(files.mutex);
  std::erase_if(files.files, [this](const std::unique_ptr<TemplateFile>& f) { return f->owner == this; });
}

// Goes through the module's files in order of registration and parses each one it reaches for the
// first time. The result points into the registry and lives until that file is unregistered.
const DialogTemplate* FindDialogTemplate(HMODULE module, UINT id) {
  const std::wstring moduleFile = platform::ModuleFile(module);
  auto& files = Files();
  // Held during parsing too, so two threads cannot read the same file at once.
  std::lock_guard lock(files.mutex);
  for (auto& file : files.files) {
    // An empty module name matches nothing; otherwise a text whose own module name came back empty
    // would count as a match.
    if (moduleFile.empty() || ModuleFileNameOf(file->text) != moduleFile) continue;
    if (!file->read) {
      file->read = true;
      file->dialogs = ParseDialogTemplates(
          std::string_view(reinterpret_cast<const char*>(file->text), file->size), file->source, &file->error);
      if (!file->dialogs) PLATFORM_LOG_ERROR("dialog templates rejected: " << file->error);
      // A bitmap static finds its bitmap in the template's module, also from a copy of the template.
      if (file->dialogs)
        for (auto& dialog : *file->dialogs)
          for (auto& item : dialog.items)
            if (!item.hosted && (item.style & SS_TYPEMASK) == SS_BITMAP)
              item.properties.emplace_back(kBitmapModuleProperty, moduleFile);
    }
    // A rejected file does not end the search; another file of the same module may still hold the
    // id.
    if (!file->dialogs) continue;
    for (const auto& dialog : *file->dialogs)
      if (dialog.id == id) return &dialog;
  }
  PLATFORM_LOG_ERROR("dialog template " << id << " not found in its module");
  return nullptr;
}

HMODULE ResourceModule() { return uiResourceModule; }
void SetResourceModule(HMODULE module) { uiResourceModule = module; }

}  // namespace platform::ui
