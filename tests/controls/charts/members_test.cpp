// The members the gauges share with every chart control: persistence, the
// enumeration, not-a-number, the value, the flags that only store, the
// layout and tooltip; and the conversion of image bytes into a picture.
#include <log4cxx/logger.h>

#include "controls/charts/TrendControls.h"
#include "controls/common/Module2.h"
#include "controls/common/PropertyStream.h"
#include "platform/com/safearray.h"
#include "platform/ui/render.h"
#include "tests/controls/charts/gauge_fixture.h"
#include "tests/controls/host/logger_capture.h"

namespace gauge_test {
namespace {

using controls::DTMDataAngularGuage;
using controls::DTMDataGuageControl;
using controls::DTMDynamicGuageControl;
using DtmControls::Variant;

// Saves a gauge with four properties put, compares the names in the bag, then loads the bag into a
// second gauge and reads the values back. IDTMDataControl_Access and BackColor are expected in the
// bag although the test puts neither.
TEST_F(GaugeTest, PropertyBagRoundTripLeavesDefaultsOut) {
  auto gauge = Make<DTMDataGuageControl>(RECT{0, 0, 208, 164});
  gauge->put_IDTMDataControl_Name(com::Bstr(L"tb1_pv").get());
  gauge->put_DTMDataGaugeControl_LowerRange(com::Bstr(L"tb1_lo").get());
  gauge->put_IDTMDataControl_Caption(com::Bstr(L"PV_CAPTION").get());
  gauge->put_IDTMDataControl_Active(VARIANT_FALSE);
  auto bag = com::MakeObject<com::MemoryPropertyBag>();
  // The last argument is fSaveAllProperties: FALSE lets the gauge leave out properties that still
  // have their default.
  ASSERT_EQ(gauge->Save(bag.get(), TRUE, FALSE), S_OK);
  // The vectors are compared whole, so the order of the names in the bag counts as well as the
  // names themselves.
  const std::vector<std::wstring> expected{L"IDTMDataControl_Active", L"IDTMDataControl_Name",
                                           L"DTMDataGaugeControl_LowerRange", L"IDTMDataControl_Caption",
                                           L"IDTMDataControl_Access", L"BackColor"};
  std::vector<std::wstring> names;
  // rfind with position 0 tests for a prefix. The extent entries are dropped so that the list
  // above need not hold them.
  for (const std::wstring& n : bag->Names())
    if (n.rfind(L"_Extent", 0) != 0 && n != L"_ExtentX" && n != L"_ExtentY") names.push_back(n);
  EXPECT_EQ(names, expected);

  auto copy = Make<DTMDataGuageControl>(RECT{0, 0, 208, 164});
  ASSERT_EQ(copy->Load(bag.get(), nullptr), S_OK);
  com::Bstr name, itemName, lower, caption;
  // The bag held no IDtmControl_Name, so this name can come only from loading
  // IDTMDataControl_Name.
  copy->get_IDtmControl_Name(name.Out());
  copy->get_IDTMDataControl_Name(itemName.Out());
  copy->get_DTMDataGaugeControl_LowerRange(lower.Out());
  copy->get_IDTMDataControl_Caption(caption.Out());
  EXPECT_EQ(name.str(), L"tb1_pv");
  EXPECT_EQ(itemName.str(), L"tb1_pv");
  EXPECT_EQ(lower.str(), L"tb1_lo");
  EXPECT_EQ(caption.str(), L"PV_CAPTION");
  // Starts at the opposite of the expected value, so that a getter that writes nothing fails the
  // check.
  VARIANT_BOOL active = VARIANT_TRUE;
  copy->get_IDTMDataControl_Active(&active);
  EXPECT_EQ(active, VARIANT_FALSE);

  // Different names: both are stored.
  gauge->put_IDtmControl_Name(com::Bstr(L"shown_name").get());
  // The two puts give different texts, yet the save that follows is expected to write no entry
  // under IDtmControl_Name.
  gauge->put_IDTMDataControl_Name(com::Bstr(L"tb1_pv").get());
  auto second = com::MakeObject<com::MemoryPropertyBag>();
  ASSERT_EQ(gauge->Save(second.get(), TRUE, FALSE), S_OK);
  EXPECT_FALSE(second->Contains(L"IDtmControl_Name"));  // one member behind both names
  // The dynamic gauge stores no range items.
  auto dynamic = Make<DTMDynamicGuageControl>(RECT{0, 0, 208, 164});
  // Puts by name through the class's member table. The lower range is checked in that table
  // further down, not in the bag: the class has no such member to put or store.
  DTMDynamicGuageControl::Table().Put(*dynamic, L"DTMDataGaugeControl_Unit", Variant::Text(L"unit"));
  auto third = com::MakeObject<com::MemoryPropertyBag>();
  ASSERT_EQ(dynamic->Save(third.get(), TRUE, FALSE), S_OK);
  EXPECT_TRUE(third->Contains(L"DTMDataGaugeControl_Unit"));
  EXPECT_FALSE(DTMDynamicGuageControl::Table().Find(L"DTMDataGaugeControl_LowerRange"));
}

// A single-item chart loaded from stored properties saves them again,
// whatever value they hold: a value with a text is saved as that text, one
// without (Null, an error value) as it was stored. What it saves loads into
// a new chart of its class, which saves the same, as a bag and as a stream.
TEST_F(GaugeTest, EverySingleItemChartSavesWhatItWasLoadedWith) {
  struct Case {
    const char* what;
    com::Variant stored;
    com::Variant saved;  // VT_EMPTY: not saved (the default)
  };
  // A variant without a text form. DISP_E_PARAMNOTFOUND is the code COM uses for an omitted
  // optional argument, so such a value can reach a property from a script or a Basic caller.
  VARIANT error{};
  error.vt = VT_ERROR;
  error.scode = DISP_E_PARAMNOTFOUND;
  // The number changes its type on the way: R8 12.5 is loaded and the text 12.5 is saved. The
  // empty text leaves no entry at all, which its empty expected variant stands for.
  const Case cases[] = {
      {"Null", com::Variant::Null(), com::Variant::Null()},
      {"error value", com::Variant(error), com::Variant(error)},
      {"number", com::Variant::R8(12.5), com::Variant::Str(L"12.5")},
      {"text", com::Variant::Str(L"21.53"), com::Variant::Str(L"21.53")},
      {"empty text", com::Variant::Str(L""), com::Variant()},
  };
  // T appears in no parameter and cannot be deduced, hence the explicit operator() calls at the
  // end. A failing ASSERT returns from this lambda only: the remaining cases of that class are
  // skipped, but the next class is still checked.
  auto check = [&]<class T>(const char* kind) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(kind) + ", " + c.what);
      auto stored = com::MakeObject<com::MemoryPropertyBag>();
      // Write takes a pointer to a non-const VARIANT and the cases are const, so the value is
      // copied first.
      com::Variant name = com::Variant::Str(L"pv"), value = c.stored;
      stored->Write(L"IDTMDataControl_Name", name.get());
      stored->Write(L"IDTMDataControl_Value", value.get());
      auto chart = Make<T>(RECT{0, 0, 657, 389});
      ASSERT_EQ(chart->Load(stored.get(), nullptr), S_OK);
      auto saved = com::MakeObject<com::MemoryPropertyBag>();
      // Here fSaveAllProperties is TRUE, and still the empty text is expected to be left out.
      ASSERT_EQ(chart->Save(saved.get(), TRUE, TRUE), S_OK);
      const std::optional<com::Variant> kept = saved->Get(L"IDTMDataControl_Value");
      // VT_EMPTY marks an expected absence. It does not mean that an entry holding an empty
      // variant is looked for.
      if (c.saved.vt() == VT_EMPTY) {
        EXPECT_FALSE(kept.has_value());
      } else {
        ASSERT_TRUE(kept.has_value());
        EXPECT_TRUE(DtmControls::SameStoredValue(kept->raw(), c.saved.raw()));
      }
      // The same chart is saved a second time, as a stream. Decoding its bytes into a bag lets
      // both forms be compared entry by entry.
      auto stream = com::CreateMemoryStream();
      ASSERT_EQ(chart->Save(stream.get(), TRUE), S_OK);
      std::vector<BYTE> bytes;
      ASSERT_EQ(com::GetMemoryStreamBytes(stream.get(), &bytes), S_OK);
      auto decoded = com::MakeObject<com::MemoryPropertyBag>();
      ASSERT_EQ(DtmControls::DecodePropertyStream(bytes, decoded.get()), S_OK);
      std::string difference;
      EXPECT_TRUE(DtmControls::SameStoredBag(*saved, *decoded, &difference)) << difference;
      // The second chart is loaded from the stream's bytes and saved to a bag, so the last
      // comparison fails if either the stream's reading or its writing loses something.
      auto again = Make<T>(RECT{0, 0, 657, 389});
      ASSERT_EQ(again->Load(com::CreateMemoryStream(bytes).get()), S_OK);
      auto savedAgain = com::MakeObject<com::MemoryPropertyBag>();
      ASSERT_EQ(again->Save(savedAgain.get(), TRUE, TRUE), S_OK);
      EXPECT_TRUE(DtmControls::SameStoredBag(*saved, *savedAgain, &difference)) << difference;
    }
  };
  check.operator()<DTMDataGuageControl>("gauge");
  check.operator()<DTMDataAngularGuage>("angular gauge");
  check.operator()<DTMDynamicGuageControl>("dynamic gauge");
  check.operator()<controls::DTMDataTrendControl>("trend");
  check.operator()<controls::DTMDynamicTrendControl>("dynamic trend");
}

