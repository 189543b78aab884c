// The shared behaviour of the data controls that show an enumerated item as
// a list of its localised entry texts (the combo box, the combo box with
// caption and the list control): the entry list, the mapping between a
// value and a list entry, the hot decision on each selection, the device
// and user values, the tooltip, the layout and the persisted properties.
// `Part` is the list constituent (a drop-down or a list box).
//
// Home thread: the user-interface thread of the page; nothing is locked.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "controls/common/DataControlBase.h"
#include "controls/common/ListPainting.h"
#include "controls/entry/EnumEntries.h"

namespace controls {

// The flavour of a list-based control where its rules differ.
enum class EnumListKind { Combo, Captioned, List };

template <class Control, class Part>
class EnumListControl : public DataControlObject<Control, IDTMEnumeration> {
  using Base = DataControlObject<Control, IDTMEnumeration>;

 public:
  using Variant = DtmControls::Variant;
  using DataControlCore::deviceText_;
  using DataControlCore::deviceTextKnown_;
  using DataControlCore::hot_;
  using DataControlCore::logger_;
  using DataControlCore::previousValue_;
  using DataControlCore::status_;
  using DataControlCore::tooltip_;
  using DataControlCore::tooltipText_;
  using DataControlCore::value_;
  using DataControlCore::visible_;

  EnumListControl(const CLSID& clsid, const IID& events, std::wstring loggerName, std::wstring tooltipKind,
                  EnumListKind kind, const wchar_t* partName)
      : Base(clsid, events, std::move(loggerName), std::move(tooltipKind)), kind_(kind), partName_(partName) {}

  Part* ListPart() const { return part_.get(); }
  LabelElement* TooltipLabel() const { return tooltipLabel_.get(); }
  Constituent* EditElement() const override { return part_.get(); }
  const std::vector<DtmControls::EnumData>& Entries() const { return entries_; }
  bool HasEnumData() const { return !entries_.empty(); }
  const std::wstring& DeviceText() const { return deviceText_; }
  bool DeviceTextKnown() const { return deviceTextKnown_; }

  // ---- contract members ---------------------------------------------------------------
  // The DTM object is kept by Init only.
  void PutGenericDtm(IGenericDtm*) override {}
  bool ValidateResult() const override { return false; }
  bool ReportPendingError() override { return false; }

  void PutVisible(bool visible) override {
    visible_ = visible;
    if (part_) part_->SetVisible(visible);
    status_->Window().ShowWindow(visible ? SW_SHOW : SW_HIDE);
    if (kind_ != EnumListKind::List && tooltipLabel_) tooltipLabel_->SetVisible(visible);
    VisibleChanged(visible);
    this->NotifyProperty(L"IDtmControl_Visible");
  }

  void PutEnable(bool enable) override {
    DataControlCore::PutEnable(enable);
    EnableChanged(enable);
  }

  Variant Value() override {
    TakeValueFromList();
    return value_;
  }

  // Shows the value: the entry whose code equals its text form is selected.
  // The value put is also the previous value, as with every data control.
  void PutValue(const Variant& value) override {
    previousValue_ = value;
    value_ = value;
    if (kind_ == EnumListKind::List) {
      SelectEntryForValue();
    } else {
      DtmControls::TrapErrorsOn(logger_, L"SetComboValue", [&] { SelectEntryForValue(); });
    }
    this->NotifyProperty(L"IDTMDataControl_Value");
  }

  void PutDeviceValue(const Variant& value) override {
    const wchar_t* operation = kind_ == EnumListKind::List ? L"dtm list control IDTMDataControl_SetDeviceValue"
                                                           : L"DataCombo IDTMDataControl_SetDeviceValue";
    DtmControls::TrapErrorsOn(logger_, operation, [&] {
      if (hot_) return;
      deviceText_ = value.ToText();
      deviceTextKnown_ = true;
      PutValue(value);
      PutHot(false);
    });
  }

  void PutUserValue(const Variant& value) override {
    if (kind_ == EnumListKind::List) {
      PutValue(value);
      hot_ = true;
      return;
    }
    DtmControls::TrapErrorsOn(logger_, L"IDTMDataControl_SetUserValue", [&] {
      PutValue(value);
      hot_ = true;
    });
  }

