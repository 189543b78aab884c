// The method-page templates of libDTMVarn.so as the pages load them: each
// page's controls by id and kind with the item or text key it keeps, the
// radio captions, hidden controls, Next and Cancel in their places, the page
// style and size; then every page created and drawn, its labels showing the
// texts of their keys, to pictures a person can open.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "interfaces/DtmControls.h"
#include "platform/com/classreg.h"
#include "platform/ui/control_host.h"
#include "platform/ui/dialog_template.h"
#include "platform/ui/render.h"
#include "platform/ui/wnd.h"
#include "platform/win/message.h"
#include "platform/win/module.h"
#include "tests/platform/registry/registry_fixture.h"
#include "tests/support/FakeGenericDtm.h"
#include "tests/support/StringFile.h"

namespace {

using platform::ui::DialogItemTemplate;
using platform::ui::DialogTemplate;

// The control library's classes the pages place (their fixed identifiers).
constexpr wchar_t kStaticLabel[] = L"{49C51D6F-2613-41F7-9887-FD2E58E67B62}";
// Number, Scientific and FreeText share this class in ClassOf(); the table tells them apart by the
// texttype and alignment properties their templates must store.
constexpr wchar_t kTextBox[] = L"{4605AEB8-9DCB-40BD-AE33-58373E4F04B0}";
constexpr wchar_t kComboBox[] = L"{B0FCA905-7C9A-4B4E-9C49-06B903B4610E}";
constexpr wchar_t kDataLabel[] = L"{55A88BB8-3953-4873-8070-FF5C51C955D6}";

// The kind of a row decides which checks it gets: ClassOf() gives the class the template must
// name, and the switch in the first test gives the stored properties. A new kind needs a case in
// both places.
enum class Kind {
  Label,     // static label; text: its key ("" when the page sets the text)
  Number,    // text box for a number; text: its item
  Scientific,  // text box for a coefficient, which also takes the scientific form ("-5.8e-7"); text: its item
  // Whether such a box has an item also decides its alignment: with one (the date on page 9634)
  // the template must store alignment 1, without one (pages 9599 and 9677) it must store no
  // alignment at all.
  FreeText,  // text box for free text; text: its item
  List,      // drop-down list; text: its item
  Value,     // read-only data label (a unit)
  Radio,     // auto radio button; text: its caption
};

// One expected control. What text means depends on the kind. For a hosted control an empty text
// demands that the template stores no name property at all; for a radio button it demands an empty
// caption.
struct Control {
  UINT id;
  Kind kind;
  std::wstring text;
  // Compared for radio buttons alone. A hosted control must be visible in the template whatever
  // stands here, so false on such a row would have no effect.
  bool shown = true;
};

// Chooses the expected places of buttons 1 and 2 and, through Wide, the expected page width.
enum class Buttons {
  Standard,  // Next at x 223, Cancel at x 289, y 177, 57 x 19
  Wide,      // Next at x 237, Cancel at x 305, y 183, 59 x 19 (drop-down list pages)
  // The page must have no control with id 2. Its button 1 is expected where Standard puts Next,
  // and the page at the standard width, because the tests change those numbers for Wide alone.
  FinishOnly,
};

// One expected template. Buttons 1 and 2 are not listed among the controls: the first test adds
// their ids itself, and the second checks their captions, styles and places.
struct Page {
  UINT id;
  Buttons buttons;
  std::wstring next;  // caption of button 1
  bool nextDisabled;
  // The order of the radio buttons matters: the first one listed must carry WS_GROUP, and each
  // later one must stand below or to the right of the one before it. List them as they read on the
  // page, not by id.
  std::vector<Control> controls;
};

// Leave the key out when the page sets the text at run time; the picture test then puts
// kPageMessage into the label in place of a keyed text.
Control Label(UINT id, std::wstring key = L"") { return {id, Kind::Label, std::move(key)}; }
Control Number(UINT id, std::wstring item = L"") { return {id, Kind::Number, std::move(item)}; }
Control FreeText(UINT id, std::wstring item = L"") { return {id, Kind::FreeText, std::move(item)}; }
// The item has no default here, unlike in Number and FreeText, so a coefficient row cannot leave
// out the item its box is bound to.
Control Scientific(UINT id, std::wstring item) { return {id, Kind::Scientific, std::move(item)}; }
Control List(UINT id, std::wstring item = L"") { return {id, Kind::List, std::move(item)}; }
Control Radio(UINT id, std::wstring caption, bool shown = true) { return {id, Kind::Radio, std::move(caption), shown}; }

// A page with one label and nothing else but Next and Cancel. Pass nextDisabled for a template
// that creates Next disabled; the picture test checks the same state on the live window.
Page Message(UINT id, UINT label, const wchar_t* key, bool nextDisabled = false) {
  return {id, Buttons::Standard, L"Next", nextDisabled, {Label(label, key)}};
}
// Entry, ListEntry and Choice differ in what the tests compare exactly: entry and list pages
// expect the caption "Next>", choice pages "Next", and only ListEntry asks for the wide layout.
Page Entry(UINT id, std::vector<Control> controls) { return {id, Buttons::Standard, L"Next>", false, std::move(controls)}; }
Page ListEntry(UINT id, std::vector<Control> controls) { return {id, Buttons::Wide, L"Next>", false, std::move(controls)}; }
Page Choice(UINT id, std::vector<Control> controls) { return {id, Buttons::Standard, L"Next", false, std::move(controls)}; }

// Shared by pages 8334 and 9552, which differ in their label. Page 9553 has the same four captions
// under the ids 3007 to 3010, so it is written out in full instead.
std::vector<Control> Sensors(UINT labelId, const wchar_t* key) {
  return {Label(labelId, key), Radio(2207, L"Sensor 1"), Radio(2208, L"Sensor 2"),
          Radio(2209, L"Configure both the same"), Radio(2210, L"Exit")};
}

// Every method page of the device and the framework's lost-device page.
const std::vector<Page>& Pages() {
  // Built once, by a lambda called on the spot, and handed out by reference, so the tests go
  // through the same rows and references into them stay valid for the whole run.
  static const std::vector<Page> pages = [] {
    std::vector<Page> p;
    p.push_back({7020, Buttons::FinishOnly, L"Finish", false,
                 {Label(7156, L"method_abort_due_to_device_connection_failure_label")}});
    // Message and progress pages.
    p.push_back(Message(8251, 2028, L"DELAY_MESSAGE"));
    // The same text key as page 8251, but here the template creates Next disabled, so the two rows
    // differ in the last argument and in the label's id.
    p.push_back(Message(8247, 8082, L"DELAY_MESSAGE", true));
    p.push_back(Message(8273, 8007, L"RETURN_DEVICE_AUTO_MODE_LABEL", true));
    // With an empty key the template must store no idtmcontrol_name for label 3072.
    p.push_back(Message(8160, 3072, L""));
    p.push_back(Message(8236, 8078, L"REMOVE_LOOP_WARN_LABEL"));
    p.push_back(Message(8237, 8079, L"MR_ACKNOWLEDGE_LABEL"));
    // SendReset: its template creates Next disabled too.
    p.push_back(Message(8239, 8082, L"MR_SEND_RESET_LABEL", true));
    // Drop-down list pages.
    for (UINT id : {4133u, 9608u, 9641u, 9676u}) p.push_back(ListEntry(id, {List(4174), Label(4173)}));
    p.push_back(ListEntry(8238, {List(8081, L"rb_restart"), Label(8080, L"TYPE_OF_RESET")}));
    p.push_back(ListEntry(9554, {List(3142, L"tb1_sensor_type_1"), Label(2028, L"Select_Sensor_type_label")}));
    p.push_back(ListEntry(9555, {List(3141, L"tb1_sensor_type_2"), Label(2028, L"Select_Sensor_type_label")}));
    p.push_back(
        ListEntry(9556, {List(3146, L"tb1_sensor_connection_1"), Label(2028, L"Select_Sensor_connection_label")}));
    p.push_back(
        ListEntry(9557, {List(3147, L"tb1_sensor_connection_2"), Label(2028, L"Select_Sensor_connection_label")}));
    p.push_back(ListEntry(9564, {List(3014), Label(3015, L"Select_Trim_Units_label")}));
    p.push_back(
        ListEntry(9575, {List(3162, L"tb1_transient_filter"), Label(4173, L"Select_the_transient_filter_label")}));
    // Text entry pages.
    p.push_back(Entry(9516, {Number(2109), Label(2111), {2110, Kind::Value, L""}}));
    p.push_back(Entry(9547, {Number(2109), Label(2111)}));
    p.push_back(Entry(9752, {Number(2109), Label(2111)}));
    p.push_back(Entry(9599, {FreeText(2109), Label(2111)}));
    p.push_back(Entry(9677, {FreeText(2109), Label(2111)}));
    // The item makes this box right-aligned although its kind is FreeText; without the item the
    // test would expect no alignment property.
    p.push_back(Entry(9634, {FreeText(2109, L"tb1_sensor_cal_date_1"), Label(2111)}));
    p.push_back(Entry(9742, {Number(2109, L"tb1_drift_alert_damping"), Label(2111, L"EnterDriftAlertDamping_label"),
                             Label(2136, L"SEC")}));
    p.push_back(Entry(9559, {Scientific(3159, L"tb1_sensor_config_1_r0_coeff"), Label(2111, L"Enter_R0_value_label")}));
    p.push_back(Entry(9560, {Scientific(3160, L"tb1_sensor_config_2_r0_coeff"), Label(2111, L"Enter_R0_value_label")}));
    p.push_back(Entry(9561, {Scientific(3150, L"alpha"), Label(2111, L"Enter_alpha_value_label")}));
    p.push_back(Entry(9562, {Scientific(3158, L"delta"), Label(2111, L"Enter_delta_value_label")}));
    p.push_back(Entry(9563, {Scientific(3153, L"beta"), Label(2111, L"Enter_beta_value_label")}));
    p.push_back(Entry(9565, {Scientific(3151, L"tb1_sensor_config_1_a0_coeff"), Label(2111, L"Enter_A_value_label")}));
    p.push_back(Entry(9566, {Scientific(3152, L"tb1_sensor_config_2_a0_coeff"), Label(2111, L"Enter_A_value_label")}));
    p.push_back(Entry(9567, {Scientific(3154, L"tb1_sensor_config_1_b0_coeff"), Label(2111, L"Enter_B_value_label")}));
    p.push_back(Entry(9568, {Scientific(3155, L"tb1_sensor_config_2_b0_coeff"), Label(2111, L"Enter_B_value_label")}));
    p.push_back(Entry(9569, {Scientific(3156, L"tb1_sensor_config_1_c0_coeff"), Label(2111, L"Enter_C_value_label")}));
    p.push_back(Entry(9570, {Scientific(3157, L"tb1_sensor_config_2_c0_coeff"), Label(2111, L"Enter_C_value_label")}));
    // The label key is that of pages 9565 and 9566, but this box is a Number and not a Scientific:
    // its template must store texttype 0 where theirs store 3.
    p.push_back(Entry(9573, {Number(3161, L"actualvalue"), Label(2111, L"Enter_A_value_label")}));
    p.push_back(Entry(9580, {Number(3148, L"tb1_user_2w_offset1"),
                             Label(2111, L"Enter_the_2_wire_offset_value_for_the_sensor_label"),
                             Label(3163, L"Ohms_label")}));
    p.push_back(Entry(9581, {Number(3149, L"tb1_user_2w_offset2"),
                             Label(2111, L"Enter_the_2_wire_offset_value_for_the_sensor_label"),
                             Label(3163, L"Ohms_label")}));
    // Choice pages.
    p.push_back(Choice(8196, {Label(8020, L"Select_Sensor_to_trim_label"), Radio(2207, L"Sensor 1"),
                              Radio(2208, L"Sensor 2"), Radio(2210, L"Exit")}));
    p.push_back(Choice(9574, {Label(8020, L"Select_Sensor_to_calibrate_label"), Radio(2207, L"Sensor 1"),
                              Radio(2208, L"Sensor 2")}));
    p.push_back(Choice(8334, Sensors(8083, L"Configure_Thermo_Options")));
    p.push_back(Choice(9552, Sensors(3006, L"Select_Sensor_to_configure_Label")));
    p.push_back(Choice(9553, {Label(8083, L"Select_sensor_to_apply_label"), Radio(3007, L"Sensor 1"),
                              Radio(3008, L"Sensor 2"), Radio(3009, L"Configure both the same"), Radio(3010, L"Exit")}));
    p.push_back(Choice(9549, {Label(3002), Radio(3000, L"Yes"), Radio(3001, L"No")}));
    p.push_back(Choice(9617, {Label(2111), Radio(3000, L"Yes"), Radio(3001, L"No")}));
    p.push_back(Choice(9551, {Label(3005, L"Do_you_want_to_set_the_unit_for_Hot_Backup_channel_label"),
                              Radio(3000, L"Yes"), Radio(3001, L"No")}));
    // The leading spaces belong to the captions. Texts are compared exactly, so " Yes" here and
    // "Yes" on page 9549 are not interchangeable.
    p.push_back(Choice(9582, {Label(2028, L"Select_coefficients_type_label"), Radio(3000, L" Yes"), Radio(3001, L" No")}));
    p.push_back(Choice(9550, {Label(3004, L"Select_Default_sensor_for_Hot_Backup_label"), Radio(2207, L"Sensor 1"),
                              Radio(2208, L"Sensor 2")}));
    p.push_back(Choice(9558, {Label(3011, L"Select_coefficients_type_label"), Radio(3013, L" alpha delta beta"),
                              Radio(3012, L" A B C"), Radio(2210, L"Exit")}));
    p.push_back(Choice(9571, {Label(3016, L"Select_Active_Calibrator_mode_label"), Radio(3017, L"Active Calibrator On"),
                              Radio(3018, L"Active Calibrator Off")}));
    p.push_back(Choice(9572, {Label(3019, L"Do_you_want_to_set_advanced_sensor_options_label"),
                              Radio(3020, L" Set Advanced Sensor Options"), Radio(3021, L" Finish Sensor Setup")}));
    p.push_back(Choice(9576, {Label(8083, L"Select_the_Mode"), Radio(3023, L"Return loop to Automatic control."),
                              Radio(3024, L"Place control loop in Out of Service mode.")}));
    p.push_back(Choice(9583, {Label(3073, L"SelecWhichCalibrationPerform_label"), Radio(3029, L"Lower Trim"),
                              Radio(3030, L"Upper Trim"), Radio(3031, L"Lower and Upper Trim"), Radio(3032, L"Exit")}));
    // An id has a meaning only within its page: 3032 is "SPM 3" here, "Exit" on page 9583 and
    // "Terminal Temperature" on page 9619.
    p.push_back(Choice(9618, {Label(3047, L"SelectTheSPMToBeConfigured_label"), Radio(3044, L"SPM 1"),
                              Radio(3045, L"SPM 2"), Radio(3032, L"SPM 3"), Radio(3046, L"SPM4")}));
    const wchar_t* parameter = L"SelectBlockParameter_label";
    p.push_back(Choice(9619, {Label(3062, parameter), Radio(3059, L"Sensor 1"), Radio(3060, L"Sensor 2"),
                              Radio(3061, L"Differential"), Radio(3032, L"Terminal Temperature")}));
    p.push_back(Choice(9620, {Label(3062, parameter), Radio(3063, L"PV"), Radio(3064, L"OUT"),
                              Radio(3065, L"FIELD_VAL")}));
    p.push_back(Choice(9621, {Label(3062, parameter), Radio(3067, L"OUT"), Radio(3068, L"IN_1"), Radio(3069, L"IN_2"),
                              Radio(3070, L"IN_3"), Radio(3071, L"IN_4"), Radio(3072, L"IN_5"), Radio(3073, L"IN_6"),
                              Radio(3074, L"IN_7"), Radio(3075, L"IN_8")}));
    p.push_back(Choice(9622, {Label(3062, parameter), Radio(3068, L"OUT_1"), Radio(3069, L"OUT_2"),
                              Radio(3070, L"IN_1"), Radio(3071, L"IN_2")}));
    p.push_back(Choice(9623, {Label(3062, parameter), Radio(3069, L"PV"), Radio(3070, L"OUT"), Radio(3071, L"PRE_OUT"),
                              Radio(3072, L"IN"), Radio(3073, L"IN_LO"), Radio(3074, L"IN_1"), Radio(3075, L"IN_2"),
                              Radio(3076, L"IN_3")}));
    p.push_back(Choice(9624, {Label(3062, parameter), Radio(3070, L"SP"), Radio(3071, L"OUT_1"), Radio(3072, L"OUT_2"),
                              Radio(3073, L"CAS_IN"), Radio(3074, L"BKCAL_OUT"), Radio(3075, L"BKCAL_IN_1"),
                              Radio(3076, L"BKCAL_IN_2")}));
    // BKCAL_IN, with id 3078, is listed between 3070 and 3071 because that is its place in the
    // reading order the test checks; sorting the row by id would make the check of the positions
    // fail.
    p.push_back(Choice(9629, {Label(3062, parameter), Radio(3066, L"PV"), Radio(3067, L"SP"), Radio(3068, L"OUT"),
                              Radio(3069, L"IN"), Radio(3070, L"CAS_IN"), Radio(3078, L"BKCAL_IN"),
                              Radio(3071, L"BKCAL_OUT"), Radio(3072, L"RCAS_IN"), Radio(3073, L"ROUT_IN"),
                              Radio(3074, L"RCAS_OUT"), Radio(3075, L"ROUT_OUT"), Radio(3076, L"TRK_VAL"),
                              Radio(3077, L"FF_VAL")}));
    p.push_back(Choice(9637, {Label(3139, L"TheAlgorithmCurrentlyActive_label"),
                              Radio(3137, L"Overwrite Current Configuration"), Radio(3138, L"Exit")}));
    p.push_back(Choice(9675, {Label(3139, L"TheDisplayAlreadyConfigured_label"),
                              Radio(3140, L"Overwrite Current Configuration"),
                              Radio(3137, L"Disable Current Configuration"), Radio(3138, L"Exit")}));
    // The block-tag page: 19 buttons without caption, 3049 and 7155 shown from the start.
    std::vector<Control> tags{Label(3048, L"SelectBlockTagToBeMonitored_label")};
    // Again in reading order, with 7155 fourth and no 3059. The empty captions are themselves
    // checked against the template; in the picture test the two shown buttons are checked for
    // visibility alone, the other seventeen also for drawing no text.
    for (UINT id : {3049u, 3050u, 3051u, 7155u, 3052u, 3053u, 3054u, 3055u, 3056u, 3057u, 3058u, 3060u, 3061u, 3062u,
                    3063u, 3064u, 3065u, 3066u, 3067u})
      tags.push_back(Radio(id, L"", id == 3049 || id == 7155));
    p.push_back(Choice(9638, tags));
    return p;
  }();
  return pages;
}

std::string Name(UINT id) { return "template " + std::to_string(id); }

// Looks a stored property up without regard to case; the first match wins. Nothing found gives
// nullopt, which differs from a property stored with an empty value. The tests rely on that:
// idtmdatacontrol_value must be there and empty, while the name of an unbound control must not be
// there at all.
std::optional<std::wstring> Property(const DialogItemTemplate& item, const std::wstring& name) {
  for (const auto& [key, value] : item.properties) {
    std::wstring a = key, b = name;
    std::transform(a.begin(), a.end(), a.begin(), ::towlower);
    std::transform(b.begin(), b.end(), b.begin(), ::towlower);
    if (a == b) return value;
  }
  return std::nullopt;
}

// Gives the first item with the id, or null. An id used twice is not noticed here; the multiset
// comparison in the first test catches it. The pointer leads into the template's own list, so it
// must not outlive the template.
const DialogItemTemplate* Item(const DialogTemplate& dialog, UINT id) {
  for (const auto& item : dialog.items)
    if (item.id == id) return &item;
  return nullptr;
}

// Radio buttons are plain window buttons without a hosted class, hence the null. The caller has to
// deal with them before it compares the result with an item's text, since a null cannot be
// compared with a string.
const wchar_t* ClassOf(Kind kind) {
  switch (kind) {
    case Kind::Label: return kStaticLabel;
    case Kind::Number:
    case Kind::Scientific:
    case Kind::FreeText: return kTextBox;
    case Kind::List: return kComboBox;
    case Kind::Value: return kDataLabel;
    case Kind::Radio: return nullptr;
  }
  return nullptr;
}

// HIMETRIC of a size in dialog units, through the pixels the page gets.
std::wstring HimetricX(int units) {
  // An inch is 2540 HIMETRIC and 96 pixels. The size is turned into pixels first and the result
  // then rounded to a whole number: 100 pixels give 2645.83, so the expected text is "2646".
  // Converting dialog units directly could miss the stored value by the rounding to pixels.
  return std::to_wstring(std::lround(platform::ui::DialogUnitsToPixelsX(units) * 2540.0 / 96.0));
}
std::wstring HimetricY(int units) {
  return std::to_wstring(std::lround(platform::ui::DialogUnitsToPixelsY(units) * 2540.0 / 96.0));
}

// Edges that only touch do not count as overlapping. In the standard layout Next covers x 223 to
// 280 and Cancel starts at 289; since 289 < 280 is false, the two are apart.
bool Overlap(const DialogItemTemplate& a, const DialogItemTemplate& b) {
  return a.x < b.x + b.cx && b.x < a.x + a.cx && a.y < b.y + b.cy && b.y < a.y + a.cy;
}

class MethodTemplateTest : public registry_test::RegistryFixture {
 protected:
  void SetUp() override {
    RegistryFixture::SetUp();
    // A library that is not there skips the test, while one that is there but does not load fails
    // it at the assertion below. GTEST_SKIP returns from this SetUp, so module_ stays null in a
    // skipped test.
    if (!std::filesystem::exists(std::filesystem::path(platform::GetProgramFolder()) / "libDTMVarn.so"))
      GTEST_SKIP() << "libDTMVarn.so is not in the program folder";
    module_ = LoadLibraryW(L"DTMVarn");
    ASSERT_NE(module_, nullptr);
  }

