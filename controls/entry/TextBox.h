// DTMDataTextBox and DTMDataMultiLnTextBox: the data controls through which
// the user reads and edits one data item as text. On top of the shared data
// control behaviour they filter keys by the text type, check every typed
// change against an input pattern built from the item's edit format, ask the
// DTM object to validate the text at every key release, and handle the
// clipboard keys. The multi-line box differs in its field, its patterns and
// key filter (a literal point as separator), its tooltip times and rebuilds.
//
// Home thread: the user-interface thread of the page.
#pragma once

#include <functional>
#include <string>

#include "controls/common/DataControlBase.h"

namespace controls {

// The input pattern of an edit format. `separator` is the decimal separator
// (the multi-line box always uses '.'); the single-line box's "f", "x" and
// "s" patterns use it. An "f" format without "." raises the invalid-argument
// error (5).
std::wstring TextBoxInputPattern(const std::wstring& format, wchar_t separator, bool multiLine);
// The text the pattern is tested against: the text with the separator added
// when it has none (not for "d" and "u" formats of the single-line box).
std::wstring TextBoxTextUnderTest(const std::wstring& text, const std::wstring& format, wchar_t separator,
                                  bool multiLine);
// Whether `text` matches `pattern` (first match, case-sensitive). An invalid
// pattern raises the run-time error 5012 (syntax error in the pattern).
bool TextBoxTestRegExp(const std::wstring& pattern, const std::wstring& text);
// False when the pattern exceeds the expression engine's size limits (an
// edit format with a width of tens of thousands of characters).
bool TextBoxPatternWithinEngineLimits(const std::wstring& pattern);

// The key filter's decision for one key in a field showing `text` with the
// caret at `selStart`: the key that passes (0 when refused) and whether the
// field is to be emptied first (a minus sign starting a new number).
// `scientific` lets a number box (text type 0) also take the scientific form
// ("-5.8e-7"): one "e" or "E" after a digit of the mantissa, then an optional
// "+" or "-" right after it and the exponent's digits (no separator there).
struct TextBoxKeyDecision {
  short key = 0;
  bool clearText = false;
};
TextBoxKeyDecision FilterTextBoxKey(LONG textType, short key, const std::wstring& text, int selStart,
                                    wchar_t separator, bool multiLine, bool scientific = false);

// The events of the text boxes' event interfaces; they raise Change,
// KeyDown (KeyCode, Shift by reference) and KeyPress (KeyAscii by reference).
inline constexpr DISPID kTextBoxEventChange = 1;
inline constexpr DISPID kTextBoxEventKeyDown = 4;
inline constexpr DISPID kTextBoxEventKeyPress = 6;

class DTMDataTextBox : public DataControlObject<DTMDataTextBox, IDTMControlFormatter> {
 public:
  // The event interfaces __DTMDataTextBox and __DTMDataMultiLnTextBox.
  static constexpr IID kEventsIID{0x9b1e6f42, 0x0c3a, 0x4d71, {0x8e, 0x25, 0x61, 0xa4, 0x3d, 0x7f, 0x20, 0xc8}};
  static constexpr IID kMultiLineEventsIID{0x2d5c83a0, 0x7e19, 0x4f6b, {0xa3, 0x0e, 0x94, 0x12, 0xcb, 0x58, 0x61, 0x3d}};

  DTMDataTextBox() : DTMDataTextBox(false) {}

  bool MultiLine() const { return multiLine_; }
  TextField* Text1() const { return text1_.get(); }
  LabelElement* TooltipLabel() const { return tooltipLabel_.get(); }

  Constituent* EditElement() const override { return text1_.get(); }
  Constituent* TooltipLabelElement() const override { return tooltipLabel_.get(); }
  void InitControl(IGenericDtm* dtm) override;
  Variant Value() override;
  void PutValue(const Variant& value) override;
  // A device value updates the reference of the user's edit always, and the
  // field's text only while it shows no edit of the user's that the page has
  // not taken (UserTextPending): a refresh or a late answer never types over
  // what the user is entering.
  void PutDeviceValue(const Variant& value) override;
  // Put false by the page, the user's edit is taken (written, or dropped):
  // the next device value is shown again.
  void PutHot(bool hot) override;
  // Whether the field's text was changed by the user (a key, a paste, a cut)
  // since the control last put a text in it, and not yet taken by the page.
  bool UserTextPending() const { return userText_; }
  // Whether the host's check of the text typed waits for the next turn of
  // the message loop (posted by a key release).
  bool CheckPending() const { return checkPending_; }
  void FocusEntered() override;
  void FocusLost() override;

  LONG TextType() const { return textType_; }
  void PutTextType(LONG textType);
  // A number box for a floating-point item (a coefficient, a limit) takes the
  // scientific form too: a single-precision value such as -5.8e-7 cannot be
  // typed in full otherwise.
  bool TakesScientificForm() const;
  const std::wstring& EditFormat() const { return editFormat_; }
  void PutEditFormat(const std::wstring& format);
  const std::wstring& InputPattern() const { return pattern_; }
  // The change check on the field's text, and the key check.
  bool ValidateInputOnChange();
  short ValidateInput(short keyAscii);

  static const DtmControls::MemberTable<DTMDataTextBox>& Table();

  // IDTMControlFormatter
  HRESULT get_EditFormat(BSTR* format) override;
  HRESULT put_EditFormat(BSTR format) override;

 protected:
  explicit DTMDataTextBox(bool multiLine);
  ~DTMDataTextBox() override;
  bool CreateParts() override;
  void StartUp() override;
  void Layout() override;
  const std::vector<PersistedProperty>& Persisted() const override;
  std::vector<std::size_t> WriteOrder() const override;
  void UpdateTooltip() override;
  void BuildTooltip() override;

 private:
  wchar_t Separator() const;
  void OnKeyDown(short& keyCode, short& shift);
  void OnKeyPress(short& keyAscii);
  void OnChange();
  void OnKeyUp();
  void OnEnterField();
  void ValidateWithHost();
  // value_ from the field's text.
  void RefreshValue();
  // The host's check of the text after a key runs at the next turn of the
  // message loop, once for all the keys typed before it: a long text typed
  // in one go is checked once, not once per key (see CheckPending).
  void ScheduleCheck();
  void RunPendingCheck();
  class CheckWindow;
  std::unique_ptr<CheckWindow> checkWindow_;
  bool checkPending_ = false;
  // Runs an event handler; a run-time error it raises is logged.
  template <class Body>
  void HandleEvent(const wchar_t* name, Body&& body);

  bool multiLine_;
  std::unique_ptr<TextField> text1_;
  std::unique_ptr<LabelElement> tooltipLabel_;
  LONG textType_ = 1;
  std::wstring editFormat_;
  std::wstring pattern_;
  std::wstring textBeforeKey_;
  bool keyPressed_ = false;
  // See UserTextPending; `puttingText_` marks the control's own change of the
  // field's text, `judgingKey_` the key release's own judgement of hot.
  bool userText_ = false;
  bool puttingText_ = false;
  bool judgingKey_ = false;
};

// The multi-line text box: the text box with a multi-line field and its own
// patterns, key filter and tooltip times.
class DTMDataMultiLnTextBox final : public DTMDataTextBox {
 public:
  DTMDataMultiLnTextBox() : DTMDataTextBox(true) {}
};

}  // namespace controls
