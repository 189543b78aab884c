/*
 * Turns one data gauge element of the configuration into a definition object. The descriptor lets
 * the class be created from its name; ParseXML then lets the base class read the node and copies
 * the range, limit and colour attributes into text fields.
 */
#include "CoreLib/DtmLib/Configuration/DtmDataGaugeDefinition.h"

#include "CoreLib/DtmLib/BlockEntryLog.h"

namespace DtmLib {

DTM_IMPLEMENT_DYNCREATE(DtmDataGaugeDefinition, ConfigurationElementDefinition);

void DtmDataGaugeDefinition::ParseXML(const XmlNode& node) {
  BlockEntryLog trace("DtmDataGaugeDefinition::ParseXML");
  // Must come first: GetAttribute is not handed the node, so it depends on what the base parse
  // took from it.
  ConfigurationElementDefinition::ParseXML(node);
  lowerRange_ = GetAttribute(L"lowerRange");
  upperRange_ = GetAttribute(L"uowerRange");
  highLimit_ = GetAttribute(L"highLimit");
  lowLimit_ = GetAttribute(L"lowLimit");
  highHighLimit_ = GetAttribute(L"highHighLimit");
  lowLowLimit_ = GetAttribute(L"lowLowLimit");
  highLimitColor_ = GetAttribute(L"highLimitColor");
  lowLimitColor_ = GetAttribute(L"lowLimitColor");
  highHighLimitColor_ = GetAttribute(L"highHighLimitColor");
  lowLowLimitColor_ = GetAttribute(L"lowLowLimitColor");
}

}  // namespace DtmLib