  const DialogTemplate* Template(UINT id) const { return platform::ui::FindDialogTemplate(module_, id); }

  HMODULE module_ = nullptr;
};

// Ids, kinds, what each control keeps, captions and hidden controls.
TEST_F(MethodTemplateTest, EveryPageHoldsItsControlsWithTheirItemsKeysAndCaptions) {
  // Checks the table itself: insert reports false for an id it already holds, so a page entered
  // twice is reported.
  std::set<UINT> seen;
  for (const Page& page : Pages()) {
    SCOPED_TRACE(Name(page.id));
    EXPECT_TRUE(seen.insert(page.id).second) << "listed twice";
    const DialogTemplate* dialog = Template(page.id);
    ASSERT_NE(dialog, nullptr);

    // Exactly the controls of the table, Next and (but on the lost-device page) Cancel.
    std::multiset<UINT> ids;
    // A multiset, so that a control placed twice in a template shows as a difference; a plain set
    // would hide it. For page 8251 both sides must be {1, 2, 2028}, for page 7020 {1, 7156}.
    for (const auto& item : dialog->items) ids.insert(item.id);
    std::multiset<UINT> expected{1};
    if (page.buttons != Buttons::FinishOnly) expected.insert(2);
    for (const Control& c : page.controls) expected.insert(c.id);
    EXPECT_EQ(ids, expected);

    bool firstRadio = true;
    // Collected in the order of the table for the check of their positions after the loop.
    std::vector<const DialogItemTemplate*> radios;
    for (const Control& c : page.controls) {
      SCOPED_TRACE("control " + std::to_string(c.id));
      const DialogItemTemplate* item = Item(*dialog, c.id);
      ASSERT_NE(item, nullptr);
      // A radio button has none of the stored properties checked further down, so its branch ends
      // with continue.
      if (c.kind == Kind::Radio) {
        EXPECT_FALSE(item->hosted);
        EXPECT_EQ(item->className, L"Button");
        // The low four bits of a button's style hold its type as one number, not as separate
        // flags, so they are masked out and compared as a whole.
        EXPECT_EQ(item->style & 0xF, static_cast<DWORD>(BS_AUTORADIOBUTTON));
        EXPECT_EQ(item->text, c.text);
        EXPECT_NE(item->style & WS_TABSTOP, 0u);
        EXPECT_EQ((item->style & WS_VISIBLE) != 0, c.shown);
        // One group: the first button opens it.
        EXPECT_EQ((item->style & WS_GROUP) != 0, firstRadio);
        firstRadio = false;
        radios.push_back(item);
        continue;
      }
      ASSERT_TRUE(item->hosted);
      // For a hosted control the item's text holds the class identifier instead of a caption.
      EXPECT_EQ(item->text, ClassOf(c.kind));
      EXPECT_NE(item->style & WS_VISIBLE, 0u);
      // The extent stored with the control must agree with the size of its item in the same
      // template. Whoever resizes an item has to change both.
      EXPECT_EQ(Property(*item, L"_extentx"), HimetricX(item->cx));
      EXPECT_EQ(Property(*item, L"_extenty"), HimetricY(item->cy));
      // No hosted control stores a visibility of its own. The picture test confirms the other
      // half: once created, each one reports itself visible.
      EXPECT_EQ(Property(*item, L"idtmcontrol_visible"), std::nullopt);
      switch (c.kind) {
        case Kind::Label:
          EXPECT_EQ(Property(*item, L"idtmcontrol_name"), c.text.empty() ? std::nullopt : std::optional(c.text));
          // The number is 0x8000000F read as a signed 32-bit value: the high bit marks a system
          // colour and the low part is its index, so the label follows the system's colour instead
          // of a fixed one.
          EXPECT_EQ(Property(*item, L"backcolor"), L"-2147483633");  // button face
          break;
        case Kind::Number:
        case Kind::Scientific:
        case Kind::FreeText:
          EXPECT_EQ(Property(*item, L"idtmdatacontrol_name"), c.text.empty() ? std::nullopt : std::optional(c.text));
          EXPECT_EQ(Property(*item, L"texttype"), c.kind == Kind::Number ? L"0" : L"3");
          // Numbers and dates stand right-aligned; a name or place typed freely reads from the left.
          EXPECT_EQ(Property(*item, L"alignment"),
                    c.kind == Kind::FreeText && c.text.empty() ? std::nullopt : std::optional<std::wstring>(L"1"));
          // The property has to be stored, with an empty value; a template that lacks it gives
          // nullopt and fails here.
          EXPECT_EQ(Property(*item, L"idtmdatacontrol_value"), L"");
          EXPECT_NE(item->style & WS_TABSTOP, 0u);
          break;
        case Kind::List:
          EXPECT_EQ(Property(*item, L"idtmdatacontrol_name"), c.text.empty() ? std::nullopt : std::optional(c.text));
          EXPECT_EQ(Property(*item, L"idtmdatacontrol_value"), L"");
          EXPECT_NE(item->style & WS_TABSTOP, 0u);
          break;
        case Kind::Value:
          // The unit label is bound to no item: the page hands it its value, as the picture test
          // does through put_Value.
          EXPECT_EQ(Property(*item, L"idtmdatacontrol_name"), std::nullopt);
          EXPECT_EQ(Property(*item, L"idtmdatacontrol_access"), L"0");
          EXPECT_EQ(Property(*item, L"idtmdatacontrol_cansubscribe"), L"False");
          break;
        case Kind::Radio:
          break;
      }
    }
    // The buttons read from the top down, a second column to the right of the first.
    for (std::size_t i = 1; i < radios.size(); ++i) {
      // Each button is compared with the one listed before it. After a button at (20, 120), one at
      // (20, 135) passes as below and one at (150, 40) as the top of the next column; one at (20,
      // 100) fails, as it would read backwards.
      const bool below = radios[i]->x == radios[i - 1]->x && radios[i]->y > radios[i - 1]->y;
      const bool nextColumn = radios[i]->x > radios[i - 1]->x && radios[i]->y <= radios[i - 1]->y;
      EXPECT_TRUE(below || nextColumn) << "button " << radios[i]->id;
    }
  }
}

// Style, font and size of the pages; Next and Cancel in their places; no
// control on top of another.
TEST_F(MethodTemplateTest, EveryPageHasThePageStyleAndItsButtonsAtTheLowerRight) {
  for (const Page& page : Pages()) {
    SCOPED_TRACE(Name(page.id));
    const DialogTemplate* dialog = Template(page.id);
    ASSERT_NE(dialog, nullptr);
    // Compared as a whole, so any style bit gained or lost shows up. Create() in the picture test
    // relies on removing the popup and caption bits to make a page a child window.
    EXPECT_EQ(dialog->style, 0x80C800C8u);
    EXPECT_EQ(dialog->exStyle, 0u);
    EXPECT_EQ(dialog->face, L"MS Shell Dlg");
    EXPECT_EQ(dialog->pointSize, 8);
    // The list pages are wider, so that Cancel keeps the margin of the others.
    EXPECT_EQ(dialog->cx, page.buttons == Buttons::Wide ? 372 : 354);
    EXPECT_EQ(dialog->cy, 210);

    // Both layouts leave 8 units to the right of Cancel: 354 - (289 + 57) = 8 on a standard page
    // and 372 - (305 + 59) = 8 on a wide one. A change of the width or of a button's place has to
    // keep the two in step.
    const bool wide = page.buttons == Buttons::Wide;
    const DialogItemTemplate* next = Item(*dialog, 1);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->className, L"Button");
    EXPECT_EQ(next->style & 0xF, static_cast<DWORD>(BS_DEFPUSHBUTTON));
    EXPECT_EQ(next->text, page.next);
    EXPECT_EQ((next->style & WS_DISABLED) != 0, page.nextDisabled);
    EXPECT_NE(next->style & WS_VISIBLE, 0u);
    EXPECT_EQ((std::vector<int>{next->x, next->y, next->cx, next->cy}),
              (wide ? std::vector<int>{237, 183, 59, 19} : std::vector<int>{223, 177, 57, 19}));
    const DialogItemTemplate* cancel = Item(*dialog, 2);
    if (page.buttons == Buttons::FinishOnly) {
      EXPECT_EQ(cancel, nullptr);
    } else {
      ASSERT_NE(cancel, nullptr);
      EXPECT_EQ(cancel->className, L"Button");
      EXPECT_EQ(cancel->style & 0xF, static_cast<DWORD>(BS_PUSHBUTTON));
      EXPECT_EQ(cancel->text, L"Cancel");
      // Cancel is enabled in the template even on a page that shows it disabled, such as the
      // way-out mode choice; that state is set after the page has been created.
      EXPECT_EQ(cancel->style & WS_DISABLED, 0u);
      EXPECT_EQ((std::vector<int>{cancel->x, cancel->y, cancel->cx, cancel->cy}),
                (wide ? std::vector<int>{305, 183, 59, 19} : std::vector<int>{289, 177, 57, 19}));
    }
    // Takes each pair of items once, Next and Cancel included. Hidden buttons count too, so a
    // button that the page shows later cannot cover another control.
    for (std::size_t i = 0; i < dialog->items.size(); ++i)
      for (std::size_t j = i + 1; j < dialog->items.size(); ++j)
        EXPECT_FALSE(Overlap(dialog->items[i], dialog->items[j]))
            << dialog->items[i].id << " and " << dialog->items[j].id << " overlap";
  }
}

