// The pieces around a method launch: a DTM object that answers the launch's
// questions (texts, connection status, use cases, frame dialog, host registry,
// private-dialog setting) and records what it was asked, a method host class
// served by this program under "DTM.ActiveXHost" whose instances the test
// sees, and the container's own dialogs.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CoreLib/DtmLib/Configuration/DtmConfiguration.h"
#include "CoreLib/DtmLib/Configuration/DtmConfigurationHelper.h"
#include "CoreLib/DtmLib/Gui/MethodLaunch.h"
#include "platform/com/classreg.h"
#include "platform/fdt/Dtm.h"
#include "platform/ui/message_box.h"
#include "platform/win/registry.h"
#include "tests/support/DtmLogCapture.h"
#include "tests/support/FakeActiveXHost.h"
#include "tests/support/FakeDtmExternal.h"
#include "tests/support/FakeGenericDtm.h"
#include "tests/support/FakePageHost.h"
#include "tests/support/UnusedDtm.h"

namespace launch_test {

using test_support::FakeActiveXHost;
using test_support::FakeDtmExternal;

// The DTM's FDT interface; the launch only hands it on.
using FakeFdtDtm = test_support::UnusedDtm<>;

// Tests steer the answers through the public fields and read the recorded calls from them. As they
// stand, the defaults let a launch go through: the user agrees, three use cases are known and both
// further interfaces are answered.
class LaunchDtm : public FakeGenericDtm {
 public:
  struct Dialog {
    std::wstring type, buttons, defaultButton, title, text;
  };
  explicit LaunchDtm(DtmLib::DtmConfigurationPtr configuration) : configuration_(std::move(configuration)) {}

  // The key comes back in brackets, so a key "Title" gives "[Title]" and a test can tell a text
  // that was looked up from one passed on raw.
  HRESULT GetString(BSTR key, BSTR* text) override {
    *text = com::AllocBstr(L"[" + com::BstrToWString(key) + L"]");  // marks the text as localised
    return S_OK;
  }
  HRESULT ShowUserDialog(BSTR type, BSTR buttons, BSTR defaultButton, BSTR title, BSTR text,
                         BSTR* pressed) override {
    // Recorded before the answer is chosen, so a dialog that is made to fail still shows up in the
    // list.
    dialogs.push_back({com::BstrToWString(type), com::BstrToWString(buttons), com::BstrToWString(defaultButton),
                       com::BstrToWString(title), com::BstrToWString(text)});
    // An empty frameAnswer leaves the caller's pointer unwritten. The result code is set
    // separately, so a test can combine success with no answer, or failure with one.
    if (frameAnswer) *pressed = com::AllocBstr(*frameAnswer);
    return frameResult;
  }
  HRESULT GetUseCaseNameByID(BSTR functionId, BSTR* name) override {
    auto it = useCases.find(com::BstrToWString(functionId));
    // An unknown function id fails and leaves the name unwritten; a test erases an entry to get
    // this case.
    if (it == useCases.end()) return E_FAIL;
    *name = com::AllocBstr(it->second);
    return S_OK;
  }
  // Answered from the loaded configuration, not from a canned text, so the DTM and the
  // configuration helper draw on the same data.
  HRESULT GetConfigurationChildXml(BSTR section, BSTR element, BSTR* xml) override {
    return configuration_->GetSectionElementXml(com::Bstr(com::BstrToWString(section)).c_str(),
                                                com::Bstr(com::BstrToWString(element)).c_str(), xml);
  }

  std::map<std::wstring, std::wstring> useCases{
      {L"300", L"OnlineMethod"}, {L"301", L"OfflineMethod"}, {L"302", L"AnyModeMethod"}};
  std::vector<Dialog> dialogs;
  std::optional<std::wstring> frameAnswer = L"buttonYes";
  HRESULT frameResult = S_OK;
  // Setting one of these two flags to false makes the DTM deny that interface, as an object
  // without it would.
  bool answersExternal = true;
  bool answersDtm = true;
  com::ComPtr<FakeDtmExternal> external = com::MakeObject<FakeDtmExternal>();
  com::ComPtr<FakeFdtDtm> fdtDtm = com::MakeObject<FakeFdtDtm>();

 protected:
  // Both interfaces belong to separate objects held by this one, so they live at least as long as
  // it does.
  bool QueryExtraInterface(REFIID riid, void** object) override {
    if (riid == uuidof<IGenericDtmExternal>() && answersExternal) {
      *object = static_cast<IGenericDtmExternal*>(external.get());
      return true;
    }
    if (riid == uuidof<IDtm>() && answersDtm) {
      *object = static_cast<IDtm*>(fdtDtm.get());
      return true;
    }
    return false;
  }

 private:
  DtmLib::DtmConfigurationPtr configuration_;
};

// The class object of the method host: each creation makes a new host (kept
// in `created`), unless the test makes the next creations fail.
class HostFactory : public com::ComObject<IClassFactory> {
 public:
  // An attempt counts even when it is refused. With failures at 2, the first two plain requests
  // return kServerUnavailable and the third makes a host, leaving attempts at 3 and one entry in
  // created. A request for aggregation is refused earlier and uses up none of the failures.
  HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** object) override {
    *object = nullptr;
    ++attempts;
    if (outer) return CLASS_E_NOAGGREGATION;
    if (failures > 0) {
      --failures;
      return test_support::kServerUnavailable;
    }
    // The number grows with the hosts made, 4000 for the first and 4001 for the second, so a test
    // can tell them apart.
    auto host = com::MakeObject<FakeActiveXHost>(static_cast<LONG>(4000 + created.size()));
    // Both settings are copied when the host is made; changing them later affects only the hosts
    // that follow.
    host->answersHostInterface = hostsAnswerInterface;
    host->initResult = initResult;
    // Kept before the interface query, so the test can inspect a host even if the query fails or
    // the launch has released it.
    created.push_back(host);
    return host->QueryInterface(riid, object);
  }
  HRESULT LockServer(BOOL) override { return S_OK; }

