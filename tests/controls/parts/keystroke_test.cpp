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
  controls::TypeText(*field, L"aB");
  controls::PressKey(*field, controls::kKeyBack);
  EXPECT_EQ(log.lines, (std::vector<std::string>{
                           "KeyDown 65 0", "KeyPress 97", "Change", "KeyUp 65 0",     //
                           "KeyDown 66 1", "KeyPress 66", "Change", "KeyUp 66 1",     //
                           "KeyDown 8 0", "KeyPress 8", "Change", "KeyUp 8 0"}));
  EXPECT_EQ(field->Text(), L"a");
  EXPECT_EQ(field->SelStart(), 1);
}

}  // namespace