// Every key a page shows has an English text of its own.
TEST_F(MethodTemplateTest, EveryLabelKeyHasItsText) {
  const auto strings = test_support::LoadStringFile(platform::Widen(DTM_SOURCE_DIR "/data/Languages/1033/string.xml"));
  // Stops here if the language file gave nothing; otherwise every key of the table would be
  // reported as missing and bury the real cause.
  ASSERT_FALSE(strings.empty());
  for (const Page& page : Pages()) {
    for (const Control& c : page.controls) {
      // Only labels hold text keys. The text of the other kinds is an item name or a caption,
      // which the language file need not contain.
      if (c.kind != Kind::Label || c.text.empty()) continue;
      SCOPED_TRACE(Name(page.id) + ", key " + platform::Narrow(c.text));
      auto text = strings.find(c.text);
      ASSERT_NE(text, strings.end());
      EXPECT_FALSE(text->second.empty());
      EXPECT_NE(text->second, c.text) << "the text is the key itself";
    }
  }
}

// The DTM object as the labels see it: the texts of the device's language file.
class TextDtm : public FakeGenericDtm {
 public:
  std::map<std::wstring, std::wstring> strings;
  // A key that is not in the map comes back as the text itself, with S_OK. A label whose text is
  // missing would thus draw its key, and a message put in as a name comes out unchanged. The
  // caller owns the returned string and must free it.
  HRESULT GetString(BSTR key, BSTR* text) override {
    if (text == nullptr) return E_POINTER;
    const std::wstring name = com::BstrToWString(key);
    auto found = strings.find(name);
    *text = com::Bstr(found != strings.end() ? found->second : name).Detach();
    return S_OK;
  }
};

