// The contract members of the data controls under their automation names,
// the start of every data control's member table (included by
// DataControlBase.h).
#pragma once

#include <cstddef>
#include <initializer_list>
#include <type_traits>
#include <utility>
#include <vector>

namespace controls {

// An object reference as a value, and back (none for empty and null).
DtmControls::Variant DataControlObjectValue(IUnknown* object);
com::ComPtr<IDispatch> DataControlDispatchOf(const DtmControls::Variant& value);
com::ComPtr<IUnknown> DataControlUnknownOf(const DtmControls::Variant& value);

// Adds a property passed through to a constituent of the control: get reads
// the constituent (`read`), put changes it (`write`) and notifies the
// property's own name.
template <class Control, class ElementOf, class Read, class Write>
void AddPassThrough(DtmControls::MemberTable<Control>& table, const wchar_t* name, ElementOf element, Read read,
                    Write write) {
  const std::wstring key = name;
  table.Property(
      key, [element, read](Control& c) { return read(element(c)); },
      [element, write, key](Control& c, const DtmControls::Variant& v) {
        write(element(c), v);
        c.NotifyProperty(key.c_str());
      });
}

// Adds the appearance properties of a constituent label (Alignment,
// Appearance, BackColor, BackStyle, BorderStyle, ForeColor, TabIndex, Tag,
// Width, Height), each passed through as AddPassThrough does.
template <class Control, class ElementOf>
void AddLabelAppearance(DtmControls::MemberTable<Control>& table, ElementOf label) {
  using V = DtmControls::Variant;
  AddPassThrough(table, L"Alignment", label, [](LabelElement& l) { return V::Integer(l.Alignment()); },
                 [](LabelElement& l, const V& v) { l.SetAlignment(v.ToInteger()); });
  AddPassThrough(table, L"Appearance", label, [](LabelElement& l) { return V::Integer(l.Appearance()); },
                 [](LabelElement& l, const V& v) { l.SetAppearance(v.ToInteger()); });
  AddPassThrough(table, L"BackColor", label, [](LabelElement& l) { return V::Long(static_cast<LONG>(l.BackColor())); },
                 [](LabelElement& l, const V& v) { l.SetBackColor(static_cast<OleColor>(v.ToLong())); });
  AddPassThrough(table, L"BackStyle", label, [](LabelElement& l) { return V::Integer(l.BackStyle()); },
                 [](LabelElement& l, const V& v) { l.SetBackStyle(v.ToInteger()); });
  AddPassThrough(table, L"BorderStyle", label, [](LabelElement& l) { return V::Integer(l.BorderStyle()); },
                 [](LabelElement& l, const V& v) { l.SetBorderStyle(v.ToInteger()); });
  AddPassThrough(table, L"ForeColor", label, [](LabelElement& l) { return V::Long(static_cast<LONG>(l.ForeColor())); },
                 [](LabelElement& l, const V& v) { l.SetForeColor(static_cast<OleColor>(v.ToLong())); });
  AddPassThrough(table, L"TabIndex", label, [](LabelElement& l) { return V::Integer(static_cast<SHORT>(l.TabIndex())); },
                 [](LabelElement& l, const V& v) { l.SetTabIndex(v.ToInteger()); });
  AddPassThrough(table, L"Tag", label, [](LabelElement& l) { return V::Text(l.Tag()); },
                 [](LabelElement& l, const V& v) { l.SetTag(v.ToText()); });
  AddPassThrough(table, L"Width", label, [](LabelElement& l) { return V::Single(static_cast<float>(l.Width())); },
                 [](LabelElement& l, const V& v) { l.SetWidth(static_cast<int>(v.ToDouble())); });
  AddPassThrough(table, L"Height", label, [](LabelElement& l) { return V::Single(static_cast<float>(l.Height())); },
                 [](LabelElement& l, const V& v) { l.SetHeight(static_cast<int>(v.ToDouble())); });
}

// Adds Font, the font object passed as the object itself; `fontOf` gives
// the control's ControlFont and `elementOf` the constituent that draws with
// it. A put notifies "Font"; `also` (when given) runs after each put with
// the control, the member's name and the value put.
template <class Control, class FontOf, class ElementOf, class Also = std::nullptr_t>
void AddFontObject(DtmControls::MemberTable<Control>& table, FontOf fontOf, ElementOf elementOf, Also also = nullptr) {
  table.Property(
      L"Font", [fontOf](Control& c) { return DataControlObjectValue(fontOf(c).Object(c.AmbientFont()).get()); },
      [fontOf, elementOf, also](Control& c, const DtmControls::Variant& v) {
        fontOf(c).Put(v, elementOf(c));
        if constexpr (!std::is_same_v<Also, std::nullptr_t>) {
          also(c, std::wstring(L"Font"), v);
        } else {
          static_cast<void>(also);  // captured for the other branch only
        }
        c.NotifyProperty(L"Font");
      });
}

// Sets or clears one style bit of a font description.
inline void ControlFontStyleBit(DtmControls::FontDescription& font, std::uint8_t bit, bool on) {
  font.style = static_cast<std::uint8_t>(on ? (font.style | bit) : (font.style & ~bit));
}

// Adds Font (AddFontObject) and its parts FontBold, FontItalic, FontName,
// FontSize, FontStrikethru and FontUnderline, which read and change the
// same object. Each put notifies its own name; `also` as for AddFontObject.
template <class Control, class FontOf, class ElementOf, class Also = std::nullptr_t>
void AddFontProperties(DtmControls::MemberTable<Control>& table, FontOf fontOf, ElementOf elementOf,
                       Also also = nullptr) {
  using V = DtmControls::Variant;
  using D = DtmControls::FontDescription;
  AddFontObject(table, fontOf, elementOf, also);
  auto part = [&table, fontOf, elementOf, also](const wchar_t* name, auto read, auto change) {
    const std::wstring key = name;
    table.Property(
        key, [fontOf, read](Control& c) { return read(fontOf(c).Description(c.AmbientFont())); },
        [fontOf, elementOf, change, key, also](Control& c, const V& v) {
          fontOf(c).Modify(c.AmbientFont(), elementOf(c), [&](D& d) { change(d, v); });
          if constexpr (!std::is_same_v<Also, std::nullptr_t>) {
            also(c, key, v);
          } else {
            static_cast<void>(also);  // captured for the other branch only
          }
          c.NotifyProperty(key.c_str());
        });
  };
  part(L"FontBold", [](const D& d) { return V::Boolean(d.Bold()); },
       [](D& d, const V& v) { d.weight = v.ToBool() ? 700 : 400; });
  part(L"FontItalic", [](const D& d) { return V::Boolean((d.style & DtmControls::kFontStyleItalic) != 0); },
       [](D& d, const V& v) { ControlFontStyleBit(d, DtmControls::kFontStyleItalic, v.ToBool()); });
  part(L"FontStrikethru", [](const D& d) { return V::Boolean((d.style & DtmControls::kFontStyleStrikethrough) != 0); },
       [](D& d, const V& v) { ControlFontStyleBit(d, DtmControls::kFontStyleStrikethrough, v.ToBool()); });
  part(L"FontUnderline", [](const D& d) { return V::Boolean((d.style & DtmControls::kFontStyleUnderline) != 0); },
       [](D& d, const V& v) { ControlFontStyleBit(d, DtmControls::kFontStyleUnderline, v.ToBool()); });
  part(L"FontName", [](const D& d) { return V::Text(d.name); }, [](D& d, const V& v) { d.name = v.ToText(); });
  part(L"FontSize", [](const D& d) { return V::Single(static_cast<float>(d.sizeTenThousandths) / 10000.0f); },
       [](D& d, const V& v) {
         const double points = v.ToDouble();
         if (!(points > 0.0) || points * 10000.0 > DtmControls::kMaxFontSizeTenThousandths)
           throw DtmControls::RuntimeError(kErrInvalidPropertyValue);
         d.sizeTenThousandths = static_cast<std::int32_t>(points * 10000.0 + 0.5);
       });
}

// Adds pass-through properties that keep the value put (KeptProperty), each
// with its value before the first put; each put notifies its own name.
template <class Control>
void AddKeptProperties(DtmControls::MemberTable<Control>& table,
                       std::initializer_list<std::pair<const wchar_t*, DtmControls::Variant>> properties) {
  for (const auto& property : properties) {
    const std::wstring key = property.first;
    const DtmControls::Variant initial = property.second;
    table.Property(
        key,
        [key, initial](Control& c) {
          const DtmControls::Variant kept = c.KeptProperty(key);
          return kept.IsEmpty() ? initial : kept;
        },
        [key](Control& c, const DtmControls::Variant& v) { c.PutKeptProperty(key, v); });
  }
}

// Adds picture properties that have a put only: the picture is kept as put
// (KeptProperty, where persistence reads it) and the put notifies its name.
template <class Control>
void AddPutOnlyPictures(DtmControls::MemberTable<Control>& table, std::initializer_list<const wchar_t*> names) {
  for (const wchar_t* name : names) {
    const std::wstring key = name;
    table.Property(key, {}, [key](Control& c, const DtmControls::Variant& v) { c.PutKeptProperty(key, v); });
  }
}

// Adds every property a control passes through to its constituent label
// (`label` gives it): the appearance (AddLabelAppearance), Enabled, Font
// and its parts (AddFontProperties, with the control's FontHolder),
// DragIcon and MouseIcon (put only, kept), Index (get only) and the
// properties the label keeps as put without drawing them.
template <class Control, class LabelOf>
void AddLabelPassThrough(DtmControls::MemberTable<Control>& table, LabelOf label) {
  using V = DtmControls::Variant;
  AddLabelAppearance(table, label);
  AddPassThrough(table, L"Enabled", label, [](LabelElement& l) { return V::Boolean(l.Enabled()); },
                 [](LabelElement& l, const V& v) { l.SetEnabled(v.ToBool()); });
  AddFontProperties(table, [](Control& c) -> ControlFont& { return c.FontHolder(); },
                    [label](Control& c) -> Constituent* { return &label(c); });
  AddPutOnlyPictures(table, {L"DragIcon", L"MouseIcon"});
  table.Property(L"Index", [](Control&) { return V::Integer(0); });
  AddKeptProperties(table, {{L"AutoSize", V::Boolean(false)},
                            {L"DataChanged", V::Boolean(false)},
                            {L"DataField", V::Text(L"")},
                            {L"DataMember", V::Text(L"")},
                            {L"DragMode", V::Integer(0)},
                            {L"LinkItem", V::Text(L"")},
                            {L"LinkMode", V::Integer(0)},
                            {L"LinkTimeout", V::Integer(50)},
                            {L"LinkTopic", V::Text(L"")},
                            {L"MousePointer", V::Integer(0)},
                            {L"OLEDropMode", V::Integer(0)},
                            {L"RightToLeft", V::Boolean(false)},
                            {L"UseMnemonic", V::Boolean(true)},
                            {L"WhatsThisHelpID", V::Long(0)},
                            {L"WordWrap", V::Boolean(false)}});
}

// Adds BackColor, ForeColor and Appearance, passed through to the control's
// edit element; each put notifies its own name.
template <class Control>
void AddEditElementColours(DtmControls::MemberTable<Control>& table) {
  using V = DtmControls::Variant;
  auto element = [](Control& c) -> Constituent& {
    Constituent* edit = static_cast<DataControlCore&>(c).EditElement();
    if (edit == nullptr) throw DtmControls::RuntimeError(DtmControls::kErrObjectNotSet);
    return *edit;
  };
  AddPassThrough(table, L"BackColor", element, [](Constituent& e) { return V::Long(static_cast<LONG>(e.BackColor())); },
                 [](Constituent& e, const V& v) { e.SetBackColor(static_cast<OleColor>(v.ToLong())); });
  AddPassThrough(table, L"ForeColor", element, [](Constituent& e) { return V::Long(static_cast<LONG>(e.ForeColor())); },
                 [](Constituent& e, const V& v) { e.SetForeColor(static_cast<OleColor>(v.ToLong())); });
  AddPassThrough(table, L"Appearance", element, [](Constituent& e) { return V::Integer(e.Appearance()); },
                 [](Constituent& e, const V& v) { e.SetAppearance(v.ToInteger()); });
}

// The members the data controls (DataControlMembers) and the single-item
// charts (ChartItemMembers) share, read and changed through the control's
// core (`core(c)`, a DataControlCore or a ChartItemCore). Each call adds one
// member: every table adds them in its own order among its own members, the
// order that gives the members their dispatch identifiers and their order
// in persistence.
template <class C, class CoreOf>
class SharedDataMembers {
 public:
  using V = DtmControls::Variant;

