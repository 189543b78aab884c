// The shipped data folder as the enumerated controls show it: a data label on
// a unit item and a combo box on the sensor type, bound with the items'
// enumerations from data/DtmConfiguration.xml and localised from the English
// language file, fed the values the simulated transmitter starts with (from
// data/DeviceParameterTable.xml, the one source of its object dictionary).
// The page is drawn to DTM_UI_PICTURE_DIR.
#include <string>

#include "controls/display/DataLabel.h"
#include "platform/log.h"
#include "platform/ui/render.h"
#include "platform/xml/dom.h"
#include "tests/controls/lists/lists_fixture.h"

namespace display_test {
namespace {

const std::string kDataFolder = DTM_SOURCE_DIR "/data/";

class ShippedEnumerationsTest : public lists_test::ListsTest {
 protected:
  void SetUp() override {
    ListsTest::SetUp();
    ASSERT_TRUE(configuration_.load(platform::Widen(kDataFolder + "DtmConfiguration.xml")));
    xml::Document strings;
    ASSERT_TRUE(strings.load(platform::Widen(kDataFolder + "Languages/1033/string.xml")));
    for (const auto& node : strings.selectNodes(L"/configuration/stringSection/string"))
      dtm_->strings[node.getAttribute(L"name").value_or(L"")] = node.text();
    ASSERT_TRUE(parameters_.load(platform::Widen(kDataFolder + "DeviceParameterTable.xml")));
  }

  // The enumeration element the item names, as the page hands it to a control.
  com::ComPtr<lists_test::XmlElementObject> EnumerationOf(const std::wstring& item) {
    const auto definition =
        configuration_.selectSingleNode(L"/configuration/dataItemSection/dataItem[@name='" + item + L"']");
    EXPECT_TRUE(definition) << platform::Narrow(item);
    const std::wstring name = definition ? definition.getAttribute(L"enumeration").value_or(L"") : L"";
    const auto enumeration =
        configuration_.selectSingleNode(L"/configuration/enumerationSection/enumeration[@name='" + name + L"']");
    EXPECT_TRUE(enumeration) << platform::Narrow(name);
    return lists_test::XmlElement(enumeration ? enumeration.xml() : L"<none/>");
  }

  // The simulated transmitter's first value of a transducer block parameter
  // (or of one member of it).
  std::wstring StartValue(const std::wstring& parameter, const std::wstring& member = L"") {
    const std::wstring path = L"//block[@prefix='tb1']/parameter[@name='" + parameter + L"']";
    const auto node = parameters_.selectSingleNode(member.empty() ? path : path + L"/init[@member='" + member + L"']");
    EXPECT_TRUE(node) << platform::Narrow(parameter);
    return node ? node.getAttribute(member.empty() ? L"initial" : L"value").value_or(L"") : L"";
  }

  xml::Document configuration_;
  xml::Document parameters_;
};

TEST_F(ShippedEnumerationsTest, AUnitLabelShowsTheUnitAndTheSensorTypeComboListsItsEntries) {
  auto unit = Make<controls::DTMDataLabel>(RECT{10, 10, 110, 30});
  ASSERT_TRUE(page_.Bind(static_cast<IDtmControl*>(unit.get()),
                         entry_test::ItemNode(L"tb1_primary_value_range_1_units_index_r_1", L"").get()));
  ASSERT_EQ(unit->putref_EnumDataDef(EnumerationOf(L"tb1_primary_value_range_1_units_index_r_1").get()), S_OK);
  const std::wstring unitCode = StartValue(L"PRIMARY_VALUE_RANGE_1", L"UNITS_INDEX");
  ASSERT_EQ(unitCode, L"1001");
  page_.Feed(static_cast<IDtmControl*>(unit.get()), com::Variant::UI2(1001));
  EXPECT_EQ(unit->Label1()->Caption(), L"degC");

  auto sensor = Make<controls::DTMDataComboBox>(RECT{10, 40, 260, 61});
  ASSERT_TRUE(page_.Bind(static_cast<IDtmControl*>(sensor.get()), entry_test::ItemNode(L"tb1_sensor_type_1", L"").get()));
  auto types = EnumerationOf(L"tb1_sensor_type_1");
  ASSERT_EQ(sensor->putref_EnumDataDef(types.get()), S_OK);
  const std::wstring typeCode = StartValue(L"SENSOR_TYPE_1");
  page_.Feed(static_cast<IDtmControl*>(sensor.get()), com::Variant::UI2(static_cast<USHORT>(std::stoi(typeCode))));
  // Every entry is listed (the conditions of this double hold), and the
  // transmitter's sensor type is selected by its English text.
  const auto entries = types->Handle().selectNodes(L"enum");
  ASSERT_GT(entries.length(), 1);
  EXPECT_EQ(sensor->ListPart()->ListCount(), entries.length());
  std::wstring expected;
  for (const auto& entry : entries)
    if (entry.getAttribute(L"code").value_or(L"") == typeCode) expected = dtm_->strings[*entry.getAttribute(L"label")];
  ASSERT_FALSE(expected.empty()) << "no entry for sensor type " << platform::Narrow(typeCode);
  EXPECT_EQ(sensor->ListPart()->Text(), expected);
  EXPECT_TRUE(sensor->HasEnumData());

  const platform::ui::Picture page = platform::ui::RenderWindow(host_);
  ASSERT_TRUE(page.SavePng(entry_test::PicturePath("shipped_unit_and_sensor_type.png")));
  sensor->ListPart()->ShowDropDown(true);
  const controls::ListBoxField* open = sensor->ListPart()->DroppedList();
  ASSERT_NE(open, nullptr);
  ASSERT_TRUE(platform::ui::RenderWindow(*open).SavePng(entry_test::PicturePath("shipped_sensor_type_list.png")));
}

}  // namespace
}  // namespace display_test
