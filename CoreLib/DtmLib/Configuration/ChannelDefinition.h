// Channel descriptions ("channel" of "channelSection") and channel modules
// ("channelModule" with "option" entries holding "channelElement" entries).
#pragma once

#include <vector>

#include "CoreLib/DtmLib/Configuration/ConfigurationElementDefinition.h"

namespace DtmLib {

class ChannelDefinition : public ConfigurationElementDefinition {
  DTM_DECLARE_DYNAMIC_CLASS()

 public:
  void ParseXML(const XmlNode& node) override;

  const std::wstring& GetDataType() const { return dataType_; }
  const std::wstring& GetChannelType() const { return channelType_; }
  std::int16_t GetSlot() const { return slot_; }
  std::int16_t GetIndex() const { return index_; }
  std::int16_t GetBitPosition() const { return bitPosition_; }
  std::int16_t GetBitLength() const { return bitLength_; }
  std::int16_t GetByteCount() const { return byteCount_; }
  bool IsProtected() const { return protected_; }
  std::int16_t GetApi() const { return api_; }
  std::int16_t GetCommandNumber() const { return commandNumber_; }
  const std::wstring& GetOperation() const { return operation_; }

 private:
  std::wstring dataType_;
  std::wstring channelType_;
  std::int16_t slot_ = 0;
  std::int16_t index_ = 0;
  std::int16_t bitPosition_ = 0;
  std::int16_t bitLength_ = 0;
  std::int16_t byteCount_ = 0;
  bool protected_ = false;
  std::int16_t api_ = 0;
  std::int16_t commandNumber_ = 0;
  std::wstring operation_;
};

class ChannelModuleOptionDefinition;

class ChannelModuleDefinition : public ConfigurationElementDefinition {
  DTM_DECLARE_DYNAMIC_CLASS()

 public:
  // The option child of that name, or null.
  ChannelModuleOptionDefinition* GetOption(const std::wstring& optionName) const;
  // Appends the name of every child of the option, in document order; appends
  // nothing when the option does not exist. Always S_OK.
  HRESULT GetChannelCollection(const std::wstring& optionName, std::vector<std::wstring>& channels) const;
};

class ChannelModuleOptionDefinition : public ConfigurationElementDefinition {
  DTM_DECLARE_DYNAMIC_CLASS()
};

// Entry of an option; its name is a channel name.
class ChannelElementDefinition : public ConfigurationElementDefinition {
  DTM_DECLARE_DYNAMIC_CLASS()
};

}  // namespace DtmLib