  int attempts = 0;
  int failures = 0;
  bool hostsAnswerInterface = true;
  HRESULT initResult = S_OK;
  std::vector<com::ComPtr<FakeActiveXHost>> created;
};

// The container's own dialogs (what it shows inside and outside a host).
class LaunchGui : public page_test::FakePageGui {
 public:
  void ShowUserDialog(BSTR icon, BSTR buttons, BSTR defaultButton, BSTR title, BSTR message,
                      BSTR*) override {
    // Uses the record type of the frame's dialogs, with the icon in the place of the type, so
    // tests compare both lists alike. The answer pointer is left unwritten.
    shown.push_back({com::BstrToWString(icon), com::BstrToWString(buttons), com::BstrToWString(defaultButton),
                     com::BstrToWString(title), com::BstrToWString(message)});
  }
  std::vector<LaunchDtm::Dialog> shown;
};

// Links the two halves of the registration in SetUp: the program id leads to this class id, and
// the class id to the factory.
inline constexpr GUID kTestHostClsid{0x5e0d2c41, 0x7a1b, 0x4f63, {0x9c, 0x2e, 0x11, 0x84, 0x3a, 0x6d, 0x0f, 0x52}};

// Each test gets its own folder, registry file, host factory, configuration and DTM, so nothing
// set in one launch test reaches the next.
class MethodLaunch : public ::testing::Test {
 public:
  void SetUp() override {
    // mkdtemp writes the folder's final name over the X characters, so the string must be
    // modifiable and is used as the path afterwards.
    std::string pattern = (std::filesystem::temp_directory_path() / "dtm-methodlaunch-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
    ::setenv("DTM_REGISTRY", (folder_ / "registry.ini").c_str(), 1);
    factory = com::MakeObject<HostFactory>();
    gui.shown.clear();
    // Has to follow the setting of DTM_REGISTRY, so that the entry goes to this test's registry
    // file.
    ASSERT_EQ(platform::registry::SetString(HKEY_CLASSES_ROOT, std::wstring(DtmLib::kMethodHostProgId) + L"\\CLSID",
                                            L"", com::FormatGuid(kTestHostClsid)),
              ERROR_SUCCESS);
    // Multiple use lets this one registration serve repeated creations, which tests with several
    // launches or retries need.
    ASSERT_EQ(CoRegisterClassObject(kTestHostClsid, static_cast<IUnknown*>(factory.get()), CLSCTX_LOCAL_SERVER,
                                    REGCLS_MULTIPLEUSE, &cookie_),
              S_OK);

    configuration_ = std::make_shared<DtmLib::DtmConfiguration>();
    configuration_->InitializeElementMap();
    ASSERT_EQ(configuration_->LoadConfiguration(
                  platform::Widen(DTM_SOURCE_DIR "/tests/CoreLib/DtmLib/methodlaunch/DtmConfiguration.xml")),
              S_OK);
    dtm = com::MakeObject<LaunchDtm>(configuration_);
    helper_.SetConfiguration(configuration_);
    helper_.SetGenericDtm(com::ComPtr<IGenericDtm>(dtm.get()));

    container.userLevel = L"maintenance";
    container.invokeId = L"{11111111-2222-3333-4444-555555555555}";
    container.systemTag = L"TT-101";
    // The container is given the addresses of objects the fixture owns, so it is usable only while
    // the fixture lives.
    container.genericDtm = dtm.get();
    container.configurationHelper = &helper_;
    container.gui = &gui;
  }
  void TearDown() override {
    // GoogleTest runs TearDown even after a failed assertion in SetUp; the cookie is still 0 if
    // that happened before the class was registered.
    if (cookie_) CoRevokeClassObject(cookie_);
    cookie_ = 0;
    ::unsetenv("DTM_REGISTRY");
    std::filesystem::remove_all(folder_);
  }

  // The launch must return S_OK in every test that uses this helper, so a test reads the outcome
  // from the created hosts, the dialogs and the log. The default, 302, is the use case named
  // AnyModeMethod.
  void Launch(LONG functionId = 302) { EXPECT_EQ(DtmLib::LaunchMethod(container, functionId), S_OK); }
  bool Logged(const std::string& level, const std::string& prefix) const { return !log.At(level, prefix).empty(); }

  com::ComPtr<HostFactory> factory = com::MakeObject<HostFactory>();
  com::ComPtr<LaunchDtm> dtm;
  LaunchGui gui;
  DtmLib::MethodLaunchContainer container;
  // As a member it captures from the fixture's construction on, so lines written during SetUp are
  // in it too.
  DtmLogCapture log;

 private:
  std::filesystem::path folder_;
  DWORD cookie_ = 0;
  DtmLib::DtmConfigurationPtr configuration_;
  DtmLib::DtmConfigurationHelper helper_;
};

}  // namespace launch_test
