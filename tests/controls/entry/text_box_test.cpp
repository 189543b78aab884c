// The text boxes' key filters, input patterns, value display, hot decision
// and clipboard keys.
#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include "controls/common/Clipboard.h"
#include "controls/common/InputDriver.h"
#include "platform/log.h"
#include "platform/xml/node_object.h"
#include "tests/controls/entry/entry_fixture.h"

namespace entry_test {
namespace {

using controls::DTMDataTextBox;
using DtmControls::Variant;

// Restores the decimal separator a test changed.
struct SeparatorScope {
  explicit SeparatorScope(wchar_t separator) { com::SetDecimalSeparator(separator); }
  ~SeparatorScope() { com::SetDecimalSeparator(L'.'); }
};

struct KeyCase {
  const char* what;
  bool multiLine;
  LONG textType;
  wchar_t separator;
  std::wstring typed;
  std::wstring expected;
};

TEST_F(EntryTest, KeyFilterByTextTypeAndSeparator) {
  const std::vector<KeyCase> cases = {
      {"numbers, point", false, 0, L'.', L"-12.5", L"-12.5"},
      {"numbers, second point refused", false, 0, L'.', L"1.2.5", L"1.25"},
      {"numbers, minus after the start refused", false, 0, L'.', L"5-", L"5"},
      {"numbers, comma separator", false, 0, L',', L"3,5.1", L"3,51"},
      {"numbers, letters refused", false, 0, L'.', L"4a2", L"42"},
      {"alphabets refuse the space", false, 2, L'.', L"ab c1", L"abc"},
      {"alphanumeric takes the space", false, 1, L'.', L"ab c1", L"ab c1"},
      {"latin1 takes the tilde", false, 3, L'.', L"a~!", L"a~!"},
      // What the device's texts hold (Windows-1252) beyond ASCII, and nothing else.
      {"latin1 takes accented letters", false, 3, L'.', L"JOS\u00C9 \u00E9\u00E8\u00FC\u00DF\u00D8", L"JOS\u00C9 \u00E9\u00E8\u00FC\u00DF\u00D8"},
      {"latin1 takes the euro sign and the typographic marks", false, 3, L'.', L"\u20AC\u2013\u201C\u0160\u00A3\u00B0",
       L"\u20AC\u2013\u201C\u0160\u00A3\u00B0"},
      {"latin1 refuses what the code page lacks", false, 3, L'.', L"a\u03A9\u4E2D\u0141b", L"ab"},
      {"latin1 refuses control characters", false, 3, L'.', L"a\u0081\u009Db", L"ab"},
      {"packed ascii refuses accented letters", false, 4, L'.', L"A\u00C9B", L"AB"},
      {"alphanumeric keeps to ASCII", false, 1, L'.', L"a\u00E9b", L"ab"},
      {"packed ascii", false, 4, L'.', L"a`{_Z", L"a_Z"},
      {"visible", false, 5, L'.', L"a/-b c", L"a/-bc"},
      {"multi-line numbers, point whatever the locale", true, 0, L',', L"-1,2.5", L"-12.5"},
      {"multi-line numbers, second minus refused", true, 0, L'.', L"-5-", L"-5"},
      {"multi-line visible takes every key", true, 5, L'.', L"a b,{", L"a b,{"},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.what);
    SeparatorScope separator(c.separator);
    auto box = MakeTextBox(RECT{10, 10, 260, 35}, c.multiLine);
    box->PutTextType(c.textType);
    ASSERT_TRUE(controls::FocusOn(*box->Text1()));
    controls::TypeText(*box->Text1(), c.typed);
    EXPECT_EQ(box->Text1()->Text(), c.expected);
  }
}

// A number box for a floating-point item also takes the scientific form
// ("-5.8e-7" of a sensor coefficient): one exponent letter after a digit of
// the mantissa, a sign right after it, no separator in the exponent. A number
// box for an integer item, or one bound to no item, keeps the plain filter.
struct ScientificCase {
  const char* what;
  const wchar_t* itemType;  // null: no item definition
  wchar_t separator;
  std::wstring typed;
  std::wstring expected;
};

TEST_F(EntryTest, NumberBoxesOfFloatItemsTakeTheScientificForm) {
  const std::vector<ScientificCase> cases = {
      {"negative exponent", L"Float", L'.', L"-5.8e-7", L"-5.8e-7"},
      {"capital letter and plus sign", L"Float", L'.', L"1.5E+3", L"1.5E+3"},
      {"comma separator", L"Float", L',', L"3,5e-2", L"3,5e-2"},
      {"no letter before a digit", L"Float", L'.', L"e-5", L"-5"},
      {"no letter after the separator", L"Float", L'.', L"2.e5", L"2.5"},
      {"one exponent", L"Float", L'.', L"1e5e3", L"1e53"},
      {"one sign in the exponent", L"Float", L'.', L"1e+-5", L"1e+5"},
      {"no sign after the exponent's digits", L"Float", L'.', L"1e5-", L"1e5"},
      {"no separator in the exponent", L"Float", L'.', L"1e5.2", L"1e52"},
      {"no plus sign in the mantissa", L"Float", L'.', L"+1", L"1"},
      {"integer item", L"UInt8", L'.', L"1e5", L"15"},
      {"no item", nullptr, L'.', L"1e-5", L"15"},
  };
  for (const ScientificCase& c : cases) {
    SCOPED_TRACE(c.what);
    SeparatorScope separator(c.separator);
    auto box = Make<DTMDataTextBox>(RECT{10, 10, 260, 35});
    if (c.itemType != nullptr) {
      xml::Document document;
      ASSERT_TRUE(document.loadXML(std::wstring(L"<dataItem name='coefficient' type='") + c.itemType + L"'/>"));
      ASSERT_EQ(box->putref_DataItemDef(xml::MakeNodeObject(document.documentElement()).get()), S_OK);
    }
    box->PutTextType(0);
    ASSERT_TRUE(controls::FocusOn(*box->Text1()));
    controls::TypeText(*box->Text1(), c.typed);
    EXPECT_EQ(box->Text1()->Text(), c.expected);
  }
}

TEST_F(EntryTest, MinusAtTheStartOfANumberStartsANewEntry) {
  auto box = Make<DTMDataTextBox>(RECT{10, 10, 260, 35});
  box->PutTextType(0);
  box->Text1()->SetText(L"-12.5");
  ASSERT_TRUE(controls::FocusOn(*box->Text1()));
  box->Text1()->SetSelStart(0);
  controls::TypeText(*box->Text1(), L"-");
  EXPECT_EQ(box->Text1()->Text(), L"-");
}

struct PatternCase {
  std::wstring format;
  wchar_t separator;
  bool multiLine;
  std::wstring text;
  bool accepted;
};

TEST(TextBoxPattern, FormatsAcceptAndRefuse) {
  const std::vector<PatternCase> cases = {
      {L"8.3f", L'.', false, L"12", true},          {L"8.3f", L'.', false, L"12.345", true},
      {L"8.3f", L'.', false, L"1.2345", false},     {L"8.3f", L'.', false, L"123456789", false},
      {L"8.3f", L'.', false, L"-5", true},          {L"8.3f", L',', false, L"12,5", true},
      {L"8.3f", L',', false, L"12.5", false},       {L"5d", L'.', false, L"12345", true},
      {L"5d", L'.', false, L"123456", false},       {L"5d", L'.', false, L"-1", false},
      {L"5u", L'.', false, L"123456", false},       {L"32s", L'.', false, L"any text at all", true},
      {L"32s", L'.', false, L"a.b", false},         {L"4x", L'.', false, L"-1aF", true},
      {L"4x", L'.', false, L"1g", false},           {L"8.3F", L'.', false, L"anything", true},
      {L"8.3f", L',', true, L"12,5", false},        {L"8.3f", L',', true, L"12.5", true},
      {L"5d", L'.', true, L"123", true},            {L"5d", L'.', true, L"", false},
      {L"5d", L'.', true, L"-5", true},             {L"5d", L'.', true, L"1.2", false},
      {L"32s", L'.', true, L"ab\r\ncd 1", true},    {L"32s", L'.', true, L"a-b", false},
      {L"32s", L'.', true, L"a,b", false},
      // Under "," the text, the "s" and "x" patterns end in the comma.
      {L"32s", L',', false, L"any text at all", true}, {L"32s", L',', false, L"1.5", true},
      {L"32s", L',', false, L"a,b", false},            {L"4x", L',', false, L"-1aF", true},
      {L"4x", L',', false, L"1g", false},
  };
  for (const PatternCase& c : cases) {
    SCOPED_TRACE(testing::Message() << std::string(c.format.begin(), c.format.end()) << " multi=" << c.multiLine
                                    << " text=" << std::string(c.text.begin(), c.text.end()));
    const std::wstring pattern = controls::TextBoxInputPattern(c.format, c.separator, c.multiLine);
    const std::wstring tested = controls::TextBoxTextUnderTest(c.text, c.format, c.separator, c.multiLine);
    EXPECT_EQ(controls::TextBoxTestRegExp(pattern, tested), c.accepted);
  }
  EXPECT_EQ(controls::TextBoxInputPattern(L"8.3f", L',', false), L"^[-]{0,1}[0-9]{0,8}\\,[0-9]{0,3}$");
}

// The user types the same under either decimal separator: texts and hex
// digits as they are, numbers with the separator of the locale.
TEST_F(EntryTest, TypingFollowsTheEditFormatUnderEitherSeparator) {
  for (const wchar_t separator : {L'.', L','}) {
    SCOPED_TRACE(static_cast<char>(separator));
    SeparatorScope scope(separator);
    const std::wstring number = std::wstring(L"12") + separator + L"5";
    struct Case {
      LONG textType;
      std::wstring format;
      std::wstring typed;
      std::wstring shown;
    };
    const Case cases[] = {
        {3, L"10s", L"Tag 7 (b)", L"Tag 7 (b)"},
        {3, L"4s", L"abcdef", L"abcd"},
        {3, L"4x", L"1aF9z", L"1aF9"},
        {0, L"8.3f", number + L"678", number + L"67"},
    };
    for (const Case& c : cases) {
      auto box = Make<DTMDataTextBox>(RECT{10, 10, 260, 35});
      box->PutTextType(c.textType);
      box->PutEditFormat(c.format);
      ASSERT_TRUE(controls::FocusOn(*box->Text1()));
      controls::TypeText(*box->Text1(), c.typed);
      EXPECT_EQ(box->Text1()->Text(), c.shown) << platform::Narrow(c.format);
    }
  }
}

TEST(TextBoxPattern, BadFormatsFail) {
  try {
    controls::TextBoxInputPattern(L"8f", L'.', false);
    FAIL() << "a decimal format without point was taken";
  } catch (const DtmControls::RuntimeError& error) {
    EXPECT_EQ(error.number(), DtmControls::kErrInvalidProcedureCall);
  }
  // A bound that is not a number makes the pattern unusable: the check refuses.
  EXPECT_THROW(controls::TextBoxTestRegExp(controls::TextBoxInputPattern(L"a.bf", L'.', false), L"1."),
               DtmControls::RuntimeError);
}

TEST_F(EntryTest, TypingFollowsTheEditFormat) {
  auto box = Make<DTMDataTextBox>(RECT{10, 10, 260, 35});
  box->PutTextType(0);
  box->PutEditFormat(L"8.3f");
  ASSERT_TRUE(controls::FocusOn(*box->Text1()));
  controls::TypeText(*box->Text1(), L"123456789");
  EXPECT_EQ(box->Text1()->Text(), L"12345678");

  box->Text1()->SetText(L"");
  box->PutEditFormat(L"5d");
  controls::TypeText(*box->Text1(), L"-123456");
  EXPECT_EQ(box->Text1()->Text(), L"12345");
  EXPECT_FALSE(box->ValidateInput(L'6'));

  // An empty format turns every check off.
  box->PutEditFormat(L"");
  controls::TypeText(*box->Text1(), L"6");
  EXPECT_EQ(box->Text1()->Text(), L"123456");
  EXPECT_TRUE(box->ValidateInputOnChange());
}

TEST_F(EntryTest, ValueDisplay) {
  auto box = Make<DTMDataTextBox>(RECT{10, 10, 260, 35});
  auto multi = MakeTextBox(RECT{10, 50, 260, 75}, true);
  const double nan = std::numeric_limits<double>::quiet_NaN();

  box->PutTextType(0);
  box->PutValue(Variant::Double(nan));
  EXPECT_EQ(box->Text1()->Text(), L"NaN");
  box->PutValue(Variant::Text(L"12.50   "));
  EXPECT_EQ(box->Text1()->Text(), L"12.50");
  EXPECT_EQ(box->PreviousValue().ToText(), L"12.50   ");
  box->PutValue(Variant::Text(L"  7"));
  EXPECT_EQ(box->Text1()->Text(), L"  7");

  box->PutTextType(1);
  box->PutValue(Variant::Text(L"nano"));
  EXPECT_EQ(box->Text1()->Text(), L"nano");

  multi->PutTextType(0);
  multi->PutValue(Variant::Text(L"nan"));
  EXPECT_EQ(multi->Text1()->Text(), L"nan");

  // A null value has no text form: logged, the text stays.
  PageHost page;
  ASSERT_TRUE(page.Bind(static_cast<IDtmControl*>(box.get()), ItemNode(L"Item").get()));
  box->PutValue(Variant::Null());
  EXPECT_EQ(box->Text1()->Text(), L"nano");
  ASSERT_EQ(page.dtm->ErrorLines().size(), 1u);
  EXPECT_EQ(page.dtm->ErrorLines()[0].rfind(L"Error on IDTMDataControl_Value94 ,Description = ", 0), 0u);
}

// A key released with the text the device last gave leaves the box not hot:
// also when that value arrived while the box showed it without an edit.
TEST_F(EntryTest, EveryDeviceValueIsTheReferenceOfTheNextEdit) {
  for (bool multiLine : {false, true}) {
    SCOPED_TRACE(multiLine ? "multi-line" : "single-line");
    PageHost page;
    auto box = MakeTextBox(RECT{10, 10, 260, 35}, multiLine);
    ASSERT_TRUE(page.Bind(static_cast<IDtmControl*>(box.get()), ItemNode(L"Tag").get()));
    page.Feed(static_cast<IDtmControl*>(box.get()), com::Variant::Str(L"abc"));
    page.Feed(static_cast<IDtmControl*>(box.get()), com::Variant::Str(L"xyz"));
    ASSERT_TRUE(controls::FocusOn(*box->Text1()));
    controls::PressKey(*box->Text1(), controls::kKeyEnd);
    EXPECT_FALSE(box->Hot());
    EXPECT_EQ(page.Write(static_cast<IDtmControl*>(box.get())), std::nullopt);
    EXPECT_EQ(page.container->UserValueChangedCalls().size(), 1u);

    // A device value that comes during an edit is the new reference.
    controls::TypeText(*box->Text1(), L"q");
    EXPECT_TRUE(box->Hot());
    page.Feed(static_cast<IDtmControl*>(box.get()), com::Variant::Str(L"xyzq"));
    EXPECT_EQ(box->StatusControl().Mode(), DtmStatusUserChanged);  // a hot box keeps its status
    controls::PressKey(*box->Text1(), controls::kKeyEnd);
    EXPECT_FALSE(box->Hot());
  }
}

// A device value that arrives while the user edits the field (a refresh, a
// late answer) becomes the reference of the edit but leaves the text alone,
// at every moment of the typing: the field emptied, a key's change before its
// release, the device's own text typed back. Once the page takes the edit
// (written) the next device value shows again; a field never edited follows
// every device value.
TEST_F(EntryTest, ADeviceValueNeverTypesOverAnEditThePageHasNotTaken) {
  struct Row {
    const char* what;
    std::function<void(DTMDataTextBox&, PageHost&)> edit;  // from "150.00" shown
    std::wstring shownAfterFeed;                            // "160.00" fed after the edit
    bool hotAfterFeed;
    std::wstring shownAfterTyping;  // "9" typed after that
  };
  auto clear = [](DTMDataTextBox& box) {
    controls::PressKey(*box.Text1(), controls::kKeyEnd);
    for (int i = 0; i < 6; ++i) controls::PressKey(*box.Text1(), controls::kKeyBack);
  };
  const Row rows[] = {
      {"emptied", [&](DTMDataTextBox& box, PageHost&) { clear(box); }, L"", true, L"9"},
      {"retyped in part",
       [&](DTMDataTextBox& box, PageHost&) {
         clear(box);
         controls::TypeText(*box.Text1(), L"12");
       },
       L"12", true, L"129"},
      {"a key changed the text, not yet released",
       [](DTMDataTextBox& box, PageHost&) {
         controls::PressKey(*box.Text1(), controls::kKeyEnd);
         ::SendMessageW(*box.Text1(), WM_KEYDOWN, controls::kKeyBack, 0);
         ::SendMessageW(*box.Text1(), WM_CHAR, L'\b', 0);
       },
       L"150.0", true, L"150.09"},
      {"the device's text typed back",
       [](DTMDataTextBox& box, PageHost&) {
         controls::PressKey(*box.Text1(), controls::kKeyEnd);
         controls::PressKey(*box.Text1(), controls::kKeyBack);
         controls::TypeText(*box.Text1(), L"0");
       },
       L"150.00", true, L"150.009"},
      {"written", [&](DTMDataTextBox& box, PageHost& page) {
         clear(box);
         controls::TypeText(*box.Text1(), L"12");
         ASSERT_EQ(page.Write(static_cast<IDtmControl*>(&box)), std::optional<std::wstring>(L"12"));
       },
       L"160.00", false, L"160.009"},
      {"never edited", [](DTMDataTextBox& box, PageHost&) { controls::PressKey(*box.Text1(), controls::kKeyEnd); },
       L"160.00", false, L"160.009"},
  };
  for (bool multiLine : {false, true}) {
    for (const Row& row : rows) {
      SCOPED_TRACE(std::string(multiLine ? "multi-line, " : "single-line, ") + row.what);
      PageHost page;
      auto box = MakeTextBox(RECT{10, 10, 260, 35}, multiLine);
      ASSERT_TRUE(page.Bind(static_cast<IDtmControl*>(box.get()), ItemNode(L"Tag").get()));
      page.Feed(static_cast<IDtmControl*>(box.get()), com::Variant::Str(L"150.00"));
      ASSERT_TRUE(controls::FocusOn(*box->Text1()));
      row.edit(*box, page);
      page.Feed(static_cast<IDtmControl*>(box.get()), com::Variant::Str(L"160.00"));
      EXPECT_EQ(box->Text1()->Text(), row.shownAfterFeed);
      // The device's value is the reference the edit is judged against from now on.
      controls::PressKey(*box->Text1(), controls::kKeyEnd);
      EXPECT_EQ(box->Hot(), row.hotAfterFeed);
      box->Text1()->SetSelStart(static_cast<int>(box->Text1()->Text().size()));
      controls::TypeText(*box->Text1(), L"9");
      EXPECT_EQ(box->Text1()->Text(), row.shownAfterTyping);
    }
  }
}

// The keys typed in one go (no turn of the message loop between them, as a
// paste of keys or a script types) are checked by the host once, at the next
// turn, on the text they leave: a long text costs one check, not one per key.
TEST_F(EntryTest, TheKeysTypedInOneGoAreCheckedOnceOnTheTextTheyLeave) {
  PageHost page;
  std::vector<std::wstring> checked;
  page.dtm->validator = [&](const std::wstring&, const std::wstring& text) -> std::optional<std::wstring> {
    checked.push_back(text);
    if (text.size() > 4) return std::wstring(L"Too long");
    return std::nullopt;
  };
  auto box = Make<DTMDataTextBox>(RECT{10, 10, 260, 35});
  ASSERT_TRUE(page.Bind(static_cast<IDtmControl*>(box.get()), ItemNode(L"Tag").get()));
  page.Feed(static_cast<IDtmControl*>(box.get()), com::Variant::Str(L"ab"));
  ASSERT_TRUE(controls::FocusOn(*box->Text1()));
  box->Text1()->SetSelStart(2);
  const struct {
    std::wstring typed;
    std::wstring checkedText;
    LONG mode;
  } rows[] = {
      {L"cd", L"abcd", DtmStatusUserChanged},
      {L"efgh", L"abcdefgh", DtmStatusInvalidValue},
  };
  for (const auto& row : rows) {
    checked.clear();
    controls::TypeText(*box->Text1(), row.typed);
    EXPECT_TRUE(checked.empty()) << "checked before the loop turned";
    platform::win::PumpPendingMessages();
    EXPECT_EQ(checked, std::vector<std::wstring>{row.checkedText});
    EXPECT_EQ(box->StatusControl().Mode(), row.mode);
    EXPECT_TRUE(box->Hot());
  }
}

TEST_F(EntryTest, HotRulesAndUndoByHand) {
  PageHost page;
  auto box = Make<DTMDataTextBox>(RECT{10, 10, 260, 35});
  ASSERT_TRUE(page.Bind(static_cast<IDtmControl*>(box.get()), ItemNode(L"Tag").get()));
  // Before any device value and any click a key release reports but never makes hot.
  box->PutValue(Variant::Text(L"x"));
  controls::PressKey(*box->Text1(), controls::kKeyEnd);
  EXPECT_FALSE(box->Hot());
  EXPECT_EQ(page.container->UserValueChangedCalls().size(), 1u);

  page.Feed(static_cast<IDtmControl*>(box.get()), com::Variant::Str(L" ab "));
  ASSERT_TRUE(controls::FocusOn(*box->Text1()));
  box->Text1()->SetSelStart(3);
  controls::TypeText(*box->Text1(), L"c");
  EXPECT_TRUE(box->Hot());
  controls::PressKey(*box->Text1(), controls::kKeyBack);
  EXPECT_EQ(box->Text1()->Text(), L" ab");
  // The device text is trimmed before the comparison: " ab" differs from "ab".
  EXPECT_TRUE(box->Hot());
  EXPECT_EQ(page.container->UserValueChangedCalls().size(), 3u);

  // Hot put true over 104 keeps 104; put 1 (not -1) counts as false.
  box->SetStatusMode(DtmStatusInvalidValue, L"bad");
  VARIANT_BOOL one = 1;
  EXPECT_EQ(box->put_Hot(VARIANT_TRUE), S_OK);
  EXPECT_EQ(box->StatusControl().Mode(), DtmStatusInvalidValue);
  EXPECT_EQ(box->put_Hot(one), S_OK);
  EXPECT_FALSE(box->Hot());
  EXPECT_EQ(box->StatusControl().Mode(), DtmStatusNone);
}

TEST_F(EntryTest, AccessDecidesEnabling) {
  auto box = Make<DTMDataTextBox>(RECT{10, 10, 260, 35});
  box->PutEnable(false);
  box->PutAccess(DtmAccessReadWrite);
  EXPECT_TRUE(box->Enable());
  box->PutAccess(DtmAccessReadOnly);
  EXPECT_FALSE(box->Text1()->Enabled());
  box->PutAccess(DtmAccessWriteOnly);
  EXPECT_TRUE(box->Text1()->Enabled());
}

TEST_F(EntryTest, ClipboardKeysActOnce) {
  auto box = Make<DTMDataTextBox>(RECT{10, 10, 260, 35});
  box->PutTextType(3);
  box->Text1()->SetText(L"hello");
  ASSERT_TRUE(controls::FocusOn(*box->Text1()));
  box->Text1()->SetSelStart(0);
  box->Text1()->SetSelLength(2);
  controls::PressKey(*box->Text1(), 'X', controls::kCtrlMask);
  EXPECT_EQ(box->Text1()->Text(), L"llo");
  EXPECT_EQ(controls::clipboard::GetText(), L"he");
  box->Text1()->SetSelStart(3);
  controls::PressKey(*box->Text1(), 'V', controls::kCtrlMask);
  EXPECT_EQ(box->Text1()->Text(), L"llohe");
}

// Ctrl+C empties the clipboard and then puts the selection on it: with
// nothing selected the clipboard is left empty.
TEST_F(EntryTest, CtrlCReplacesTheClipboardWithTheSelection) {
  struct Case {
    const char* what;
    long selLength;
    bool hasText;
    std::wstring clipboard;
  };
  const Case cases[] = {
      {"two characters selected", 2, true, L"he"},
      {"nothing selected", 0, false, L""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto box = Make<DTMDataTextBox>(RECT{10, 10, 260, 35});
    box->PutTextType(3);
    box->Text1()->SetText(L"hello");
    ASSERT_TRUE(controls::FocusOn(*box->Text1()));
    controls::clipboard::SetText(L"earlier");
    box->Text1()->SetSelStart(0);
    box->Text1()->SetSelLength(c.selLength);
    controls::PressKey(*box->Text1(), 'C', controls::kCtrlMask);
    EXPECT_EQ(controls::clipboard::HasText(), c.hasText);
    EXPECT_EQ(controls::clipboard::GetText(), c.clipboard);
    EXPECT_EQ(box->Text1()->Text(), L"hello");
  }
}

// A format whose input pattern the expression engine cannot take is refused
// with a clear error when it is put; format and checks stay as they were.
TEST_F(EntryTest, AnEditFormatBeyondThePatternEnginesLimitIsRefusedWhenPut) {
  auto box = Make<DTMDataTextBox>(RECT{10, 10, 260, 35});
  box->PutTextType(3);
  box->PutEditFormat(L"4s");
  for (const wchar_t* format : {L"60000s", L"20000x"}) {
    SCOPED_TRACE(platform::Narrow(format));
    com::Bstr given(format);
    EXPECT_EQ(box->put_EditFormat(given.get()), DtmControls::RuntimeError(5).ToHresult());
    EXPECT_EQ(box->EditFormat(), L"4s");
    box->Text1()->SetText(L"");
    ASSERT_TRUE(controls::FocusOn(*box->Text1()));
    controls::TypeText(*box->Text1(), L"abcdef");
    EXPECT_EQ(box->Text1()->Text(), L"abcd");
  }
  // A wide format within the limit is taken.
  box->PutEditFormat(L"1000s");
  EXPECT_EQ(box->EditFormat(), L"1000s");
  box->Text1()->SetText(L"");
  controls::TypeText(*box->Text1(), L"abcdef");
  EXPECT_EQ(box->Text1()->Text(), L"abcdef");
}

TEST_F(EntryTest, ValidateCallsWithoutDtmAreLoggedNotThrown) {
  auto box = Make<DTMDataTextBox>(RECT{10, 10, 260, 35});
  auto container = com::MakeObject<FakeDtmContainerControl>();
  box->PutContainer(container.get());
  ASSERT_TRUE(controls::FocusOn(*box->Text1()));
  controls::TypeText(*box->Text1(), L"a");
  EXPECT_EQ(container->UserValueChangedCalls().size(), 1u);
  // The check without a DTM object fails in the pump, where it is logged.
  EXPECT_TRUE(box->CheckPending());
  EXPECT_NO_THROW(platform::win::PumpPendingMessages());
  EXPECT_FALSE(box->CheckPending());
  EXPECT_EQ(box->Text1()->Text(), L"a");
}

// The item definition keeps the "validators" attribute node itself, for a
// check of the value against the validators it names; a later definition
// without the attribute keeps it.
TEST_F(EntryTest, TheItemKeepsItsValidatorsAttributeNode) {
  auto box = Make<DTMDataTextBox>(RECT{10, 10, 260, 35});
  xml::Document document;
  ASSERT_TRUE(document.loadXML(L"<items><dataItem name='PV' validators='pvLimits'/><dataItem name='PV'/></items>"));
  const xml::NodeList items = document.documentElement().childNodes();
  ASSERT_EQ(box->putref_DataItemDef(xml::MakeNodeObject(items.item(0)).get()), S_OK);
  for (int put = 0; put < 2; ++put) {
    SCOPED_TRACE(put == 0 ? "definition with validators" : "definition without them");
    com::ComPtr<IXMLDOMNode> validators;
    IDispatch* kept = box->ItemDefinition().ValidatorNode.get();
    ASSERT_NE(kept, nullptr);
    ASSERT_EQ(kept->QueryInterface(uuidof<IXMLDOMNode>(), validators.OutVoid()), S_OK);
    const xml::Node node = validators->Handle();
    EXPECT_EQ(node.nodeName(), L"validators");
    EXPECT_EQ(node.nodeValue().value_or(L""), L"pvLimits");
    ASSERT_EQ(box->putref_DataItemDef(xml::MakeNodeObject(items.item(1)).get()), S_OK);
  }
}

}  // namespace
}  // namespace entry_test
