// The DTMVarn lifecycle through the frame stand-in's commands, and the device
// check of the real DTM object: the identity read's results handed to it the
// way its validation read completes (IGenericDtm::DeviceValidityCallBack and
// the DTM's own IDtmDataExchange), with the outcome observed as the frame
// sees it (error texts, online state, function list).
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "CoreLib/DtmLib/DeviceDtm/CDeviceDtmBase.h"
#include "CoreLib/DtmLib/ItemCollection.h"
#include "CoreLib/DtmLib/StatusCode.h"
#include "frame/core/FrameDocuments.h"
#include "interfaces/GenericDtm.h"
#include "platform/com/safearray.h"
#include "platform/fdt/Dtm.h"
#include "tests/device/dtm/DeviceDtmFixture.h"

namespace device_test {
namespace {

using DtmLib::Status::kSuccess;

// ---------------------------------------------------------------------------
// Lifecycle through dtmframe
// ---------------------------------------------------------------------------

using DtmFrameCommandsTest = RegistryFolderTest;

// The info command is given only the project path, so a tag found in its output must have come out
// of the saved project and not from the run that created it.
TEST_F(DtmFrameCommandsTest, RegisterNewAndInfoRunTheRealDtm) {
  Register();
  const std::string project = (folder_ / "plant.dtmproj").string();
  const CommandResult created = RunCommand({"new", project, "--tag", "TT-101"});
  // A fatal assertion stops the test here, since info would have no project to load. The command's
  // output goes into the failure message.
  ASSERT_EQ(created.code, 0) << created.out << created.err;
  ASSERT_TRUE(fs::exists(project));

  // info loads the saved data set into a new DTM object and asks it.
  const CommandResult info = RunCommand({"info", project});
  ASSERT_EQ(info.code, 0) << info.out << info.err;
  EXPECT_NE(info.out.find("TT-101"), std::string::npos) << info.out;
  EXPECT_NE(info.out.find("DTMVarn.DtmBO"), std::string::npos) << info.out;
  EXPECT_NE(info.out.find("VarnP"), std::string::npos) << info.out;  // the DTM's information document
}

// ---------------------------------------------------------------------------
// Device check
// ---------------------------------------------------------------------------

struct ResultRow {
  // Only the pointer is kept, so the text must outlive the row. The string literals used in these
  // tests do.
  const wchar_t* item;
  com::Variant value;
  // Rows written with two values get this default and count as good reads. Only rows for failed
  // reads name a status.
  DtmLib::StatusCode status = kSuccess;
};

// The identity the DTM accepts: manufacturer 4478, device type 3 and device revision 3, which is
// in the supported list "2;3;". The cases below change one row of it at a time.
std::vector<ResultRow> GoodIdentity() {
  return {{L"rb_manufac_id", com::Variant::UI4(4478)},
          {L"rb_dev_rev", com::Variant::UI1(3)},
          {L"rb_hardware_revision", com::Variant::UI1(2)},
          {L"rb_dev_type", com::Variant::UI2(3)}};
}

// Works on its own copy of the rows and replaces the value and status of the row with that name. A
// name that matches nothing returns the rows unchanged, so a misspelt item would quietly test the
// good identity. Names must be unique in the rows, because the value is moved into the matching
// one.
std::vector<ResultRow> With(std::vector<ResultRow> rows, const wchar_t* item, com::Variant value,
                            DtmLib::StatusCode status = kSuccess) {
  for (ResultRow& row : rows) {
    // The text is compared through a std::wstring, since == on two wchar_t pointers would compare
    // addresses.
    if (std::wstring(row.item) == item) {
      row.value = std::move(value);
      row.status = status;
    }
  }
  return rows;
}

// Takes the row out altogether, so the DTM gets no result for the item, while With can only leave
// a row with a failed status.
std::vector<ResultRow> Without(std::vector<ResultRow> rows, const wchar_t* item) {
  std::erase_if(rows, [&](const ResultRow& row) { return std::wstring(row.item) == item; });
  return rows;
}

// The three outcomes other than Valid each have their own error text. InvalidDevice is also the
// only one expected to change the function list.
enum class Outcome { Valid, InvalidDevice, UnsupportedRevision, NotChecked };

// Each test gets a new DTM instance, hands it rows turned into a SAFEARRAY by Results, and lets
// ExpectOutcome judge the events the frame has recorded since they were last cleared.
class DeviceCheckTest : public DeviceFrameTest {
 protected:
  void SetUp() override {
    DeviceFrameTest::SetUp();
    instance_ = NewDtm(L"TT-101");
    // A fatal failure here skips the test body but not TearDown, which therefore has to cope with
    // a null instance_.
    ASSERT_NE(instance_, nullptr);
    dtm_ = instance_->As<IGenericDtm>();
    ASSERT_TRUE(dtm_);
    // The list before any check is the reference for ExpectOutcome. It must not be empty, or
    // comparing against it would prove little.
    offlineFunctions_ = Functions();
    ASSERT_FALSE(offlineFunctions_.empty());
    // Drops whatever creating the DTM reported, so that the notice counts start from zero.
    frame_->Container().Events().Clear();
  }
  void TearDown() override {
    // The test's own reference goes first, so that it does not keep the object alive past the
    // release of its instance.
    dtm_.Reset();
    if (instance_ != nullptr) {
      std::string error;
      // Not a fatal assertion, so the base class is still torn down when the release fails.
      EXPECT_TRUE(frame_->ReleaseInstance(*instance_, &error)) << error;
    }
    DeviceFrameTest::TearDown();
  }

