// A DTM instance over the information tests' own data folder (information
// files, function lists, language files, a configuration with use cases,
// items, enumerations and features), built on the dtmcore fixture's frame and
// test double of the protocol layers.
//
// InfoDtm adds to that double: item reads answered from a table, a switchable
// AddHelpDocument and channel handler, and access to the members these tests
// look at.
#pragma once

#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "CoreLib/DtmLib/Utilities.h"
#include "platform/win/paths.h"
#include "tests/CoreLib/DtmLib/dtmcore/DtmCoreFixture.h"

namespace information_test {

namespace fs = std::filesystem;
using DtmLib::Narrow;
using dtmcore_test::DtmCoreTest;
using dtmcore_test::PumpUntil;

inline fs::path InformationData() {
  return fs::path(DTM_SOURCE_DIR "/tests/CoreLib/DtmLib/information/fixtures/data");
}

class InfoDtm : public dtmcore_test::TestDeviceDtm {
 public:
  using DtmLib::CDeviceDtmBase::ReadItem;

  // Item reads: from `items`; a name not in it fails with the general failure.
  DtmLib::StatusCode ReadItem(const DtmLib::Item& item, DtmLib::ItemValueResult& result) override {
    ++reads;
    auto it = items.find(item.GetName());
    if (it == items.end()) return DtmLib::Status::kGeneralFailure;
    result = DtmLib::ItemValueResult(item.GetName(), it->second.first.raw(), it->second.second);
    return it->second.second;
  }
  LONG AddHelpDocument(std::wstring& functions) override {
    if (helpDocumentResult == 0) functions += helpSuffix;
    return helpDocumentResult;
  }
  HRESULT HandleGetInformation(IXmlObject*) override {
    ++informationHandled;
    return S_OK;
  }
  HRESULT HandleGetChannelsCollection(IFdtChannelCollection** channels) override {
    ++channelCalls;
    if (channelThrows) throw std::runtime_error("no channel configuration");
    if (channels) *channels = nullptr;
    return S_OK;
  }
  HRESULT HandleDeviceIdentificationInformation(BSTR, BSTR, BSTR* xml) override {
    ++identificationCalls;
    *xml = com::AllocBstr(L"<identification/>");
    return S_OK;
  }
  HRESULT HandleConnectResponse(BSTR, BSTR) override { return connectResult; }

  void SetItem(const std::wstring& name, com::Variant value, DtmLib::StatusCode status = 0) {
    items[name] = {std::move(value), status};
  }

  // Members under test.
  const std::vector<LONG>& LanguageIds() const { return _SupportedLanguageIds; }
  const std::vector<std::wstring>& ProtocolIds() const { return _SupportedProtocolIds; }
  const std::wstring& DtmName() const { return _DtmName; }
  const std::wstring& DtmVersion() const { return _DtmVersion; }
  const std::wstring& VendorName() const { return _DtmVendorName; }
  const std::wstring& ClassificationId() const { return _DtmClassificationId; }
  LONG DeviceTypeId() const { return _DeviceTypeId; }
  LONG ManufacturerId() const { return _DtmManufacturerId; }
  bool DateValid() const { return _DtmDateValid; }
  std::vector<std::wstring> FdtVersionTexts() const {
    return {_FdtMajorVersion.str(), _FdtMinorVersion.str(), _FdtReleaseVersion.str(), _FdtBuildVersion.str()};
  }
  std::vector<SHORT> FrameVersion() const {
    return {_FrameMajorVersion, _FrameMinorVersion, _FrameReleaseVersion, _FrameBuildVersion};
  }
  std::vector<SHORT> ParentVersion() const {
    return {_ParentMajorVersion, _ParentMinorVersion, _ParentReleaseVersion, _ParentBuildVersion};
  }
  void SetFrameRelease(SHORT release) { _FrameReleaseVersion = release; }
  const std::wstring& GuiLabel() const { return _GuiLabel; }
  void SetConnectPending(bool pending) { _ConnectPending = pending; }
  BYTE ScreenCount() const { return _ScreenCount; }
  BYTE MethodCount() const { return _MethodCount; }
  void SetCounts(BYTE screens, BYTE methods) {
    _ScreenCount = screens;
    _MethodCount = methods;
  }
  const std::wstring& OperationalMode() const { return _OperationalMode; }
  const std::wstring& LastClosedProgId() const { return _LastClosedProgId; }
  bool OfflineNavigationOpen() const { return _OfflineNavigationOpen; }
  bool OnlineNavigationOpen() const { return _OnlineNavigationOpen; }
  LONG PrivateDialog() const { return _PrivateDialogEnabled; }

