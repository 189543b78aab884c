// The font of the data controls that pass it to their edit element: a font
// object put draws the element, comes back as the same object, is stored
// with the control and restored from its stream; an unset mouse icon does
// not stop the stream.
#include <functional>
#include <string>
#include <vector>

#include "controls/common/PropertyStream.h"
#include "controls/common/StdFont.h"
#include "tests/controls/lists/lists_fixture.h"

namespace lists_test {
namespace {

using DtmControls::Variant;

class ControlFontTest : public ListsTest {
 protected:
  template <class T>
  void Check(const char* what, const std::function<controls::Constituent*(T&)>& element,
             const std::function<void(T&)>& extra = {}) {
    auto control = Make<T>(RECT{10, 10, 200, 34});
    auto font = DtmControls::MakeStdFont(DtmControls::FontDescription{L"Arial", 140000, 700, 0, 0});
    T::Table().Put(*control, L"Font", Variant(com::Variant::Unknown(font.get())));
    EXPECT_EQ(T::Table().Get(*control, L"Font").raw().punkVal, static_cast<IUnknown*>(font.get())) << what;
    LOGFONTW drawn{};
    ASSERT_NE(GetObjectW(element(*control)->Font(), sizeof drawn, &drawn), 0) << what;
    EXPECT_EQ(std::wstring(drawn.lfFaceName), L"Arial") << what;
    EXPECT_GE(drawn.lfWeight, 700) << what;
    if (extra) extra(*control);

    auto stream = com::CreateMemoryStream();
    ASSERT_EQ(control->Save(stream.get(), TRUE), S_OK) << what;
    std::vector<BYTE> bytes;
    ASSERT_EQ(com::GetMemoryStreamBytes(stream.get(), &bytes), S_OK);
    auto again = Make<T>(RECT{10, 40, 200, 64});
    ASSERT_EQ(again->Load(com::CreateMemoryStream(bytes).get()), S_OK) << what;
    DtmControls::FontDescription restored;
    ASSERT_TRUE(DtmControls::FontOfVariant(T::Table().Get(*again, L"Font").raw(), &restored)) << what;
    EXPECT_EQ(restored.name, L"Arial") << what;
    EXPECT_EQ(restored.sizeTenThousandths, 140000) << what;
    ASSERT_NE(GetObjectW(element(*again)->Font(), sizeof drawn, &drawn), 0) << what;
    EXPECT_EQ(std::wstring(drawn.lfFaceName), L"Arial") << what << ": restored font drawn";
  }
};

TEST_F(ControlFontTest, TheFontPassesToTheElementAndGoesRoundTheStream) {
  Check<controls::DTMDataTextBox>("text box", [](controls::DTMDataTextBox& c) { return c.Text1(); });
  Check<controls::DTMDataCheckBox>("check box", [](controls::DTMDataCheckBox& c) { return c.EditElement(); },
                                   [](controls::DTMDataCheckBox& c) {
                                     controls::DTMDataCheckBox::Table().Put(c, L"FontItalic", Variant::Boolean(true));
                                     LOGFONTW drawn{};
                                     GetObjectW(c.EditElement()->Font(), sizeof drawn, &drawn);
                                     EXPECT_NE(drawn.lfItalic, 0) << "a part of the font changes the drawing";
                                   });
  Check<controls::DTMDataComboBox>("combo box", [](controls::DTMDataComboBox& c) { return c.ListPart(); });
  Check<controls::DTMListControl>("list", [](controls::DTMListControl& c) { return c.ListPart(); });
  Check<controls::DTMDataComboBox2>("combo box with caption",
                                    [](controls::DTMDataComboBox2& c) { return c.ListPart(); });
}

// The combo box with caption: a Font put reaches the list part and the
// caption; a stored font is restored on the list part alone, and the caption
// keeps the font it was made with.
TEST_F(ControlFontTest, TheCaptionTakesAFontPutButNotTheStoredOne) {
  using Combo = controls::DTMDataComboBox2;
  auto face = [](HFONT font) {
    LOGFONTW drawn{};
    GetObjectW(font, sizeof drawn, &drawn);
    return std::wstring(drawn.lfFaceName);
  };
  auto control = Make<Combo>(RECT{10, 10, 200, 34});
  const std::wstring madeWith = face(control->Caption()->Font());
  ASSERT_NE(madeWith, L"Arial");
  auto font = DtmControls::MakeStdFont(DtmControls::FontDescription{L"Arial", 140000, 700, 0, 0});
  Combo::Table().Put(*control, L"Font", Variant(com::Variant::Unknown(font.get())));
  EXPECT_EQ(face(control->ListPart()->Font()), L"Arial");
  EXPECT_EQ(face(control->Caption()->Font()), L"Arial");

  auto stream = com::CreateMemoryStream();
  ASSERT_EQ(control->Save(stream.get(), TRUE), S_OK);
  std::vector<BYTE> bytes;
  ASSERT_EQ(com::GetMemoryStreamBytes(stream.get(), &bytes), S_OK);
  auto restored = Make<Combo>(RECT{10, 40, 200, 64});
  ASSERT_EQ(restored->Load(com::CreateMemoryStream(bytes).get()), S_OK);
  EXPECT_EQ(face(restored->ListPart()->Font()), L"Arial");
  EXPECT_EQ(face(restored->Caption()->Font()), madeWith);
}

}  // namespace
}  // namespace lists_test