  // The results as the DTM's read completion carries them.
  com::SafeArray Results(const std::vector<ResultRow>& rows) {
    // The record description is obtained from the DTM under test, so the array is built with the
    // record layout the DTM itself provides.
    com::ComPtr<ITypeInfoProvider> provider = instance_->As<ITypeInfoProvider>();
    com::ComPtr<IRecordInfo> record;
    EXPECT_EQ(provider->GetRecordInfo(com::Bstr(L"DataItemValueResult").get(), record.Out()), S_OK);
    DtmLib::ItemValueResultCollection results;
    for (const ResultRow& row : rows) results.Add(DtmLib::ItemValueResult(row.item, row.value.raw(), row.status));
    return com::SafeArray(DtmLib::ItemValueResultCollection::ToSafeArray(results, record.get()));
  }

  // Asks for the same engineering phase every time, so two lists differ only when the DTM's state
  // has changed.
  std::wstring Functions() {
    com::Bstr functions;
    EXPECT_EQ(instance_->Dtm()->GetFunctions(com::Bstr(frame::OperationPhaseDocument(L"engineering")).get(), functions.Out()), S_OK);
    return functions.str();
  }
  std::vector<std::wstring> ErrorTexts() {
    std::vector<std::wstring> texts;
    for (const auto& event : frame_->Container().Events().Of(frame::FrameEventKind::ErrorMessage))
      texts.push_back(event.text);
    return texts;
  }
  // How often the frame was told that the DTM went offline.
  std::size_t OfflineNotices() {
    std::size_t notices = 0;
    for (const auto& event : frame_->Container().Events().Of(frame::FrameEventKind::OnlineStateChanged))
      if (!event.flag) ++notices;
    return notices;
  }
  std::size_t FunctionNotices() { return frame_->Container().Events().Count(frame::FrameEventKind::FunctionChanged); }

  // Expects the events of exactly one check, so clear them before each call. A fatal assertion in
  // here leaves only this function, and the loop over the cases goes on with the next one.
  void ExpectOutcome(Outcome outcome, const std::string& label) {
    SCOPED_TRACE(label);
    // Pending work has to run before the events are read, otherwise notices still waiting would be
    // missed.
    frame_->PumpPending();
    const std::vector<std::wstring> texts = ErrorTexts();
    // Every outcome but a valid device tells the frame once that the DTM is
    // offline and once that its functions changed.
    const std::size_t notices = outcome == Outcome::Valid ? 0u : 1u;
    EXPECT_EQ(OfflineNotices(), notices);
    EXPECT_EQ(FunctionNotices(), notices);
    switch (outcome) {
      case Outcome::Valid:
        EXPECT_TRUE(texts.empty());
        EXPECT_EQ(Functions(), offlineFunctions_);  // not connected in this test: stays as it was
        break;
      case Outcome::InvalidDevice:
        // Must be fatal, because texts[0] is read next and does not exist in an empty list.
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_NE(texts[0].find(L"not a VarnP FF temperature transmitter"), std::wstring::npos);
        EXPECT_NE(Functions(), offlineFunctions_);  // the invalid-device function list
        break;
      case Outcome::UnsupportedRevision:
        ASSERT_EQ(texts.size(), 1u);
        // The comma ends the number, so a text about revision 70 would not match. The 7 is the
        // revision used by the one case with this outcome.
        EXPECT_NE(texts[0].find(L"revision 7,"), std::wstring::npos) << platform::Narrow(texts[0]);
        EXPECT_NE(texts[0].find(L"Supported revisions: 2;3;"), std::wstring::npos) << platform::Narrow(texts[0]);
        EXPECT_EQ(Functions(), offlineFunctions_);
        break;
      case Outcome::NotChecked:
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_NE(texts[0].find(L"Communication with the device could not be established"), std::wstring::npos)
            << platform::Narrow(texts[0]);
        EXPECT_EQ(Functions(), offlineFunctions_);
        break;
    }
  }

