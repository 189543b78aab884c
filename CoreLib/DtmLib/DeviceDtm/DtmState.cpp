/*
 * Answers whether a frame call may proceed in the instance's current state, from one constant
 * table. The caller passes in its state number; nothing here stores or changes it. CheckDtmState
 * asks IsDtmStateAccepted, which finds the operation's row through GetDtmStateRule and tests one
 * bit of its mask; only a refusal reads the row again, for its log prefix and level. A change to
 * what a state permits is therefore a change to a table row, not to the functions.
 */
#include "CoreLib/DtmLib/DeviceDtm/DtmState.h"

#include <algorithm>
#include <array>

#include "CoreLib/DtmLib/Log.h"

namespace DtmLib {
namespace {

// One row per operation, in the order of DtmOperation.
const std::array<DtmStateRule, 31>& Rules() {
  // Built on the first call and constant afterwards, so references to its rows stay valid once
  // handed out. Each mask has one bit per accepted state: StateMask({2, 5, 10}) is 4 + 32 + 1024 =
  // 1060. The array size is fixed at 31, so a new operation needs both a row and a larger size.
  static const std::array<DtmStateRule, 31> rules{{
      {DtmOperation::PersistInitNew, "CDeviceDtmBase::InitNew", StateMask({0}), false},
      // A released instance (11) is refused: its release deleted the offline
      // data set, the user and the localisation that a load and the following
      // IDtm::Environment need, so a load there would leave a broken instance.
      {DtmOperation::LoadPropertyBag, "CDeviceDtmBase::Load", StateMask({0}), false},
      {DtmOperation::LoadStream, "CDeviceDtmBase::Load(LPSTREAM)", StateMask({0}), false},
      {DtmOperation::Environment, "CDeviceDtmBase::Environment", StateMask({1, 3}), false},
      {DtmOperation::InitNew, "CDeviceDtmBase::InitNew", StateMask({2}), false},
      {DtmOperation::Config, "CDeviceDtmBase::Config", StateMask({4}), true},
      {DtmOperation::SetCommunication, "CDeviceDtmBase::SetCommunication", StateMask({5}), false},
      {DtmOperation::PrepareToReleaseCommunication, "CDeviceDtmBase::PrepareToReleaseCommunication",
       StateMask({6, 7, 8, 9}), false},
      {DtmOperation::ReleaseCommunication, "CDeviceDtmBase::ReleaseCommunication", StateMask({6}), false},
      {DtmOperation::PrepareToDelete, "CDeviceDtmBase::PrepareToDelete", StateMask({5}), false},
      {DtmOperation::PrepareToRelease, "CDeviceDtmBase::PrepareToRelease", StateMask({2, 5, 10}), false},
      {DtmOperation::NotifyPreparedToRelease, "CDeviceDtmBase::NotifyPreparedToRelease", StateMask({11}), false},
      {DtmOperation::SetLanguage, "CDeviceDtmBase::SetLanguage", StateMask({2, 4, 5, 6}), false},
      {DtmOperation::GetFunctions, "CDeviceDtmBase::GetFunctions", StateMask({4, 5, 6, 7, 8, 9}), false},
      {DtmOperation::PrivateDialogEnabled, "CDeviceDtmBase::PrivateDialogEnabled", StateMask({5, 6, 7, 8, 9}), false},
      {DtmOperation::GetInformation, "CDeviceDtmBase::GetInformation", StateMask({2, 4, 5, 6, 7, 8, 9}), false},
      {DtmOperation::GetDeviceIdentificationInformation, "IDtmInformation2::GetDeviceIdentificationInformation",
       StateMask({2, 4, 5, 6, 7, 8, 9}), false},
      {DtmOperation::GetParameters, "CDeviceDtmBase::GetParameters", StateMask({5, 6, 7, 8, 9}), false},
      {DtmOperation::SetParameters, "CDeviceDtmBase::SetParameters", StateMask({5, 6, 7, 8, 9}), false},
      {DtmOperation::OnAbort, "CDeviceDtmBase::OnAbort", StateMask({6, 7, 8, 9}), false},
      {DtmOperation::OnConnectResponse, "CDeviceDtmBase::OnConnectResponse", StateMask({6, 7, 8, 9}), false},
      {DtmOperation::OnTransactionResponse, "CDeviceDtmBase::OnTransactionResponse", StateMask({6, 7, 8, 9}), false},
      {DtmOperation::CancelAction, "CDeviceDtmBase::CancelAction", StateMask({6, 7, 9}), false},
      {DtmOperation::DownloadRequest, "CDeviceDtmBase::DownloadRequest", StateMask({6, 7, 9}), false},
      {DtmOperation::UploadRequest, "CDeviceDtmBase::UploadRequest", StateMask({6, 7, 9}), false},
      {DtmOperation::OnlineCompare, "IDtmOnlineDiagnosis::Compare", StateMask({6, 7, 9}), false},
      {DtmOperation::GetDeviceStatus, "IDtmOnlineDiagnosis::GetDeviceStatus", StateMask({6, 7, 9}), false},
      {DtmOperation::GetDocumentation, "CDeviceDtmBase::GetDocumentation", StateMask({5, 6, 7, 8, 9}), false},
      {DtmOperation::Import, "CDeviceDtmBase::Import", StateMask({5}), false},
      {DtmOperation::Export, "CDeviceDtmBase::Export", StateMask({5}), false},
      {DtmOperation::GetChannels, "CDeviceDtmBase::GetChannels", StateMask({4, 5, 6, 7, 8, 9}), false},
  }};
  return rules;
}

}  // namespace

const DtmStateRule& GetDtmStateRule(DtmOperation operation) {
  const auto& rules = Rules();
  // The search compares the operation field, so a result does not depend on the row order.
  auto it = std::find_if(rules.begin(), rules.end(),
                         [operation](const DtmStateRule& rule) { return rule.operation == operation; });
  // The return type is a reference and needs some row: a value without one would get the first
  // row, which accepts state 0 only.
  return it != rules.end() ? *it : rules.front();
}

bool IsDtmStateAccepted(DtmOperation operation, LONG state) {
  // The mask has 32 bits, and shifting by a negative count or by 32 and more is undefined, so such
  // states are refused before the shift. States 12 to 31 pass this test but are refused below,
  // because no row sets a bit above 11.
  if (state < 0 || state > 31) return false;
  // For CancelAction the mask is 64 + 128 + 512 = 704: state 6 tests bit 64 and is accepted, state
  // 8 tests bit 256 and is refused.
  return (GetDtmStateRule(operation).acceptedMask & (1u << state)) != 0;
}

bool CheckDtmState(DtmOperation operation, LONG state) {
  if (IsDtmStateAccepted(operation, state)) return true;
  const DtmStateRule& rule = GetDtmStateRule(operation);
  // Only the Config row sets this flag, so Config called in state 5 logs a warning, while Import
  // called in state 4 logs an error. The answer is false either way.
  if (rule.warnOnRefusal) {
    DTM_LOG_WARN(rule.logPrefix << " state machine failed, current state = " << state);
  } else {
    DTM_LOG_ERROR(rule.logPrefix << " state machine failed, current state = " << state);
  }
  return false;
}

}  // namespace DtmLib
