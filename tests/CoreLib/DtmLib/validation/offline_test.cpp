// The offline data set served through IGenericDtm, the save request,
// import/export and the record of an upload.
#include <fstream>

#include "tests/CoreLib/DtmLib/validation/ValidationFixture.h"

#include "platform/com/persist.h"

namespace validation_test {
namespace {

constexpr wchar_t kSetA[] =
    L"<configuration><dataSection>"
    L"<dataItem name='RESERVED' isValueModified='false'>0</dataItem>"
    L"<dataItem name='rb_tag' isValueModified='false'>TAG-A</dataItem>"
    L"<dataItem name='rb_mode' isValueModified='true'>4</dataItem>"
    L"<dataItem name='rb_level' isValueModified='false'>1.50000000000000000000</dataItem>"
    L"</dataSection></configuration>";
constexpr wchar_t kSetB[] =
    L"<configuration><dataSection><dataItem name='rb_tag' isValueModified='false'>TAG-B</dataItem>"
    L"</dataSection></configuration>";

class OfflineTest : public ValidationTest {
 protected:
  ValidationDtm& Configured() {
    ValidationDtm& dtm = CreateValidationDtm(/*realOffline=*/true);
    DriveToConfigured(dtm);
    EXPECT_EQ(dtm.OfflineSet()->LoadXML(kSetA), VARIANT_TRUE);
    return dtm;
  }
  std::wstring WriteFile(const std::string& name, const std::string& content) {
    const fs::path path = folder_ / name;
    std::ofstream(path) << content;
    return path.wstring();
  }
  // ReadOffLineItems of the names: hr, and the results when there are any.
  HRESULT Read(ValidationDtm& dtm, const std::vector<std::wstring>& names, DtmLib::ItemValueResultCollection& out) {
    com::SafeArray items = ItemArray(dtm, names);
    SAFEARRAY* raw = nullptr;
    const HRESULT hr = dtm.ReadOffLineItems(items.get(), &raw);
    com::SafeArray results(raw);
    if (raw != nullptr) {
      EXPECT_EQ(DtmLib::ItemValueResultCollection::FromSafeArray(raw, out), S_OK);
    }
    return hr;
  }
  std::wstring TagText(ValidationDtm& dtm) { return dtm.OfflineSet()->GetDataItemNode(L"rb_tag").text(); }
};

// A file that cannot be read or does not load keeps the current set and is
// reported; a good file replaces it.
TEST_F(OfflineTest, SetOffLineFileKeepsTheSetOnFailure) {
  ValidationDtm& dtm = Configured();
  struct Case {
    std::wstring path;
    HRESULT hr;
    const wchar_t* tag;
  };
  const Case cases[] = {
      {(folder_ / "missing.xml").wstring(), HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), L"TAG-A"},
      {L"", HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), L"TAG-A"},
      {WriteFile("broken.xml", "<configuration><dataSection>"), E_FAIL, L"TAG-A"},
      {WriteFile("good.xml", DtmLib::Narrow(kSetB)), S_OK, L"TAG-B"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(DtmLib::Narrow(c.path));
    EXPECT_EQ(dtm.SetOffLineFile(com::Bstr(c.path).get()), c.hr);
    EXPECT_EQ(TagText(dtm), c.tag);
  }
}

TEST_F(OfflineTest, SetOffLineFileWithoutOfflineSetDoesNothing) {
  ValidationDtm& dtm = CreateValidationDtm(/*realOffline=*/false);
  DriveToConfigured(dtm);
  EXPECT_EQ(dtm.SetOffLineFile(com::Bstr(L"/nowhere/set.xml").get()), S_OK);
}

// Every item is read from the set, a missing one with 0x8000002D; every item
// name but "RESERVED" is listed whatever its modified mark says.
TEST_F(OfflineTest, ReadAndListTheOfflineSet) {
  ValidationDtm& dtm = Configured();
  DtmLib::ItemValueResultCollection results;
  ASSERT_EQ(Read(dtm, {L"rb_tag", L"rb_unknown"}, results), S_OK);
  ASSERT_EQ(results.size(), 2u);
  EXPECT_EQ(results.at(0).GetStringValue(), L"TAG-A");
  EXPECT_EQ(results.at(0).GetStatus(), 0);
  EXPECT_EQ(results.at(1).GetStatus(), DtmLib::Status::kNotInOfflineDataSet);
  DtmLib::ItemValueResultCollection none;
  EXPECT_EQ(Read(dtm, {L"rb_unknown"}, none), S_FALSE);
  EXPECT_TRUE(none.empty());

  SAFEARRAY* raw = nullptr;
  ASSERT_EQ(dtm.GetModifiedOffLineItems(&raw), S_OK);
  com::SafeArray names(raw);
  DtmLib::ItemCollection listed;
  ASSERT_EQ(DtmLib::ItemCollection::FromSafeArray(raw, listed), S_OK);
  std::vector<std::wstring> got;
  for (const DtmLib::Item& item : listed) got.push_back(item.GetName());
  EXPECT_EQ(got, (std::vector<std::wstring>{L"rb_tag", L"rb_mode", L"rb_level"}));

  ASSERT_EQ(dtm.OfflineSet()->LoadXML(L"<configuration><dataSection/></configuration>"), VARIANT_TRUE);
  SAFEARRAY* empty = nullptr;
  EXPECT_EQ(dtm.GetModifiedOffLineItems(&empty), S_FALSE);
  EXPECT_EQ(empty, nullptr);
}

// Writes happen only under the frame's data-set lock, which is given back.
TEST_F(OfflineTest, WriteOffLineItemsUnderTheDataSetLock) {
  ValidationDtm& dtm = Configured();
  com::ComPtr<IRecordInfo> record;
  ASSERT_EQ(dtm.GetRecordInfo(com::Bstr(L"DataItemValue").get(), record.Out()), S_OK);
  DtmLib::ItemValueCollection values;
  values.Add(DtmLib::ItemValue(L"rb_tag", com::Variant::Str(L"TAG-W").raw()));
  com::SafeArray array(DtmLib::ItemValueCollection::ToSafeArray(values, record.get()));

  scripted_->grantLock = false;
  SAFEARRAY* raw = nullptr;
  EXPECT_EQ(dtm.WriteOffLineItems(array.get(), &raw), S_FALSE);
  EXPECT_EQ(raw, nullptr);
  EXPECT_EQ(TagText(dtm), L"TAG-A") << "nothing written without the lock";

  scripted_->grantLock = true;
  const int unlocksBefore = scripted_->unlocks;
  ASSERT_EQ(dtm.WriteOffLineItems(array.get(), &raw), S_OK);
  com::SafeArray results(raw);
  DtmLib::ItemResultCollection written;
  ASSERT_EQ(DtmLib::ItemResultCollection::FromSafeArray(raw, written), S_OK);
  ASSERT_EQ(written.size(), 1u);
  EXPECT_EQ(written.at(0).GetStatus(), 0);
  EXPECT_EQ(TagText(dtm), L"TAG-W");
  EXPECT_EQ(scripted_->unlocks, unlocksBefore + 1);
}

// Before IDtm::Environment there is no data-set lock: nothing is written.
TEST_F(OfflineTest, WriteOffLineItemsBeforeEnvironment) {
  ValidationDtm& dtm = CreateValidationDtm(/*realOffline=*/true);
  SAFEARRAY* raw = nullptr;
  EXPECT_EQ(dtm.WriteOffLineItems(nullptr, &raw), S_FALSE);
  EXPECT_EQ(raw, nullptr);
}

// A good upload copies the online cache into the set and marks all data
// loaded and the storage transient; a failed one keeps "allDataLoaded" once
// reached and otherwise marks the data valid but modified.
TEST_F(OfflineTest, UploadFinishedRecordsTheDataState) {
  ValidationDtm& dtm = Configured();
  dtm.WatchedOnline()->UpdateCacheValue(L"rb_tag", platform::Clock::Now(), com::Variant::Str(L"TAG-U").raw());
  struct Case {
    const wchar_t* stageBefore;
    ULONG result;
    const wchar_t* stageAfter;
  };
  const Case cases[] = {
      {L"default", 0x80000004u, L"validModified"},
      {L"allDataLoaded", 0x80000016u, L"allDataLoaded"},
      {L"default", 0, L"allDataLoaded"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.result));
    dtm.SetDataStage(c.stageBefore);
    const int unlocks = scripted_->unlocks;
    EXPECT_EQ(dtm.UploadFinished(nullptr, c.result), S_OK);
    EXPECT_EQ(dtm.GetDataStage(), c.stageAfter);
    EXPECT_EQ(scripted_->unlocks, unlocks + 1) << "the data set is given back";
  }
  EXPECT_EQ(dtm.GetStorageState(), L"transient");
  EXPECT_EQ(TagText(dtm), L"TAG-U") << "the online cache was copied into the offline set";
  dtm.SetDataStage(L"default");
  EXPECT_EQ(dtm.SetAllDataLoaded(0, 0), S_OK);
  EXPECT_EQ(dtm.GetDataStage(), L"allDataLoaded");
}