  std::map<std::wstring, std::pair<com::Variant, DtmLib::StatusCode>> items;
  int reads = 0;
  LONG helpDocumentResult = 0;
  std::wstring helpSuffix;
  int informationHandled = 0;
  int channelCalls = 0;
  bool channelThrows = false;
  int identificationCalls = 0;
  HRESULT connectResult = S_OK;
};

// The COM object's IGenericDtm with the calls the information services make
// back into the DTM (application folder, cached file reads).
class InfoShim : public dtmcore_test::DtmObjectShim {
 public:
  HRESULT GetApplicationPath(BSTR* path) override { return dtm ? dtm->GetApplicationPath(path) : E_FAIL; }
  HRESULT GetFileContentAsBSTR(BSTR name, BSTR* content, VARIANT_BOOL useCache) override {
    return dtm ? dtm->GetFileContentAsBSTR(name, content, useCache) : E_FAIL;
  }
  HRESULT GetConfigurationChildXml(BSTR section, BSTR element, BSTR* xml) override {
    return dtm ? dtm->GetConfigurationChildXml(section, element, xml) : E_FAIL;
  }
  HRESULT GetConfigurationXml(BSTR section, BSTR* xml) override {
    return dtm ? dtm->GetConfigurationXml(section, xml) : E_FAIL;
  }
};

// A frame whose schema folder a test chooses and that records progress reports.
class InfoFrame : public dtmcore_test::FakeFrame {
 public:
  HRESULT GetXmlSchemaPath(BSTR* path) override {
    *path = com::AllocBstr(schemaPath);
    return S_OK;
  }
  HRESULT OnProgress(BSTR, BSTR title, SHORT percentage, VARIANT_BOOL) override {
    progress.emplace_back(com::BstrToWString(title), percentage);
    return S_OK;
  }
  std::wstring schemaPath = L"C:\\Frame\\Schemas\\";
  std::vector<std::pair<std::wstring, SHORT>> progress;
};

inline std::wstring FrameInformation(const std::wstring& version) {
  return L"<FDT xmlns='x-schema:DTMEnvironmentSchema.xml' xmlns:v='x-schema:DTMInformationSchema.xml'>"
         L"<FrameVersion>" +
         version + L"</FrameVersion></FDT>";
}
inline std::wstring ParentInformation(const std::wstring& version) {
  return L"<FDT xmlns='x-schema:FDTConnectResponseSchema.xml' xmlns:v='x-schema:DTMInformationSchema.xml'>"
         L"<ParentVersion>" +
         version + L"</ParentVersion></FDT>";
}
inline std::wstring FunctionCall(int functionId) {
  return L"<FDT xmlns='x-schema:DTMFunctionCallSchema.xml' xmlns:func='x-schema:DTMFunctionsSchema.xml'>"
         L"<FDTFunctionCall func:functionId='" +
         std::to_wstring(functionId) + L"'/></FDT>";
}
inline const wchar_t kOperationPhase[] =
    L"<FDT xmlns='x-schema:DTMGetFunctionsSchema.xml' operationPhase='engineering'/>";

inline std::wstring ReadData(const fs::path& file) {
  std::wstring text;
  DtmLib::ReadFileToString(file.wstring(), text);
  return text;
}

class InformationTest : public DtmCoreTest {
 protected:
  void SetUp() override {
    DtmCoreTest::SetUp();
    fs::copy(InformationData(), folder_ / "data", fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    frame_ = com::MakeObject<InfoFrame>();
  }

  InfoFrame& Frame() { return *static_cast<InfoFrame*>(frame_.get()); }
  IFdtContainer* Container() { return static_cast<IFdtContainer*>(frame_.get()); }

  InfoDtm& CreateInfoDtm() {
    DestroyDtm();  // one instance at a time: an earlier one is released as the frame would
    auto shim = com::MakeObject<InfoShim>();
    shim_ = shim;
    auto dtm = std::make_unique<InfoDtm>();
    InfoDtm& ref = *dtm;
    dtm_ = std::move(dtm);
    shim_->dtm = dtm_.get();
    ref.SetGenericDtm(static_cast<IGenericDtm*>(shim_.get()));
    ref.DtmFinalConstruct(dtmcore_test::kSubKey);
    return ref;
  }

  // A new instance driven to state 2 through IDtm::Environment.
  InfoDtm& EnvironmentDtm() {
    InfoDtm& dtm = CreateInfoDtm();
    DriveToEnvironment(dtm);
    return dtm;
  }

  // A new instance driven to state 5 (configured).
  InfoDtm& ConfiguredDtm() {
    InfoDtm& dtm = CreateInfoDtm();
    DriveToConfigured(dtm);
    return dtm;
  }

  fs::path DataFile(const std::string& name) const { return folder_ / "data" / name; }
};

}  // namespace information_test
