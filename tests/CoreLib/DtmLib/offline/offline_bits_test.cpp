// Bit items in the offline data set: the set keeps a bit where the device
// keeps it, in its parameter's value, so what a check box sets offline is what
// the parameter's download carries; and an upload's clean-up of entries it did
// not read.
#include <gtest/gtest.h>

#include <vector>

#include "tests/CoreLib/DtmLib/offline/offline_test_support.h"

namespace {

using DtmLib::OffLineBitPlace;
namespace Status = DtmLib::Status;

class OffLineBitsTest : public offline_test::OffLineSourceTest {
 protected:
  void SetUp() override {
    OffLineSourceTest::SetUp();
    source_.SetBitPlaceResolver([](const std::wstring& item) -> std::optional<OffLineBitPlace> {
      if (item == L"I16_bit0") return OffLineBitPlace{L"I16", 0x1};
      if (item == L"I16_bit1") return OffLineBitPlace{L"I16", 0x2};
      if (item == L"I16_bit2") return OffLineBitPlace{L"I16", 0x4};
      if (item == L"I32_bit31") return OffLineBitPlace{L"I32", 0x80000000u};
      if (item == L"U8_bit0") return OffLineBitPlace{L"U8", 0x1};  // the set holds no U8
      return std::nullopt;
    });
  }

  std::wstring ReadText(const std::wstring& name, DtmLib::StatusCode* status = nullptr) {
    DtmLib::ItemCollection items;
    items.Add(DtmLib::Item(name));
    DtmLib::ItemValueResultCollection results;
    source_.Read(items, results);
    if (status != nullptr) *status = results.at(0).GetStatus();
    com::Variant text = results.at(0).GetValue();
    return text.vt() == VT_BSTR ? com::BstrToWString(text.raw().bstrVal) : L"<empty>";
  }
};

TEST_F(OffLineBitsTest, ABitIsReadFromAndWrittenIntoItsParametersValue) {
  // I16 holds 5: bits 0 and 2 set.
  EXPECT_EQ(ReadText(L"I16_bit0"), L"1");
  EXPECT_EQ(ReadText(L"I16_bit1"), L"0");
  EXPECT_EQ(ReadText(L"I16_bit2"), L"1");

  struct Row {
    const wchar_t* item;
    com::Variant value;
    DtmLib::StatusCode status;
    const wchar_t* parameter;  // I16 afterwards
  };
  const Row rows[] = {
      {L"I16_bit1", com::Variant::Str(L"1"), Status::kSuccess, L"7"},
      {L"I16_bit0", com::Variant::Int(0), Status::kSuccess, L"6"},
      {L"I16_bit0", com::Variant::Bool(true), Status::kSuccess, L"7"},
      {L"I16_bit2", com::Variant::Str(L"0"), Status::kSuccess, L"3"},
      // Neither ticked nor clear: refused, the parameter as it was.
      {L"I16_bit1", com::Variant::Int(2), Status::kOfflineConversionFailed, L"3"},
      {L"I16_bit1", com::Variant::Str(L"yes"), Status::kOfflineConversionFailed, L"3"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(platform::Narrow(row.item));
    const DtmLib::ItemResultCollection results = WriteOne(row.item, row.value);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results.at(0).GetStatus(), row.status);
    EXPECT_EQ(Stored(L"I16"), row.parameter);
  }
  EXPECT_EQ(ReadText(L"I16_bit1"), L"1");
  // The bits live in the parameter only: no entry of their own beside it.
  for (const wchar_t* bit : {L"I16_bit0", L"I16_bit1", L"I16_bit2"}) EXPECT_EQ(Stored(bit), L"<none>");
  EXPECT_EQ(source_.StorageItemOf(L"I16_bit1"), L"I16");
  EXPECT_EQ(source_.StorageItemOf(L"F"), L"F");
}

TEST_F(OffLineBitsTest, TheSignBitOfASignedParameterKeepsItsSignedForm) {
  ASSERT_EQ(WriteOne(L"I32", com::Variant::Int(1)).at(0).GetStatus(), Status::kSuccess);
  ASSERT_EQ(WriteOne(L"I32_bit31", com::Variant::Int(1)).at(0).GetStatus(), Status::kSuccess);
  EXPECT_EQ(Stored(L"I32"), L"-2147483647");
  EXPECT_EQ(ReadText(L"I32_bit31"), L"1");
  ASSERT_EQ(WriteOne(L"I32_bit31", com::Variant::Int(0)).at(0).GetStatus(), Status::kSuccess);
  EXPECT_EQ(Stored(L"I32"), L"1");
}

TEST_F(OffLineBitsTest, ABitOfAParameterTheSetLacksIsNotInTheSetAndNothingIsKeptAside) {
  DtmLib::StatusCode status = 0;
  EXPECT_EQ(ReadText(L"U8_bit0", &status), L"<empty>");
  EXPECT_EQ(status, Status::kNotInOfflineDataSet);
  EXPECT_EQ(WriteOne(L"U8_bit0", com::Variant::Int(1)).at(0).GetStatus(), Status::kNotInOfflineDataSet);
  EXPECT_EQ(Stored(L"U8_bit0"), L"<none>");
  EXPECT_EQ(Stored(L"U8"), L"<none>");
  EXPECT_FALSE(source_.HoldsItem(L"U8"));
  EXPECT_TRUE(source_.HoldsItem(L"I16"));
}

TEST_F(OffLineBitsTest, RemovingTheItemsNotKeptLeavesThePlaceHoldersAndTheKeptOnes) {
  ASSERT_EQ(WriteOne(L"NEW", com::Variant::Int(3)).at(0).GetStatus(), Status::kSuccess);
  const std::vector<std::wstring> removed =
      source_.RemoveItemsExcept([](const std::wstring& name) { return name == L"F" || name == L"B"; });
  EXPECT_EQ(removed, (std::vector<std::wstring>{L"I16", L"S", L"CACHED", L"NODEF", L"Q\"D", L"Q'S", L"Q'\"]", L"NEW"}));
  DtmLib::ItemCollection left;
  source_.GetItemCollection(left);
  ASSERT_EQ(left.size(), 2u);
  EXPECT_EQ(left.at(0).GetName(), L"F");
  EXPECT_EQ(left.at(1).GetName(), L"B");
  EXPECT_EQ(Stored(L"RESERVED"), L"0");
  EXPECT_EQ(Stored(L"I16"), L"<none>");
  // The index follows: a removed item written again is appended anew.
  ASSERT_EQ(WriteOne(L"I16", com::Variant::Int(9)).at(0).GetStatus(), Status::kSuccess);
  EXPECT_EQ(Stored(L"I16"), L"9");
  EXPECT_EQ(Modified(L"I16"), L"false");
}

}  // namespace