  void PutHot(bool hot) override {
    hot_ = hot;
    if (hot) {
      if (part_) part_->SetBackColor(kColorHot);
      SetCaptionBackColor(kColorHot);
      this->PutStatusControlMode(DtmStatusUserChanged);
    } else {
      this->PutStatusControlMode(kind_ == EnumListKind::List ? LONG{DtmStatusGood} : LONG{0});
      if (part_) part_->SetBackColor(kColorWindow);
      SetCaptionBackColor(kColorWindow);
      deviceText_ = Value().ToText();
    }
    this->NotifyProperty(L"IDTMDataControl_Hot");
    this->NotifyProperty(L"BackColor");
  }

  void PutToolTipText(const std::wstring& text) override {
    tooltipText_ = text;
    this->NotifyProperty(L"ToolTipText");
  }

  void PutDataItemDef(IDispatch* node) override {
    DataControlCore::CheckNodeObject(node);
    this->itemNode_ = node;
    this->ReadDataItem();
    UpdateTooltip();
  }
  // Keeps the node; the list-based controls tell the container nothing.
  void PutDeviceDataDef(IDispatch* node) override {
    DataControlCore::CheckNodeObject(node);
    this->deviceNode_ = node;
  }

  // ---- IDTMEnumeration --------------------------------------------------------------------
  IDispatch* EnumDataDef() const { return enumNode_.get(); }
  void PutEnumDataDef(IDispatch* node) {
    DataControlCore::CheckNodeObject(node);
    enumNode_ = node;
    const EnumPlaces places = kind_ == EnumListKind::List ? EnumPlaces::KeepEmpty : EnumPlaces::LeaveOut;
    if (auto read = ReadEnumerationEntries(node, this->dtm_.get(), this->resources_, places)) entries_ = std::move(*read);
    FillList();
  }
  HRESULT get_EnumDataDef(IDispatch** node) override {
    if (node == nullptr) return E_POINTER;
    *node = enumNode_.get();
    if (*node != nullptr) (*node)->AddRef();
    return S_OK;
  }
  HRESULT putref_EnumDataDef(IDispatch* node) override {
    return DtmControls::ReturnErrors([&] { PutEnumDataDef(node); });
  }

  // Table helpers: the change notification, the caption mirror, tab order and lock.
  void Notify(const wchar_t* name) { this->NotifyProperty(name); }
  virtual void Mirror(const std::wstring&, const Variant&) {}
  virtual void PutTabIndex(SHORT index) {
    if (part_) part_->SetTabIndex(index);
    this->NotifyProperty(L"TabIndex");
  }
  virtual bool LockedValue() const { return false; }
  virtual void PutLocked(bool) {}

  // The user picks the item at `index` of the list.
  bool PickItem(int index) {
    if (!part_ || !part_->Enabled()) return false;
    return part_->SetListIndex(index);
  }

 protected:
  ~EnumListControl() override {
    this->DestroyTooltip();
    part_.reset();
    tooltipLabel_.reset();
  }

  // Hooks of the combo box with caption.
  virtual void SetCaptionText(const std::wstring&) {}
  virtual void SetCaptionBackColor(OleColor) {}
  virtual void VisibleChanged(bool) {}
  virtual void EnableChanged(bool) {}
  virtual void AddCaptionTool() {}

  bool CreateParts() override {
    tooltipLabel_.reset(static_cast<LabelElement*>(
        CreateConstituent(ConstituentKind::Label, this->OwnWindow(), RECT{0, 0, 233, 25}, 3, L"TooltipLabel").release()));
    if (!tooltipLabel_) return false;
    tooltipLabel_->SetBackStyle(0);
    tooltipLabel_->SetCaption(L"");
    if (kind_ != EnumListKind::List) tooltipLabel_->SetToolTipText(L"Welcome");
    const ConstituentKind partKind =
        kind_ == EnumListKind::List ? ConstituentKind::ListBox : ConstituentKind::DropDown;
    const RECT place = kind_ == EnumListKind::List ? RECT{32, 0, 233, 82} : RECT{40, 0, 233, 21};
    part_.reset(static_cast<Part*>(CreateConstituent(partKind, this->OwnWindow(), place, 1, partName_).release()));
    if (!part_) return false;
    status_->Window().MoveWindow(0, 0, 25, 25);
    ConstituentEvents& e = part_->Events();
    e.Click = [this] { SelectionEvent(); };
    e.GotFocus = [this] {
      DtmControls::TrapErrorsOn(logger_, L"UserControl_EnterFocus", [&] { this->FocusEntered(); });
      PartFocusChanged(true);
    };
    e.LostFocus = [this] { PartFocusChanged(false); };
    return true;
  }

