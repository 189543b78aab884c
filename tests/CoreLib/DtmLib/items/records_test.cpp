/*
 * Compares the records described in the type library with the C++ structs that carry the same
 * data. The fixture supplies the library and looks records up by name; each record is then checked
 * for size, GUID and, field by field, name, type, offset and element count. Code that walks a
 * record through its IRecordInfo reads the struct's memory by these numbers, so a change to a
 * struct must be matched in the library.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

#include "CoreLib/DtmLib/DataItemRecords.h"
#include "GenericDtmLibrary.h"
#include "interfaces/GenericDtm.h"
#include "platform/log.h"

namespace {

using dtmlib_test::GenericDtmLibrary;

// The expected description of one struct member; count is 1 for a single value and the number of
// elements for an array, as with the two-element reserved fields.
struct Field {
  const wchar_t* name;
  VARTYPE vt;
  std::size_t offset;
  ULONG count;
};

struct RecordCase {
  const wchar_t* name;
  GUID guid;
  std::size_t size;
  std::vector<Field> fields;
};

using RecordsTest = GenericDtmLibrary;

TEST_F(RecordsTest, LibraryIdentityAndVersion) {
  GUID guid;
  ASSERT_EQ(lib_->GetLibraryGuid(&guid), S_OK);
  EXPECT_EQ(guid, LIBID_GenericDtm);
  // minor starts at 9 so that the expected 0 can only come from the call.
  WORD major = 0, minor = 9;
  ASSERT_EQ(lib_->GetVersion(&major, &minor), S_OK);
  EXPECT_EQ(major, 1);
  EXPECT_EQ(minor, 0);
}

TEST_F(RecordsTest, RecordLayoutsMatchTheStructs) {
  using namespace DtmLib;
  // Sizes and offsets come from sizeof and offsetof, so the padding chosen by the compiler is part
  // of what the library must match. The fields are listed in the library's order, because the loop
  // below pairs them by index.
  const RecordCase cases[] = {
      {kDataItemRecord, kDataItemGuid, sizeof(DataItem), {{L"name", VT_BSTR, offsetof(DataItem, name), 1}}},
      {kDataItemValueRecord,
       kDataItemValueGuid,
       sizeof(DataItemValue),
       {{L"name", VT_BSTR, offsetof(DataItemValue, name), 1}, {L"value", VT_VARIANT, offsetof(DataItemValue, value), 1}}},
      {kDataItemResultRecord,
       kDataItemResultGuid,
       sizeof(DataItemResult),
       {{L"name", VT_BSTR, offsetof(DataItemResult, name), 1},
        {L"status", VT_I4, offsetof(DataItemResult, status), 1},
        {L"reserved", VT_I4, offsetof(DataItemResult, reserved), 2},
        {L"message", VT_BSTR, offsetof(DataItemResult, message), 1}}},
      {kDataItemValueResultRecord,
       kDataItemValueResultGuid,
       sizeof(DataItemValueResult),
       {{L"name", VT_BSTR, offsetof(DataItemValueResult, name), 1},
        {L"value", VT_VARIANT, offsetof(DataItemValueResult, value), 1},
        {L"status", VT_I4, offsetof(DataItemValueResult, status), 1},
        {L"auxiliary", VT_I4, offsetof(DataItemValueResult, auxiliary), 1},
        {L"reserved", VT_I4, offsetof(DataItemValueResult, reserved), 2}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(platform::Narrow(c.name));
    auto info = Record(c.name);
    ASSERT_TRUE(info);
    ULONG size = 0;
    ASSERT_EQ(info->GetSize(&size), S_OK);
    EXPECT_EQ(size, c.size);
    GUID guid;
    ASSERT_EQ(info->GetGuid(&guid), S_OK);
    EXPECT_EQ(guid, c.guid);
    com::ComPtr<IRecordInfo> byGuid;
    ASSERT_EQ(lib_->GetRecordInfoOfGuid(c.guid, byGuid.Out()), S_OK);
    // Lookup by GUID and lookup by name must yield the very same object, not just an equal one.
    EXPECT_EQ(byGuid.get(), info.get());

    ULONG count = 0;
    // With no array given, the call only reports the number of names, which sizes the vector for
    // the second call.
    ASSERT_EQ(info->GetFieldNames(&count, nullptr), S_OK);
    // This has to stop the test on a mismatch, since the loop indexes c.fields with the library's
    // count.
    ASSERT_EQ(count, c.fields.size());
    std::vector<BSTR> names(count);
    ASSERT_EQ(info->GetFieldNames(&count, names.data()), S_OK);
    for (ULONG i = 0; i < count; ++i) {
      // Each returned name belongs to the caller; attaching it frees it at the end of the pass.
      com::Bstr name = com::Bstr::Attach(names[i]);
      EXPECT_EQ(name.str(), c.fields[i].name) << "field " << i;
      VARTYPE vt = 0;
      ULONG offset = 0, n = 0;
      ASSERT_EQ(info->GetFieldLayout(c.fields[i].name, &vt, &offset, &n), S_OK);
      EXPECT_EQ(vt, c.fields[i].vt) << "field " << i;
      EXPECT_EQ(offset, c.fields[i].offset) << "field " << i;
      EXPECT_EQ(n, c.fields[i].count) << "field " << i;
    }
  }
}

}  // namespace
