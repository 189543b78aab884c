/*
 * Fills chart elements with the text of their attributes and finds their source children by name.
 * Each ParseXML runs the base parse first, because that stores the node GetAttribute reads, and
 * then copies its own attributes unconverted; an absent one leaves empty text. The trace lines
 * affect when children are built: ConfigurationParseWritesTrace covers the classes that parse
 * here, and an element with a descendant whose tag its class table maps to one of them builds its
 * children at once instead of deferring them.
 */
#include "CoreLib/DtmLib/Configuration/ChartDefinitions.h"

#include "CoreLib/DtmLib/BlockEntryLog.h"

namespace DtmLib {

DTM_IMPLEMENT_DYNCREATE(DtmTrendDefinition, ConfigurationElementDefinition);
DTM_IMPLEMENT_DYNCREATE(TrendSourceDefinition, ConfigurationElementDefinition);
DTM_IMPLEMENT_DYNAMIC(TrendBandSourceDefinition, ConfigurationElementDefinition);
DTM_IMPLEMENT_DYNCREATE(TrendRangeSourceDefinition, TrendBandSourceDefinition);
DTM_IMPLEMENT_DYNCREATE(TrendLimitSourceDefinition, TrendBandSourceDefinition);
DTM_IMPLEMENT_DYNCREATE(TrendAlertSourceDefinition, TrendBandSourceDefinition);
DTM_IMPLEMENT_DYNCREATE(DtmWaveFormTrendDefinition, ConfigurationElementDefinition);
DTM_IMPLEMENT_DYNCREATE(TrendWaveFormInitActionsDefinition, ConfigurationElementDefinition);
DTM_IMPLEMENT_DYNCREATE(DtmBarChartDefinition, ConfigurationElementDefinition);
DTM_IMPLEMENT_DYNAMIC(BarSourceDefinition, ConfigurationElementDefinition);
DTM_IMPLEMENT_DYNCREATE(BarOneSourceDefinition, BarSourceDefinition);
DTM_IMPLEMENT_DYNCREATE(BarTwoSourceDefinition, BarSourceDefinition);

void DtmTrendDefinition::ParseXML(const XmlNode& node) {
  BlockEntryLog trace("DtmTrendDefinition::ParseXML");
  // When the class table maps a source tag below this node to a traced class, this call also
  // parses the sources, so their trace lines follow this one and they are complete before the
  // labels below are set.
  ConfigurationElementDefinition::ParseXML(node);
  xLabel = GetAttribute(L"xLabel");
  yLabel = GetAttribute(L"yLabel");
  lowerRange = GetAttribute(L"lowerRange");
  upperRange = GetAttribute(L"upperRange");
}

ConfigurationElementDefinition* DtmTrendDefinition::GetTrendSource() const {
  BlockEntryLog trace("DtmTrendDefinition::GetTrendSource");
  // Children are filed under their "name" attribute and only without one under their tag, so a
  // trendSource element with name="a" is found as "a", not here. The child's class is not checked.
  return GetChildElement(L"trendSource");
}

ConfigurationElementDefinition* DtmTrendDefinition::GetTrendRangeSource() const {
  BlockEntryLog trace("DtmTrendDefinition::GetTrendRangeSource");
  return GetChildElement(L"rangeSource");
}

ConfigurationElementDefinition* DtmTrendDefinition::GetTrendLimitSource() const {
  BlockEntryLog trace("DtmTrendDefinition::GetTrendLimitSource");
  return GetChildElement(L"limitSource");
}

ConfigurationElementDefinition* DtmTrendDefinition::GetTrendAlertSource() const {
  BlockEntryLog trace("DtmTrendDefinition::GetTrendAlertSource");
  return GetChildElement(L"alertSource");
}

void TrendSourceDefinition::ParseXML(const XmlNode& node) {
  BlockEntryLog trace("TrendSourceDefinition::ParseXML");
  ConfigurationElementDefinition::ParseXML(node);
  // The base parse has already put this attribute into label_; the public field gets the same
  // text.
  label = GetAttribute(L"label");
  itemName = GetAttribute(L"itemName");
  color = GetAttribute(L"color");
}

// Serves the range, limit and alert sources alike, so the trace line shows this class name for all
// three. ConfigurationParseWritesTrace lists only this base and reaches the derived classes
// through IsDerivedFrom.
void TrendBandSourceDefinition::ParseXML(const XmlNode& node) {
  BlockEntryLog trace("TrendBandSourceDefinition::ParseXML");
  ConfigurationElementDefinition::ParseXML(node);
  label = GetAttribute(L"label");
  color = GetAttribute(L"color");
  itemNameHi = GetAttribute(L"itemNameHi");
  itemNameLow = GetAttribute(L"itemNameLow");
}

void DtmWaveFormTrendDefinition::ParseXML(const XmlNode& node) {
  BlockEntryLog trace("DtmWaveFormTrendDefinition::ParseXML");
  ConfigurationElementDefinition::ParseXML(node);
  xLabel = GetAttribute(L"xLabel");
  yLabel = GetAttribute(L"yLabel");
  lowerRange = GetAttribute(L"lowerRange");
  upperRange = GetAttribute(L"upperRange");
  lineColor = GetAttribute(L"lineColor");
  title = GetAttribute(L"title");
  xLabelUnit = GetAttribute(L"xLabelUnit");
  yLabelUnit = GetAttribute(L"yLabelUnit");
}

ConfigurationElementDefinition* DtmWaveFormTrendDefinition::GetWaveFormInitActions() const {
  BlockEntryLog trace("DtmWaveFormTrendDefinition::GetWaveFormInitActions");
  return GetChildElement(L"waveFormInitActions");
}

void TrendWaveFormInitActionsDefinition::ParseXML(const XmlNode& node) {
  BlockEntryLog trace("TrendWaveFormInitActionsDefinition::ParseXML");
  ConfigurationElementDefinition::ParseXML(node);
  // A repeated parse overwrites the earlier name, with empty text if the new node has no such
  // attribute.
  funcName = GetAttribute(L"funcName");
}

void DtmBarChartDefinition::ParseXML(const XmlNode& node) {
  BlockEntryLog trace("DtmBarChartDefinition::ParseXML");
  ConfigurationElementDefinition::ParseXML(node);
  xLabel = GetAttribute(L"xLabel");
  yLabel = GetAttribute(L"yLabel");
  barOneLineColor = GetAttribute(L"barOneLineColor");
  barTwoLineColor = GetAttribute(L"barTwoLineColor");
  lowerRange = GetAttribute(L"lowerRange");
  upperRange = GetAttribute(L"upperRange");
  yLabelUnit = GetAttribute(L"yLabelUnit");
}

ConfigurationElementDefinition* DtmBarChartDefinition::GetBarOneSource() const {
  BlockEntryLog trace("DtmBarChartDefinition::GetBarOneSource");
  // The two bars are told apart by child name alone; a child filed as "barOneSource" is returned
  // whatever its class.
  return GetChildElement(L"barOneSource");
}

ConfigurationElementDefinition* DtmBarChartDefinition::GetBarTwoSource() const {
  BlockEntryLog trace("DtmBarChartDefinition::GetBarTwoSource");
  return GetChildElement(L"barTwoSource");
}

void BarSourceDefinition::ParseXML(const XmlNode& node) {
  BlockEntryLog trace("BarSourceDefinition::ParseXML");
  // Stores the node before the reads below; both bar classes inherit this parse unchanged.
  ConfigurationElementDefinition::ParseXML(node);
  label = GetAttribute(L"label");
  itemName = GetAttribute(L"itemName");
}

}  // namespace DtmLib
