// Reading FieldbusConfiguration.xml: the element table, the command and
// parameter attributes, and the item -> command lookups.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "CoreLib/DtmLib/BlockEntryLog.h"
#include "CoreLib/FieldbusLib/FieldbusConfiguration.h"
#include "platform/log.h"
#include "tests/support/DtmLogCapture.h"

namespace {

using FieldbusLib::FieldbusCommandDefinition;
using FieldbusLib::FieldbusConfiguration;

std::wstring Fixture(const char* name) {
  return platform::Widen(std::string(DTM_SOURCE_DIR "/tests/CoreLib/FieldbusLib/fieldbusconfig/fixtures/") + name);
}

// Loads as the device DTM does: element table, load, and on success the lookups.
std::unique_ptr<FieldbusConfiguration> Load(const char* name, HRESULT* loadResult = nullptr) {
  auto configuration = std::make_unique<FieldbusConfiguration>();
  configuration->InitializeElementMap();
  const HRESULT hr = configuration->LoadConfiguration(Fixture(name));
  if (hr == S_OK) configuration->Initialize();
  if (loadResult) *loadResult = hr;
  return configuration;
}

std::wstring NameOf(const DtmLib::ConfigurationElementDefinition* element) {
  return element ? element->GetName() : L"(none)";
}

TEST(FieldbusConfiguration, ItemsFindTheCommandThatReadsAndTheOneThatWritesThem) {
  std::unique_ptr<FieldbusConfiguration> configuration = Load("FieldbusConfiguration.xml");
  const struct {
    const wchar_t* item;
    const wchar_t* readCommand;
    const wchar_t* writeCommand;
  } cases[] = {
      {L"rb_st_rev", L"ReadResourceStRev", L"WriteTagDesc"},
      {L"rb_mode", L"ReadResourceAll", L"(none)"},              // two replies: the later command wins
      {L"rb_request_only", L"(none)", L"ReadResourceStRev"},    // the request of a read command is written
      {L"rb_tag_desc", L"(none)", L"WriteTagDesc"},
      {L"write_reply_item", L"(none)", L"(none)"},              // a write command's reply reads nothing
      {L"case_item", L"(none)", L"(none)"},                     // "Read" is not "read": a write command
      {L"case_request", L"(none)", L"CaseDiffers"},
      {L"unnamed_first", L"command", L"(none)"},
      {L"unnamed_second", L"command", L"(none)"},
      {L"outside_item", L"(none)", L"(none)"},                  // a command outside the section
      {L"hidden_item", L"(none)", L"(none)"},                   // inside an unknown element
      {L"RB_ST_REV", L"(none)", L"(none)"},                     // names are exact
      {L"", L"(none)", L"(none)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(platform::Narrow(c.item));
    EXPECT_EQ(NameOf(configuration->GetReadCommandDefinition(c.item)), c.readCommand);
    EXPECT_EQ(NameOf(configuration->GetWriteCommandDefinition(c.item)), c.writeCommand);
  }
  // The two unnamed commands share the name but stay two definitions.
  EXPECT_NE(configuration->GetReadCommandDefinition(L"unnamed_first"),
            configuration->GetReadCommandDefinition(L"unnamed_second"));
  EXPECT_EQ(configuration->GetReadCommandDefinition(L"unnamed_second")->GetIndex(), 31);
}

TEST(FieldbusConfiguration, CommandsCarryTheirFmsObjectAndAttributes) {
  std::unique_ptr<FieldbusConfiguration> configuration = Load("FieldbusConfiguration.xml");
  const struct {
    const wchar_t* item;
    bool viaRead;
    const wchar_t* type;
    int operation;
    int index;
    int subIndex;
    const wchar_t* source;
    const wchar_t* processItemName;
  } cases[] = {
      {L"rb_st_rev", true, L"ReadCommand", 0, 1000, 0, L"", L""},
      {L"rb_mode", true, L"ReadCommand", 0, 1010, 3, L"Block", L""},             // leading blanks are skipped
      {L"rb_tag_desc", false, L"WriteCommand", 1, 0, 5, L"", L"tag_bits"},       // "0x10" is not decimal
      {L"case_request", false, L"ReadCommand", 1, 20, 0, L"", L""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(platform::Narrow(c.item));
    FieldbusCommandDefinition* command = c.viaRead ? configuration->GetReadCommandDefinition(c.item)
                                                   : configuration->GetWriteCommandDefinition(c.item);
    ASSERT_NE(command, nullptr);
    EXPECT_EQ(command->GetCommandType(), c.type);
    EXPECT_EQ(command->GetOperation(), c.operation);
    EXPECT_EQ(command->GetIndex(), c.index);
    EXPECT_EQ(command->GetSubIndex(), c.subIndex);
    EXPECT_EQ(command->GetSource(), c.source);
    EXPECT_EQ(command->GetProcessItemName(), c.processItemName);
  }
}

// A command's index and sub-index are 32-bit numbers read as the C run-time's
// wide text-to-int reads them: a number beyond 32 bits gives the largest or
// smallest one. Every command is built and serves its item, and nothing is
// logged as an error.
TEST(FieldbusConfiguration, ACommandKeepsItsIndexAndSubIndexAsTheTextToIntConversionGivesThem) {
  struct Case {
    const char* attributes;
    std::int32_t index;
    std::int32_t subIndex;
  };
  const Case cases[] = {
      {R"(index="40999999999999999999995" subIndex="4")", 2147483647, 4},
      {R"(index="65536" subIndex="256")", 65536, 256},
      {R"(index="-1" subIndex="-99999999999")", -1, -2147483647 - 1},
      {R"(index="65535" subIndex="255")", 65535, 255},
      {R"(index="0x10" subIndex=" 7 ")", 0, 7},
  };
  const std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("fieldbus_index_" + std::to_string(::getpid()) + ".xml");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.attributes);
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        << R"(<configuration><commandSection><command name="ReadOdd" operation="read" )" << c.attributes
        << R"(><transaction name="t"><reply><param name="odd_item" type="Float" length="4"/></reply></transaction>)"
        << R"(</command><command name="ReadGood" operation="read" index="1000" subIndex="2"><transaction name="t">)"
        << R"(<reply><param name="good_item" type="Float" length="4"/></reply></transaction></command>)"
        << R"(</commandSection></configuration>)";
    DtmLogCapture log;
    FieldbusConfiguration configuration;
    configuration.InitializeElementMap();
    ASSERT_EQ(configuration.LoadConfiguration(platform::Widen(file.string())), S_OK);
    configuration.Initialize();
    FieldbusCommandDefinition* good = configuration.GetReadCommandDefinition(L"good_item");
    ASSERT_NE(good, nullptr);
    EXPECT_EQ(good->GetIndex(), 1000);
    FieldbusCommandDefinition* odd = configuration.GetReadCommandDefinition(L"odd_item");
    ASSERT_NE(odd, nullptr);
    EXPECT_EQ(odd->GetIndex(), c.index);
    EXPECT_EQ(odd->GetSubIndex(), c.subIndex);
    EXPECT_EQ(log.At("ERROR"), std::vector<std::string>{});
  }
  std::filesystem::remove(file);
}

TEST(FieldbusConfiguration, ParametersKnowTheirCommandAndPlace) {
  std::unique_ptr<FieldbusConfiguration> configuration = Load("FieldbusConfiguration.xml");
  FieldbusCommandDefinition* command = configuration->GetReadCommandDefinition(L"rb_st_rev");
  ASSERT_NE(command, nullptr);
  const DtmLib::ConfigurationElementList* reply = command->GetReplyParameters();
  const DtmLib::ConfigurationElementList* request = command->GetRequestParameters();
  ASSERT_NE(reply, nullptr);
  ASSERT_NE(request, nullptr);
  ASSERT_EQ(reply->size(), 2u);
  ASSERT_EQ(request->size(), 1u);

  auto* stRev = dynamic_cast<DtmLib::ParameterDefinition*>((*reply)[0]);
  auto* mode = dynamic_cast<DtmLib::ParameterDefinition*>((*reply)[1]);
  ASSERT_NE(stRev, nullptr);
  ASSERT_NE(mode, nullptr);
  EXPECT_EQ(stRev->GetName(), L"rb_st_rev");
  EXPECT_EQ(stRev->GetDataType(), L"UInt16");
  EXPECT_EQ(stRev->GetLength(), 2);
  EXPECT_EQ(stRev->GetSource(), L"Device");  // the default
  EXPECT_EQ(stRev->GetCommand(), command);
  EXPECT_EQ(mode->GetSource(), L"Application");
  EXPECT_EQ(mode->GetPosition(), 2);
  EXPECT_EQ(mode->GetBitMask(), 12);
  EXPECT_EQ(mode->GetProcessItemName(), L"rb_mode_target");
  EXPECT_EQ(mode->GetFormat(), L"%d");
  // rb_mode is read by the later command, but each parameter points at the command that lists it.
  EXPECT_EQ(mode->GetCommand(), command);
  EXPECT_EQ(dynamic_cast<DtmLib::ParameterDefinition*>((*request)[0])->GetCommand(), command);
}

TEST(FieldbusConfiguration, OnlyTheSixElementsOfTheFileAreBuilt) {
  std::unique_ptr<FieldbusConfiguration> configuration = Load("FieldbusConfiguration.xml");
  EXPECT_EQ(configuration->GetChildElement(L"dataItemSection"), nullptr);
  // A command outside the section is built but serves no lookup.
  EXPECT_NE(dynamic_cast<FieldbusCommandDefinition*>(configuration->GetChildElement(L"OutsideSection")), nullptr);
  DtmLib::ConfigurationElementDefinition* section = configuration->GetChildElement(L"commandSection");
  ASSERT_NE(section, nullptr);
  EXPECT_EQ(section->GetChildElement(L"note"), nullptr);
  EXPECT_EQ(section->GetChildElement(L"InsideUnknown"), nullptr);
  EXPECT_EQ(section->GetChildren().size(), 6u);
  // The command class is creatable by its bare name, as the element table uses it.
  EXPECT_EQ(FieldbusCommandDefinition::kClass.Name(), "FieldbusCommandDefinition");
  EXPECT_TRUE(FieldbusCommandDefinition::kClass.IsDerivedFrom(&DtmLib::CommandDefinition::kClass));
  EXPECT_NE(dynamic_cast<FieldbusCommandDefinition*>(FieldbusCommandDefinition::kClass.CreateObject().get()), nullptr);
}

TEST(FieldbusConfiguration, FilesWithoutUsableCommandsAnswerNoLookup) {
  const struct {
    const char* file;
    bool loads;
  } cases[] = {
      {"OtherSectionName.xml", true},  // the section is found by its name
      {"Broken.xml", false},
      {"Missing.xml", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    DtmLogCapture log;
    HRESULT hr = S_OK;
    std::unique_ptr<FieldbusConfiguration> configuration = Load(c.file, &hr);
    EXPECT_EQ(hr == S_OK, c.loads);
    log.Clear();
    EXPECT_EQ(configuration->GetReadCommandDefinition(L"item_a"), nullptr);
    EXPECT_EQ(configuration->GetWriteCommandDefinition(L"item_a"), nullptr);
    EXPECT_FALSE(log.At("DEBUG", "FieldbusConfiguration::GetReadCommandDefinition _ReadParamMap Null").empty());
  }
}

TEST(FieldbusConfiguration, ALaterLoadReplacesTheLookups) {
  std::unique_ptr<FieldbusConfiguration> configuration = Load("FieldbusConfiguration.xml");
  ASSERT_NE(configuration->GetReadCommandDefinition(L"rb_st_rev"), nullptr);
  ASSERT_EQ(configuration->LoadConfiguration(Fixture("OtherSectionName.xml")), S_OK);
  // The old tree is gone; its lookups must not point into it.
  EXPECT_EQ(configuration->GetReadCommandDefinition(L"rb_st_rev"), nullptr);
  EXPECT_EQ(configuration->GetWriteCommandDefinition(L"rb_st_rev"), nullptr);
  configuration->Initialize();
  EXPECT_EQ(configuration->GetReadCommandDefinition(L"rb_st_rev"), nullptr);
}

}  // namespace
