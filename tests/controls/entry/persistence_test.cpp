// Saving a data control's properties and restoring them into a new one.
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "controls/common/PropertyStream.h"
#include "controls/entry/DTMDataComboBox.h"
#include "controls/entry/DTMDataComboBox2.h"
#include "controls/entry/DTMListControl.h"
#include "tests/controls/entry/entry_fixture.h"

namespace entry_test {
namespace {

// The caller's pointer owns the bag, and the returned raw pointer is only borrowed from it. A bag
// the caller held before is replaced.
com::MemoryPropertyBag* SavedBag(IPersistPropertyBag* control, com::ComPtr<com::MemoryPropertyBag>& bag) {
  bag = com::MakeObject<com::MemoryPropertyBag>();
  // The flags ask to clear the dirty state and to save all properties; the text box test shows
  // that defaults are left out even so.
  EXPECT_EQ(control->Save(bag.get(), TRUE, TRUE), S_OK);
  return bag.get();
}

// Sets properties away from their defaults, checks which of them reach the bag, then sends that
// bag through the stream encoding into a second box.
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
  // The text type was set to 0 and is still stored, so 0 is not its default.
  EXPECT_TRUE(bag->Contains(L"texttype"));

  // The stream the page keeps restores an equal box.
  std::vector<BYTE> stream;
  // The bag is encoded here by the helper, not by the box's own stream Save, so this also checks
  // that Load reads what the encoder writes.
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

// Only enable = false is stored, yet the box ends up enabled: the access is read later, and its
// default overrides the stored flag. In the test above both stored values agree, so the order does
// not show there.
TEST_F(EntryTest, AccessReadAfterEnableDecidesRestoredEnabling) {
  auto stored = com::MakeObject<com::MemoryPropertyBag>();
  // Detach hands over a plain VARIANT that nobody clears; a boolean owns no memory, so nothing is
  // left to free.
  VARIANT v = com::Variant::Bool(false).Detach();
  stored->Write(L"idtmcontrol_enable", &v);
  auto box = Make<controls::DTMDataTextBox>(RECT{10, 10, 260, 35});
  ASSERT_EQ(box->Load(stored.get(), nullptr), S_OK);
  EXPECT_TRUE(box->Enable());
  // Without a stored value the box shows the default text of its stream.
  EXPECT_EQ(box->Text1()->Text(), L"");
}

// The state goes straight from one box's bag into another box, without the stream in between.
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
  // The type is checked along with the number, because iVal is the union member that belongs to
  // VT_I2.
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
  // The stored text follows the item's pattern, so 45000.75 is saved as 2023-03-15 18:00 and not
  // as a number.
  EXPECT_EQ(std::wstring(value->raw().bstrVal), L"2023-03-15 18:00");

