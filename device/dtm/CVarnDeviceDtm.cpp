/*
 * Checks the connected device and applies the transmitter's own rules to writes. The check runs in
 * two halves: IsValidDevice queues a read of the identity items and returns, and the completion
 * enters OnDeviceValidationRead, which passes the results to DeviceValidityCallBack for
 * comparison. The conclusion is kept in _LastCheckOutcome, and an outcome other than Valid takes
 * the DTM offline. The write rules work on item names: a calibration point is judged by its
 * sensor's calibration method, and a block's target and permitted modes are judged against each
 * other.
 */
#include "device/dtm/CVarnDeviceDtm.h"

#include <exception>
#include <mutex>

#include "CoreLib/DtmLib/BlockEntryLog.h"
#include "CoreLib/DtmLib/Configuration/DataItemDefinition.h"
#include "CoreLib/DtmLib/Configuration/DeviceInformationDefinition.h"
#include "CoreLib/DtmLib/Configuration/EnumerationDefinition.h"
#include "CoreLib/DtmLib/Log.h"
#include "CoreLib/DtmLib/StatusCode.h"
#include "CoreLib/DtmLib/Utilities.h"
#include "CoreLib/DtmLib/ValueRules.h"
#include "device/datasource/CVarnDataSource.h"
#include "device/methods/calibration/CalibrationCodes.h"
#include "device/rules/ActingItems.h"
#include "device/rules/BlockModes.h"
#include "interfaces/GenericDtm.h"
#include "platform/com/bstr.h"
#include "platform/com/recordinfo.h"
#include "platform/com/safearray.h"
#include "platform/com/variant.h"
#include "platform/text/checked_format.h"

