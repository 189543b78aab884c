// FieldbusDeviceDtmBase: the FOUNDATION Fieldbus H1 layer of the DTM object,
// between the framework's CDeviceDtmBase and the device's own class. It fills
// the protocol operations the framework leaves abstract:
//   - the FF H1 connect sequence (connect request, SM identify, FMS initiate)
//     and the disconnect request             FieldbusDeviceDtmBaseConnection.cpp
//   - the bus address, tags and channel configuration in the persisted data
//     set, and the bus-address application data  ...Persistence.cpp
//   - the channels offered to the frame (channel dictionary, channel objects,
//     channel parameter documents)             ...Channels.cpp
//   - the DTM parameter document, device identification, device status and
//     the default online data source            ...Parameters.cpp
//   - construction, start-up hooks and protocol error texts
//                                               FieldbusDeviceDtmBase.cpp
//
// Home thread: the frame's user-interface thread (the DTM object's
// apartment). Every operation here runs there; the class takes no lock. The
// transaction manager's worker reads the communication reference only for
// requests that run after the switch to the online data source, which is the
// last step of the connect sequence.
//
// Abstract: the device class supplies UpdateDeviceTag and the framework's
// DeviceSpecificCheck.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "CoreLib/DtmLib/DeviceDtm/CDeviceDtmBase.h"
#include "CoreLib/DtmLib/OffLineDataSource.h"
#include "CoreLib/DtmLib/StatusCode.h"
#include "CoreLib/FieldbusLib/ChannelComponents.h"
#include "CoreLib/FieldbusLib/FmsErrors.h"
#include "platform/com/bstr.h"
#include "platform/com/dispatch.h"
#include "platform/com/unknown.h"
#include "platform/fdt/Channel.h"
#include "platform/win/types.h"

namespace DtmLib {
class ParameterDefinition;
}  // namespace DtmLib

namespace FieldbusLib {

class FieldbusConfiguration;

// The FDT protocol identifier of FOUNDATION Fieldbus H1 (without braces).
inline constexpr wchar_t kFfH1ProtocolId[] = L"036D1691-387B-11D4-86E1-00E0987270B9";
// Phases of the connect sequence (_FFH1CommunicationState): where a
// transaction response of the frame goes.
enum FFH1CommunicationState : LONG {
  FFH1StateIdle = 0,                // dropped
  FFH1StateSmIdentifySent = 1,      // HandleSMIdentifyResponse
  FFH1StateFmsInitiateSent = 2,     // HandleFmsInitiateResponse
  FFH1StateConnected = 3,           // the transaction manager
};

class FieldbusDeviceDtmBase : public DtmLib::CDeviceDtmBase {
 public:
  FieldbusDeviceDtmBase();
  ~FieldbusDeviceDtmBase() override;

  // --- Start-up hooks of the DTM object's initialisation -----------------
  void InitializeDataSource() override;
  void InitializeProtocolConfiguration() override;
  void InitializeProtocolErrorDescription() override;

  // --- Connect sequence ---------------------------------------------------
  HRESULT OnCommunicationSet() override;
  HRESULT HandleConnectResponse(BSTR invokeId, BSTR responseXml) override;
  // The connect request document; the caller owns the one reference.
  IXmlObject* PrepareConnectRequest() override;
  HRESULT PrepareDisConnectRequest(IXmlObject** request) override;
  HRESULT HandleTransactionResponse(BSTR invokeId, BSTR responseXml) override;
  BOOL InitializeCommunication() override;
  // The device check after the FMS initiate; this layer checks nothing (0).
  BOOL IsValidDevice() override;

  // --- Persistence and application data -----------------------------------
  HRESULT WriteToStream(DtmLib::PersistManager& manager) override;
  HRESULT ReadFromStream(DtmLib::PersistManager& manager) override;
  HRESULT HandleGetApplicationData(const std::wstring& key, VARIANT* value, VARIANT_BOOL* found) override;
  HRESULT HandleSetApplicationData(const std::wstring& key, VARIANT* value, VARIANT_BOOL* result) override;

  // --- Channels -------------------------------------------------------------
  HRESULT HandleGetChannelsCollection(IFdtChannelCollection** channels) override;
  // As IGenericDtm passes them: a path text (only logged), the channel
  // identifier and the protocol identifier the channel's frame asks for.
  HRESULT HandleGetChannelData(BSTR channelPath, BSTR channelId, BSTR protocolId, BSTR* channelXml) override;
  HRESULT HandleSetChannelData(BSTR channelPath, BSTR channelId, BSTR protocolId, BSTR channelXml,
                               VARIANT_BOOL* result) override;
  HRESULT HandleInitializeChannel(DtmLib::ChannelInitializeType type) override;
  LONG HandlePrepareToRelease() override;

  // --- FDT documents and diagnosis ------------------------------------------
  HRESULT HandleSetParameter(BSTR parameterPath, BSTR parameterXml, VARIANT_BOOL* result) override;
  HRESULT HandleGetParameter(BSTR parameterPath, BSTR* parameterXml) override;
  HRESULT HandleGetInformation(IXmlObject* information) override;
  DtmLib::StatusCode GetDeviceStatus() override;
  using DtmLib::CDeviceDtmBase::GetDeviceStatus;
  HRESULT HandleDeviceIdentificationInformation(BSTR protocolId, BSTR deviceTypeId,
                                                BSTR* identificationXml) override;
  LONG GetProtocolErrorDescription(LONG errorCode, BSTR* text) override;