// The child b has a label but no code and is passed over: a (code 1) lands at index 0 and c (code
// 3) at index 1. The list still has four entries, and the two after c are read as blank.
TEST_F(GaugeTest, EnumerationTakesEntriesWithNameAndCode) {
  auto gauge = Bound<DTMDataGuageControl>(L"", L"");
  ASSERT_EQ(gauge->putref_EnumDataDef(NodeOf(L"<enumeration><e name=\"a\" code=\"1\" label=\"UNIT_DEGC\"/>"
                                             L"<e name=\"b\" label=\"L2\"/><e name=\"c\" code=\"3\" label=\"L3\"/>"
                                             L"</enumeration>")
                                          .get()),
            S_OK);
  const auto& entries = *gauge->Enumeration();
  ASSERT_EQ(entries.size(), 4u);
  EXPECT_EQ(entries[0].code.str(), L"1");
  // The label is a key, not the text to show: UNIT_DEGC is looked up and degC is stored.
  EXPECT_EQ(entries[0].Local.str(), L"degC");
  EXPECT_EQ(entries[1].code.str(), L"3");
  EXPECT_EQ(entries[2].code.str(), L"");
  EXPECT_EQ(entries[3].name.str(), L"");
  // A child without label ends the reading with an error; those before stay.
  EXPECT_NE(gauge->putref_EnumDataDef(
                NodeOf(L"<enumeration><e name=\"a\" code=\"7\" label=\"L\"/><e name=\"b\" code=\"8\"/></enumeration>").get()),
            S_OK);
  // Code 7 has taken the place of code 1 from the first definition, so a reading that fails does
  // not bring the earlier list back.
  EXPECT_EQ((*gauge->Enumeration())[0].code.str(), L"7");
  // UpdateEnumString renames every entry of the code.
  gauge->UpdateEnumString(com::Bstr(L"7").get(), com::Bstr(L"renamed").get());
  EXPECT_EQ((*gauge->Enumeration())[0].Local.str(), L"renamed");
}

