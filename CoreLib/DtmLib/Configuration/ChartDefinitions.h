// Chart definitions: trends ("dtmTrend" with trend, range, limit and alert
// sources), wave-form trends and bar charts. Each field holds one attribute's text.
#pragma once

#include "CoreLib/DtmLib/Configuration/ConfigurationElementDefinition.h"

namespace DtmLib {

class TrendSourceDefinition;
class TrendRangeSourceDefinition;
class TrendLimitSourceDefinition;
class TrendAlertSourceDefinition;
class TrendWaveFormInitActionsDefinition;
class BarOneSourceDefinition;
class BarTwoSourceDefinition;

// One trend chart. Its sources are child elements rather than fields and are reached through the
// getters; the text fields stay empty until ParseXML has run.
class DtmTrendDefinition : public ConfigurationElementDefinition {
  DTM_DECLARE_DYNAMIC_CLASS()

 public:
  void ParseXML(const XmlNode& node) override;
  // The source getters return pointers to children this element owns, so they are valid only while
  // the child stays in the chart. Their type is the base class: a caller that needs the source's
  // fields has to check the class and cast.
  ConfigurationElementDefinition* GetTrendSource() const;
  ConfigurationElementDefinition* GetTrendRangeSource() const;
  ConfigurationElementDefinition* GetTrendLimitSource() const;
  ConfigurationElementDefinition* GetTrendAlertSource() const;

  // The range ends stay text, so a caller can tell an absent value (empty) from "0" but has to
  // convert the numbers itself.
  std::wstring xLabel, yLabel, lowerRange, upperRange;
};

class TrendSourceDefinition : public ConfigurationElementDefinition {
  DTM_DECLARE_DYNAMIC_CLASS()

 public:
  void ParseXML(const XmlNode& node) override;
  std::wstring label, color, itemName;
};

// Common shape of the band sources (range, limit, alert).
class TrendBandSourceDefinition : public ConfigurationElementDefinition {
  DTM_DECLARE_DYNAMIC_CLASS()

 public:
  void ParseXML(const XmlNode& node) override;
  // A band names two items, high and low, where TrendSourceDefinition names one.
  std::wstring label, color, itemNameHi, itemNameLow;
};

// Adds no data or parse; its own run-time class lets a class table map a tag to it and lets
// IsKindOf tell it from the other bands.
class TrendRangeSourceDefinition : public TrendBandSourceDefinition {
  DTM_DECLARE_DYNAMIC_CLASS()
};
class TrendLimitSourceDefinition : public TrendBandSourceDefinition {
  DTM_DECLARE_DYNAMIC_CLASS()
};
class TrendAlertSourceDefinition : public TrendBandSourceDefinition {
  DTM_DECLARE_DYNAMIC_CLASS()
};

class DtmWaveFormTrendDefinition : public ConfigurationElementDefinition {
  DTM_DECLARE_DYNAMIC_CLASS()

 public:
  void ParseXML(const XmlNode& node) override;
  ConfigurationElementDefinition* GetWaveFormInitActions() const;

  // The line colour sits on the chart itself, whereas DtmTrendDefinition has no colour field and
  // its sources carry one each.
  std::wstring xLabel, yLabel, lowerRange, upperRange, lineColor, title, xLabelUnit, yLabelUnit;
};

class TrendWaveFormInitActionsDefinition : public ConfigurationElementDefinition {
  DTM_DECLARE_DYNAMIC_CLASS()

 public:
  void ParseXML(const XmlNode& node) override;
  // Only the name is kept; this class neither resolves nor calls the function.
  std::wstring funcName;
};

class DtmBarChartDefinition : public ConfigurationElementDefinition {
  DTM_DECLARE_DYNAMIC_CLASS()

 public:
  void ParseXML(const XmlNode& node) override;
  ConfigurationElementDefinition* GetBarOneSource() const;
  ConfigurationElementDefinition* GetBarTwoSource() const;

  // Both bar colours belong to the chart, since BarSourceDefinition has no colour field.
  std::wstring xLabel, yLabel, lowerRange, upperRange, yLabelUnit, barOneLineColor, barTwoLineColor;
};

// Common shape of the two bar sources (one parse operation).
class BarSourceDefinition : public ConfigurationElementDefinition {
  DTM_DECLARE_DYNAMIC_CLASS()

 public:
  void ParseXML(const XmlNode& node) override;
  std::wstring label, itemName;
};

class BarOneSourceDefinition : public BarSourceDefinition {
  DTM_DECLARE_DYNAMIC_CLASS()
};
class BarTwoSourceDefinition : public BarSourceDefinition {
  DTM_DECLARE_DYNAMIC_CLASS()
};

}  // namespace DtmLib