  // --- The value check ------------------------------------------------------
  // The item's own parameter in the command of its write (a bit of a
  // parameter, a value of the DTM's own: none).   ...Values.cpp
  const DtmLib::ParameterDefinition* WriteParameterOf(const std::wstring& itemName) const;
  // Where a bit item lives: the bit its read command takes from its parameter;
  // nothing for an item that is no bit of one (or before the protocol
  // configuration is loaded). The offline data set keeps a bit there, and
  // application data answers the parameter (kBitParameterPrefix).
  std::optional<DtmLib::OffLineBitPlace> BitPlaceOf(const std::wstring& item) const;

  // --- Added by this layer --------------------------------------------------
  // Creates the online data source (a FieldbusDataSource here; the device
  // class creates its own) and stores it as the DTM object's online source.
  virtual void InitializeFieldbusDataSource();
  // Writes _DeviceTag to the device's local tag item (device class).
  virtual void UpdateDeviceTag() = 0;

  // The FF H1 protocol identifier passed to IFdtCommunication::ConnectRequest.
  const com::Bstr& GetProtocolId() const { return _ProtocolId; }
  FieldbusConfiguration* GetProtocolConfiguration() const { return _ProtocolConfiguration.get(); }
  LONG GetFFH1CommunicationState() const { return _FFH1CommunicationState; }

 protected:
  // The FF types' rules (DeviceValueRules.h): a date and time item takes what
  // its page takes, a text item what its parameter and the code page hold,
  // and every item with a parameter of its own what its write converter
  // encodes.
  std::wstring ProtocolValueRefusal(const DtmLib::DataItemDefinition& item, const std::wstring& itemName,
                                    const VARIANT& value) override;
  // A date and time compares as the date and time it names, whatever its
  // text's form (DateTimeCompareText): what a download wrote is equal to
  // what the project holds.
  std::wstring ComparedText(DtmLib::DataItemType type, const DtmLib::ItemValue& value) override;

  // Document helpers. The text of a data-folder file (empty when missing).
  std::wstring ReadTemplate(const wchar_t* fileName);
  // A document object created by ProgID and parsed from `text` (CDeviceDtmBase::Parse).
  HRESULT ParseDocument(const wchar_t* progId, const std::wstring& text, com::ComPtr<IXmlObject>& object);
  // The document's text (IXmlBuilder::Build); E_NOINTERFACE without a builder.
  static HRESULT BuildDocument(IXmlObject* object, com::Bstr& text);

  // Steps of the connect sequence (frame thread only).
  void SendSMIdentifyRequest();
  HRESULT HandleSMIdentifyResponse(BSTR responseXml);
  HRESULT SendFmsInitiateRequest();
  HRESULT HandleFmsInitiateResponse(BSTR responseXml);
  // Ends a failed connect sequence: phase idle, not connected, the manager
  // not connected, the offline data source current, and the frame told
  // (offline, function list changed, `message` when not empty). Every event
  // call is checked; a missing events interface is logged.
  // Returns the result of OnFunctionChanged, or E_POINTER without the frame's
  // events interface (logged as "<caller> _DtmEventsPtr Null ").
  HRESULT AbandonConnectSequence(const char* caller, const std::wstring& message);
  // The data-link node address: _ThisNode when positive, else _NodeID.
  SHORT NodeAddress() const { return _ThisNode > 0 ? _ThisNode : _NodeID; }

  // Rebuilds the channel objects from the INI text (see the channels file).
  void CreateChannels(const std::string& iniText, bool newInstance);
  // Adds the exported variables of the offline data set to the parameter document.
  void AddExportedVariables(IUnknown* parameterDocument);

  // --- Members, in declaration order ------------------------------------------
  std::wstring _DeviceID = L"0";
  std::wstring _DeviceTag = L"Corvane VarnFF DTM";
  std::wstring _PdTag = L"Corvane VarnFF DTM";
  SHORT _NodeID = 0;
  SHORT _ThisNode = 0;
  SHORT _LinkID = 0;
  SHORT _SelectorID = 0;
  SHORT _SlaveAddress = 0;
  std::wstring _VfdTag = L"FB VFD";
  LONG _OnLineDataSourceSet = 0;
  LONG _FFH1CommunicationState = FFH1StateIdle;
  ProtocolErrorDescriptions _ProtocolErrorDescriptions;
  com::ComPtr<IChannelDictionary> _ChannelsDictionary;
  // The channel configuration INI text, 8-bit in the ANSI code page.
  std::string _ChannelData;
  // Held here until the framework class carries them.
  com::Bstr _ProtocolId;
  // Shared with the other instances of the process that load the same file:
  // only read once loaded.
  std::shared_ptr<FieldbusConfiguration> _ProtocolConfiguration;
};

}  // namespace FieldbusLib
