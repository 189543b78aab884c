// The reader of FieldbusConfiguration.xml: the commands that carry the data
// items over FMS (class name, read or write, object index and sub-index) and
// the parameters of their requests and replies. Built once while the DTM
// object initialises (frame thread), then only read by the data source and the
// commands (transaction manager's worker thread); no lock after loading.
#pragma once

#include <map>
#include <string>

#include "CoreLib/DtmLib/Configuration/CommandDefinition.h"
#include "CoreLib/DtmLib/Configuration/DtmConfiguration.h"
#include "CoreLib/DtmLib/NameMap.h"

namespace FieldbusLib {

// "command": a DtmLib command definition with the FMS object it addresses.
class FieldbusCommandDefinition : public DtmLib::CommandDefinition {
  DTM_DECLARE_DYNAMIC_CLASS()

 public:
  void ParseXML(const DtmLib::XmlNode& node) override;

  // The "index" and "subIndex" attributes (decimal; 0 when absent or not decimal).
  std::int32_t GetIndex() const { return _Index; }
  std::int32_t GetSubIndex() const { return _SubIndex; }

 private:
  std::int32_t _SubIndex = 0;
  std::int32_t _Index = 0;
};

class FieldbusConfiguration : public DtmLib::DtmConfiguration {
 public:
  FieldbusConfiguration();
  ~FieldbusConfiguration() override;

  // Loads the file (only the element names of this file are built); S_OK on success.
  HRESULT LoadConfiguration(const std::wstring& path) override;
  // Builds the item lookups from the loaded tree; call after a successful load.
  void Initialize() override;
  // Enters the six element classes of the file; replaces the DTM configuration's table.
  void InitializeElementMap() override;

  // The read command whose reply lists the item (the last such command in the
  // file), or null.
  FieldbusCommandDefinition* GetReadCommandDefinition(const std::wstring& itemName) const;
  // The command, read or write, whose request lists the item (the last in the
  // file), or null.
  FieldbusCommandDefinition* GetWriteCommandDefinition(const std::wstring& itemName) const;

 private:
  using ParamMap = DtmLib::NameMap<DtmLib::ParameterDefinition*>;

  // Enters every "param" of the `part` ("reply" or "request") children of the
  // command's transactions into `map`, pointing them at the command.
  static void CollectParameters(FieldbusCommandDefinition* command, const wchar_t* part, ParamMap& map);
  static FieldbusCommandDefinition* CommandOf(const ParamMap& map, const std::wstring& itemName);

  // Item name -> parameter; the element tree owns the parameters.
  ParamMap _ReadParamMap;
  ParamMap _WriteParamMap;
};

}  // namespace FieldbusLib
