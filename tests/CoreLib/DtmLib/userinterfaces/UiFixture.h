// The DTM instance of the user-interface tests: the device DTM fixture with a
// configuration of screens and methods, a frame that also offers
// IFdtActiveX/IFdtActiveX2 (recording), containers that answer a function id
// and an invoke id, and a DTM whose user dialogs are recorded.
#pragma once

#include <fstream>

#include "interfaces/ActiveXHost.h"
#include "interfaces/DtmContainerControl.h"
#include "tests/CoreLib/DtmLib/dtmcore/DtmCoreFixture.h"
#include "tests/support/FakeFdtActiveX.h"
#include "tests/support/DispatchObject.h"

namespace ui_test {

using namespace dtmcore_test;

// Use cases by function id: screens (Tab) of both modes, pop-up-on-pop-up
// screens, a method and two navigation containers.
inline const char kConfiguration[] = R"(<?xml version="1.0" encoding="utf-8"?>
<configuration>
  <useCaseSection>
    <useCase name="Overview" id="101" type="Tab" progId="DtmVarn.DtmGuiContainer" operationalMode="Online"/>
    <useCase name="Settings" id="102" type="Tab" progId="DtmVarn.DtmGuiContainer" operationalMode="OfflineOnline"/>
    <useCase name="Trend" id="110" type="Tab" progId="DtmVarn.DtmGuiContainer" operationalMode="Offline" isPopupOnPopup="true"/>
    <useCase name="LiveTrend" id="111" type="Tab" progId="DtmVarn.DtmGuiContainer" operationalMode="Online" isPopupOnPopup="true"/>
    <useCase name="Calibration" id="201" type="Method" progId="DtmVarn.DtmMethodContainer" operationalMode="OfflineOnline"/>
    <useCase name="OfflineNavigation" id="301" type="Tab" progId="DtmVarn.NavigationContainer" operationalMode="Offline"/>
    <useCase name="OnlineNavigation" id="302" type="Tab" progId="DtmVarn.NavigationContainer" operationalMode="Online"/>
  </useCaseSection>
</configuration>
)";

// One recorded ShowUserDialog.
struct DialogCall {
  std::wstring messageType, buttons, defaultButton, title, text;
};

class UiDtm : public TestDeviceDtm {
 public:
  HRESULT ShowUserDialog(BSTR messageType, BSTR buttons, BSTR defaultButton, BSTR title, BSTR text,
                         BSTR* pressed) override {
    dialogs.push_back({com::BstrToWString(messageType), com::BstrToWString(buttons),
                       com::BstrToWString(defaultButton), com::BstrToWString(title), com::BstrToWString(text)});
    if (pressed) *pressed = com::AllocBstr(L"buttonOk");
    return dialogResult;
  }

  BYTE MethodCount() const { return _MethodCount; }
  BYTE ScreenCount() const { return _ScreenCount; }
  BYTE PopupOnPopupCount() const { return _PopupOnPopupCount; }
  void SetPopupOnPopupCount(BYTE count) { _PopupOnPopupCount = count; }
  std::vector<LONG>& OnlineIds() { return _OnlinePopupIds; }
  std::vector<LONG>& OfflineIds() { return _OfflinePopupIds; }
  bool IsRegistered(const std::wstring& id) const { return _ContainerMap.contains(id); }
  bool IsOpen(const std::wstring& id) const { return _OpenContainerMap.contains(id); }
  const std::wstring& LastClosedProgId() const { return _LastClosedProgId; }
  void SetFrameReleaseVersion(SHORT version) { _FrameReleaseVersion = version; }
  void SetXmlSchemaPath(const std::wstring& path) { _XmlSchemaPath = path; }
  void SetNavigation(bool offlineOpen, bool onlineOpen, const std::wstring& offlineHandle,
                     const std::wstring& onlineHandle) {
    _OfflineNavigationOpen = offlineOpen;
    _OnlineNavigationOpen = onlineOpen;
    _OfflineUiHandle = offlineHandle;
    _OnlineUiHandle = onlineHandle;
    _CheckIsDirty = true;
  }
  bool OfflineNavigationOpen() const { return _OfflineNavigationOpen; }
  bool OnlineNavigationOpen() const { return _OnlineNavigationOpen; }
  bool HasHiddenWindow() const { return static_cast<bool>(_HiddenWindow); }

  std::vector<DialogCall> dialogs;
  HRESULT dialogResult = S_OK;
};

