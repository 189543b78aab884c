// The DTM instance's state machine: the states a frame drives an instance
// through, and the table of which frame-facing operation each state accepts.
//
// Every frame-facing operation of CDeviceDtmBase asks CheckDtmState with its
// own row before doing anything; a refused call logs its prefix followed by
// " state machine failed, current state = " and the state number (IDtm::Config
// at WARN, every other row at ERROR) and has no other effect.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string_view>

#include "platform/win/types.h"

namespace DtmLib {

enum DtmState : LONG {
  DtmStateCreated = 0,
  DtmStatePersistInitialized = 1,
  DtmStateEnvironmentNew = 2,
  DtmStateLoaded = 3,
  DtmStateInitialized = 4,
  DtmStateConfigured = 5,
  DtmStateCommunicationSet = 6,
  // 7, 8 and 9 are never entered; several operations accept them.
  DtmStateReserved7 = 7,
  DtmStateReserved8 = 8,
  DtmStateReserved9 = 9,
  DtmStatePreparedToDelete = 10,
  Zombie = 11,
};

// The operations whose calls are checked against the state. One row each.
enum class DtmOperation {
  PersistInitNew,        // IPersistPropertyBag/IPersistStreamInit::InitNew
  LoadPropertyBag,       // IPersistPropertyBag::Load
  LoadStream,            // IPersistStreamInit::Load
  Environment,           // IDtm::Environment
  InitNew,               // IDtm::InitNew
  Config,                // IDtm::Config
  SetCommunication,      // IDtm::SetCommunication (with an interface)
  PrepareToReleaseCommunication,
  ReleaseCommunication,
  PrepareToDelete,
  PrepareToRelease,
  NotifyPreparedToRelease,
  SetLanguage,
  GetFunctions,
  PrivateDialogEnabled,
  GetInformation,
  GetDeviceIdentificationInformation,
  GetParameters,
  SetParameters,
  OnAbort,
  OnConnectResponse,
  OnTransactionResponse,
  CancelAction,
  DownloadRequest,
  UploadRequest,
  OnlineCompare,         // IDtmOnlineDiagnosis::Compare
  GetDeviceStatus,       // IDtmOnlineDiagnosis::GetDeviceStatus
  GetDocumentation,
  Import,
  Export,
  GetChannels,
};

struct DtmStateRule {
  DtmOperation operation;
  std::string_view logPrefix;           // what a refusal log line starts with
  std::uint32_t acceptedMask;           // bit n set: accepted in state n
  bool warnOnRefusal;                   // refusal logged at WARN instead of ERROR
};

// The mask of a list of states.
constexpr std::uint32_t StateMask(std::initializer_list<LONG> states) {
  std::uint32_t mask = 0;
  for (LONG state : states) mask |= 1u << state;
  return mask;
}

// The row of an operation (every DtmOperation has exactly one).
const DtmStateRule& GetDtmStateRule(DtmOperation operation);
// Whether the operation is accepted in the state (no logging).
bool IsDtmStateAccepted(DtmOperation operation, LONG state);
// Accepted: true. Refused: logs "<prefix> state machine failed, current state = <state>"
// at the row's level and answers false.
bool CheckDtmState(DtmOperation operation, LONG state);

}  // namespace DtmLib
