/*
 * Builds two lookup tables from one list of error runs, so that the status code an FMS error maps
 * to and the label shown for that status cannot drift apart. One fill function expands the runs
 * into key and status pairs, the other into status and label pairs. The callers own the tables and
 * pass them in; a lookup before the matching fill finds nothing and gives its fallback. An error
 * is resolved in two steps: FmsErrorKey and the first table give the status, then the second table
 * gives the label key.
 */
#include "CoreLib/FieldbusLib/FmsErrors.h"

#include <vector>

namespace FieldbusLib {

namespace {

// One run of FMS errors: `labels.size()` consecutive codes of one class, from
// `firstCode` on, map to consecutive status codes from `firstStatus` on, each
// with the label of the same position. A run without a class (`errorClass`
// negative) has labels only.
struct ErrorRun {
  int errorClass;
  // The code of the last label must stay below 256, because FmsErrorKey keeps only the low eight
  // bits and a larger code would wrap onto another key of the same class.
  std::uint32_t firstCode;
  std::uint32_t firstStatus;
  // The position decides both numbers, so a label inserted in the middle shifts the codes and
  // statuses of those after it. Runs can also collide: class 5 has 16 labels from 0x80000061 to
  // 0x80000070, and a 17th would take 0x80000071, the first status of class 6.
  std::vector<const wchar_t*> labels;
};

// Lies outside the class range 0 to 255, so it cannot be mistaken for a real class. The fill
// compares with exactly this value.
constexpr int kNoFmsKey = -1;

const std::vector<ErrorRun>& Runs() {
  // Built once, on the first call, and constant from then on; the references handed out stay valid
  // until the program ends. The labels are string literals, so the stored pointers need no owner.
  static const std::vector<ErrorRun> runs = {
      {kNoFmsKey, 0, 0x00000000u, {L"no_command_specific_errors"}},
      {0, 0, 0x80000000u, {L"OTHERS_LABEL"}},
      {1, 0, 0x80000055u, {L"FIELDBUSVFDSTATEOTHER_LABEL"}},
      {2, 0, 0x80000056u, {L"FIELDBUSAPPREFOTHER_LABEL", L"FIELDBUSAPPREFUNREACHABLE_LABEL"}},
      {3, 0, 0x80000058u,
       {L"FIELDBUSDEFINITIONOTHER_LABEL", L"FIELDBUSDEFINITIONOBJECTUNDEFINED_LABEL",
        L"FIELDBUSDEFINITIONATTRINCONSISTENT_LABEL", L"FIELDBUSDEFINITIONNAMEEXISTS_LABEL"}},
      {4, 0, 0x8000005Cu,
       {L"FIELDBUSRESOURCEOTHER_LABEL", L"FIELDBUSRESOURCEMEMORYUNAVAILABLE_LABEL",
        L"FIELDBUSRESOURCEOUTSTANDINGSESSIONEXCEEDED_LABEL", L"FIELDBUSRESOURCEMAXSESSIONSEXCEEDED_LABEL",
        L"FIELDBUSRESOURCEOBJCREATIONFAILURE_LABEL"}},
      {5, 0, 0x80000061u,
       {L"FIELDBUSSERVICEOTHER_LABEL", L"FIELDBUSSERVICEOBJSTATECONFLICT_LABEL", L"FIELDBUSSERVICEPDUSIZE_LABEL",
        L"FIELDBUSSERVICEOBJCONSTRAINTCONFLICT_LABEL", L"FIELDBUSSERVICEPARAMINCONSISTENT_LABEL",
        L"FIELDBUSSERVICEILLEGALPARAM_LABEL", L"FIELDBUSSERVICEUNSUPPORTEDSERVICE_LABEL",
        L"FIELDBUSSERVICEUNSUPPORTEDVERSION_LABEL", L"FIELDBUSSERVICEINVALIDOPTIONS_LABEL",
        L"FIELDBUSSERVICEUNSUPPORTEDPROTOCOL_LABEL", L"FIELDBUSSERVICERESERVED_LABEL",
        L"FIELDBUSSERVICEPARAMMISMATCH_LABEL", L"FIELDBUSSERVICEASSIGNALREADYMADE_LABEL",
        L"FIELDBUSSERVICEDEVICEREDUNDANCYSTATE_LABEL", L"FIELDBUSSERVICERESPONSETIMEOUT_LABEL",
        L"FIELDBUSSERVICEDUPLICATEPDTAG_LABEL"}},
      {6, 0, 0x80000071u,
       {L"FIELDBUSACCESSOTHER_LABEL", L"FIELDBUSACCESSOBJECTINVALIDATED_LABEL", L"FIELDBUSACCESSHARDWAREFAULT_LABEL",
        L"FIELDBUSACCESSOBJECTACCESSDENIED_LABEL", L"FIELDBUSACCESSINVALIDADDRESS_LABEL",
        L"FIELDBUSACCESSATTRINCONSISTENT_LABEL", L"FIELDBUSACCESSUNSUPPORTED_LABEL",
        L"FIELDBUSACCESSOBJECTNONEXISTENT_LABEL", L"FIELDBUSACCESSTYPECONFLICT_LABEL",
        L"FIELDBUSACCESSNAMEDACCESSUNSUPPORTED_LABEL", L"FIELDBUSACCESSELEMENTUNSUPPORTED_LABEL",
        L"FIELDBUSACCESSCONFIGACCESSALREADYOPEN_LABEL", L"FIELDBUSACCESSRESERVED_LABEL",
        L"FIELDBUSUNRECOGNIZEDFDAADDRESS_LABEL"}},
      {7, 0, 0x8000007Fu,
       {L"FIELDBUSODOTHER_LABEL", L"FIELDBUSODNAMELENGTHOVERFLOW_LABEL", L"FIELDBUSODOVERFLOW_LABEL",
        L"FIELDBUSODWRITEPROTECTED_LABEL", L"FIELDBUSODEXTENSIONLENGTHOVERFLOW_LABEL",
        L"FIELDBUSODDESCRIPTIONLENGTHOVERFLOW_LABEL", L"FIELDBUSODOPERATIONALPROBLEM_LABEL",
        L"FIELDBUSODHSETOH1NOTSUPPORTED_LABEL"}},
      // A lost connection reported by the communication server: the same code
      // the transaction manager uses for it.
      {7, 8, 0x80000027u, {L"FieldbusBadCommunicationError_Label"}},
      // Code 19 continues the run: the "no language string" error. The status
      // 0x800001D0 that follows it has a label but no FMS key.
      {7, 9, 0x800001C5u,
       {L"FieldbusBltinNoMemory_Label", L"FieldbusBltinVarNotFound_Label", L"FieldbusBltinBadID_Label",
        L"FieldbusBltinNoDataToSend_Label", L"FieldbusBltinWorngDataType_Label", L"FieldbusBltinNoRespCodes_Label",
        L"FieldbusBltinBadMethodID_Label", L"FieldbusBltinBufferTooSmall_Label",
        L"FieldbusBltinCanNotReadVariable_Label", L"FieldbusBltinInvalidPrompt_Label",
        L"FieldbusBltinNoLanguageString_Label"}},
      {kNoFmsKey, 0, 0x800001D0u, {L"FieldbusBltinDDSError_Label"}},
      {7, 20, 0x800001D1u,
       {L"FieldbusBltinFailResponseCode_Label", L"FieldbusBltinFailCommError_Label",
        L"FieldbusBltinNotImplemented_Label", L"FieldbusBltinBadItemType_Label", L"FieldbusBltinValueNotSet_Label"}},
      {8, 0, 0x80000087u, {L"FIELDBUSOTHEROTHER_LABEL"}},
      {9, 5, 0x80000088u, {L"FIELDBUSREJECTPDUSIZE_LABEL"}},
      {10, 0, 0x80000089u,
       {L"FIELDBUSH1OTHER_LABEL", L"FIELDBUSH1INSUFFICIENTRESOURCES_LABEL", L"FIELDBUSH1SENDINGQUEUEFULL_LABEL",
        L"FIELDBUSH1TIMEOUTBEFORETRANSMISSION_LABEL", L"FIELDBUSH1REASONUNSPECIFIED_LABEL",
        L"FIELDBUSH1FAILEDSET_PD_TAG_LABEL", L"FIELDBUSH1FAILEDWHO_HAS_PD_TAG_LABEL",
        L"FIELDBUSH1FAILEDSET_ADDR_LABEL", L"FIELDBUSH1FAILEDIDENTIFY_LABEL", L"FIELDBUSH1FAILEDENABLE_SM_OP_LABEL",
        L"FIELDBUSH1FAILEDCLEAR_ADDRESS_LABEL", L"FIELDBUSH1MULTIRESPONSEWHO_HAS_PD_TAG_LABEL",
        L"FIELDBUSH1NOTMATCHPD_TAGANDWHO_HAS_PD_TAG_LABEL", L"FIELDBUSH1NOTMATCHPD_TAGANDIDENTIFY_LABEL",
        L"FIELDBUSH1NOTMATCHDEV_IDANDIDENTIFY_LABEL", L"FIELDBUSH1REMOTEERRORINVALIDSTATE_LABEL",
        L"FIELDBUSH1REMOTEERRORPDTAG_LABEL", L"FIELDBUSH1REMOTEERRORDEVID_LABEL", L"FIELDBUSH1REMOTEERRORSMIB_LABEL",
        L"FIELDBUSH1REMOTEERRORSTARTINGSM_LABEL"}},
      {11, 0, 0x8000009Du,
       {L"FIELDBUSFMSOTHER_LABEL", L"FIELDBUSFMSMAXFMSPDUSIZEINSUFFICIENT_LABEL",
        L"FIELDBUSFMSFEATURENOTSUPPORTED_LABEL", L"FIELDBUSFMSVERSIONODINCOMPATIBLE_LABEL",
        L"FIELDBUSFMSUSERINITIATEDENIED_LABEL", L"FIELDBUSFMSPASSWORDERROR_LABEL",
        L"FIELDBUSFMSPROFILENUMBERINCOMPATIBLE_LABEL"}},
      {kNoFmsKey, 0, 0x80000152u, {L"BadSimulationFileAccessDenied_Label"}},
  };
  return runs;
}

}  // namespace

// Adds one entry for each code of a run. For example, class 5 with code 6 has the key 5 * 256 + 6
// = 1286 and gets the status 0x80000061 + 6 = 0x80000067. An entry already in the table under the
// same key is overwritten; others stay.
void FillFmsErrorStatusCodes(FmsErrorStatusCodes& table) {
  for (const ErrorRun& run : Runs()) {
    // Without this skip, -1 would be masked to class 255, and the runs without a class would all
    // write to the key 65280.
    if (run.errorClass == kNoFmsKey) continue;
    for (std::uint32_t i = 0; i < run.labels.size(); ++i) {
      table[FmsErrorKey(static_cast<std::uint32_t>(run.errorClass), run.firstCode + i)] =
          DtmLib::StatusCode(run.firstStatus + i);
    }
  }
}

// Takes in the runs without a class too, since a status needs no FMS key to have a text.
void FillProtocolErrorDescriptions(ProtocolErrorDescriptions& table) {
  for (const ErrorRun& run : Runs()) {
    std::uint32_t status = run.firstStatus;
    for (const wchar_t* label : run.labels) table[DtmLib::StatusCode(status++)] = label;
  }
}

// The entry for class 0, code 0 holds 0x80000000 as well, so the result alone does not tell an
// unknown key from that error.
DtmLib::StatusCode LookupFmsErrorStatusCode(const FmsErrorStatusCodes& table, std::uint32_t key) {
  const auto entry = table.find(key);
  return entry == table.end() ? DtmLib::Status::kGeneralFailure : entry->second;
}

// Searches with find rather than the index operator, which would need a table it can change and
// would insert an empty label for each unknown status.
std::wstring LookupProtocolErrorLabel(const ProtocolErrorDescriptions& table, DtmLib::StatusCode status) {
  const auto entry = table.find(status);
  return entry == table.end() ? std::wstring() : entry->second;
}

}  // namespace FieldbusLib
