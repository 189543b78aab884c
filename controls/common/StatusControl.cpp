#include "controls/common/StatusControl.h"

#include <cmath>

#include "controls/common/ErrorTrap.h"
#include "controls/common/PendingRuntimeError.h"
#include "controls/common/UserControlPropertyBag.h"

namespace controls {

using DtmControls::Variant;

namespace {

// Pixel art of the pictures: one character a pixel, '.' transparent.
struct StatusArtPalette {
  char key;
  std::uint32_t rgb;
};

std::shared_ptr<const PictureData> StatusArtFromRows(const char* const rows[16],
                                                     std::initializer_list<StatusArtPalette> palette) {
  auto picture = std::make_shared<PictureData>();
  picture->width = 16;
  picture->height = 16;
  picture->hasTransparent = true;
  picture->transparent = 0x00FF00FF;
  picture->pixels.assign(256, picture->transparent);
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) {
      for (const StatusArtPalette& p : palette) {
        if (rows[y][x] == p.key) picture->pixels[static_cast<std::size_t>(y * 16 + x)] = p.rgb;
      }
    }
  }
  return picture;
}

std::shared_ptr<const PictureData> StatusArtCross() {
  static const char* const rows[16] = {
      ".....rrrrrr.....", "...rrrrrrrrrr...", "..rrrrrrrrrrrr..", ".rrrwwrrrrwwrrr.",
      ".rrrwwwrrwwwrrr.", "rrrrrwwwwwwrrrrr", "rrrrrrwwwwrrrrrr", "rrrrrrwwwwrrrrrr",
      "rrrrrwwwwwwrrrrr", "rrrrwwwrrwwwrrrr", ".rrrwwrrrrwwrrr.", ".rrrrrrrrrrrrrr.",
      "..rrrrrrrrrrrr..", "...rrrrrrrrrr...", ".....rrrrrr.....", "................"};
  return StatusArtFromRows(rows, {{'r', 0x00D01010}, {'w', 0x00FFFFFF}});
}

std::shared_ptr<const PictureData> StatusArtPen() {
  static const char* const rows[16] = {
      "................", "...........kk...", "..........kbbk..", ".........kbbbbk.",
      "........kbbbbk..", ".......kbbbbk...", "......kbbbbk....", ".....kbbbbk.....",
      "....kbbbbk......", "...kbbbbk.......", "..kybbbk........", "..kyybk.........",
      ".kyyyk..........", ".kkkk...........", "................", "................"};
  return StatusArtFromRows(rows, {{'k', 0x00000060}, {'b', 0x001A2E9A}, {'y', 0x00F0D8A0}});
}

std::shared_ptr<const PictureData> StatusArtExclamation() {
  static const char* const rows[16] = {
      "................", "......rrrr......", "......rrrr......", "......rrrr......",
      "......rrrr......", "......rrrr......", "......rrrr......", ".......rr.......",
      ".......rr.......", ".......rr.......", "................", "................",
      "......rrrr......", "......rrrr......", "................", "................"};
  return StatusArtFromRows(rows, {{'r', 0x00E01818}});
}

std::shared_ptr<const PictureData> StatusArtQuestion() {
  static const char* const rows[16] = {
      "................", ".....bbbbbb.....", "....bbbbbbbb....", "...bbb....bbb...",
      "...bbb....bbb...", "..........bbb...", ".........bbb....", "........bbb.....",
      ".......bbb......", ".......bbb......", ".......bbb......", "................",
      ".......bbb......", ".......bbb......", "................", "................"};
  return StatusArtFromRows(rows, {{'b', 0x00102A8C}});
}

std::shared_ptr<const PictureData> StatusArtArrows() {
  static const char* const rows[16] = {
      "................", ".....gggggg.g...", "...gggggggggg...", "..ggg.....ggg...",
      "..gg.....gggg...", ".gg.............", ".gg.............", ".gg..........gg.",
      ".gg..........gg.", ".............gg.", ".............gg.", "...gggg.....gg..",
      "...ggg.....ggg..", "...gggggggggg...", "...g.gggggg.....", "................"};
  return StatusArtFromRows(rows, {{'g', 0x00189A2A}});
}