TEST(GaugeIsNotANumber, TextsAndNumbers) {
  struct Case {
    Variant value;
    bool nan;
  };
  // The test is wider than std::isnan: both infinities count as not a number, and so do the texts
  // a C runtime writes for NaN. Empty and Null do not count, so a caller that needs a usable
  // number has to check for those two itself.
  const Case cases[] = {
      {Variant::Text(L"NaN"), true},
      {Variant::Text(L"1.#QNAN"), true},
      {Variant::Double(std::nan("")), true},
      {Variant::Double(INFINITY), true},
      {Variant::Double(-INFINITY), true},
      {Variant::Text(L"12.5"), false},
      {Variant::Double(12.5), false},
      {Variant(), false},
      {Variant::Null(), false},
  };
  for (const Case& c : cases) EXPECT_EQ(controls::IsNotANumber(c.value), c.nan);
}

TEST_F(GaugeTest, ValueFlagsAndTheOwnMembers) {
  auto gauge = Bound<DTMDataGuageControl>(GaugeDefinition(L"low_limit", {}));
  // The value goes in as R8 and is read back as the text 12.5, so a caller must not expect the
  // type it put.
  com::Variant number = com::Variant::R8(12.5);
  ASSERT_EQ(gauge->put_IDTMDataControl_Value(number.raw()), S_OK);
  com::Variant back;
  gauge->get_IDTMDataControl_Value(back.Out());
  EXPECT_EQ(back.vt(), VT_BSTR);
  EXPECT_EQ(DtmControls::Variant(back.raw()).ToText(), L"12.5");
  // Visible and Enable only store on the gauge.
  gauge->put_IDtmControl_Visible(VARIANT_FALSE);
  gauge->put_IDtmControl_Enable(VARIANT_FALSE);
  VARIANT_BOOL flag = VARIANT_TRUE;
  gauge->get_IDtmControl_Visible(&flag);
  EXPECT_EQ(flag, VARIANT_FALSE);
  EXPECT_TRUE(gauge->Viewer()->Visible());
  EXPECT_TRUE(gauge->Viewer()->Enabled());
  // The dynamic gauge hides its parts.
  auto dynamic = Bound<DTMDynamicGuageControl>(L"");
  dynamic->put_Visible(VARIANT_FALSE);
  EXPECT_FALSE(dynamic->Viewer()->Visible());
  EXPECT_FALSE(dynamic->CaptionLabel()->Visible());
  // GenericDtm and DtmContainer keep nothing.
  IGenericDtm* kept = dtm_.get();
  gauge->get_GenericDtm(&kept);
  EXPECT_EQ(kept, nullptr);
  SHORT charts = 0;
  gauge->getNoOfCharts(&charts);
  EXPECT_EQ(charts, 1);
  // A user value waits; the next device value draws.
  Send(gauge.get(), L"hi", L"100");
  // The null meter after this value shows that neither the earlier put of 12.5 nor the upper range
  // has left a drawing. The device value 40 then makes the first one, with its pointer at 40 and
  // not at the user's 30.
  com::Variant user = com::Variant::Str(L"30");
  gauge->IDTMDataControl_SetUserValue(user.get());
  EXPECT_EQ(gauge->LastMeter(), nullptr);
  com::Variant device = com::Variant::Str(L"40");
  gauge->IDTMDataControl_SetDeviceValue(device.get());
  ASSERT_NE(gauge->LastMeter(), nullptr);
  EXPECT_EQ(gauge->LastMeter()->Pointers()[0].value, 40);
}