  virtual void PartFocusChanged(bool) {}

  void StartUp() override {
    // The registry of the list painting is per thread, shared by the controls.
    (void)ComboListPainting::ForThread();
    DTMStatusControl::Table().Put(*status_, L"IDTMStatusControl_Stretch", Variant::Boolean(false));
  }

  void InitNewProperties() override {
    this->SetSizeTwips(3000, this->HeightTwips());
    Layout();
    hot_ = false;
    this->active_ = this->enabled_ = this->visible_ = this->canSubscribe_ = true;
    this->name_.clear();
    deviceText_.clear();
    deviceTextKnown_ = false;
    this->access_ = 2;
    if (kind_ == EnumListKind::List) {
      value_ = Variant::Text(L"");
      previousValue_ = Variant();
      this->PutDataMode(2);
      this->statusMode_ = 0;
      this->PutSource(0);
    } else {
      PutValue(Variant::Text(part_ ? part_->Text() : std::wstring()));
      this->statusMode_ = 0;
      this->PutSource(0);
      this->PutDataMode(2);
    }
    DTMStatusControl::Table().Put(*status_, L"IDTMStatusControl_Stretch", Variant::Boolean(false));
    // Only a newly placed control paints its drop-down's items by the colour rule.
    if constexpr (std::is_same_v<Part, DropDownField>) {
      if (part_) {
        ComboListPainting::ForThread().Attach(*part_);
        painting_ = true;
      }
    }
  }

  void Terminate() override {
    if constexpr (std::is_same_v<Part, DropDownField>) {
      if (painting_ && part_) ComboListPainting::Detach(*part_);
    }
    painting_ = false;
    enumNode_ = nullptr;
    Base::Terminate();
  }

  void Layout() override {
    if (!part_ || this->OwnWindow().m_hWnd == nullptr) return;
    const int statusWidth = PixelsToTwips(platform::ui::WindowRectInParent(status_->Window()).Width());
    int width = this->WidthTwips();
    if (width < 500) width = 500;
    const int height = part_->Height();
    if (width != this->WidthTwips() || height != this->HeightTwips()) this->SetSizeTwips(width, height);
    width = this->WidthTwips();
    part_->MoveTwips(statusWidth + 10, 0, width - statusWidth - 10, part_->Height());
    LayoutCaption(statusWidth, width);
  }
  virtual void LayoutCaption(int, int) {}

  void UpdateTooltip() override {
    const std::wstring key = kind_ == EnumListKind::List ? this->item_.Description.str() : this->item_.Help.str();
    tooltipText_ = this->LocalString(key);
    this->DestroyTooltip();
    if (visible_ || kind_ == EnumListKind::List) BuildTooltip();
  }

  void BuildTooltip() override {
    if (!part_) return;
    if (kind_ != EnumListKind::List) {
      this->CreateTooltip(*part_, this->OwnWindow(), 10000, 500);
      AddCaptionTool();
      return;
    }
    DtmControls::TrapTooltipErrors(logger_, this->tooltipKind_, [&] {
      if (!tooltip_) tooltip_ = std::make_unique<cTooltip>();
      tooltip_->Create(this->OwnWindow());
      std::int32_t maxWidth = 400;
      std::int32_t visibleTime = 10000;
      std::int32_t delayTime = 500;
      tooltip_->SetMaxWidth(maxWidth);
      tooltip_->SetVisibleTime(visibleTime);
      tooltip_->SetDelayTime(delayTime);
      const HWND window = this->Enable() ? part_->m_hWnd : this->OwnWindow().m_hWnd;
      tooltip_->AddControl(window, tooltipText_, false);
    });
  }

