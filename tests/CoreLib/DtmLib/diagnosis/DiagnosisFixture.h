// A DTM handed its channel (state 6) whose reads reach a fake device, with an
// offline data set of its own, the compare and device-status templates of the
// data folder, and a frame that can lend another DTM for a compare.
#pragma once

#include <map>
#include <optional>

#include "CoreLib/DtmLib/DataSetHandler.h"
#include "CoreLib/DtmLib/TransactionManager.h"
#include "platform/fdt/Dtm.h"
#include "platform/xml/dom.h"
#include "tests/CoreLib/DtmLib/communication/CommunicationFixture.h"

namespace diagnosis_test {

using namespace communication_test;

// The other DTM the frame lends for a compare: its parameter document, or none.
class OtherDtm : public DispatchObject<IDtmParameter> {
 public:
  HRESULT GetParameters(BSTR path, BSTR* parameters) override {
    paths.push_back(com::BstrToWString(path));
    *parameters = document ? com::AllocBstr(*document) : nullptr;
    return result;
  }
  HRESULT SetParameters(BSTR, BSTR, VARIANT_BOOL* ok) override {
    *ok = VARIANT_FALSE;
    return E_NOTIMPL;
  }
  std::optional<std::wstring> document = L"<parameters/>";
  HRESULT result = S_OK;
  std::vector<std::wstring> paths;
};

// The frame's project tree as far as a compare uses it.
class Topology : public DispatchObject<IFdtTopology> {
 public:
  HRESULT CreateChild(BSTR, BSTR*) override { return E_NOTIMPL; }
  HRESULT DeleteChild(BSTR, VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT GetChildNodes(BSTR, BSTR*) override { return E_NOTIMPL; }
  HRESULT GetDtmInfoList(BSTR*) override { return E_NOTIMPL; }
  HRESULT GetDtmForSystemTag(BSTR tag, IUnknown** dtm) override {
    lent.push_back(com::BstrToWString(tag));
    *dtm = other ? static_cast<IUnknown*>(static_cast<IDtmParameter*>(other.get())) : nullptr;
    if (*dtm) (*dtm)->AddRef();
    return S_OK;
  }
  HRESULT GetParentNodes(BSTR, BSTR*) override { return E_NOTIMPL; }
  HRESULT MoveChild(BSTR, BSTR, VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT ReleaseDtmForSystemTag(BSTR tag, VARIANT_BOOL* result) override {
    released.push_back(com::BstrToWString(tag));
    *result = VARIANT_FALSE;  // what the frame puts here does not decide the answer
    return releaseResult;
  }
  com::ComPtr<OtherDtm> other = com::MakeObject<OtherDtm>();
  HRESULT releaseResult = S_OK;
  std::vector<std::wstring> lent;
  std::vector<std::wstring> released;
};

// The frame; it answers for the project tree when one is set.
class DiagnosisFrame : public CountingFrame {
 public:
  com::ComPtr<Topology> topology;

 protected:
  bool QueryExtraInterface(REFIID riid, void** object) override {
    if (riid != uuidof<IFdtTopology>() || !topology) return false;
    *object = static_cast<IFdtTopology*>(topology.get());  // ComObject adds the reference
    return true;
  }
};

// The record descriptions the synchronous reads need, as the COM object
// hands them out beside IGenericDtm.
class TypeInfo : public DispatchObject<ITypeInfoProvider> {
 public:
  HRESULT GetRecordInfo(BSTR name, IRecordInfo** info) override { return dtm ? dtm->GetRecordInfo(name, info) : E_FAIL; }
  DtmLib::CDeviceDtmBase* dtm = nullptr;
};

class DiagnosisShim : public ConfigurationShim {
 public:
  com::ComPtr<TypeInfo> typeInfo = com::MakeObject<TypeInfo>();

 protected:
  bool QueryExtraInterface(REFIID riid, void** object) override {
    if (riid != uuidof<ITypeInfoProvider>()) return false;
    *object = static_cast<ITypeInfoProvider*>(typeInfo.get());
    return true;
  }
};

class DiagnosisDtm : public CommDtm {
 public:
  DtmLib::StatusCode GetDeviceStatus() override {
    ++deviceStatusReads;
    return deviceStatus;
  }
  using CommDtm::GetDeviceStatus;
  HRESULT HandleSetParameter(BSTR path, BSTR xml, VARIANT_BOOL* result) override {
    setParameterCalls.push_back({path == nullptr, com::BstrToWString(xml)});
    *result = setParameterAnswer;
    return setParameterResult;
  }
  BYTE CompareInitialized() const { return _CompareInitialized; }
  const std::wstring& CompareSystemTag() const { return _CompareSystemTag; }
  std::wstring FlagFile() const { return _AppDataPath.str() + L"DtmInspectorMainCompare.xml"; }

  DtmLib::StatusCode deviceStatus = DtmLib::Status::kSuccess;
  int deviceStatusReads = 0;
  struct SetParameterCall {
    bool pathIsNull;
    std::wstring document;
  };
  std::vector<SetParameterCall> setParameterCalls;
  VARIANT_BOOL setParameterAnswer = VARIANT_TRUE;
  HRESULT setParameterResult = S_OK;
};

class DiagnosisTest : public CommunicationTest {
 protected:
  void SetUp() override {
    CommunicationTest::SetUp();
    const fs::path own = fs::path(DTM_SOURCE_DIR "/tests/CoreLib/DtmLib/diagnosis/fixtures");
    const fs::path shipped = fs::path(DTM_SOURCE_DIR "/data");
    const auto overwrite = fs::copy_options::overwrite_existing;
    fs::copy_file(own / "DtmConfiguration.xml", folder_ / "data" / "DtmConfiguration.xml", overwrite);
    for (const char* name : {"OnlineCompare.xml", "DeviceStatus.xml"})
      fs::copy_file(shipped / name, folder_ / "data" / name, overwrite);
    diagnosisFrame_ = com::MakeObject<DiagnosisFrame>();
    events_ = diagnosisFrame_;
    frame_ = events_;
  }
  void TearDown() override {
    CommunicationTest::TearDown();
    diagnosisFrame_ = nullptr;
  }

  // A configured DTM (state 5), as CommunicationTest::Configured but of this kind.
  DiagnosisDtm& ConfiguredDiagnosis() {
    return ConfiguredAs<DiagnosisDtm, DiagnosisShim>(
        [](DiagnosisShim& shim, DiagnosisDtm& dtm) { shim.typeInfo->dtm = &dtm; });
  }

  // State 6, the device online and reads served by the online data source.
  DiagnosisDtm& Online() {
    DiagnosisDtm& dtm = ConfiguredDiagnosis();
    VARIANT_BOOL ok = VARIANT_FALSE;
    EXPECT_EQ(dtm.SetCommunication(channel_.get(), &ok), S_OK);
    EXPECT_EQ(dtm.State(), DtmLib::DtmStateCommunicationSet);
    dtm.SetConnectPending(false);  // the connect request's answer is not awaited here
    dtm.SetConnectionStatus(DtmLib::kConnectionConnected);
    // As the fieldbus layer does when the device answered the connect request.
    dtm.GetTransactionManager()->SetOnlineDataSource(dtm.GetOnlineDataSource());
    dtm.SwitchDatasource(DtmLib::kDataSourceOnline);
    return dtm;
  }

  com::ComPtr<DiagnosisFrame> diagnosisFrame_;
};

// The attributes of the first element an XPath finds in a document built
// with the "fdt" prefix; empty when there is none.
inline std::map<std::wstring, std::wstring> Attributes(const std::wstring& xmlText, const std::wstring& path) {
  xml::Document document;
  std::map<std::wstring, std::wstring> out;
  if (!document.loadXML(xmlText)) return out;
  document.setProperty(L"SelectionNamespaces", L"xmlns:fdt='x-schema:FDTDataTypesSchema.xml'");
  xml::Node node = document.selectSingleNode(path);
  if (!node) return out;
  for (const xml::Node& attribute : node.attributes()) out[attribute.nodeName()] = attribute.text();
  return out;
}

inline int CountNodes(const std::wstring& xmlText, const std::wstring& path) {
  xml::Document document;
  if (!document.loadXML(xmlText)) return -1;
  document.setProperty(L"SelectionNamespaces", L"xmlns:fdt='x-schema:FDTDataTypesSchema.xml'");
  return static_cast<int>(document.selectNodes(path).length());
}

}  // namespace diagnosis_test
