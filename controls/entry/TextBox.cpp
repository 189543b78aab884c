#include "controls/entry/TextBox.h"

#include <algorithm>
#include <cwctype>
#include <optional>
#include <regex>

#include "CoreLib/FieldbusLib/Converters/AnsiCodePage.h"
#include "controls/common/FlagScope.h"
#include "controls/library/ControlClasses.h"

namespace controls {

using DtmControls::Variant;

namespace {

inline constexpr LONG kTextBoxErrPatternSyntax = 5012;

std::wstring TextBoxEscaped(wchar_t separator) { return std::wstring(L"\\") + separator; }

bool TextBoxHolds(const std::wstring& text, wchar_t c) { return text.find(c) != std::wstring::npos; }

}  // namespace

std::wstring TextBoxInputPattern(const std::wstring& format, wchar_t separator, bool multiLine) {
  if (format.empty()) return std::wstring();
  const std::size_t n = format.size();
  const wchar_t last = format.back();
  const std::wstring c = format.substr(0, n - 1);
  const std::wstring sep = multiLine ? std::wstring(L"\\.") : TextBoxEscaped(separator);
  switch (last) {
    case L'f': {
      const std::size_t point = format.find(L'.');
      if (point == std::wstring::npos) throw DtmControls::RuntimeError(DtmControls::kErrInvalidProcedureCall);
      const std::wstring w = format.substr(0, point);
      const std::wstring d = format.substr(point + 1, n - point - 2);
      return L"^[-]{0,1}[0-9]{0," + w + L"}" + sep + L"[0-9]{0," + d + L"}$";
    }
    case L'd':
    case L'u':
      return multiLine ? L"^[-]{0,1}\\d{1," + c + L"}\\.$" : L"^[0-9]{0," + c + L"}$";
    // The text under test ends in the separator (TextBoxTextUnderTest), so
    // these patterns end in it too: with a separator other than "." a
    // literal point would refuse every edit.
    case L'x':
    case L'X':
      return L"^[-]{0,1}([0-9]|[a-f]|[A-F]){0," + c + L"}" + sep + L"$";
    case L's':
    case L'S':
      return multiLine ? L"^[-]{0,1}([0-9]|[a-z]|[A-Z]|[\\s]){0," + c + L"}\\.$" : L"^.{0," + c + L"}" + sep + L"$";
    default:
      return std::wstring();
  }
}

std::wstring TextBoxTextUnderTest(const std::wstring& text, const std::wstring& format, wchar_t separator,
                                  bool multiLine) {
  if (multiLine) return TextBoxHolds(text, L'.') ? text : text + L".";
  const wchar_t last = format.empty() ? 0 : format.back();
  if (TextBoxHolds(text, separator) || last == L'd' || last == L'u') return text;
  return text + separator;
}

bool TextBoxPatternWithinEngineLimits(const std::wstring& pattern) {
  try {
    const std::wregex expression(pattern, std::regex_constants::ECMAScript);
    return true;
  } catch (const std::regex_error& error) {
    // Only the engine's size limits count here; a pattern that is not valid
    // for another reason is left to the checks, which refuse the edit.
    const auto code = error.code();
    return code != std::regex_constants::error_space && code != std::regex_constants::error_complexity &&
           code != std::regex_constants::error_stack;
  }
}

bool TextBoxTestRegExp(const std::wstring& pattern, const std::wstring& text) {
  try {
    const std::wregex expression(pattern, std::regex_constants::ECMAScript);
    return std::regex_search(text, expression);
  } catch (const std::regex_error&) {
    throw DtmControls::RuntimeError(kTextBoxErrPatternSyntax, L"Syntax error in regular expression");
  }
}

namespace {

bool TextBoxIsExponentLetter(wchar_t c) { return c == L'e' || c == L'E'; }

// The scientific form's own keys in a number box: the exponent letter, and
// the exponent's sign right after it. Answers the key to let through, 0 for
// a key refused, or nothing when the key is not one of them here (the plain
// number rules decide).
std::optional<short> TextBoxExponentKey(short key, const std::wstring& text, int selStart, wchar_t sep) {
  const std::size_t caret = std::min<std::size_t>(static_cast<std::size_t>(std::max(selStart, 0)), text.size());
  const wchar_t before = caret > 0 ? text[caret - 1] : L'\0';
  const std::wstring after = text.substr(caret);
  const bool hasExponent = std::any_of(text.begin(), text.end(), TextBoxIsExponentLetter);
  if (TextBoxIsExponentLetter(static_cast<wchar_t>(key))) {
    // One exponent, after a digit of the mantissa, with only digits after it.
    const bool digitsAfter = std::all_of(after.begin(), after.end(), [](wchar_t c) { return std::iswdigit(c) != 0; });
    return std::iswdigit(before) != 0 && !hasExponent && digitsAfter ? key : short{0};
  }
  if (key == 43 || key == 45) {
    // A sign of the exponent goes right after the letter, once.
    if (TextBoxIsExponentLetter(before)) {
      const bool signFollows = !after.empty() && (after[0] == L'+' || after[0] == L'-');
      return signFollows ? short{0} : key;
    }
    if (key == 43) return short{0};
    return std::nullopt;  // a minus elsewhere: the mantissa's sign
  }
  // No separator in the exponent.
  if (key == static_cast<short>(sep) && std::any_of(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(caret),
                                                    TextBoxIsExponentLetter))
    return short{0};
  return std::nullopt;
}

// A character the device's texts hold, as their text fields take it
// (printable, Windows-1252): the DTM's check of a text asks the same.
bool IsDeviceTextCharacter(short key) {
  return FieldbusLib::IsTextFieldCharacter(static_cast<wchar_t>(static_cast<unsigned short>(key)));
}

}  // namespace

TextBoxKeyDecision FilterTextBoxKey(LONG textType, short key, const std::wstring& text, int selStart,
                                    wchar_t separator, bool multiLine, bool scientific) {
  TextBoxKeyDecision d;
  d.key = key;
  const auto in = [key](int low, int high) { return key >= low && key <= high; };
  const wchar_t sep = multiLine ? L'.' : separator;
  const short sepKey = static_cast<short>(sep);
  switch (textType) {
    case 0:
      if (scientific) {
        if (const std::optional<short> exponentKey = TextBoxExponentKey(key, text, selStart, sep)) {
          d.key = *exponentKey;
          break;
        }
      }
      if (!(key == 8 || key == 45 || key == sepKey || in(48, 57))) {
        d.key = 0;
        break;
      }
      if (key == sepKey && TextBoxHolds(text, sep)) d.key = 0;
      if (d.key == 45 && selStart >= 1) d.key = 0;
      if (d.key == 45 && TextBoxHolds(text, L'-')) {
        if (multiLine) {
          d.key = 0;
        } else {
          d.clearText = true;
        }
      }
      break;
    case 1:
      if (!(key == 8 || key == 32 || in(48, 57) || in(65, 90) || in(97, 122))) d.key = 0;
      break;
    case 2:
      if (!(key == 8 || in(65, 90) || in(97, 122))) d.key = 0;
      break;
    case 3:
      if (!(key == 8 || IsDeviceTextCharacter(key))) d.key = 0;
      break;
    case 4:
      if (!(key == 8 || in(32, 95) || in(97, 122))) d.key = 0;
      break;
    case 5:
      if (multiLine) break;
      if (!(key == 8 || key == 45 || in(47, 57) || in(65, 90) || in(97, 122))) d.key = 0;
      break;
    default:
      break;
  }
  return d;
}

DTMDataTextBox::DTMDataTextBox(bool multiLine)
    : DataControlObject(multiLine ? DtmControls::CLSID_DTMDataMultiLnTextBox : DtmControls::CLSID_DTMDataTextBox,
                        multiLine ? kMultiLineEventsIID : kEventsIID,
                        multiLine ? L"DTMDataMultiLnTextBox" : L"DTMDataTextBox", L"DtmTextBox"),
      multiLine_(multiLine) {}

// The hidden window the posted check of the typed text comes to.
constexpr UINT kCheckMessage = WM_APP + 0x2A1;

class DTMDataTextBox::CheckWindow : public CWnd {
 public:
  explicit CheckWindow(DTMDataTextBox& owner) : owner_(owner) {}
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == kCheckMessage) {
      owner_.RunPendingCheck();
      return 0;
    }
    return CWnd::WindowProc(message, wParam, lParam);
  }

 private:
  DTMDataTextBox& owner_;
};

