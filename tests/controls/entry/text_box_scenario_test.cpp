// A text box's life on a page: restored from its stored stream, bound by the
// page host, fed a device value, edited by the user, refused by a validator,
// written, and shown to an observer.
#include <vector>

#include "controls/common/PropertyStream.h"
#include "controls/common/InputDriver.h"
#include "tests/controls/entry/entry_fixture.h"

namespace entry_test {
namespace {

using controls::DTMDataTextBox;

// The page's stored stream of a text box.
com::ComPtr<IStream> StoredTextBoxStream(const std::wstring& name, LONG dataMode) {
  auto stored = com::MakeObject<com::MemoryPropertyBag>();
  VARIANT v = com::Variant::Str(name).Detach();
  stored->Write(L"idtmdatacontrol_name", &v);
  VariantClear(&v);
  v = com::Variant::Str(L"").Detach();
  stored->Write(L"idtmdatacontrol_value", &v);
  VariantClear(&v);
  v = com::Variant::I2(1).Detach();
  stored->Write(L"alignment", &v);
  v = com::Variant::I4(0).Detach();
  stored->Write(L"texttype", &v);
  v = com::Variant::I4(dataMode).Detach();
  stored->Write(L"idtmcontrol_datamode", &v);
  std::vector<BYTE> stream;
  EXPECT_EQ(DtmControls::EncodePropertyStream(*stored, &stream), S_OK);
  return com::CreateMemoryStream(stream);
}

TEST_F(EntryTest, TextBoxFromStreamIsBoundFedEditedRefusedAndWritten) {
  PageHost page;
  page.dtm->strings = {{L"Insecure Value", L"Not read yet"}, {L"Value Changed", L"Changed, not written"}};
  page.dtm->validator = [](const std::wstring&, const std::wstring& text) -> std::optional<std::wstring> {
    if (text.find(L'7') != std::wstring::npos) return std::wstring(L"Value out of range");
    return std::nullopt;
  };

  // A box meant for online use only, on a page of an offline DTM.
  auto onlineOnly = Make<DTMDataTextBox>(RECT{10, 60, 260, 85});
  ASSERT_EQ(onlineOnly->Load(StoredTextBoxStream(L"PV_Status", DtmDataModeOnline).get()), S_OK);
  page.online = false;
  ASSERT_TRUE(page.Bind(static_cast<IDtmControl*>(onlineOnly.get()), ItemNode(L"PV_Status").get()));
  EXPECT_FALSE(onlineOnly->Enable());

  auto box = Make<DTMDataTextBox>(RECT{10, 10, 260, 35});
  ASSERT_EQ(box->Load(StoredTextBoxStream(L"PV_Value", DtmDataModeBoth).get()), S_OK);
  EXPECT_EQ(box->Name(), L"PV_Value");  // the stored data-control name names both
  EXPECT_EQ(box->Text1()->Alignment(), 1);
  EXPECT_EQ(box->TextType(), 0);

  page.online = true;
  ASSERT_TRUE(page.Bind(static_cast<IDtmControl*>(box.get()), ItemNode(L"PV_Value", L"PV_Help").get()));
  EXPECT_TRUE(box->Enable());
  EXPECT_EQ(box->StatusControl().Mode(), DtmStatusNotLoaded);
  EXPECT_EQ(box->StatusControl().Text(), L"Not read yet");
  EXPECT_EQ(box->StatusControl().Image()->Picture(), controls::StatusIconPicture(controls::StatusPicture::Question));

  // The host hands the value formatted for display with the item's edit format.
  page.Feed(static_cast<IDtmControl*>(box.get()), com::Variant::Str(L"12.500"), L"8.3f");
  EXPECT_EQ(box->EditFormat(), L"8.3f");
  EXPECT_EQ(box->Text1()->Text(), L"12.500");
  EXPECT_EQ(box->StatusControl().Mode(), DtmStatusGood);
  EXPECT_FALSE(box->Hot());

  // A fourth decimal does not fit the format: the text goes back.
  ASSERT_TRUE(controls::FocusOn(*box->Text1()));
  box->Text1()->SetSelStart(6);
  controls::TypeText(*box->Text1(), L"1");
  EXPECT_EQ(box->Text1()->Text(), L"12.500");
  EXPECT_FALSE(box->Hot());
  page.container->ClearCalls();

  controls::PressKey(*box->Text1(), controls::kKeyBack);
  EXPECT_EQ(box->Text1()->Text(), L"12.50");
  EXPECT_TRUE(box->Hot());
  EXPECT_EQ(box->Text1()->BackColor(), controls::kColorHot);
  EXPECT_EQ(box->StatusControl().Mode(), DtmStatusUserChanged);
  EXPECT_EQ(box->StatusControl().Text(), L"Changed, not written");
  EXPECT_EQ(page.container->UserValueChangedCalls(), std::vector<std::wstring>{L"PV_Value"});

  controls::TypeText(*box->Text1(), L"7");
  EXPECT_EQ(box->Text1()->Text(), L"12.507");
  // The host's check of the text comes at the next turn of the message loop.
  EXPECT_TRUE(box->CheckPending());
  platform::win::PumpPendingMessages();
  EXPECT_FALSE(box->CheckPending());
  EXPECT_EQ(box->StatusControl().Mode(), DtmStatusInvalidValue);
  EXPECT_EQ(box->StatusControl().Text(), L"Value out of range");
  EXPECT_TRUE(box->Hot());
  EXPECT_EQ(page.container->UserValueChangedCalls().size(), 2u);

  // The page writes what the user typed and clears the edit.
  EXPECT_EQ(page.Write(static_cast<IDtmControl*>(box.get())), std::optional<std::wstring>(L"12.507"));
  EXPECT_FALSE(box->Hot());
  EXPECT_EQ(box->StatusControl().Mode(), DtmStatusNone);
  EXPECT_EQ(box->Text1()->BackColor(), controls::kColorWindow);
  EXPECT_EQ(box->StatusControl().Image()->Picture(), nullptr);

  // An observer gets the box disabled when it is added and access 0 with every value.
  PageHost observerPage;
  observerPage.role = L"observer";
  auto watched = Make<DTMDataTextBox>(RECT{10, 110, 260, 135});
  ASSERT_TRUE(observerPage.Bind(static_cast<IDtmControl*>(watched.get()), ItemNode(L"PV_Value").get()));
  EXPECT_FALSE(watched->Enable());
  watched->PutAccess(DtmAccessReadWrite);
  observerPage.Feed(static_cast<IDtmControl*>(watched.get()), com::Variant::Str(L"3.25"));
  EXPECT_EQ(watched->Access(), DtmAccessReadOnly);
  EXPECT_FALSE(watched->Enable());
  EXPECT_EQ(watched->Text1()->Text(), L"3.25");
}

TEST_F(EntryTest, ActiveFalseKeepsInsecureStatusAndNoDefinition) {
  PageHost page;
  auto box = Make<DTMDataTextBox>(RECT{10, 10, 260, 35});
  box->PutActive(false);
  auto node = ItemNode(L"Tag", L"Tag_Help");
  ASSERT_TRUE(page.Bind(static_cast<IDtmControl*>(box.get()), node.get()));
  EXPECT_EQ(box->StatusControl().Mode(), DtmStatusNotLoaded);
  EXPECT_EQ(box->DataItemDef(), nullptr);
}

}  // namespace
}  // namespace entry_test
