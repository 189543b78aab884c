// The DTM's printable documentation: which screens and items are printed,
// how each item becomes a documented variable (unit, range, status), the
// header, the progress display, the refusals, and the documentation of a use
// case without screens.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CoreLib/DtmLib/Binder.h"
#include "interfaces/GenericDtmDocument.h"
#include "platform/xml/dom.h"
#include "tests/CoreLib/DtmLib/information/InformationFixture.h"
#include "tests/support/DispatchObject.h"

namespace documentation_test {
namespace {

namespace fs = std::filesystem;
using information_test::FunctionCall;
using information_test::InfoDtm;
using information_test::InformationTest;
using Call = std::vector<std::wstring>;

// DTM_SOURCE_DIR must be a string literal, because the compiler joins it with the path text that
// follows.
fs::path DocumentationData() { return fs::path(DTM_SOURCE_DIR "/tests/CoreLib/DtmLib/documentation/fixtures/data"); }

// Values stored as text reach the document unchanged, such as "850", while R4 values are printed
// with two decimals, so the kind of variant chosen in Dtm() decides the expected text.
com::Variant Text(const wchar_t* text) { return com::Variant::Str(text); }

// A documentation document that records every call (name, then arguments).
class RecordingDocument : public test_support::DispatchObject<IGenericDtmDocument> {
 public:
  // Tests compare this whole list, so an extra, missing or reordered call fails them just as a
  // wrong argument does.
  std::vector<Call> calls;
  HRESULT failWith = S_OK;  // answer of every call

  HRESULT SetTitle(BSTR a) override { return Record(L"SetTitle", {a}); }
  HRESULT SetManufacturerId(BSTR a) override { return Record(L"SetManufacturerId", {a}); }
  HRESULT SetClassificationId(BSTR a) override { return Record(L"SetClassificationId", {a}); }
  HRESULT SetDeviceTypeId(BSTR a) override { return Record(L"SetDeviceTypeId", {a}); }
  HRESULT SetDeviceTypeInformation(BSTR a) override { return Record(L"SetDeviceTypeInformation", {a}); }
  HRESULT SetDeviceDescriptor(BSTR a) override { return Record(L"SetDeviceDescriptor", {a}); }
  HRESULT SetDate(BSTR a) override { return Record(L"SetDate", {a}); }
  HRESULT SetDeviceName(BSTR a) override { return Record(L"SetDeviceName", {a}); }
  HRESULT SetVendorName(BSTR a) override { return Record(L"SetVendorName", {a}); }
  HRESULT SetVersion(BSTR a) override { return Record(L"SetVersion", {a}); }
  HRESULT SetDeviceDate(BSTR a) override { return Record(L"SetDeviceDate", {a}); }
  HRESULT SetMainGroupTitle(BSTR a) override { return Record(L"SetMainGroupTitle", {a}); }
  HRESULT SetMainGroupImage(BSTR a, BSTR b) override { return Record(L"SetMainGroupImage", {a, b}); }
  HRESULT AddGroup(BSTR a) override { return Record(L"AddGroup", {a}); }
  HRESULT AddVariable(BSTR g, BSTR l, BSTR v, BSTR d, BSTR s) override { return Record(L"AddVariable", {g, l, v, d, s}); }
  HRESULT AddVariableWithUnit(BSTR g, BSTR l, BSTR v, BSTR d, BSTR uv, BSTR ud, BSTR s) override {
    return Record(L"AddVariableWithUnit", {g, l, v, d, uv, ud, s});
  }
  // The longest form takes nine strings: group, label, value, description, two unit texts, lower
  // limit, upper limit and status. An example is Ranges, Primary value, 21.50, Measured
  // temperature, °C, Engineering unit, -40.5, 850, ok. The shorter forms keep this order and leave
  // out the unit pair, the limit pair or both.
  HRESULT AddVariableWithUnitAndRange(BSTR g, BSTR l, BSTR v, BSTR d, BSTR uv, BSTR ud, BSTR lo, BSTR up,
                                      BSTR s) override {
    return Record(L"AddVariableWithUnitAndRange", {g, l, v, d, uv, ud, lo, up, s});
  }
  // A range with one open end still comes through this form. The item "Low" has a lower limit of
  // -40.5 and passes an empty text as its upper limit.
  HRESULT AddVariableWithRange(BSTR g, BSTR l, BSTR v, BSTR d, BSTR lo, BSTR up, BSTR s) override {
    return Record(L"AddVariableWithRange", {g, l, v, d, lo, up, s});
  }

