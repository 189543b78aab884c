// A test double of the controls a page binds: one object that can answer any
// subset of the control contract (value control, enumeration, edit format,
// subscription gauge, trend, wave form, bar chart), chosen at construction,
// and that records every call the page makes on it.
//
//   auto label = FakePageControl::Make(L"pv_primary", FakePageControl::kDataControl | FakePageControl::kEnumeration);
//   label->hot = VARIANT_TRUE;          // the user is editing
//   label->Count(L"SetDeviceValue");    // calls of one member
//
// Enumeration nodes are evaluated as a control does: each entry whose trimmed
// includeIf is not empty asks the DTM object's EvaluateExpression; entries it
// answers false for, and entries without both name and code, are left out.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "CoreLib/DtmLib/Gui/PageControls.h"
#include "interfaces/DtmControls.h"
#include "interfaces/GenericDtm.h"
#include "platform/com/bstr.h"
#include "platform/com/safearray.h"
#include "platform/com/variant.h"
#include "tests/support/DispatchObject.h"

// Holds a page-visible control as plain public fields: a test sets them before the page runs and
// inspects them afterwards. The class implements the whole contract, and QueryInterface narrows it
// to the interfaces whose bits are in answers_. Calls worth counting go through Record into one
// ordered list, while numeric chart puts go through Put, which also stores the value under a key
// that Get reads back. Data item, enumeration, gauge and chart definitions arrive as dispatch
// objects and are unwrapped to XML nodes. genericDtm has to be set, by Init or put_GenericDtm,
// before an enumeration node arrives, or the conditions of its entries are not evaluated.
class FakePageControl
    : public test_support::DispatchObject<IDtmControl, IDTMDataControl, IDTMEnumeration, IDTMControlFormatter,
                                          IDtmDataSubscriptionControl, IDtmDataSubscriptionControlRange,
                                          IDtmTrendControl, IDtmWaveFormControl, IDtmBarChartControl> {
 public:
  // One bit per interface, so subsets combine with |: kDataControl | kEnumeration is 2 | 4 = 6,
  // and Make turns that into 7 by adding kDtmControl. A bit takes effect through its row in the
  // QueryInterface table; an interface without a row there is not filtered.
  enum Answers : unsigned {
    kDtmControl = 1u << 0,
    kDataControl = 1u << 1,
    kEnumeration = 1u << 2,
    kFormatter = 1u << 3,
    kSubscription = 1u << 4,
    kGaugeRange = 1u << 5,
    kTrend = 1u << 6,
    kWaveForm = 1u << 7,
    kBarChart = 1u << 8,
  };

  // `answers` always includes kDtmControl unless `withoutDtmControl`.
  static com::ComPtr<FakePageControl> Make(std::wstring name, unsigned answers, bool withoutDtmControl = false) {
    auto control = com::MakeObject<FakePageControl>();
    control->name = std::move(name);
    // withoutDtmControl adds no bit but removes none either, so a caller that passes kDtmControl
    // in answers still gets it.
    control->answers_ = withoutDtmControl ? answers : (answers | kDtmControl);
    return control;
  }

  // ---- what the page did ----
  struct Call {
    // Members recorded directly use their C++ name, such as "put_Enable". Those that go through
    // Put use the bare key, so the page's put_ItemValue is counted under "ItemValue" and SetXUnit
    // under "XUnit".
    std::wstring member;
    std::wstring text;  // the argument as text (empty when none)
  };
  // Order is kept across members, so a test can check that one call came before another. Getters
  // and plain setters such as put_Value and put_DataMode add nothing here.
  std::vector<Call> calls;
  int Count(const std::wstring& member) const {
    int n = 0;
    for (const Call& call : calls) n += call.member == member;
    return n;
  }
  std::wstring LastText(const std::wstring& member) const {
    // Searches from the end to find the latest call. The "(never)" answer keeps a missing call
    // apart from one recorded without text, such as DrawChart, which gives an empty string.
    for (auto it = calls.rbegin(); it != calls.rend(); ++it)
      if (it->member == member) return it->text;
    return L"(never)";
  }

  // ---- state the page reads or sets ----
  std::wstring name;
  DtmDataMode dataMode = DtmDataModeBoth;
  VARIANT_BOOL enable = VARIANT_TRUE;
  VARIANT_BOOL visible = VARIANT_TRUE;
  VARIANT_BOOL hot = VARIANT_FALSE;
  VARIANT_BOOL active = VARIANT_TRUE;
  VARIANT_BOOL canSubscribe = VARIANT_TRUE;
  DtmValueSource source = DtmValueSourceDevice;
  DtmAccess access = DtmAccessReadWrite;
  com::Variant value;          // what the control shows
  com::Variant previousValue;  // the last value set from outside
  LONG mode = 0;
  std::wstring modeText;
  std::wstring editFormat;
  com::ComPtr<IGenericDtm> genericDtm;
  // Not owned: put_DtmContainer stores the pointer without adding a reference, so the container
  // must outlive its use here or be replaced by null.
  IDtmContainerControl* container = nullptr;
  // Any value other than S_OK, success codes included, makes Init leave genericDtm as it was.
  HRESULT initResult = S_OK;
  // A failure code makes SetDeviceValue return it without storing the value; the call is still
  // recorded and the hook still runs.
  HRESULT setDeviceValueResult = S_OK;
  std::function<void()> onSetDeviceValue;  // runs inside SetDeviceValue
  xml::Node dataItemNode;
  xml::Node gaugeNode;
  // Shared by the trend and bar chart definitions, so whichever was put last is the one found
  // here.
  xml::Node chartNode;
  // Codes of the enumeration entries the control lists, from the last node it was given.
  std::vector<std::wstring> enumCodes;
  // Keeps growing over the life of the control, whereas enumCodes starts afresh with each node.
  int enumNodesReceived = 0;
  std::vector<std::wstring> subscriptionItems;  // what get_SubscriptionItems answers
  std::vector<std::pair<std::wstring, std::wstring>> subscriptionUpdates;  // (item, value text)
  std::map<std::wstring, com::Variant> chartValues;  // trend / bar-chart puts by member
  std::wstring xLabel, yLabel, title, barOneLabel, barTwoLabel;
  std::vector<std::wstring> xAxis, yAxis, bars;

  // ---- IDtmControl ----
  HRESULT Init(IGenericDtm* dtm) override {
    Record(L"Init");
    if (initResult == S_OK) genericDtm = dtm;
    return initResult;
  }
  HRESULT get_GenericDtm(IGenericDtm** dtm) override {
    *dtm = genericDtm.get();
    // A COM out pointer carries a reference that the caller releases; without AddRef that release
    // would take away the one genericDtm holds.
    if (*dtm) (*dtm)->AddRef();
    return S_OK;
  }
  HRESULT put_GenericDtm(IGenericDtm* dtm) override {
    genericDtm = dtm;
    return S_OK;
  }
  HRESULT get_DtmContainer(IDtmContainerControl** out) override {
    *out = container;
    if (*out) (*out)->AddRef();
    return S_OK;
  }
  HRESULT put_DtmContainer(IDtmContainerControl* value) override {
    Record(L"put_DtmContainer");
    container = value;
    return S_OK;
  }
  HRESULT get_DataMode(DtmDataMode* out) override {
    *out = dataMode;
    return S_OK;
  }
  HRESULT put_DataMode(DtmDataMode value) override {
    dataMode = value;
    return S_OK;
  }
  HRESULT get_Name(BSTR* out) override {
    *out = com::AllocBstr(name);
    return S_OK;
  }
  HRESULT put_Name(BSTR value) override {
    name = com::BstrToWString(value);
    Record(L"put_Name", name);
    return S_OK;
  }
  HRESULT get_Enable(VARIANT_BOOL* out) override {
    *out = enable;
    return S_OK;
  }
  HRESULT put_Enable(VARIANT_BOOL value) override {
    enable = value;
    // VARIANT_TRUE is -1, so enabling is recorded as "-1" and disabling as "0". put_Visible and
    // put_Hot record in the same way.
    Record(L"put_Enable", std::to_wstring(value));
    return S_OK;
  }
  HRESULT get_Visible(VARIANT_BOOL* out) override {
    *out = visible;
    return S_OK;
  }
  HRESULT put_Visible(VARIANT_BOOL value) override {
    visible = value;
    Record(L"put_Visible", std::to_wstring(value));
    return S_OK;
  }

  // ---- IDTMDataControl ----
  HRESULT get_Hot(VARIANT_BOOL* out) override {
    *out = hot;
    return S_OK;
  }
  HRESULT put_Hot(VARIANT_BOOL value) override {
    hot = value;
    Record(L"put_Hot", std::to_wstring(value));
    return S_OK;
  }
  HRESULT get_Source(DtmValueSource* out) override {
    *out = source;
    return S_OK;
  }
  HRESULT put_Source(DtmValueSource value) override {
    source = value;
    return S_OK;
  }
  HRESULT get_Access(DtmAccess* out) override {
    *out = access;
    return S_OK;
  }
  HRESULT put_Access(DtmAccess value) override {
    access = value;
    Record(L"put_Access", std::to_wstring(value));
    return S_OK;
  }
  // VariantCopy clears the destination before copying, so the caller must pass an initialised
  // VARIANT, and it then owns the copy.
  HRESULT get_Value(VARIANT* out) override { return VariantCopy(out, value.get()); }
  // Overwrites the shown value even while hot is set, and leaves previousValue alone, unlike
  // SetDeviceValue.
  HRESULT put_Value(VARIANT in) override {
    value = com::Variant(in);
    return S_OK;
  }
  HRESULT get_PreviousValue(VARIANT* out) override { return VariantCopy(out, previousValue.get()); }
  HRESULT put_PreviousValue(VARIANT in) override {
    previousValue = com::Variant(in);
    return S_OK;
  }
  HRESULT get_Active(VARIANT_BOOL* out) override {
    *out = active;
    return S_OK;
  }
  HRESULT put_Active(VARIANT_BOOL in) override {
    active = in;
    return S_OK;
  }
  HRESULT get_CanSubscribe(VARIANT_BOOL* out) override {
    *out = canSubscribe;
    return S_OK;
  }
  HRESULT put_CanSubscribe(VARIANT_BOOL in) override {
    canSubscribe = in;
    return S_OK;
  }
  HRESULT get_DataItemDef(IDispatch** node) override {
    *node = nullptr;
    return S_OK;
  }
  HRESULT putref_DataItemDef(IDispatch* node) override {
    dataItemNode = DtmLib::NodeOfControlObject(node);
    // The recorded text tells three cases apart: the item's name, an empty text for a node without
    // a name attribute, and "(no node)" when nothing could be unwrapped.
    Record(L"putref_DataItemDef", dataItemNode ? dataItemNode.getAttribute(L"name").value_or(L"") : L"(no node)");
    return S_OK;
  }
  HRESULT get_DeviceDataDef(IDispatch** node) override {
    *node = nullptr;
    return S_OK;
  }
  HRESULT putref_DeviceDataDef(IDispatch*) override { return S_OK; }
  HRESULT SetMode(DtmStatusMode newMode, BSTR message) override {
    mode = newMode;
    // A null message keeps the earlier text, and the record below repeats it: after "busy", a call
    // with mode 2 and null is recorded as "2 busy".
    if (message != nullptr) modeText = com::BstrToWString(message);
    Record(L"SetMode", std::to_wstring(newMode) + L" " + modeText);
    return S_OK;
  }
  // Validate, CanWrite and IsError give fixed answers that do not depend on the fields; CanWrite
  // says false even when access is read-write.
  HRESULT Validate(VARIANT_BOOL* result) override {
    *result = VARIANT_TRUE;
    return S_OK;
  }
  HRESULT CanWrite(VARIANT_BOOL* result) override {
    *result = VARIANT_FALSE;
    return S_OK;
  }
  HRESULT IsError(VARIANT_BOOL* result) override {
    *result = VARIANT_FALSE;
    return S_OK;
  }
  HRESULT ErrorString(BSTR* text) override {
    *text = com::AllocBstr(L"");
    return S_OK;
  }
  // Acts as the user's edit: the value changes and hot goes up, so later device values no longer
  // replace what is shown until hot is reset.
  HRESULT SetUserValue(VARIANT* in) override {
    value = com::Variant(*in);
    hot = VARIANT_TRUE;
    return S_OK;
  }
  HRESULT SetDeviceValue(VARIANT* in) override {
    // Recorded before the hook runs, so a failing push is counted too, and calls the hook causes
    // on this control come later in the list.
    Record(L"SetDeviceValue", Text(*in));
    // Both setDeviceValueResult and hot are read after this point, so the hook can still change
    // the outcome of the call in progress.
    if (onSetDeviceValue) onSetDeviceValue();
    if (FAILED(setDeviceValueResult)) return setDeviceValueResult;
    previousValue = com::Variant(*in);
    // An edit in progress survives: with 5 typed by the user and 7 from the device, previousValue
    // becomes 7 and value stays 5.
    if (hot != VARIANT_TRUE) value = com::Variant(*in);
    return S_OK;
  }

  // ---- IDTMEnumeration ----
  HRESULT get_EnumDataDef(IDispatch** node) override {
    *node = nullptr;
    return S_OK;
  }
  HRESULT putref_EnumDataDef(IDispatch* object) override {
    ++enumNodesReceived;
    Record(L"putref_EnumDataDef");
    enumCodes.clear();
    const xml::Node node = DtmLib::NodeOfControlObject(object);
    for (const xml::Node& entry : node.childNodes()) {
      if (entry.nodeType() != xml::NodeType::Element) continue;
      // The loops below strip spaces but not tabs or line breaks. An attribute of spaces alone
      // ends up empty, and the entry then counts as unconditional.
      std::wstring includeIf = entry.getAttribute(L"includeIf").value_or(L"");
      while (!includeIf.empty() && includeIf.front() == L' ') includeIf.erase(0, 1);
      while (!includeIf.empty() && includeIf.back() == L' ') includeIf.pop_back();
      // Without a DTM object the condition is skipped, so conditional entries stay in the list.
      if (!includeIf.empty() && genericDtm) {
        // The HRESULT of the evaluation is not looked at; starting from true keeps the entry when
        // the call fails without writing a result.
        VARIANT_BOOL present = VARIANT_TRUE;
        genericDtm->EvaluateExpression(com::Bstr(includeIf).get(), &present);
        if (present == VARIANT_FALSE) continue;
      }
      auto entryName = entry.getAttribute(L"name");
      auto code = entry.getAttribute(L"code");
      // Tests that the attributes exist, not that they hold text, so an empty code is listed.
      // Coming after the evaluation, it lets an incomplete entry still cause an EvaluateExpression
      // call.
      if (!entryName || !code) continue;
      enumCodes.push_back(*code);
    }
    return S_OK;
  }

  // ---- IDTMControlFormatter ----
  HRESULT get_EditFormat(BSTR* out) override {
    *out = com::AllocBstr(editFormat);
    return S_OK;
  }
  HRESULT put_EditFormat(BSTR in) override {
    editFormat = com::BstrToWString(in);
    Record(L"put_EditFormat", editFormat);
    return S_OK;
  }

  // ---- IDtmDataSubscriptionControl ----
  HRESULT get_SubscriptionItems(SAFEARRAY** out) override {
    // Element count first, then the lower bound: three items give indexes 0 to 2, and no items
    // give a valid empty array.
    SAFEARRAYBOUND bound{static_cast<ULONG>(subscriptionItems.size()), 0};
    *out = SafeArrayCreate(VT_BSTR, 1, &bound);
    for (LONG i = 0; i < static_cast<LONG>(subscriptionItems.size()); ++i) {
      com::Bstr text(subscriptionItems[i]);
      // SafeArrayPutElement stores its own copy of the string, so text can free its BSTR at the
      // end of each pass.
      SafeArrayPutElement(*out, &i, text.get());
    }
    return S_OK;
  }
  HRESULT put_SubscriptionItems(SAFEARRAY**) override { return S_OK; }
  HRESULT UpdateSubscriptionValues(BSTR item, VARIANT in) override {
    // Kept apart from calls, so Count does not see these updates; repeated updates of one item are
    // all kept, in order.
    subscriptionUpdates.emplace_back(com::BstrToWString(item), Text(in));
    return S_OK;
  }

  // ---- IDtmDataSubscriptionControlRange ----
  HRESULT get_GaugeDataDef(IDispatch** node) override {
    *node = nullptr;
    return S_OK;
  }
  HRESULT putref_GaugeDataDef(IDispatch* node) override {
    gaugeNode = DtmLib::NodeOfControlObject(node);
    Record(L"putref_GaugeDataDef");
    return S_OK;
  }

  // ---- IDtmTrendControl, IDtmWaveFormControl and IDtmBarChartControl (shared members once) ----
  HRESULT get_TrendDataDef(IDispatch** node) override {
    *node = nullptr;
    return S_OK;
  }
  HRESULT putref_TrendDataDef(IDispatch* node) override {
    chartNode = DtmLib::NodeOfControlObject(node);
    Record(L"putref_TrendDataDef");
    return S_OK;
  }
  HRESULT get_ItemValue(VARIANT* out) override { return Get(L"ItemValue", out); }
  HRESULT put_ItemValue(VARIANT in) override { return Put(L"ItemValue", in); }
  HRESULT get_RangeHighValue(VARIANT* out) override { return Get(L"RangeHighValue", out); }
  HRESULT put_RangeHighValue(VARIANT in) override { return Put(L"RangeHighValue", in); }
  HRESULT get_RangeLowValue(VARIANT* out) override { return Get(L"RangeLowValue", out); }
  HRESULT put_RangeLowValue(VARIANT in) override { return Put(L"RangeLowValue", in); }
  HRESULT get_AlertHighValue(VARIANT* out) override { return Get(L"AlertHighValue", out); }
  HRESULT put_AlertHighValue(VARIANT in) override { return Put(L"AlertHighValue", in); }
  HRESULT get_AlertLowValue(VARIANT* out) override { return Get(L"AlertLowValue", out); }
  HRESULT put_AlertLowValue(VARIANT in) override { return Put(L"AlertLowValue", in); }
  HRESULT get_LimitHighValue(VARIANT* out) override { return Get(L"LimitHighValue", out); }
  HRESULT put_LimitHighValue(VARIANT in) override { return Put(L"LimitHighValue", in); }
  HRESULT get_LimitLowValue(VARIANT* out) override { return Get(L"LimitLowValue", out); }
  HRESULT put_LimitLowValue(VARIANT in) override { return Put(L"LimitLowValue", in); }
  HRESULT get_XLabel(BSTR* out) override {
    *out = com::AllocBstr(xLabel);
    return S_OK;
  }
  HRESULT put_XLabel(BSTR in) override {
    xLabel = com::BstrToWString(in);
    Record(L"put_XLabel", xLabel);
    return S_OK;
  }
  HRESULT get_YLabel(BSTR* out) override {
    *out = com::AllocBstr(yLabel);
    return S_OK;
  }
  HRESULT put_YLabel(BSTR in) override {
    yLabel = com::BstrToWString(in);
    Record(L"put_YLabel", yLabel);
    return S_OK;
  }
  HRESULT SetXUnit(VARIANT in) override { return Put(L"XUnit", in); }
  HRESULT SetYUnit(VARIANT in) override { return Put(L"YUnit", in); }
  HRESULT SetXUpperValue(VARIANT in) override { return Put(L"XUpper", in); }
  HRESULT SetXLowerValue(VARIANT in) override { return Put(L"XLower", in); }
  HRESULT SetXAxisValues(SAFEARRAY** in) override {
    // Accepts a null argument as well as a null array; either empties the list, and a new array
    // replaces the old texts.
    xAxis = Texts(in ? *in : nullptr);
    return S_OK;
  }
  HRESULT SetYAxisValues(SAFEARRAY** in) override {
    yAxis = Texts(in ? *in : nullptr);
    return S_OK;
  }
  HRESULT DrawChart() override {
    Record(L"DrawChart");
    return S_OK;
  }
  HRESULT get_title(BSTR* out) override {
    *out = com::AllocBstr(title);
    return S_OK;
  }
  HRESULT put_title(BSTR in) override {
    title = com::BstrToWString(in);
    return S_OK;
  }
  HRESULT get_BarOneLabel(BSTR* out) override {
    *out = com::AllocBstr(barOneLabel);
    return S_OK;
  }
  HRESULT put_BarOneLabel(BSTR in) override {
    barOneLabel = com::BstrToWString(in);
    return S_OK;
  }
  HRESULT get_BarTwoLabel(BSTR* out) override {
    *out = com::AllocBstr(barTwoLabel);
    return S_OK;
  }
  HRESULT put_BarTwoLabel(BSTR in) override {
    barTwoLabel = com::BstrToWString(in);
    return S_OK;
  }
  HRESULT SetLowerRange(VARIANT in) override { return Put(L"LowerRange", in); }
  HRESULT SetUpperRange(VARIANT in) override { return Put(L"UpperRange", in); }
  HRESULT SetBarValues(SAFEARRAY** in) override {
    bars = Texts(in ? *in : nullptr);
    return S_OK;
  }
  HRESULT get_BarChartDataDef(IDispatch** node) override {
    *node = nullptr;
    return S_OK;
  }
  HRESULT putref_BarChartDataDef(IDispatch* node) override {
    chartNode = DtmLib::NodeOfControlObject(node);
    Record(L"putref_BarChartDataDef");
    return S_OK;
  }

  HRESULT QueryInterface(REFIID riid, void** object) override {
    const std::pair<const GUID*, unsigned> contract[] = {
        {&uuidof<IDtmControl>(), kDtmControl},
        {&uuidof<IDTMDataControl>(), kDataControl},
        {&uuidof<IDTMEnumeration>(), kEnumeration},
        {&uuidof<IDTMControlFormatter>(), kFormatter},
        {&uuidof<IDtmDataSubscriptionControl>(), kSubscription},
        {&uuidof<IDtmDataSubscriptionControlRange>(), kGaugeRange},
        {&uuidof<IDtmTrendControl>(), kTrend},
        {&uuidof<IDtmWaveFormControl>(), kWaveForm},
        {&uuidof<IDtmBarChartControl>(), kBarChart},
    };
    for (const auto& [iid, answer] : contract) {
      // The table can only refuse. An allowed interface, and any IID without a row, goes on to the
      // base class, which decides the answer.
      if (riid == *iid && (answers_ & answer) == 0) {
        // COM expects the out pointer to be null on failure, so a caller that tests the pointer
        // instead of the HRESULT also sees the refusal.
        if (object) *object = nullptr;
        return E_NOINTERFACE;
      }
    }
    return DispatchObject::QueryInterface(riid, object);
  }

  // The text of a value as a control shows it ("(empty)" for VT_EMPTY).
  static std::wstring Text(const VARIANT& in) {
    // Tested first because converting VT_EMPTY to a string succeeds with an empty text, which
    // would look the same as a real empty string.
    if (in.vt == VT_EMPTY) return L"(empty)";
    // Converts a copy, so the caller's variant keeps its type: an integer 12 gives "12" here while
    // the original is still stored as a number.
    com::Variant copy(in);
    if (FAILED(copy.ChangeType(VT_BSTR))) return L"(no text)";
    return com::BstrToWString(copy.get()->bstrVal);
  }

 private:
  void Record(std::wstring member, std::wstring text = {}) { calls.push_back({std::move(member), std::move(text)}); }
  // Trend, wave form and bar chart members of the same name share one key, so the last put wins
  // whichever interface it came through.
  HRESULT Put(const std::wstring& member, const VARIANT& in) {
    chartValues[member] = com::Variant(in);
    Record(member, Text(in));
    return S_OK;
  }
  HRESULT Get(const std::wstring& member, VARIANT* out) {
    auto it = chartValues.find(member);
    if (it == chartValues.end()) {
      // A member that was not put yet reads as VT_EMPTY with success, not as an error.
      VariantInit(out);
      return S_OK;
    }
    return VariantCopy(out, it->second.get());
  }
  static std::vector<std::wstring> Texts(SAFEARRAY* array) {
    std::vector<std::wstring> texts;
    if (array == nullptr) return texts;
    // These defaults describe an empty range, so the loop does not run if the bound calls fail.
    LONG lower = 0, upper = -1;
    SafeArrayGetLBound(array, 1, &lower);
    SafeArrayGetUBound(array, 1, &upper);
    // Upper bounds are inclusive and the lower one need not be 0: three elements starting at 1 are
    // read at 1, 2 and 3, while an empty array from 0 has upper bound -1.
    for (LONG i = lower; i <= upper; ++i) {
      com::Variant element;
      // The element is copied straight into a VARIANT, so the array must be one of VT_VARIANT
      // elements.
      SafeArrayGetElement(array, &i, element.get());
      texts.push_back(Text(element.raw()));
    }
    return texts;
  }

  // An object created without Make answers IDtmControl but none of the other control interfaces.
  unsigned answers_ = kDtmControl;
};
