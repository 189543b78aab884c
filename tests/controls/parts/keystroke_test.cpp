/*
 * Drives text fields with simulated keys, mouse clicks, clipboard commands and window messages,
 * and checks the text, the selection and the events that come out. A typed character passes
 * through KeyDown, KeyPress, Change and KeyUp in that order, and handlers may step in on the way:
 * KeyPress can alter or cancel the character before it reaches the text, and Change can put other
 * text in its place. Limits such as MaxLength and Locked bind the user's input, not text set by
 * code. Fields are made on the fixture's page, while the clipboard is shared, so tests set its
 * content before relying on it.
 */
#include <gtest/gtest.h>

#include "controls/common/Clipboard.h"
#include "controls/common/ConstituentKinds.h"
#include "controls/common/InputDriver.h"
#include "tests/controls/parts/parts_fixture.h"

namespace {

using controls::ConstituentKind;
using controls::TextField;
using parts_test::EventLog;
using parts_test::PartsTest;

TEST_F(PartsTest, KeystrokeScriptOnATextFieldRaisesItsEventsInOrder) {
  auto field = Make<TextField>(ConstituentKind::TextField, RECT{10, 10, 200, 32});
  EventLog log;
  log.Attach(*field);
  // KeyDown reports the key and KeyPress the character: "a" is key 65 with character 97, while "B"
  // is key 66 with shift 1 and character 66.
  controls::TypeText(*field, L"aB");
  // Backspace does carry a character, 8, so unlike the Left key it passes through KeyPress.
  controls::PressKey(*field, controls::kKeyBack);
  controls::PressKey(*field, controls::kKeyLeft);  // no character: no KeyPress
  EXPECT_EQ(log.lines, (std::vector<std::string>{
                           "KeyDown 65 0", "KeyPress 97", "Change", "KeyUp 65 0",  //
                           "KeyDown 66 1", "KeyPress 66", "Change", "KeyUp 66 1",  //
                           "KeyDown 8 0", "KeyPress 8", "Change", "KeyUp 8 0",     //
                           "KeyDown 37 0", "KeyUp 37 0"}));
  EXPECT_EQ(field->Text(), L"a");
  // The caret stood at 1 behind the remaining "a", and the Left key moved it to 0.
  EXPECT_EQ(field->SelStart(), 0);
  // The shift state belongs to the keystroke only.
  EXPECT_EQ(controls::CurrentShiftState(), 0);
}

TEST_F(PartsTest, KeyPressHandlerCancelsOrChangesTheKeyBeforeItGoesIn) {
  struct Case {
    const char* name;
    std::function<void(short&)> handler;
    const wchar_t* typed;
    const wchar_t* text;
    int changes;
  };
  const Case cases[] = {
      {"digits only", [](short& k) { if (k < '0' || k > '9') k = 0; }, L"1a2-3", L"123", 3},
      {"upper case", [](short& k) { if (k >= 'a' && k <= 'z') k = static_cast<short>(k - 32); }, L"ab1", L"AB1", 3},
      {"cancel all", [](short& k) { k = 0; }, L"xyz", L"", 0},
      {"backspace refused", [](short& k) { if (k == 8) k = 0; }, L"ab\b", L"ab", 2},
  };
  for (const auto& c : cases) {
    auto field = Make<TextField>(ConstituentKind::TextField, RECT{10, 10, 200, 32});
    int changes = 0;
    int keyUps = 0;
    // The handler receives the character by reference; writing 0 cancels it, any other value is
    // inserted in its place, as 97 - 32 = 65 turns "a" into "A".
    field->Events().KeyPress = c.handler;
    field->Events().Change = [&] { ++changes; };
    field->Events().KeyUp = [&](short&, short&) { ++keyUps; };
    controls::TypeText(*field, c.typed);
    EXPECT_EQ(field->Text(), c.text) << c.name;
    EXPECT_EQ(changes, c.changes) << c.name;
    // One release for each typed character, whatever became of it: "1a2-3" gives five KeyUps but
    // three Changes.
    EXPECT_EQ(keyUps, static_cast<int>(std::wcslen(c.typed))) << c.name << ": a cancelled key is still released";
  }
}

TEST_F(PartsTest, TextFieldEditingHonoursSelectionMaxLengthAndLocked) {
  auto field = Make<TextField>(ConstituentKind::TextField, RECT{10, 10, 200, 32});
  field->SetText(L"12345");
  // Positions count from 0, so start 1 with length 3 covers "234" of "12345".
  field->SetSelStart(1);
  field->SetSelLength(3);
  EXPECT_EQ(field->SelText(), L"234");
  controls::TypeText(*field, L"x");  // replaces the selection
  EXPECT_EQ(field->Text(), L"1x5");
  // The caret ends up behind the inserted "x", so Delete then removes the "5" that follows it.
  EXPECT_EQ(field->SelStart(), 2);
  EXPECT_EQ(field->SelLength(), 0);
  controls::PressKey(*field, controls::kKeyDelete);
  EXPECT_EQ(field->Text(), L"1x");

  field->SetMaxLength(4);
  int changes = 0;
  field->Events().Change = [&] { ++changes; };
  // Two characters are present and the limit is 4, so "a" and "b" go in and "c" is dropped without
  // a Change.
  controls::TypeText(*field, L"abc");
  EXPECT_EQ(field->Text(), L"1xab") << "the user types no further than MaxLength";
  EXPECT_EQ(changes, 2);
  field->SetText(L"longer than four");  // code is not limited
  EXPECT_EQ(field->Text(), L"longer than four");

  field->SetLocked(true);
  changes = 0;
  int presses = 0;
  field->Events().KeyPress = [&](short&) { ++presses; };
  // The text has 16 characters, so 100 is cut down to 16; locking does not stop the caret from
  // being placed.
  field->SetSelStart(100);
  controls::TypeText(*field, L"z\b");
  controls::PressKey(*field, controls::kKeyDelete);
  EXPECT_EQ(field->Text(), L"longer than four");
  EXPECT_EQ(changes, 0);
  // The two are "z" and backspace. Delete has no character and therefore no KeyPress.
  EXPECT_EQ(presses, 2) << "a locked field still reports its keys";
  EXPECT_EQ(field->SelStart(), 16) << "a selection start past the end is the end";
}

TEST_F(PartsTest, PuttingTheShownTextRaisesNoChangeSoARestoringHandlerEnds) {
  auto field = Make<TextField>(ConstituentKind::TextField, RECT{10, 10, 200, 32});
  std::wstring before;
  int changes = 0;
  // KeyPress comes before the character goes in, so this captures the last accepted text.
  field->Events().KeyPress = [&](short&) { before = field->Text(); };
  // Refuses every text longer than three characters by putting the old text back.
  field->Events().Change = [&] {
    ++changes;
    // SetText raises Change again inside this handler. The nested call sees three characters and
    // returns, which ends the recursion.
    if (field->Text().size() > 3) field->SetText(before);
  };
  controls::TypeText(*field, L"abcd");
  EXPECT_EQ(field->Text(), L"abc");
  // "a", "b" and "c" give three changes; "d" makes "abcd", the fourth, and putting "abc" back is
  // the fifth.
  EXPECT_EQ(changes, 3 + 2) << "three typed changes, the refused one and its restoration";
}

TEST_F(PartsTest, ClipboardKeysActOnceWhetherTheFieldOrAKeyDownHandlerActs) {
  for (const bool handlerActs : {false, true}) {
    SCOPED_TRACE(handlerActs ? "KeyDown handler performs the clipboard keys" : "the field's own clipboard keys");
    auto field = Make<TextField>(ConstituentKind::TextField, RECT{10, 10, 200, 32});
    if (handlerActs) {
      // The handler is stored in the field itself, so it uses a plain pointer to its owner.
      TextField* f = field.get();
      f->Events().KeyDown = [f](short& key, short& shift) {
        // Only Ctrl by itself counts; Ctrl together with another of the three modifier bits is
        // left alone. The key is not cancelled after the handler acts, so the field still has to
        // avoid doing the same work a second time.
        if ((shift & 7) != controls::kCtrlMask) return;
        if (key == 'C') f->Copy();
        if (key == 'V') f->Paste();
        if (key == 'X') f->Cut();
      };
    }
    int changes = 0;
    field->Events().Change = [&] { ++changes; };
    field->SetText(L"alpha beta");
    field->SetSelStart(6);
    field->SetSelLength(4);
    // Setting the text above counted as a change, so counting restarts here.
    changes = 0;

    controls::clipboard::Clear();
    // Read after Clear, so that clearing is not counted as part of the copy.
    auto sequence = controls::clipboard::SequenceNumber();
    controls::PressKey(*field, 'C', controls::kCtrlMask);
    EXPECT_EQ(controls::clipboard::GetText(), L"beta");
    // A copy made by both the handler and the field would raise the number by 2.
    EXPECT_EQ(controls::clipboard::SequenceNumber(), sequence + 1) << "copied once";
    EXPECT_EQ(field->Text(), L"alpha beta");

    // Moving the start also drops the old selection of four characters. If it stayed, the paste
    // would replace "alph" and leave "betaa beta".
    field->SetSelStart(0);
    controls::PressKey(*field, 'V', controls::kCtrlMask);
    EXPECT_EQ(field->Text(), L"betaalpha beta") << "pasted once";
    EXPECT_EQ(changes, 1);

    // Selects the "beta" just pasted, so cutting it restores the original text and brings the
    // changes to two.
    field->SetSelStart(0);
    field->SetSelLength(4);
    sequence = controls::clipboard::SequenceNumber();
    controls::PressKey(*field, 'X', controls::kCtrlMask);
    EXPECT_EQ(field->Text(), L"alpha beta") << "cut once";
    EXPECT_EQ(controls::clipboard::GetText(), L"beta");
    EXPECT_EQ(controls::clipboard::SequenceNumber(), sequence + 1);
    EXPECT_EQ(changes, 2);
  }
}

TEST_F(PartsTest, PasteKeepsToOneLineAndMaxLengthAndALockedFieldOnlyCopies) {
  auto field = Make<TextField>(ConstituentKind::TextField, RECT{10, 10, 200, 32});
  // The clipboard text breaks both limits: it has a second line, and its first line is one
  // character longer than the MaxLength set below.
  controls::clipboard::SetText(L"12345\r\nsecond line");
  field->SetMaxLength(4);
  controls::PressKey(*field, 'V', controls::kCtrlMask);
  EXPECT_EQ(field->Text(), L"1234");

  field->SetLocked(true);
  field->SetSelStart(0);
  field->SetSelLength(2);
  // Neither the cut nor the paste may alter the locked text, and the selection has to survive both
  // for the copy below to give "12".
  controls::PressKey(*field, 'X', controls::kCtrlMask);
  controls::PressKey(*field, 'V', controls::kCtrlMask);
  EXPECT_EQ(field->Text(), L"1234");
  controls::PressKey(*field, 'C', controls::kCtrlMask);
  EXPECT_EQ(controls::clipboard::GetText(), L"12");
}

TEST_F(PartsTest, FocusAndClicksRaiseTheirEventsAndADisabledFieldTakesNoInput) {
  auto first = Make<TextField>(ConstituentKind::TextField, RECT{10, 10, 200, 32}, 1);
  auto second = Make<TextField>(ConstituentKind::TextField, RECT{10, 40, 200, 62}, 2);
  EventLog one;
  EventLog two;
  one.Attach(*first);
  two.Attach(*second);
  EXPECT_TRUE(controls::FocusOn(*first));
  // The click moves the focus as well: the first field reports LostFocus and the second GotFocus
  // before its Click.
  controls::Click(*second);
  controls::DoubleClick(*second);
  EXPECT_EQ(one.lines, (std::vector<std::string>{"GotFocus", "LostFocus"}));
  // The double click adds a Click and then a DblClick to the single click before it.
  EXPECT_EQ(two.lines, (std::vector<std::string>{"GotFocus", "Click", "Click", "DblClick"}));

  second->SetEnabled(false);
  // Emptied after disabling, so that events raised by the disabling itself do not count as input.
  two.lines.clear();
  EXPECT_FALSE(controls::FocusOn(*second));
  controls::TypeText(*second, L"x");
  controls::Click(*second);
  EXPECT_TRUE(two.lines.empty());
  EXPECT_EQ(second->Text(), L"");
}

TEST_F(PartsTest, KeyStrokesAndCharactersOfTheDriverAgree) {
  struct Case {
    wchar_t character;
    short key;
    short shift;
  };
  // Punctuation uses the virtual key codes of a US keyboard, where "_" is the "-" key 189 with
  // Shift.
  const Case cases[] = {{L'a', 'A', 0},         {L'Z', 'Z', controls::kShiftMask}, {L'7', '7', 0},
                        {L'-', 189, 0},         {L'.', 190, 0},                     {L',', 188, 0},
                        {L' ', 32, 0},          {L'_', 189, controls::kShiftMask},  {L'/', 191, 0}};
  for (const auto& c : cases) {
    const auto stroke = controls::KeyStrokeFor(c.character);
    EXPECT_EQ(stroke.keyCode, c.key) << static_cast<int>(c.character);
    EXPECT_EQ(stroke.shift, c.shift) << static_cast<int>(c.character);
    // The way back must give the same character, so the two conversions cannot drift apart.
    EXPECT_EQ(controls::CharacterFor(stroke.keyCode, stroke.shift), c.character);
  }
  // Ctrl with a letter gives its control character: "C" is 67, and 67 - 64 = 3.
  EXPECT_EQ(controls::CharacterFor('C', controls::kCtrlMask), 3);
  EXPECT_EQ(controls::CharacterFor(controls::kKeyDelete, 0), 0);
  // A character without a key of its own arrives whole.
  auto field = Make<TextField>(ConstituentKind::TextField, RECT{10, 10, 200, 32});
  EventLog log;
  log.Attach(*field);
  controls::TypeText(*field, L"\u00b0");
  EXPECT_EQ(field->Text(), L"\u00b0");
  // 231 is VK_PACKET, the Windows key code for a character sent as Unicode instead of as a key.
  EXPECT_EQ(log.lines.front(), "KeyDown 231 0");
}

TEST_F(PartsTest, WindowTextMessagesReachTheModel) {
  auto field = Make<TextField>(ConstituentKind::TextField, RECT{10, 10, 200, 32});
  int changes = 0;
  field->Events().Change = [&] { ++changes; };
  ::SetWindowTextW(*field, L"from a message");
  // The message sets the same text that Text() reads and raises one Change, so outside callers and
  // the object cannot disagree.
  EXPECT_EQ(field->Text(), L"from a message");
  EXPECT_EQ(changes, 1);
  wchar_t buffer[8];
  // A buffer of 8 takes 7 characters and the terminating null; the length query still reports all
  // 14.
  EXPECT_EQ(::GetWindowTextW(*field, buffer, 8), 7);
  EXPECT_STREQ(buffer, L"from a ");
  EXPECT_EQ(::GetWindowTextLengthW(*field), 14);
}

}  // namespace
