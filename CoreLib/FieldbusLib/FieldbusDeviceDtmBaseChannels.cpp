// FieldbusDeviceDtmBase: the channels offered to the frame. Which channels
// exist comes from the channel modules of the DTM configuration and the
// section "Modules" of the channel configuration INI text; each channel is a
// generic channel object listed in the channel dictionary under its
// identifier "<module>\<channel>", which is also its INI section.
#include <string>
#include <vector>

#include "CoreLib/DtmLib/BlockEntryLog.h"
#include "CoreLib/DtmLib/Configuration/ChannelDefinition.h"
#include "CoreLib/DtmLib/Log.h"
#include "CoreLib/DtmLib/Utilities.h"
#include "CoreLib/FieldbusLib/ChannelIni.h"
#include "CoreLib/FieldbusLib/Converters/AnsiCodePage.h"
#include "CoreLib/FieldbusLib/FieldbusDeviceDtmBase.h"
#include "interfaces/XmlObject.h"
#include "platform/com/bstr_view.h"
#include "platform/com/classreg.h"
#include "xmldocs/fieldbus/ChannelParameters.h"
#include "xmldocs/generic/BasicChannelParameters.h"

namespace FieldbusLib {
namespace {

// Builds the channel list from INI text and answers the frame's questions about single channels
// from the same text. HandleInitializeChannel picks the text and CreateChannels turns it into
// channel objects; for a new instance CreateChannels also writes a fuller text into _ChannelData,
// with one section per channel. HandleGetChannelData and HandleSetChannelData do not touch the
// channel objects: they parse _ChannelData again on each call, so it must be filled before they
// can answer with more than defaults. HandlePrepareToRelease drops the dictionary but leaves the
// text alone.
constexpr wchar_t kModulesSection[] = L"Modules";

// Converts one character at a time, so the result has as many bytes as the input has wide
// characters; a character the code page cannot hold becomes kAnsiDefaultChar instead of being
// dropped. The 8-bit form is what ChannelIni loads and what _ChannelData holds.
std::string NarrowToAnsi(const std::wstring& text) {
  std::string narrow;
  narrow.reserve(text.size());
  for (wchar_t c : text) narrow.push_back(static_cast<char>(WideToAnsi(c).value_or(kAnsiDefaultChar)));
  return narrow;
}

// A generic channel object bound to the identifier and the DTM object; null
// when it cannot be created or does not answer IFdtChannel.
com::ComPtr<IFdtChannel> CreateChannelObject(const std::wstring& channelId, IUnknown* genericDtm) {
  CLSID clsid{};
  HRESULT hr = CLSIDFromProgID(kGenericChannelProgId, &clsid);
  com::ComPtr<IGenericChannel> channel;
  // An unknown ProgID skips the creation, so the one check below covers both the lookup and the
  // creation.
  if (SUCCEEDED(hr)) hr = CoCreateInstance(clsid, nullptr, CLSCTX_ALL, uuidof<IGenericChannel>(), channel.OutVoid());
  if (FAILED(hr) || !channel) {
    DTM_LOG_ERROR("FieldbusDeviceDtmBase::CreateChannels channel object not created hr = " << hr);
    return nullptr;
  }
  com::ComPtr<IFdtChannel> fdtChannel = channel.As<IFdtChannel>();
  if (!fdtChannel) {
    DTM_LOG_ERROR("FieldbusDeviceDtmBase::CreateChannels channel object without IFdtChannel");
    return nullptr;
  }
  com::Bstr id(channelId);
  hr = channel->Initialize(id.get(), genericDtm);
  // A failed Initialize is only logged: the object is still returned and CreateChannels still
  // lists it.
  if (FAILED(hr)) DTM_LOG_ERROR("FieldbusDeviceDtmBase::CreateChannels channel Initialize failed hr = " << hr);
  return fdtChannel;
}

}  // namespace

// A new instance starts from the default file, a loaded one from the text already in _ChannelData;
// another type does nothing. COM errors and standard exceptions are logged here and the result is
// 0 in each case, so the caller cannot tell from it whether channels exist.
HRESULT FieldbusDeviceDtmBase::HandleInitializeChannel(DtmLib::ChannelInitializeType type) {
  DtmLib::BlockEntryLog trace("FieldbusDeviceDtmBase::HandleInitializeChannel");
  try {
    if (type == DtmLib::ChannelInitializeNew) {
      com::Bstr text;
      GetFileContent(L"DefaultChannelConfiguration.ini", text.Out());  // missing: empty text
      // Emptied before the rebuild, so an exception in CreateChannels leaves no channel text of an
      // earlier configuration behind.
      _ChannelData.clear();
      // The flag true makes CreateChannels write _ChannelData; the text passed in is a temporary,
      // so that write does not disturb its own input.
      CreateChannels(NarrowToAnsi(text.str()), true);
    } else if (type == DtmLib::ChannelInitializeLoaded) {
      // Passes the member itself by reference. This works because CreateChannels with false never
      // assigns _ChannelData.
      CreateChannels(_ChannelData, false);
    }
  } catch (const com::ComError& error) {
    DTM_LOG_ERROR("FieldbusDeviceDtmBase::HandleInitializeChannel catch block hr = "
                  << error.Error() << ", Description = " << DtmLib::Narrow(error.Description()));
  } catch (const std::exception& error) {
    DTM_LOG_ERROR("Exception in FieldbusDeviceDtmBase::HandleInitializeChannel " << error.what());
  }
  return 0;
}

// Reads the keys of the modules section as module names and their values as the chosen options,
// then asks the DTM configuration which channels each pair has. Channel objects are made in both
// modes; the destination text is filled and stored only for a new instance.
void FieldbusDeviceDtmBase::CreateChannels(const std::string& iniText, bool newInstance) {
  DtmLib::BlockEntryLog trace("FieldbusDeviceDtmBase::CreateChannels");
  ChannelIni source;
  source.Load(iniText);
  ChannelIni destination;
  const std::vector<std::wstring> modules = source.Keys(kModulesSection);
  // Without this a second initialisation would add the same identifiers to a dictionary that still
  // holds them.
  if (_ChannelsDictionary) _ChannelsDictionary->Clear();

  SHORT channelNumber = 0;
  // Inputs and outputs are laid out separately. Both offsets and the channel number are declared
  // outside the module loop, so they run on from one module to the next.
  SHORT inputBitOffset = 0;
  SHORT outputBitOffset = 0;
  for (const std::wstring& moduleName : modules) {
    const std::wstring optionName = source.GetText(kModulesSection, moduleName, L"");
    // Copied before the module is looked up, so a module the configuration does not know keeps its
    // entry in the stored text, although it gets no channels.
    if (newInstance) destination.SetText(kModulesSection, moduleName, optionName);
    DtmLib::ChannelModuleDefinition* module = _ConfigurationHelper.GetChannelModuleDefinition(moduleName);
    if (module == nullptr) {
      DTM_LOG_ERROR("FieldbusDeviceDtmBase::CreateChannels unable to find the module configuration item = "
                    << DtmLib::Narrow(moduleName));
      continue;
    }
    // An unknown option is only logged; the channel collection is still asked for with that name,
    // and what it returns decides.
    if (module->GetOption(optionName) == nullptr) {
      DTM_LOG_ERROR("FieldbusDeviceDtmBase::CreateChannels unable to find the option configuration item = "
                    << DtmLib::Narrow(optionName));
    }
    std::vector<std::wstring> channelNames;
    module->GetChannelCollection(optionName, channelNames);
    for (const std::wstring& channelName : channelNames) {
      const std::wstring channelId = moduleName + L"\\" + channelName;
      // After HandlePrepareToRelease there is no dictionary. The objects are skipped then, but the
      // text for a new instance is still built.
      if (_ChannelsDictionary) {
        com::ComPtr<IFdtChannel> channel = CreateChannelObject(channelId, _GenericDtm.get());
        if (channel) {
          com::Bstr id(channelId);
          HRESULT hr = _ChannelsDictionary->Add(id.get(), channel.get());
          if (FAILED(hr)) DTM_LOG_ERROR("FieldbusDeviceDtmBase::CreateChannels Add failed hr = " << hr);
        }
      }
      // A loaded instance already has its channel sections, including any changed protection flag,
      // so only the object was needed.
      if (!newInstance) continue;
      DtmLib::ChannelDefinition* definition = _ConfigurationHelper.GetChannelDefinition(channelName);
      if (definition == nullptr) {
        DTM_LOG_ERROR("FieldbusDeviceDtmBase::CreateChannels unable to find the channel configuration item = "
                      << DtmLib::Narrow(channelName));
        // A channel without a definition gets no section, and neither the channel number nor a bit
        // offset moves on, so the numbers written stay without gaps.
        continue;
      }
      destination.SetText(channelId, L"name", definition->GetName());
      destination.SetText(channelId, L"dataType", DtmLib::GetFdtDataType(definition->GetDataType()));
      destination.SetText(channelId, L"channelType", definition->GetChannelType());
      destination.SetText(channelId, L"label", definition->GetLabel());
      destination.SetLong(channelId, L"index", definition->GetIndex());
      destination.SetLong(channelId, L"subIndex", definition->GetSlot());
      // A reference, so the addition below moves the counter that was chosen. Whatever is not
      // exactly "input" counts as output.
      SHORT& offset = definition->GetChannelType() == L"input" ? inputBitOffset : outputBitOffset;
      // The stored position is the channel's own bit position plus the bytes of the earlier
      // channels in the same direction. With two inputs of 5 bytes and bit position 0, the first
      // gets 0 and the second 0 + 40 = 40; an output after them still starts from 0.
      destination.SetLong(channelId, L"bitPosition", static_cast<SHORT>(definition->GetBitPosition() + offset));
      offset = static_cast<SHORT>(offset + definition->GetByteCount() * 8);
      destination.SetLong(channelId, L"bitLength", definition->GetBitLength());
      destination.SetLong(channelId, L"api", definition->GetApi());
      destination.SetLong(channelId, L"channelNumber", channelNumber);
      ++channelNumber;
      destination.SetText(channelId, L"protected", definition->IsProtected() ? L"true" : L"false");
    }
  }
  // Replaces the text in one step after the loop has finished, so a partly built configuration is
  // never stored.
  if (newInstance) _ChannelData = destination.Save();
}

// The query adds a reference that the caller has to release. Once the dictionary is released the
// answer is E_NOINTERFACE, and the out pointer stays null on that path.
HRESULT FieldbusDeviceDtmBase::HandleGetChannelsCollection(IFdtChannelCollection** channels) {
  DtmLib::BlockEntryLog trace("FieldbusDeviceDtmBase::HandleGetChannelsCollection");
  if (channels == nullptr) return E_POINTER;
  *channels = nullptr;
  HRESULT hr = _ChannelsDictionary
                   ? _ChannelsDictionary->QueryInterface(uuidof<IFdtChannelCollection>(), reinterpret_cast<void**>(channels))
                   : E_NOINTERFACE;
  if (FAILED(hr)) {
    DTM_LOG_ERROR(
        "FieldbusDeviceDtmBase::HandleGetChannelsCollection Query interface failed for _ChannelsDictionary, hr = "
        << hr);
  }
  return hr;
}

// Answers one of two documents: a basic one for a protocol this DTM does not support, otherwise
// the full fieldbus one. In the full document, setter failures are logged and the document is
// still built with what was set.
HRESULT FieldbusDeviceDtmBase::HandleGetChannelData(BSTR channelPath, BSTR channelId, BSTR protocolId,
                                                     BSTR* channelXml) {
  DtmLib::BlockEntryLog trace("FieldbusDeviceDtmBase::HandleGetChannelData");
  const std::wstring id = com::BstrToWString(channelId);
  const std::wstring protocol = com::BstrToWString(protocolId);
  DTM_LOG_DEBUG("FieldbusDeviceDtmBase::HandleGetChannelData " << DtmLib::Narrow(com::BstrView(channelPath))
                                                               << " " << DtmLib::Narrow(protocol) << " "
                                                               << DtmLib::Narrow(id));
  // Parsed anew on each call, which is how a flag stored by HandleSetChannelData shows up in the
  // next answer.
  ChannelIni ini;
  ini.Load(_ChannelData);
  const std::wstring name = ini.GetText(id, L"name", L"");
  // A channel without a label shows its name; with neither, the text to localise is empty.
  const std::wstring label = GetLocalizedString(ini.GetText(id, L"label", name));

  if (!IsFdtDeviceTypeSupported(protocol)) {
    com::ComPtr<IXmlObject> object;
    // The parse result is not kept; the interface check after it decides whether there is a
    // document to fill.
    ParseDocument(L"GenericVarnP.BasicChannelParameters", ReadTemplate(L"BasicChannelParameter.xml"), object);
    com::ComPtr<_BasicChannelParameters> channel = object.As<_BasicChannelParameters>();
    if (!channel) {
      DTM_LOG_ERROR("FieldbusDeviceDtmBase::HandleGetChannelData(BasicChannelParameter) objChannel is NULL");
      return E_POINTER;
    }
    com::Bstr dtmName(_DtmName), vendor(_DtmVendorName), version(_DtmVersion), tag(label), bstrId(id);
    // The basic document answers its failures instead of logging them.
    if (FAILED(channel->SetVersionInformation(dtmName.get(), vendor.get(), version.get(), _DtmDate))) {
      DTM_LOG_ERROR("FieldbusDeviceDtmBase::HandleGetChannelData(BasicChannelParameter) SetVersionInformation Failed");
    }
    if (FAILED(channel->SetBasicChannel(tag.get(), bstrId.get()))) {
      DTM_LOG_ERROR("FieldbusDeviceDtmBase::HandleGetChannelData(BasicChannelParameter) SetBasicChannel Failed");
    }
    com::Bstr text;
    HRESULT hr = BuildDocument(object.get(), text);
    if (hr == E_NOINTERFACE) return E_POINTER;
    // Detach hands the string to the caller, who frees it. With no out pointer the text stays in
    // the local and is freed here.
    if (channelXml != nullptr) *channelXml = text.Detach();
    return 0;
  }

  com::ComPtr<IXmlObject> object;
  // Frame release version 0 takes the other template, and the semantic information further down is
  // left out for it; the two choices belong together.
  const wchar_t* templateName = _FrameReleaseVersion != 0 ? L"ChannelParameter.xml" : L"ChannelParameter1_2.xml";
  ParseDocument(L"FieldbusVarnP.ChannelParameters", ReadTemplate(templateName), object);
  com::ComPtr<_ChannelParameters> channel = object.As<_ChannelParameters>();
  if (!channel) {
    DTM_LOG_ERROR("FieldbusDeviceDtmBase::HandleGetChannelData objChannel(ChannelParameters) is NULL");
    return E_POINTER;
  }
  // The defaults apply when the channel has no section or lacks a key: a "byte" input with number,
  // index and subindex 0, not protected.
  com::Bstr dataType(ini.GetText(id, L"dataType", L"byte"));
  com::Bstr channelType(ini.GetText(id, L"channelType", L"input"));
  const SHORT subIndex = static_cast<SHORT>(ini.GetLong(id, L"subIndex", 0));
  const SHORT index = static_cast<SHORT>(ini.GetLong(id, L"index", 0));
  const SHORT channelNumber = static_cast<SHORT>(ini.GetLong(id, L"channelNumber", 0));
  const bool isProtected = ini.GetBool(id, L"protected", false);
  com::Bstr tag(label), bstrId(id);
  // Compared with S_OK, so a success code such as S_FALSE is logged as well.
  if (channel->SetFDTChannel(tag.get(), bstrId.get(), isProtected ? VARIANT_TRUE : VARIANT_FALSE, channelNumber,
                             dataType.get(), channelType.get()) != S_OK) {
    DTM_LOG_ERROR("FieldbusDeviceDtmBase::HandleGetChannelData SetFdtChannel Failed");
  }
  com::Bstr deviceTag(_DeviceTag), vendor(_DtmVendorName), version(_DtmVersion);
  if (channel->SetVersionInformation(deviceTag.get(), vendor.get(), version.get(), _DtmDate) != S_OK) {
    DTM_LOG_ERROR("FieldbusDeviceDtmBase::HandleGetChannelData raw_SetVersionInformation Failed");
  }
  if (_FrameReleaseVersion != 0) {
    com::Bstr domain(L"FDT_FoundationFieldbus");
    if (channel->SetSemanticInformation(domain.get(), bstrId.get()) != S_OK) {
      DTM_LOG_ERROR("FieldbusDeviceDtmBase::HandleGetChannelData raw_SetSemanticInformation Failed");
    }
  }
  // Uses the reference current at the time of the call; each successful connect or FMS initiate
  // response replaces it.
  if (channel->SetParameterAddress(_CommunicationReference.get(), index, subIndex) != S_OK) {
    DTM_LOG_ERROR("FieldbusDeviceDtmBase::HandleGetChannelData raw_SetParameterAddress Failed");
  }
  com::Bstr text;
  HRESULT hr = BuildDocument(object.get(), text);
  if (hr == E_NOINTERFACE) {
    DTM_LOG_ERROR("FieldbusDeviceDtmBase::HandleGetChannelData pXmlBuilder NULL");
    return 0;
  }
  DTM_LOG_DEBUG("FieldbusDeviceDtmBase::HandleGetChannelData " << DtmLib::Narrow(text.str()));
  if (channelXml != nullptr) *channelXml = text.Detach();
  return 0;
}

// Takes over only the protection flag; the other values read from the document are ignored. The
// result is set to false first, so each refusal below returns 0 and is visible only in that flag.
HRESULT FieldbusDeviceDtmBase::HandleSetChannelData(BSTR, BSTR channelId, BSTR protocolId, BSTR channelXml,
                                                     VARIANT_BOOL* result) {
  DtmLib::BlockEntryLog trace("FieldbusDeviceDtmBase::HandleSetChannelData");
  if (result == nullptr) return E_POINTER;
  *result = VARIANT_FALSE;
  const std::wstring protocol = com::BstrToWString(protocolId);
  if (!IsFdtDeviceTypeSupported(protocol)) {
    DTM_LOG_ERROR("FieldbusDeviceDtmBase::HandleSetChannelData return false since DTM not support given protocol id, = "
                  << DtmLib::Narrow(protocol));
    return 0;
  }
  com::ComPtr<IXmlObject> object;
  HRESULT hr = ParseDocument(L"FieldbusVarnP.ChannelParameters", com::BstrToWString(channelXml), object);
  com::ComPtr<_ChannelParameters> channel = object.As<_ChannelParameters>();
  if (FAILED(hr) || !channel) {
    DTM_LOG_ERROR("FieldbusDeviceDtmBase::HandleSetChannelData objChannel(ChannelParameters) is NULL");
    return 0;
  }
  com::Bstr tag, id, dataType, signalType;
  VARIANT_BOOL isProtected = VARIANT_FALSE;
  SHORT number = 0;
  hr = channel->GetFDTChannel(tag.Out(), id.Out(), &isProtected, &number, dataType.Out(), signalType.Out());
  if (FAILED(hr)) {
    // A document without a readable channel changes nothing.
    DTM_LOG_ERROR("FieldbusDeviceDtmBase::HandleSetChannelData GetFDTChannel failed hr = " << hr);
    return 0;
  }
  ChannelIni ini;
  ini.Load(_ChannelData);
  // The section is chosen by the identifier the frame passed, not by the one inside the document.
  // HandleGetChannelData reads this key back.
  ini.SetText(com::BstrToWString(channelId), L"protected", isProtected == VARIANT_TRUE ? L"true" : L"false");
  _ChannelData = ini.Save();
  *result = VARIANT_TRUE;
  return 0;
}

// Clears the dictionary before letting go of it, so the channel objects are dropped even if
// someone else still holds a reference to the dictionary. An exception does not stop the release,
// and a second call finds a null pointer and does nothing.
LONG FieldbusDeviceDtmBase::HandlePrepareToRelease() {
  DtmLib::BlockEntryLog trace("FieldbusDeviceDtmBase::HandlePrepareToRelease");
  try {
    if (_ChannelsDictionary) _ChannelsDictionary->Clear();
  } catch (...) {
    DTM_LOG_ERROR("FieldbusDeviceDtmBase::HandlePrepareToRelease Exception caught");
  }
  _ChannelsDictionary = nullptr;
  return 0;
}

}  // namespace FieldbusLib