DTMDataTextBox::~DTMDataTextBox() {
  if (checkWindow_ && checkWindow_->m_hWnd != nullptr) checkWindow_->DestroyWindow();
  DestroyTooltip();
  tooltipLabel_.reset();
  text1_.reset();
}

bool DTMDataTextBox::CreateParts() {
  tooltipLabel_.reset(static_cast<LabelElement*>(
      CreateConstituent(ConstituentKind::Label, OwnWindow(), RECT{32, 0, 233, 25}, 2, L"TooltipLabel").release()));
  if (!tooltipLabel_) return false;
  tooltipLabel_->SetBackStyle(0);
  text1_.reset(static_cast<TextField*>(
      CreateConstituent(ConstituentKind::TextField, OwnWindow(), RECT{32, 0, 232, 25}, 1, L"Text1").release()));
  if (!text1_) return false;
  text1_->SetMultiLine(multiLine_);
  // Without its window the check runs at each key release, as it comes.
  checkWindow_ = std::make_unique<CheckWindow>(*this);
  checkWindow_->CreateEx(0, L"CtlPostedCheck", L"", WS_CHILD, RECT{0, 0, 0, 0}, &OwnWindow(), 0);
  text1_->SetBorderStyle(1);
  text1_->SetBackColor(kColorWindow);
  ConstituentEvents& e = text1_->Events();
  e.KeyDown = [this](short& keyCode, short& shift) { HandleEvent(L"Text1_KeyDown", [&] { OnKeyDown(keyCode, shift); }); };
  e.KeyPress = [this](short& keyAscii) { HandleEvent(L"Text1_KeyPress", [&] { OnKeyPress(keyAscii); }); };
  e.Change = [this] { HandleEvent(L"Text1_Change", [&] { OnChange(); }); };
  e.KeyUp = [this](short&, short&) { HandleEvent(L"Text1_KeyUp", [&] { OnKeyUp(); }); };
  e.Click = [this] { HandleEvent(L"Text1_Click", [&] { OnEnterField(); }); };
  e.GotFocus = [this] {
    HandleEvent(L"Text1_GotFocus", [&] {
      OnEnterField();
      FocusEntered();
    });
  };
  e.LostFocus = [this] { HandleEvent(L"UserControl_LostFocus", [&] { FocusLost(); }); };
  return true;
}