DtmControls::RuntimeError StatusControlError(const controls::RuntimeError& error) {
  return DtmControls::RuntimeError(error.number, error.description);
}

com::ComPtr<IGenericDtm> StatusControlDtmOf(const Variant& value) {
  com::ComPtr<IGenericDtm> dtm;
  const VARIANT& raw = value.raw();
  IUnknown* object = nullptr;
  if (raw.vt == VT_DISPATCH) object = raw.pdispVal;
  if (raw.vt == VT_UNKNOWN) object = raw.punkVal;
  if (object == nullptr) {
    if (raw.vt == VT_EMPTY || raw.vt == VT_NULL || raw.vt == VT_DISPATCH || raw.vt == VT_UNKNOWN) return dtm;
    throw DtmControls::RuntimeError(DtmControls::kErrTypeMismatch);
  }
  if (FAILED(object->QueryInterface(uuidof<IGenericDtm>(), dtm.OutVoid())))
    throw DtmControls::RuntimeError(DtmControls::kErrTypeMismatch);
  return dtm;
}

}  // namespace

std::shared_ptr<const PictureData> StatusIconPicture(StatusPicture picture) {
  switch (picture) {
    case StatusPicture::Cross: {
      static const auto art = StatusArtCross();
      return art;
    }
    case StatusPicture::Pen: {
      static const auto art = StatusArtPen();
      return art;
    }
    case StatusPicture::Exclamation: {
      static const auto art = StatusArtExclamation();
      return art;
    }
    case StatusPicture::Question: {
      static const auto art = StatusArtQuestion();
      return art;
    }
    case StatusPicture::Arrows: {
      static const auto art = StatusArtArrows();
      return art;
    }
    case StatusPicture::None:
      break;
  }
  return nullptr;
}

DTMStatusControl::DTMStatusControl()
    : model_([this](const std::wstring& key) { return resources_.GetResourceString(key); }) {}

DTMStatusControl::~DTMStatusControl() {
  tooltip_.Destroy();
  image_.reset();
  if (surface_.m_hWnd != nullptr) surface_.DestroyWindow();
}

bool DTMStatusControl::CreateIn(HWND parent, const RECT& rect, UINT id) {
  if (!surface_.CreateIn(parent, rect, id)) return false;
  image_.reset(static_cast<ImageElement*>(
      CreateConstituent(ConstituentKind::Image, surface_, RECT{0, 0, 16, 16}, 1, L"Image1").release()));
  if (!image_) return false;
  // Creation: visible, no text, not scaling, mode 0, data mode 2; a failing
  // step does not stop the next.
  DtmControls::RunIgnoringErrors([&] { PutIconVisible(true); });
  DtmControls::RunIgnoringErrors([&] { image_->SetStretch(false); });
  DtmControls::RunIgnoringErrors([&] { PutMode(0); });
  DtmControls::RunIgnoringErrors([&] { PutDataMode(2); });
  tooltipSetUp_ = false;
  return true;
}

void DTMStatusControl::Notify(const wchar_t* name) {
  if (PropertyChanged) PropertyChanged(name);
}

void DTMStatusControl::ShowPicture() {
  if (!image_) return;
  image_->SetPicture(StatusIconPicture(model_.Picture()));
  if (image_->Stretch()) image_->MovePixels(RECT{0, 0, 16, 16});
}

void DTMStatusControl::PutMode(LONG mode) {
  try {
    model_.PutMode(mode);
  } catch (const controls::RuntimeError& error) {
    ShowPicture();
    throw StatusControlError(error);
  }
  ShowPicture();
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
    image_->SetStretch(model_.ImageScales());
    if (model_.ImageScales()) image_->MovePixels(RECT{0, 0, 16, 16});
  }
}

bool DTMStatusControl::Stretch() { return model_.Stretch(); }

