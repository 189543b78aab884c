/*
 * Runs a small status icon: the mode selects the picture of one 16 by 16 pixel image, and the text
 * becomes the tooltip of the control's window. The model holds mode, text, visibility and stretch;
 * their Put methods change it first and then bring image or tooltip into line. Calls by name
 * arrive through Table, COM calls through the get_ and put_ methods and saved values through
 * ReadProperties, and all of them end in the same Put methods. InitDtm supplies the DTM object for
 * string lookups and logging, and Terminate releases it.
 */
#include "controls/common/StatusControl.h"


#include "controls/common/ErrorTrap.h"
#include "controls/common/RuntimeError.h"
#include "controls/common/ControlResources.h"
#include "controls/library/ControlClasses.h"

namespace controls {

using DtmControls::Variant;

namespace {

// An icon that cannot be loaded gives a null picture and raises nothing, so the control then shows
// no picture for it.
std::shared_ptr<const PictureData> StatusIconFromResource(int resource) {
  const auto icon = DtmControls::LoadResIcon(resource, 16);
  if (!icon) return nullptr;
  return DtmControls::ImagePictureOf(*icon);
}

com::ComPtr<IGenericDtm> StatusControlDtmOf(const Variant& value) {
  com::ComPtr<IGenericDtm> dtm;
  const VARIANT& raw = value.raw();
  IUnknown* object = nullptr;
  if (raw.vt == VT_DISPATCH) object = raw.pdispVal;
  if (raw.vt == VT_UNKNOWN) object = raw.punkVal;
  // Empty, null and an object variant holding no object all mean "no DTM object" and give a null
  // result. Any other type, such as a text, leaves object null as well but raises 13.
  if (object == nullptr) {
    if (raw.vt == VT_EMPTY || raw.vt == VT_NULL || raw.vt == VT_DISPATCH || raw.vt == VT_UNKNOWN) return dtm;
    throw DtmControls::RuntimeError(DtmControls::kErrTypeMismatch);
  }
  // The reference that QueryInterface adds belongs to dtm; an object without this interface counts
  // as a type mismatch too.
  if (FAILED(object->QueryInterface(uuidof<IGenericDtm>(), dtm.OutVoid())))
    throw DtmControls::RuntimeError(DtmControls::kErrTypeMismatch);
  return dtm;
}

}  // namespace

// The first call loads the whole table, and later calls share its pictures, including a null left
// by a failed load.
std::shared_ptr<const PictureData> StatusIconPicture(StatusPicture picture) {
  // Read and write errors share the picture of resource 101.
  static const std::shared_ptr<const PictureData> pictures[] = {
      nullptr, StatusIconFromResource(101), StatusIconFromResource(102), StatusIconFromResource(104),
      StatusIconFromResource(105), StatusIconFromResource(106)};
  // The enumerator is the index, so StatusPicture and the table must keep the same order, with
  // values from 0 to 5; 0 stands for no picture.
  return pictures[static_cast<int>(picture)];
}

// The model fetches strings through a callback that reads resources_ at the time of the lookup, so
// a DTM object set later by InitDtm is used without telling the model.
DTMStatusControl::DTMStatusControl()
    : MemberTableControl(DtmControls::CLSID_DTMStatusControl, kStatusControlEventsIID),
      model_([this](const std::wstring& key) { return resources_.GetResourceString(key); }) {}

DTMStatusControl::~DTMStatusControl() = default;

void DTMStatusControl::Terminate() {
  tooltip_.Destroy();
  // Replaces the logger that InitDtm made from the DTM object before the reference to that object
  // is dropped.
  logger_ = DtmControls::Logger();
  resources_.SetGenericDtm(nullptr);  // the DTM object goes with the control
}

void DTMStatusControl::Initialize() {
  std::unique_ptr<Constituent> made = CreateConstituent(ConstituentKind::Image, hWnd(), RECT{0, 0, 16, 16}, 1, L"Image1");
  if (!made) throw DtmControls::RuntimeError(DtmControls::kErrInternal, L"The icon image cannot be made");
  // image_ only points at the element; ownership moves on to AddConstituent below.
  image_ = static_cast<ImageElement*>(made.get());
  if (AddConstituent(L"Image1", std::unique_ptr<CWnd>(made.release())) == nullptr) {
    // The unique_ptr has already given the element away, so the pointer is cleared and the other
    // methods skip the image.
    image_ = nullptr;
    throw DtmControls::RuntimeError(DtmControls::kErrInternal, L"The icon image cannot be placed");
  }
  // Creation: visible, no text, not scaling, mode 0, data mode 2; a failing
  // step does not stop the next.
  DtmControls::RunIgnoringErrors([&] { PutIconVisible(true); });
  DtmControls::RunIgnoringErrors([&] { image_->SetStretch(false); });
  DtmControls::RunIgnoringErrors([&] { PutMode(0); });
  DtmControls::RunIgnoringErrors([&] { PutDataMode(2); });
  tooltipSetUp_ = false;
}

void DTMStatusControl::Notify(const wchar_t* name) { PropertyChanged(name); }

void DTMStatusControl::ShowPicture() {
  // There is no image before Initialize or after a failed placement; the model has still taken the
  // new state.
  if (!image_) return;
  image_->SetPicture(StatusIconPicture(model_.Picture()));
  // A scaling image is put back into the square that Initialize gave it, the size at which the
  // icons are loaded.
  if (image_->Stretch()) image_->MovePixels(RECT{0, 0, 16, 16});
}

void DTMStatusControl::PutMode(LONG mode) {
  try {
    model_.PutMode(mode);
  } catch (const DtmControls::RuntimeError&) {
    // The model keeps the mode and drops the picture before it raises.
    ShowPicture();
    // Passing the error on skips the tooltip and the change notification, so a refused mode
    // updates only the picture.
    throw;
  }
  ShowPicture();
  // The tooltip shows model_.Text(), so it is rebuilt on a change of mode as well as in PutText.
  CreateTooltip();
  Notify(L"IDTMStatusControl_Mode");
}

void DTMStatusControl::PutText(const std::wstring& text) {
  model_.PutText(text);
  CreateTooltip();
}

void DTMStatusControl::PutIconVisible(bool visible) {
  model_.PutVisible(visible);
  if (image_) image_->SetVisible(visible);
}

void DTMStatusControl::PutStretch(bool stretch) {
  model_.PutStretch(stretch);
  if (image_) {
    // The image follows ImageScales(), the model's decision, while Stretch() reports the model's
    // own stretch value; the two need not agree.
    image_->SetStretch(model_.ImageScales());
    if (model_.ImageScales()) image_->MovePixels(RECT{0, 0, 16, 16});
  }
}

bool DTMStatusControl::Stretch() { return model_.Stretch(); }

void DTMStatusControl::PutDataMode(LONG mode) {
  dataMode_ = mode;
  Notify(L"IDtmControl_DataMode");
}

// A null dtm is accepted: string lookups then return their keys.
void DTMStatusControl::InitDtm(IGenericDtm* dtm) {
  resources_.SetGenericDtm(dtm);
  logger_ = DtmControls::Log::CreateLogger(dtm, L"DTMStatusControl");
}

// Rebuilds the tooltip from scratch instead of changing it. The work runs inside
// TrapTooltipErrors, with the logger from InitDtm, because a tooltip problem should not make a
// property put fail.
void DTMStatusControl::CreateTooltip() {
  DtmControls::TrapTooltipErrors(logger_, L"DtmStatusControl", [&] {
    if (tooltipSetUp_) tooltip_.Destroy();
    // Set before the empty-text return and before Create, so that the next call destroys whatever
    // this one left, even if it stopped halfway.
    tooltipSetUp_ = true;
    // An empty text leaves the control without a tooltip, as the earlier one is already destroyed.
    if (model_.Text().empty()) return;
    tooltip_.Create(hWnd());
    std::int32_t maxWidth = 400;
    std::int32_t visibleTime = 15000;
    std::int32_t delayTime = 500;
    tooltip_.SetMaxWidth(maxWidth);
    tooltip_.SetVisibleTime(visibleTime);
    tooltip_.SetDelayTime(delayTime);
    tooltip_.AddControl(hWnd(), model_.Text(), false);
  });
}

// The defaults must equal those in WriteProperties, so that a bag lacking an entry restores the
// value that saving treats as the default. For the mode this is 100, not the 0 set by Initialize.
// The steps are not trapped one by one as in Initialize: an error in one, such as a null value or
// a refused mode, leaves the later properties unread.
void DTMStatusControl::ReadProperties(DtmControls::PropertyBag& bag) {
  PutIconVisible(bag.ReadProperty(L"IDTMStatusControl_Visible", Variant::Boolean(true)).ToBool());
  PutText(bag.ReadProperty(L"IDTMStatusControl_Text", Variant::Text(L"")).ToText());
  PutMode(bag.ReadProperty(L"IDTMStatusControl_Mode", Variant::Long(100)).ToLong());
  PutStretch(bag.ReadProperty(L"IDTMStatusControl_Stretch", Variant::Boolean(false)).ToBool());
  PutDataMode(bag.ReadProperty(L"IDtmControl_DataMode", Variant::Long(2)).ToLong());
}

// Names and defaults pair up with ReadProperties; change both together, or stored bags are read
// back differently.
void DTMStatusControl::WriteProperties(DtmControls::PropertyBag& bag) {
  bag.WriteProperty(L"IDTMStatusControl_Visible", Variant::Boolean(IconVisible()), Variant::Boolean(true));
  bag.WriteProperty(L"IDTMStatusControl_Text", Variant::Text(Text()), Variant::Text(L""));
  bag.WriteProperty(L"IDTMStatusControl_Mode", Variant::Long(Mode()), Variant::Long(100));
  bag.WriteProperty(L"IDTMStatusControl_Stretch", Variant::Boolean(Stretch()), Variant::Boolean(false));
  bag.WriteProperty(L"IDtmControl_DataMode", Variant::Long(dataMode_), Variant::Long(2));
}

const DtmControls::MemberTable<DTMStatusControl>& DTMStatusControl::Table() {
  using Self = DTMStatusControl;
  // Built once and shared by all instances, so the entries keep no state and receive the control
  // as their first argument. Properties with an empty setter accept a put without effect and
  // report a fixed value.
  static const DtmControls::MemberTable<Self> table =
      DtmControls::MemberTable<Self>()
          .Property(L"IDtmControl_DtmContainer", [](Self&) { return Variant(com::Variant::Unknown(nullptr)); },
                    [](Self&, const Variant&) {})
          .Property(L"IDtmControl_Enable", [](Self&) { return Variant::Boolean(false); }, [](Self&, const Variant&) {})
          .Property(L"IDtmControl_GenericDtm", [](Self&) { return Variant(com::Variant::Unknown(nullptr)); },
                    [](Self&, const Variant&) {})
          .Property(L"IDtmControl_DataMode", [](Self& c) { return Variant::Long(c.DataMode()); },
                    [](Self& c, const Variant& v) { c.PutDataMode(v.ToLong()); })
          .Method(L"IDTMControl_Init",
                  [](Self& c, std::vector<Variant>& a) {
                    // Exactly one argument is required; any other count raises error 5.
                    if (a.size() != 1) throw DtmControls::RuntimeError(DtmControls::kErrInvalidProcedureCall);
                    // The temporary pointer holds the object until InitDtm returns, by which time
                    // resources_ has its own reference.
                    c.InitDtm(StatusControlDtmOf(a[0]).get());
                    return Variant();
                  })
          .Property(L"IDtmControl_Name", [](Self&) { return Variant::Text(L""); }, [](Self&, const Variant&) {})
          .Property(L"IDtmControl_Visible", [](Self&) { return Variant::Boolean(false); }, [](Self&, const Variant&) {})
          .Property(L"IDTMStatusControl_Mode", [](Self& c) { return Variant::Long(c.Mode()); },
                    [](Self& c, const Variant& v) { c.PutMode(v.ToLong()); })
          .Property(L"IDTMStatusControl_Text", [](Self& c) { return Variant::Text(c.Text()); },
                    [](Self& c, const Variant& v) { c.PutText(v.ToText()); })
          .Property(L"IDTMStatusControl_Visible", [](Self& c) { return Variant::Boolean(c.IconVisible()); },
                    [](Self& c, const Variant& v) { c.PutIconVisible(v.ToBool()); })
          .Property(L"IDTMStatusControl_Stretch", [](Self& c) { return Variant::Boolean(c.Stretch()); },
                    [](Self& c, const Variant& v) { c.PutStretch(v.ToBool()); });
  return table;
}

// Detach hands the string over to the caller, who must free it.
HRESULT DTMStatusControl::get_Text(BSTR* text) {
  if (text == nullptr) return E_POINTER;
  *text = com::Bstr(Text()).Detach();
  return S_OK;
}

// PutText reports failure by exception, which must not cross a COM call, so ReturnErrors turns it
// into the returned HRESULT; the other put_ methods do the same.
HRESULT DTMStatusControl::put_Text(BSTR text) {
  return DtmControls::ReturnErrors([&] { PutText(com::BstrToWString(text)); });
}

HRESULT DTMStatusControl::get_Mode(DtmStatusMode* mode) {
  if (mode == nullptr) return E_POINTER;
  *mode = static_cast<DtmStatusMode>(Mode());
  return S_OK;
}

HRESULT DTMStatusControl::put_Mode(DtmStatusMode mode) {
  return DtmControls::ReturnErrors([&] { PutMode(mode); });
}

HRESULT DTMStatusControl::get_Visible(VARIANT_BOOL* visible) {
  if (visible == nullptr) return E_POINTER;
  *visible = IconVisible() ? VARIANT_TRUE : VARIANT_FALSE;
  return S_OK;
}

// Any value other than VARIANT_FALSE counts as true, so a caller passing 1 instead of -1 also
// shows the icon.
HRESULT DTMStatusControl::put_Visible(VARIANT_BOOL visible) {
  return DtmControls::ReturnErrors([&] { PutIconVisible(visible != VARIANT_FALSE); });
}

}  // namespace controls
