// Fixture of the fieldbus command tests: a DTM object double that serves the
// data folder's templates and creates the real document objects, a
// transaction manager whose transactions are answered at once by a canned FF
// H1 device (an object dictionary by FMS index, with injectable FMS errors,
// communication errors and failed transactions), and a fieldbus data source
// wired to both and to the fixture configurations.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "CoreLib/DtmLib/Configuration/DtmConfiguration.h"
#include "CoreLib/DtmLib/Configuration/DtmConfigurationHelper.h"
#include "CoreLib/DtmLib/DocumentServices.h"
#include "CoreLib/DtmLib/TransactionManager.h"
#include "CoreLib/FieldbusLib/FieldbusConfiguration.h"
#include "CoreLib/FieldbusLib/FieldbusDataSource.h"
#include "platform/com/classreg.h"
#include "platform/log.h"
#include "tests/support/DtmLogCapture.h"
#include "tests/support/FakeGenericDtm.h"

namespace fieldbus_commands_test {

namespace fs = std::filesystem;

inline fs::path SourcePath(const std::string& relative) { return fs::path(DTM_SOURCE_DIR) / relative; }

inline std::wstring FileText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return platform::Widen(bytes.str());
}

inline const std::wstring kNs =
    L"xmlns=\"x-schema:FdtFFH1CommunicationSchema.xml\" xmlns:fdt=\"x-schema:FDTDataTypesSchema.xml\" "
    L"xmlns:fftypes=\"x-schema:FdtFFDataTypesSchema.xml\" xmlns:fms=\"x-schema:FdtFFFmsSchema.xml\"";

inline std::wstring Hex(const std::vector<BYTE>& bytes) {
  static const wchar_t kDigits[] = L"0123456789abcdef";
  std::wstring text;
  for (BYTE b : bytes) {
    text.push_back(kDigits[b >> 4]);
    text.push_back(kDigits[b & 15]);
  }
  return text;
}

inline std::vector<BYTE> FromHex(const std::wstring& text) {
  std::vector<BYTE> bytes;
  for (std::size_t i = 0; i + 1 < text.size(); i += 2) bytes.push_back(static_cast<BYTE>(std::stoi(text.substr(i, 2), nullptr, 16)));
  return bytes;
}

// Canned FF H1 answers, as the frame's communication channel gives them.
namespace answer {
inline std::wstring Read(const std::vector<BYTE>& bytes) {
  return L"<FDT " + kNs + L"><fms:FmsReadResponse fftypes:communicationReference=\"CR-17\"><fdt:CommunicationData byteArray=\"" +
         Hex(bytes) + L"\"/></fms:FmsReadResponse></FDT>";
}
inline std::wstring WriteOk() {
  return L"<FDT " + kNs + L"><fms:FmsWriteResponse><fms:FmsStandardResponse fftypes:communicationReference=\"CR-17\" "
                          L"responseType=\"positive\"/></fms:FmsWriteResponse></FDT>";
}
inline std::wstring FmsError(const std::wstring& errorClass, const std::wstring& errorCode, const std::wstring& text) {
  return L"<FDT " + kNs + L"><fms:FmsWriteResponse><fms:FmsServiceError fftypes:communicationReference=\"CR-17\">"
                          L"<fms:ErrorInfo errorClass=\"" + errorClass + L"\" errorCode=\"" + errorCode +
         L"\" additionalDescription=\"" + text + L"\"/></fms:FmsServiceError></fms:FmsWriteResponse></FDT>";
}
inline std::wstring ReadError(const std::wstring& errorClass, const std::wstring& errorCode) {
  return L"<FDT " + kNs + L"><fms:FmsReadResponse fftypes:communicationReference=\"CR-17\"><fms:FmsServiceError>"
                          L"<fms:ErrorInfo errorClass=\"" + errorClass + L"\" errorCode=\"" + errorCode +
         L"\"/></fms:FmsServiceError></fms:FmsReadResponse></FDT>";
}
inline std::wstring CommunicationError() {
  return L"<FDT " + kNs + L"><fdt:CommunicationError communicationError=\"abort\" description=\"link lost\"/></FDT>";
}
}  // namespace answer

// One FMS request as the canned device saw it.
struct SentRequest {
  bool write = false;
  LONG index = 0;
  bool hasSubIndex = false;
  LONG subIndex = 0;
  std::vector<BYTE> data;  // a write's bytes
  std::wstring text;
};

inline SentRequest Decode(const std::wstring& text) {
  SentRequest request;
  request.text = text;
  request.write = text.find(L"fms:FmsWriteRequest") != std::wstring::npos;
  std::wsmatch match;
  if (std::regex_search(text, match, std::wregex(L"fdt:index=\"(-?[0-9]+)\""))) request.index = std::stol(match[1].str());
  if (std::regex_search(text, match, std::wregex(L"subIndex=\"([0-9]+)\""))) {
    request.hasSubIndex = true;
    request.subIndex = std::stol(match[1].str());
  }
  if (std::regex_search(text, match, std::wregex(L"byteArray=\"([0-9a-fA-F]*)\""))) request.data = FromHex(match[1].str());
  return request;
}

