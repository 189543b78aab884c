/*
 * Decides where the hot backup method starts and how it backs out. OnInitDialog runs the start
 * checks in order, and its first failing check ends the method; otherwise it stores the transducer
 * block's mode in wizard variables and activates the first page. ProcessAbort restores what is
 * held, lets the base class run the abort path and then preselects the found mode on the mode
 * choice page. HotBackupPutBack repeats that preselection when its page is left for the next step
 * of the path.
 */
#include "device/methods/hotbackup/ConfigureHotBackupWizard.h"

#include <stdexcept>

#include "CoreLib/DtmLib/BlockEntryLog.h"
#include "CoreLib/DtmLib/Gui/DtmGui.h"
#include "CoreLib/DtmLib/Log.h"
#include "CoreLib/DtmLib/StatusCode.h"
#include "CoreLib/DtmLib/Utilities.h"
#include "device/methods/generic/MessagePages.h"
#include "device/methods/generic/MethodPageSteps.h"
#include "device/methods/generic/ModePages.h"
#include "device/methods/hotbackup/HotBackupSteps.h"
#include "device/pages/PageRegistry.h"
#include "device/rules/BlockModes.h"
#include "platform/com/variant.h"

namespace dtmvarn {

IMPLEMENT_DYNCREATE(ConfigureHotBackupWizard, DtmLib::DtmMethodWizard)
IMPLEMENT_DYNCREATE(HotBackupPutBack, FoundValuesPutBack)
DTMVARN_REGISTER_PAGE(ConfigureHotBackupWizard, -1)
DTMVARN_REGISTER_PAGE(HotBackupPutBack, static_cast<std::int32_t>(kMessagePageTemplate))

BOOL ConfigureHotBackupWizard::OnInitDialog() {
  DtmLib::BlockEntryLog trace("ConfigureHotBackupWizard::OnInitDialog");
  DtmLib::DtmMethodWizard::OnInitDialog();
  ReadFeatureItems(hotbackup::kWriteLockFeature);
  // The feature's items are read just above, so that the test works on values from the device.
  if (IsFeatureEnabled(hotbackup::kWriteLockFeature) == 1) {
    EndOnStartCheckPage(*this, hotbackup::kWriteLockPage);
    return FALSE;
  }
  LONG type1 = 0;
  LONG type2 = 0;
  if (!ReadInt(hotbackup::kSensorType1, type1) || !ReadInt(hotbackup::kSensorType2, type2)) {
    ShowAbortMessage(kAbortOnBuiltinErrorKey);
    return FALSE;
  }
  // One unused sensor is enough to end the method, as hot backup needs both: type1 0xFFFE with a
  // valid type2 stops here.
  if (type1 == hotbackup::kSensorNotUsed || type2 == hotbackup::kSensorNotUsed) {
    EndWithDeviceAsFound(*this, L"BothSensorsNotConfigured_label");
    return FALSE;
  }
  LONG selectType = 0;
  if (!ReadInt(hotbackup::kSelectType, selectType)) {
    ShowAbortMessage(kAbortOnBuiltinErrorKey);
    return FALSE;
  }
  if (selectType == hotbackup::kHotBackupSelectType) {
    EndWithDeviceAsFound(*this, L"HotBackupEnableISELBlock_label");
    return FALSE;
  }
  // The checks passed: from here on the method changes the device, and a
  // Cancel lets the user choose the mode the transducer block is left in. A
  // check that ends the method before leaves the device untouched.
  AddAbortMethod(hotbackup::kAbortSendConfigSnsrPage, true);
  LONG mode = 0;
  if (!ReadInt(kTransducerTargetMode, mode)) {
    DTM_LOG_ERROR("ConfigureHotBackupWizard::OnInitDialog ReadItem Failed");
    ShowAbortMessage(kAbortOnBuiltinErrorKey);
    return FALSE;
  }
  // Stored before the first page is activated, because ProposeFoundMode and EndPageFor read it
  // later to tell a block found Out of Service from one that has to go back.
  SetWizardVariable(DtmLib::ItemValue(hotbackup::kOriginalMode, com::Variant::Int(mode).raw()));
  // The mode choice of a Cancel tells a block found in Auto from one it returns there.
  SetWizardVariable(DtmLib::ItemValue(kTransducerModeFoundVariable, com::Variant::Int(mode).raw()));
  if (mode != kModeOutOfService) {
    ActivatePage(hotbackup::kChangeToOutOfServicePage);
    return FALSE;
  }
  // Reached only when the transducer block is already Out of Service. Otherwise
  // ChangeToOutofServiceModeHotBackup makes this same read and choice once the block has followed.
  LONG enabled = 0;
  if (!ReadInt(hotbackup::kFeatureEnable, enabled)) {
    ShowAbortMessage(kAbortOnBuiltinErrorKey);
    return FALSE;
  }
  ActivatePage(enabled == 1 ? hotbackup::kEnabledAckPage : hotbackup::kDisabledAckPage);
  return FALSE;
}

int ConfigureHotBackupWizard::ProcessAbort() {
  // The undo runs first, while the blocks are still in the modes the writes need. ProposeFoundMode
  // has to come after the base call, since it acts only once the mode choice is the active page.
  UndoHeldChanges();
  const int result = DtmLib::DtmMethodWizard::ProcessAbort();
  ProposeFoundMode();
  return result;
}

void ConfigureHotBackupWizard::UndoHeldChanges() {
  constexpr char kWhere[] = "ConfigureHotBackupWizard::UndoHeldChanges";
  // The found values, the AI block's units among them, go back before ReturnToFoundMode takes the
  // block out of Out of Service.
  _Found.PutBack(*this, kWhere);
  const int held = _HeldAIBlock.Held();
  // A negative index means that no AI block is held, so there is no mode to return and no message
  // to change.
  if (held < 0) return;
  if (!_HeldAIBlock.ReturnToFoundMode(*this, kWhere)) {
    // A block that did not take its mode back is noted by its target-mode item, and the return
    // skips the message that would name it as returned.
    _Found.NoteNotPutBack(*this, AIBlockHold::kTargetItems[held]);
    return;
  }
  // The put-back page names the AI block it returned; its units were never written.
  auto* page = dynamic_cast<CVarnPDtmMethodPage*>(GetPage(hotbackup::kPutBackPage));
  if (page == nullptr) return;
  page->_Message = hotbackup::TagText(*page, L"Hot_Backup_Put_Back_AI_label", hotbackup::BlockTag(*this, held));
}

void ConfigureHotBackupWizard::ProposeFoundMode() {
  DtmLib::DtmMethodPage* choice = GetPage(hotbackup::kAbortSendConfigSnsrPage);
  // The radios exist only once the page has a window, and another page, such as the put-back page,
  // may come first on the abort path. In those cases this call does nothing.
  if (choice == nullptr || choice->m_hWnd == nullptr || GetActivePage() != choice) return;
  LONG found = kModeAuto;
  try {
    found = GetWizardVariable(hotbackup::kOriginalMode).GetIntValue();
  } catch (const std::runtime_error&) {
    found = kModeAuto;
  }
  // The choice has two radios, so any found mode other than Out of Service proposes Auto, as does
  // a missing "original_mode".
  choice->CheckRadioButton(TransducerModeChoicePage::kAutoRadio, TransducerModeChoicePage::kOutOfServiceRadio,
                           found == kModeOutOfService ? TransducerModeChoicePage::kOutOfServiceRadio
                                                      : TransducerModeChoicePage::kAutoRadio);
}

void HotBackupPutBack::OnAbortPathGoesOn() {
  // While the put-back page was in front, the call from ProcessAbort had no effect; this one sets
  // the radio when the path moves on to the mode choice.
  if (auto* wizard = dynamic_cast<ConfigureHotBackupWizard*>(Wizard())) wizard->ProposeFoundMode();
}

bool ConfigureHotBackupWizard::Read(const std::wstring& item, DtmLib::ItemValueResult& result) {
  return ReadLogged(*this, "ConfigureHotBackupWizard", item, result);
}

bool ConfigureHotBackupWizard::ReadInt(const std::wstring& item, LONG& value) {
  DtmLib::ItemValueResult result;
  if (!Read(item, result)) return false;
  // A value that is no integer throws; it is turned into false here, so callers treat it like a
  // failed read, and `value` keeps what it held.
  try {
    value = result.GetIntValue();
    return true;
  } catch (const std::runtime_error& error) {
    DTM_LOG_ERROR("ConfigureHotBackupWizard: " << DtmLib::WStringToString(item) << " is no integer: " << error.what());
    return false;
  }
}

}  // namespace dtmvarn
