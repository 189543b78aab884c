// The launch and function buttons: what a click calls, the caption and
// tooltip keys they keep and save, layout, enabling and the drawn buttons.
#include <string>
#include <vector>

#include "controls/common/InputDriver.h"
#include "controls/common/DataControlBase.h"
#include "controls/common/PropertyStream.h"
#include "controls/common/StdFont.h"
#include "controls/display/LaunchButton.h"
#include "tests/controls/display/launch_fixture.h"

namespace display_test {
namespace {

// One button setting and the calls the DTM object must record for a single click. An empty list
// means the click reaches nothing.
struct LaunchCase {
  LONG launchType;
  LONG functionId;
  std::vector<std::wstring> calls;
};

TEST_F(LaunchTest, ClickLaunchesTheFunctionByLaunchType) {
  // Types 0, 1 and 2 select three different calls, each given the function id. Values outside that
  // range, 3 and -1, do nothing, and the check after the loop shows that they log no error either.
  const std::vector<LaunchCase> cases = {
      {0, 38, {L"Open 38"}},
      {1, 0, {L"Dialog 0"}},
      {2, 5000, {L"LaunchUI 5000"}},
      {3, 38, {}},
      {-1, 38, {}},
  };
  for (const LaunchCase& c : cases) {
    auto button = Make<controls::DTMLaunchButton>(RECT{10, 10, 200, 40});
    ASSERT_EQ(button->Init(dtm_.get()), S_OK);
    ASSERT_EQ(button->put_DtmContainer(container_.get()), S_OK);
    button->PutFunctionId(c.functionId);
    button->PutLaunchType(c.launchType);
    // The cases share one DTM object, so the record is emptied just before the click. What is
    // compared then comes from this click alone.
    dtm_->calls.clear();
    controls::Click(*button->Command1());
    EXPECT_EQ(dtm_->calls, c.calls) << "launch type " << c.launchType;
  }
  EXPECT_TRUE(dtm_->ErrorLines().empty());
}

TEST_F(LaunchTest, FailedOrImpossibleLaunchIsLoggedNotRaised) {
  auto button = Make<controls::DTMLaunchButton>(RECT{10, 10, 200, 40});
  ASSERT_EQ(button->Init(dtm_.get()), S_OK);
  // Type 2 needs the container, which this button was not given. The failure must end in the log,
  // because an exception could not sensibly leave a click handler.
  button->PutLaunchType(2);  // no container set
  controls::Click(*button->Command1());
  EXPECT_TRUE(LoggedError(L"Error on Command1_Click"));
  dtm_->result = E_FAIL;
  button->PutLaunchType(0);
  // The log already holds the line from the missing container, so the next check counts from here
  // and expects one line more.
  const std::size_t before = dtm_->ErrorLines().size();
  controls::Click(*button->Command1());
  // The single entry also shows that the earlier click with type 2 got no call through. The id is
  // 0 because none was set.
  EXPECT_EQ(dtm_->calls, std::vector<std::wstring>{L"Open 0"});
  EXPECT_EQ(dtm_->ErrorLines().size(), before + 1);
  // A disabled button gives no click.
  button->PutEnable(false);
  EXPECT_FALSE(button->Enable());
  controls::Click(*button->Command1());
  // The record still holds the one earlier call, so the click on the disabled button was ignored.
  EXPECT_EQ(dtm_->calls.size(), 1u);
}

TEST_F(LaunchTest, CaptionAndTooltipKeysAreKeptAndSaved) {
  dtm_->strings = {{L"Configure_Sensors_Label", L"Configure sensors"}, {L"Calibrate_help", L"Calibrate"}};
  auto button = Make<controls::DTMLaunchButton>(RECT{10, 10, 200, 40});
  // Set before the DTM object is known: localised at Init.
  button->PutCaption(L"Configure_Sensors_Label");
  button->PutToolTipText(L"Calibrate_help");
  ASSERT_EQ(button->Init(dtm_.get()), S_OK);
  EXPECT_EQ(button->Command1()->Caption(), L"Configure sensors");
  EXPECT_EQ(button->CaptionKey(), L"Configure_Sensors_Label");
  EXPECT_NE(button->TooltipWindow(), nullptr);

  auto bag = com::MakeObject<com::MemoryPropertyBag>();
  ASSERT_EQ(button->Save(bag.get(), TRUE, TRUE), S_OK);
  // The bag must hold the key and not the text on show. If "Configure sensors" were saved, the
  // button could not be translated when another language loads it.
  EXPECT_EQ(std::wstring(bag->Get(L"idtmcontrol_caption").value().raw().bstrVal), L"Configure_Sensors_Label");
  EXPECT_EQ(std::wstring(bag->Get(L"tooltiptext").value().raw().bstrVal), L"Calibrate_help");

  // Loaded under another language the saved button shows that language's text.
  auto other = com::MakeObject<LaunchDtm>();
  // Has no string for the tooltip key on purpose. The key must still be kept as loaded, as the
  // last ToolTipKey check shows.
  other->strings = {{L"Configure_Sensors_Label", L"Sensoren konfigurieren"}};
  auto again = Make<controls::DTMLaunchButton>(RECT{10, 50, 200, 80});
  ASSERT_EQ(again->Load(bag.get(), nullptr), S_OK);
  // Load came first here, so the caption key was already known when the DTM object arrived, the
  // same order as on a page being opened.
  ASSERT_EQ(again->Init(other.get()), S_OK);
  EXPECT_EQ(again->Command1()->Caption(), L"Sensoren konfigurieren");
  EXPECT_EQ(again->ToolTipKey(), L"Calibrate_help");

  // A key missing from the language file shows itself.
  again->PutCaption(L"No_Such_Key");
  EXPECT_EQ(again->Command1()->Caption(), L"No_Such_Key");
}

TEST_F(LaunchTest, StoredLaunchSettingsRestore) {
  auto button = Make<controls::DTMLaunchButton>(RECT{10, 10, 200, 40});
  button->PutName(L"Launch1");
  button->PutFunctionId(10100);
  button->PutLaunchType(1);
  button->PutDataMode(0);
  button->PutVisible(false);
  auto bag = com::MakeObject<com::MemoryPropertyBag>();
  ASSERT_EQ(button->Save(bag.get(), TRUE, TRUE), S_OK);
  auto again = Make<controls::DTMLaunchButton>(RECT{10, 50, 200, 80});
  ASSERT_EQ(again->Load(bag.get(), nullptr), S_OK);
  EXPECT_EQ(again->Name(), L"Launch1");
  EXPECT_EQ(again->FunctionId(), 10100);
  EXPECT_EQ(again->LaunchType(), 1);
  EXPECT_EQ(again->DataMode(), 0);
  // Visibility is held by the control and by its inner button, and loading has to restore both.
  EXPECT_FALSE(again->Visible());
  EXPECT_FALSE(again->Command1()->Visible());
}

TEST_F(LaunchTest, TooSmallSizesGrowToTheMinimum) {
  auto button = Make<controls::DTMLaunchButton>(RECT{10, 10, 200, 40});
  // 300 is below the minimum width and grows to 500 twips, rounded up to whole pixels. With 15
  // twips to a pixel that is 34 pixels, or 510 twips.
  button->ResizeTwips(300, 80);
  // 500 twips in whole pixels.
  EXPECT_GE(button->WidthTwips(), 500);
  EXPECT_LT(button->WidthTwips(), 500 + controls::kTwipsPerPixel);
  EXPECT_EQ(button->HeightTwips(), 150);
  // A height of 105 is kept although it is less than the 150 that 80 grew to above. The limit that
  // triggers growing is therefore lower than the height it grows to, and the two must not be
  // merged into one number.
  button->ResizeTwips(510, 105);
  EXPECT_EQ(button->WidthTwips(), 510);
  EXPECT_EQ(button->HeightTwips(), 105);
  // The inner button has to follow the control's width, or part of the control would not react to
  // clicks.
  EXPECT_EQ(controls::PixelsToTwips(platform::ui::WindowRectInParent(*button->Command1()).Width()), 510);
}

TEST_F(LaunchTest, FunctionButtonCallsTheNamedModuleFunction) {
  auto button = Make<controls::DTMFunctionButton>(RECT{10, 10, 200, 40});
  button->PutModuleName(L"DiagTools");
  button->PutFunctionName(L"RunSelfTest");
  button->PutFunctionData(L"quick");
  // Without a DTM object the click calls nothing (its logger has no DTM object to log through).
  controls::Click(*button->Command1());
  // The fixture's DTM object exists but was not handed to the button yet, so its record must stay
  // empty.
  EXPECT_TRUE(dtm_->calls.empty());
  ASSERT_EQ(button->Init(dtm_.get()), S_OK);
  controls::Click(*button->Command1());
  // The DTM object records module, function and data in this order, joined by bars.
  EXPECT_EQ(dtm_->calls, std::vector<std::wstring>{L"Call DiagTools|RunSelfTest|quick"});
  dtm_->result = E_FAIL;
  controls::Click(*button->Command1());
  EXPECT_TRUE(LoggedError(L"Error on Command1_Click"));

  // The plain caption is shown as given; the keyed one localised.
  dtm_->strings = {{L"Run_Label", L"Run self test"}};
  DtmControls::Variant shown = DtmControls::Variant::Text(L"Run_Label");
  // The Caption property is taken literally, even though a string for "Run_Label" exists by now.
  // PutCaption below treats the same text as a key and looks it up at once, since Init has already
  // run.
  controls::DTMFunctionButton::Table().Put(*button, L"Caption", shown);
  EXPECT_EQ(button->Command1()->Caption(), L"Run_Label");
  button->PutCaption(L"Run_Label");
  EXPECT_EQ(button->Command1()->Caption(), L"Run self test");

  auto bag = com::MakeObject<com::MemoryPropertyBag>();
  ASSERT_EQ(button->Save(bag.get(), TRUE, TRUE), S_OK);
  auto again = Make<controls::DTMFunctionButton>(RECT{10, 50, 200, 80});
  ASSERT_EQ(again->Load(bag.get(), nullptr), S_OK);
  EXPECT_EQ(again->ModuleName(), L"DiagTools");
  EXPECT_EQ(again->FunctionName(), L"RunSelfTest");
  EXPECT_EQ(again->FunctionData(), L"quick");
  // After the save the key comes back and not the translated text, as with the launch button.
  EXPECT_EQ(again->CaptionKey(), L"Run_Label");
}

TEST_F(LaunchTest, ButtonsPassTheirFontAndPointerToTheInnerButtonAndStoreThem) {
  using V = DtmControls::Variant;
  auto launch = Make<controls::DTMLaunchButton>(RECT{10, 10, 200, 40});
  auto& table = controls::DTMLaunchButton::Table();
  // Sizes are in ten-thousandths of a point, so 100000 means 10 points.
  auto font = DtmControls::MakeStdFont(DtmControls::FontDescription{L"Arial", 100000, 700, 0, 0});
  table.Put(*launch, L"Font", V(com::Variant::Unknown(font.get())));
  table.Put(*launch, L"MousePointer", V::Integer(11));
  table.Put(*launch, L"RightToLeft", V::Boolean(true));
  // A colour value with red C0, green FF and blue C0, a light green that differs clearly from a
  // usual button face.
  table.Put(*launch, L"BackColor", V::Long(0x00C0FFC0));
  EXPECT_EQ(launch->Command1()->BackColor(), 0x00C0FFC0u);
  LOGFONTW drawn{};
  ASSERT_NE(GetObjectW(launch->Command1()->Font(), sizeof drawn, &drawn), 0);
  EXPECT_EQ(std::wstring(drawn.lfFaceName), L"Arial");

  auto stream = com::CreateMemoryStream();
  ASSERT_EQ(launch->Save(stream.get(), TRUE), S_OK);
  std::vector<BYTE> bytes;
  // The bytes are copied out and put into a fresh stream, so the load starts at the beginning and
  // not where the save stopped.
  ASSERT_EQ(com::GetMemoryStreamBytes(stream.get(), &bytes), S_OK);
  auto again = Make<controls::DTMLaunchButton>(RECT{10, 50, 200, 80});
  ASSERT_EQ(again->Load(com::CreateMemoryStream(bytes).get()), S_OK);
  EXPECT_EQ(table.Get(*again, L"MousePointer").ToLong(), 11);
  EXPECT_TRUE(table.Get(*again, L"RightToLeft").ToBool());
  // Not set in this test, so it shows that a property left at its default reads true after the
  // round trip.
  EXPECT_TRUE(table.Get(*again, L"CausesValidation").ToBool());
  EXPECT_EQ(again->Command1()->BackColor(), 0x00C0FFC0u);
  // The structure still holds the font of the first button. The ASSERT makes sure it was filled
  // again, as otherwise the old name would pass the next check.
  ASSERT_NE(GetObjectW(again->Command1()->Font(), sizeof drawn, &drawn), 0);
  EXPECT_EQ(std::wstring(drawn.lfFaceName), L"Arial");
  EXPECT_GE(drawn.lfWeight, 700);
}

TEST_F(LaunchTest, TooltipsFollowVisibilityAndFocus) {
  auto launch = Make<controls::DTMLaunchButton>(RECT{10, 10, 200, 40});
  launch->PutToolTipText(L"Calibrate_help");
  launch->PutVisible(false);
  // The launch button builds its tooltip at Init if it is visible. This one is hidden at that
  // moment, so the building is put off.
  ASSERT_EQ(launch->Init(dtm_.get()), S_OK);
  EXPECT_EQ(launch->TooltipWindow(), nullptr) << "a hidden launch button gets no tooltip";
  launch->PutVisible(true);
  // Getting the focus is the second chance to build the tooltip. The ASSERT is needed because
  // without the focus the next check would say nothing.
  ASSERT_TRUE(controls::FocusOn(*launch->Command1()));
  EXPECT_NE(launch->TooltipWindow(), nullptr) << "built at the next focus";

  auto function = Make<controls::DTMFunctionButton>(RECT{10, 50, 200, 80});
  function->PutToolTipText(L"Run_help");
  function->PutVisible(false);
  ASSERT_EQ(function->Init(dtm_.get()), S_OK);
  EXPECT_EQ(function->TooltipWindow(), nullptr) << "not built at Init";
  // The function button differs in two ways: it waits for the focus even if Init has run, and it
  // does not look at its visibility then. Sharing one tooltip routine between the two classes
  // would break one of these tests.
  ASSERT_TRUE(controls::FocusOn(*function->Command1()));
  EXPECT_NE(function->TooltipWindow(), nullptr) << "built at the focus, hidden or not";
}

TEST_F(LaunchTest, ButtonsDrawnOnAPage) {
  dtm_->strings = {{L"Configure_Sensors_Label", L"Configure sensors"}};
  auto enabled = Make<controls::DTMLaunchButton>(RECT{10, 10, 200, 40});
  enabled->PutCaption(L"Configure_Sensors_Label");
  ASSERT_EQ(enabled->Init(dtm_.get()), S_OK);
  auto disabled = Make<controls::DTMLaunchButton>(RECT{10, 50, 200, 80});
  ASSERT_EQ(disabled->Init(dtm_.get()), S_OK);
  // Set after Init, unlike the caption of the first button, so both orders appear in the drawn
  // page.
  disabled->PutCaption(L"Configure_Sensors_Label");
  disabled->PutEnable(false);
  auto function = Make<controls::DTMFunctionButton>(RECT{10, 90, 200, 120});
  ASSERT_EQ(function->Init(dtm_.get()), S_OK);
  // No string exists for this text, so it is shown as it stands.
  function->PutCaption(L"Run self test");
  const platform::ui::Picture picture = platform::ui::RenderWindow(host_);
  ASSERT_TRUE(picture.SavePng(entry_test::PicturePath("launch_and_function_buttons.png")));
  // The enabled caption is dark, the disabled one greyed.
  auto darkest = [&](int top) {
    int dark = 255;
    // Looks at 20 rows and 170 columns inside the 30 pixel high button, which leaves out the dark
    // border lines. Starting from 255, the result is the red part of the darkest pixel found.
    for (int y = top + 5; y < top + 25; ++y)
      for (int x = 20; x < 190; ++x) dark = std::min(dark, static_cast<int>(GetRValue(picture.Pixel(x, y))));
    return dark;
  };
  // The arguments are the top edges of the three buttons. Black text comes out below 60 and greyed
  // text above it, so the limit separates the two states.
  EXPECT_LT(darkest(10), 60);
  EXPECT_GT(darkest(50), 60);
  EXPECT_LT(darkest(90), 60);
}

}  // namespace
}  // namespace display_test

