// The wave-form control (DTMWaveFormControl): one line through the X and Y
// arrays its host hands over whole, with the host's axis titles, chart title
// and X range; the line colour comes from the wave-form definition. Four
// option buttons choose the viewer's mouse mode; a zoomed view maps the
// viewer's view port onto the full ranges. It keeps no history.
//
// Home thread: the user-interface thread of the page; nothing is locked.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "controls/charts/ChartItemCore.h"
#include "controls/charts/ChartObject.h"
#include "controls/charts/TrendParts.h"

namespace controls {

class WaveFormCore : public HostedChartCore {
 public:
  WaveFormCore();
  ~WaveFormCore() override;

  // ---- IDtmWaveFormControl -------------------------------------------------------
  const std::wstring& XLabel() const { return xLabel_; }
  void PutXLabel(const std::wstring& text) { xLabel_ = text; }
  const std::wstring& YLabel() const { return yLabel_; }
  void PutYLabel(const std::wstring& text) { yLabel_ = text; }
  const std::wstring& Title() const { return title_; }
  void PutTitle(const std::wstring& text) { title_ = text; }
  void PutXUpper(const Variant& value) { xUpper_ = value; }
  void PutXLower(const Variant& value) { xLower_ = value; }
  // Copies of the arrays' elements (a missing array: nothing).
  void PutXValues(std::vector<Variant> values) { xValues_ = std::move(values); }
  void PutYValues(std::vector<Variant> values) { yValues_ = std::move(values); }
  IDispatch* TrendDataDef() const { return node_.get(); }
  void PutTrendDataDef(IDispatch* node);
  // Draws the arrays; an error is logged and leaves the picture shown.
  void DrawChart();

  // ---- what tests read -----------------------------------------------------------
  const std::wstring& LineColour() const { return lineColour_; }
  ChartViewerField& Viewer() { return *viewer_; }
  ChartButtons& Buttons() { return *buttons_; }
  const gfx::XYChart* LastChart() const { return lastChart_.get(); }
  std::pair<double, double> FullY() const { return {fullYMin_, fullYMax_}; }
  std::pair<double, double> FullX() const { return {fullXMin_, fullXMax_}; }

 protected:
  void StartWaveForm();
  void StopWaveForm();

 private:
  void ReadTrendNode();
  void Draw();
  void HomeClicked();

  std::wstring xLabel_, yLabel_, title_;
  Variant xLower_, xUpper_;
  std::optional<std::vector<Variant>> xValues_, yValues_;
  com::ComPtr<IDispatch> node_;
  std::wstring lineColour_;
  double fullXMin_ = 0, fullXMax_ = 0, fullYMin_ = 0, fullYMax_ = 0;
  bool zoomOut_ = false;
  gfx::ChartLibrary library_;
  ChartViewerField* viewer_ = nullptr;  // in frame_
  ChartButtons* buttons_ = nullptr;     // in frame_
  std::shared_ptr<gfx::XYChart> lastChart_;
};

class DTMWaveFormControl : public ChartControlObject<DTMWaveFormControl, WaveFormCore, IDtmWaveFormControl> {
  using Base = ChartControlObject<DTMWaveFormControl, WaveFormCore, IDtmWaveFormControl>;

 public:
  static constexpr IID kEventsIID{0x4A7C02E9, 0xD813, 0x4F60, {0xB5, 0x3A, 0x8E, 0x21, 0x6C, 0x94, 0x0F, 0xD7}};
  DTMWaveFormControl();

  // IDtmWaveFormControl
  HRESULT get_XLabel(BSTR* text) override { return ChartOut::Text(XLabel(), text); }
  HRESULT put_XLabel(BSTR text) override;
  HRESULT get_YLabel(BSTR* text) override { return ChartOut::Text(YLabel(), text); }
  HRESULT put_YLabel(BSTR text) override;
  HRESULT SetXUnit(VARIANT) override { return S_OK; }  // kept nowhere
  HRESULT SetYUnit(VARIANT) override { return S_OK; }
  HRESULT SetXUpperValue(VARIANT value) override;
  HRESULT SetXLowerValue(VARIANT value) override;
  HRESULT SetXAxisValues(SAFEARRAY** values) override;
  HRESULT SetYAxisValues(SAFEARRAY** values) override;
  HRESULT DrawChart() override;
  HRESULT get_TrendDataDef(IDispatch** node) override { return ChartOut::Object(TrendDataDef(), node); }
  HRESULT putref_TrendDataDef(IDispatch* node) override;
  HRESULT get_title(BSTR* text) override { return ChartOut::Text(Title(), text); }
  HRESULT put_title(BSTR text) override;

  static const DtmControls::MemberTable<DTMWaveFormControl>& Table();

 protected:
  DtmControls::UserControl& Host() override { return *this; }
  void Initialize() override { StartWaveForm(); }
  void ReadProperties(DtmControls::PropertyBag& bag) override { ReadFrameProperties(bag); }
  void WriteProperties(DtmControls::PropertyBag& bag) override { WriteFrameProperties(bag); }
  void Terminate() override { StopWaveForm(); }
};

}  // namespace controls
