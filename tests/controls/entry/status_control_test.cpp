// The status icon control: picture and localised text per mode, failing
// modes, and its tooltip window.
#include <vector>

#include "tests/controls/entry/entry_fixture.h"

namespace entry_test {
namespace {

using controls::DTMStatusControl;
using controls::StatusPicture;

// Drives one status control through its modes and then checks the icon pictures by themselves. The
// control is started, activated in the host window and given a DTM object whose string table
// supplies the texts, all before the first mode is put. Each mode must then show the same text on
// the control and in its tooltip. The control is reused throughout, so later checks depend on the
// mode put before them.
struct ModeCase {
  LONG mode;
  StatusPicture picture;
  std::wstring text;
};

TEST_F(EntryTest, StatusControlModes) {
  auto dtm = com::MakeObject<EntryDtm>();
  dtm->strings = {{L"Read Error", L"Read failed"}, {L"Value Changed", L"Changed"}, {L"Write Error", L"Write failed"},
                  {L"InValide Value", L"Invalid"}, {L"DataNot Loaded", L"Not loaded"}, {L"Dynamic Value", L"Live"}};
  auto status = com::MakeObject<DTMStatusControl>();
  const RECT place{0, 0, 25, 25};
  ASSERT_EQ(status->Start(), S_OK);
  ASSERT_EQ(status->DoVerb(0, nullptr, nullptr, 0, host_, &place), S_OK);
  status->InitDtm(dtm.get());
  const std::vector<ModeCase> cases = {
      {101, StatusPicture::Cross, L"Read failed"},      {102, StatusPicture::Pen, L"Changed"},
      {103, StatusPicture::Cross, L"Write failed"},     {104, StatusPicture::Exclamation, L"Invalid"},
      {105, StatusPicture::Question, L"Not loaded"},    {106, StatusPicture::Arrows, L"Live"},
  };
  for (const ModeCase& c : cases) {
    SCOPED_TRACE(c.mode);
    ASSERT_EQ(status->put_Mode(static_cast<DtmStatusMode>(c.mode)), S_OK);
    EXPECT_EQ(status->Image()->Picture(), controls::StatusIconPicture(c.picture));
    // The comparison above would also pass if both pictures were null.
    EXPECT_NE(status->Image()->Picture(), nullptr);
    EXPECT_EQ(status->Text(), c.text);
    const auto* tip = controls::TooltipWindowOf(status->TooltipWindow());
    ASSERT_NE(tip, nullptr);
    // The control is reused for six modes, so a tool added per mode without replacing the last
    // would show up here.
    ASSERT_EQ(tip->Tools().size(), 1u);
    EXPECT_EQ(tip->Tools()[0].text, c.text);
    EXPECT_EQ(tip->DelayTime(controls::TTDT_AUTOPOP), 15000);
  }
  // 100 removes the icon and keeps the text; 0 removes both.
  ASSERT_EQ(status->put_Mode(DtmStatusGood), S_OK);
  EXPECT_EQ(status->Image()->Picture(), nullptr);
  // "Live" is left from mode 106, the last row of the table; reordering the rows changes this
  // expectation.
  EXPECT_EQ(status->Text(), L"Live");
  ASSERT_EQ(status->put_Mode(DtmStatusNone), S_OK);
  EXPECT_EQ(status->Text(), L"");
  EXPECT_EQ(status->TooltipWindow(), nullptr);

  // A mode without resources fails after being stored; one beyond 16 bits overflows.
  EXPECT_TRUE(FAILED(status->put_Mode(static_cast<DtmStatusMode>(107))));
  EXPECT_EQ(status->Mode(), 107);
  EXPECT_EQ(status->Image()->Picture(), nullptr);
  try {
    // 40000 is above 32767, the largest signed 16-bit value. PutMode throws, whereas put_Mode
    // above reports failure through its HRESULT.
    status->PutMode(40000);
    FAIL() << "mode 40000 was taken";
  } catch (const DtmControls::RuntimeError& error) {
    EXPECT_EQ(error.number(), DtmControls::kErrOverflow);
  }
}

TEST_F(EntryTest, StatusPicturesDiffer) {
  const std::vector<StatusPicture> pictures = {StatusPicture::Cross, StatusPicture::Pen, StatusPicture::Exclamation,
                                               StatusPicture::Question, StatusPicture::Arrows};
  for (std::size_t i = 0; i < pictures.size(); ++i) {
    const auto picture = controls::StatusIconPicture(pictures[i]);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->width, 16);
    EXPECT_EQ(picture->height, 16);
    // Comparing only with earlier pictures covers each pair once, ten for the five pictures.
    for (std::size_t j = 0; j < i; ++j) EXPECT_NE(picture->pixels, controls::StatusIconPicture(pictures[j])->pixels);
  }
}

}  // namespace
}  // namespace entry_test