class MethodPagePictureTest : public MethodTemplateTest {
 protected:
  void SetUp() override {
    MethodTemplateTest::SetUp();
    // GTEST_SKIP in the base class returns from the base's SetUp alone, so without this check the
    // rest would still run for a skipped test.
    if (IsSkipped()) return;
    // The templates name their hosted controls by class identifier, so the control library has to
    // be registered before the first page is created.
    ASSERT_EQ(com::RegisterServerLibrary(L"DTMControlsVarnP"), S_OK);
    platform::win::EnsureMessageQueue();
    dtm_->strings = test_support::LoadStringFile(platform::Widen(DTM_SOURCE_DIR "/data/Languages/1033/string.xml"));
    std::filesystem::create_directories(DTM_METHOD_TEMPLATE_PICTURE_DIR);
  }

  // The page as a wizard shows it: a child window without caption or frame.
  HWND Create(const DialogTemplate& dialog) {
    // Works on a copy, because the template belongs to the loaded library and is used by the other
    // tests with its style unchanged. The copy loses WS_VISIBLE as well, so the page stays hidden
    // until all its controls exist and ShowWindow is called.
    DialogTemplate page = dialog;
    page.style = (page.style & ~(WS_POPUP | WS_CAPTION | WS_VISIBLE)) | WS_CHILD;
    DialogTemplate host;
    // The host is visible because a child window counts as visible only if its parents are; with a
    // hidden host the IsWindowVisible checks on the radio buttons would fail. It takes the page's
    // size, so that nothing is cut off.
    host.style = WS_POPUP | WS_VISIBLE;
    host.cx = dialog.cx;
    host.cy = dialog.cy;
    host_ = platform::ui::CreateDialogFromTemplate(host, nullptr, nullptr);
    if (host_ == nullptr) return nullptr;
    HWND hwnd = platform::ui::CreateDialogFromTemplate(page, nullptr, host_);
    if (hwnd != nullptr) ::ShowWindow(hwnd, SW_SHOW);
    return hwnd;
  }
  // Destroying the host destroys the page with it. The pending messages are then worked off, so
  // that none left by this page is handled while the next one is being drawn. Also does its work
  // when no host was created.
  void Destroy() {
    if (host_ != nullptr) ::DestroyWindow(host_);
    host_ = nullptr;
    platform::win::PumpPendingMessages();
  }

