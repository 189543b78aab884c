// The offline data source: the template set, reads with their statuses and the
// value cache, typed writes with the exact value texts, the modified marks,
// the place-holder items, requests and the XML round trip.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "CoreLib/DtmLib/ItemValueCompare.h"
#include "CoreLib/DtmLib/Request.h"
#include "tests/CoreLib/DtmLib/offline/offline_test_support.h"

using namespace DtmLib;
using offline_test::OffLineSourceTest;

namespace {

std::vector<std::wstring> Names(const ItemCollection& items) {
  std::vector<std::wstring> names;
  for (const Item& item : items) names.push_back(item.GetName());
  return names;
}

ItemCollection ItemsOf(std::initializer_list<const wchar_t*> names) {
  ItemCollection items;
  for (const wchar_t* name : names) items.Add(Item(name));
  return items;
}

}  // namespace

TEST_F(OffLineSourceTest, TemplateListsItsItemsInOrderWithoutPlaceHolders) {
  ItemCollection items;
  items.Add(Item(L"ALREADY"));
  EXPECT_EQ(source_.GetItemCollection(items), Status::kSuccess);
  // Appended after what the collection held; both "RESERVED" elements left out.
  EXPECT_EQ(Names(items), (std::vector<std::wstring>{L"ALREADY", L"F", L"B", L"I16", L"S", L"CACHED", L"NODEF",
                                                     L"Q\"D", L"Q'S", L"Q'\"]"}));
  // A place-holder is readable by name all the same.
  EXPECT_EQ(Stored(L"RESERVED"), L"0");
}

