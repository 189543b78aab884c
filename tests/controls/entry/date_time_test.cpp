// The date-time control: value conversions, the item's pattern, the picker's
// reports and the hot state.
#include "controls/common/InputDriver.h"
#include "tests/controls/entry/entry_fixture.h"

namespace entry_test {
namespace {

using controls::DTMDateTimeControl;

// Each test here starts from a control that is already bound, so it has its DTM object, its
// container and the pattern yyyy-MM-dd HH:mm before the first value arrives.
class DateTimeTest : public EntryTest {
 protected:
  com::ComPtr<DTMDateTimeControl> Bound(PageHost& page) {
    auto control = Make<DTMDateTimeControl>(RECT{10, 10, 260, 35});
    // The cast picks one interface base; Bind reaches the others through QueryInterface. The
    // temporary node lives until the end of this statement, which covers the whole call.
    EXPECT_TRUE(page.Bind(static_cast<IDtmControl*>(control.get()),
                          ItemNode(L"Commissioned", L"", L"yyyy-MM-dd HH:mm").get()));
    return control;
  }
};

TEST_F(DateTimeTest, DeviceDatesShowInTheItemsPattern) {
  PageHost page;
  auto control = Bound(page);
  // A device number counts days, with the time as the fraction: 45000 is 2023-03-15 and .75 of a
  // day is 18:00.
  page.Feed(static_cast<IDtmControl*>(control.get()), com::Variant::R8(45000.75));
  EXPECT_EQ(control->Picker()->Text(), L"2023-03-15 18:00");
  EXPECT_EQ(control->Value().ToText(), L"2023-03-15 18:00");
  page.Feed(static_cast<IDtmControl*>(control.get()), com::Variant::R8(45000));
  EXPECT_EQ(control->Value().ToText(), L"2023-03-15 00:00");
  page.Feed(static_cast<IDtmControl*>(control.get()), com::Variant::Str(L"3/16/2023 6:30 AM"));
  EXPECT_EQ(control->Value().ToText(), L"2023-03-16 06:30");
  EXPECT_TRUE(page.dtm->ErrorLines().empty());
  // Feeding is no user edit, so the container must not hear of it.
  EXPECT_TRUE(page.container->UserValueChangedCalls().empty());
}

TEST_F(DateTimeTest, TextThatIsNoDateLogsOneError) {
  PageHost page;
  auto control = Bound(page);
  page.Feed(static_cast<IDtmControl*>(control.get()), com::Variant::R8(45000.75));
  page.Feed(static_cast<IDtmControl*>(control.get()), com::Variant::Str(L"abc"));
  ASSERT_EQ(page.dtm->ErrorLines().size(), 1u);
  // Searching with rfind from position 0 is a starts-with test; the description after the prefix
  // is left open.
  EXPECT_EQ(page.dtm->ErrorLines()[0].rfind(L"Error on IDTMDataControl_Value13 ,Description = ", 0), 0u);
  // The refused text leaves the date alone and is kept only as the previous value.
  EXPECT_EQ(control->Value().ToText(), L"2023-03-15 18:00");
  EXPECT_EQ(control->PreviousValue().ToText(), L"abc");
}

TEST_F(DateTimeTest, UserChangesAreJudgedAgainstTheLastDeviceDate) {
  PageHost page;
  auto control = Bound(page);
  page.Feed(static_cast<IDtmControl*>(control.get()), com::Variant::R8(45000.75));

  // One day later than the fed date, so the value differs and turns hot.
  ASSERT_TRUE(control->Picker()->PickByUser(45001.75));
  EXPECT_TRUE(control->Hot());
  EXPECT_EQ(control->StatusControl().Mode(), DtmStatusUserChanged);
  EXPECT_EQ(control->Picker()->CalendarBackColor(), controls::kColorHot);
  EXPECT_EQ(page.container->UserValueChangedCalls().size(), 1u);

  // Back to the date the device gave: not hot any more.
  ASSERT_TRUE(control->Picker()->PickByUser(45000.75));
  EXPECT_FALSE(control->Hot());
  // Feed had left the mode at DtmStatusGood; undoing the edit gives DtmStatusNone instead.
  EXPECT_EQ(control->StatusControl().Mode(), DtmStatusNone);
  // The count runs on from the first pick: returning to the device date is reported too.
  EXPECT_EQ(page.container->UserValueChangedCalls().size(), 2u);

  // While hot the device cannot move the date; after the write it can.
  ASSERT_TRUE(control->Picker()->PickByUser(45002.0));
  // SetDeviceValue is still called here, but Value stays at 45002, which is 2023-03-17.
  page.Feed(static_cast<IDtmControl*>(control.get()), com::Variant::R8(45005.0));
  EXPECT_EQ(control->Value().ToText(), L"2023-03-17 00:00");
  // Write returns a text only for a hot control and clears hot afterwards, which lets the same
  // 45005 through on the next feed.
  EXPECT_EQ(page.Write(static_cast<IDtmControl*>(control.get())), std::optional<std::wstring>(L"2023-03-17 00:00"));
  page.Feed(static_cast<IDtmControl*>(control.get()), com::Variant::R8(45005.0));
  EXPECT_EQ(control->Value().ToText(), L"2023-03-20 00:00");
}

TEST_F(DateTimeTest, ClickWithTheShownDateClearsHot) {
  PageHost page;
  auto control = Bound(page);
  page.Feed(static_cast<IDtmControl*>(control.get()), com::Variant::R8(45000.75));
  // Hot is set without changing the date, so the click meets a picker that still shows the
  // device's date.
  control->PutHot(true);
  controls::Click(*control->Picker());
  EXPECT_FALSE(control->Hot());
  EXPECT_EQ(control->StatusControl().Mode(), DtmStatusNone);
  EXPECT_EQ(page.container->UserValueChangedCalls().size(), 1u);

  // Hot put true over 104 keeps 104.
  control->SetStatusMode(DtmStatusInvalidValue, L"bad date");
  control->PutHot(true);
  EXPECT_EQ(control->StatusControl().Mode(), DtmStatusInvalidValue);
}

TEST_F(DateTimeTest, LayoutAndFormatKeeping) {
  PageHost page;
  auto control = Bound(page);
  control->ResizeTwips(400, 90);
  // The requested 400 by 90 is raised to 510 by 150. The picker then runs from 375 to 495, 15
  // short of the width.
  EXPECT_EQ(control->WidthTwips(), 510);
  EXPECT_EQ(control->HeightTwips(), 150);
  EXPECT_EQ(control->Picker()->Left(), 375);
  EXPECT_EQ(control->Picker()->Width(), 120);
  // A definition without a format string keeps the one before.
  ASSERT_EQ(control->putref_DataItemDef(ItemNode(L"Commissioned").get()), S_OK);
  EXPECT_EQ(control->FormatString(), L"yyyy-MM-dd HH:mm");
  // Starts as true so that the false expected below must have been written by Validate.
  VARIANT_BOOL result = VARIANT_TRUE;
  ASSERT_EQ(control->Validate(&result), S_OK);
  EXPECT_EQ(result, VARIANT_FALSE);
}

}  // namespace
}  // namespace entry_test
