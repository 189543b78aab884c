// Data gauges ("dtmDataGauge" of "dtmDataGaugeSection").
#pragma once

#include "CoreLib/DtmLib/Configuration/ConfigurationElementDefinition.h"

namespace DtmLib {

// Holds the ranges, limits and colours as the text written in the configuration. Nothing here
// converts or checks that text, so a caller that needs a number has to parse it and cope with text
// that is not one.
class DtmDataGaugeDefinition : public ConfigurationElementDefinition {
  DTM_DECLARE_DYNAMIC_CLASS()

 public:
  // Fills the fields below; before it has run, the getters return empty strings.
  void ParseXML(const XmlNode& node) override;
  // This getter and those below return references into the definition, so they must not be used
  // after it is destroyed.
  const std::wstring& GetLowerRange() const { return lowerRange_; }
  // Read from the attribute "uowerRange", as the file format spells it.
  const std::wstring& GetUpperRange() const { return upperRange_; }
  const std::wstring& GetHighLimit() const { return highLimit_; }
  const std::wstring& GetLowLimit() const { return lowLimit_; }
  const std::wstring& GetHighHighLimit() const { return highHighLimit_; }
  const std::wstring& GetLowLowLimit() const { return lowLowLimit_; }
  const std::wstring& GetHighLimitColor() const { return highLimitColor_; }
  const std::wstring& GetLowLimitColor() const { return lowLimitColor_; }
  const std::wstring& GetHighHighLimitColor() const { return highHighLimitColor_; }
  const std::wstring& GetLowLowLimitColor() const { return lowLowLimitColor_; }

 private:
  std::wstring lowerRange_;
  std::wstring upperRange_;
  std::wstring highLimit_;
  std::wstring lowLimit_;
  std::wstring highHighLimit_;
  std::wstring lowLowLimit_;
  std::wstring highLimitColor_;
  std::wstring lowLimitColor_;
  std::wstring highHighLimitColor_;
  std::wstring lowLowLimitColor_;
};

}  // namespace DtmLib
