// The picture function button: the picture and function names of the
// value's entry, the default picture, entries that cannot match, the click's
// function call, the tooltip, restoring, and the drawn page.
#include <string>
#include <vector>

#include "controls/common/InputDriver.h"
#include "controls/common/PropertyStream.h"
#include "controls/display/LaunchControlClasses.h"
#include "controls/display/PictureFnButton.h"
#include "tests/controls/display/launch_fixture.h"
#include "tests/controls/lists/lists_fixture.h"
#include "platform/log.h"
#include "platform/win/window.h"

namespace display_test {
namespace {

using DtmControls::Variant;
using lists_test::XmlElement;

// The centre colours of the pictures under data/images.
constexpr std::uint32_t kGreen = 0x0000AA00;
constexpr std::uint32_t kRed = 0x00DC0000;
constexpr std::uint32_t kGrey = 0x00A0A0A0;
// The top byte is set here and zero in the colours above, so a missing picture cannot be taken for
// one of them.
constexpr std::uint32_t kNoPicture = 0xFFFFFFFF;

// Code 2 stands twice to show that the later entry wins, and HalfNames gives a module without a
// function to show that the names are taken only as a pair.
const wchar_t kSensorStates[] =
    L"<enumeration defaultImage='status_unknown.png'>"
    L"<e name='Ok' code='1' image='status_good.png' moduleName='Sensor' functionName='ShowOk'/>"
    L"<e name='Fault' code='2' image='status_good.png' moduleName='Sensor' functionName='First'/>"
    L"<e name='Fault' code='2' image='status_bad.png' moduleName='Sensor' functionName='Diagnose'/>"
    L"<e name='HalfNames' code='3' image='status_good.png' moduleName='Other'/>"
    L"</enumeration>";

class PictureFnButtonTest : public LaunchTest {
 protected:
  com::ComPtr<controls::DTMDataPictureFnButton> Bound(RECT rect, const std::wstring& enumeration = kSensorStates) {
    dtm_->appData = SourceData();
    auto button = Make<controls::DTMDataPictureFnButton>(rect);
    EXPECT_EQ(button->Init(dtm_.get()), S_OK);
    EXPECT_EQ(button->put_DtmContainer(container_.get()), S_OK);
    EXPECT_EQ(button->putref_EnumDataDef(XmlElement(enumeration).get()), S_OK);
    return button;
  }
  static std::uint32_t Centre(controls::DTMDataPictureFnButton& button) {
    const auto& picture = button.ImgIcon()->Picture();
    if (!picture) return kNoPicture;
    return picture->pixels[static_cast<std::size_t>(picture->height / 2 * picture->width + picture->width / 2)];
  }
  // An untouched pair gives the bar alone.
  static std::wstring Names(controls::DTMDataPictureFnButton& button) {
    return button.ModuleName() + L"|" + button.FunctionName();
  }
  static std::wstring SourceData() { return platform::Widen(std::string(DTM_SOURCE_DIR) + "/data"); }
};

struct FnPictureCase {
  const char* what;
  Variant value;
  std::uint32_t centre;
  std::wstring names;
};

// One button takes the values in turn, so names kept from an earlier value can be seen: code 3 has
// the module Other, but without a function name Sensor|Diagnose stays, and the values after it
// find no entry and keep it too.
TEST_F(PictureFnButtonTest, ShowsTheEntrysPictureAndTakesItsFunctionNames) {
  auto button = Bound(RECT{10, 10, 40, 40});
  const std::vector<FnPictureCase> cases = {
      {"code 1", Variant::Long(1), kGreen, L"Sensor|ShowOk"},
      {"same code twice: the later entry", Variant::Text(L"2"), kRed, L"Sensor|Diagnose"},
      {"only a module name: names kept", Variant::Long(3), kGreen, L"Sensor|Diagnose"},
      {"no entry: default picture, names kept", Variant::Long(9), kGrey, L"Sensor|Diagnose"},
      {"leading zero does not match", Variant::Text(L"02"), kGrey, L"Sensor|Diagnose"},
      {"empty value matches nothing", Variant::Text(L""), kGrey, L"Sensor|Diagnose"},
  };
  for (const FnPictureCase& c : cases) {
    button->PutValue(c.value);
    EXPECT_EQ(Centre(*button), c.centre) << c.what;
    EXPECT_EQ(Names(*button), c.names) << c.what;
  }
  EXPECT_TRUE(dtm_->ErrorLines().empty());
  EXPECT_TRUE(button->HasEnumData());
}

TEST_F(PictureFnButtonTest, ChildrenThatCannotMatchLeaveNoEmptyEntries) {
  auto button = Bound(RECT{10, 10, 40, 40},
                      L"<enumeration defaultImage='status_unknown.png'>"
                      L"<!-- states of the first sensor -->"
                      L"<e code='5' image='status_bad.png'/>"
                      L"<e name='NoCode' image='status_bad.png' moduleName='M' functionName='F'/>"
                      L"<e name='Ok' code='1' image='status_good.png' moduleName='Sensor' functionName='ShowOk'/>"
                      L"</enumeration>");
  ASSERT_TRUE(button->Entries().has_value());
  // Of the four children only the last is an entry: the comment, the child without a name and the
  // one without a code are left out.
  ASSERT_EQ(button->Entries()->size(), 1u);
  EXPECT_EQ((*button->Entries())[0].code.str(), L"1");
  // An empty value finds no empty entry: it shows the default picture and
  // leaves the function names alone.
  button->PutValue(Variant::Text(L""));
  // Had the child without a code become an entry with an empty code, the empty value would find
  // it, show red and take M|F.
  EXPECT_EQ(Centre(*button), kGrey);
  EXPECT_EQ(Names(*button), L"|");
  button->PutValue(Variant::Long(5));
  EXPECT_EQ(Centre(*button), kGrey) << "a child without name is no entry";
  button->PutValue(Variant::Long(1));
  EXPECT_EQ(Centre(*button), kGreen);
  EXPECT_EQ(Names(*button), L"Sensor|ShowOk");
  EXPECT_TRUE(dtm_->ErrorLines().empty());
}

TEST_F(PictureFnButtonTest, ClickCallsTheFunctionWhateverTheStateAndLogsFailures) {
  auto button = Bound(RECT{10, 10, 40, 40});
  // Empty names are called too.
  controls::Click(*button->ImgIcon());
  button->PutValue(Variant::Long(2));
  // Both the enable flag and the access are turned off; the click must call the function all the
  // same.
  button->PutEnable(false);
  button->PutAccess(0);
  EXPECT_FALSE(button->Enable());
  controls::Click(*button->ImgIcon());
  // The first click came before any value, so both names were empty: Call || is module, function
  // and data with nothing between the bars.
  EXPECT_EQ(dtm_->calls, (std::vector<std::wstring>{L"Call ||", L"Call Sensor|Diagnose|"}));
  EXPECT_TRUE(dtm_->ErrorLines().empty());

  // From here the double's calls fail, and the click turns that into a log line.
  dtm_->result = E_FAIL;
  controls::Click(*button->ImgIcon());
  ASSERT_FALSE(dtm_->ErrorLines().empty());
  EXPECT_EQ(dtm_->ErrorLines().back().rfind(L"Error on Image_Click", 0), 0u);

  // Without a DTM object nothing is called and nothing fails.
  auto unbound = Make<controls::DTMDataPictureFnButton>(RECT{50, 10, 80, 40});
  // The new button never had Init and so holds no DTM object. The list is cleared to show that its
  // click adds nothing.
  dtm_->calls.clear();
  controls::Click(*unbound->ImgIcon());
  EXPECT_TRUE(dtm_->calls.empty());
}

TEST_F(PictureFnButtonTest, TheEntryTableBeforeAndAfterValues) {
  dtm_->appData = SourceData();
  auto button = Make<controls::DTMDataPictureFnButton>(RECT{10, 10, 40, 40});
  ASSERT_EQ(button->Init(dtm_.get()), S_OK);
  // No table yet: HasEnumData fails, and a value is kept but only logged.
  EXPECT_THROW(button->HasEnumData(), DtmControls::RuntimeError);
  // The failed lookup is logged and not thrown to the caller, unlike HasEnumData, which throws
  // until there is a table; for an empty table it is false.
  button->PutValue(Variant::Long(1));
  EXPECT_EQ(button->Value().ToText(), L"1");
  ASSERT_EQ(dtm_->ErrorLines().size(), 1u);
  EXPECT_EQ(dtm_->ErrorLines()[0].rfind(L"Error on IDTMDataControl_Value ", 0), 0u);

  // A table set after the value changes the picture only at the next value.
  ASSERT_EQ(button->putref_EnumDataDef(XmlElement(kSensorStates).get()), S_OK);
  EXPECT_EQ(Centre(*button), kNoPicture);
  // The same value again is not skipped as unchanged; it is looked up in the table now present.
  button->PutValue(Variant::Long(1));
  EXPECT_EQ(Centre(*button), kGreen);

  // A node of another name sets the default picture but keeps the table.
  ASSERT_EQ(button->putref_EnumDataDef(XmlElement(L"<states defaultImage='status_bad.png'/>").get()), S_OK);
  EXPECT_EQ(button->DefaultImage(), L"status_bad.png");
  EXPECT_TRUE(button->HasEnumData());
  // 7 has no entry and shows the new red default, while the entries from before remain.
  button->PutValue(Variant::Long(7));
  EXPECT_EQ(Centre(*button), kRed);

  // An enumeration without children, or with none that can match, gives an
  // empty table: every value shows the default picture.
  for (const wchar_t* empty : {L"<enumeration defaultImage='status_unknown.png'/>",
                               L"<enumeration defaultImage='status_unknown.png'><!-- none --><e name='x'/></enumeration>"}) {
    // A table with an entry is put first in each round. Without it an empty table left from the
    // round before could hide an enumeration that changed nothing.
    ASSERT_EQ(button->putref_EnumDataDef(XmlElement(L"<enumeration defaultImage='status_bad.png'>"
                                                    L"<e name='Ok' code='1' image='status_good.png'/></enumeration>")
                                             .get()),
              S_OK);
    EXPECT_TRUE(button->HasEnumData());
    ASSERT_EQ(button->putref_EnumDataDef(XmlElement(empty).get()), S_OK);
    EXPECT_FALSE(button->HasEnumData()) << platform::Narrow(empty);
    // 1 was a code of the table just replaced; grey shows that its entry is gone and that the new
    // default is used.
    button->PutValue(Variant::Long(1));
    EXPECT_EQ(Centre(*button), kGrey) << platform::Narrow(empty);
  }
}

TEST_F(PictureFnButtonTest, InitNeedsADtmObjectAndReadsTheImageFolder) {
  auto button = Make<controls::DTMDataPictureFnButton>(RECT{10, 10, 40, 40});
  EXPECT_TRUE(FAILED(button->Init(nullptr)));
  EXPECT_EQ(button->ImageFolder(), L"");
  dtm_->appData = SourceData();
  ASSERT_EQ(button->Init(dtm_.get()), S_OK);
  // The folder is the application data path as it stands; the images part is not in it.
  EXPECT_EQ(button->ImageFolder(), SourceData());
  // Image names that lead out of the images folder are refused.
  ASSERT_EQ(button->putref_EnumDataDef(XmlElement(L"<enumeration defaultImage='../images/status_bad.png'>"
                                                  L"<e name='Abs' code='1' image='/etc/passwd'/></enumeration>")
                                           .get()),
            S_OK);
  // 1 finds the entry with the refused name, 2 finds none and gets the default, whose name is
  // refused as well. Each path logs one line and shows no picture.
  for (LONG value : {1, 2}) {
    const std::size_t before = dtm_->ErrorLines().size();
    button->PutValue(Variant::Long(value));
    EXPECT_EQ(dtm_->ErrorLines().size(), before + 1) << value;
    EXPECT_EQ(Centre(*button), kNoPicture) << value;
  }
}

TEST_F(PictureFnButtonTest, ReadingTheItemDefinitionKeepsOneTooltipWithTheDescription) {
  dtm_->strings = {{L"Sensor_State_Help", L"State of the sensor"}};
  auto button = Bound(RECT{10, 10, 40, 40});
  ASSERT_EQ(button->putref_DataItemDef(XmlElement(L"<dataItem name='tb1_state' description='Sensor_State_Help'/>").get()),
            S_OK);
  EXPECT_EQ(button->TooltipWindow(), nullptr) << "set up by reading, not by putting";
  std::vector<HWND> windows;
  for (int i = 0; i < 3; ++i) {
    com::ComPtr<IDispatch> node;
    ASSERT_EQ(button->get_DataItemDef(node.Out()), S_OK);
    EXPECT_TRUE(node);
    windows.push_back(button->TooltipWindow());
  }
  const auto* tip = controls::TooltipWindowOf(windows.back());
  ASSERT_NE(tip, nullptr);
  ASSERT_EQ(tip->Tools().size(), 2u);
  EXPECT_EQ(tip->Tools()[0].text, L"State of the sensor");
  // The width is in pixels and the delay in milliseconds, so the tip wraps at 400 pixels and stays
  // for 10 seconds.
  EXPECT_EQ(tip->MaxTipWidth(), 400);
  EXPECT_EQ(tip->DelayTime(controls::TTDT_AUTOPOP), 10000);
  // i + 1 leaves out the last handle, which is the standing one. An earlier handle may equal it,
  // if the window was kept, but must not be another living window.
  for (std::size_t i = 0; i + 1 < windows.size(); ++i)
    EXPECT_FALSE(IsWindow(windows[i]) && windows[i] != windows.back()) << "an earlier tooltip window stands";
}

TEST_F(PictureFnButtonTest, RestoresAndSavesItsFunctionNames) {
  auto stored = com::MakeObject<com::MemoryPropertyBag>();
  // The names are written in lower, upper and mixed case; the load must find each of them.
  com::Variant module = com::Variant::Str(L"Sensor");
  stored->Write(L"idtmcontrol_modulename", module.get());
  com::Variant function = com::Variant::Str(L"Diagnose");
  stored->Write(L"IDTMCONTROL_FUNCTIONNAME", function.get());
  com::Variant name = com::Variant::Str(L"tb1_state");
  stored->Write(L"IDTMDataControl_Name", name.get());
  auto button = Make<controls::DTMDataPictureFnButton>(RECT{10, 10, 40, 40});
  ASSERT_EQ(button->Load(stored.get(), nullptr), S_OK);
  // The bag has no value, access, enable or active entry: 101, 2, enabled and active are what the
  // load gives in their place.
  EXPECT_EQ(button->Value().ToText(), L"101");
  EXPECT_EQ(button->Access(), 2);
  EXPECT_TRUE(button->Enable());
  EXPECT_TRUE(button->Active());
  EXPECT_EQ(button->Name(), L"tb1_state");
  EXPECT_EQ(Names(*button), L"Sensor|Diagnose");

  // Only the module changes, so the second load must bring the new module together with the
  // function of the first bag.
  button->PutModuleName(L"Block");
  button->PutAccess(0);
  auto bag = com::MakeObject<com::MemoryPropertyBag>();
  ASSERT_EQ(button->Save(bag.get(), TRUE, TRUE), S_OK);
  auto again = Make<controls::DTMDataPictureFnButton>(RECT{50, 10, 80, 40});
  ASSERT_EQ(again->Load(bag.get(), nullptr), S_OK);
  EXPECT_EQ(Names(*again), L"Block|Diagnose");
  EXPECT_EQ(again->Access(), 0);
  EXPECT_FALSE(again->Enable());
  EXPECT_EQ(again->Name(), L"tb1_state");
}

TEST_F(PictureFnButtonTest, TheLibraryServesBothLaunchControls) {
  for (const controls::EntryControlCreator& creator : controls::LaunchControlCreators()) {
    // Each creator is asked for IDTMDataControl, and the object must also answer for
    // IDTMEnumeration.
    com::ComPtr<IDTMDataControl> data;
    ASSERT_EQ(creator.create(uuidof<IDTMDataControl>(), data.OutVoid()), S_OK) << platform::Narrow(creator.name);
    com::ComPtr<IDTMEnumeration> enumeration;
    EXPECT_EQ(data->QueryInterface(uuidof<IDTMEnumeration>(), enumeration.OutVoid()), S_OK);
  }
  // A loop over an empty list would pass without a check; the count rules that out.
  EXPECT_EQ(controls::LaunchControlCreators().size(), 2u);
}

TEST_F(PictureFnButtonTest, SensorStatesDrawnOnAPage) {
  std::vector<com::ComPtr<controls::DTMDataPictureFnButton>> states;
  const LONG values[] = {1, 2, 9};
  for (int i = 0; i < 3; ++i) {
    // Steps of 30 pixels with a width of 26 leave a gap of 4 between the buttons; 9 has no entry
    // and shows the default.
    auto state = Bound(RECT{10 + i * 30, 10, 36 + i * 30, 36});
    entry_test::PageHost page;
    page.dtm = com::ComPtr<entry_test::EntryDtm>(dtm_.get());
    page.Feed(static_cast<IDtmControl*>(state.get()), com::Variant::I4(values[i]));
    // The vector holds a reference to each control past the end of its round, so it is still there
    // to be drawn.
    states.push_back(state);
  }
  const platform::ui::Picture picture = platform::ui::RenderWindow(host_);
  ASSERT_TRUE(picture.SavePng(entry_test::PicturePath("picture_fn_buttons.png")));
  // The checked point is 8 pixels in from each button's left and top, so the second is read at 48,
  // 18.
  EXPECT_EQ(picture.Pixel(10 + 8, 10 + 8), RGB(0, 170, 0));
  EXPECT_EQ(picture.Pixel(40 + 8, 10 + 8), RGB(220, 0, 0));
  EXPECT_EQ(picture.Pixel(70 + 8, 10 + 8), RGB(160, 160, 160));
}

}  // namespace
}  // namespace display_test
