#include "frame/core/InstanceSettings.h"

#include "platform/com/bstr.h"

namespace frame {

std::optional<com::Variant> ReadInstanceSetting(IGenericDtm* dtm, const std::wstring& name) {
  if (dtm == nullptr) return std::nullopt;
  com::Variant value;
  VARIANT_BOOL found = VARIANT_FALSE;
  if (FAILED(dtm->GetApplicationData(com::Bstr(name).get(), value.Out(), &found)) || found != VARIANT_TRUE)
    return std::nullopt;
  return value;
}

bool WriteInstanceSetting(IGenericDtm* dtm, const std::wstring& name, const com::Variant& value) {
  if (dtm == nullptr) return false;
  com::Variant copy(value);
  VARIANT_BOOL stored = VARIANT_FALSE;
  return SUCCEEDED(dtm->SetApplicationData(com::Bstr(name).get(), copy.raw(), &stored)) && stored == VARIANT_TRUE;
}

std::wstring InstanceSettingText(const com::Variant& value) {
  if (value.vt() == VT_BSTR) return com::BstrToWString(value.raw().bstrVal);
  com::Variant text(value);
  if (FAILED(text.ChangeType(VT_BSTR))) return {};
  return com::BstrToWString(text.raw().bstrVal);
}

}  // namespace frame