TEST_F(GaugeTest, LayoutCaptionAndTooltip) {
  auto gauge = Bound<DTMDataGuageControl>(GaugeDefinition(L"low_limit", {}));
  gauge->put_IDTMDataControl_Caption(com::Bstr(L"PV_CAPTION").get());
  EXPECT_EQ(gauge->CaptionLabel()->Caption(), L"Primary value");
  EXPECT_EQ(gauge->CaptionLabel()->Alignment(), 2);
  const RECT own = platform::ui::WindowRectInParent(gauge->hWnd());
  EXPECT_EQ(own.Width(), 208);
  EXPECT_EQ(own.Height(), 164);
  // The right and bottom of a RECT are exclusive: 18 rows of caption, one free row and 145 rows of
  // viewer add up to the control's 164.
  EXPECT_EQ(platform::ui::WindowRectInParent(gauge->CaptionLabel()->m_hWnd), (RECT{0, 0, 208, 18}));
  EXPECT_EQ(platform::ui::WindowRectInParent(gauge->Viewer()->m_hWnd), (RECT{0, 19, 208, 164}));
  // The description is a key as well. Its text is entered before the definition is put, so that
  // the lookup finds it whenever it is made.
  dtm_->strings[L"PV_HELP"] = L"The primary value";
  gauge->putref_IDTMDataControl_DataItemDef(
      NodeOf(L"<dataItem name=\"pv\" description=\"PV_HELP\" unit=\"degC\"/>").get());
  com::Bstr tip;
  gauge->get_ToolTipText(tip.Out());
  EXPECT_EQ(tip.str(), L"The primary value");
  EXPECT_EQ(gauge->ItemRecord().Unit.str(), L"degC");
  const controls::TooltipWindow* window = controls::TooltipWindowOf(gauge->TooltipWindow());
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->MaxTipWidth(), 400);
  // Delays are in milliseconds, as for Win32 tooltips: the tip appears after half a second of rest
  // and stays for ten seconds.
  EXPECT_EQ(window->DelayTime(controls::TTDT_AUTOPOP), 10000);
  EXPECT_EQ(window->DelayTime(controls::TTDT_INITIAL), 500);
  ASSERT_EQ(window->Tools().size(), 2u);
  EXPECT_EQ(window->Tools()[0].owner, gauge->Viewer()->m_hWnd);
}