TEST_F(OffLineSourceTest, ReadGivesTextValuesAndMissingItemStatuses) {
  struct Case {
    const char* what;
    ItemCollection items;
    StatusCode call;
    std::vector<StatusCode> statuses;
  };
  const Case cases[] = {
      {"none found", ItemsOf({L"NOPE", L"ALSO_NOPE"}), Status::kGeneralFailure,
       {Status::kNotInOfflineDataSet, Status::kNotInOfflineDataSet}},
      {"one found", ItemsOf({L"NOPE", L"F"}), Status::kSuccess, {Status::kNotInOfflineDataSet, Status::kSuccess}},
      {"no items", ItemCollection(), Status::kGeneralFailure, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ItemValueResultCollection results;
    EXPECT_EQ(source_.Read(c.items, results), c.call);
    ASSERT_EQ(results.size(), c.statuses.size());
    for (std::size_t i = 0; i < results.size(); ++i) {
      EXPECT_EQ(results.at(i).GetName(), c.items.at(i).GetName());
      EXPECT_EQ(results.at(i).GetStatus(), c.statuses[i]);
      if (c.statuses[i] == Status::kSuccess) {
        ASSERT_EQ(results.at(i).Value().vt, VT_BSTR);
        EXPECT_EQ(results.at(i).GetStringValue(), L"25.50000000000000000000");
      } else {
        EXPECT_EQ(results.at(i).Value().vt, VT_EMPTY);
      }
    }
  }
}

TEST_F(OffLineSourceTest, ReadPutsOnlyCachableItemsIntoTheValueCache) {
  ItemValueResultCollection results;
  ASSERT_EQ(source_.Read(ItemsOf({L"CACHED", L"F", L"NOPE"}), results), Status::kSuccess);
  EXPECT_EQ(source_.GetCachedNames(), std::vector<std::wstring>{L"CACHED"});
  com::Variant cached = source_.GetCachedValue(L"CACHED");
  ASSERT_EQ(cached.vt(), VT_BSTR);
  EXPECT_EQ(com::BstrToWString(cached.raw().bstrVal), L"1.50000000000000000000");
  EXPECT_FALSE(source_.IsCacheExpired(L"CACHED", 60));
}

TEST_F(OffLineSourceTest, WriteChecksTheItemTypeAndStoresTheValueText) {
  struct Case {
    const wchar_t* item;
    com::Variant value;
    StatusCode status;
    const wchar_t* stored;  // null: the set is unchanged
  };
  com::Variant object = com::Variant::Unknown(nullptr);
  const Case cases[] = {
      // A float with 20 decimals, as it reads back.
      {L"F", com::Variant::R4(0.1f), Status::kSuccess, L"0.10000000149011611938"},
      {L"F", com::Variant::Str(L"25.5"), Status::kSuccess, L"25.50000000000000000000"},
      {L"F", com::Variant::I4(-3), Status::kSuccess, L"-3.00000000000000000000"},
      {L"F", com::Variant::Str(L"25.50000000000000000000"), Status::kSuccess, L"25.50000000000000000000"},
      // However close to 0, the float itself: never 0. Where 20 decimals
      // would lose it, the shortest text that keeps it.
      {L"F", com::Variant::Str(L"3e-21"), Status::kSuccess, L"3e-21"},
      {L"F", com::Variant::R4(1.23456e-16f), Status::kSuccess, L"1.23456e-16"},
      {L"F", com::Variant::Str(L"-1.4e-45"), Status::kSuccess, L"-1e-45"},
      // An infinity the device holds, as an upload hands it over.
      {L"F", com::Variant::R4(std::numeric_limits<float>::infinity()), Status::kSuccess, L"inf"},
      {L"F", com::Variant::R4(-std::numeric_limits<float>::infinity()), Status::kSuccess, L"-inf"},
      {L"F", com::Variant::Str(L"abc"), Status::kOfflineConversionFailed, nullptr},
      {L"B", com::Variant::Bool(true), Status::kSuccess, L"-1"},  // the automation text without flags
      {L"B", com::Variant::Str(L"maybe"), Status::kOfflineConversionFailed, nullptr},
      {L"BY", com::Variant::I4(200), Status::kSuccess, L"200"},
      {L"BY", com::Variant::I4(300), Status::kOfflineConversionFailed, nullptr},
      {L"U8", com::Variant::I4(12), Status::kSuccess, L"12"},
      {L"U8", com::Variant::I4(40000), Status::kOfflineConversionFailed, nullptr},
      {L"I16", com::Variant::I4(-7), Status::kSuccess, L"-7"},
      {L"I16", com::Variant::Str(L"12x"), Status::kOfflineConversionFailed, nullptr},
      {L"U16", com::Variant::Str(L"65535"), Status::kSuccess, L"65535"},
      {L"U24", com::Variant::R8(1e20), Status::kOfflineConversionFailed, nullptr},
      {L"U32", com::Variant::I4(7), Status::kSuccess, L"7"},
      // The whole unsigned range, as the device sends it and as a page or a file gives it.
      {L"U32", com::Variant::UI4(0), Status::kSuccess, L"0"},
      {L"U32", com::Variant::UI4(2147483647u), Status::kSuccess, L"2147483647"},
      {L"U32", com::Variant::UI4(2147483648u), Status::kSuccess, L"2147483648"},
      {L"U32", com::Variant::UI4(4294967295u), Status::kSuccess, L"4294967295"},
      {L"U32", com::Variant::Str(L"3000000000"), Status::kSuccess, L"3000000000"},
      {L"U32", com::Variant::Str(L"4294967296"), Status::kOfflineConversionFailed, nullptr},
      {L"U32", com::Variant::I4(-1), Status::kOfflineConversionFailed, nullptr},
      {L"TV", com::Variant::Str(L"12:00"), Status::kSuccess, L"12:00"},
      {L"TV", object, Status::kOfflineConversionFailed, nullptr},
      // No check for an Int32 item: any text is stored.
      {L"I32", com::Variant::Str(L"not a number"), Status::kSuccess, L"not a number"},
      // No check for a String item either, but an object has no text form.
      {L"S", object, Status::kOfflineConversionFailed, nullptr},
      {L"S", com::Variant::Str(L"<a & \"b\">"), Status::kSuccess, L"<a & \"b\">"},
      // No definition: the type is unknown, so nothing is stored.
      {L"NODEF", com::Variant::Str(L"new"), Status::kGeneralFailure, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << platform::Narrow(c.item) << " <- value of type " << c.value.vt());
    const std::wstring before = Stored(c.item);
    const std::wstring xmlBefore = source_.GetXML();
    ItemResultCollection results = WriteOne(c.item, c.value);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results.at(0).GetName(), c.item);
    EXPECT_EQ(results.at(0).GetStatus(), c.status);
    if (c.stored) {
      EXPECT_EQ(Stored(c.item), c.stored);
    } else {
      EXPECT_EQ(Stored(c.item), before);
      EXPECT_EQ(source_.GetXML(), xmlBefore);
    }
    // A value that does not convert is refused saying why.
    if (c.status == Status::kOfflineConversionFailed) {
      com::Bstr message = com::Bstr::Attach(results.at(0).GetMessage());
      EXPECT_FALSE(message.str().empty());
    }
  }
}