template <class Body>
void DTMDataTextBox::HandleEvent(const wchar_t* name, Body&& body) {
  // An event handler has no caller to return a failure to: its run-time
  // error is logged and the handler ends.
  DtmControls::TrapErrorsOn(logger_, name, std::forward<Body>(body));
}

void DTMDataTextBox::StartUp() {
  text1_->SetText(L"");
  PutValue(Variant::Text(L""));
  PutSource(0);
  PutDataMode(2);
  DTMStatusControl::Table().Put(*status_, L"IDTMStatusControl_Stretch", Variant::Boolean(false));
  keyPressed_ = false;
  SetSizeTwips(3480, 375);
}

void DTMDataTextBox::Layout() {
  if (!text1_ || OwnWindow().m_hWnd == nullptr) return;
  int width = WidthTwips();
  int height = HeightTwips();
  const int statusWidth = 375;
  if (height <= 100) height = 150;
  if (width < 500) width = 500;
  if (width != WidthTwips() || height != HeightTwips()) {
    SetSizeTwips(width, height);
    width = WidthTwips();
  }
  text1_->MoveTwips(statusWidth + 10, 0, width - statusWidth - 10, height);
}

wchar_t DTMDataTextBox::Separator() const { return multiLine_ ? L'.' : com::GetDecimalSeparator(); }

void DTMDataTextBox::InitControl(IGenericDtm* dtm) {
  DataControlCore::InitControl(dtm);
  // A stored edit format does not outlive Init: the host puts the item's
  // format with each value.
  editFormat_.clear();
  pattern_.clear();
}

Variant DTMDataTextBox::Value() {
  RefreshValue();
  return value_;
}

void DTMDataTextBox::RefreshValue() {
  // The field's text as the value: text already, which the type match for a
  // box (no item type) would only copy once more.
  value_ = Variant::Text(text1_ ? text1_->Text() : std::wstring());
}