// SaveRequest answers exactly what the frame answers.
TEST_F(OfflineTest, SaveRequestPassesTheFrameAnswer) {
  ValidationDtm& dtm = Configured();
  for (auto [hr, answer] : {std::pair{S_OK, VARIANT_TRUE}, std::pair{S_FALSE, VARIANT_FALSE},
                            std::pair{E_ACCESSDENIED, VARIANT_FALSE}}) {
    scripted_->saveResult = hr;
    scripted_->saveAnswer = answer;
    VARIANT_BOOL result = 7;
    EXPECT_EQ(dtm.SaveRequest(&result), hr);
    EXPECT_EQ(result, answer);
  }
  EXPECT_EQ(scripted_->saveRequests, 3);
}

// Import and export: a configured DTM, a user above observer and a stream;
// the stream is not touched.
TEST_F(OfflineTest, ImportAndExportChecks) {
  for (const wchar_t* level : {L"Maintenance", L"observer"}) {
    SCOPED_TRACE(DtmLib::Narrow(level));
    ValidationDtm& dtm = CreateValidationDtm(/*realOffline=*/true);
    DriveToConfigured(dtm, level);
    const bool allowed = std::wstring(level) != L"observer";
    com::ComPtr<IStream> stream = com::CreateMemoryStream();
    for (bool import : {true, false}) {
      VARIANT_BOOL result = 7;
      EXPECT_EQ(import ? dtm.Import(stream.get(), &result) : dtm.Export(stream.get(), &result), S_OK);
      EXPECT_EQ(result, allowed ? VARIANT_TRUE : VARIANT_FALSE);
      result = 7;
      EXPECT_EQ(import ? dtm.Import(nullptr, &result) : dtm.Export(nullptr, &result), S_OK);
      EXPECT_EQ(result, VARIANT_FALSE);
    }
    std::vector<BYTE> bytes;
    ASSERT_EQ(com::GetMemoryStreamBytes(stream.get(), &bytes), S_OK);
    EXPECT_TRUE(bytes.empty());
    DestroyValidationDtm();
  }
}

}  // namespace
}  // namespace validation_test