  // A stream without a value puts the default, which is no date: logged once.
  auto restored = Make<controls::DTMDateTimeControl>(RECT{10, 50, 260, 75});
  // The new control gets the same DTM object but no item, so that its error lands in the log
  // counted here.
  ASSERT_EQ(restored->Init(page.dtm.get()), S_OK);
  // Taken after Init, so only lines added by Load count, whatever the first control logged.
  const std::size_t before = page.dtm->ErrorLines().size();
  auto empty = com::MakeObject<com::MemoryPropertyBag>();
  // Load still succeeds; the unusable default shows up only in the log.
  ASSERT_EQ(restored->Load(empty.get(), nullptr), S_OK);
  EXPECT_EQ(page.dtm->ErrorLines().size(), before + 1);
}

// Gives one unambiguous IUnknown for a control with several interface bases. No reference is
// added, so the caller must keep the control alive.
template <class Control>
IUnknown* Unknown(Control* control) {
  return static_cast<IPersistStreamInit*>(control);
}

// The two forms a control is saved in: a container's property bag and the
// property stream.
std::vector<BYTE> SavedStream(IUnknown* control) {
  com::ComPtr<IPersistStreamInit> persist;
  // EXPECT rather than ASSERT, since ASSERT can only be used in functions that return void.
  EXPECT_EQ(control->QueryInterface(uuidof<IPersistStreamInit>(), persist.OutVoid()), S_OK);
  auto stream = com::CreateMemoryStream();
  EXPECT_EQ(persist->Save(stream.get(), TRUE), S_OK);
  std::vector<BYTE> bytes;
  EXPECT_EQ(com::GetMemoryStreamBytes(stream.get(), &bytes), S_OK);
  return bytes;
}
// Returns the result of Load instead of checking it, so the caller can assert it with the name of
// its case.
HRESULT LoadStream(IUnknown* control, const std::vector<BYTE>& bytes) {
  com::ComPtr<IPersistStreamInit> persist;
  EXPECT_EQ(control->QueryInterface(uuidof<IPersistStreamInit>(), persist.OutVoid()), S_OK);
  // Each load wraps the bytes in a new stream, so one saved vector can be loaded several times.
  return persist->Load(com::CreateMemoryStream(bytes).get());
}
// Unlike the two-argument overload, this one asks any control for the interface and returns a bag
// that the caller owns.
com::ComPtr<com::MemoryPropertyBag> SavedBag(IUnknown* control) {
  com::ComPtr<IPersistPropertyBag> persist;
  EXPECT_EQ(control->QueryInterface(uuidof<IPersistPropertyBag>(), persist.OutVoid()), S_OK);
  auto bag = com::MakeObject<com::MemoryPropertyBag>();
  EXPECT_EQ(persist->Save(bag.get(), TRUE, TRUE), S_OK);
  return bag;
}
// No error log is passed; a failure shows only in the returned result.
HRESULT LoadBag(IUnknown* control, com::MemoryPropertyBag* bag) {
  com::ComPtr<IPersistPropertyBag> persist;
  EXPECT_EQ(control->QueryInterface(uuidof<IPersistPropertyBag>(), persist.OutVoid()), S_OK);
  return persist->Load(bag, nullptr);
}

// Saved with a selection and loaded again, several times over, in either
// form: the text stays as it was (the stored selected text is not inserted
// again) and the selection comes back; a text holding NULs keeps its whole
// length.
TEST_F(EntryTest, TextBoxKeepsTextAndSelectionOverRepeatedSaveAndLoad) {
  // The NUL case is six characters long: 1, 2, NUL, 3, 4, NUL. Its literal is split because \0
  // followed by 34 would be read as a single octal escape. Start 1 and length 3 select 2, NUL and
  // 3.
  const struct {
    const char* what;
    std::wstring text;
    int selStart;
    int selLength;
  } cases[] = {
      {"1234 with 23 selected", L"1234", 1, 2},
      {"everything selected", L"abc", 0, 3},
      {"caret only", L"abc", 2, 0},
      {"NULs inside, selected across one", std::wstring(L"12\0" L"34\0", 6), 1, 3},
      {"a NUL alone", std::wstring(1, L'\0'), 0, 1},
  };
  // The flag picks the form for all three rounds; bag and stream are not mixed in this test.
  for (const bool asStream : {false, true}) {
    for (const auto& c : cases) {
      const std::string what = std::string(c.what) + (asStream ? " (stream)" : " (bag)");
      auto box = Make<controls::DTMDataTextBox>(RECT{10, 10, 260, 35});
      box->Text1()->SetText(c.text);
      box->Text1()->SetSelStart(c.selStart);
      box->Text1()->SetSelLength(c.selLength);
      com::ComPtr<controls::DTMDataTextBox> current = box;
      // Each round loads what the previous round's box saved, so text that grew or a selection
      // that moved in one load would be carried on and show up in the next.
      for (int round = 1; round <= 3; ++round) {
        auto next = Make<controls::DTMDataTextBox>(RECT{10, 50, 260, 75});
        if (asStream) {
          ASSERT_EQ(LoadStream(Unknown(next.get()), SavedStream(Unknown(current.get()))), S_OK) << what;
        } else {
          ASSERT_EQ(LoadBag(Unknown(next.get()), SavedBag(Unknown(current.get())).get()), S_OK) << what;
        }
        EXPECT_EQ(next->Text1()->Text(), c.text) << what << ", round " << round;
        EXPECT_EQ(next->Text1()->SelStart(), c.selStart) << what << ", round " << round;
        EXPECT_EQ(next->Text1()->SelLength(), c.selLength) << what << ", round " << round;
        current = next;
      }
    }
  }
}

// What a data control holds from a container's bag (a device value kept as
// its previous value: a float, double, date and so on; the text box's
// LinkTopic put as a number) is saved to a stream, and every value comes
// back unchanged over bag -> stream -> bag and stream -> bag -> stream.
TEST_F(EntryTest, HeldValuesSurviveBagToStreamAndBack) {
  using Maker = std::function<com::ComPtr<IUnknown>()>;
  const RECT r{10, 10, 260, 35};
  // Hides the control class behind IUnknown, so the loops below reach each control only through
  // QueryInterface.
  auto as = [](auto control) { return com::ComPtr<IUnknown>(Unknown(control.get())); };
  // The linkTopic flag marks the controls that also get the LinkTopic property; only the two text
  // boxes do.
  const struct {
    const char* name;
    Maker make;
    bool linkTopic;
  } controlClasses[] = {
      {"text box", [&] { return as(Make<controls::DTMDataTextBox>(r)); }, true},
      {"multi-line text box", [&] { return as(Make<controls::DTMDataMultiLnTextBox>(r)); }, true},
      {"combo box", [&] { return as(Make<controls::DTMDataComboBox>(r)); }, false},
      {"combo box with caption", [&] { return as(Make<controls::DTMDataComboBox2>(r)); }, false},
      {"list", [&] { return as(Make<controls::DTMListControl>(r)); }, false},
      {"check box", [&] { return as(Make<controls::DTMDataCheckBox>(r)); }, false},
      {"date-time control", [&] { return as(Make<controls::DTMDateTimeControl>(r)); }, false},
  };
  using com::Variant;
  // Covers types that a detour through text or a narrower number would damage: 1LL << 40 does not
  // fit in 32 bits, null is not an empty text, and the last text has length 3 with a NUL in the
  // middle.
  const struct {
    const char* what;
    Variant value;
  } values[] = {
      {"float", Variant::R4(21.5f)},
      {"double", Variant::R8(-273.15)},
      {"double NaN", Variant::R8(std::numeric_limits<double>::quiet_NaN())},
      {"date", Variant::Date(45000.75)},
      {"64-bit", Variant::I8(1LL << 40)},
      {"byte", Variant::UI1(7)},
      {"null", Variant::Null()},
      {"text with a NUL", Variant::Str(std::wstring(L"a\0b", 3))},
  };
  for (const auto& control : controlClasses) {
    for (const auto& v : values) {
      const std::string what = std::string(control.name) + ", " + v.what;
      // A new bag for each pair, holding just the previous value and, for text boxes, the
      // LinkTopic, so nothing carries over from another case.
      auto given = com::MakeObject<com::MemoryPropertyBag>();
      given->Write(L"IDTMDataControl_PreviousValue", v.value.get());
      if (control.linkTopic) given->Write(L"LinkTopic", v.value.get());
      auto first = control.make();
      ASSERT_EQ(LoadBag(first.get(), given.get()), S_OK) << what;
      // bag -> stream -> bag
      const auto saved = SavedBag(first.get());
      // Without this check, a control that dropped the value on load would pass the comparisons
      // below, as both sides would lack it.
      ASSERT_TRUE(saved->Contains(L"IDTMDataControl_PreviousValue")) << what;
      std::vector<BYTE> stream;
      std::string error;
      ASSERT_EQ(DtmControls::EncodePropertyStream(*saved, &stream, &error), S_OK) << what << ": " << error;
      // The control's own stream must match the encoded bag byte for byte. Comparing bytes also
      // works for the NaN, which is not equal to itself as a number.
      EXPECT_EQ(SavedStream(first.get()), stream) << what;
      auto second = control.make();
      ASSERT_EQ(LoadStream(second.get(), stream), S_OK) << what;
      const auto again = SavedBag(second.get());
      std::string difference;
      // Compares the bag saved before the stream with the one saved after it; the difference text
      // names what changed if they do not match.
      EXPECT_TRUE(DtmControls::SameStoredBag(*saved, *again, &difference)) << what << ": " << difference;
      // stream -> bag -> stream
      auto third = control.make();
      ASSERT_EQ(LoadBag(third.get(), again.get()), S_OK) << what;
      // Closes the other circle: the third control was loaded from the bag that came out of the
      // stream, and must save the very same bytes.
      EXPECT_EQ(SavedStream(third.get()), stream) << what;
    }
  }
}

}  // namespace
}  // namespace entry_test