  SharedDataMembers(DtmControls::MemberTable<C>& table, CoreOf core) : t_(table), core_(core) {}

  SharedDataMembers& DataMode() {
    t_.Property(L"IDtmControl_DataMode", [core = core_](C& c) { return V::Long(core(c).DataMode()); },
                [core = core_](C& c, const V& v) { core(c).PutDataMode(v.ToLong()); });
    return *this;
  }
  SharedDataMembers& Name() {
    t_.Property(L"IDtmControl_Name", [core = core_](C& c) { return V::Text(core(c).Name()); },
                [core = core_](C& c, const V& v) { core(c).PutName(v.ToText()); });
    return *this;
  }
  // IDTMControl_Init: one argument, the generic DTM (or nothing).
  SharedDataMembers& Init() {
    t_.Method(L"IDTMControl_Init", [core = core_](C& c, std::vector<V>& a) {
      if (a.size() != 1) throw DtmControls::RuntimeError(DtmControls::kErrInvalidProcedureCall);
      com::ComPtr<IGenericDtm> dtm;
      if (auto unknown = DataControlUnknownOf(a[0])) {
        if (FAILED(unknown->QueryInterface(uuidof<IGenericDtm>(), dtm.OutVoid())))
          throw DtmControls::RuntimeError(DtmControls::kErrTypeMismatch);
      }
      core(c).InitControl(dtm.get());
      return V();
    });
    return *this;
  }
  SharedDataMembers& Source() {
    t_.Property(L"IDTMDataControl_Source", [core = core_](C& c) { return V::Long(core(c).Source()); },
                [core = core_](C& c, const V& v) { core(c).PutSource(v.ToLong()); });
    return *this;
  }
  SharedDataMembers& Active() {
    t_.Property(L"IDTMDataControl_Active", [core = core_](C& c) { return V::Boolean(core(c).Active()); },
                [core = core_](C& c, const V& v) { core(c).PutActive(v.ToBool()); });
    return *this;
  }
  SharedDataMembers& CanSubscribe() {
    t_.Property(L"IDTMDataControl_CanSubscribe", [core = core_](C& c) { return V::Boolean(core(c).CanSubscribe()); },
                [core = core_](C& c, const V& v) { core(c).PutCanSubscribe(v.ToBool()); });
    return *this;
  }
  SharedDataMembers& DeviceDataDef() {
    t_.Property(L"IDTMDataControl_DeviceDataDef",
                [core = core_](C& c) { return DataControlObjectValue(core(c).DeviceDataDef()); },
                [core = core_](C& c, const V& v) { core(c).PutDeviceDataDef(DataControlDispatchOf(v).get()); });
    return *this;
  }
  SharedDataMembers& Enable() {
    t_.Property(L"IDtmControl_Enable", [core = core_](C& c) { return V::Boolean(core(c).Enable()); },
                [core = core_](C& c, const V& v) { core(c).PutEnable(v.ToBool()); });
    return *this;
  }
  // IDTMDataControl_ErrorString: always empty.
  SharedDataMembers& ErrorString() {
    t_.Method(L"IDTMDataControl_ErrorString", [](C&, std::vector<V>&) { return V::Text(L""); });
    return *this;
  }
  // IDTMDataControl_Name: the same name as IDtmControl_Name, put as the data control's.
  SharedDataMembers& DataControlName() {
    t_.Property(L"IDTMDataControl_Name", [core = core_](C& c) { return V::Text(core(c).Name()); },
                [core = core_](C& c, const V& v) { core(c).PutDataControlName(v.ToText()); });
    return *this;
  }
  SharedDataMembers& Value() {
    t_.Property(L"IDTMDataControl_Value", [core = core_](C& c) { return core(c).Value(); },
                [core = core_](C& c, const V& v) { core(c).PutValue(v); });
    return *this;
  }
  SharedDataMembers& Visible() {
    t_.Property(L"IDtmControl_Visible", [core = core_](C& c) { return V::Boolean(core(c).Visible()); },
                [core = core_](C& c, const V& v) { core(c).PutVisible(v.ToBool()); });
    return *this;
  }
  SharedDataMembers& ToolTipText() {
    t_.Property(L"ToolTipText", [core = core_](C& c) { return V::Text(core(c).ToolTipText()); },
                [core = core_](C& c, const V& v) { core(c).PutToolTipText(v.ToText()); });
    return *this;
  }