TEST_F(OffLineSourceTest, WriteOfSeveralValuesGivesOneResultPerNamedValue) {
  ItemValueCollection values;
  values.Add(ItemValue(L"I16", com::Variant::I4(1).raw()));
  values.Add(ItemValue(L"", com::Variant::I4(2).raw()));  // skipped, no result
  values.Add(ItemValue(L"B", com::Variant::Str(L"no").raw()));
  values.Add(ItemValue(L"S", com::Variant::Str(L"later").raw()));
  ItemResultCollection results;
  EXPECT_EQ(source_.Write(values, results), Status::kSuccess);
  ASSERT_EQ(results.size(), 3u);
  EXPECT_EQ(results.at(0).GetName(), L"I16");
  EXPECT_EQ(results.at(0).GetStatus(), Status::kSuccess);
  EXPECT_EQ(results.at(1).GetName(), L"B");
  EXPECT_EQ(results.at(1).GetStatus(), Status::kOfflineConversionFailed);
  EXPECT_EQ(results.at(2).GetName(), L"S");
  EXPECT_EQ(results.at(2).GetStatus(), Status::kSuccess);
  // A failed value does not stop the values after it.
  EXPECT_EQ(Stored(L"S"), L"later");
  EXPECT_EQ(Stored(L"I16"), L"1");
  EXPECT_EQ(Stored(L"B"), L"False");
}

TEST_F(OffLineSourceTest, ModifiedMarks) {
  // A new item is appended as the last element with the mark "false" ...
  ASSERT_EQ(WriteOne(L"NEW", com::Variant::I4(3)).at(0).GetStatus(), Status::kSuccess);
  EXPECT_EQ(Modified(L"NEW"), L"false");
  ItemCollection items;
  source_.GetItemCollection(items);
  EXPECT_EQ(Names(items).back(), L"NEW");
  // ... and writing it again marks it.
  WriteOne(L"NEW", com::Variant::I4(4));
  EXPECT_EQ(Modified(L"NEW"), L"true");
  EXPECT_EQ(Stored(L"NEW"), L"4");

  // An existing element with the attribute gets "true"; one without keeps none.
  WriteOne(L"F", com::Variant::R4(1.0f));
  EXPECT_EQ(Modified(L"F"), L"true");
  WriteOne(L"S", com::Variant::Str(L"x"));
  EXPECT_EQ(Modified(L"S"), L"<none>");
  EXPECT_EQ(Stored(L"S"), L"x");
  // A failed write leaves the mark as it was.
  WriteOne(L"B", com::Variant::Str(L"maybe"));
  EXPECT_EQ(Modified(L"B"), L"false");

  // Changed offline: marked "true", or no mark at all; the set's own
  // elements and names it lacks are not.
  EXPECT_TRUE(source_.IsChanged(L"F"));
  EXPECT_TRUE(source_.IsChanged(L"S"));
  EXPECT_FALSE(source_.IsChanged(L"B"));
  EXPECT_FALSE(source_.IsChanged(L"NOPE"));
  // Values an upload put there are the device's: unmarked, and an item that
  // held no value holds one now.
  ASSERT_EQ(source_.LoadXML(L"<configuration><dataSection>"
                            L"<dataItem name='S' isValueModified='false' noValue='true'></dataItem>"
                            L"<dataItem name='F' isValueModified='false'>1</dataItem>"
                            L"<dataItem name='I16' isValueModified='false'>2</dataItem>"
                            L"</dataSection></configuration>"),
            VARIANT_TRUE);
  EXPECT_TRUE(source_.HoldsNoValue(L"S"));
  WriteOne(L"S", com::Variant::Str(L"SN-1"));
  WriteOne(L"F", com::Variant::R4(2.0f));
  EXPECT_FALSE(source_.HoldsNoValue(L"S"));  // written: it holds a value
  EXPECT_TRUE(source_.IsChanged(L"S"));
  source_.MarkAsDeviceValues({L"S", L"F", L"NOPE"});
  EXPECT_EQ(Modified(L"S"), L"false");
  EXPECT_FALSE(source_.IsChanged(L"S"));
  EXPECT_FALSE(source_.IsChanged(L"F"));
  EXPECT_FALSE(source_.HoldsNoValue(L"S"));
  EXPECT_EQ(source_.GetDataItemNode(L"S").getAttribute(L"noValue"), std::nullopt);
  EXPECT_EQ(Stored(L"S"), L"SN-1");
  EXPECT_EQ(Stored(L"NOPE"), L"<none>");
  // A change made offline after the upload marks it again.
  WriteOne(L"F", com::Variant::R4(3.0f));
  EXPECT_TRUE(source_.IsChanged(L"F"));
  EXPECT_FALSE(source_.IsChanged(L"I16"));
}