  // One object serves the labels of all pages in a test. SetUp has to fill its texts before a
  // label is initialised with it, or the labels would show their keys.
  com::ComPtr<TextDtm> dtm_ = com::MakeObject<TextDtm>();
  HWND host_ = nullptr;
};

// What a page puts into a label without a key and into its unit label.
constexpr wchar_t kPageMessage[] =
    L"The message of the page, set when the page is shown; long enough to show how a label wraps its text.";
constexpr wchar_t kUnit[] = L"1001";

// Texts a window and its descendants drew.
std::vector<std::wstring> TextsOf(const platform::ui::Picture& picture, HWND window) {
  // Collects the texts in the order they were drawn, from the three calls that draw text. Calls of
  // child windows count as well, since a hosted control may draw in a window inside the one that
  // holds the id.
  std::vector<std::wstring> texts;
  for (const auto& call : picture.Calls()) {
    if (call.op != DrawCall::Op::DrawText && call.op != DrawCall::Op::TextOut &&
        call.op != DrawCall::Op::DrawStateText)
      continue;
    if (call.window == window || ::IsChild(window, call.window)) texts.push_back(call.text);
  }
  return texts;
}

// Looks for one draw call with exactly this text. A text drawn in several pieces, or as part of a
// longer one, is not found.
bool Drew(const std::vector<std::wstring>& texts, const std::wstring& text) {
  return std::find(texts.begin(), texts.end(), text) != texts.end();
}