// The item definition keeps the "validators" attribute node itself (its
// name and value), as the data controls do, not the whole element.
TEST_F(GaugeTest, TheItemKeepsItsValidatorsAttributeNode) {
  auto gauge = Bound<DTMDataGuageControl>(GaugeDefinition(L"low_limit", {}));
  gauge->putref_IDTMDataControl_DataItemDef(NodeOf(L"<dataItem name=\"pv\" validators=\"pvLimits\"/>").get());
  IDispatch* kept = gauge->ItemRecord().ValidatorNode.get();
  ASSERT_NE(kept, nullptr);
  com::ComPtr<IXMLDOMNode> validators;
  ASSERT_EQ(kept->QueryInterface(uuidof<IXMLDOMNode>(), validators.OutVoid()), S_OK);
  const xml::Node node = validators->Handle();
  // This tells the attribute from its element: an element's node would be named dataItem and have
  // no value, which value_or turns into an empty text that fails the comparison.
  EXPECT_EQ(node.nodeName(), L"validators");
  EXPECT_EQ(node.nodeValue().value_or(L""), L"pvLimits");
}

// Each kind of gauge draws its meter at the size of its viewer, and the
// control shows all of it: the meter's right and bottom edges are on screen,
// not cut off by a viewer narrower or lower than the picture.
template <class T>
void ExpectWholeMeterShown(T* gauge, const char* kind) {
  SCOPED_TRACE(kind);
  const auto& picture = gauge->Viewer()->Picture();
  ASSERT_NE(picture, nullptr);
  const RECT viewer = platform::ui::WindowRectInParent(gauge->Viewer()->m_hWnd);
  EXPECT_EQ(picture->Width(), viewer.Width());
  EXPECT_EQ(picture->Height(), viewer.Height());
  // The whole control is rendered, not just the viewer, so picture coordinates must be shifted by
  // the viewer's left and top. The two size checks keep the pixel reads below inside the
  // rendering.
  const platform::ui::Picture shown = platform::ui::RenderWindow(gauge->hWnd());
  ASSERT_GE(shown.Width(), viewer.right);
  ASSERT_GE(shown.Height(), viewer.bottom);
  // The last column and the last row of the meter, as the window shows them.
  for (int y = 0; y < picture->Height(); y += 4) {
    // With a viewer at {0, 19, 208, 164}, x is 207 and picture row 0 is row 19 of the control. The
    // mask drops the picture's alpha byte, and every fourth pixel is enough to notice a cut edge.
    const int x = picture->Width() - 1;
    EXPECT_EQ(shown.Pixel(viewer.left + x, viewer.top + y), picture->Pixel(x, y) & 0xFFFFFF) << x << "," << y;
  }
  for (int x = 0; x < picture->Width(); x += 4) {
    const int y = picture->Height() - 1;
    EXPECT_EQ(shown.Pixel(viewer.left + x, viewer.top + y), picture->Pixel(x, y) & 0xFFFFFF) << x << "," << y;
  }
}

