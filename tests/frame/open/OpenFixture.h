// The world of the user-interface tests: the test container library
// (FakeContainer.h) and the control library registered in a registry store
// of the test's own, a frame on the test thread, and a DTM double that names
// the test container for every function and lets the frame's scripted user
// answer its dialogs.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "frame/core/Frame.h"
#include "frame/core/Registration.h"
#include "platform/com/apartment.h"
#include "platform/win/module.h"
#include "tests/frame/core/FrameCoreFixture.h"
#include "tests/frame/open/FakeContainer.h"
#include "tests/support/EditedData.h"
#include "tests/support/FakeGenericDtm.h"
#include "tests/support/UnusedDtm.h"

namespace open_test {

namespace fs = std::filesystem;

// The DTM's service side: its dialogs go to the frame's scripted user.
class DialogDtm : public FakeGenericDtm {
 public:
  frame::ScriptedUser* user = nullptr;
  HRESULT ShowUserDialog(BSTR icon, BSTR buttons, BSTR defaultButton, BSTR title, BSTR message,
                         BSTR* pressed) override {
    if (pressed == nullptr || user == nullptr) return E_FAIL;
    frame::DialogRequest request;
    request.kind = com::BstrToWString(icon);
    request.title = com::BstrToWString(title);
    request.message = com::BstrToWString(message);
    request.buttons = com::BstrToWString(buttons) == L"buttonsYesNo"
                          ? std::vector<std::wstring>{L"buttonYes", L"buttonNo"}
                          : std::vector<std::wstring>{};
    request.defaultButton = com::BstrToWString(defaultButton);
    *pressed = com::Bstr(user->Answer(request)).Detach();
    return S_OK;
  }
  // Every value is valid here.
  HRESULT Validate(BSTR, VARIANT, BSTR* errorText, VARIANT_BOOL* ok) override {
    if (errorText == nullptr || ok == nullptr) return E_POINTER;
    *ok = VARIANT_TRUE;
    return S_OK;
  }
};

// The DTM as the frame sees it: IDtm, and which control shows a function.
class OpenDtm : public test_support::UnusedDtm<IDtmActiveXInformation> {
 public:
  std::wstring progId = kFakeContainerProgId;
  std::wstring guid;  // answered by GetActiveXGuid
  std::vector<std::wstring> askedFor;  // the function calls asked about
  com::ComPtr<DialogDtm> services = com::MakeObject<DialogDtm>();


  HRESULT GetActiveXGuid(BSTR functionCall, BSTR* answer) override {
    askedFor.push_back(com::BstrToWString(functionCall));
    *answer = com::Bstr(guid).Detach();
    return S_OK;
  }
  HRESULT GetActiveXProgId(BSTR functionCall, BSTR* answer) override {
    askedFor.push_back(com::BstrToWString(functionCall));
    *answer = com::Bstr(progId).Detach();
    return S_OK;
  }

 protected:
  bool QueryExtraInterface(REFIID riid, void** object) override {
    if (riid != uuidof<IGenericDtm>()) return false;
    *object = static_cast<IGenericDtm*>(services.get());
    return true;
  }
};

// The test container's settings and records, from its library.
inline FakeContainerSettings& ContainerSettings() {
  auto get = reinterpret_cast<FakeContainerSettingsFunction>(
      GetProcAddress(LoadLibraryW(kFakeContainerLibrary), "FakeContainerSettingsOf"));
  return *get();
}
inline FakeContainerRecord& ContainerRecord() {
  auto get = reinterpret_cast<FakeContainerRecordFunction>(
      GetProcAddress(LoadLibraryW(kFakeContainerLibrary), "FakeContainerRecordOf"));
  return *get();
}

// A copy of the device's data folder in `folder`/data with each (text,
// replacement) edit applied to the file it names (relative to the data
// folder), each text replaced once; false with the reason when a text is not
// in its file.
struct DataEdit {
  std::string file;
  std::string text;
  std::string replacement;
};
inline bool CopyEditedData(const fs::path& folder, const std::vector<DataEdit>& edits, std::string* why) {
  const fs::path data = folder / "data";
  test_support::CopyDataFolder(DTM_SOURCE_DIR "/data", data);
  for (const DataEdit& edit : edits) {
    if (!test_support::EditFile(data / edit.file, {{edit.text, edit.replacement}}, why)) return false;
  }
  return true;
}

inline std::string PicturePath(const std::string& name) {
  fs::create_directories(DTM_UI_PICTURE_DIR);
  return std::string(DTM_UI_PICTURE_DIR) + "/" + name;
}

// A frame with the test container and the control library registered.
class UserInterfaceTest : public frame_test::FrameFolderTest {
 protected:
  void SetUp() override {
    FrameFolderTest::SetUp();
    ASSERT_TRUE(fs::exists(fs::path(platform::GetProgramFolder()) / "libFrameOpenTestContainer.so"));
    for (const auto& result : frame::RegisterLibraries({kFakeContainerLibrary, L"DTMControlsVarnP"}))
      ASSERT_EQ(result.status, frame::LibraryStatus::Registered) << platform::Narrow(result.library);
    ContainerSettings() = FakeContainerSettings{};
    ContainerRecord() = FakeContainerRecord{};
    frame::FrameOptions options;
    options.schemaFolder = platform::Widen(DTM_SOURCE_DIR "/data/schemas");
    frame_ = std::make_unique<frame::Frame>(options);
    dtm_->services->user = &frame_->User();
  }
  void TearDown() override {
    frame_.reset();
    FrameFolderTest::TearDown();
  }

  frame::ContainerHost& Host() { return frame_->UserInterfaces(); }
  frame::FrameEventLog& Events() { return frame_->Container().Events(); }

  // Opens function `functionId` of the DTM double as the frame does for a DTM's request.
  bool OpenFake(const std::wstring& invokeId, int functionId, std::string* error) {
    return Host().Open(dtm_.get(), L"TT-101", invokeId, frame::FunctionCallDocument(functionId), functionId, error);
  }

  com::ScopedCoInit coInit_;
  com::ComPtr<OpenDtm> dtm_ = com::MakeObject<OpenDtm>();
  std::unique_ptr<frame::Frame> frame_;
};

}  // namespace open_test