  // The persisted properties in read order; the list control keeps the
  // stored tooltip text as its own tooltip text.
  const std::vector<PersistedProperty>& Persisted() const override {
    using CV = com::Variant;
    static const std::vector<PersistedProperty> list = [this] {
      PersistedProperty tip;
      tip.name = L"ToolTipText";
      tip.readDefault = [](DataControlCore&) { return CV::Str(L""); };
      tip.get = [](DataControlCore& c) { return Variant::Text(c.ToolTipText()); };
      tip.put = [](DataControlCore& c, const Variant& v) {
        auto& self = static_cast<EnumListControl&>(static_cast<Control&>(c));
        if (self.kind_ == EnumListKind::List) {
          self.tooltipText_ = v.ToText();
        } else if (self.tooltipLabel_) {
          self.tooltipLabel_->SetToolTipText(v.ToText());
        }
      };
      auto partColor = [](const wchar_t* name, OleColor def) {
        PersistedProperty p;
        p.name = name;
        p.readDefault = [def](DataControlCore&) { return CV::I4(static_cast<LONG>(def)); };
        const std::wstring key = name;
        p.get = [key](DataControlCore& c) {
          auto& self = static_cast<EnumListControl&>(static_cast<Control&>(c));
          if (!self.part_) return Variant::Long(0);
          return Variant::Long(static_cast<LONG>(key == L"BackColor" ? self.part_->BackColor() : self.part_->ForeColor()));
        };
        // Restored on the list part directly: the caption keeps its look.
        p.put = [key](DataControlCore& c, const Variant& v) {
          auto& self = static_cast<EnumListControl&>(static_cast<Control&>(c));
          if (!self.part_) return;
          if (key == L"BackColor") {
            self.part_->SetBackColor(static_cast<OleColor>(v.ToLong()));
          } else {
            self.part_->SetForeColor(static_cast<OleColor>(v.ToLong()));
          }
        };
        return p;
      };
      // The stored font goes to the list part alone: the caption of the combo
      // box with caption keeps the font it got at creation (only a later Font
      // put reaches it).
      PersistedProperty font;
      font.name = L"Font";
      font.readDefault = [](DataControlCore& c) {
        return CV::Unknown(DtmControls::MakeStdFont(c.HostFont()).get());
      };
      font.put = [](DataControlCore& c, const Variant& v) {
        auto& self = static_cast<EnumListControl&>(static_cast<Control&>(c));
        c.FontHolder().Put(v, self.part_.get());
      };
      PersistedProperty appearance;
      appearance.name = L"Appearance";
      appearance.readDefault = [](DataControlCore&) { return CV::I2(1); };
      appearance.get = [](DataControlCore& c) {
        auto& self = static_cast<EnumListControl&>(static_cast<Control&>(c));
        return Variant::Integer(self.part_ ? self.part_->Appearance() : SHORT{1});
      };
      appearance.put = [](DataControlCore& c, const Variant& v) {
        auto& self = static_cast<EnumListControl&>(static_cast<Control&>(c));
        if (self.part_) self.part_->SetAppearance(v.ToInteger());
      };
      auto kept = [](const wchar_t* name, CV def) {
        PersistedProperty p;
        p.name = name;
        p.readDefault = [def](DataControlCore&) { return def; };
        const std::wstring key = name;
        p.get = [key](DataControlCore& c) { return c.KeptProperty(key); };
        p.put = [key](DataControlCore& c, const Variant& v) { c.PutKeptProperty(key, v); };
        return p;
      };
      return PersistedList()
          .AddFlagsAndNames()
          .Add(L"IDTMDataControl_Value", CV::Str(partName_))
          .Add(L"IDTMDataControl_PreviousValue", CV::Str(L""))
          .Add(L"IDTMDataControl_Access", CV::I4(2))
          .Add(L"IDtmControl_DataMode", CV::I4(2))
          .Add(L"IDTMDataControl_Source", CV::I4(0))
          .Add(L"IDTMDataControl_CanSubscribe", CV::Bool(true))
          .Add(partColor(L"BackColor", kColorWindow))
          .Add(appearance)
          .Add(partColor(L"ForeColor", kColorWindowText))
          .Add(font)
          .Add(kept(L"MousePointer", CV::I2(0)))
          .AddMouseIcon()
          .Add(tip)
          .Add(kept(L"OLEDropMode", CV::I2(0)))
          .Add(kept(L"RightToLeft", CV::Bool(false)))
          .Take();
    }();
    return list;
  }

