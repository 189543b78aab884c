// CVarnDeviceDtm: the DTM object of the VarnP FF temperature transmitter, on
// the FF H1 layer. It adds what is particular to the device:
//   - its initial tag (also the name of its deviceInformation entry);
//   - the device check right after the FF H1 connection: manufacturer,
//     device type and device revision read from the resource block and
//     compared with the deviceInformation entry of DtmConfiguration.xml. A
//     device of another maker or type is reported invalid and served
//     offline; an unsupported revision is reported and served offline;
//   - the write of the device's tag to the local item LOCAL_DEVICE_TAG;
//   - the reason of a write refused while the device is write locked;
//   - the device's online data source CVarnDataSource.
//
// A check that cannot be made (the validation read refused or failed, an
// identity value missing, unreadable or unconvertible, no record description,
// no deviceInformation entry) never leaves an unverified device online and
// never calls a genuine device invalid: the DTM goes offline and the frame is
// told of a communication error. Values are compared only from good results.
//
// Home thread: the frame's user-interface thread (the DTM object's
// apartment). The validation read runs on the transaction worker; its
// completion reaches OnDeviceValidationRead on the home thread.
#pragma once

#include <optional>
#include <string>

#include "CoreLib/DtmLib/ItemCollection.h"
#include "CoreLib/FieldbusLib/FieldbusDeviceDtmBase.h"
#include "device/rules/BlockModes.h"

namespace DtmLib {
class DeviceInformationDefinition;
}

namespace dtmvarn {

// The device's initial tag and the name of its deviceInformation entry.
inline constexpr wchar_t kDeviceInformationName[] = L"VarnP FF V03 DTM Varn03h";
// The items the device check reads, in this order.
inline constexpr wchar_t kManufacturerItem[] = L"rb_manufac_id";
inline constexpr wchar_t kDeviceRevisionItem[] = L"rb_dev_rev";
inline constexpr wchar_t kHardwareRevisionItem[] = L"rb_hardware_revision";
inline constexpr wchar_t kDeviceTypeItem[] = L"rb_dev_type";
// The local item that receives the device's tag.
inline constexpr wchar_t kLocalDeviceTagItem[] = L"LOCAL_DEVICE_TAG";
// The resource block's write lock and the value that locks the device.
inline constexpr wchar_t kWriteLockItem[] = L"rb_write_lock";
inline constexpr LONG kWriteLocked = 2;

// What the device check concluded.
enum class DeviceCheckOutcome {
  Valid,                // identity and revision passed (or no revision list)
  UnsupportedRevision,  // right device, revision not in the list: offline
  InvalidDevice,        // another manufacturer or device type: invalid device
  NotChecked,           // the check could not be made: offline, communication error
};

class CVarnDeviceDtm : public FieldbusLib::FieldbusDeviceDtmBase {
 public:
  CVarnDeviceDtm();
  ~CVarnDeviceDtm() override;

  void InitializeDataSource() override;
  LONG DeviceSpecificCheck() override;

  // The device check on the validation read's results (SAFEARRAY of
  // "DataItemValueResult" records). Flag 0 takes the invalid-device path at
  // once. Always 0.
  HRESULT DeviceValidityCallBack(SAFEARRAY* results, INT flag) override;
  // Queues the validation read of the four identity items; 1 when queued.
  BOOL IsValidDevice() override;
  using DtmLib::CDeviceDtmBase::ValidateSoftwareRevisions;
  // True when the definition has a softwareRevisions list (whether or not
  // the revision is in it); a revision not in it is reported and the DTM
  // goes offline. False without a list (every revision accepted).
  virtual bool ValidateSoftwareRevisions(const std::wstring& revision,
                                         DtmLib::DeviceInformationDefinition* definition);
  // The device names no feature items: 0 and nothing added.
  LONG GetFeatureItems(DtmLib::ItemCollection& items) override;
  // Creates and wires the CVarnDataSource as the online data source.
  void InitializeFieldbusDataSource() override;
  // Writes _DeviceTag to LOCAL_DEVICE_TAG through the online data source.
  void UpdateDeviceTag() override;

  // Completion of the validation read, whatever its status (the DTM
  // object's read completion drops the frame's refusal without calling
  // DeviceValidityCallBack, so the COM class routes it here).
  HRESULT OnDeviceValidationRead(SAFEARRAY* results, ULONG status);

  // The description of a protocol error; the device's refusal of a write as
  // "object access denied" while the device is write locked (rb_write_lock
  // Locked, as the page last read it or the device says) adds that the
  // device is write locked and how to unlock it.
  LONG GetProtocolErrorDescription(LONG errorCode, BSTR* text) override;

  // The outcome of the last device check (NotChecked before the first).
  DeviceCheckOutcome LastCheckOutcome() const { return _LastCheckOutcome; }
  const std::wstring& GetDeviceTag() const { return _DeviceTag; }

 protected:
  // The sensor transducer block takes a calibration point only while its
  // sensor is in a user trim, which the trim method sets and ends: a point
  // set offline would never reach the device.
  bool TakesValueOutsideMethods(const std::wstring& itemName) override;
  // The rules the transmitter applies between parameters, beside the
  // framework's: a block's target mode is one of its permitted modes, and
  // the permitted modes hold Out of Service and the target (BlockModes.h).
  std::wstring CrossParameterRefusal(const DtmLib::DataItemDefinition& item, const std::wstring& itemName,
                                     const VARIANT& value, const OtherItemValue& other) override;
  // A calibration point written where the state the change leaves has its
  // sensor's calibration method at the factory trim: writing the factory
  // trim puts both points back to their factory values, so the point would
  // not stay as written.
  std::wstring WriteRefusal(const std::wstring& itemName, const VARIANT& value, const OtherItemValue& state) override;

 public:
  // How a change is written: a block's target and permitted modes are one
  // group (besides the framework's limits); the mode items of an item's
  // block are those of its prefix ("tb1_mode_blk_target" of
  // "tb1_sensor_type_1"); the resource block's write lock locks every other
  // write while it holds "Locked" (2).
  std::vector<std::wstring> RelatedItems(const std::wstring& itemName) override;
  std::wstring WriteLockItem() override;
  bool LocksWrites(const VARIANT& value) override;
  // The writes that act each time they are sent (ActingItems.h).
  bool ActsWhenWritten(const std::wstring& itemName) override;
  // A block's permitted modes on the way to the change's own: those held and
  // those chosen together, which take the target as found and as chosen, so
  // that the target can move between permitted modes that share no mode with
  // each other's target.
  std::optional<com::Variant> WayValue(const std::wstring& itemName, const VARIANT& value,
                                       const ValueOf& state) override;

 protected:
  std::optional<BlockModeItems> BlockModeItemsOf(const std::wstring& itemName) override;

 private:
  void TakeInvalidDevicePath();
  // The other member of a mode item's record ("tb1_mode_blk_permitted" of
  // "tb1_mode_blk_target"), where it is an item of this DTM: the function
  // blocks' permitted modes are not, so their target is judged alone.
  std::optional<std::wstring> OtherModeMember(const ModeItem& mode);
  // Whether the connected device is write locked (false offline, or when its
  // write lock cannot be read).
  bool DeviceIsWriteLocked();
  // The check could not be made: offline, and the frame told of a
  // communication error.
  void TakeNotCheckedPath(const char* reason);

  DeviceCheckOutcome _LastCheckOutcome = DeviceCheckOutcome::NotChecked;
};

}  // namespace dtmvarn