// The device: FMS objects by index. A read answers the object's bytes, a
// write stores the request's bytes; an object may instead answer a fixed
// text, or its transaction may fail with a status.
class CannedDevice {
 public:
  void SetObject(LONG index, std::vector<BYTE> bytes) { objects_[index] = std::move(bytes); }
  std::vector<BYTE> Object(LONG index) const { return objects_.at(index); }
  void AnswerWith(LONG index, std::wstring text) { fixed_[index] = std::move(text); }
  void FailWith(LONG index, DtmLib::StatusCode status) { failures_[index] = status; }
  void Heal(LONG index) {
    fixed_.erase(index);
    failures_.erase(index);
  }
  const std::vector<SentRequest>& Sent() const { return sent_; }
  void ClearSent() { sent_.clear(); }

  DtmLib::StatusCode Answer(const std::wstring& text, std::wstring& response) {
    SentRequest request = Decode(text);
    sent_.push_back(request);
    if (auto failure = failures_.find(request.index); failure != failures_.end()) return failure->second;
    if (auto fixed = fixed_.find(request.index); fixed != fixed_.end()) {
      response = fixed->second;
      return DtmLib::Status::kSuccess;
    }
    if (request.write) {
      objects_[request.index] = request.data;
      response = answer::WriteOk();
    } else {
      auto object = objects_.find(request.index);
      response = object == objects_.end() ? answer::ReadError(L"6", L"7") : answer::Read(object->second);
    }
    return DtmLib::Status::kSuccess;
  }

 private:
  std::map<LONG, std::vector<BYTE>> objects_;
  std::map<LONG, std::wstring> fixed_;
  std::map<LONG, DtmLib::StatusCode> failures_;
  std::vector<SentRequest> sent_;
};

// A transaction manager whose transactions the canned device answers at once.
class CannedTransactionManager : public DtmLib::TransactionManager {
 public:
  explicit CannedTransactionManager(CannedDevice& device) : device_(device) {}
  DtmLib::StatusCode ExecuteCommand(BSTR, BSTR request, BSTR* response) override {
    std::wstring answerText;
    const DtmLib::StatusCode status = device_.Answer(com::BstrToWString(request), answerText);
    if (status == DtmLib::Status::kSuccess) *response = com::Bstr(answerText).Detach();
    return status;
  }

 private:
  CannedDevice& device_;
};

// One registry store with both document libraries, and the data schemas.
class DocumentLibraries {
 public:
  static DocumentLibraries& Instance() {
    static DocumentLibraries libraries;
    return libraries;
  }
  ~DocumentLibraries() {
    ::unsetenv("DTM_REGISTRY");
    std::error_code ec;
    fs::remove_all(folder_, ec);
  }
  const DtmLib::DocumentServices& Services() const { return services_; }

 private:
  DocumentLibraries() {
    std::string pattern = (fs::temp_directory_path() / "fieldbus-commands-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    folder_ = pattern;
    ::setenv("DTM_REGISTRY", (folder_ / "registry.ini").c_str(), 1);
    EXPECT_EQ(com::RegisterServerLibrary(L"GenericVarnP"), S_OK);
    EXPECT_EQ(com::RegisterServerLibrary(L"FieldbusVarnP"), S_OK);
    com::ComPtr<IUnknown> cache;
    EXPECT_EQ(DtmLib::DocumentServices::CreateSchemaCache(cache.Out()), S_OK);
    EXPECT_EQ(services_.SetSchemaCache(cache.get()), S_OK);
    services_.InitializeSchemaCache(SourcePath("data/schemas").wstring());
  }
  fs::path folder_;
  DtmLib::DocumentServices services_;
};

// The DTM object as the fieldbus layer sees it: data-folder files (with a
// per-test override), document objects by ProgID, its communication
// reference, application data and configuration text.
class CommandsDtm : public FakeGenericDtm {
 public:
  explicit CommandsDtm(DtmLib::DtmConfigurationPtr configuration) : configuration_(std::move(configuration)) {}

  void OverrideFile(const std::wstring& name, std::wstring text) { files_[name] = std::move(text); }
  const std::map<std::wstring, com::Variant>& AppData() const { return appData_; }