void DTMStatusControl::PutDataMode(LONG mode) {
  dataMode_ = mode;
  Notify(L"IDtmControl_DataMode");
}

void DTMStatusControl::InitDtm(IGenericDtm* dtm) {
  resources_.SetGenericDtm(dtm);
  logger_ = DtmControls::Log::CreateLogger(dtm, L"DTMStatusControl");
}

void DTMStatusControl::CreateTooltip() {
  DtmControls::TrapTooltipErrors(logger_, L"DtmStatusControl", [&] {
    if (tooltipSetUp_) tooltip_.Destroy();
    tooltipSetUp_ = true;
    if (model_.Text().empty()) return;
    tooltip_.Create(surface_);
    std::int32_t maxWidth = 400;
    std::int32_t visibleTime = 15000;
    std::int32_t delayTime = 500;
    tooltip_.SetMaxWidth(maxWidth);
    tooltip_.SetVisibleTime(visibleTime);
    tooltip_.SetDelayTime(delayTime);
    tooltip_.AddControl(surface_, model_.Text(), false);
  });
}

void DTMStatusControl::ReadProperties(const PropertyBag& bag) {
  PutIconVisible(Variant(bag.ReadProperty(L"IDTMStatusControl_Visible", com::Variant::Bool(true))).ToBool());
  PutText(Variant(bag.ReadProperty(L"IDTMStatusControl_Text", com::Variant::Str(L""))).ToText());
  PutMode(Variant(bag.ReadProperty(L"IDTMStatusControl_Mode", com::Variant::I4(100))).ToLong());
  PutStretch(Variant(bag.ReadProperty(L"IDTMStatusControl_Stretch", com::Variant::Bool(false))).ToBool());
  PutDataMode(Variant(bag.ReadProperty(L"IDtmControl_DataMode", com::Variant::I4(2))).ToLong());
}

HRESULT DTMStatusControl::WriteProperties(PropertyBag& bag) {
  HRESULT hr = bag.WriteProperty(L"IDTMStatusControl_Visible", com::Variant::Bool(IconVisible()), com::Variant::Bool(true));
  if (SUCCEEDED(hr)) hr = bag.WriteProperty(L"IDTMStatusControl_Text", com::Variant::Str(Text()), com::Variant::Str(L""));
  if (SUCCEEDED(hr)) hr = bag.WriteProperty(L"IDTMStatusControl_Mode", com::Variant::I4(Mode()), com::Variant::I4(100));
  if (SUCCEEDED(hr))
    hr = bag.WriteProperty(L"IDTMStatusControl_Stretch", com::Variant::Bool(Stretch()), com::Variant::Bool(false));
  if (SUCCEEDED(hr)) hr = bag.WriteProperty(L"IDtmControl_DataMode", com::Variant::I4(dataMode_), com::Variant::I4(2));
  return hr;
}

const DtmControls::MemberTable<DTMStatusControl>& DTMStatusControl::Table() {
  using Self = DTMStatusControl;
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
                    if (a.size() != 1) throw DtmControls::RuntimeError(DtmControls::kErrInvalidProcedureCall);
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

HRESULT DTMStatusControl::GetTypeInfoCount(UINT* count) {
  if (count) *count = 0;
  return S_OK;
}

HRESULT DTMStatusControl::GetIDsOfNames(REFIID, const wchar_t** names, UINT count, LCID, DISPID* ids) {
  return Table().GetIDsOfNames(names, count, ids);
}

HRESULT DTMStatusControl::Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                                 EXCEPINFO* exception, UINT* argError) {
  return Table().Invoke(*this, id, flags, params, result, exception, argError);
}

HRESULT DTMStatusControl::get_Text(BSTR* text) {
  if (text == nullptr) return E_POINTER;
  *text = com::Bstr(Text()).Detach();
  return S_OK;
}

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

HRESULT DTMStatusControl::put_Visible(VARIANT_BOOL visible) {
  return DtmControls::ReturnErrors([&] { PutIconVisible(visible != VARIANT_FALSE); });
}

}  // namespace controls