 private:
  DtmControls::MemberTable<C>& t_;
  CoreOf core_;
};

template <class Control>
DtmControls::MemberTable<Control> DataControlMembers() {
  using V = DtmControls::Variant;
  using C = Control;
  auto core = [](C& c) -> DataControlCore& { return static_cast<DataControlCore&>(c); };
  DtmControls::MemberTable<C> t;
  SharedDataMembers<C, decltype(core)> shared(t, core);
  shared.DataMode();
  t.Property(L"IDtmControl_DtmContainer", [core](C& c) { return DataControlObjectValue(core(c).Container()); },
             [core](C& c, const V& v) {
               com::ComPtr<IDtmContainerControl> container;
               if (auto unknown = DataControlUnknownOf(v)) {
                 if (FAILED(unknown->QueryInterface(uuidof<IDtmContainerControl>(), container.OutVoid())))
                   throw DtmControls::RuntimeError(DtmControls::kErrTypeMismatch);
               }
               core(c).PutContainer(container.get());
             });
  shared.Name();
  t.Property(L"IDtmControl_GenericDtm", [core](C& c) { return DataControlObjectValue(core(c).GenericDtm()); },
             [core](C& c, const V& v) {
               com::ComPtr<IGenericDtm> dtm;
               if (auto unknown = DataControlUnknownOf(v)) {
                 if (FAILED(unknown->QueryInterface(uuidof<IGenericDtm>(), dtm.OutVoid())))
                   throw DtmControls::RuntimeError(DtmControls::kErrTypeMismatch);
               }
               core(c).PutGenericDtm(dtm.get());
             });
  shared.Init();
  t.Property(L"IDTMDataControl_PreviousValue", [core](C& c) { return core(c).PreviousValue(); },
             [core](C& c, const V& v) { core(c).PutPreviousValue(v); });
  shared.Source();
  t.Property(L"IDTMDataControl_Access", [core](C& c) { return V::Long(core(c).Access()); },
             [core](C& c, const V& v) { core(c).PutAccess(v.ToLong()); });
  shared.Active().CanSubscribe();
  t.Method(L"IDTMDataControl_CanWrite", [](C&, std::vector<V>&) { return V::Boolean(false); })
      .Property(L"IDTMDataControl_DataItemDef", [core](C& c) { return DataControlObjectValue(core(c).ReadDataItemDef()); },
                [core](C& c, const V& v) { core(c).PutDataItemDef(DataControlDispatchOf(v).get()); });
  shared.DeviceDataDef().Enable().ErrorString();
  t.Property(L"IDTMDataControl_Hot", [core](C& c) { return V::Boolean(core(c).Hot()); },
             [core](C& c, const V& v) {
               // Only true (-1) counts as true.
               const bool isTrue = v.Type() == VT_BOOL ? v.ToBool() : (v.ToLong() == -1);
               core(c).PutHot(isTrue);
             })
      .Method(L"IDTMDataControl_IsError",
              [core](C& c, std::vector<V>&) { return V::Boolean(core(c).ReportPendingError()); });
  shared.DataControlName();
  t.Method(L"IDTMDataControl_Validate", [core](C& c, std::vector<V>&) { return V::Boolean(core(c).ValidateResult()); });
  shared.Value().Visible();
  t.Method(L"IDTMDataControl_SetDeviceValue",
           [core](C& c, std::vector<V>& a) {
             if (a.size() != 1) throw DtmControls::RuntimeError(DtmControls::kErrInvalidProcedureCall);
             core(c).PutDeviceValue(a[0]);
             return V();
           })
      .Method(L"IDTMDataControl_SetUserValue",
              [core](C& c, std::vector<V>& a) {
                if (a.size() != 1) throw DtmControls::RuntimeError(DtmControls::kErrInvalidProcedureCall);
                core(c).PutUserValue(a[0]);
                return V();
              })
      .Method(L"IDTMDataControl_SetMode", [core](C& c, std::vector<V>& a) {
        if (a.size() != 2) throw DtmControls::RuntimeError(DtmControls::kErrInvalidProcedureCall);
        core(c).SetStatusMode(a[0].ToLong(), a[1].ToText());
        return V();
      });
  shared.ToolTipText();
  return t;
}

}  // namespace controls