TEST_F(GaugeTest, EveryKindOfGaugeShowsItsWholeMeter) {
  auto gauge = Bound<DTMDataGuageControl>(GaugeDefinition(L"low_limit", {L"z1"}));
  Send(gauge.get(), L"lo", L"0");
  Send(gauge.get(), L"hi", L"100");
  Send(gauge.get(), L"z1", L"90");
  Send(gauge.get(), L"pv", L"42");
  ExpectWholeMeterShown(gauge.get(), "gauge");
  // This gauge is sent no value for its zone z1, and the dynamic one below gets nothing but pv;
  // both must still show a full meter.
  auto angular = Bound<DTMDataAngularGuage>(GaugeDefinition(L"high_limit", {L"z1"}));
  Send(angular.get(), L"lo", L"0");
  Send(angular.get(), L"hi", L"100");
  Send(angular.get(), L"pv", L"42");
  ExpectWholeMeterShown(angular.get(), "angular");
  auto dynamic = Bound<DTMDynamicGuageControl>(L"");
  Send(dynamic.get(), L"pv", L"42");
  ExpectWholeMeterShown(dynamic.get(), "dynamic");
}

// Image bytes as a one-dimensional array with the given lower bound.
com::Variant ByteArray(const std::vector<std::uint8_t>& bytes, LONG lower) {
  SAFEARRAYBOUND bound{static_cast<ULONG>(bytes.size()), lower};
  SAFEARRAY* array = SafeArrayCreate(VT_UI1, 1, &bound);
  void* data = nullptr;
  // The pointer leads to the first element whatever the lower bound is. Access locks the array and
  // needs the matching unaccess, since a locked array cannot be destroyed.
  if (!bytes.empty() && SUCCEEDED(SafeArrayAccessData(array, &data))) {
    std::copy(bytes.begin(), bytes.end(), static_cast<std::uint8_t*>(data));
    SafeArrayUnaccessData(array);
  }
  com::Variant value;
  // The array is handed over to the variant and not destroyed here.
  value.get()->vt = VT_ARRAY | VT_UI1;
  value.get()->parray = array;
  return value;
}

TEST(PictureFromBytes, DecodesFromTheLowerBoundAndGivesNothingSilentlyOtherwise) {
  // Made before the first conversion, so that the check for no log lines at the end covers the
  // successful conversions as well as the failing ones.
  controls_host_test::LoggerCapture capture("DTMControlsVarnP.Resources");
  gfx::ChartLibrary library;
  // A plain red meter serves as the test image. PNG is lossless, so the colour read back can be
  // compared exactly.
  auto meter = library.CreateMeterChart(40, 30, 0xFF0000, gfx::kColourNone, 0);
  const std::vector<std::uint8_t> png = meter->RenderChartImage(gfx::kImageFormatPng);
  for (LONG lower : {0, 1, -5}) {
    auto picture = DtmControls::Module2::PictureFromBytes(Variant(ByteArray(png, lower)));
    ASSERT_NE(picture, nullptr) << lower;
    EXPECT_EQ(picture->Width(), 40);
    EXPECT_EQ(picture->Height(), 30);
    EXPECT_EQ(picture->Pixel(5, 5) & 0xFFFFFF, 0xFF0000u);
  }
  // The first half of a real PNG still begins with a valid signature, so it gets past a check of
  // the first bytes and must fail in the decoding itself.
  std::vector<std::uint8_t> truncated(png.begin(), png.begin() + static_cast<std::ptrdiff_t>(png.size() / 2));
  // Two dimensions of two bytes each, both from 0: the element type is right and only the number
  // of dimensions is wrong.
  SAFEARRAYBOUND bounds[2] = {{2, 0}, {2, 0}};
  com::Variant twoDims;
  twoDims.get()->vt = VT_ARRAY | VT_UI1;
  twoDims.get()->parray = SafeArrayCreate(VT_UI1, 2, bounds);
  // The inputs fail for different reasons: no bytes, bytes that are no image, an image cut short,
  // a wrong shape, a text and an empty variant. A caller learns of the failure from the null
  // result alone.
  const Variant nothing[] = {
      Variant(ByteArray({}, 0)),
      Variant(ByteArray({'n', 'o', 't', ' ', 'a', ' ', 'p', 'n', 'g'}, 1)),
      Variant(ByteArray(truncated, 0)),
      Variant(twoDims),
      Variant::Text(L"bytes"),
      Variant(),
  };
  for (const Variant& v : nothing) EXPECT_EQ(DtmControls::Module2::PictureFromBytes(v), nullptr);
  EXPECT_TRUE(capture.Lines().empty());
}

}  // namespace
}  // namespace gauge_test
