// The generic device validity check: the identity read, the comparison of
// what the device answered with the configured device information, and the
// report of an invalid device to the frame.
#include <filesystem>

#include "CommunicationFixture.h"
#include "CoreLib/DtmLib/DataItemRecords.h"
#include "platform/com/variant.h"

namespace communication_test {
namespace {

using DtmLib::ItemValueResult;
using DtmLib::ItemValueResultCollection;
namespace Status = DtmLib::Status;

// Feeds the validity check with identity results built by hand, since the scripted channel refuses
// every transaction. The results travel as a SAFEARRAY of records, which needs the record
// description from the type library; SetUp loads it and Identity() uses it. A test then passes the
// array to DeviceValidityCallBack and reads the outcome from the DTM's status, the feature count
// and the frame's messages.
class ValidityTest : public CommunicationTest {
 protected:
  void SetUp() override {
    CommunicationTest::SetUp();
    // The type library is looked for beside the test executable, so the test does not depend on
    // the working directory.
    const auto file = (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "GenericDtm.tlb").wstring();
    ASSERT_EQ(LoadTypeLib(file.c_str(), lib_.Out()), S_OK);
    ASSERT_EQ(lib_->GetRecordInfoByName(DtmLib::kDataItemValueResultRecord, record_.Out()), S_OK);
  }
  void TearDown() override {
    // The record description goes before the library it came from, and both before the base class
    // tears down.
    record_ = nullptr;
    lib_ = nullptr;
    CommunicationTest::TearDown();
  }

  // The status applies to the manufacturer alone; type and revision are always marked as read
  // successfully.
  com::SafeArray Identity(LONG manufacturer, const std::wstring& type, LONG revision,
                          DtmLib::StatusCode status = Status::kSuccess) {
    ItemValueResultCollection results;
    results.Add(ItemValueResult(L"MANUFAC_ID", com::Variant::I4(manufacturer).raw(), status));
    results.Add(ItemValueResult(L"DEV_TYPE", com::Variant::Str(type).raw(), Status::kSuccess));
    results.Add(ItemValueResult(L"DEV_REV", com::Variant::I4(revision).raw(), Status::kSuccess));
    return com::SafeArray(ItemValueResultCollection::ToSafeArray(results, record_.get()));
  }

