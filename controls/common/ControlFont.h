// The font object of a control that passes its Font property to a
// constituent: the object put (the same object comes back from get), or
// before any put one made from the host's ambient font. The constituent
// draws with the object's description.
//
// Home thread: the user-interface thread of the owning control.
#pragma once

#include "controls/common/Constituent.h"
#include "controls/common/RuntimeError.h"
#include "controls/common/RuntimeVariant.h"
#include "controls/common/StdFont.h"

namespace controls {

class ControlFont {
 public:
  com::ComPtr<DtmControls::IStdFontObject> Object(const DtmControls::FontDescription& ambient) {
    if (!font_) font_ = DtmControls::MakeStdFont(ambient);
    return font_;
  }
  // Takes the font object in `value` and gives `element` its font; a value
  // that holds no font object is a type mismatch.
  void Put(const DtmControls::Variant& value, Constituent* element) {
    const VARIANT& raw = value.raw();
    IUnknown* object = (raw.vt == VT_UNKNOWN || raw.vt == VT_DISPATCH) ? raw.punkVal : nullptr;
    com::ComPtr<DtmControls::IStdFontObject> font;
    if (object == nullptr || FAILED(object->QueryInterface(uuidof<DtmControls::IStdFontObject>(), font.OutVoid())))
      throw DtmControls::RuntimeError(DtmControls::kErrTypeMismatch);
    font_ = font;
    Apply(element);
  }
  // Changes the description of the font object and gives `element` the
  // changed font.
  template <class Change>
  void Modify(const DtmControls::FontDescription& ambient, Constituent* element, Change change) {
    DtmControls::FontDescription description = Description(ambient);
    change(description);
    DtmControls::RaiseIfFailed(Object(ambient)->SetDescription(description));
    Apply(element);
  }
  DtmControls::FontDescription Description(const DtmControls::FontDescription& ambient) {
    DtmControls::FontDescription description;
    DtmControls::RaiseIfFailed(Object(ambient)->GetDescription(&description));
    return description;
  }

 private:
  void Apply(Constituent* element) {
    DtmControls::FontDescription description;
    if (element == nullptr || FAILED(font_->GetDescription(&description))) return;
    const LOGFONTW drawing = DtmControls::ToLogFont(description);
    element->SetFont(CreateFontIndirectW(&drawing));
  }

  com::ComPtr<DtmControls::IStdFontObject> font_;
};

}  // namespace controls