// The COM object's IGenericDtm as the configuration helper reaches it.
class UiShim : public DtmObjectShim {
 public:
  HRESULT GetUseCaseNameByID(BSTR functionId, BSTR* name) override {
    return dtm ? dtm->GetUseCaseNameByID(functionId, name) : E_FAIL;
  }
  HRESULT GetConfigurationChildXml(BSTR section, BSTR element, BSTR* xml) override {
    return dtm ? dtm->GetConfigurationChildXml(section, element, xml) : E_FAIL;
  }
  HRESULT GetConfigurationXml(BSTR section, BSTR* xml) override {
    return dtm ? dtm->GetConfigurationXml(section, xml) : E_FAIL;
  }
};

// The frame, also offering the recording IFdtActiveX/IFdtActiveX2.
class UiFrame : public FakeFrame {
 public:
  com::ComPtr<FakeFdtActiveX> activeX = com::MakeObject<FakeFdtActiveX>();

 protected:
  bool QueryExtraInterface(REFIID riid, void** object) override { return activeX->AnswerQuery(riid, object); }
};

// A user-interface container: its function id and invoke id.
class FakeContainer : public test_support::DispatchObject<IDtmContainerControl> {
 public:
  FakeContainer(INT functionId, std::wstring invokeId) : functionId_(functionId), invokeId_(std::move(invokeId)) {}
  HRESULT UserValueChanged(IDtmControl*) override { return S_OK; }
  HRESULT GetInvokeID(BSTR* invokeId) override {
    *invokeId = com::AllocBstr(invokeId_);
    return S_OK;
  }
  HRESULT Notify(INT) override { return S_OK; }
  HRESULT NotifyPage(INT, BSTR, INT) override { return S_OK; }
  HRESULT GetFunctionId(INT* functionId) override {
    *functionId = functionId_;
    return S_OK;
  }
  HRESULT RefreshWindow() override { return S_OK; }
  HRESULT RefreshItems(SAFEARRAY**) override { return S_OK; }
  HRESULT LaunchUI(INT) override { return S_OK; }
  HRESULT IsChangingView(VARIANT_BOOL*) override { return S_OK; }

 private:
  INT functionId_;
  std::wstring invokeId_;
};

// An outside method host: counts its window closes.
class FakeMethodHost : public test_support::DispatchObject<IActiveXHost> {
 public:
  HRESULT Init(BSTR, BSTR, BSTR, IDtm*, VARIANT_BOOL*) override { return S_OK; }
  HRESULT CloseActiveXHostWindow(LONG, VARIANT_BOOL* result) override {
    ++closes;
    *result = VARIANT_TRUE;
    return S_OK;
  }
  HRESULT Activate() override { return S_OK; }
  HRESULT GetProcessId(LONG* processId) override {
    *processId = 1;
    return S_OK;
  }
  int closes = 0;
};

class UiTest : public DtmCoreTest {
 protected:
  void SetUp() override {
    DtmCoreTest::SetUp();
    std::ofstream(folder_ / "data" / "DtmConfiguration.xml") << kConfiguration;
    fs::copy_file(fs::path(DTM_SOURCE_DIR) / "data" / "FunctionCallTemplate.xml",
                  folder_ / "data" / "FunctionCallTemplate.xml", fs::copy_options::overwrite_existing);
    frame_ = com::MakeObject<UiFrame>();
  }

  UiFrame& Frame() { return static_cast<UiFrame&>(*frame_); }
  FakeFdtActiveX& ActiveX() { return *Frame().activeX; }

  // Created as the COM object does it, then taken to the configured state.
  UiDtm& CreateUiDtm() {
    DestroyDtm();  // one instance at a time: an earlier one is released as the frame would
    shim_ = com::MakeObject<UiShim>();
    dtm_ = std::make_unique<UiDtm>();
    shim_->dtm = dtm_.get();
    dtm_->SetGenericDtm(static_cast<IGenericDtm*>(shim_.get()));
    dtm_->DtmFinalConstruct(kSubKey);
    DriveToConfigured(*dtm_);
    return static_cast<UiDtm&>(*dtm_);
  }

  // Registers a container for the function under the invoke id.
  com::ComPtr<FakeContainer> Register(UiDtm& dtm, INT functionId, const std::wstring& invokeId) {
    auto container = com::MakeObject<FakeContainer>(functionId, invokeId);
    EXPECT_EQ(dtm.RegisterActiveX(container.get(), com::Bstr(invokeId).get()), S_OK);
    return container;
  }
};

}  // namespace ui_test
