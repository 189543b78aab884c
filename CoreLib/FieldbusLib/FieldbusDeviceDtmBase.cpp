// FieldbusDeviceDtmBase: construction, destruction, the start-up hooks of the
// DTM object's initialisation and the protocol error texts.
#include "CoreLib/FieldbusLib/FieldbusDeviceDtmBase.h"

#include <optional>

#include "CoreLib/DtmLib/Configuration/SharedConfigurations.h"
#include "CoreLib/DtmLib/BlockEntryLog.h"
#include "CoreLib/DtmLib/Log.h"
#include "CoreLib/DtmLib/OffLineDataSource.h"
#include "CoreLib/DtmLib/Utilities.h"
#include "CoreLib/FieldbusLib/Commands/CommandSupport.h"
#include "CoreLib/FieldbusLib/FieldbusConfiguration.h"
#include "platform/com/classreg.h"

namespace FieldbusLib {

namespace {

// Where the offline data set keeps a bit item: the bit its read command takes
// from its parameter; nothing for an item that is no bit of one (or before
// the protocol configuration is loaded).
std::optional<DtmLib::OffLineBitPlace> OffLineBitPlaceOf(const FieldbusConfiguration* configuration,
                                                         const std::wstring& item) {
  if (configuration == nullptr) return std::nullopt;
  const FieldbusCommandDefinition* command = configuration->GetReadCommandDefinition(item);
  if (command == nullptr) return std::nullopt;
  const std::wstring& type = command->GetCommandType();
  const bool lowFirst = type == L"BitStringBitwiseApplicationReadCommand";
  if (!lowFirst && type != L"BitwiseApplicationReadCommand") return std::nullopt;
  const DtmLib::ConfigurationElementList* parameters = command->GetReplyParameters();
  if (parameters == nullptr || command->GetProcessItemName().empty()) return std::nullopt;
  std::int64_t width = 0;  // bytes of the parameter itself
  std::optional<std::int64_t> position;
  for (const DtmLib::ConfigurationElementDefinition* element : *parameters) {
    const DtmLib::ParameterDefinition* parameter = CommandSupport::AsParameter(element);
    if (parameter == nullptr) continue;
    if (parameter->GetSource() == L"Device") width = parameter->GetLength();
    if (parameter->GetName() == item) position = parameter->GetPosition();
  }
  if (!position) return std::nullopt;
  // The commands' own bit order: from the low end for bit strings, from the
  // high end of the parameter's bytes otherwise.
  const std::int64_t shift = lowFirst ? *position : width * 8 - *position - 1;
  if (shift < 0 || shift >= 64) return std::nullopt;
  return DtmLib::OffLineBitPlace{command->GetProcessItemName(), std::uint64_t{1} << shift};
}

}  // namespace

FieldbusDeviceDtmBase::FieldbusDeviceDtmBase() {
  CLSID clsid{};
  HRESULT hr = CLSIDFromProgID(kChannelDictionaryProgId, &clsid);
  if (SUCCEEDED(hr)) {
    hr = CoCreateInstance(clsid, nullptr, CLSCTX_ALL, uuidof<IChannelDictionary>(), _ChannelsDictionary.OutVoid());
  }
  if (FAILED(hr) || !_ChannelsDictionary) {
    _ChannelsDictionary = nullptr;
    DTM_LOG_ERROR("FieldbusDeviceDtmBase::FieldbusDeviceDtmBase Failed to create _ChannelsDictionary hr = " << hr);
  }
  _ProtocolId = com::Bstr(kFfH1ProtocolId);
  _ConnectCommandText = com::Bstr(kFfH1ProtocolId);  // the protocol the connect request asks for
}

FieldbusDeviceDtmBase::~FieldbusDeviceDtmBase() {
  DtmLib::BlockEntryLog trace("FieldbusDeviceDtmBase::~FieldbusDeviceDtmBase");
  _ProtocolConfiguration.reset();
  _ChannelsDictionary = nullptr;
}

std::optional<DtmLib::OffLineBitPlace> FieldbusDeviceDtmBase::BitPlaceOf(const std::wstring& item) const {
  return OffLineBitPlaceOf(_ProtocolConfiguration.get(), item);
}

void FieldbusDeviceDtmBase::InitializeDataSource() {
  DtmLib::BlockEntryLog trace("FieldbusDeviceDtmBase::InitializeDataSource");
  auto offline = std::make_unique<DtmLib::OffLineDataSource>();
  offline->SetConfigurationHelper(&_ConfigurationHelper);
  offline->SetGenericDtm(_GenericDtm.get());
  // A bit item lives in its parameter's value, as the device keeps it.
  offline->SetBitPlaceResolver(
      [this](const std::wstring& item) { return BitPlaceOf(item); });
  std::wstring text;
  // A missing file or a text that does not load is logged by these two.
  DtmLib::ReadFileToString(_AppDataPath.str() + L"OffLineDataSourceTemplate.xml", text);
  offline->LoadXML(text);
  std::unique_lock lock(_DataSourceLock);
  _OffLineDataStore = std::move(offline);
}

void FieldbusDeviceDtmBase::InitializeProtocolConfiguration() {
  DtmLib::BlockEntryLog trace("FieldbusDeviceDtmBase::InitializeProtocolConfiguration");
  // The instances of the process share the tree of one file, initialised once.
  const std::wstring path = _AppDataPath.str() + L"FieldbusConfiguration.xml";
  long result = 0;
  DtmLib::DtmConfigurationPtr shared = DtmLib::SharedConfigurations::Get(
      "FieldbusConfiguration", path,
      [&] {
        auto configuration = std::make_shared<FieldbusConfiguration>();
        configuration->InitializeElementMap();
        result = configuration->LoadConfiguration(path);
        if (result == 0) configuration->Initialize();
        return DtmLib::LoadedConfiguration{configuration, result == 0};
      },
      [] {
        {
          DtmLib::BlockEntryLog load("FieldbusConfiguration::LoadConfiguration");
          DtmLib::DtmConfiguration::TraceLoad();
        }
        DtmLib::BlockEntryLog initialize("FieldbusConfiguration::Initialize");
      });
  _ProtocolConfiguration = std::static_pointer_cast<FieldbusConfiguration>(shared);
  if (result != 0) DTM_LOG_ERROR("FieldbusDeviceDtmBase::InitializeProtocolConfiguration  LoadConfiguration failed.");
}

void FieldbusDeviceDtmBase::InitializeProtocolErrorDescription() {
  DtmLib::BlockEntryLog trace("FieldbusDeviceDtmBase::InitializeProtocolErrorDescription");
  FillProtocolErrorDescriptions(_ProtocolErrorDescriptions);
  // A value the DTM's check refused was never sent: a method's abort page and
  // a page's write error say so, where the device gave no words of its own.
  _ProtocolErrorDescriptions[DtmLib::Status::kValueRefused] = L"VALUE_REFUSED_BEFORE_WRITE_LABEL";
}

LONG FieldbusDeviceDtmBase::GetProtocolErrorDescription(LONG errorCode, BSTR* text) {
  DtmLib::BlockEntryLog trace("FieldbusDeviceDtmBase::GetProtocolErrorDescription");
  // A code without an entry gets the empty key entered, as the table lookup does.
  const std::wstring& key = _ProtocolErrorDescriptions[static_cast<DtmLib::StatusCode>(errorCode)];
  const std::wstring localized = key.empty() ? std::wstring() : GetLocalizedString(key);
  if (text != nullptr) *text = com::AllocBstr(localized);
  return S_OK;
}

BOOL FieldbusDeviceDtmBase::IsValidDevice() { return 0; }

}  // namespace FieldbusLib