namespace dtmvarn {
namespace {

// The key of the protocol's "object access denied", the refusal of every
// write while the device is write locked; and the language key of the note
// that says so.
constexpr wchar_t kAccessDeniedErrorKey[] = L"FIELDBUSACCESSOBJECTACCESSDENIED_LABEL";
constexpr wchar_t kWriteLockedNoteKey[] = L"Device_write_locked_label";

// One identity value of the validation read: present only when its result
// was good and its value converted.
struct IdentityValues {
  // These defaults are not readable as "not answered": the comparison is reached only after
  // manufacturer, device type and device revision have been found good and converted.
  LONG manufacturer = 0;
  std::wstring deviceType;
  std::wstring deviceRevision;
  std::wstring hardwareRevision;
};

// The good result of an item, or null (missing or failed).
const DtmLib::ItemValueResult* GoodResult(const DtmLib::ItemValueResultCollection& results, const wchar_t* item) {
  // A missing result and a failed one look the same to the caller. The pointer comes from the
  // collection, so use it only while the collection lives and is unchanged.
  const DtmLib::ItemValueResult* result = results.Find(item);
  if (result == nullptr || !DtmLib::IsGoodStatus(result->GetStatus())) return nullptr;
  return result;
}

}  // namespace

CVarnDeviceDtm::CVarnDeviceDtm() {
  _DeviceTag = kDeviceInformationName;
  _DeviceInformationName = kDeviceInformationName;
}

CVarnDeviceDtm::~CVarnDeviceDtm() = default;

void CVarnDeviceDtm::InitializeDataSource() { FieldbusLib::FieldbusDeviceDtmBase::InitializeDataSource(); }

LONG CVarnDeviceDtm::DeviceSpecificCheck() { return 1; }

LONG CVarnDeviceDtm::GetFeatureItems(DtmLib::ItemCollection&) { return 0; }

// ---------------------------------------------------------------------------
// Online data source and device tag
// ---------------------------------------------------------------------------

void CVarnDeviceDtm::InitializeFieldbusDataSource() {
  DtmLib::BlockEntryLog trace("CVarnDeviceDtm::InitializeFieldbusDataSource");
  // The source is wired completely while only this local pointer knows it. It is given the address
  // of the configuration helper and of this object, so both have to outlive their use by the
  // source.
  auto source = std::make_unique<CVarnDataSource>();
  source->SetGenericDtm(_GenericDtm.get());
  source->SetTransactionManager(_TransactionManager);
  source->SetFrameInterface(_DtmEventsPtr.get());
  source->Initialize();
  source->SetConfiguration(GetProtocolConfiguration());
  source->SetConfigurationHelper(&_ConfigurationHelper);
  // A change is written in an order the device takes, by the DTM's rules.
  source->SetChangeRules(this);
  // The lock covers only the exchange: code that takes it sees either the former source or the
  // finished new one, not one that is half wired. The former source, if there is one, is released
  // here while the lock is held.
  std::unique_lock lock(_DataSourceLock);
  _OnlineDataSource = std::move(source);
}

// Needs InitializeFieldbusDataSource to have run: without an online source nothing is written, and
// a log entry is the only trace. A failed write is likewise logged and not reported to the caller.
void CVarnDeviceDtm::UpdateDeviceTag() {
  DtmLib::BlockEntryLog trace("CVarnDeviceDtm::UpdateDeviceTag");
  // The online data source is replaced or dropped only on this thread.
  DtmLib::DataSource* source = _OnlineDataSource.get();
  if (source == nullptr) {
    DTM_LOG_ERROR("CVarnDeviceDtm::UpdateDeviceTag _OnLineDataSource Null");
    return;
  }
  com::Variant tag = com::Variant::Str(_DeviceTag);
  DtmLib::ItemValue value(kLocalDeviceTagItem, tag.raw());
  DtmLib::ItemResult result;
  const DtmLib::StatusCode status = source->Write(value, result);
  // The tag is an application value: written without a transaction, which
  // reads as "no transaction needed", a success.
  if (!DtmLib::IsWrittenStatus(status))
    DTM_LOG_ERROR("CVarnDeviceDtm::UpdateDeviceTag Write failed");
}

// ---------------------------------------------------------------------------
// Device check
// ---------------------------------------------------------------------------

BOOL CVarnDeviceDtm::IsValidDevice() {
  // Only starts the check: 1 means that the read is queued, not that the device is valid. Each
  // return of 0 follows TakeNotCheckedPath, so by then the outcome is already NotChecked and the
  // connect sequence abandoned.
  DtmLib::BlockEntryLog trace("CVarnDeviceDtm::IsValidDevice");
  DtmLib::ItemCollection items;
  for (const wchar_t* name : {kManufacturerItem, kDeviceRevisionItem, kHardwareRevisionItem, kDeviceTypeItem})
    items.Add(DtmLib::Item(name));

  // A SAFEARRAY of records is built from an IRecordInfo that describes the record. Without the
  // provider or its DataItem description the items cannot be packed, and no read can be queued.
  com::ComPtr<ITypeInfoProvider> provider;
  if (_GenericDtm) _GenericDtm->QueryInterface(uuidof<ITypeInfoProvider>(), provider.OutVoid());
  if (!provider) {
    DTM_LOG_ERROR(" CVarnDeviceDtm::IsValidDevice : typeInfoProvider is Null");
    TakeNotCheckedPath("no type information provider");
    return 0;
  }
  com::ComPtr<IRecordInfo> record;
  com::Bstr recordName(L"DataItem");
  if (FAILED(provider->GetRecordInfo(recordName.get(), record.Out())) || !record) {
    DTM_LOG_ERROR(" CVarnDeviceDtm::IsValidDevice : record information of DataItem missing");
    TakeNotCheckedPath("no record information");
    return 0;
  }
  com::SafeArray array(DtmLib::ItemCollection::ToSafeArray(items, record.get()));
  // CDtmBO::ReadAsyncCallback compares the request id with this constant. Under another id the
  // completion would go to the general read path and not to OnDeviceValidationRead.
  com::Bstr id(DtmLib::kDeviceValidationId);
  const HRESULT hr = ReadAsync(array.get(), id.get(), id.get());
  if (FAILED(hr)) {
    DTM_LOG_ERROR("CVarnDeviceDtm::IsValidDevice validation read not queued hr = " << hr);
    TakeNotCheckedPath("validation read not queued");
    return 0;
  }
  // Set only once the read is queued, so the failure returns above do not leave a check marked as
  // pending. OnDeviceValidationRead and DeviceValidityCallBack both clear it.
  _DeviceCheckPending = true;
  return 1;
}

HRESULT CVarnDeviceDtm::OnDeviceValidationRead(SAFEARRAY* results, ULONG status) {
  DtmLib::BlockEntryLog trace("CVarnDeviceDtm::OnDeviceValidationRead");
  _DeviceCheckPending = false;
  // The status arrives unsigned and is cast back to StatusCode before the comparison. Only the
  // frame's refusal is handled here. Other failures go on to DeviceValidityCallBack, where missing
  // or bad identity results lead to the not-checked path.
  if (static_cast<DtmLib::StatusCode>(status) == DtmLib::Status::kFrameRefused) {
    DTM_LOG_ERROR("CVarnDeviceDtm::OnDeviceValidationRead the frame refused the validation read");
    TakeNotCheckedPath("validation read refused by the frame");
    return S_OK;
  }
  return DeviceValidityCallBack(results, 1);
}

HRESULT CVarnDeviceDtm::DeviceValidityCallBack(SAFEARRAY* results, INT flag) {
  DtmLib::BlockEntryLog trace("CVarnDeviceDtm::DeviceValidityCallBack");
  // Cleared here as well, because this override can also be called directly, without passing
  // through OnDeviceValidationRead.
  _DeviceCheckPending = false;
  if (flag == 0) {
    _LastCheckOutcome = DeviceCheckOutcome::InvalidDevice;
    TakeInvalidDevicePath();
    return 0;
  }
  DtmLib::ItemValueResultCollection collection;
  // Null results leave the collection empty, so the identity values count as missing and the check
  // ends as not made rather than as an invalid device.
  if (results != nullptr) DtmLib::ItemValueResultCollection::FromSafeArray(results, collection);

  DtmLib::DeviceInformationDefinition* deviceInfo =
      _ConfigurationHelper.GetDeviceInformationDefinition(kDeviceInformationName);
  if (deviceInfo == nullptr) {
    DTM_LOG_ERROR("DeviceValidityCallBack deviceInfo  Null");
    TakeNotCheckedPath("no deviceInformation entry");
    return 0;
  }

  // Compare only what the device really answered: a missing, failed or
  // unconvertible identity value means the check cannot be made.
  IdentityValues read;
  const DtmLib::ItemValueResult* manufacturer = GoodResult(collection, kManufacturerItem);
  const DtmLib::ItemValueResult* deviceType = GoodResult(collection, kDeviceTypeItem);
  const DtmLib::ItemValueResult* deviceRevision = GoodResult(collection, kDeviceRevisionItem);
  // One missing value is enough to stop. Comparing a default in its place, such as manufacturer 0,
  // would report a genuine device as invalid after a mere read failure.
  if (manufacturer == nullptr || deviceType == nullptr || deviceRevision == nullptr) {
    DTM_LOG_ERROR("DeviceValidityCallBack identity not read: manufacturer "
                  << (manufacturer ? "read" : "missing") << ", device type " << (deviceType ? "read" : "missing")
                  << ", device revision " << (deviceRevision ? "read" : "missing"));
    TakeNotCheckedPath("identity values not read");
    return 0;
  }
  // The conversions can throw. One handler covers them all, so a partly filled identity is not
  // compared.
  try {
    read.manufacturer = manufacturer->GetIntValue();
    // The comparisons below are exact, so blanks around the text have to go first, or a padded but
    // correct type or revision would not match.
    read.deviceType = DtmLib::TrimString(deviceType->GetStringValue());
    read.deviceRevision = DtmLib::TrimString(deviceRevision->GetStringValue());
    // The hardware revision is optional: when it is missing or failed the string stays empty and
    // the check continues.
    if (const DtmLib::ItemValueResult* hardware = GoodResult(collection, kHardwareRevisionItem))
      read.hardwareRevision = DtmLib::TrimString(hardware->GetStringValue());
  } catch (const std::exception& error) {
    DTM_LOG_ERROR("DeviceValidityCallBack identity value not convertible: " << error.what());
    TakeNotCheckedPath("identity values not convertible");
    return 0;
  }

  const LONG expectedManufacturer = deviceInfo->GetManufacturerCode();
  const std::wstring& expectedType = deviceInfo->GetDeviceTypeId();
  // Manufacturer and type must both match, because a type code is only meaningful together with
  // its manufacturer. The revision is judged separately, as a mismatch there does not make the
  // device a foreign one.
  if (read.manufacturer == expectedManufacturer && read.deviceType == expectedType) {
    // An unsupported revision turns the outcome and takes the DTM offline there.
    _LastCheckOutcome = DeviceCheckOutcome::Valid;
    // Valid has to be stored before this call: stored afterwards, it would overwrite
    // UnsupportedRevision. The return value is not the verdict, since it is true for a revision
    // that is not in the list too.
    ValidateSoftwareRevisions(read.deviceRevision, deviceInfo);
    StartFeaturesRead();
    return 0;
  }

  DTM_LOG_ERROR("DeviceValidityCallBack connected device not valid one. Expected Manufacture ID = "
                << expectedManufacturer << ", Device ID = " << DtmLib::Narrow(expectedType));
  DTM_LOG_ERROR("DeviceValidityCallBack Connected device Manufacture ID = "
                << read.manufacturer << ", Device ID = " << DtmLib::Narrow(read.deviceType));
  _LastCheckOutcome = DeviceCheckOutcome::InvalidDevice;
  TakeInvalidDevicePath();
  return 0;
}

// Revisions are compared as text, so "03" does not match a listed "3". A definition without a list
// accepts the revision, while a list that is present but empty rejects it. For a device revision
// "3" and the entries "1" and "2", the loop ends with the list "1;2;", which goes into the message
// beside the "3".
bool CVarnDeviceDtm::ValidateSoftwareRevisions(const std::wstring& revision,
                                               DtmLib::DeviceInformationDefinition* definition) {
  DtmLib::BlockEntryLog trace("CVarnDeviceDtm::ValidateSoftwareRevisions");
  const DtmLib::ConfigurationElementList* revisions = definition ? definition->GetSoftwareRevisions() : nullptr;
  if (revisions == nullptr) return false;
  std::wstring list;
  for (const auto& child : *revisions) {
    const std::wstring listed = child->GetAttribute(L"revision");
    if (listed == revision) return true;
    list += listed + L";";
  }
  const std::wstring text = platform::text::CheckedFormat(GetLocalizedString(L"INVALID_DEVICE_REVISION"),
                                                          {revision, list});
  ReportErrorToFrame(text);
  _LastCheckOutcome = DeviceCheckOutcome::UnsupportedRevision;
  _ConnectionStatus = DtmLib::kConnectionNotConnected;
  SwitchDatasource(DtmLib::kDataSourceOffline);
  // The frame is told after the switch, so if it calls back into the DTM from one of these events
  // it meets the offline state. Without an event interface the DTM still goes offline, and only
  // the notification is lost.
  if (!_DtmEventsPtr) {
    DTM_LOG_ERROR("CVarnDeviceDtm::ValidateSoftwareRevisions _DtmEventsPtr Null ");
  } else {
    _DtmEventsPtr->OnOnlineStateChanged(_SystemTag.get(), VARIANT_FALSE);
    _DtmEventsPtr->OnFunctionChanged(_SystemTag.get());
  }
  return true;
}

// Does not set _LastCheckOutcome: both callers in DeviceValidityCallBack store InvalidDevice
// before they call it, and a new caller has to do the same.
void CVarnDeviceDtm::TakeInvalidDevicePath() {
  _ConnectionStatus = DtmLib::kConnectionNotConnected;
  SwitchDatasource(DtmLib::kDataSourceOffline);
  // ReportInvalidDevice sets the invalid-device status (from then on the DTM
  // offers the invalid-device function list) and tells the frame, once each:
  // the message, offline, and that the functions changed.
  ReportInvalidDevice(GetLocalizedString(L"INVALID_DEVICE"));
}

// Sets the outcome itself, unlike TakeInvalidDevicePath, so callers only supply a reason. The
// reason goes to the log alone, while the frame gets the general communication error text.
void CVarnDeviceDtm::TakeNotCheckedPath(const char* reason) {
  DTM_LOG_ERROR("CVarnDeviceDtm device check not made (" << reason << "); the DTM goes offline");
  _LastCheckOutcome = DeviceCheckOutcome::NotChecked;
  AbandonConnectSequence("CVarnDeviceDtm::DeviceCheck", GetLocalizedString(L"COMMUNICATION_ERROR"));
}

LONG CVarnDeviceDtm::GetProtocolErrorDescription(LONG errorCode, BSTR* text) {
  // The base provides the text first and its result is returned in every case. The note is only an
  // addition, so without a base text there is nothing to extend.
  const LONG result = FieldbusDeviceDtmBase::GetProtocolErrorDescription(errorCode, text);
  if (text == nullptr || *text == nullptr) return result;
  const auto key = _ProtocolErrorDescriptions.find(static_cast<DtmLib::StatusCode>(errorCode));
  // The order of the tests matters: DeviceIsWriteLocked may read from the device, so it is asked
  // last and only for the access-denied error.
  if (key == _ProtocolErrorDescriptions.end() || key->second != kAccessDeniedErrorKey || !DeviceIsWriteLocked())
    return result;
  const std::wstring described = com::BstrToWString(*text) + L"\n" + GetLocalizedString(kWriteLockedNoteKey);
  // The new text already holds a copy of the old one. The old BSTR has to be freed before its
  // pointer is overwritten, or it would leak. The caller then owns the new string in its place.
  SysFreeString(*text);
  *text = com::AllocBstr(described);
  return result;
}

// Answers true only on a good value equal to 2. Offline, on a failed read or on a value that does
// not convert it answers false, which merely leaves the note out of the error text.
bool CVarnDeviceDtm::DeviceIsWriteLocked() {
  if (_DataSourceKind.load() != DtmLib::kDataSourceOnline) return false;
  DtmLib::ItemValueResult lock = ReadCachedItem(kWriteLockItem);
  // The cached value is preferred, and the device is read only when that is not good. The
  // transaction worker runs one request at a time, so a read waited for on that very thread could
  // not be served. There the cached value has to do.
  if (!DtmLib::IsGoodStatus(lock.GetStatus()) && !IsTransactionWorkerThread()) {
    DtmLib::ItemCollection items;
    items.Add(DtmLib::Item(kWriteLockItem));
    DtmLib::ItemValueResultCollection results;
    ReadItems(items, results);
    if (!results.empty()) lock = results.at(0);
  }
  if (!DtmLib::IsGoodStatus(lock.GetStatus())) return false;
  try {
    return lock.GetIntValue() == kWriteLocked;
  } catch (const std::exception&) {
    return false;
  }
}

namespace {

// The sensor digit of a calibration point (tb1_cal_point_lo_1 gives L'1'),
// not of a page's entry of the trim method; 0 for any other item.
wchar_t TrimPointSensor(const std::wstring& itemName) {
  // The length test admits exactly one character after the prefix: "tb1_cal_point_hi_2" gives
  // L'2', while "tb1_cal_point_hi_12" gives 0. The character itself is not checked to be a digit.
  for (const wchar_t* point : {L"tb1_cal_point_lo_", L"tb1_cal_point_hi_"}) {
    const std::wstring prefix = point;
    if (itemName.size() == prefix.size() + 1 && itemName.starts_with(prefix)) return itemName.back();
  }
  return 0;
}

}  // namespace

bool CVarnDeviceDtm::TakesValueOutsideMethods(const std::wstring& itemName) {
  // Calibration points are turned away before the base is asked, so its answer cannot let them
  // through.
  if (TrimPointSensor(itemName) != 0) return false;
  return FieldbusDeviceDtmBase::TakesValueOutsideMethods(itemName);
}

std::wstring CVarnDeviceDtm::WriteRefusal(const std::wstring& itemName, const VARIANT&, const OtherItemValue& other) {
  // The sensor digit leads from the point to its method item: "tb1_cal_point_hi_2" is judged by
  // "tb1_sensor_cal_method_2". An empty string means no refusal. That is also the answer when the
  // method's value is unknown or not a number, so a write is refused only when the factory trim is
  // certain.
  const wchar_t sensor = TrimPointSensor(itemName);
  if (sensor == 0) return {};
  const std::wstring methodItem = std::wstring(L"tb1_sensor_cal_method_") + sensor;
  const std::optional<com::Variant> method = other(methodItem);
  com::Variant code;
  if (!method || FAILED(VariantChangeType(code.get(), &method->raw(), 0, VT_I4)) || code.raw().lVal != calibration::kFactoryTrim)
    return {};
  // The method the point is written under (its "writeNeeds"), named as the
  // list names it.
  const auto entry = [this, &methodItem](LONG value) {
    // Gives "label (number)" for the message. The item definition, its enumeration or the label
    // may be missing, and then the bare number is used, so the message can still be built.
    std::wstring text = std::to_wstring(value);
    DtmLib::DataItemDefinition* definition = _ConfigurationHelper.GetDataItemDefinition(methodItem);
    DtmLib::EnumerationDefinition* list =
        definition != nullptr ? _ConfigurationHelper.GetEnumerationDefinition(definition->GetEnumerationName())
                              : nullptr;
    const std::wstring label = list != nullptr ? DtmLib::TrimString(GetString(list->GetEnumLabel(text))) : L"";
    return label.empty() ? text : label + L" (" + text + L")";
  };
  std::wstring needed;
  // The needs of a point may concern other items too, and only the one for this sensor's method
  // names the value to set. If none is found, the message leaves out the "to ..." part.
  for (const ValueNeed& need : ValueNeeds(itemName)) {
    com::Variant neededCode;
    if (need.item == methodItem && SUCCEEDED(VariantChangeType(neededCode.get(), &need.value.raw(), 0, VT_I4)))
      needed = entry(neededCode.raw().lVal);
  }
  const std::wstring methodLabel = ItemLabel(methodItem);
  return methodLabel + L" is " + entry(calibration::kFactoryTrim) + L" in the state the change leaves, which puts " +
         ItemLabel(itemName) + L" back to its factory value: set " + methodLabel +
         (needed.empty() ? L"" : L" to " + needed) + L" in the same change.";
}

std::vector<std::wstring> CVarnDeviceDtm::RelatedItems(const std::wstring& itemName) {
  std::vector<std::wstring> related = FieldbusDeviceDtmBase::RelatedItems(itemName);
  const std::optional<ModeItem> mode = ModeItemOf(itemName);
  // Only items that hold a whole mode member are paired, so "tb1_mode_blk_target" brings in
  // "tb1_mode_blk_permitted". Items that stand for a single mode bit keep just the base's
  // relations.
  if (mode && !mode->bit) {
    if (std::optional<std::wstring> other = OtherModeMember(*mode)) related.push_back(std::move(*other));
  }
  return related;
}

std::optional<std::wstring> CVarnDeviceDtm::OtherModeMember(const ModeItem& mode) {
  // Target leads to permitted and permitted to target. The name is only composed here, so it
  // counts only once the configuration is found to define it. On nullopt, RelatedItems adds
  // nothing and CrossParameterRefusal judges the written member without a partner value.
  std::wstring other =
      ModeMemberItem(mode.block, mode.member == ModeMember::kTarget ? ModeMember::kPermitted : ModeMember::kTarget);
  if (_ConfigurationHelper.FindDataItemDefinition(other) == nullptr) return std::nullopt;
  return other;
}

std::wstring CVarnDeviceDtm::WriteLockItem() { return kWriteLockItem; }

bool CVarnDeviceDtm::ActsWhenWritten(const std::wstring& itemName) {
  // The qualification is needed: inside the class the member of the same name hides the
  // namespace's function, which takes two arguments.
  return dtmvarn::ActsWhenWritten(itemName, _ConfigurationHelper.FindDataItemDefinition(itemName));
}

bool CVarnDeviceDtm::LocksWrites(const VARIANT& value) {
  // Converted first, so that the type of the value does not matter: a byte 2 and the text "2" both
  // lock. A value that does not convert counts as not locking.
  com::Variant number;
  return SUCCEEDED(VariantChangeType(number.get(), &value, 0, VT_I4)) && number.raw().lVal == kWriteLocked;
}

std::optional<com::Variant> CVarnDeviceDtm::WayValue(const std::wstring& itemName, const VARIANT& value,
                                                     const ValueOf& state) {
  const std::optional<ModeItem> mode = ModeItemOf(itemName);
  // Only a whole permitted member needs an intermediate value. For other items, and when the held
  // or the chosen bits are unknown, nullopt means that no intermediate step is proposed.
  if (!mode || mode->bit || mode->member != ModeMember::kPermitted) return std::nullopt;
  const std::optional<com::Variant> held = state(itemName);
  const std::optional<std::uint64_t> heldBits = held ? DtmLib::BitsOf(held->raw()) : std::nullopt;
  const std::optional<std::uint64_t> chosen = DtmLib::BitsOf(value);
  if (!heldBits || !chosen) return std::nullopt;
  // With 3 held and 6 chosen the way is 7, which contains both sets and is returned. With 7 held
  // and 3 chosen the union is 7 again, equal to what is held, so no step in between is needed.
  const std::uint64_t way = *heldBits | *chosen;
  if (way == *heldBits || way == *chosen) return std::nullopt;  // one of them takes both targets already
  com::Variant wide = com::Variant::I4(static_cast<LONG>(way));
  com::Variant typed;
  // The step is handed back in the type of the chosen value, so that it is written like that
  // value. If the conversion fails, the 32-bit integer is returned instead.
  if (FAILED(VariantChangeType(typed.get(), wide.get(), 0, value.vt))) return wide;
  return typed;
}

std::optional<CVarnDeviceDtm::BlockModeItems> CVarnDeviceDtm::BlockModeItemsOf(const std::wstring& itemName) {
  const std::size_t end = itemName.find(L'_');
  // The block is the text before the first underscore, so "tb1_sensor_type_1" gives "tb1" and the
  // actual mode item "tb1_mode_blk_actual". A name without an underscore, or one that starts with
  // it, has no block.
  if (end == std::wstring::npos || end == 0) return std::nullopt;
  const std::wstring block = itemName.substr(0, end);
  BlockModeItems items{block, ModeMemberItem(block, ModeMember::kTarget), block + L"_mode_blk_actual"};
  // A prefix is not proof of a block. Both mode items have to be defined in the configuration, so
  // an ordinary name that merely contains an underscore ends here.
  if (_ConfigurationHelper.FindDataItemDefinition(items.target) == nullptr ||
      _ConfigurationHelper.FindDataItemDefinition(items.actual) == nullptr)
    return std::nullopt;
  return items;
}

std::wstring CVarnDeviceDtm::CrossParameterRefusal(const DtmLib::DataItemDefinition& item,
                                                   const std::wstring& itemName, const VARIANT& value,
                                                   const OtherItemValue& other) {
  // The framework's rules come first and their refusal stands. The mode rule is consulted only for
  // a value they accept.
  if (std::wstring refusal = FieldbusDeviceDtmBase::CrossParameterRefusal(item, itemName, value, other);
      !refusal.empty())
    return refusal;
  const std::optional<ModeItem> mode = ModeItemOf(itemName);
  if (!mode) return {};
  // The member as the write leaves it: the value itself, or the member with
  // the one mode's bit changed.
  std::optional<std::uint64_t> written;
  // A write to a single mode bit is judged by the whole member it produces, because the rule
  // compares complete sets of modes. ParameterAfterBit needs the member's other bits for this. If
  // it gives no result, this rule does not refuse the write.
  if (mode->bit) {
    if (const auto parameter = ParameterAfterBit(itemName, value, other)) written = parameter->second;
  } else {
    written = DtmLib::BitsOf(value);
  }
  if (!written) return {};
  std::optional<std::uint64_t> held;
  const std::optional<std::wstring> otherName = OtherModeMember(*mode);
  // The value held stays empty when the partner is not an item of this DTM or its value is
  // unknown, and ModeRefusalKey is then called without it.
  if (const std::optional<com::Variant> found = otherName ? other(*otherName) : std::nullopt)
    held = DtmLib::BitsOf(found->raw());
  // ModeRefusalKey takes the target first and the permitted modes second, so the arguments change
  // places with the member written. Writing target 8 against permitted 24 passes (8, 24, kTarget),
  // and writing permitted 24 against target 8 passes (8, 24, kPermitted).
  const std::wstring key = mode->member == ModeMember::kTarget ? ModeRefusalKey(written, held, mode->member)
                                                               : ModeRefusalKey(held, written, mode->member);
  // An empty key means that the modes fit together, and the empty string returned for it tells the
  // caller that the write is not refused.
  return key.empty() ? std::wstring() : GetString(key);
}

}  // namespace dtmvarn
