/*
 * Reads and writes a DTM's own settings through its application data, and tells them from values
 * it holds only in memory. The second kind is found by elimination: the configuration declares the
 * item as kept by the DTM, yet ReadInstanceSetting gets no answer for it.
 */
#include "frame/core/InstanceSettings.h"

#include "platform/com/bstr.h"
#include "platform/xml/dom.h"

namespace frame {

std::optional<com::Variant> ReadInstanceSetting(IGenericDtm* dtm, const std::wstring& name) {
  if (dtm == nullptr) return std::nullopt;
  com::Variant value;
  VARIANT_BOOL found = VARIANT_FALSE;
  // A call can succeed and still report that the name is unknown, so both the result code and the
  // flag must agree.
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
  // ChangeType converts in place, so it works on a copy and the caller's value keeps its type.
  com::Variant text(value);
  if (FAILED(text.ChangeType(VT_BSTR))) return {};
  return com::BstrToWString(text.raw().bstrVal);
}

bool IsKeptByTheDtm(const std::wstring& source, const std::wstring& storageType) {
  // Any source but the device is the application's.
  return source != L"Device" && storageType == L"ApplicationRequest";
}

bool IsHeldInMemoryOnly(IGenericDtm* dtm, const std::wstring& name) {
  if (dtm == nullptr) return false;
  com::Bstr text;
  // Compares with S_OK rather than using SUCCEEDED, so another success code such as S_FALSE also
  // counts as no item.
  if (dtm->GetConfigurationChildXml(com::Bstr(L"dataItemSection").get(), com::Bstr(name).get(), text.Out()) != S_OK ||
      text.is_null())
    return false;
  xml::Document item;
  if (!item.loadXML(text.str())) return false;
  const xml::Node node = item.documentElement();
  if (!node || !IsKeptByTheDtm(node.getAttribute(L"source").value_or(L""),
                               node.getAttribute(L"storageType").value_or(L"")))
    return false;
  // Asked last, so the application data is queried only for items whose attributes already
  // qualify.
  return !ReadInstanceSetting(dtm, name);
}

}  // namespace frame