  std::vector<std::size_t> WriteOrder() const override {
    // The combo boxes write Access before the previous value; the list
    // control writes the previous value right after the value.
    if (kind_ == EnumListKind::List) return {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20};
    return {0, 1, 2, 3, 4, 5, 6, 8, 7, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20};
  }

  // Clears the list and adds the shown text of every entry; nothing is selected.
  void FillList() {
    if (!part_) return;
    part_->Clear();
    for (const DtmControls::EnumData& entry : entries_) part_->AddItem(entry.Local.str());
  }

  // Selects the entry whose code equals the value's text form (the last of
  // equal codes) and registers it for the painting; a value that matches no
  // entry leaves the selection as it was.
  void SelectEntryForValue() {
    bool matched = false;
    if (!entries_.empty() && !value_.IsNull() && part_) {
      const std::wstring text = value_.ToText();
      for (std::size_t i = 0; i < entries_.size(); ++i) {
        if (text != entries_[i].code.str()) continue;
        part_->SetListIndex(static_cast<int>(i));
        SetCaptionText(part_->Text());
        ComboListPainting::ForThread().RegisterSelectedItem(part_->m_hWnd, static_cast<short>(part_->ListIndex()));
        matched = true;
      }
    }
    if (!matched && kind_ == EnumListKind::Captioned) {
      const std::wstring text = value_.ToText();
      if (!text.empty()) SetCaptionText(text + L" [Undefined]");
    }
  }

  // The value field takes the code of the entry whose text the list shows.
  void TakeValueFromList() {
    if (!part_) return;
    const std::wstring shown = part_->Text();
    for (const DtmControls::EnumData& entry : entries_) {
      if (shown == entry.Local.str()) value_ = Variant::Text(entry.code.str());
    }
  }

  // A pick of the user, or a selection by the control: the hot decision
  // against the device text, then the page is told.
  void SelectionEvent() {
    if (kind_ != EnumListKind::List || deviceTextKnown_) {
      const std::wstring text = Value().ToText();
      PutHot(text != deviceText_);
    }
    if (kind_ == EnumListKind::Captioned && part_) SetCaptionText(part_->Text());
    this->ReportUserEdit();
  }