void DTMDataTextBox::PutValue(const Variant& value) {
  DtmControls::TrapErrorsOn(logger_, L"IDTMDataControl_Value", [&] {
    Variant shown = value;
    if (!multiLine_ && textType_ == 0) {
      std::wstring general = DtmControls::FormatGeneralNumber(value).ToText();
      std::transform(general.begin(), general.end(), general.begin(), [](wchar_t ch) { return std::towlower(ch); });
      if (general.find(L'#') != std::wstring::npos || general.find(L"nan") != std::wstring::npos)
        shown = Variant::Text(L"NaN");
    }
    previousValue_ = shown;
    value_ = shown;
    if (text1_) {
      FlagScope putting(puttingText_);
      text1_->SetText(TrimTrailingBlanks(shown.ToText()));
    }
    userText_ = false;
    NotifyProperty(L"IDTMDataControl_Value");
  });
}

void DTMDataTextBox::PutDeviceValue(const Variant& value) {
  // Every device value becomes the reference of the next edit, shown or not:
  // a stale reference would let a key release write the old value back.
  DtmControls::TrapErrorsOn(logger_, L"DataTextBox IDTMDataControl_SetDeviceValue", [&] {
    if (!hot_ && !userText_) PutValue(value);
    deviceText_ = value.ToText();
    deviceTextKnown_ = true;
  });
}

void DTMDataTextBox::PutHot(bool hot) {
  // The key release's own judgement (the text typed back to the device's)
  // leaves the text the user's until the page takes it.
  if (!hot && !judgingKey_) userText_ = false;
  DataControlCore::PutHot(hot);
}

void DTMDataTextBox::PutTextType(LONG textType) {
  textType_ = textType;
  NotifyProperty(L"TextType");
}

void DTMDataTextBox::PutEditFormat(const std::wstring& format) {
  if (!format.empty()) {
    std::wstring pattern;
    try {
      pattern = TextBoxInputPattern(format, Separator(), multiLine_);
    } catch (const DtmControls::RuntimeError&) {
      // An "f" format without a point: stored, the pattern stays as it was.
      editFormat_ = format;
      throw;
    }
    // A format whose pattern the expression engine cannot take (widths of tens
    // of thousands of characters) would refuse every edit: it is refused here,
    // and format and pattern stay as they were.
    if (!TextBoxPatternWithinEngineLimits(pattern)) {
      throw DtmControls::RuntimeError(DtmControls::kErrInvalidProcedureCall,
                                      L"Edit format too large for an input pattern: " + format);
    }
    pattern_ = std::move(pattern);
  }
  editFormat_ = format;
  NotifyProperty(L"IDTMControlFormatter_EditFormat");
}

bool DTMDataTextBox::ValidateInputOnChange() {
  if (editFormat_.empty()) return true;
  try {
    return TextBoxTestRegExp(pattern_, TextBoxTextUnderTest(text1_->Text(), editFormat_, Separator(), multiLine_));
  } catch (...) {
    return false;
  }
}

short DTMDataTextBox::ValidateInput(short keyAscii) {
  if (editFormat_.empty() || keyAscii == 8) return keyAscii;
  try {
    const std::wstring text = text1_->Text() + static_cast<wchar_t>(static_cast<unsigned short>(keyAscii));
    return TextBoxTestRegExp(pattern_, TextBoxTextUnderTest(text, editFormat_, Separator(), multiLine_)) ? keyAscii
                                                                                                          : 0;
  } catch (...) {
    return 0;
  }
}

void DTMDataTextBox::OnKeyDown(short& keyCode, short& shift) {
  std::vector<com::Variant> args{com::Variant::I2(keyCode), com::Variant::I2(shift)};
  RaiseEvent(kTextBoxEventKeyDown, args);
  keyCode = Variant(args[0]).ToInteger();
  shift = Variant(args[1]).ToInteger();
  if ((shift & 7) != kCtrlMask) return;
  switch (keyCode) {
    case 67: text1_->CopyAfterClearing(); break;
    case 86: text1_->Paste(); break;
    case 88: text1_->Cut(); break;
    default: break;
  }
}

bool DTMDataTextBox::TakesScientificForm() const {
  const std::wstring type = item_.Type.str();
  return textType_ == 0 && (type == L"Float" || type == L"Double");
}

