// Fuzzes what the FF H1 device answers, as the fieldbus data source meets it,
// on the device's real configuration (data/DtmConfiguration.xml and
// data/FieldbusConfiguration.xml), and the converters of the FF data types.
//
// Input: byte 0 picks the mode (modulo 3), bytes 1 and 2 (little-endian) a
// read command of the configuration or a converter; the rest is the payload.
//   0  the payload is the data of the FMS read response of the command; the
//      command's items are read and the values read are written back;
//   1  the payload is the whole response text (UTF-8), given to the read and
//      to the write-back of the command's items;
//   2  the payload is the data of one value of the converter's FF type: it is
//      read, written, read and written again; the written bytes must read and
//      the second write must give the bytes of the first. (The first write may
//      differ from the payload: a text is filled with blanks to the length,
//      a Boolean is written as 0 or FF.)
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "CoreLib/DtmLib/Configuration/DtmConfiguration.h"
#include "CoreLib/DtmLib/Configuration/DtmConfigurationHelper.h"
#include "CoreLib/DtmLib/DocumentServices.h"
#include "CoreLib/DtmLib/TransactionManager.h"
#include "CoreLib/FieldbusLib/FieldbusConfiguration.h"
#include "CoreLib/FieldbusLib/FieldbusDataSource.h"
#include "fuzz/fuzz_support.h"
#include "platform/com/apartment.h"
#include "platform/com/classreg.h"
#include "platform/log.h"
#include "tests/support/FakeGenericDtm.h"