  EnumListKind kind_;
  const wchar_t* partName_;
  std::unique_ptr<Part> part_;
  std::unique_ptr<LabelElement> tooltipLabel_;
  std::vector<DtmControls::EnumData> entries_;
  com::ComPtr<IDispatch> enumNode_;
  bool painting_ = false;
};

// The members of the list-based controls' own automation interfaces: the
// contract members, the enumeration members and the properties passed
// through to the list part. `Mirror` is called after a put that the
// combo box with caption also puts on its caption.
template <class C>
DtmControls::MemberTable<C> EnumListMembers() {
  using V = DtmControls::Variant;
  DtmControls::MemberTable<C> t = DataControlMembers<C>();
  auto part = [](C& c) -> auto& {
    if (c.ListPart() == nullptr) throw DtmControls::RuntimeError(DtmControls::kErrObjectNotSet);
    return *c.ListPart();
  };
  t.Property(L"IDTMEnumeration_EnumDataDef", [](C& c) { return DataControlObjectValue(c.EnumDataDef()); },
             [](C& c, const V& v) { c.PutEnumDataDef(DataControlDispatchOf(v).get()); })
      .Property(L"IDTMEnumeration_HasEnumData", [](C& c) { return V::Boolean(c.HasEnumData()); })
      .Property(L"BackColor", [part](C& c) { return V::Long(static_cast<LONG>(part(c).BackColor())); },
                [part](C& c, const V& v) {
                  part(c).SetBackColor(static_cast<OleColor>(v.ToLong()));
                  c.Mirror(L"BackColor", v);
                  c.Notify(L"BackColor");
                })
      .Property(L"ForeColor", [part](C& c) { return V::Long(static_cast<LONG>(part(c).ForeColor())); },
                [part](C& c, const V& v) {
                  part(c).SetForeColor(static_cast<OleColor>(v.ToLong()));
                  c.Mirror(L"ForeColor", v);
                  c.Notify(L"ForeColor");
                })
      .Property(L"Appearance", [part](C& c) { return V::Integer(part(c).Appearance()); },
                [part](C& c, const V& v) {
                  part(c).SetAppearance(v.ToInteger());
                  c.Notify(L"Appearance");
                })
      .Property(L"ListIndex", [part](C& c) { return V::Integer(static_cast<SHORT>(part(c).ListIndex())); },
                [part](C& c, const V& v) {
                  if (!part(c).SetListIndex(v.ToInteger()))
                    throw DtmControls::RuntimeError(kErrInvalidPropertyValue, L"Invalid property value");
                  c.Notify(L"ListIndex");
                })
      .Property(L"TabIndex", [part](C& c) { return V::Integer(static_cast<SHORT>(part(c).TabIndex())); },
                [](C& c, const V& v) { c.PutTabIndex(v.ToInteger()); })
      .Property(L"Height", [part](C& c) { return V::Single(static_cast<float>(part(c).Height())); },
                [part](C& c, const V& v) {
                  part(c).SetHeight(static_cast<int>(v.ToDouble()));
                  c.Notify(L"Height");
                })
      .Property(L"Width", [part](C& c) { return V::Single(static_cast<float>(part(c).Width())); },
                [part](C& c, const V& v) {
                  part(c).SetWidth(static_cast<int>(v.ToDouble()));
                  c.Notify(L"Width");
                })
      .Property(L"Tag", [part](C& c) { return V::Text(part(c).Tag()); },
                [part](C& c, const V& v) {
                  part(c).SetTag(v.ToText());
                  c.Mirror(L"Tag", v);
                  c.Notify(L"Tag");
                })
      .Property(L"Locked", [](C& c) { return V::Boolean(c.LockedValue()); },
                [](C& c, const V& v) {
                  c.PutLocked(v.ToBool());
                  c.Notify(L"Locked");
                })
      .Property(L"SelLength", [](C&) { return V::Long(0); }, [](C&, const V&) {})
      .Property(L"SelStart", [](C&) { return V::Long(0); }, [](C&, const V&) {})
      .Property(L"SelText", [](C&) { return V::Text(L""); }, [](C&, const V&) {})
      .Property(L"name", [part](C& c) { return V::Text(part(c).Name()); })
      .Property(L"hwnd", [part](C& c) { return V::Long(static_cast<LONG>(reinterpret_cast<std::intptr_t>(part(c).m_hWnd))); })
      .Property(L"ListCount", [part](C& c) { return V::Integer(static_cast<SHORT>(part(c).ListCount())); })
      .Property(L"NewIndex", [part](C& c) { return V::Integer(static_cast<SHORT>(part(c).NewIndex())); })
      .Property(L"IntegralHeight", [part](C& c) { return V::Boolean(part(c).IntegralHeight()); })
      .Property(L"Sorted", [part](C& c) { return V::Boolean(part(c).Sorted()); });
  // The font passes to the list part; the caption of the combo box with
  // caption takes the same value.
  AddFontProperties(
      t, [](C& c) -> ControlFont& { return c.FontHolder(); }, [](C& c) -> Constituent* { return c.ListPart(); },
      [](C& c, const std::wstring& name, const V& v) { c.Mirror(name, v); });
  // Kept as put (the kept put tells the container, once); the caption of
  // the combo box with caption takes the same value.
  for (const wchar_t* name : {L"MousePointer", L"MouseIcon", L"RightToLeft", L"WhatsThisHelpID"}) {
    const std::wstring key = name;
    t.Property(key, [key](C& c) { return c.KeptProperty(key); },
               [key](C& c, const V& v) {
                 c.PutKeptProperty(key, v);
                 c.Mirror(key, v);
               });
  }
  AddKeptProperties(t, {{L"CausesValidation", V::Boolean(true)},
                        {L"DataChanged", V::Boolean(false)},
                        {L"DataField", V::Text(L"")},
                        {L"DataMember", V::Text(L"")},
                        {L"HelpContextID", V::Long(0)},
                        {L"OLEDragMode", V::Integer(0)},
                        {L"OLEDropMode", V::Integer(0)},
                        {L"TopIndex", V::Integer(0)},
                        {L"Index", V::Integer(0)},
                        {L"Style", V::Integer(2)}});
  return t;
}

}  // namespace controls
