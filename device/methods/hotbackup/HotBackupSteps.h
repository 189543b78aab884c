// Steps the pages of the hot backup method share: the method's names (wizard
// variables, device items, page instances), the AI block tables indexed by
// "target_block", device reads and writes that log under the page's own
// name and end the method on the abort page when they fail, and the return
// of an AI block the method took out of service before the method is left
// through its abort path.
//
// Home thread: the frame's user-interface thread (the page's).
#pragma once

#include <string>

#include "device/methods/generic/MethodPageSteps.h"
#include "device/pages/CVarnPDtmMethodPage.h"
#include "platform/com/variant.h"

namespace dtmvarn {

class ConfigureHotBackupWizard;

namespace hotbackup {

// Wizard variables.
inline constexpr wchar_t kOriginalMode[] = L"original_mode";
inline constexpr wchar_t kTargetBlock[] = L"target_block";
// The mode "ReturnBlockToAutoHotBackup" wrote to the AI block (VT_INT).
inline constexpr wchar_t kAIModeLeft[] = L"ai_mode_left";
// The hot backup setting (1 or 0) and the default sensor the method wrote.
inline constexpr wchar_t kEnableWritten[] = L"hot_backup_written";
inline constexpr wchar_t kDefaultSensorWritten[] = L"default_sensor_written";

// Device items of the sensor transducer block and the input selector.
inline constexpr wchar_t kSensorType1[] = L"tb1_sensor_type_1";
inline constexpr wchar_t kSensorType2[] = L"tb1_sensor_type_2";
inline constexpr wchar_t kSelectType[] = L"isel_select_type";
inline constexpr wchar_t kFeatureEnable[] = L"tb1_feature_enable";
inline constexpr wchar_t kDefaultSensor[] = L"tb1_default_sensor";

// Codes the method tests.
inline constexpr LONG kSensorNotUsed = 0xFFFE;
inline constexpr LONG kHotBackupSelectType = 6;
inline constexpr LONG kHotBackupChannel = 13;
// "target_block" when no AI block is on the hot-backup channel.
inline constexpr LONG kNoAIBlock = 99;

// The feature that tells a write-locked device.
inline constexpr wchar_t kWriteLockFeature[] = L"IsWriteLock";

// Page instance names.
inline constexpr wchar_t kWriteLockPage[] = L"DtmMethodMessage";
inline constexpr wchar_t kAbortSendConfigSnsrPage[] = L"AbortSendConfigSnsr";
inline constexpr wchar_t kPutBackPage[] = L"HotBackupPutBack";
inline constexpr wchar_t kChangeToOutOfServicePage[] = L"ChangeToOutofServiceModeHotBackup";
inline constexpr wchar_t kEnabledAckPage[] = L"HotBackupEnabledAck";
inline constexpr wchar_t kDisabledAckPage[] = L"HotBackupDisabledAck";
inline constexpr wchar_t kSelectSensorPage[] = L"SelectSensorHotbackup";
inline constexpr wchar_t kSetUnitPage[] = L"SetunitHotbackupChannel";
inline constexpr wchar_t kSearchingPage[] = L"SearchingForConfiguredAIBlockHotBackup";
inline constexpr wchar_t kNotFoundPage[] = L"AIBlockConfiguredHotBackupNotFound";
inline constexpr wchar_t kPutAIBlockOOSPage[] = L"PutAIBlockOOSHotBackup";
inline constexpr wchar_t kModeChangeWaitPage[] = L"AIBlockModeChangeWaitHotBackup";
inline constexpr wchar_t kModeChangeAutoWaitPage[] = L"AIBlockModeChangeAutoWaitHotBackup";
inline constexpr wchar_t kReturnBlockToAutoPage[] = L"ReturnBlockToAutoHotBackup";
inline constexpr wchar_t kReturningDeviceToAutoPage[] = L"ReturningDeviceToAutoModeHotBackup";

// Label keys.
inline constexpr wchar_t kNotOutOfServiceKey[] = L"Device_is_not_in_Out_of_Service_mode_label";
inline constexpr wchar_t kHasBeenDisabledKey[] = L"HotBackupHasBeenDisabled_label";

// The AI blocks 1 to 4 by index 0 to 3.
inline constexpr int kAIBlocks = 4;
inline constexpr const wchar_t* kChannelItems[kAIBlocks] = {L"ai1_channel_enum_AI", L"ai2_channel_enum_AI",
                                                            L"ai3_channel_enum_AI", L"ai4_channel_enum_AI"};
inline constexpr const wchar_t* kBlockTagItems[kAIBlocks] = {L"ai1_block_tag", L"ai2_block_tag", L"ai3_block_tag",
                                                             L"ai4_block_tag"};
// The four target-mode items followed by the four actual-mode items.
inline constexpr const wchar_t* kModeItems[2 * kAIBlocks] = {
    L"ai1_mode_blk_target", L"ai2_mode_blk_target", L"ai3_mode_blk_target", L"ai4_mode_blk_target",
    L"ai1_mode_blk_actual", L"ai2_mode_blk_actual", L"ai3_mode_blk_actual", L"ai4_mode_blk_actual"};
inline constexpr const wchar_t* kUnitsPages[kAIBlocks] = {L"SelectNewUnitsForHotBackupOne",
                                                          L"SelectNewUnitsForHotBackupTwo",
                                                          L"SelectNewUnitsForHotBackupThree",
                                                          L"SelectNewUnitsForHotBackupFour"};

// The block index that "target_block" names for the pages that act on it:
// 1, 2 and 3 are AI blocks 2, 3 and 4; any other value AI block 1.
int BlockIndexOf(LONG targetBlock);

// The shared wizard variables and item values (see MethodPageSteps.h),
// logged under this wizard's name.
inline constexpr char kWizardName[] = "ConfigureHotBackupWizard";
inline LONG IntVariable(DtmLib::DtmMethodPage& page, const std::wstring& name) {
  return IntVariableOf(page, name, kWizardName);
}
using dtmvarn::SetIntVariable;
inline LONG IntOf(const DtmLib::ItemValue& value) { return IntOfLogged(value, kWizardName); }

// The shared logged write and read of the method pages.
using dtmvarn::ReadLogged;
using dtmvarn::WriteLogged;

// The stored tag of the AI block `index` ("ai1_block_tag" ...) as text,
// trimmed at both ends; empty when none was stored.
std::wstring BlockTag(DtmLib::DtmMethodPage& page, int index);
// The same from the wizard (a page not shown yet has none to ask).
std::wstring BlockTag(DtmLib::DtmMethodWizard& wizard, int index);
// The language text of `key` formatted with the tag as its one argument (a
// text whose conversions do not fit is shown as written).
std::wstring TagText(CVarnPDtmMethodPage& page, const std::wstring& key, const std::wstring& tag);

// The hot backup wizard the page belongs to, or null.
ConfigureHotBackupWizard* HotBackupWizardOf(DtmLib::DtmMethodPage& page);

// The mode the AI block the method holds was found in; Auto when it holds none.
LONG FoundAIBlockMode(DtmLib::DtmMethodPage& page);

// Holds the hot backup setting and the default sensor as found (unless they
// are held already), then writes `enable` (1 or 0) to the setting; 1 goes on
// to the default sensor, 0 ends the method on the abort page with
// "HotBackupHasBeenDisabled_label" (which does not mark the method stopped):
// switched off is the user's whole configuration, which stays, and the method
// ends complete. A failed read or write ends on the abort page
// with the device as found.
void SwitchHotBackup(CVarnPDtmMethodPage& page, const char* where, LONG enable);

// The user's configuration is complete: what was written stays, and the end
// page of a method left later names it (the hot backup setting with its
// default sensor, and the units `unitsItem` of the AI block when the units
// page wrote them).
void KeepConfiguration(CVarnPDtmMethodPage& page, const std::wstring& unitsItem = std::wstring());

// The end of the method after the transducer block: back to Auto when it
// was in Auto at the start ("original_mode" 8), back to the mode it was found
// in (else Auto) when it was in another mode but Out of Service; found Out
// of Service, the abort methods are cleared and the method is complete. The
// instance name to go to.
std::wstring EndPageFor(CVarnPDtmMethodPage& page);

}  // namespace hotbackup
}  // namespace dtmvarn