TEST_F(OffLineSourceTest, PlaceHolderIsWritableByNameButNeverListed) {
  ASSERT_EQ(WriteOne(L"RESERVED", com::Variant::Str(L"kept")).at(0).GetStatus(), Status::kSuccess);
  // The first element of that name is the one written.
  EXPECT_EQ(Stored(L"RESERVED"), L"kept");
  EXPECT_NE(source_.GetXML().find(L"<dataItem name=\"RESERVED\" isValueModified=\"false\">0</dataItem>"),
            std::wstring::npos);
  ItemCollection items;
  source_.GetItemCollection(items);
  EXPECT_FALSE(items.Contains(L"RESERVED"));
}

TEST_F(OffLineSourceTest, RequestsAndSingleItemsGoThroughTheCollectionForms) {
  DtmReadRequest read;
  read.Items().Add(Item(L"NOPE"));
  read.Items().Add(Item(L"I16"));
  EXPECT_EQ(source_.Process(&read), Status::kSuccess);
  EXPECT_EQ(read.GetStatusCode(), Status::kSuccess);
  ASSERT_EQ(read.Results().size(), 2u);
  EXPECT_EQ(read.Results().at(0).GetStatus(), Status::kNotInOfflineDataSet);
  EXPECT_EQ(read.Results().at(1).GetStringValue(), L"5");

  DtmReadRequest missing;
  missing.Items().Add(Item(L"NOPE"));
  EXPECT_EQ(source_.Process(&missing), Status::kGeneralFailure);
  EXPECT_EQ(missing.GetStatusCode(), Status::kGeneralFailure);

  DtmWriteRequest write;
  write.Values().Add(ItemValue(L"I16", com::Variant::I4(9).raw()));
  write.Values().Add(ItemValue(L"I16", com::Variant::Str(L"bad").raw()));
  EXPECT_EQ(source_.Process(&write), Status::kSuccess);
  EXPECT_EQ(write.GetStatusCode(), Status::kSuccess);
  ASSERT_EQ(write.Results().size(), 2u);
  EXPECT_EQ(write.Results().at(0).GetStatus(), Status::kSuccess);
  EXPECT_EQ(write.Results().at(1).GetStatus(), Status::kOfflineConversionFailed);
  EXPECT_EQ(Stored(L"I16"), L"9");

  EXPECT_EQ(source_.Read(static_cast<DtmReadRequest*>(nullptr)), Status::kNoRequest);
  EXPECT_EQ(source_.Write(static_cast<DtmWriteRequest*>(nullptr)), Status::kNoRequest);

  ItemValueResult one;
  EXPECT_EQ(source_.Read(Item(L"F"), one), Status::kSuccess);
  EXPECT_EQ(one.GetStringValue(), L"25.50000000000000000000");
  ItemResult written;
  EXPECT_EQ(source_.Write(ItemValue(L"F", com::Variant::R4(2.5f).raw()), written), Status::kSuccess);
  EXPECT_EQ(written.GetStatus(), Status::kSuccess);
  EXPECT_EQ(Stored(L"F"), L"2.50000000000000000000");
}

TEST_F(OffLineSourceTest, XmlRoundTripKeepsEveryValueAndMark) {
  WriteOne(L"NEW", com::Variant::I4(3));
  WriteOne(L"S", com::Variant::Str(L"  "));  // a value of blanks only
  WriteOne(L"Q'\"]", com::Variant::Str(L"<&>"));
  const std::wstring text = source_.GetXML();

  OffLineDataSource copy;
  copy.SetConfigurationHelper(&helper_);
  ASSERT_EQ(copy.LoadXML(text), VARIANT_TRUE);
  EXPECT_EQ(copy.GetXML(), text);

  ItemCollection names;
  source_.GetItemCollection(names);
  ItemCollection copiedNames;
  copy.GetItemCollection(copiedNames);
  EXPECT_EQ(Names(copiedNames), Names(names));
  names.Add(Item(L"RESERVED"));
  ItemValueResultCollection original, copied;
  source_.Read(names, original);
  copy.Read(names, copied);
  ASSERT_EQ(copied.size(), original.size());
  for (std::size_t i = 0; i < original.size(); ++i) {
    const std::wstring name = original.at(i).GetName();
    SCOPED_TRACE(platform::Narrow(name));
    EXPECT_EQ(copied.at(i).GetStringValue(), original.at(i).GetStringValue());
    EXPECT_EQ(copy.GetDataItemNode(name).getAttribute(L"isValueModified"),
              source_.GetDataItemNode(name).getAttribute(L"isValueModified"));
  }
  EXPECT_EQ(copy.GetDataItemNode(L"S").text(), L"  ");
}