namespace display_test {
namespace {

// The way the alerts screen sets a button up: late-bound, by member name.
TEST_F(LaunchTest, SetUpByMemberNameLaunchesLikeABoundButton) {
  dtm_->strings = {{L"Alert_Label", L"Show alert"}};
  auto button = Make<controls::DTMLaunchButton>(RECT{10, 10, 200, 40});
  const auto& table = controls::DTMLaunchButton::Table();
  using V = DtmControls::Variant;
  table.Put(*button, L"ToolTipText", V::Text(L"Alert_help"));
  // Methods take their arguments as a list of variants, so the DTM object is wrapped into one
  // first.
  std::vector<V> init{controls::DataControlObjectValue(dtm_.get())};
  table.Call(*button, L"IDTMControl_Init", init);
  table.Put(*button, L"IDtmControl_DtmContainer", controls::DataControlObjectValue(container_.get()));
  // Comes after Init, so the key is looked up at once and the caption check below can expect the
  // translated text.
  table.Put(*button, L"IDTMControl_Caption", V::Text(L"Alert_Label"));
  table.Put(*button, L"IDTMControl_FunctionID", V::Long(103));
  // With type 2 the click goes to the container, which is why that was put by name above. Member
  // names appear here with both prefix spellings, IDTMControl_ and IDtmControl_, and the table has
  // to find them all.
  table.Put(*button, L"IDtmControl_LaunchType", V::Long(2));
  EXPECT_EQ(button->Command1()->Caption(), L"Show alert");
  controls::Click(*button->Command1());
  EXPECT_EQ(dtm_->calls, std::vector<std::wstring>{L"LaunchUI 103"});
  std::vector<V> none;
  // A method without arguments still gets a list, which is empty. The result comes back as a
  // variant and is converted here.
  EXPECT_FALSE(table.Call(*button, L"IDTMControl_IsError", none).ToBool());
}

}  // namespace
}  // namespace display_test