  HRESULT GetFileContentAsBSTR(BSTR fileName, BSTR* content, VARIANT_BOOL) override {
    const std::wstring name = com::BstrToWString(fileName);
    auto file = files_.find(name);
    *content = com::Bstr(file != files_.end() ? file->second : FileText(SourcePath("data/" + platform::Narrow(name)))).Detach();
    return S_OK;
  }
  HRESULT Parse(BSTR progId, BSTR xml, IXmlObject** object) override {
    return DocumentLibraries::Instance().Services().Parse(this, progId, xml, object);
  }
  // A fresh copy the caller frees, as the DTM object hands it out; the copies
  // are remembered so that a test can tell whether the caller freed them.
  HRESULT GetCommunicationReference(BSTR* reference) override {
    if (reference == nullptr) return E_POINTER;
    *reference = reference_.Copy();
    handedOut_.push_back(*reference);
    return S_OK;
  }
  const std::vector<BSTR>& HandedOutReferences() const { return handedOut_; }
  HRESULT SetApplicationData(BSTR key, VARIANT value, VARIANT_BOOL* result) override {
    appData_[com::BstrToWString(key)] = com::Variant(value);
    if (result) *result = VARIANT_TRUE;
    return S_OK;
  }
  HRESULT GetConfigurationChildXml(BSTR section, BSTR element, BSTR* xml) override {
    return configuration_->GetSectionElementXml(com::BstrToWString(section).c_str(),
                                                com::BstrToWString(element).c_str(), xml);
  }

 private:
  DtmLib::DtmConfigurationPtr configuration_;
  com::Bstr reference_{L"CR-17"};
  std::vector<BSTR> handedOut_;  // not owned: the callers free them
  std::map<std::wstring, std::wstring> files_;
  std::map<std::wstring, com::Variant> appData_;
};

// A fieldbus data source on the fixture configurations, the canned device and
// the DTM double, initialised as the device DTM initialises it.
class CommandsFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    DocumentLibraries::Instance();
    dtmConfiguration_ = std::make_shared<DtmLib::DtmConfiguration>();
    dtmConfiguration_->InitializeElementMap();
    ASSERT_EQ(dtmConfiguration_->LoadConfiguration(
                  SourcePath("tests/CoreLib/FieldbusLib/commands/fixtures/DtmConfiguration.xml").wstring()),
              S_OK);
    fieldbusConfiguration_.InitializeElementMap();
    ASSERT_EQ(fieldbusConfiguration_.LoadConfiguration(
                  SourcePath("tests/CoreLib/FieldbusLib/commands/fixtures/FieldbusConfiguration.xml").wstring()),
              S_OK);
    fieldbusConfiguration_.Initialize();
    dtm_ = com::MakeObject<CommandsDtm>(dtmConfiguration_);
    helper_.SetConfiguration(dtmConfiguration_);
    helper_.SetGenericDtm(dtm_);
    manager_ = std::make_unique<CannedTransactionManager>(device_);

    source_.SetGenericDtm(dtm_.get());
    source_.SetTransactionManager(manager_.get());
    ASSERT_EQ(source_.Initialize(), DtmLib::Status::kSuccess);
    source_.SetConfiguration(&fieldbusConfiguration_);
    source_.SetConfigurationHelper(&helper_);

    // The canned object dictionary.
    device_.SetObject(1040, {0x01, 0x02, 0x40, 0x49, 0x0F, 0xDB, 0xFF, 0xEE});  // 258, pi, flags
    device_.SetObject(1041, {0x04});
    device_.SetObject(1050, {0x42, 0x48, 0x00, 0x00, 0xC1, 0x20, 0x00, 0x00});  // 50.0, -10.0
    device_.SetObject(1060, {0x00, 0x00});
    device_.SetObject(1070, {0x00, 0x00});
  }

  // A read of the items through the data source's collection form.
  DtmLib::ItemValueResultCollection ReadItems(const std::vector<std::wstring>& names, DtmLib::StatusCode* status = nullptr) {
    DtmLib::ItemCollection items;
    for (const auto& name : names) items.Add(DtmLib::Item(name));
    DtmLib::ItemValueResultCollection results;
    const DtmLib::StatusCode s = source_.Read(items, results);
    if (status) *status = s;
    return results;
  }
  DtmLib::ItemResultCollection WriteItems(const std::vector<std::pair<std::wstring, com::Variant>>& values,
                                          DtmLib::StatusCode* status = nullptr) {
    DtmLib::ItemValueCollection collection;
    for (const auto& [name, value] : values) collection.Add(DtmLib::ItemValue(name, value.raw()));
    DtmLib::ItemResultCollection results;
    const DtmLib::StatusCode s = source_.Write(collection, results);
    if (status) *status = s;
    return results;
  }

  FieldbusLib::FieldbusCommandDefinition* ReadDefinition(const std::wstring& item) {
    return fieldbusConfiguration_.GetReadCommandDefinition(item);
  }

  DtmLogCapture log_;
  CannedDevice device_;
  DtmLib::DtmConfigurationPtr dtmConfiguration_;
  FieldbusLib::FieldbusConfiguration fieldbusConfiguration_;
  com::ComPtr<CommandsDtm> dtm_;
  DtmLib::DtmConfigurationHelper helper_;
  std::unique_ptr<CannedTransactionManager> manager_;
  FieldbusLib::FieldbusDataSource source_;
};

}  // namespace fieldbus_commands_test
