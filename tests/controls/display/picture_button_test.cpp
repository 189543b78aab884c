// The picture button: the picture and function of the value's entry, the
// default picture, each image file read once, the click's launch, unsafe
// image names, restoring, and the drawn page.
#include <filesystem>
#include <string>
#include <vector>

#include "controls/common/InputDriver.h"
#include "controls/common/PropertyStream.h"
#include "controls/display/PictureButton.h"
#include "tests/controls/display/launch_fixture.h"
#include "tests/controls/lists/lists_fixture.h"
#include "platform/log.h"

namespace display_test {
namespace {

using DtmControls::Variant;
using lists_test::XmlElement;

// The centre colours of the pictures under data/images.
constexpr std::uint32_t kGood = 0x0000AA00;
// The picture's pixels keep red in the high byte, so this is RGB(220, 0, 0), the colour checked on
// the drawn page; RGB() itself keeps red in the low byte, and the two forms cannot be compared
// directly.
constexpr std::uint32_t kBad = 0x00DC0000;
constexpr std::uint32_t kUnknown = 0x00A0A0A0;

// Code 1 stands twice, with another picture and function each time, to show which entry wins.
// Quiet has no functionId and Off has 0, because a missing id and an id of 0 are handled
// differently.
const wchar_t kStatusLights[] =
    L"<enumeration defaultImage='status_unknown.png'>"
    L"<e name='Good' code='0' image='status_good.png' functionId='46'/>"
    L"<e name='Bad' code='1' image='status_good.png' functionId='10'/>"
    L"<e name='Bad' code='1' image='status_bad.png' functionId='1100'/>"
    L"<e name='Quiet' code='3' image='status_good.png'/>"
    L"<e name='Off' code='4' image='status_bad.png' functionId='0'/></enumeration>";

class PictureButtonTest : public LaunchTest {
 protected:
  com::ComPtr<controls::DTMDataPictureButton> Bound(RECT rect, const std::wstring& dataFolder,
                                                    const std::wstring& enumeration = kStatusLights) {
    // appData is set first, because the control asks the DTM object for the folder its images lie
    // under.
    dtm_->appData = dataFolder;
    auto button = Make<controls::DTMDataPictureButton>(rect);
    EXPECT_EQ(button->Init(dtm_.get()), S_OK);
    EXPECT_EQ(button->put_DtmContainer(container_.get()), S_OK);
    EXPECT_EQ(button->putref_EnumDataDef(XmlElement(enumeration).get()), S_OK);
    return button;
  }
  // The middle pixel is height / 2 rows down and width / 2 columns in, so 8 * 16 + 8 = 136 in a
  // picture of 16 by 16. 0xFFFFFFFF marks no picture; the colours above have a zero top byte and
  // cannot equal it.
  static std::uint32_t Centre(controls::DTMDataPictureButton& button) {
    const auto& picture = button.ImgIcon()->Picture();
    if (!picture) return 0xFFFFFFFF;
    return picture->pixels[static_cast<std::size_t>(picture->height / 2 * picture->width + picture->width / 2)];
  }
  static std::wstring SourceData() { return platform::Widen(std::string(DTM_SOURCE_DIR) + "/data"); }
};

struct PictureCase {
  const char* what;
  Variant value;
  std::uint32_t centre;
  LONG functionId;
};

// The cases run in order on one button, because the function carries over from case to case: 1100
// from code 1 survives the next three values until code 4 sets 0, and code 3 then keeps that 0.
// Values are matched to codes as text, so Long 0 finds code 0 but the text 01 does not find 1.
TEST_F(PictureButtonTest, ShowsTheEntrysPictureAndTakesItsFunction) {
  auto button = Bound(RECT{10, 10, 40, 40}, SourceData());
  const std::vector<PictureCase> cases = {
      {"code 0", Variant::Long(0), kGood, 46},
      {"same code twice: the later entry", Variant::Text(L"1"), kBad, 1100},
      {"no entry: default picture, function kept", Variant::Long(7), kUnknown, 1100},
      {"leading zero does not match", Variant::Text(L"01"), kUnknown, 1100},
      {"entry without functionId: function kept", Variant::Long(3), kGood, 1100},
      {"entry with functionId 0", Variant::Long(4), kBad, 0},
      {"entry without functionId keeps the 0", Variant::Long(3), kGood, 0},
  };
  for (const PictureCase& c : cases) {
    button->PutValue(c.value);
    EXPECT_EQ(Centre(*button), c.centre) << c.what;
    EXPECT_EQ(button->FunctionId(), c.functionId) << c.what;
  }
  EXPECT_TRUE(dtm_->ErrorLines().empty());
  EXPECT_TRUE(button->HasEnumData());
}

struct ClickCase {
  LONG launchType;
  LONG functionId;
  std::vector<std::wstring> calls;
};

// Types 0 to 2 launch with an id above 0; the ids 0 and -4 and the type 5 record nothing.
TEST_F(PictureButtonTest, ClickLaunchesTheMatchedFunctionEvenWhenDisabled) {
  const std::vector<ClickCase> cases = {
      {2, 46, {L"LaunchUI 46"}}, {1, 46, {L"Dialog 46"}}, {0, 46, {L"Open 46"}}, {2, 0, {}}, {2, -4, {}}, {5, 46, {}},
  };
  for (const ClickCase& c : cases) {
    auto button = Bound(RECT{10, 10, 40, 40}, SourceData());
    button->PutLaunchType(c.launchType);
    // The value comes before the id, since entry 0 brings its own function 46, which would
    // otherwise replace the id of the case.
    button->PutValue(Variant::Long(0));
    button->PutFunctionId(c.functionId);
    button->PutEnable(false);
    dtm_->calls.clear();
    controls::Click(*button->ImgIcon());
    EXPECT_EQ(dtm_->calls, c.calls) << "type " << c.launchType << " id " << c.functionId;
  }
}

TEST_F(PictureButtonTest, EachImageFileIsReadOnceUntilTheNextInit) {
  // The process id in the name keeps test runs at the same time out of each other's folder, which
  // is deleted in the middle of the test.
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("picture_button_" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder / "images");
  for (const char* name : {"status_good.png", "status_bad.png", "status_unknown.png"})
    std::filesystem::copy_file(std::filesystem::path(DTM_SOURCE_DIR) / "data" / "images" / name,
                               folder / "images" / name, std::filesystem::copy_options::overwrite_existing);
  auto button = Bound(RECT{10, 10, 40, 40}, platform::Widen(folder.string()));
  // Both pictures are shown once before the folder goes, so that they are held in memory when the
  // files are gone.
  button->PutValue(Variant::Long(0));
  button->PutValue(Variant::Long(1));
  std::filesystem::remove_all(folder);
  // Read before: shown again without the files.
  button->PutValue(Variant::Long(0));
  EXPECT_EQ(Centre(*button), kGood);
  button->PutValue(Variant::Long(1));
  EXPECT_EQ(Centre(*button), kBad);
  EXPECT_TRUE(dtm_->ErrorLines().empty());
  // Init reads them afresh: now the file is missing.
  ASSERT_EQ(button->Init(dtm_.get()), S_OK);
  button->PutValue(Variant::Long(0));
  EXPECT_EQ(Centre(*button), 0xFFFFFFFFu) << "no picture";
  ASSERT_FALSE(dtm_->ErrorLines().empty());
  EXPECT_EQ(dtm_->ErrorLines().back().rfind(L"Error on IDTMDataControl_Value ", 0), 0u);
}

// Buttons by the hundred show the same few files: each file is decoded
// once and its picture shared, not copied into every button.
TEST_F(PictureButtonTest, ButtonsShowingOneFileShareItsPicture) {
  auto first = Bound(RECT{10, 10, 40, 40}, SourceData());
  auto second = Bound(RECT{50, 10, 80, 40}, SourceData());
  first->PutValue(Variant::Long(0));
  second->PutValue(Variant::Long(0));
  ASSERT_NE(first->ImgIcon()->Picture(), nullptr);
  // This compares the pointers and not the pixels, so two equal copies would fail it.
  EXPECT_EQ(first->ImgIcon()->Picture(), second->ImgIcon()->Picture());
  // The second button must take another picture and leave the shared one unchanged, as the first
  // still shows it.
  second->PutValue(Variant::Long(1));
  EXPECT_EQ(Centre(*second), kBad);
  EXPECT_EQ(Centre(*first), kGood);
}

TEST_F(PictureButtonTest, ImageNamesLeadingOutOfTheImagesFolderAreRefused) {
  auto button = Bound(RECT{10, 10, 40, 40}, SourceData(),
                      L"<enumeration defaultImage='status_unknown.png'>"
                      L"<e name='Up' code='0' image='../images/status_good.png'/>"
                      L"<e name='Abs' code='1' image='/etc/passwd'/></enumeration>");
  for (LONG value : {0, 1}) {
    // The double keeps the lines of earlier values, so the count is taken anew each round: exactly
    // one line is added.
    const std::size_t before = dtm_->ErrorLines().size();
    button->PutValue(Variant::Long(value));
    EXPECT_EQ(dtm_->ErrorLines().size(), before + 1) << value;
    // The default picture is named but does not stand in for a refused one.
    EXPECT_EQ(Centre(*button), 0xFFFFFFFFu) << value;
  }
}

// A value whose picture cannot be shown (no entry and no default picture, or
// an entry naming no file) takes the previous picture away, and its failure is
// logged once however often the value comes again.
TEST_F(PictureButtonTest, AValueWithoutPictureClearsThePreviousOneAndLogsOnce) {
  auto button = Bound(RECT{10, 10, 40, 40}, SourceData(),
                      L"<enumeration><e name='Good' code='0' image='status_good.png'/>"
                      L"<e name='Lost' code='2' image='no_such_light.png'/></enumeration>");
  struct Step {
    LONG value;
    std::uint32_t centre;
    std::size_t errors;  // error lines so far
  };
  // Value 7 has no entry and there is no default picture: the first time is logged, the next 7 and
  // the 9 are not. Value 2 names a missing file and logs the second line. The last 7 logs again,
  // after a shown picture and another failure came between.
  const Step steps[] = {
      {0, kGood, 0},        {7, 0xFFFFFFFF, 1}, {7, 0xFFFFFFFF, 1}, {9, 0xFFFFFFFF, 1},
      {0, kGood, 1},        {2, 0xFFFFFFFF, 2}, {2, 0xFFFFFFFF, 2}, {0, kGood, 2},
      {7, 0xFFFFFFFF, 3},
  };
  for (const Step& step : steps) {
    button->PutValue(Variant::Long(step.value));
    EXPECT_EQ(Centre(*button), step.centre) << step.value;
    EXPECT_EQ(dtm_->ErrorLines().size(), step.errors) << step.value;
  }
  for (const auto& line : dtm_->ErrorLines()) EXPECT_EQ(line.rfind(L"Error on IDTMDataControl_Value 53", 0), 0u);
}

// The tooltip is built when the item definition is read back, once per
// read, over the control's own window only; putting the definition builds none.
TEST_F(PictureButtonTest, ReadingTheItemDefinitionBuildsOneTooltipOverTheControl) {
  dtm_->strings = {{L"Light_Help", L"State of the light"}};
  auto button = Bound(RECT{10, 10, 40, 40}, SourceData());
  ASSERT_EQ(button->putref_DataItemDef(XmlElement(L"<dataItem name='light' description='Light_Help'/>").get()), S_OK);
  EXPECT_EQ(button->TooltipWindow(), nullptr);
  ::SetFocus(button->OwnWindow().m_hWnd);
  // Without this check a focus that never arrived would let the next expectation pass for the
  // wrong reason.
  ASSERT_EQ(::GetFocus(), button->OwnWindow().m_hWnd);
  EXPECT_EQ(button->TooltipWindow(), nullptr) << "the focus builds none either";
  HWND earlier = nullptr;
  for (int read = 0; read < 2; ++read) {
    com::ComPtr<IDispatch> node;
    ASSERT_EQ(button->get_DataItemDef(node.Out()), S_OK);
    EXPECT_TRUE(node);
    const auto* tip = controls::TooltipWindowOf(button->TooltipWindow());
    ASSERT_NE(tip, nullptr);
    ASSERT_EQ(tip->Tools().size(), 1u);
    EXPECT_EQ(tip->Tools()[0].text, L"State of the light");
    // The tool's id is the window handle itself, which is how a tool covers a whole window.
    EXPECT_EQ(tip->Tools()[0].id, reinterpret_cast<UINT_PTR>(button->OwnWindow().m_hWnd));
    if (earlier != nullptr) {
      EXPECT_FALSE(::IsWindow(earlier)) << "the earlier tooltip window went";
    }
    earlier = button->TooltipWindow();
  }
}

// An enumeration without any attribute has no default image: a debug line
// says so and the empty name is taken.
TEST_F(PictureButtonTest, AnEnumerationWithoutAttributesLogsItsMissingDefaultImage) {
  const std::wstring debugLine = L"Failed to find defaultImage attribute;Assigning null to defaultImage";
  struct Case {
    const wchar_t* enumeration;
    bool logged;
  };
  // The second enumeration has no defaultImage either, yet its name attribute is enough to keep
  // the line away.
  const Case cases[] = {
      {L"<enumeration><e name='Good' code='0' image='status_good.png'/></enumeration>", true},
      {L"<enumeration name='lights'><e name='Good' code='0' image='status_good.png'/></enumeration>", false},
      {kStatusLights, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(platform::Narrow(c.enumeration));
    // The comparison adds 1 for each debug line with exactly this text. The log runs on over the
    // cases, so the difference around Bound is what counts.
    const auto logged = [&] {
      std::size_t n = 0;
      for (const auto& call : dtm_->LogCalls()) n += call.level == L"Debug" && call.text == debugLine;
      return n;
    };
    const std::size_t before = logged();
    auto button = Bound(RECT{10, 10, 40, 40}, SourceData(), c.enumeration);
    EXPECT_EQ(logged() - before, c.logged ? 1u : 0u);
  }
}

TEST_F(PictureButtonTest, BeforeAnEnumerationAValueChangesOnlyTheValue) {
  dtm_->appData = SourceData();
  auto button = Make<controls::DTMDataPictureButton>(RECT{10, 10, 40, 40});
  ASSERT_EQ(button->Init(dtm_.get()), S_OK);
  EXPECT_FALSE(button->HasEnumData());
  // Without entries there is nothing to look up: the value is kept, no picture is shown and no
  // error is logged.
  button->PutValue(Variant::Long(1));
  EXPECT_EQ(button->ImgIcon()->Picture(), nullptr);
  EXPECT_TRUE(dtm_->ErrorLines().empty());
  EXPECT_EQ(button->PreviousValue().ToText(), L"1");
  EXPECT_EQ(button->Value().ToText(), L"1");
  // Reading Value emptied the previous value, which had held the 1 just put.
  EXPECT_TRUE(button->PreviousValue().IsEmpty());

  // An enumeration without children: every value shows the default picture.
  ASSERT_EQ(button->putref_EnumDataDef(XmlElement(L"<enumeration defaultImage='status_bad.png'/>").get()), S_OK);
  EXPECT_FALSE(button->HasEnumData());
  button->PutValue(Variant::Long(0));
  EXPECT_EQ(Centre(*button), kBad);
}

TEST_F(PictureButtonTest, RestoredWithoutValueTakes101AndAccessDecidesEnabling) {
  auto stored = com::MakeObject<com::MemoryPropertyBag>();
  // A VARIANT holding a number owns no memory, so the detached one needs no clearing.
  VARIANT access = com::Variant::I4(0).Detach();
  stored->Write(L"idtmdatacontrol_access", &access);
  VARIANT type = com::Variant::I4(2).Detach();
  stored->Write(L"idtmcontrol_launchtype", &type);
  auto button = Make<controls::DTMDataPictureButton>(RECT{10, 10, 40, 40});
  ASSERT_EQ(button->Load(stored.get(), nullptr), S_OK);
  EXPECT_EQ(button->Value().ToText(), L"101");
  EXPECT_FALSE(button->Enable());
  EXPECT_EQ(button->LaunchType(), 2);

  button->PutFunctionId(46);
  auto bag = com::MakeObject<com::MemoryPropertyBag>();
  // The last TRUE asks for all properties, also those that still have their default.
  ASSERT_EQ(button->Save(bag.get(), TRUE, TRUE), S_OK);
  auto again = Make<controls::DTMDataPictureButton>(RECT{50, 10, 80, 40});
  ASSERT_EQ(again->Load(bag.get(), nullptr), S_OK);
  EXPECT_EQ(again->FunctionId(), 46);
  EXPECT_EQ(again->LaunchType(), 2);
}

TEST_F(PictureButtonTest, StatusLightsDrawnOnAPage) {
  std::vector<com::ComPtr<controls::DTMDataPictureButton>> lights;
  const LONG values[] = {0, 1, 9};
  // The lights are 26 pixels wide at a step of 30, so their left edges lie at 10, 40 and 70; value
  // 9 has no entry and takes the default.
  for (int i = 0; i < 3; ++i) {
    auto light = Bound(RECT{10 + i * 30, 10, 36 + i * 30, 36}, SourceData());
    entry_test::PageHost page;
    page.dtm = com::ComPtr<entry_test::EntryDtm>(dtm_.get());
    page.Feed(static_cast<IDtmControl*>(light.get()), com::Variant::I4(values[i]));
    // The vector's reference keeps the control alive until the page is drawn, after light has gone
    // out of scope.
    lights.push_back(light);
  }
  const platform::ui::Picture picture = platform::ui::RenderWindow(host_);
  ASSERT_TRUE(picture.SavePng(entry_test::PicturePath("picture_buttons.png")));
  // The points lie 8 pixels inside each light's corner, away from its edge.
  EXPECT_EQ(picture.Pixel(10 + 8, 10 + 8), RGB(0, 170, 0));
  EXPECT_EQ(picture.Pixel(40 + 8, 10 + 8), RGB(220, 0, 0));
  EXPECT_EQ(picture.Pixel(70 + 8, 10 + 8), RGB(160, 160, 160));
}

}  // namespace
}  // namespace display_test
