// FieldbusDeviceDtmBase: the fieldbus entries of the persisted data set and
// the bus-address application data.
//
// The record is read back by position from a stream, so every entry is
// always written, in this order, after the DTM object's three:
//   NodeID, ThisNode, LinkID, SelectorID (VT_I2), DeviceID, DeviceTag,
//   PdTag (VT_BSTR), SlaveAddress (VT_I2), OffLineData (VT_BSTR, empty
//   without an offline data set), ChannelData (VT_BSTR, the ANSI INI text
//   widened), VfdTag (VT_BSTR).
// A load takes the entries only once all of them were read and the offline
// data set loaded. VfdTag came last into the record: a record saved without
// it (it ends after ChannelData) still loads and leaves the VFD tag as it was;
// one that ends within it is refused as any record cut short.
#include <optional>
#include <stdexcept>
#include <string>

#include "CoreLib/DtmLib/BlockEntryLog.h"
#include "CoreLib/DtmLib/Log.h"
#include "CoreLib/DtmLib/OffLineDataSource.h"
#include "CoreLib/DtmLib/PersistManager.h"
#include "CoreLib/FieldbusLib/Converters/AnsiCodePage.h"
#include "CoreLib/FieldbusLib/FieldbusDeviceDtmBase.h"
#include "platform/com/variant.h"

