// The combo box: reading the enumeration, the value-to-entry mapping, the hot
// decision on a pick and the device and user values.
#include "tests/controls/lists/lists_fixture.h"

namespace lists_test {
namespace {

const wchar_t kOneTwoThree[] =
    L"<enumeration><entry name='One' code='1'/><entry name='Two' code='2' includeIf=' two_shown '/>"
    L"<entry name='Three' code='3' label='three_key'/></enumeration>";

class ComboBoxTest : public ListsTest {};

TEST_F(ComboBoxTest, ExcludedEntryIsLeftOutAndTheValueSelectsByCode) {
  dtm_->conditions[L"two_shown"] = false;
  dtm_->strings[L"three_key"] = L"Drei";
  auto combo = Make<controls::DTMDataComboBox>(RECT{10, 10, 210, 31});
  BindWith(*combo, kOneTwoThree);
  // The condition is asked without its blanks.
  EXPECT_EQ(dtm_->evaluated, std::vector<std::wstring>{L"two_shown"});
  controls::DropDownField& list = *combo->ListPart();
  ASSERT_EQ(list.ListCount(), 2);
  EXPECT_EQ(list.List(0), L"One");
  EXPECT_EQ(list.List(1), L"Drei");
  EXPECT_EQ(list.ListIndex(), -1) << "filling selects nothing";
  Feed(static_cast<IDtmControl*>(combo.get()), L"3");
  EXPECT_EQ(list.ListIndex(), 1);
  EXPECT_EQ(list.Text(), L"Drei");
  EXPECT_EQ(ValueText(*combo), L"3");
  EXPECT_FALSE(combo->Hot());
  // The excluded code cannot be shown: the selection stays.
  combo->PutValue(DtmControls::Variant::Text(L"2"));
  EXPECT_EQ(list.ListIndex(), 1);
  EXPECT_EQ(ValueText(*combo), L"3");
}

TEST_F(ComboBoxTest, EntriesAreTakenByTheirAttributes) {
  struct Case {
    const wchar_t* xml;
    std::vector<std::wstring> items;
    std::vector<std::wstring> evaluated;
  };
  const Case cases[] = {
      // A condition of blanks takes the entry; the empty text is still evaluated.
      {L"<enumeration><e name='A' code='1' includeIf='   '/></enumeration>", {L"A"}, {L""}},
      // Without code or without name the entry is left out.
      {L"<enumeration><e name='A'/><e code='2'/><e name='C' code='3'/></enumeration>", {L"C"}, {}},
      // A label is what is localised; without one the name is.
      {L"<enumeration><e name='A' code='1' label='lab'/><e name='B' code='2'/></enumeration>", {L"lab", L"B"}, {}},
      {L"<enumeration/>", {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::string(c.xml, c.xml + wcslen(c.xml)));
    dtm_->evaluated.clear();
    auto combo = Make<controls::DTMDataComboBox>(RECT{10, 10, 210, 31});
    BindWith(*combo, c.xml);
    std::vector<std::wstring> items;
    for (int i = 0; i < combo->ListPart()->ListCount(); ++i) items.push_back(combo->ListPart()->List(i));
    EXPECT_EQ(items, c.items);
    EXPECT_EQ(dtm_->evaluated, c.evaluated);
    EXPECT_EQ(combo->HasEnumData(), !c.items.empty());
  }
}

TEST_F(ComboBoxTest, FailedReadingKeepsThePreviousEntriesAndOtherElementsRefillThem) {
  auto combo = Make<controls::DTMDataComboBox>(RECT{10, 10, 210, 31});
  BindWith(*combo, kOneTwoThree);
  // A text child has no attributes: the put fails, the entries stay.
  auto bad = XmlElement(L"<enumeration><e name='X' code='9'/>text</enumeration>");
  EXPECT_TRUE(FAILED(combo->putref_EnumDataDef(bad.get())));
  ASSERT_EQ(combo->ListPart()->ListCount(), 3);
  // An element of another name keeps the entries and refills the list without selection.
  Feed(static_cast<IDtmControl*>(combo.get()), L"2");
  EXPECT_EQ(combo->ListPart()->ListIndex(), 1);
  auto other = XmlElement(L"<values><e name='X' code='9'/></values>");
  EXPECT_EQ(combo->putref_EnumDataDef(other.get()), S_OK);
  EXPECT_EQ(combo->ListPart()->ListCount(), 3);
  EXPECT_EQ(combo->ListPart()->ListIndex(), -1);
}

TEST_F(ComboBoxTest, PickMakesHotOnceAndDeviceValueWhileHotChangesNothing) {
  auto combo = Make<controls::DTMDataComboBox>(RECT{10, 10, 210, 31});
  BindWith(*combo, kOneTwoThree);
  Feed(static_cast<IDtmControl*>(combo.get()), L"1");
  EXPECT_FALSE(combo->Hot());
  EXPECT_EQ(combo->DeviceText(), L"1");
  // Showing the device value is one selection: the page heard of it once.
  EXPECT_EQ(page_.container->UserValueChangedCalls().size(), 1u);
  page_.container->ClearCalls();

  ASSERT_TRUE(UserPicks(*combo->ListPart(), 2));
  EXPECT_TRUE(combo->Hot());
  EXPECT_EQ(StatusModeOf(*combo), DtmStatusUserChanged);
  EXPECT_EQ(combo->ListPart()->BackColor(), controls::kColorHot);
  EXPECT_EQ(page_.container->UserValueChangedCalls().size(), 1u);
  EXPECT_EQ(ValueText(*combo), L"3");

  // The next read while hot: nothing changes, not even the device text.
  page_.container->ClearCalls();
  com::Variant device = com::Variant::Str(L"2");
  ASSERT_EQ(combo->SetDeviceValue(device.get()), S_OK);
  EXPECT_TRUE(combo->Hot());
  EXPECT_EQ(combo->ListPart()->ListIndex(), 2);
  EXPECT_EQ(combo->DeviceText(), L"1");
  EXPECT_TRUE(page_.container->UserValueChangedCalls().empty());

  // The page writes: the pick goes out and the control is cleared.
  EXPECT_EQ(page_.Write(static_cast<IDtmControl*>(combo.get())), std::optional<std::wstring>(L"3"));
  EXPECT_FALSE(combo->Hot());
  EXPECT_EQ(combo->ListPart()->BackColor(), controls::kColorWindow);
  EXPECT_EQ(combo->DeviceText(), L"3");

  // Picking the device's entry back clears the hot state.
  ASSERT_TRUE(UserPicks(*combo->ListPart(), 0));
  ASSERT_TRUE(combo->Hot());
  ASSERT_TRUE(UserPicks(*combo->ListPart(), 2));
  EXPECT_FALSE(combo->Hot());
  EXPECT_EQ(StatusModeOf(*combo), 0);
}

TEST_F(ComboBoxTest, ValuePutIsAlsoThePreviousValueAndUserValueMarksHotOnly) {
  auto combo = Make<controls::DTMDataComboBox>(RECT{10, 10, 210, 31});
  BindWith(*combo, kOneTwoThree);
  Feed(static_cast<IDtmControl*>(combo.get()), L"1");
  combo->PutValue(DtmControls::Variant::Text(L"3"));
  EXPECT_EQ(combo->PreviousValue().ToText(), L"3");
  // A user value equal to the device's: hot as a field, colour and status as the selection left them.
  combo->PutHot(false);
  com::Variant user = com::Variant::Str(L"3");
  ASSERT_EQ(combo->SetUserValue(user.get()), S_OK);
  EXPECT_TRUE(combo->Hot());
  EXPECT_EQ(combo->ListPart()->BackColor(), controls::kColorWindow);
  EXPECT_EQ(StatusModeOf(*combo), 0);
}

TEST_F(ComboBoxTest, AccessDisablesTheListAndTheLayoutKeepsAMinimumWidth) {
  auto combo = Make<controls::DTMDataComboBox>(RECT{10, 10, 210, 31});
  combo->PutAccess(0);
  EXPECT_FALSE(combo->ListPart()->Enabled());
  combo->PutAccess(1);
  EXPECT_TRUE(combo->ListPart()->Enabled());
  combo->ResizeTwips(400, 315);
  EXPECT_GE(combo->WidthTwips(), 500);
  const int statusWidth = controls::PixelsToTwips(
      platform::ui::WindowRectInParent(combo->StatusControl().Window()).Width());
  // Places are whole pixels.
  EXPECT_NEAR(combo->ListPart()->Left(), statusWidth + 10, 15);
  EXPECT_EQ(combo->HeightTwips(), combo->ListPart()->Height());
}

}  // namespace
}  // namespace lists_test