void DTMDataTextBox::OnKeyPress(short& keyAscii) {
  keyPressed_ = true;
  // Kept for the change check to put back: only a box with an edit format
  // checks (a copy of a long text at each key costs time in its length).
  if (!editFormat_.empty()) textBeforeKey_ = text1_->Text();
  const TextBoxKeyDecision d = FilterTextBoxKey(textType_, keyAscii, text1_->Text(), text1_->SelStart(), Separator(),
                                                multiLine_, TakesScientificForm());
  if (d.clearText) text1_->SetText(L"");
  keyAscii = d.key;
  std::vector<com::Variant> args{com::Variant::I2(keyAscii)};
  RaiseEvent(kTextBoxEventKeyPress, args);
  keyAscii = Variant(args[0]).ToInteger();
}

void DTMDataTextBox::OnChange() {
  if (!puttingText_) userText_ = true;
  RaiseEvent(kTextBoxEventChange);
  if (!keyPressed_) return;
  if (!ValidateInputOnChange()) {
    text1_->SetText(textBeforeKey_);
    text1_->SetSelStart(static_cast<int>(text1_->Text().size()));
  }
  keyPressed_ = false;
}

void DTMDataTextBox::ValidateWithHost() {
  if (!dtm_) throw DtmControls::RuntimeError(DtmControls::kErrObjectNotSet);
  com::Bstr name(name_);
  // The value as it is held, not a copy of it: a long text costs a copy per key less.
  RefreshValue();
  com::Bstr errorText;
  VARIANT_BOOL ok = VARIANT_TRUE;
  DtmControls::RaiseIfFailed(dtm_->Validate(name.get(), value_.value().raw(), errorText.Out(), &ok));
  SetStatusMode(ok == VARIANT_FALSE ? DtmStatusInvalidValue : DtmStatusNone, errorText.str());
}

void DTMDataTextBox::ScheduleCheck() {
  if (!checkPending_ && checkWindow_ && checkWindow_->m_hWnd != nullptr)
    checkPending_ = ::PostMessageW(checkWindow_->m_hWnd, kCheckMessage, 0, 0) != FALSE;
  if (!checkPending_) ValidateWithHost();
}

void DTMDataTextBox::RunPendingCheck() {
  if (!checkPending_) return;
  checkPending_ = false;
  HandleEvent(L"Text1_KeyUp", [&] {
    ValidateWithHost();
    // The check puts the status it finds; an edit still shows as one.
    if (hot_ && StatusControlMode() != DtmStatusInvalidValue) PutStatusControlMode(DtmStatusUserChanged);
  });
}

void DTMDataTextBox::OnKeyUp() {
  ScheduleCheck();
  {
    FlagScope judging(judgingKey_);
    JudgeHotAgainstDeviceText(text1_->Text(), !multiLine_);
  }
  ReportUserEdit();
}

void DTMDataTextBox::OnEnterField() { CaptureDeviceText(text1_->Text()); }

void DTMDataTextBox::FocusEntered() { UpdateTooltip(); }

void DTMDataTextBox::FocusLost() {
  if (multiLine_) UpdateTooltip();
}

void DTMDataTextBox::UpdateTooltip() {
  if (!multiLine_) {
    DataControlCore::UpdateTooltip();
    return;
  }
  // The multi-line box builds its tooltip whether or not it is shown.
  if (!dataType_) dataType_ = std::make_unique<DtmControls::DataTypeController>();
  dataType_->SetDataType(Variant::Text(item_.Type.str()));
  tooltipText_ = LocalString(item_.Help.str());
  DestroyTooltip();
  BuildTooltip();
}

void DTMDataTextBox::BuildTooltip() {
  if (multiLine_) {
    CreateTooltip(*text1_, OwnWindow(), 10000, 500);
  } else {
    CreateTooltip(*text1_, OwnWindow(), 8000, 1500);
  }
}

HRESULT DTMDataTextBox::get_EditFormat(BSTR* format) {
  if (format == nullptr) return E_POINTER;
  *format = com::Bstr(editFormat_).Detach();
  return S_OK;
}

HRESULT DTMDataTextBox::put_EditFormat(BSTR format) {
  return DtmControls::ReturnErrors([&] { PutEditFormat(com::BstrToWString(format)); });
}

