// Fuzzes the configuration loader: the bytes are written to a file that
// DtmLib::DtmConfiguration loads into its definition tree (every element class
// of the table parses its attributes), then the whole-file lookups run and the
// tree is walked with the name lookups the readers use.
//
// The same file is then loaded through the element map of the fieldbus
// configuration (FieldbusLib::FieldbusConfiguration: commands, transactions,
// parameters), whose item lookups run for every parameter of the tree. At
// start-up the real data/FieldbusConfiguration.xml must load that way.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "CoreLib/DtmLib/Configuration/DtmConfiguration.h"
#include "CoreLib/FieldbusLib/FieldbusConfiguration.h"
#include "fuzz/fuzz_support.h"
#include "platform/com/bstr.h"
#include "platform/log.h"
#include "platform/xml/dom.h"

namespace {

const fuzz::InputFile& Input() {
  static const fuzz::InputFile file;
  return file;
}

// Looks every element up again by its own name, as the readers of the tree do.
void Walk(const DtmLib::ConfigurationElementDefinition& element, int depth) {
  if (depth > 64) return;
  for (DtmLib::ConfigurationElementDefinition* child : element.GetChildren()) {
    (void)element.GetChildElement(child->GetName());
    (void)element.GetChildList(child->GetName());
    Walk(*child, depth + 1);
  }
}

// The callers parse the texts of GetSectionXml and GetSectionElementXml again;
// a text that does not load is a fault of the loader or of the serialiser.
void RequireWellFormed(const com::Bstr& xml) {
  xml::Document doc;
  if (doc.loadXML(xml.str())) return;
  std::fprintf(stderr, "section text does not load again: %s\n%s\n", platform::Narrow(doc.parseError().reason).c_str(),
               platform::Narrow(xml.str()).c_str());
  std::abort();
}

// Asks the fieldbus lookups for every parameter name of the tree (and each
// command's definition for its own name).
void LookUpParameters(const FieldbusLib::FieldbusConfiguration& config, const DtmLib::ConfigurationElementDefinition& element,
                      int depth) {
  if (depth > 64) return;
  for (DtmLib::ConfigurationElementDefinition* child : element.GetChildren()) {
    if (dynamic_cast<DtmLib::ParameterDefinition*>(child) != nullptr) {
      FieldbusLib::FieldbusCommandDefinition* read = config.GetReadCommandDefinition(child->GetName());
      FieldbusLib::FieldbusCommandDefinition* write = config.GetWriteCommandDefinition(child->GetName());
      for (FieldbusLib::FieldbusCommandDefinition* command : {read, write}) {
        if (command == nullptr) continue;
        // Each number on its own: a field holds any 32-bit number the file
        // gives (2147483647 for a longer one), so no sum of them is defined.
        (void)command->GetIndex();
        (void)command->GetSubIndex();
        (void)command->GetOperation();
      }
    }
    LookUpParameters(config, *child, depth + 1);
  }
}

void LoadFieldbusConfiguration(const std::string& path) {
  FieldbusLib::FieldbusConfiguration config;
  config.InitializeElementMap();
  if (FAILED(config.LoadConfiguration(platform::Widen(path)))) return;
  config.Initialize();
  Walk(config, 0);
  LookUpParameters(config, config, 0);
  com::Bstr xml;
  if (SUCCEEDED(config.GetSectionXml(L"commandSection", xml.Out()))) RequireWellFormed(xml);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::SilenceLogging();
  (void)Input();
  FieldbusLib::FieldbusConfiguration real;
  real.InitializeElementMap();
  if (FAILED(real.LoadConfiguration(platform::Widen(DTM_SOURCE_DIR "/data/FieldbusConfiguration.xml")))) {
    std::fprintf(stderr, "data/FieldbusConfiguration.xml does not load through its element map\n");
    std::abort();
  }
  real.Initialize();
  LookUpParameters(real, real, 0);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string path = Input().Write("DtmConfiguration.xml", data, size).string();
  auto config = std::make_shared<DtmLib::DtmConfiguration>();
  config->InitializeElementMap();
  if (FAILED(config->LoadConfiguration(platform::Widen(path)))) return 0;

  Walk(*config, 0);
  for (const wchar_t* section : {L"dataItemSection", L"enumerationSection", L"screenSection", L"useCaseSection",
                                 L"navigationSection", L"moduleSection"}) {
    com::Bstr xml;
    if (SUCCEEDED(config->GetSectionXml(section, xml.Out()))) RequireWellFormed(xml);
    const DtmLib::ConfigurationElementDefinition* found = config->GetChildElement(section);
    if (found == nullptr || found->GetChildren().empty()) continue;
    const std::wstring first = found->GetChildren()[0]->GetName();
    com::Bstr elementXml;
    if (SUCCEEDED(config->GetSectionElementXml(section, first.c_str(), elementXml.Out()))) {
      RequireWellFormed(elementXml);
    }
  }
  (void)config->GetUseCaseNameByID(L"101");
  config.reset();

  LoadFieldbusConfiguration(path);
  return 0;
}
