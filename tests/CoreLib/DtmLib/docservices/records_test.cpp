// The record types of GenericDtm.tlb: loaded from the application folder,
// handed out as the same object with one more reference, and absent (every
// look-up failing and logged) when the library cannot be used.
#include <string>
#include <vector>

#include "CoreLib/DtmLib/DataItemRecords.h"
#include "interfaces/GenericDtm.h"
#include "platform/com/bstr.h"
#include "platform/win/module.h"
#include "tests/CoreLib/DtmLib/docservices/DocServicesFixture.h"

namespace docservices_test {
namespace {

struct RecordCase {
  const wchar_t* name;
  GUID guid;
  ULONG size;
};

const RecordCase kRecords[] = {
    {DtmLib::kDataItemRecord, DtmLib::kDataItemGuid, sizeof(DtmLib::DataItem)},
    {DtmLib::kDataItemValueRecord, DtmLib::kDataItemValueGuid, sizeof(DtmLib::DataItemValue)},
    {DtmLib::kDataItemValueResultRecord, DtmLib::kDataItemValueResultGuid, sizeof(DtmLib::DataItemValueResult)},
    {DtmLib::kDataItemResultRecord, DtmLib::kDataItemResultGuid, sizeof(DtmLib::DataItemResult)},
};

// The reference count of `object` (read by one AddRef/Release pair).
ULONG References(IUnknown* object) {
  object->AddRef();
  return object->Release();
}

// A sentinel that a failed look-up must leave in place.
IRecordInfo* const kUntouched = reinterpret_cast<IRecordInfo*>(0x1);

std::string LibraryGuidText() {
  std::wstring text = com::FormatGuid(LIBID_GenericDtm, false);
  return std::string(text.begin(), text.end());
}

using RecordsTest = DocServicesFixture;

TEST_F(RecordsTest, ProgramFolderLibraryGivesEachRecordAsOneSharedObject) {
  // The application folder as the registry gives it: Windows separators, trailing "\".
  for (const std::wstring& appPath : {platform::GetProgramFolder(), WindowsStyle(platform::GetProgramFolder())}) {
    SCOPED_TRACE(platform::Narrow(appPath));
    DtmLib::DocumentServices services;
    EXPECT_EQ(services.LoadTypeLibrary(appPath), 0);
    ASSERT_NE(services.GetTypeLibrary(), nullptr);

    for (const RecordCase& record : kRecords) {
      SCOPED_TRACE(platform::Narrow(record.name));
      com::ComPtr<IRecordInfo> first;
      ASSERT_EQ(services.GetRecordInfo(com::Bstr(record.name).get(), first.Out()), S_OK);
      ASSERT_TRUE(first);
      com::Bstr name;
      ASSERT_EQ(first->GetName(name.Out()), S_OK);
      EXPECT_EQ(name.str(), record.name);
      GUID guid{};
      ASSERT_EQ(first->GetGuid(&guid), S_OK);
      EXPECT_EQ(guid, record.guid);
      ULONG size = 0;
      ASSERT_EQ(first->GetSize(&size), S_OK);
      EXPECT_EQ(size, record.size);

      const ULONG before = References(first.get());
      com::ComPtr<IRecordInfo> second;
      ASSERT_EQ(services.GetRecordInfo(com::Bstr(record.name).get(), second.Out()), S_OK);
      EXPECT_EQ(second.get(), first.get());
      EXPECT_EQ(References(first.get()), before + 1);
    }
  }
  EXPECT_TRUE(log_.At("ERROR").empty());
}

TEST_F(RecordsTest, LookUpIsExactAndCaseSensitive) {
  services_.LoadTypeLibrary(platform::GetProgramFolder());
  for (const wchar_t* name : {L"dataitem", L"DATAITEM", L"DataItem ", L"", L"Nothing"}) {
    IRecordInfo* out = kUntouched;
    EXPECT_EQ(services_.GetRecordInfo(com::Bstr(name).get(), &out), E_FAIL) << platform::Narrow(name);
    EXPECT_EQ(out, kUntouched);
  }
  IRecordInfo* out = kUntouched;
  EXPECT_EQ(services_.GetRecordInfo(nullptr, &out), E_FAIL);
  EXPECT_EQ(out, kUntouched);
  EXPECT_EQ(services_.GetRecordInfo(com::Bstr(L"DataItem").get(), nullptr), E_POINTER);
  EXPECT_EQ(log_.At("ERROR", "CDeviceDtmBase::GetRecordInfo Unable to find item from _RecordMap for ").size(), 6u);
  EXPECT_EQ(log_.At("ERROR", "CDeviceDtmBase::GetRecordInfo").front(),
            "CDeviceDtmBase::GetRecordInfo Unable to find item from _RecordMap for dataitem");
}

// A library file that cannot be used leaves no record; every look-up fails
// with E_FAIL and its log line. A library that loaded earlier is forgotten.
TEST_F(RecordsTest, UnusableLibraryLeavesEveryLookUpFailing) {
  const std::string header = "typelib 1\nlibrary GenericDtm {" + LibraryGuidText() + "} 1.0\n";
  struct Case {
    const char* what;
    const char* content;  // null: no file
  };
  const std::string otherLibrary =
      "typelib 1\nlibrary Other {0D6F5A5E-1111-4222-8333-944455556666} 1.0\n"
      "record DataItem {37F2DB2E-8E8F-426D-AD69-973D7DD3A427}\n  BSTR name\nend\n";
  const std::string unknownKeyword = header + "module IThing {0D6F5A5E-1111-4222-8333-944455556667}\nend\n";
  const Case cases[] = {
      {"missing file", nullptr},
      {"not a type library", "<xml>this is not a type library</xml>\n"},
      {"empty file", ""},
      {"unknown field type", "typelib 1\nlibrary GenericDtm {6DD0E484-27E1-4F6F-88E4-2CF88B1C9BF6} 1.0\n"
                             "record DataItem {37F2DB2E-8E8F-426D-AD69-973D7DD3A427}\n  STRING name\nend\n"},
      {"unknown block", unknownKeyword.c_str()},
      {"another library with the same record", otherLibrary.c_str()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::path app = folder_ / c.what;
    fs::create_directories(app);
    if (c.content) std::ofstream(app / "GenericDtm.tlb", std::ios::binary) << c.content;

    DtmLib::DocumentServices services;
    services.LoadTypeLibrary(platform::GetProgramFolder());
    ASSERT_NE(services.GetTypeLibrary(), nullptr);
    log_.Clear();
    EXPECT_EQ(services.LoadTypeLibrary(app.wstring() + L"/"), 0);
    EXPECT_EQ(services.GetTypeLibrary(), nullptr);
    for (const RecordCase& record : kRecords) {
      IRecordInfo* out = kUntouched;
      EXPECT_EQ(services.GetRecordInfo(com::Bstr(record.name).get(), &out), E_FAIL);
      EXPECT_EQ(out, kUntouched);
    }
    const std::vector<std::string> lines = log_.At("ERROR", "CDeviceDtmBase::GetRecordInfo");
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[2], "CDeviceDtmBase::GetRecordInfo Unable to find item from _RecordMap for DataItemValueResult");
  }
}

// Each record is entered on its own: a library that lacks some records
// serves the others.
TEST_F(RecordsTest, LibraryWithSomeRecordsServesThose) {
  Write("GenericDtm.tlb", "typelib 1\nlibrary GenericDtm {" + LibraryGuidText() +
                              "} 1.0\n"
                              "record DataItem {37F2DB2E-8E8F-426D-AD69-973D7DD3A427}\n  BSTR name\nend\n"
                              "record DataItemResult {E92E1FC1-017C-4139-B7E5-C9BA0A1B54A5}\n"
                              "  BSTR name\n  I4 status\n  I4 reserved[2]\n  BSTR message\nend\n");
  services_.LoadTypeLibrary(folder_.wstring() + L"/");
  for (const RecordCase& record : kRecords) {
    const bool present = record.guid == DtmLib::kDataItemGuid || record.guid == DtmLib::kDataItemResultGuid;
    com::ComPtr<IRecordInfo> info;
    EXPECT_EQ(services_.GetRecordInfo(com::Bstr(record.name).get(), info.Out()), present ? S_OK : E_FAIL)
        << platform::Narrow(record.name);
    EXPECT_EQ(static_cast<bool>(info), present);
  }
}

TEST_F(RecordsTest, LoadTypeEntersByTypeIdentifierAndRefusesWithoutLibrary) {
  EXPECT_EQ(services_.LoadType(L"DataItem", DtmLib::kDataItemGuid), S_FALSE);
  EXPECT_EQ(log_.At("ERROR", "CDeviceDtmBase::LoadType"),
            std::vector<std::string>{"CDeviceDtmBase::LoadType : _Typelib Null "});

  services_.LoadTypeLibrary(platform::GetProgramFolder());
  // A type identifier the library does not hold: its failure, nothing entered.
  const GUID unknown{0x01234567, 0x89ab, 0xcdef, {1, 2, 3, 4, 5, 6, 7, 8}};
  EXPECT_EQ(services_.LoadType(L"Other", unknown), TYPE_E_ELEMENTNOTFOUND);
  com::ComPtr<IRecordInfo> info;
  EXPECT_EQ(services_.GetRecordInfo(com::Bstr(L"Other").get(), info.Out()), E_FAIL);

  // The name is the caller's: the record of the identifier is entered under it,
  // replacing an entry of that name.
  ASSERT_EQ(services_.LoadType(L"DataItem", DtmLib::kDataItemValueGuid), S_OK);
  ASSERT_EQ(services_.GetRecordInfo(com::Bstr(L"DataItem").get(), info.Out()), S_OK);
  com::Bstr name;
  ASSERT_EQ(info->GetName(name.Out()), S_OK);
  EXPECT_EQ(name.str(), L"DataItemValue");
}

}  // namespace
}  // namespace docservices_test