// Each page created from its template in libDTMVarn.so: the controls keep
// what the template stored, the labels show the texts of their keys, the
// radio buttons and Next and Cancel their captions, hidden buttons nothing.
TEST_F(MethodPagePictureTest, EveryPageDrawsItsTextsInPlace) {
  for (const Page& page : Pages()) {
    SCOPED_TRACE(Name(page.id));
    const DialogTemplate* dialog = Template(page.id);
    ASSERT_NE(dialog, nullptr);
    HWND hwnd = Create(*dialog);
    ASSERT_NE(hwnd, nullptr);
    for (const Control& c : page.controls) {
      SCOPED_TRACE("control " + std::to_string(c.id));
      HWND child = ::GetDlgItem(hwnd, static_cast<int>(c.id));
      ASSERT_NE(child, nullptr) << "not created";
      // Radio buttons are no hosted controls and have no IDtmControl to ask; they are checked
      // after drawing, by what they show.
      if (c.kind == Kind::Radio) continue;
      com::ComPtr<IDtmControl> control;
      ASSERT_EQ(platform::ui::HostedControlUnknown(child)->QueryInterface(uuidof<IDtmControl>(), control.OutVoid()), S_OK);
      // What the page framework binds by: the key or item the control restored.
      BSTR name = nullptr;
      ASSERT_EQ(control->get_Name(&name), S_OK);
      // The name survives the way from the template into the live control. For a control without
      // key or item it must be empty, which matches the table's empty text.
      EXPECT_EQ(com::BstrToWString(name), c.text);
      SysFreeString(name);
      VARIANT_BOOL visible = VARIANT_FALSE;
      ASSERT_EQ(control->get_Visible(&visible), S_OK);
      EXPECT_NE(visible, VARIANT_FALSE);
      if (c.kind == Kind::Label) {
        // Init hands the label the object that knows the texts, so it comes before a name is put
        // in. Boxes and lists are left without one, as this test does not check what they draw.
        EXPECT_EQ(control->Init(dtm_.get()), S_OK);
        // A label without a key shows what its page sets, as the page does.
        if (c.text.empty()) {
          // The message is no key, so TextDtm::GetString() would give it back as it is, and the
          // label can be expected to draw kPageMessage itself.
          EXPECT_EQ(control->put_Name(com::Bstr(kPageMessage).get()), S_OK);
        }
      }
      if (c.kind == Kind::Value) {
        com::ComPtr<IDTMDataControl> value;
        ASSERT_EQ(control->QueryInterface(uuidof<IDTMDataControl>(), value.OutVoid()), S_OK);
        const com::Variant unit = com::Variant::Str(kUnit);
        EXPECT_EQ(value->put_Value(unit.raw()), S_OK);
      }
    }
    // Messages posted while the controls were created and given their texts are handled first, so
    // that the picture shows the finished page.
    platform::win::PumpPendingMessages();
    const platform::ui::Picture picture = platform::ui::RenderWindow(hwnd);
    EXPECT_TRUE(picture.SavePng(std::string(DTM_METHOD_TEMPLATE_PICTURE_DIR) + "/method_page_" +
                                std::to_string(page.id) + ".png"));

    for (const Control& c : page.controls) {
      SCOPED_TRACE("control " + std::to_string(c.id));
      HWND child = ::GetDlgItem(hwnd, static_cast<int>(c.id));
      const auto texts = TextsOf(picture, child);
      if (c.kind == Kind::Label) {
        // A keyed label must draw the text of the language file in one piece. at() throws for a
        // key the file lacks, which ends the test; EveryLabelKeyHasItsText names such a key more
        // clearly.
        EXPECT_TRUE(Drew(texts, c.text.empty() ? kPageMessage : dtm_->strings.at(c.text)));
      }
      if (c.kind == Kind::Value) {
        // Without a DTM object the unit code shows as a text of the label's own.
        EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [](const std::wstring& t) { return !t.empty(); }));
      }
      if (c.kind == Kind::Radio) {
        // A hidden button still exists as a window, as the check that it was created showed, but
        // must be invisible and have drawn nothing.
        EXPECT_EQ(::IsWindowVisible(child) != FALSE, c.shown);
        if (!c.shown) {
          EXPECT_TRUE(texts.empty());
        } else if (!c.text.empty()) {
          EXPECT_TRUE(Drew(texts, c.text));
        }
      }
    }
    // Buttons 1 and 2 are not in the table's control list, so they are checked here, by the same
    // exact comparison of the drawn caption.
    EXPECT_TRUE(Drew(TextsOf(picture, ::GetDlgItem(hwnd, 1)), page.next));
    EXPECT_EQ(::IsWindowEnabled(::GetDlgItem(hwnd, 1)) == FALSE, page.nextDisabled);
    if (page.buttons != Buttons::FinishOnly) {
      EXPECT_TRUE(Drew(TextsOf(picture, ::GetDlgItem(hwnd, 2)), L"Cancel"));
    }
    Destroy();
  }
}

}  // namespace