// A stored set keeps its Float texts as they stand, of either form (20
// decimals, the shortest text) and whenever written: each reads as the float
// it was kept for, and compares equal to that float as the device holds it.
TEST_F(OffLineSourceTest, AStoredFloatOfEitherFormLoadsAsItsFloat) {
  const float inf = std::numeric_limits<float>::infinity();
  struct Row {
    const wchar_t* stored;
    float value;
  };
  const Row rows[] = {
      {L"0.10000000149011611938", 0.1f}, {L"0.1", 0.1f},     {L"25.50000000000000000000", 25.5f},
      {L"25.5", 25.5f},                   {L"3e-21", 3e-21f}, {L"0.00000000000000000001", 1e-20f},
      {L"1.23456e-16", 1.23456e-16f},     {L"inf", inf},      {L"-inf", -inf},
  };
  const std::wstring text = offline_test::TemplateText();
  const std::wstring kept = L">25.50000000000000000000<";
  ASSERT_NE(text.find(kept), std::wstring::npos);
  for (const Row& row : rows) {
    SCOPED_TRACE(platform::Narrow(row.stored));
    std::wstring edited = text;
    edited.replace(edited.find(kept), kept.size(), L">" + std::wstring(row.stored) + L"<");
    OffLineDataSource loaded;
    loaded.SetConfigurationHelper(&helper_);
    ASSERT_EQ(loaded.LoadXML(edited), VARIANT_TRUE);
    ItemValueResult value;
    ASSERT_EQ(loaded.Read(Item(L"F"), value), Status::kSuccess);
    EXPECT_EQ(value.GetStringValue(), row.stored);
    const ItemValue device(L"F", com::Variant::R4(row.value).raw());
    EXPECT_EQ(platform::Narrow(CompareText(value, DataItemType_Float)),
              platform::Narrow(CompareText(device, DataItemType_Float)));
    if (!std::isinf(row.value)) {
      EXPECT_EQ(value.GetFloatValue(), row.value);
    }
  }
}

TEST_F(OffLineSourceTest, TextThatDoesNotLoadKeepsTheSetAndIsLogged) {
  const std::wstring before = source_.GetXML();
  struct Refused {
    const wchar_t* text;
    bool empty;  // said to be empty, not taken for a parse error
  };
  for (const Refused refused : {Refused{L"", true}, Refused{L" \r\n", true},
                                Refused{L"<configuration><dataSection>", false}, Refused{L"not xml", false}}) {
    const wchar_t* text = refused.text;
    SCOPED_TRACE(platform::Narrow(text));
    config_test::LogCapture log;
    std::wstring why;
    EXPECT_EQ(source_.LoadXML(text, &why), VARIANT_FALSE);
    EXPECT_EQ(why == L"it is empty", refused.empty) << platform::Narrow(why);
    EXPECT_EQ(log.Errors(), std::vector<std::string>{"OffLineDataSource::LoadXML Loading XML failed"});
    EXPECT_TRUE(log.HasLine("DEBUG", " OffLineDataSource::LoadXML Entering "));
    EXPECT_EQ(source_.GetXML(), before);
  }
  // An item held twice is refused too: which of its values a read or a
  // download would take is not the set's to choose.
  {
    config_test::LogCapture log;
    std::wstring why;
    EXPECT_EQ(source_.LoadXML(L"<configuration><dataSection><dataItem name=\"U8\">1</dataItem>"
                              L"<dataItem name=\"RESERVED\"/><dataItem name=\"RESERVED\"/>"
                              L"<dataItem name=\"U8\">2</dataItem></dataSection></configuration>",
                              &why),
              VARIANT_FALSE);
    EXPECT_EQ(why, L"the item \"U8\" is held more than once");
    EXPECT_EQ(source_.GetXML(), before);
  }
  // Place-holders may repeat.
  {
    OffLineDataSource other;
    EXPECT_EQ(other.LoadXML(L"<configuration><dataSection><dataItem name=\"RESERVED\"/>"
                            L"<dataItem name=\"RESERVED\"/></dataSection></configuration>"),
              VARIANT_TRUE);
  }
  // A data source that never loaded anything serialises as nothing.
  EXPECT_EQ(OffLineDataSource().GetXML(), L"");
}

TEST_F(OffLineSourceTest, SetWithoutDataSectionStoresNothingAndSaysSo) {
  ASSERT_EQ(source_.LoadXML(L"<configuration><other/></configuration>"), VARIANT_TRUE);
  const std::wstring before = source_.GetXML();
  ItemResultCollection results = WriteOne(L"I16", com::Variant::I4(1));
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results.at(0).GetStatus(), Status::kGeneralFailure);
  EXPECT_EQ(source_.GetXML(), before);
  EXPECT_EQ(Stored(L"I16"), L"<none>");
}
