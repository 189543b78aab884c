// A DTM instance (the dtmcore fixture's test double of the protocol layers)
// in the environment of the frame stand-in's container: its audit trail, its
// IDtmEvents and its IFdtDialog answered by a scripted user. The data folder
// is the dtmcore fixture's plus the DTM's own user-message template.
//
// The test's thread is the frame's thread (its apartment created the
// container); worker threads reach the container through the Global
// Interface Table.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "frame/core/FrameContainer.h"
#include "frame/core/ScriptedUser.h"
#include "tests/CoreLib/DtmLib/dtmcore/DtmCoreFixture.h"

namespace audittrail_test {

namespace fs = std::filesystem;
using dtmcore_test::PumpUntil;
using dtmcore_test::TestDeviceDtm;

class AuditDtm : public TestDeviceDtm {
 public:
  LONG AuditSequenceCount() const { return _AuditSequenceCount; }
};

class AuditTrailTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() / ("audittrail-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    fs::copy(dtmcore_test::FixtureData(), folder_ / "data", fs::copy_options::recursive);
    fs::copy_file(fs::path(DTM_SOURCE_DIR "/data/FDtUserMessageTemplate.xml"),
                  folder_ / "data" / "FDtUserMessageTemplate.xml");
    ::setenv("DTM_REGISTRY", (folder_ / "registry.ini").c_str(), 1);
    ASSERT_EQ(com::RegisterServerLibrary(L"GenericVarnP"), S_OK);
    const std::wstring data = (folder_ / "data").wstring() + L"/";
    ASSERT_EQ(platform::registry::SetString(HKEY_LOCAL_MACHINE, dtmcore_test::kKeyPath, L"AppData", data),
              ERROR_SUCCESS);
    ASSERT_EQ(platform::registry::SetString(HKEY_LOCAL_MACHINE, dtmcore_test::kKeyPath, L"AppPath",
                                            platform::GetProgramFolder()),
              ERROR_SUCCESS);
    frame_ = com::MakeObject<frame::FrameContainer>(L"C:\\Frame\\Schemas\\");
    frame_->Dialogs().SetUser(&user_);
  }

  void TearDown() override {
    DestroyDtm();
    frame_->Dialogs().SetUser(nullptr);
    frame_ = nullptr;
    ::unsetenv("DTM_REGISTRY");
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }

  // A DTM in state 2 whose frame is `container` (the stand-in's by default).
  AuditDtm& CreateDtm(IFdtContainer* container = nullptr) {
    DestroyDtm();  // one instance at a time: an earlier one is released as the frame would
    shim_ = com::MakeObject<dtmcore_test::DtmObjectShim>();
    dtm_ = std::make_unique<AuditDtm>();
    shim_->dtm = dtm_.get();
    dtm_->SetGenericDtm(static_cast<IGenericDtm*>(shim_.get()));
    dtm_->DtmFinalConstruct(dtmcore_test::kSubKey);
    EXPECT_EQ(dtm_->InitNew(), S_OK);
    VARIANT_BOOL ok = VARIANT_FALSE;
    EXPECT_EQ(dtm_->Environment(com::Bstr(kTag).get(), container ? container : frame_.get(), &ok), S_OK);
    EXPECT_EQ(ok, VARIANT_TRUE);
    return *dtm_;
  }

  void DestroyDtm() {
    if (!dtm_) return;
    if (dtm_->GetTransactionManager() != nullptr) {
      VARIANT_BOOL released = VARIANT_FALSE;
      dtm_->PrepareToRelease(&released);
      if (released == VARIANT_TRUE) {
        EXPECT_TRUE(PumpUntil([&] { return shim_->notifyCalls.load() > 0; }));
      }
    }
    dtm_->DtmFinalRelease();
    shim_->dtm = nullptr;
    dtm_.reset();
    shim_ = nullptr;
  }

  // The frame's events of one kind from this DTM.
  std::vector<frame::FrameEvent> Seen(frame::FrameEventKind kind) { return frame_->Events().Of(kind, kTag); }

  static constexpr const wchar_t* kTag = L"TT-101";
  com::ScopedCoInit coInit_;
  fs::path folder_;
  frame::ScriptedUser user_;
  com::ComPtr<frame::FrameContainer> frame_;
  com::ComPtr<dtmcore_test::DtmObjectShim> shim_;
  std::unique_ptr<AuditDtm> dtm_;
};

}  // namespace audittrail_test