const DtmControls::MemberTable<DTMDataTextBox>& DTMDataTextBox::Table() {
  using C = DTMDataTextBox;
  using V = Variant;
  static const DtmControls::MemberTable<C> table = [] {
    DtmControls::MemberTable<C> t = DataControlMembers<C>();
    auto field = [](C& c) -> TextField& {
      if (!c.text1_) throw DtmControls::RuntimeError(DtmControls::kErrObjectNotSet);
      return *c.text1_;
    };
    AddEditElementColours(t);
    AddPassThrough(t, L"Alignment", field, [](TextField& f) { return V::Integer(f.Alignment()); },
                   [](TextField& f, const V& v) { f.SetAlignment(v.ToInteger()); });
    AddPassThrough(t, L"BorderStyle", field, [](TextField& f) { return V::Integer(f.BorderStyle()); },
                   [](TextField& f, const V& v) { f.SetBorderStyle(v.ToInteger()); });
    AddPassThrough(t, L"Locked", field, [](TextField& f) { return V::Boolean(f.Locked()); },
                   [](TextField& f, const V& v) { f.SetLocked(v.ToBool()); });
    AddPassThrough(t, L"PasswordChar", field, [](TextField& f) { return V::Text(f.PasswordChar()); },
                   [](TextField& f, const V& v) { f.SetPasswordChar(v.ToText()); });
    AddPassThrough(t, L"SelText", field, [](TextField& f) { return V::Text(f.SelText()); },
                   [](TextField& f, const V& v) { f.SetSelText(v.ToText()); });
    AddPassThrough(t, L"SelStart", field, [](TextField& f) { return V::Long(f.SelStart()); },
                   [](TextField& f, const V& v) { f.SetSelStart(v.ToLong()); });
    AddPassThrough(t, L"SelLength", field, [](TextField& f) { return V::Long(f.SelLength()); },
                   [](TextField& f, const V& v) { f.SetSelLength(v.ToLong()); });
    t.Property(L"HideSelection", [field](C& c) { return V::Boolean(field(c).HideSelection()); })
        .Property(L"MultiLine", [field](C& c) { return V::Boolean(field(c).MultiLine()); })
        .Property(L"ScrollBars", [field](C& c) { return V::Integer(field(c).ScrollBars()); })
        .Property(L"text", [field](C& c) { return V::Text(field(c).Text()); },
                  [field](C& c, const V& v) {
                    field(c).SetText(v.ToText());
                    c.NotifyProperty(L"Text");
                  })
        .Property(L"TextType", [](C& c) { return V::Long(c.textType_); },
                  [](C& c, const V& v) { c.PutTextType(v.ToLong()); })
        .Property(L"IDTMControlFormatter_EditFormat", [](C& c) { return V::Text(c.editFormat_); },
                  [](C& c, const V& v) { c.PutEditFormat(v.ToText()); })
        .Property(L"IDTMControlFormatter_ScaleFormat", [](C& c) { return V::Text(c.editFormat_); },
                  [](C& c, const V& v) { c.PutEditFormat(v.ToText()); })
        .Method(L"ValidateInput",
                [](C& c, std::vector<V>& a) {
                  if (a.size() != 1) throw DtmControls::RuntimeError(DtmControls::kErrInvalidProcedureCall);
                  return V::Integer(c.ValidateInput(a[0].ToInteger()));
                })
        .Method(L"ValidateInputOnChange", [](C& c, std::vector<V>&) { return V::Boolean(c.ValidateInputOnChange()); })
        .Method(L"TestRegExp", [](C&, std::vector<V>& a) {
          if (a.size() != 2) throw DtmControls::RuntimeError(DtmControls::kErrInvalidProcedureCall);
          return V::Boolean(TextBoxTestRegExp(a[0].ToText(), a[1].ToText()));
        });
    AddFontObject(t, [](C& c) -> ControlFont& { return c.FontHolder(); },
                  [](C& c) -> Constituent* { return c.text1_.get(); });
    AddKeptProperties(t, {{L"DataMember", V::Text(L"")},
                          {L"CausesValidation", V::Boolean(true)},
                          {L"MousePointer", V::Integer(0)},
                          {L"MouseIcon", V()},
                          {L"LinkTopic", V::Text(L"")},
                          {L"LinkTimeout", V::Integer(50)},
                          {L"LinkMode", V::Integer(0)},
                          {L"LinkItem", V::Text(L"")},
                          {L"OLEDropMode", V::Integer(0)},
                          {L"OLEDragMode", V::Integer(0)},
                          {L"RightToLeft", V::Boolean(false)}});
    return t;
  }();
  return table;
}