  com::ComPtr<ITypeLib> lib_;
  com::ComPtr<IRecordInfo> record_;
};

struct IdentityCase {
  const char* name;
  LONG manufacturer;
  const wchar_t* type;
  LONG revision;
  DtmLib::StatusCode status;
  const wchar_t* message;  // nullptr: valid
};

// A valid device keeps its status and has its features read once. An invalid one gets the
// invalid-device status, one message, one offline report and one function change, and its features
// are not read. In the last case the manufacturer value matches, yet its failed status makes the
// device invalid.
TEST_F(ValidityTest, ReadIdentityAgainstTheDeviceInformation) {
  const IdentityCase cases[] = {
      // The configured revision "03" compares as the number 3.
      {"matching device", 4660, L"0x0A", 3, Status::kSuccess, nullptr},
      {"other manufacturer", 4661, L"0x0A", 3, Status::kSuccess, L"Not a Varn 3"},
      {"type differs in letter case only", 4660, L"0x0a", 3, Status::kSuccess, L"Not a Varn 3"},
      {"other revision", 4660, L"0x0A", 4, Status::kSuccess, L"Revision 4, expected 03"},
      {"manufacturer not read", 4660, L"0x0A", 3, Status::kTimeout, L"Not a Varn 3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CommDtm& dtm = Connected();
    dtm.SetConnectionStatus(DtmLib::kConnectionConnected);
    // The frame is shared by all cases, so its lists are emptied after Connected() to hold only
    // what the check itself reports.
    events_->errorMessages.clear();
    events_->onlineStates.clear();
    const int changedBefore = events_->functionChanged;
    const int featuresBefore = dtm.featureReads;
    com::SafeArray results = Identity(c.manufacturer, c.type, c.revision, c.status);
    ASSERT_EQ(dtm.DeviceValidityCallBack(results.get(), 1), S_OK);
    if (c.message == nullptr) {
      EXPECT_EQ(dtm.featureReads, featuresBefore + 1);
      EXPECT_EQ(dtm.ConnectionStatus(), DtmLib::kConnectionConnected);
      EXPECT_TRUE(events_->errorMessages.empty());
    } else {
      EXPECT_EQ(dtm.featureReads, featuresBefore);
      EXPECT_EQ(dtm.ConnectionStatus(), DtmLib::kConnectionInvalidDevice);
      EXPECT_EQ(events_->errorMessages, std::vector<std::wstring>{c.message});
      EXPECT_EQ(events_->onlineStates, std::vector<bool>{false});
      EXPECT_EQ(events_->functionChanged, changedBefore + 1);
    }
  }
}

TEST_F(ValidityTest, FailedReadAndMissingConfiguration) {
  CommDtm& dtm = Connected();
  {
    SCOPED_TRACE("read not completed: unformatted text");
    // The second argument 0 says that the read did not complete, so the null array is not a
    // problem. Nothing is filled into the message, which keeps its %s.
    ASSERT_EQ(dtm.DeviceValidityCallBack(nullptr, 0), S_OK);
    EXPECT_EQ(dtm.ConnectionStatus(), DtmLib::kConnectionInvalidDevice);
    EXPECT_EQ(events_->errorMessages, std::vector<std::wstring>{L"Not a %s"});
  }
  {
    SCOPED_TRACE("no device information: nothing compared, no features read");
    dtm.SetDeviceInformationName(L"Nothing");
    dtm.SetConnectionStatus(DtmLib::kConnectionConnected);
    const int featuresBefore = dtm.featureReads;
    // These values would not match the configured device. That the status stays connected shows
    // that no comparison took place.
    com::SafeArray results = Identity(1, L"x", 1);
    ASSERT_EQ(dtm.DeviceValidityCallBack(results.get(), 1), S_OK);
    EXPECT_EQ(dtm.featureReads, featuresBefore);
    EXPECT_EQ(dtm.ConnectionStatus(), DtmLib::kConnectionConnected);
  }
  {
    SCOPED_TRACE("device information without identity items: valid");
    dtm.SetDeviceInformationName(L"InfoOnly");
    const int featuresBefore = dtm.featureReads;
    // With no identity items configured there is nothing to compare, so a completed read without
    // results counts as valid and the features are read.
    ASSERT_EQ(dtm.DeviceValidityCallBack(nullptr, 1), S_OK);
    EXPECT_EQ(dtm.featureReads, featuresBefore + 1);
  }
  {
    SCOPED_TRACE("IsValidDevice");
    dtm.SetDeviceInformationName(L"InfoOnly");
    EXPECT_EQ(dtm.IsValidDevice(), 1);  // nothing to read
    dtm.SetDeviceInformationName(L"Dev");
    EXPECT_EQ(dtm.IsValidDevice(), 0);  // the object offers no type information here
  }
}

// The last argument chooses the list: false checks the software revisions, true the hardware
// revisions. Revision 2 is in "1;2;" and passes without a message; 3 is not, so the message names
// both the revision and the whole list.
TEST_F(ValidityTest, RevisionListNamesTheSupportedRevisions) {
  CommDtm& dtm = Connected();
  EXPECT_TRUE(dtm.CheckRevisionList(L"2", dtm.DeviceInfo(), false));
  EXPECT_TRUE(events_->errorMessages.empty());
  EXPECT_FALSE(dtm.CheckRevisionList(L"3", dtm.DeviceInfo(), false));
  EXPECT_FALSE(dtm.CheckRevisionList(L"B", dtm.DeviceInfo(), true));
  // The outer parentheses are needed: without them the macro would take the comma inside the
  // braces as the start of another argument.
  EXPECT_EQ(events_->errorMessages, (std::vector<std::wstring>{L"Software 3 not in 1;2;", L"Hardware B not in A;"}));
  // Without device information there is no list to search, and the answer is false.
  EXPECT_FALSE(dtm.CheckRevisionList(L"1", nullptr, false));
  EXPECT_EQ(dtm.ConnectionStatus(), DtmLib::kConnectionNotConnected);  // the caller decides
}

}  // namespace
}  // namespace communication_test