 private:
  // The call is stored before failWith is returned, so a refused call shows up in the list too.
  // Tests rely on this to see that AddGroup was tried and that nothing followed it.
  HRESULT Record(const wchar_t* name, std::initializer_list<BSTR> args) {
    Call call{name};
    // The text is copied because a BSTR passed as an input argument belongs to the caller, who may
    // free it as soon as the call returns.
    for (BSTR arg : args) call.push_back(com::BstrToWString(arg));
    calls.push_back(std::move(call));
    return failWith;
  }
};

// Opens inherited print and device-name state to the tests, so that they can seed it before a run
// and read what the run left behind.
class DocDtm : public InfoDtm {
 public:
  void SetDeviceInformationName(const std::wstring& name) { _DeviceInformationName = name; }
  std::uint32_t PrintProgressStep() const { return _PrintProgressStep; }
  float PrintProgress() const { return _PrintProgress; }
  // Lets a test plant a value that a run must overwrite, which tells a computed 0 from one that
  // was there from the start.
  void SetPrintProgressStep(std::uint32_t step) { _PrintProgressStep = step; }
};

// The rules' run counters in the test exports.
template <class F>
F Export(const wchar_t* name) {
  // The cast checks nothing: F must match the exported function's real signature, or calling
  // through it is undefined. A failed look-up stays null through the cast, which is what SetUp
  // tests for. The name passed on has the form "DocumentationTestExports.DocResetRuns".
  return reinterpret_cast<F>(
      DtmLib::GetCallbackFunction(platform::GetProgramFolder(), std::wstring(L"DocumentationTestExports.") + name));
}

// Gives each test its own copy of the data files, run counters set back to the start, and a way to
// build a configured DTM as often as the test needs one.
class DocumentationTest : public InformationTest {
 protected:
  void SetUp() override {
    // The base class goes first because the copies below are made into its folder_.
    InformationTest::SetUp();
    // Without overwrite_existing the copy would throw on a file name that is already in the
    // folder. With it, the documentation fixtures replace such files.
    fs::copy(DocumentationData(), folder_ / "data", fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    // The template comes from the product's own data folder, so the tests check the real template.
    // It is copied last and therefore wins over a fixture of the same name.
    fs::copy_file(fs::path(DTM_SOURCE_DIR) / "data" / "DocumentTemplate.xml", folder_ / "data" / "DocumentTemplate.xml",
                  fs::copy_options::overwrite_existing);
    resetRuns_ = Export<void (*)()>(L"DocResetRuns");
    absentRuns_ = Export<std::int32_t (*)()>(L"DocAbsentRuns");
    presentRuns_ = Export<std::int32_t (*)()>(L"DocPresentRuns");
    // A failed assertion in SetUp keeps the test body from running, so the tests can call the
    // three pointers without checking them again. The assertions must also stay ahead of the
    // resetRuns_() call below.
    ASSERT_NE(resetRuns_, nullptr);
    ASSERT_NE(absentRuns_, nullptr);
    ASSERT_NE(presentRuns_, nullptr);
    // The counters belong to the exports and not to this fixture, so runs made by an earlier test
    // in the same process could still be counted. Without the reset, a check such as absentRuns_()
    // == 1 would depend on the order of the tests.
    resetRuns_();
  }

  // A configured instance whose device reads answer the values below.
  DocDtm& Dtm() {
    // The previous instance goes away here, so a reference returned by an earlier call of Dtm()
    // must not be used after a new one.
    DestroyDtm();
    auto shim = com::MakeObject<information_test::InfoShim>();
    shim_ = shim;
    auto dtm = std::make_unique<DocDtm>();
    // The reference is taken before the move because dtm is null afterwards. The object itself
    // stays where it is, so the reference remains valid while dtm_ owns it.
    DocDtm& ref = *dtm;
    dtm_ = std::move(dtm);
    // Shim and DTM refer to each other. Both directions are set up before DtmFinalConstruct runs.
    shim_->dtm = dtm_.get();
    ref.SetGenericDtm(static_cast<IGenericDtm*>(shim_.get()));
    ref.DtmFinalConstruct(dtmcore_test::kSubKey);
    // GetDocumentation answers S_FALSE in a state such as DtmStateEnvironmentNew, so the instance
    // has to be configured before any printing test.
    DriveToConfigured(ref);
    // This name is printed as the device descriptor and is also the key of the device-information
    // definition. With an unknown name the type information, device name and image are left out of
    // the header.
    ref.SetDeviceInformationName(L"Test DTM for FDT 1.2");
    ref.SetItem(L"tag", Text(L"TT-101"));
    ref.SetItem(L"serial", Text(L"123456"));
    // The item has a value on purpose: that it is missing from the document must come from its
    // absent feature and not from an empty item.
    ref.SetItem(L"second_sensor_type", Text(L"3"));
    // The raw value 1 appears in the document as its enumeration label "On".
    ref.SetItem(L"display_mode", Text(L"1"));
    ref.SetItem(L"drift", Text(L"2"), 0x04000000);              // a warning
    // The value 9 must not reach the document: an item in error is printed with an empty value and
    // the status "error". A warning, as on "drift", keeps its value.
    ref.SetItem(L"failed_item", Text(L"9"), DtmLib::StatusCode(0x80000012u));  // an error
    // The float is printed with two decimals, so 21.5 is expected as "21.50" and the span of 100
    // as "100.00".
    ref.SetItem(L"pv", com::Variant::R4(21.5f));
    ref.SetItem(L"body_temperature", com::Variant::R4(30.25f));
    ref.SetItem(L"span", com::Variant::R4(100.0f));
    ref.SetItem(L"limit", com::Variant::R4(80.0f));
    ref.SetItem(L"low_only", com::Variant::R4(1.0f));
    ref.SetItem(L"pv_unit", Text(L"1001"));
    ref.SetItem(L"pv_lower", Text(L"-40.5"));
    ref.SetItem(L"pv_upper", Text(L"850"));
    return ref;
  }

  // Returns the text and hands the result out through hr, so that a test can judge both. It uses
  // EXPECT because the ASSERT macros return without a value and cannot be used in a function that
  // returns a string.
  std::wstring Document(DocDtm& dtm, int functionId, HRESULT* hr) {
    com::Bstr out;
    *hr = dtm.GetDocumentation(com::Bstr(FunctionCall(functionId)).get(), out.Out());
    // A null BSTR and an empty one are different here: GetDocumentation has to set the output text
    // even when it has nothing to print.
    EXPECT_FALSE(out.is_null());
    return out.str();
  }

  void (*resetRuns_)() = nullptr;
  std::int32_t (*absentRuns_)() = nullptr;
  std::int32_t (*presentRuns_)() = nullptr;
};

// Each item of a print group becomes one variable of the right form.
TEST_F(DocumentationTest, PrintItemsBecomeVariablesWithUnitsRangesAndStatus) {
  DocDtm& dtm = Dtm();
  struct Case {
    const wchar_t* group;
    std::vector<Call> calls;
  };
  // The lists hold the calls in print order, the group ahead of its variables. An empty list means
  // that not even AddGroup may be called.
  const Case cases[] = {
      {L"Identity",
       {
           {L"AddGroup", L"Identity"},
           {L"AddVariable", L"Identity", L"Tag", L"TT-101", L"The device tag", L"ok"},
           // "printlabel" wins over "label"; no help gives no description.
           {L"AddVariable", L"Identity", L"Serial number", L"123456", L"", L"ok"},
           // undefined_item: no definition, skipped; second_sensor_type: feature absent, skipped.
           // display_mode: feature present, enumeration label as value.
           {L"AddVariable", L"Identity", L"Display", L"On", L"", L"ok"},
           {L"AddVariable", L"Identity", L"Drift", L"2", L"", L"warning"},
           {L"AddVariable", L"Identity", L"Failed", L"", L"", L"error"},
       }},
      {L"Ranges",
       {
           {L"AddGroup", L"Ranges"},
           {L"AddVariableWithUnitAndRange", L"Ranges", L"Primary value", L"21.50", L"Measured temperature", L"°C",
            L"Engineering unit", L"-40.5", L"850", L"ok"},
           {L"AddVariableWithUnit", L"Ranges", L"Body temperature", L"30.25", L"", L"°C", L"", L"ok"},
           {L"AddVariableWithUnit", L"Ranges", L"Span", L"100.00", L"", L"°C", L"Engineering unit", L"ok"},
           {L"AddVariableWithRange", L"Ranges", L"Limit", L"80.00", L"", L"-40.5", L"850", L"ok"},
           {L"AddVariableWithRange", L"Ranges", L"Low", L"1.00", L"", L"-40.5", L"", L"ok"},
       }},
      {L"Empty", {}},        // no items: no group
      {L"NoSuchGroup", {}},  // no print definition
  };
  for (const Case& c : cases) {
    auto document = com::MakeObject<RecordingDocument>();
    // A fresh table for each group keeps feature answers from carrying over from one case to the
    // next.
    DtmLib::FeatureTable features;
    dtm.SetDocumentVariables(document.get(), c.group, features);
    EXPECT_EQ(document->calls, c.calls) << DtmLib::Narrow(c.group);
  }
}

TEST_F(DocumentationTest, AGroupThatCannotBeAddedGetsNoVariables) {
  DocDtm& dtm = Dtm();
  auto document = com::MakeObject<RecordingDocument>();
  // Every call on the document now fails, AddGroup being the first. The expected list holds that
  // single call, so the items of the group must not be tried.
  document->failWith = E_FAIL;
  DtmLib::FeatureTable features;
  DtmLogCapture log;
  dtm.SetDocumentVariables(document.get(), L"Identity", features);
  EXPECT_EQ(document->calls, (std::vector<Call>{{L"AddGroup", L"Identity"}}));
  EXPECT_FALSE(log.At("ERROR", "AddGroup Failed in CDeviceDtmBase::SetDocumentVariables").empty());
}

// A screen without a print group documents nothing, and is no fault: the
// documentation holds the printed screen's group and logs no error for the other.
TEST_F(DocumentationTest, AScreenWithoutAPrintGroupIsLeftOutWithoutAnError) {
  DocDtm& dtm = Dtm();
  // The capture starts after Dtm(), so messages from building the instance cannot disturb the
  // checks for missing error lines.
  DtmLogCapture log;
  HRESULT hr = E_FAIL;
  const std::wstring text = Document(dtm, 206, &hr);
  ASSERT_EQ(hr, S_OK);
  xml::Document doc;
  ASSERT_TRUE(doc.loadXML(text)) << DtmLib::Narrow(text);
  std::vector<std::wstring> groups;
  // The path goes from the root's first child, the device, to its sibling, the main group. The
  // name filter passes over other children of the main group, such as the image.
  for (const xml::Node& child : doc.documentElement().firstChild().nextSibling().childNodes())
    if (child.nodeName() == L"DocumentVariables") groups.push_back(child.getAttribute(L"fdt:name").value_or(L""));
  EXPECT_EQ(groups, std::vector<std::wstring>{L"Identity"});
  EXPECT_EQ(log.At("ERROR", "DtmConfiguration::GetPrintDefinition"), std::vector<std::string>{});
  EXPECT_EQ(log.At("ERROR", "CDeviceDtmBase::SetDocumentVariables PrintDefinition null"), std::vector<std::string>{});
}

// The feature cache of one documentation run: each rule runs once, answers are
// kept for later screens and items.
TEST_F(DocumentationTest, EachFeatureRuleRunsOncePerDocumentation) {
  DocDtm& dtm = Dtm();
  HRESULT hr = E_FAIL;
  Document(dtm, 201, &hr);
  ASSERT_EQ(hr, S_OK);
  // Without the cache the count would be 3 here, one run for each place that names the feature.
  EXPECT_EQ(absentRuns_(), 1);  // two screens and one item name the absent feature
  EXPECT_EQ(presentRuns_(), 1);
  Document(dtm, 201, &hr);      // a new run asks again
  // The counters are not reset between the two runs, so 2 is one run per documentation. A cache
  // kept by the DTM itself would leave the count at 1.
  EXPECT_EQ(absentRuns_(), 2);
}

TEST_F(DocumentationTest, DocumentHoldsHeaderAndThePrintedScreensOnly) {
  DocDtm& dtm = Dtm();
  HRESULT hr = E_FAIL;
  const std::wstring text = Document(dtm, 201, &hr);
  ASSERT_EQ(hr, S_OK);
  xml::Document doc;
  ASSERT_TRUE(doc.loadXML(text)) << DtmLib::Narrow(text);
  xml::Node root = doc.documentElement();
  // The title is the name of the use case, and the main group below carries the same name.
  EXPECT_EQ(root.getAttribute(L"title"), L"DeviceSetup");
  EXPECT_EQ(root.getAttribute(L"fdt:manufacturerId"), L"4478");
  EXPECT_EQ(root.getAttribute(L"fdt:deviceTypeId"), L"3");
  EXPECT_EQ(root.getAttribute(L"fdt:classificationId"), L"pressure");
  EXPECT_EQ(root.getAttribute(L"fdt:date"), L"2024-05-17");
  EXPECT_EQ(root.getAttribute(L"dtmi:deviceTypeInformation"), L"FF H1");
  // The walk depends on the order of elements in the template: the device comes first and the main
  // group follows it.
  xml::Node device = root.firstChild();
  EXPECT_EQ(device.getAttribute(L"descriptor"), L"Test DTM for FDT 1.2");
  EXPECT_EQ(device.getAttribute(L"name"), L"Test Transmitter");
  EXPECT_EQ(device.getAttribute(L"vendor"), L"Vendor One");
  EXPECT_EQ(device.getAttribute(L"version"), L"1.2.0.3");
  xml::Node mainGroup = device.nextSibling();
  EXPECT_EQ(mainGroup.getAttribute(L"fdt:name"), L"DeviceSetup");
  const std::wstring imagePath = mainGroup.firstChild().getAttribute(L"path").value_or(L"");
  // Comparing rfind from position 0 with 0 tests for a prefix. The folder in the middle of the
  // path differs from run to run, so the test looks at the start of the path and at the relative
  // image name.
  EXPECT_EQ(imagePath.rfind(L"file:///", 0), 0u) << DtmLib::Narrow(imagePath);
  EXPECT_NE(imagePath.find(L"images\\device.ico"), std::wstring::npos) << DtmLib::Narrow(imagePath);

  // Only the first screen is printed: the other two need the absent feature.
  std::vector<std::wstring> groups;
  std::vector<std::wstring> variables;
  for (const xml::Node& child : mainGroup.childNodes()) {
    // The main group also holds the image element read above, which is not a group of variables.
    if (child.nodeName() != L"DocumentVariables") continue;
    groups.push_back(child.getAttribute(L"fdt:name").value_or(L""));
    for (const xml::Node& variable : child.childNodes()) {
      // Each variable is folded into one text of the form name=display/status, such as
      // "Tag=TT-101/ok". An item in error shows nothing between the two signs, as in
      // "Failed=/error".
      variables.push_back(variable.getAttribute(L"fdt:name").value_or(L"") + L"=" +
                          variable.getAttribute(L"fdt:display").value_or(L"") + L"/" +
                          variable.getAttribute(L"fdt:statusFlag").value_or(L""));
    }
  }
  EXPECT_EQ(groups, std::vector<std::wstring>{L"Identity"});
  EXPECT_EQ(variables, (std::vector<std::wstring>{L"Tag=TT-101/ok", L"Serial number=123456/ok", L"Display=On/ok",
                                                  L"Drift=2/warning", L"Failed=/error"}));
}

// The progress display: one share per screen (100 / screens), skipped
// screens advance by their share, the items of a printed one share it.
TEST_F(DocumentationTest, ProgressAdvancesByScreenSharesAndIsHiddenAtTheEnd) {
  struct Case {
    int functionId;
    std::uint32_t step;
    std::vector<std::pair<std::wstring, SHORT>> progress;
  };
  // The step is a whole number: 100 / 3 gives 33 and 100 / 4 gives 25. In the first case five
  // printed items add up to 23.57, and two skipped screens of 33 each bring that to 56.57 and
  // 89.57, shown as 56 and 89. In the second, five items share 25 and move by 5.
  const Case cases[] = {
      {201,
       33,
       {{L"Print:Setting Headers", 0},
        // Identity's seven items share 33 (4.71 each); the two that are not
        // printed take no share, the display shows the sum truncated.
        {L"Print:Reading Tag", 4},
        {L"Print:Reading Serial number", 9},
        {L"Print:Reading Display", 14},
        {L"Print:Reading Drift", 18},
        {L"Print:Reading Failed", 23},
        {L"Print:Reading ", 56},  // a skipped screen advances by its share
        {L"Print:Reading ", 89},
        {L"", 0}}},
      {205,
       25,
       {{L"Print:Setting Headers", 0},
        {L"Print:Reading Primary value", 5},
        {L"Print:Reading Body temperature", 10},
        {L"Print:Reading Span", 15},
        {L"Print:Reading Limit", 20},
        {L"Print:Reading Low", 25},
        // the unknown feature's screen is skipped without progress; the
        // unknown and the empty print group print nothing
        {L"", 0}}},
  };
  for (const Case& c : cases) {
    DocDtm& dtm = Dtm();
    // The complete list is compared, so entries from the previous case or from building the DTM
    // have to go first. The clearing must therefore come after Dtm().
    Frame().progress.clear();
    HRESULT hr = E_FAIL;
    Document(dtm, c.functionId, &hr);
    EXPECT_EQ(hr, S_OK) << c.functionId;
    // The step keeps its value after the run, while the running sum is set back to 0.
    EXPECT_EQ(dtm.PrintProgressStep(), c.step) << c.functionId;
    EXPECT_EQ(dtm.PrintProgress(), 0.0f) << c.functionId;
    EXPECT_EQ(Frame().progress, c.progress) << c.functionId;
  }
}

// A use case without screens used to divide 100 by zero: its documentation is
// the header alone.
TEST_F(DocumentationTest, UseCaseWithoutScreensGivesTheHeaderAlone) {
  DocDtm& dtm = Dtm();
  // An arbitrary value other than 0, so that the 0 expected below must have been written by the
  // run.
  dtm.SetPrintProgressStep(77);
  HRESULT hr = E_FAIL;
  const std::wstring text = Document(dtm, 202, &hr);
  ASSERT_EQ(hr, S_OK);
  xml::Document doc;
  ASSERT_TRUE(doc.loadXML(text)) << DtmLib::Narrow(text);
  EXPECT_EQ(doc.documentElement().getAttribute(L"title"), L"NoScreens");
  xml::Node mainGroup = doc.documentElement().firstChild().nextSibling();
  for (const xml::Node& child : mainGroup.childNodes()) EXPECT_NE(child.nodeName(), L"DocumentVariables");
  EXPECT_EQ(dtm.PrintProgressStep(), 0u);
  // Even without a screen the run ends by sending the empty entry that hides the progress display.
  EXPECT_EQ(Frame().progress.back(), (std::pair<std::wstring, SHORT>{L"", 0}));
}

TEST_F(DocumentationTest, RefusalsAnswerSFalseWithAnEmptyText) {
  struct Case {
    const char* name;
    std::wstring call;
    LONG connection;
    DtmLib::DtmState state;
    HRESULT hr;
    const char* log;
  };
  // Each case passes the checks of the cases before it: state, function id, print permission, use
  // case. Function 205 prints offline but is refused online, and 204 has permission but no use
  // case to print.
  const Case cases[] = {
      {"state", FunctionCall(201), 0, DtmLib::DtmStateEnvironmentNew, S_FALSE,
       "CDeviceDtmBase::GetDocumentation state machine failed, current state = 2"},
      {"no function id", L"<FDT/>", 0, DtmLib::DtmStateConfigured, S_FALSE,
       "CDeviceDtmBase::GetDocumentation function Id  not available = 0"},
      {"not printable offline", FunctionCall(203), 0, DtmLib::DtmStateConfigured, S_FALSE,
       "CDeviceDtmBase::GetDocumentation Print not enabled for function id = 203"},
      {"not printable online", FunctionCall(201), 1, DtmLib::DtmStateConfigured, S_FALSE,
       "CDeviceDtmBase::GetDocumentation Print not enabled for function id = 201"},
      {"not in the online list", FunctionCall(205), 1, DtmLib::DtmStateConfigured, S_FALSE,
       "CDeviceDtmBase::GetDocumentation Print not enabled for function id = 205"},
      {"no use case", FunctionCall(204), 0, DtmLib::DtmStateConfigured, S_FALSE,
       " CDeviceDtmBase::GetDocumentation : UseCaseDefinition null for FunctionId : 204"},
  };
  for (const Case& c : cases) {
    DocDtm& dtm = Dtm();
    dtm.SetConnectionStatus(c.connection);
    // The state is set directly after the DTM was configured, which lets a case start from a state
    // that would refuse printing.
    dtm.SetState(c.state);
    DtmLogCapture log;
    com::Bstr out;
    EXPECT_EQ(dtm.GetDocumentation(com::Bstr(c.call).get(), out.Out()), c.hr) << c.name;
    // A refusal still hands out an allocated empty text, so callers need not handle null.
    EXPECT_FALSE(out.is_null()) << c.name;
    EXPECT_EQ(out.str(), L"") << c.name;
    EXPECT_FALSE(log.At("ERROR", c.log).empty()) << c.name;
    // Puts the state back before the instance is destroyed by the next Dtm() or at the end of the
    // test.
    dtm.SetState(DtmLib::DtmStateConfigured);
  }
}

TEST_F(DocumentationTest, MissingTemplateAnswersOkWithAnEmptyText) {
  DocDtm& dtm = Dtm();
  // Removing the file after Dtm() still has an effect because the template is read when the
  // documentation is made.
  fs::remove(DataFile("DocumentTemplate.xml"));
  DtmLogCapture log;
  HRESULT hr = E_FAIL;
  EXPECT_EQ(Document(dtm, 201, &hr), L"");
  // In contrast to the refusals, the result is S_OK, so a caller can notice the missing template
  // by the empty text but not by the HRESULT.
  EXPECT_EQ(hr, S_OK);
  EXPECT_FALSE(log.At("ERROR", "CDeviceDtmBase::GetDocumentation: DocumentPtr Null").empty());
}

// Which function list decides, by connection status; a list that cannot be
// read allows printing.
TEST_F(DocumentationTest, PrintPermissionComesFromTheFunctionListOfTheConnection) {
  struct Case {
    LONG connection;
    const wchar_t* functionId;
    bool enabled;
  };
  const Case cases[] = {
      {0, L"201", true},  {0, L"203", false}, {0, L"999", false},  // offline list
      {1, L"201", false}, {1, L"203", true},                       // online list
      {3, L"203", false}, {3, L"201", false},                      // invalid-device list
      {2, L"203", true},                                           // aborted: no list, allowed
  };
  // One instance serves all cases, which shows that the list is chosen anew at each call from the
  // current connection status.
  DocDtm& dtm = Dtm();
  for (const Case& c : cases) {
    dtm.SetConnectionStatus(c.connection);
    EXPECT_EQ(dtm.IsPrintEnabledForFunctionID(c.functionId), c.enabled)
        << c.connection << " " << DtmLib::Narrow(c.functionId);
  }
  fs::remove(DataFile("DTMFunctionsOffLine.xml"));
  // This call destroys the instance behind dtm, so that reference is dead from here on. The
  // deleted list stays deleted, since the data files are copied in SetUp and not in Dtm().
  DocDtm& fresh = Dtm();  // the file cache is per instance
  fresh.SetConnectionStatus(0);
  // The same query was refused above while the offline list could still be read.
  EXPECT_TRUE(fresh.IsPrintEnabledForFunctionID(L"203"));
}

TEST_F(DocumentationTest, HeaderFieldsAndTheirFailures) {
  DocDtm& dtm = Dtm();
  auto document = com::MakeObject<RecordingDocument>();
  document->failWith = E_FAIL;  // header failures are only noted
  // S_OK although every setter fails, and the expected list below shows that each field is still
  // tried after the failures before it.
  EXPECT_EQ(dtm.SetRootElement(document.get(), com::Bstr(L"Title").get()), S_OK);
  // The image path contains the test's own data folder, so the expected text is built from the
  // path the DTM reports. That path must end with a separator, as the relative name is appended
  // directly.
  com::Bstr dataPath;
  ASSERT_EQ(dtm.GetAppDataPath(dataPath.Out()), S_OK);
  const std::vector<Call> expected = {
      {L"SetTitle", L"Title"},
      {L"SetDeviceDescriptor", L"Test DTM for FDT 1.2"},
      {L"SetDate", L"2024-05-17"},
      {L"SetVendorName", L"Vendor One"},
      {L"SetManufacturerId", L"4478"},
      {L"SetClassificationId", L"pressure"},
      {L"SetDeviceTypeId", L"3"},
      {L"SetVersion", L"1.2.0.3"},
      {L"SetDeviceTypeInformation", L"FF H1"},
      {L"SetDeviceName", L"Test Transmitter"},
      {L"SetMainGroupImage", L"Title", L"file:///" + dataPath.str() + L"images\\device.ico"},
      {L"SetMainGroupTitle", L"Title"},
  };
  EXPECT_EQ(document->calls, expected);

  // Without a device-information definition the device fields stay unset.
  dtm.SetDeviceInformationName(L"No such device");
  // The document keeps failing as before. Clearing the list leaves just the second run to compare:
  // nine calls in place of twelve, without type information, device name and image.
  document->calls.clear();
  DtmLogCapture log;
  EXPECT_EQ(dtm.SetRootElement(document.get(), com::Bstr(L"T").get()), S_OK);
  const std::vector<Call> withoutDevice = {
      {L"SetTitle", L"T"},          {L"SetDeviceDescriptor", L"No such device"},
      {L"SetDate", L"2024-05-17"},  {L"SetVendorName", L"Vendor One"},
      {L"SetManufacturerId", L"4478"}, {L"SetClassificationId", L"pressure"},
      {L"SetDeviceTypeId", L"3"},   {L"SetVersion", L"1.2.0.3"},
      {L"SetMainGroupTitle", L"T"},
  };
  EXPECT_EQ(document->calls, withoutDevice);
  EXPECT_FALSE(log.At("ERROR", "CDeviceDtmBase::SetRootElement deviceInfoDef is NULL").empty());

  // A missing document is the one failure here that does not come back as an HRESULT: it is
  // thrown, so a caller has to be ready to catch ComError.
  EXPECT_THROW(dtm.SetRootElement(nullptr, com::Bstr(L"T").get()), com::ComError);
}

}  // namespace
}  // namespace documentation_test