namespace FieldbusLib {
namespace {

std::wstring AnsiToWideText(const std::string& text) {
  std::wstring wide;
  wide.reserve(text.size());
  for (char c : text) wide.push_back(AnsiToWide(static_cast<BYTE>(c)));
  return wide;
}

std::string WideToAnsiText(const std::wstring& text) {
  std::string narrow;
  narrow.reserve(text.size());
  for (wchar_t c : text) narrow.push_back(static_cast<char>(WideToAnsi(c).value_or(kAnsiDefaultChar)));
  return narrow;
}

void WriteShort(DtmLib::PersistManager& manager, const wchar_t* key, SHORT value) {
  com::Variant v = com::Variant::I2(value);
  manager.Write(key, v.get());
}

void WriteText(DtmLib::PersistManager& manager, const wchar_t* key, const std::wstring& value) {
  com::Variant v = com::Variant::Str(value);
  manager.Write(key, v.get());
}

// The stored value of the key as a 16-bit integer; a value that is no
// number ends the load like a failed read.
SHORT ReadShort(DtmLib::PersistManager& manager, const wchar_t* key) {
  com::Variant v;
  manager.Read(key, v.get());
  if (FAILED(v.ChangeType(VT_I2))) {
    DTM_LOG_ERROR("FieldbusDeviceDtmBase::ReadFromStream value of " << DtmLib::Narrow(key) << " is not a number");
    throw std::runtime_error("Read Failed: the value of " + DtmLib::Narrow(key) + " is not a number");
  }
  return v.raw().iVal;
}

// A value read for the key as a text (an empty or null value: the empty
// text); a value that is no text ends the load like a failed read.
std::wstring TextOf(com::Variant& v, const wchar_t* key) {
  if (v.vt() == VT_EMPTY || v.vt() == VT_NULL) return {};
  if (v.vt() != VT_BSTR && FAILED(v.ChangeType(VT_BSTR))) {
    DTM_LOG_ERROR("FieldbusDeviceDtmBase::ReadFromStream value of " << DtmLib::Narrow(key) << " is not a text");
    throw std::runtime_error("Read Failed: the value of " + DtmLib::Narrow(key) + " is not a text");
  }
  return com::BstrToWString(v.raw().bstrVal);
}

std::wstring ReadText(DtmLib::PersistManager& manager, const wchar_t* key) {
  com::Variant v;
  manager.Read(key, v.get());
  return TextOf(v, key);
}

// The text stored for a key that came later into the record; nothing where
// the record ends before it. A value cut short fails as ReadText does.
std::optional<std::wstring> ReadLaterText(DtmLib::PersistManager& manager, const wchar_t* key) {
  com::Variant v;
  if (!manager.ReadIfStored(key, v.get())) return std::nullopt;
  return TextOf(v, key);
}

}  // namespace

HRESULT FieldbusDeviceDtmBase::WriteToStream(DtmLib::PersistManager& manager) {
  DtmLib::BlockEntryLog trace("FieldbusDeviceDtmBase::WriteToStream");
  DtmLib::CDeviceDtmBase::WriteToStream(manager);
  WriteShort(manager, L"NodeID", _NodeID);
  WriteShort(manager, L"ThisNode", _ThisNode);
  WriteShort(manager, L"LinkID", _LinkID);
  WriteShort(manager, L"SelectorID", _SelectorID);
  WriteText(manager, L"DeviceID", _DeviceID);
  WriteText(manager, L"DeviceTag", _DeviceTag);
  WriteText(manager, L"PdTag", _PdTag);
  WriteShort(manager, L"SlaveAddress", _SlaveAddress);
  std::wstring offlineXml;
  if (auto* offline = dynamic_cast<DtmLib::OffLineDataSource*>(GetOffLineDataStore())) {
    offlineXml = offline->GetXML();
  } else {
    // Still written: the entries after it are read back by position.
    DTM_LOG_ERROR("FieldbusDeviceDtmBase::WriteToStream OffLine Data Source Null");
  }
  WriteText(manager, L"OffLineData", offlineXml);
  WriteText(manager, L"ChannelData", AnsiToWideText(_ChannelData));
  WriteText(manager, L"VfdTag", _VfdTag);
  return S_OK;
}

HRESULT FieldbusDeviceDtmBase::ReadFromStream(DtmLib::PersistManager& manager) {
  DtmLib::BlockEntryLog trace("FieldbusDeviceDtmBase::ReadFromStream");
  // Every entry is read before any member changes: a stream cut short or a
  // value that does not convert ends the load with the instance (and its
  // offline data set) as it was.
  PersistedBaseValues base = ReadBaseValues(manager);
  const SHORT nodeId = ReadShort(manager, L"NodeID");
  const SHORT thisNode = ReadShort(manager, L"ThisNode");
  const SHORT linkId = ReadShort(manager, L"LinkID");
  const SHORT selectorId = ReadShort(manager, L"SelectorID");
  std::wstring deviceId = ReadText(manager, L"DeviceID");
  std::wstring deviceTag = ReadText(manager, L"DeviceTag");
  std::wstring pdTag = ReadText(manager, L"PdTag");
  const SHORT slaveAddress = ReadShort(manager, L"SlaveAddress");
  const std::wstring offlineXml = ReadText(manager, L"OffLineData");
  std::string channelData = WideToAnsiText(ReadText(manager, L"ChannelData"));
  std::optional<std::wstring> vfdTag = ReadLaterText(manager, L"VfdTag");
  if (!vfdTag) DTM_LOG_DEBUG("FieldbusDeviceDtmBase::ReadFromStream record without VfdTag: the VFD tag stays");

  // A text that does not load - an empty one (an empty text, or a value of
  // type EMPTY or NULL) included - fails the load before any member changes:
  // the set keeps its previous content, and carrying on with it (the
  // template) would have the next save put it over the stored values and a
  // download put the factory values into the device.
  if (auto* offline = dynamic_cast<DtmLib::OffLineDataSource*>(GetOffLineDataStore())) {
    std::wstring why;
    if (offline->LoadXML(offlineXml, &why) != VARIANT_TRUE)
      throw std::runtime_error("Read Failed: the offline data set (OffLineData) does not load: " +
                               DtmLib::Narrow(why));
  }
  TakeBaseValues(std::move(base));
  _NodeID = nodeId;
  _ThisNode = thisNode;
  _LinkID = linkId;
  _SelectorID = selectorId;
  _DeviceID = std::move(deviceId);
  _DeviceTag = std::move(deviceTag);
  _PdTag = std::move(pdTag);
  _SlaveAddress = slaveAddress;
  _ChannelData = std::move(channelData);
  if (vfdTag) _VfdTag = std::move(*vfdTag);
  HandleInitializeChannel(DtmLib::ChannelInitializeLoaded);
  DTM_LOG_DEBUG("FieldbusDeviceDtmBase::ReadFromStream _DeviceTag = " << DtmLib::Narrow(_DeviceTag));
  return S_OK;
}

HRESULT FieldbusDeviceDtmBase::HandleGetApplicationData(const std::wstring& key, VARIANT* value,
                                                         VARIANT_BOOL* found) {
  DtmLib::BlockEntryLog trace("FieldbusDeviceDtmBase::HandleGetApplicationData");
  com::Variant answer;
  if (key == L"PARAM_VFD_TAG") {
    answer = com::Variant::Str(_VfdTag);
  } else if (key == L"PARAM_LINK_ID") {
    answer = com::Variant::I4(_LinkID);
  } else if (key == L"PARAM_SELECTOR") {
    answer = com::Variant::I4(_SelectorID);
  } else if (key.starts_with(DtmLib::kBitParameterPrefix)) {
    // The bit's place is the protocol configuration's: its read command
    // takes the bit from the parameter it names.
    const std::optional<DtmLib::OffLineBitPlace> place =
        BitPlaceOf(key.substr(std::wstring_view(DtmLib::kBitParameterPrefix).size()));
    if (!place) {
      if (found != nullptr) *found = VARIANT_FALSE;
      return S_OK;
    }
    answer = com::Variant::Str(place->processItem);
  } else {
    return DtmLib::CDeviceDtmBase::HandleGetApplicationData(key, value, found);
  }
  if (value != nullptr) {
    VariantClear(value);
    *value = answer.Detach();
  }
  if (found != nullptr) *found = VARIANT_TRUE;
  return S_OK;
}

HRESULT FieldbusDeviceDtmBase::HandleSetApplicationData(const std::wstring& key, VARIANT* value,
                                                         VARIANT_BOOL* result) {
  DtmLib::BlockEntryLog trace("FieldbusDeviceDtmBase::HandleSetApplicationData");
  const bool vfdTag = key == L"PARAM_VFD_TAG";
  const bool linkId = key == L"PARAM_LINK_ID";
  const bool selector = key == L"PARAM_SELECTOR";
  if (!vfdTag && !linkId && !selector) return DtmLib::CDeviceDtmBase::HandleSetApplicationData(key, value, result);
  if (value == nullptr) return E_POINTER;
  com::Variant copy(*value);
  // A value that cannot be stored leaves the member as it was and is answered
  // FALSE, so that the caller reports it instead of taking it as stored.
  bool stored = false;
  if (vfdTag) {
    if (copy.vt() == VT_BSTR || SUCCEEDED(copy.ChangeType(VT_BSTR))) {
      _VfdTag = com::BstrToWString(copy.raw().bstrVal);
      stored = true;
    } else {
      DTM_LOG_ERROR("FieldbusDeviceDtmBase::HandleSetApplicationData PARAM_VFD_TAG value is not a text");
    }
  } else if (SUCCEEDED(copy.ChangeType(VT_I2))) {
    (linkId ? _LinkID : _SelectorID) = copy.raw().iVal;
    stored = true;
  } else {
    DTM_LOG_ERROR("FieldbusDeviceDtmBase::HandleSetApplicationData " << DtmLib::Narrow(key)
                                                                     << " value is not a 16-bit integer");
  }
  if (result != nullptr) *result = stored ? VARIANT_TRUE : VARIANT_FALSE;
  return S_OK;
}

}  // namespace FieldbusLib
