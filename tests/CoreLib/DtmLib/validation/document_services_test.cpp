// The document services as the DTM object uses them: record types from its
// application folder, the frame's schema collection for its whole life, and
// documents created by any registered ProgID.
#include "tests/CoreLib/DtmLib/validation/ValidationFixture.h"

#include "platform/com/recordinfo.h"

namespace validation_test {
namespace {

class DocumentServicesTest : public ValidationTest {};

TEST_F(DocumentServicesTest, RecordTypesFromTheApplicationFolder) {
  ValidationDtm& dtm = CreateValidationDtm();
  com::ComPtr<IRecordInfo> first;
  com::ComPtr<IRecordInfo> second;
  for (const wchar_t* name : {L"DataItem", L"DataItemValue", L"DataItemValueResult", L"DataItemResult"}) {
    com::ComPtr<IRecordInfo> record;
    EXPECT_EQ(dtm.GetRecordInfo(com::Bstr(name).get(), record.Out()), S_OK) << DtmLib::Narrow(name);
    EXPECT_TRUE(record);
  }
  ASSERT_EQ(dtm.GetRecordInfo(com::Bstr(L"DataItem").get(), first.Out()), S_OK);
  ASSERT_EQ(dtm.GetRecordInfo(com::Bstr(L"DataItem").get(), second.Out()), S_OK);
  EXPECT_EQ(first.get(), second.get()) << "one record description, handed out again";
  IRecordInfo* untouched = reinterpret_cast<IRecordInfo*>(0x1);
  EXPECT_EQ(dtm.GetRecordInfo(com::Bstr(L"dataitem").get(), &untouched), E_FAIL);
  EXPECT_EQ(untouched, reinterpret_cast<IRecordInfo*>(0x1));
}

// Parse resolves ProgIDs without regard to case and is not limited to a
// name prefix; unregistered names and null arguments fail.
TEST_F(DocumentServicesTest, ParseByAnyRegisteredProgId) {
  ValidationDtm& dtm = CreateValidationDtm();
  const std::wstring deviceType = DeviceTypeDocument(kFfH1);
  struct Case {
    const wchar_t* progId;
    bool succeeds;
  };
  const Case cases[] = {
      {L"GenericVarnP.DeviceType", true},
      {L"genericvarnp.DEVICETYPE", true},
      {L"GenericVarnP.NoSuchClass", false},
      {L"Other.DeviceType", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(DtmLib::Narrow(c.progId));
    com::ComPtr<IXmlObject> object;
    const HRESULT hr = dtm.Parse(com::Bstr(c.progId).get(), com::Bstr(deviceType).get(), object.Out());
    EXPECT_EQ(SUCCEEDED(hr), c.succeeds) << hr;
    EXPECT_EQ(static_cast<bool>(object), c.succeeds);
  }
  IXmlObject* untouched = reinterpret_cast<IXmlObject*>(0x1);
  EXPECT_EQ(dtm.Parse(nullptr, com::Bstr(deviceType).get(), &untouched), E_FAIL);
  EXPECT_EQ(untouched, reinterpret_cast<IXmlObject*>(0x1));
}

// IDtm::Environment fills the collection once from the frame's schema
// folder; IDtm::PrepareToDelete removes its namespaces and releases it, and
// the release that follows finds nothing left to do.
TEST_F(DocumentServicesTest, SchemaCollectionGoesWithPrepareToDelete) {
  scripted_->schemaFolder = platform::Widen(DTM_SOURCE_DIR "/data/schemas/");
  ValidationDtm& dtm = CreateValidationDtm();
  EXPECT_EQ(dtm.Documents().GetSchemaCache(), nullptr);
  DriveToConfigured(dtm);
  ASSERT_NE(dtm.Documents().GetSchemaCache(), nullptr);
  const std::vector<std::wstring> added = dtm.Documents().GetSchemaNamespaces();
  ASSERT_FALSE(added.empty());
  for (const std::wstring& ns : added) EXPECT_TRUE(ns.starts_with(L"x-schema:")) << DtmLib::Narrow(ns);

  DtmLogCapture log;
  VARIANT_BOOL ok = VARIANT_FALSE;
  ASSERT_EQ(dtm.PrepareToDelete(&ok), S_OK);
  ASSERT_EQ(ok, VARIANT_TRUE);
  EXPECT_EQ(dtm.Documents().GetSchemaCache(), nullptr);
  EXPECT_TRUE(dtm.Documents().GetSchemaNamespaces().empty());
  EXPECT_TRUE(log.At("ERROR", "CDeviceDtmBase::PrepareToDelete failed to remove").empty());

  ASSERT_EQ(dtm.PrepareToRelease(&ok), S_OK);
  ASSERT_TRUE(PumpUntil([&] { return shim_->notifyCalls.load() > 0; }));
  EXPECT_EQ(dtm.Documents().GetSchemaCache(), nullptr);
  EXPECT_TRUE(dtm.Documents().GetSchemaNamespaces().empty());
}

// A frame whose schema folder does not exist: the collection is kept empty
// and documents are still created.
TEST_F(DocumentServicesTest, MissingSchemaFolderLeavesAnEmptyCollection) {
  scripted_->schemaFolder = (folder_ / "no-schemas").wstring() + L"/";
  ValidationDtm& dtm = CreateValidationDtm();
  DtmLogCapture log;
  DriveToConfigured(dtm);
  EXPECT_NE(dtm.Documents().GetSchemaCache(), nullptr);
  EXPECT_TRUE(dtm.Documents().GetSchemaNamespaces().empty());
  EXPECT_EQ(log.At("ERROR", "CDeviceDtmBase::InitializeSchemaCache Invalid file handle. Error is, ").size(), 1u)
      << "logged once";
}

}  // namespace
}  // namespace validation_test