const std::vector<PersistedProperty>& DTMDataTextBox::Persisted() const {
  using CV = com::Variant;
  // The stored tooltip text is the plain tooltip of TooltipLabel.
  PersistedProperty tip;
  tip.name = L"ToolTipText";
  tip.readDefault = [](DataControlCore&) { return CV::Str(L""); };
  tip.get = [](DataControlCore& c) {
    auto& box = static_cast<DTMDataTextBox&>(c);
    return Variant::Text(box.tooltipLabel_ ? box.tooltipLabel_->ToolTipText() : std::wstring());
  };
  tip.put = [](DataControlCore& c, const Variant& v) {
    auto& box = static_cast<DTMDataTextBox&>(c);
    if (box.tooltipLabel_) box.tooltipLabel_->SetToolTipText(v.ToText());
  };
  // The selected text is stored for readers of the stream, but never put on
  // loading: it is part of the text restored before it, and putting it would
  // insert it again at the caret. SelStart and SelLength restore the
  // selection.
  PersistedProperty selText;
  selText.name = L"SelText";
  selText.readDefault = [](DataControlCore&) { return CV::Str(L""); };
  selText.put = [](DataControlCore&, const Variant&) {};
  static const std::vector<PersistedProperty> list =
      PersistedList()
          .AddFlagsAndNames()
          // Written with its own value as default: never stored.
          .Add(L"IDTMControlFormatter_EditFormat",
               [](DataControlCore& c) { return CV::Str(static_cast<DTMDataTextBox&>(c).EditFormat()); })
          .Add(L"IDTMDataControl_CanSubscribe", CV::Bool(true))
          .Add(L"IDTMDataControl_Value", CV::Str(L"Text1"))
          .Add(L"IDTMDataControl_PreviousValue", CV::Str(L""))
          .Add(L"IDTMDataControl_Access", CV::I4(2))
          .Add(L"IDtmControl_DataMode", CV::I4(2))
          .Add(L"IDTMDataControl_Source", CV::I4(0))
          .Add(L"DataMember", CV::Str(L""))
          .Add(L"BackColor", CV::I4(static_cast<LONG>(kColorWindow)))
          .Add(L"BorderStyle", CV::I2(1))
          .Add(L"Appearance", CV::I2(1))
          .Add(L"Alignment", CV::I2(0))
          .Add(L"ForeColor", CV::I4(static_cast<LONG>(kColorWindowText)))
          .AddFont()
          .Add(L"MousePointer", CV::I2(0))
          .AddMouseIcon()
          .Add(L"Locked", CV::Bool(false))
          .Add(tip)
          .Add(L"TextType", CV::I4(1))
          .Add(L"Text", CV::Str(L""))
          .Add(L"CausesValidation", CV::Bool(true))
          .Add(L"LinkMode", CV::I2(0))
          .Add(L"LinkItem", CV::Str(L""))
          .Add(L"LinkTopic", CV::Str(L""))
          .Add(L"LinkTimeout", CV::I2(50))
          .Add(selText)
          .Add(L"SelStart", CV::I4(0))
          .Add(L"SelLength", CV::I4(0))
          .Add(L"PasswordChar", CV::Str(L""))
          .Add(L"OLEDropMode", CV::I2(0))
          .Add(L"OLEDragMode", CV::I2(0))
          .Add(L"RightToLeft", CV::Bool(false))
          .Take();
  return list;
}

std::vector<std::size_t> DTMDataTextBox::WriteOrder() const {
  // As read, except that CanSubscribe (7) follows PreviousValue (9).
  std::vector<std::size_t> order;
  for (std::size_t i = 0; i < Persisted().size(); ++i) {
    if (i == 7) continue;
    order.push_back(i);
    if (i == 9) order.push_back(7);
  }
  return order;
}

}  // namespace controls
