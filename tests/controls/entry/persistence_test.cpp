// Saving a data control's properties and restoring them into a new one.
#include <vector>

#include "controls/common/PropertyStream.h"
#include "tests/controls/entry/entry_fixture.h"

namespace entry_test {
namespace {

com::MemoryPropertyBag* SavedBag(IPersistPropertyBag* control, com::ComPtr<com::MemoryPropertyBag>& bag) {
  bag = com::MakeObject<com::MemoryPropertyBag>();
  EXPECT_EQ(control->Save(bag.get(), TRUE, TRUE), S_OK);
  return bag.get();
}

TEST_F(EntryTest, TextBoxSavesWhatDiffersAndRestoresIt) {
  auto box = Make<controls::DTMDataTextBox>(RECT{10, 10, 260, 35});
  box->PutDataControlName(L"PV_Value");
  box->PutTextType(0);
  box->PutEnable(false);
  box->PutAccess(DtmAccessReadOnly);
  box->Text1()->SetAlignment(1);
  box->PutEditFormat(L"8.3f");
  box->PutValue(DtmControls::Variant::Text(L"4.5"));
  com::ComPtr<com::MemoryPropertyBag> bag;
  SavedBag(box.get(), bag);
  // The item name is stored once; the edit format never; defaults not at all.
  EXPECT_EQ(bag->Get(L"idtmdatacontrol_name").value().raw().bstrVal, std::wstring(L"PV_Value"));
  EXPECT_FALSE(bag->Contains(L"idtmcontrol_name"));
  EXPECT_FALSE(bag->Contains(L"idtmcontrolformatter_editformat"));
  EXPECT_FALSE(bag->Contains(L"borderstyle"));
  EXPECT_FALSE(bag->Contains(L"idtmdatacontrol_cansubscribe"));
  EXPECT_TRUE(bag->Contains(L"texttype"));

  // The stream the page keeps restores an equal box.
  std::vector<BYTE> stream;
  ASSERT_EQ(DtmControls::EncodePropertyStream(*bag, &stream), S_OK);
  auto restored = Make<controls::DTMDataTextBox>(RECT{10, 50, 260, 75});
  ASSERT_EQ(restored->Load(com::CreateMemoryStream(stream).get()), S_OK);
  EXPECT_EQ(restored->Name(), L"PV_Value");
  EXPECT_EQ(restored->TextType(), 0);
  EXPECT_EQ(restored->Access(), DtmAccessReadOnly);
  EXPECT_FALSE(restored->Enable());
  EXPECT_EQ(restored->Text1()->Alignment(), 1);
  EXPECT_EQ(restored->Text1()->Text(), L"4.5");
}

TEST_F(EntryTest, AccessReadAfterEnableDecidesRestoredEnabling) {
  auto stored = com::MakeObject<com::MemoryPropertyBag>();
  VARIANT v = com::Variant::Bool(false).Detach();
  stored->Write(L"idtmcontrol_enable", &v);
  auto box = Make<controls::DTMDataTextBox>(RECT{10, 10, 260, 35});
  ASSERT_EQ(box->Load(stored.get(), nullptr), S_OK);
  EXPECT_TRUE(box->Enable());
  // Without a stored value the box shows the default text of its stream.
  EXPECT_EQ(box->Text1()->Text(), L"");
}

TEST_F(EntryTest, CheckBoxStoresItsStateAsANumber) {
  auto box = Make<controls::DTMDataCheckBox>(RECT{10, 10, 260, 35});
  ASSERT_EQ(box->InitNew(), S_OK);
  box->PutDataControlName(L"Bit");
  box->PutCaption(L"Bit_Label");
  box->PutValue(DtmControls::Variant::Integer(1));
  com::ComPtr<com::MemoryPropertyBag> bag;
  SavedBag(box.get(), bag);
  const auto value = bag->Get(L"idtmdatacontrol_value");
  ASSERT_TRUE(value.has_value());
  EXPECT_EQ(value->vt(), VT_I2);
  EXPECT_EQ(value->raw().iVal, 1);

  auto restored = Make<controls::DTMDataCheckBox>(RECT{10, 50, 260, 75});
  ASSERT_EQ(restored->Load(bag.get(), nullptr), S_OK);
  EXPECT_EQ(restored->Check1()->Value(), 1);
  EXPECT_EQ(restored->CaptionKey(), L"Bit_Label");
  EXPECT_EQ(restored->Name(), L"Bit");
}

TEST_F(EntryTest, DateTimeStoresThePickersDateAsText) {
  PageHost page;
  auto control = Make<controls::DTMDateTimeControl>(RECT{10, 10, 260, 35});
  ASSERT_TRUE(page.Bind(static_cast<IDtmControl*>(control.get()),
                        ItemNode(L"Commissioned", L"", L"yyyy-MM-dd HH:mm").get()));
  page.Feed(static_cast<IDtmControl*>(control.get()), com::Variant::R8(45000.75));
  com::ComPtr<com::MemoryPropertyBag> bag;
  SavedBag(control.get(), bag);
  const auto value = bag->Get(L"idtmdatacontrol_value");
  ASSERT_TRUE(value.has_value());
  EXPECT_EQ(std::wstring(value->raw().bstrVal), L"2023-03-15 18:00");

  // A stream without a value puts the default, which is no date: logged once.
  auto restored = Make<controls::DTMDateTimeControl>(RECT{10, 50, 260, 75});
  ASSERT_EQ(restored->Init(page.dtm.get()), S_OK);
  const std::size_t before = page.dtm->ErrorLines().size();
  auto empty = com::MakeObject<com::MemoryPropertyBag>();
  ASSERT_EQ(restored->Load(empty.get(), nullptr), S_OK);
  EXPECT_EQ(page.dtm->ErrorLines().size(), before + 1);
}

}  // namespace
}  // namespace entry_test