namespace {

using Bytes = std::vector<BYTE>;

[[noreturn]] void Fail(const std::string& what) { fuzz::Finding("fieldbus answers harness", what); }

std::filesystem::path DataPath(const std::string& name) {
  return std::filesystem::path(DTM_SOURCE_DIR) / "data" / name;
}

std::wstring DataText(const std::string& name) {
  std::ifstream in(DataPath(name), std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return platform::Widen(bytes.str());
}

const std::wstring kAnswerNamespaces =
    L"xmlns=\"x-schema:FdtFFH1CommunicationSchema.xml\" xmlns:fdt=\"x-schema:FDTDataTypesSchema.xml\" "
    L"xmlns:fftypes=\"x-schema:FdtFFDataTypesSchema.xml\" xmlns:fms=\"x-schema:FdtFFFmsSchema.xml\"";

std::wstring ReadAnswer(const std::uint8_t* data, std::size_t size) {
  static const wchar_t kDigits[] = L"0123456789abcdef";
  std::wstring hex;
  for (std::size_t i = 0; i < size; ++i) {
    hex.push_back(kDigits[data[i] >> 4]);
    hex.push_back(kDigits[data[i] & 15]);
  }
  return L"<FDT " + kAnswerNamespaces +
         L"><fms:FmsReadResponse fftypes:communicationReference=\"CR-1\"><fdt:CommunicationData byteArray=\"" + hex +
         L"\"/></fms:FmsReadResponse></FDT>";
}

const std::wstring kWriteAnswer = L"<FDT " + kAnswerNamespaces +
                                  L"><fms:FmsWriteResponse><fms:FmsStandardResponse "
                                  L"fftypes:communicationReference=\"CR-1\" responseType=\"positive\"/>"
                                  L"</fms:FmsWriteResponse></FDT>";

// The device: every read gets `readAnswer`, every write `writeAnswer`.
class AnswersTransactionManager : public DtmLib::TransactionManager {
 public:
  std::wstring readAnswer;
  std::wstring writeAnswer;
  DtmLib::StatusCode ExecuteCommand(BSTR, BSTR request, BSTR* response) override {
    const bool write = com::BstrToWString(request).find(L"FmsWriteRequest") != std::wstring::npos;
    *response = com::Bstr(write ? writeAnswer : readAnswer).Detach();
    return DtmLib::Status::kSuccess;
  }
};

// The DTM object as the fieldbus layer sees it.
class AnswersDtm : public FakeGenericDtm {
 public:
  AnswersDtm(DtmLib::DtmConfigurationPtr configuration, const DtmLib::DocumentServices& services)
      : configuration_(std::move(configuration)), services_(services) {}
  HRESULT GetFileContentAsBSTR(BSTR fileName, BSTR* content, VARIANT_BOOL) override {
    *content = com::Bstr(DataText(platform::Narrow(com::BstrToWString(fileName)))).Detach();
    return S_OK;
  }
  HRESULT Parse(BSTR progId, BSTR xml, IXmlObject** object) override {
    return services_.Parse(this, progId, xml, object);
  }
  HRESULT GetCommunicationReference(BSTR* reference) override {
    if (reference == nullptr) return E_POINTER;
    *reference = com::AllocBstr(L"CR-1");
    return S_OK;
  }
  HRESULT SetApplicationData(BSTR, VARIANT, VARIANT_BOOL* result) override {
    if (result) *result = VARIANT_TRUE;
    return S_OK;
  }
  HRESULT GetConfigurationChildXml(BSTR section, BSTR element, BSTR* xml) override {
    return configuration_->GetSectionElementXml(com::BstrToWString(section).c_str(),
                                                com::BstrToWString(element).c_str(), xml);
  }

 private:
  DtmLib::DtmConfigurationPtr configuration_;
  const DtmLib::DocumentServices& services_;
};

class AnswersWorld {
 public:
  // Created once and kept until the process ends: its objects belong to the
  // thread's COM apartment, which the thread's exit tears down before
  // static destructors would run. The temporary folder goes at exit.
  static AnswersWorld& Instance() {
    static AnswersWorld* const world = new AnswersWorld;
    return *world;
  }


  // The item names of each read command's reply, in the file's order.
  const std::vector<std::vector<std::wstring>>& ReadCommands() const { return readCommands_; }
  const FieldbusLib::DeviceToHostConverterTable& ReadConverters() const { return read_; }
  const FieldbusLib::HostToDeviceConverterTable& WriteConverters() const { return write_; }

  // A data source as the device DTM initialises it, answered by `manager`.
  std::unique_ptr<FieldbusLib::FieldbusDataSource> NewSource(AnswersTransactionManager& manager) {
    auto source = std::make_unique<FieldbusLib::FieldbusDataSource>();
    source->SetGenericDtm(dtm_.get());
    source->SetTransactionManager(&manager);
    if (source->Initialize() != DtmLib::Status::kSuccess) Fail("data source Initialize");
    source->SetConfiguration(&fieldbus_);
    source->SetConfigurationHelper(&helper_);
    return source;
  }

 private:
  AnswersWorld() : read_(FieldbusLib::CreateDeviceToHostConverters()), write_(FieldbusLib::CreateHostToDeviceConverters()) {
    static const fuzz::InputFile scratch;  // removed at exit, unlike the world
    folder_ = scratch.Folder();
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) Fail("CoInitializeEx");
    ::setenv("DTM_REGISTRY", (folder_ / "registry.ini").c_str(), 1);
    if (com::RegisterServerLibrary(L"GenericVarnP") != S_OK || com::RegisterServerLibrary(L"FieldbusVarnP") != S_OK)
      Fail("the document libraries do not register");
    com::ComPtr<IUnknown> cache;
    if (DtmLib::DocumentServices::CreateSchemaCache(cache.Out()) != S_OK || services_.SetSchemaCache(cache.get()) != S_OK)
      Fail("schema cache");
    services_.InitializeSchemaCache(DataPath("schemas").wstring());

    configuration_ = std::make_shared<DtmLib::DtmConfiguration>();
    configuration_->InitializeElementMap();
    if (configuration_->LoadConfiguration(DataPath("DtmConfiguration.xml").wstring()) != S_OK)
      Fail("data/DtmConfiguration.xml does not load");
    fieldbus_.InitializeElementMap();
    if (fieldbus_.LoadConfiguration(DataPath("FieldbusConfiguration.xml").wstring()) != S_OK)
      Fail("data/FieldbusConfiguration.xml does not load");
    fieldbus_.Initialize();
    dtm_ = com::MakeObject<AnswersDtm>(configuration_, services_);
    helper_.SetConfiguration(configuration_);
    helper_.SetGenericDtm(dtm_);

    const DtmLib::ConfigurationElementDefinition* section = fieldbus_.GetChildElement(L"commandSection");
    if (section == nullptr) Fail("no commandSection");
    for (const DtmLib::ConfigurationElementDefinition* element : section->GetChildren()) {
      const auto* command = dynamic_cast<const FieldbusLib::FieldbusCommandDefinition*>(element);
      if (command == nullptr || command->GetOperation() != 0) continue;
      std::vector<std::wstring> items;
      for (const DtmLib::ConfigurationElementDefinition* transaction : command->GetChildren()) {
        const DtmLib::ConfigurationElementDefinition* reply = transaction->GetChildElement(L"reply");
        if (reply == nullptr) continue;
        for (const DtmLib::ConfigurationElementDefinition* param : reply->GetChildren()) items.push_back(param->GetName());
      }
      if (!items.empty()) readCommands_.push_back(std::move(items));
    }
    if (readCommands_.empty()) Fail("no read command");
  }

  std::filesystem::path folder_;
  DtmLib::DocumentServices services_;
  DtmLib::DtmConfigurationPtr configuration_;
  FieldbusLib::FieldbusConfiguration fieldbus_;
  com::ComPtr<AnswersDtm> dtm_;
  DtmLib::DtmConfigurationHelper helper_;
  std::vector<std::vector<std::wstring>> readCommands_;
  FieldbusLib::DeviceToHostConverterTable read_;
  FieldbusLib::HostToDeviceConverterTable write_;
};

void ReadAndWriteBack(const std::vector<std::wstring>& names, AnswersTransactionManager& manager) {
  std::unique_ptr<FieldbusLib::FieldbusDataSource> source = AnswersWorld::Instance().NewSource(manager);
  DtmLib::ItemCollection items;
  for (const std::wstring& name : names) items.Add(DtmLib::Item(name));
  DtmLib::ItemValueResultCollection results;
  (void)source->Read(items, results);
  DtmLib::ItemValueCollection values;
  for (const auto& result : results) {
    if (result.GetStatus() == DtmLib::Status::kSuccess) values.Add(DtmLib::ItemValue(result.GetName(), result.GetValue().raw()));
  }
  if (values.size() == 0) return;
  DtmLib::ItemResultCollection written;
  (void)source->Write(values, written);
}

void ConverterRoundTrip(std::size_t pick, const std::uint8_t* data, std::size_t size) {
  const AnswersWorld& world = AnswersWorld::Instance();
  const auto& [type, reader] = world.ReadConverters()[pick % world.ReadConverters().size()];
  DtmLib::HostToDeviceConverter* writer = nullptr;
  for (const auto& [name, converter] : world.WriteConverters())
    if (name == type) writer = converter.get();
  if (writer == nullptr) return;  // a read-only type
  const Bytes device(data, data + size);
  com::Variant value;
  if (reader->Convert(device, value.get(), 0) != 1) return;
  writer->SetLength(static_cast<LONG>(device.size()));
  Bytes first;
  if (writer->Convert(value, &first) != 1) return;
  com::Variant again;
  if (reader->Convert(first, again.get(), 0) != 1) Fail(platform::Narrow(type) + ": written bytes do not read");
  Bytes second;
  if (writer->Convert(again, &second) != 1) Fail(platform::Narrow(type) + ": the value read back does not write");
  if (second != first) Fail(platform::Narrow(type) + ": the second write gives other bytes");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::SilenceLogging();
  (void)AnswersWorld::Instance();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  const std::size_t pick = data[1] | (std::size_t{data[2]} << 8);
  const std::uint8_t* payload = data + 3;
  const std::size_t length = size - 3;
  AnswersWorld& world = AnswersWorld::Instance();
  const std::vector<std::wstring>& command = world.ReadCommands()[pick % world.ReadCommands().size()];
  AnswersTransactionManager manager;
  switch (data[0] % 3) {
    case 0:
      manager.readAnswer = ReadAnswer(payload, length);
      manager.writeAnswer = kWriteAnswer;
      ReadAndWriteBack(command, manager);
      break;
    case 1:
      manager.readAnswer = manager.writeAnswer =
          platform::Widen(std::string_view(reinterpret_cast<const char*>(payload), length));
      ReadAndWriteBack(command, manager);
      break;
    default:
      ConverterRoundTrip(pick, payload, length);
      break;
  }
  return 0;
}
