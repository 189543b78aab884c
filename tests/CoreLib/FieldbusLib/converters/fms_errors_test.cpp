// FMS error class and code -> status code -> label key.
#include <gtest/gtest.h>

#include "CoreLib/FieldbusLib/FmsErrors.h"

namespace {

using FieldbusLib::FmsErrorKey;

// Runs each pair through both tables in turn: class and code make a key, the key finds a status,
// and the status finds a label. A pair the first table lacks, such as 9/0, comes out as 0x80000000
// with OTHERS_LABEL.
TEST(FmsErrors, ClassAndCodeMapToTheirStatusAndLabel) {
  FieldbusLib::FmsErrorStatusCodes codes;
  FieldbusLib::ProtocolErrorDescriptions labels;
  FieldbusLib::FillFmsErrorStatusCodes(codes);
  FieldbusLib::FillProtocolErrorDescriptions(labels);
  const struct {
    // Held wider than a byte so that a class above 255 can be given: 262 is 0x106, whose low 8
    // bits are 6, so it has to end at the same status as 6/5.
    std::uint32_t errorClass;
    std::uint32_t errorCode;
    std::uint32_t status;
    const wchar_t* label;
  } cases[] = {
      {0, 0, 0x80000000u, L"OTHERS_LABEL"},
      {1, 0, 0x80000055u, L"FIELDBUSVFDSTATEOTHER_LABEL"},
      {3, 3, 0x8000005Bu, L"FIELDBUSDEFINITIONNAMEEXISTS_LABEL"},
      {5, 15, 0x80000070u, L"FIELDBUSSERVICEDUPLICATEPDTAG_LABEL"},
      {6, 5, 0x80000076u, L"FIELDBUSACCESSATTRINCONSISTENT_LABEL"},
      {262, 5, 0x80000076u, L"FIELDBUSACCESSATTRINCONSISTENT_LABEL"},  // only the low 8 bits count
      {6, 7, 0x80000078u, L"FIELDBUSACCESSOBJECTNONEXISTENT_LABEL"},
      {6, 13, 0x8000007Eu, L"FIELDBUSUNRECOGNIZEDFDAADDRESS_LABEL"},
      {7, 7, 0x80000086u, L"FIELDBUSODHSETOH1NOTSUPPORTED_LABEL"},
      {7, 8, 0x80000027u, L"FieldbusBadCommunicationError_Label"},
      {7, 9, 0x800001C5u, L"FieldbusBltinNoMemory_Label"},
      {7, 18, 0x800001CEu, L"FieldbusBltinInvalidPrompt_Label"},
      {7, 19, 0x800001CFu, L"FieldbusBltinNoLanguageString_Label"},
      {7, 20, 0x800001D1u, L"FieldbusBltinFailResponseCode_Label"},
      {7, 24, 0x800001D5u, L"FieldbusBltinValueNotSet_Label"},
      {8, 0, 0x80000087u, L"FIELDBUSOTHEROTHER_LABEL"},
      {9, 5, 0x80000088u, L"FIELDBUSREJECTPDUSIZE_LABEL"},
      {9, 0, 0x80000000u, L"OTHERS_LABEL"},
      {10, 19, 0x8000009Cu, L"FIELDBUSH1REMOTEERRORSTARTINGSM_LABEL"},
      {11, 6, 0x800000A3u, L"FIELDBUSFMSPROFILENUMBERINCOMPATIBLE_LABEL"},
      {11, 7, 0x80000000u, L"OTHERS_LABEL"},
      {7, 25, 0x80000000u, L"OTHERS_LABEL"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.errorClass) + "/" + std::to_string(c.errorCode));
    const DtmLib::StatusCode status = FieldbusLib::LookupFmsErrorStatusCode(codes, FmsErrorKey(c.errorClass, c.errorCode));
    EXPECT_EQ(static_cast<std::uint32_t>(status), c.status);
    EXPECT_EQ(FieldbusLib::LookupProtocolErrorLabel(labels, status), c.label);
  }
  // Counted after the loop, so an entry made by looking up a missing pair would show here, as
  // would one added to or dropped from the fill function.
  EXPECT_EQ(codes.size(), 97u);
  EXPECT_FALSE(codes.count(FmsErrorKey(9, 0)));  // the lookup enters nothing
}

TEST(FmsErrors, LabelTableAlsoNamesStatusCodesWithoutAnFmsKey) {
  FieldbusLib::FmsErrorStatusCodes codes;
  FieldbusLib::ProtocolErrorDescriptions labels;
  FieldbusLib::FillFmsErrorStatusCodes(codes);
  FieldbusLib::FillProtocolErrorDescriptions(labels);
  // Labels are kept by status, not by class and code, so this table's size is pinned on its own.
  EXPECT_EQ(labels.size(), 100u);
  EXPECT_EQ(FieldbusLib::LookupProtocolErrorLabel(labels, 0), L"no_command_specific_errors");
  EXPECT_EQ(FieldbusLib::LookupProtocolErrorLabel(labels, DtmLib::StatusCode(0x800001D0u)),
            L"FieldbusBltinDDSError_Label");
  EXPECT_EQ(FieldbusLib::LookupProtocolErrorLabel(labels, DtmLib::StatusCode(0x80000152u)),
            L"BadSimulationFileAccessDenied_Label");
  // A status without a label gives an empty text, not OTHERS_LABEL; the loop below relies on that
  // to notice a missing one.
  EXPECT_EQ(FieldbusLib::LookupProtocolErrorLabel(labels, DtmLib::StatusCode(0x80000001u)), L"");
  // Every status an FMS error can yield has a text.
  for (const auto& [key, status] : codes) {
    // The key is streamed in hex so that a failure names the entry whose status has no label.
    EXPECT_FALSE(FieldbusLib::LookupProtocolErrorLabel(labels, status).empty()) << std::hex << key;
  }
}

}  // namespace