  // Not owned through this pointer: TearDown gives the instance back to the frame with
  // ReleaseInstance.
  frame::DtmInstance* instance_ = nullptr;
  com::ComPtr<IGenericDtm> dtm_;
  std::wstring offlineFunctions_;
};

struct CheckCase {
  std::string label;
  std::vector<ResultRow> rows;
  Outcome outcome;
};

// All cases run on one DTM in turn, so no verdict may linger. After "other device type" has left
// the invalid-device function list, "revision not listed" expects the original list again.
TEST_F(DeviceCheckTest, IdentityAndRevisionDecideFromGoodResultsOnly) {
  const std::vector<CheckCase> cases = {
      {"configured identity", GoodIdentity(), Outcome::Valid},
      {"device type text with blanks", With(GoodIdentity(), L"rb_dev_type", com::Variant::Str(L"  3 ")),
       Outcome::Valid},
      {"hardware revision takes no part", With(GoodIdentity(), L"rb_hardware_revision", com::Variant::UI1(99)),
       Outcome::Valid},
      {"other manufacturer", With(GoodIdentity(), L"rb_manufac_id", com::Variant::UI4(4479)),
       Outcome::InvalidDevice},
      {"other device type", With(GoodIdentity(), L"rb_dev_type", com::Variant::UI2(4)), Outcome::InvalidDevice},
      {"revision not listed", With(GoodIdentity(), L"rb_dev_rev", com::Variant::UI1(7)),
       Outcome::UnsupportedRevision},
      // A check that cannot be made is neither a pass nor a wrong device.
      {"manufacturer read failed",
       With(GoodIdentity(), L"rb_manufac_id", com::Variant(), DtmLib::Status::kTimeout), Outcome::NotChecked},
      {"device type read failed", With(GoodIdentity(), L"rb_dev_type", com::Variant(), DtmLib::Status::kNotConnected),
       Outcome::NotChecked},
      {"device revision missing", Without(GoodIdentity(), L"rb_dev_rev"), Outcome::NotChecked},
      {"no results at all", {}, Outcome::NotChecked},
      {"manufacturer not a number", With(GoodIdentity(), L"rb_manufac_id", com::Variant::Str(L"Corvane")),
       Outcome::NotChecked},
  };
  for (const CheckCase& c : cases) {
    frame_->Container().Events().Clear();
    com::SafeArray results = Results(c.rows);
    // The call returns S_OK whatever the verdict, even with no rows at all. The verdict shows only
    // in what the frame is told.
    EXPECT_EQ(dtm_->DeviceValidityCallBack(results.get(), 1), S_OK);
    ExpectOutcome(c.outcome, c.label);
  }
}

// The rows are the good identity, which passes when the check runs on it, so only the refused
// status can lead to the communication error.
TEST_F(DeviceCheckTest, ValidationReadRefusedByTheFrameGoesOfflineWithACommunicationError) {
  com::ComPtr<IDtmDataExchange> exchange = instance_->As<IDtmDataExchange>();
  ASSERT_TRUE(exchange);
  com::SafeArray results = Results(GoodIdentity());
  EXPECT_EQ(exchange->ReadAsyncCallback(results.get(), com::Bstr(DtmLib::kDeviceValidationId).get(),
                                        static_cast<ULONG>(DtmLib::Status::kFrameRefused)),
            S_OK);
  ExpectOutcome(Outcome::NotChecked, "refused");
}

TEST_F(DeviceCheckTest, CompletedValidationReadRunsTheCheck) {
  com::ComPtr<IDtmDataExchange> exchange = instance_->As<IDtmDataExchange>();
  ASSERT_TRUE(exchange);
  // Device type 9 instead of 3 gives an outcome that leaves events. A valid device leaves none and
  // would look the same as a callback that did nothing.
  com::SafeArray results = Results(With(GoodIdentity(), L"rb_dev_type", com::Variant::UI2(9)));
  EXPECT_EQ(exchange->ReadAsyncCallback(results.get(), com::Bstr(DtmLib::kDeviceValidationId).get(), 0), S_OK);
  ExpectOutcome(Outcome::InvalidDevice, "completed");
}

// The same rows with flag 1 are a valid device, so the flag alone decides here and the results do
// not count.
TEST_F(DeviceCheckTest, FlagZeroTakesTheInvalidDevicePath) {
  com::SafeArray results = Results(GoodIdentity());
  EXPECT_EQ(dtm_->DeviceValidityCallBack(results.get(), 0), S_OK);
  ExpectOutcome(Outcome::InvalidDevice, "flag 0");
}

}  // namespace
}  // namespace device_test
