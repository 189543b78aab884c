/*
 * Answers each property by selecting the user element anew and reading one attribute from it, so
 * no value is cached between calls. The getters only pick an attribute name and one of three
 * private helpers, which differ in how they treat missing data.
 */
#include "xmldocs/generic/UserInformation.h"

#include <string>

#include "xmldocs/common/XmlDocumentObject.h"

namespace {

constexpr const wchar_t* kUserPath = L"fdt:FDT/fdt:FDTUserInformation";

class UserInformation : public xmldocs::XmlDocumentObject<_UserInformation> {
 public:
  UserInformation() : XmlDocumentObject({.label = L"UserInformation"}) {}

  HRESULT get_ProjectName(BSTR* value) override { return RequiredText(value, L"projectName"); }
  HRESULT get_UserName(BSTR* value) override { return RequiredText(value, L"userName"); }
  HRESULT get_UserLevel(BSTR* value) override { return RequiredText(value, L"userLevel"); }
  HRESULT get_LoginLocation(BSTR* value) override { return OptionalText(value, L"loginLocation"); }
  HRESULT get_SessionDescription(BSTR* value) override { return OptionalText(value, L"sessionDescription"); }
  HRESULT get_Administrator(VARIANT_BOOL* value) override { return Flag(value, L"administrator"); }
  HRESULT get_OEMService(VARIANT_BOOL* value) override { return Flag(value, L"oemService"); }

 private:
  HRESULT RequiredText(BSTR* value, const wchar_t* attribute) {
    if (!value) return E_POINTER;
    xmldocs::ClearOut(value);
    return Untrapped([&] {
      // The inner Required guards the element and the outer one the attribute, so either gap ends
      // the call before the output is assigned.
      std::wstring text = TextValue(Required(AttributeByName(Required(SelectNode(kUserPath)), attribute)));
      *value = com::AllocBstr(text);
    });
  }

  // A missing attribute answers empty text.
  HRESULT OptionalText(BSTR* value, const wchar_t* attribute) {
    if (!value) return E_POINTER;
    xmldocs::ClearOut(value);
    return Untrapped([&] {
      // Only the element goes through Required here; the attribute may be null and is tested
      // below.
      xml::Node found = AttributeByName(Required(SelectNode(kUserPath)), attribute);
      *value = com::AllocBstr(found.isNull() ? std::wstring() : TextValue(found));
    });
  }

  // Everything after the selection itself answers FALSE on failure, silently.
  HRESULT Flag(VARIANT_BOOL* value, const wchar_t* attribute) {
    if (!value) return E_POINTER;
    *value = VARIANT_FALSE;
    return Untrapped([&] {
      // A null element is deliberately not rejected here: it goes on into the inner call, where
      // the lookup's failure ends as FALSE.
      xml::Node user = SelectNode(kUserPath);
      // This nested call catches failures of the lookup and the conversion in hr, which is not
      // passed on, so the outer call still succeeds.
      HRESULT hr = Untrapped([&] {
        *value = BoolValue(Required(AttributeByName(user, attribute))) ? VARIANT_TRUE : VARIANT_FALSE;
      });
      if (FAILED(hr)) *value = VARIANT_FALSE;
    });
  }
};

}  // namespace

XMLDOCS_REGISTER_CLASS(UserInformation, L"UserInformation", CLSID_UserInformation)
