/*
 * Wraps the DTM object's file and document calls and converts values for the commands. The
 * conversions report no errors: an unsuitable element comes back as null and an unusable value as
 * 0, so a caller that must tell a real 0 from a failed conversion has to check its input
 * beforehand.
 */
#include "CoreLib/FieldbusLib/Commands/CommandSupport.h"

#include <cwctype>
#include <limits>

namespace FieldbusLib::CommandSupport {

com::Bstr ReadTemplate(IGenericDtm* dtm, const wchar_t* fileName) {
  com::Bstr text;
  com::Bstr name(fileName);
  dtm->GetFileContentAsBSTR(name.get(), text.Out(), VARIANT_TRUE);
  return text;
}

HRESULT ParseDocument(IGenericDtm* dtm, const wchar_t* progId, BSTR text, com::ComPtr<IXmlObject>& object) {
  com::Bstr id(progId);
  // An empty template still goes to the document object, which reports it.
  com::Bstr content = text ? com::Bstr::Attach(SysAllocStringLen(text, SysStringLen(text))) : com::Bstr(L"");
  return dtm->Parse(id.get(), content.get(), object.Out());
}

const DtmLib::ParameterDefinition* AsParameter(const DtmLib::ConfigurationElementDefinition* element) {
  // static_cast checks nothing at run time, so the class test has to come first.
  if (!element || !element->IsKindOf(&DtmLib::ParameterDefinition::kClass)) return nullptr;
  return static_cast<const DtmLib::ParameterDefinition*>(element);
}

std::uint64_t ToUInt64(const VARIANT& value) {
  com::Variant copy(value);
  if (copy.vt() == VT_EMPTY) return 0;
  com::Variant wide(copy);
  // The unsigned conversion comes first so that numbers above the signed 64-bit range are kept. A
  // value of -1 ends as 64 set bits.
  if (SUCCEEDED(wide.ChangeType(VT_UI8))) return wide.raw().ullVal;
  com::Variant signedWide(copy);
  if (SUCCEEDED(signedWide.ChangeType(VT_I8))) return static_cast<std::uint64_t>(signedWide.raw().llVal);
  return 0;
}

LONG ParseDecimal(BSTR text) {
  if (!text) return 0;
  const wchar_t* p = text;
  while (*p && std::iswspace(static_cast<wint_t>(*p))) ++p;
  bool negative = false;
  if (*p == L'+' || *p == L'-') negative = *p++ == L'-';
  std::int64_t value = 0;
  for (; *p >= L'0' && *p <= L'9'; ++p) {
    value = value * 10 + (*p - L'0');
    // Clamping after each digit keeps the next multiplication by ten within 64 bits however long
    // the text is; "2147483650" gives 2147483647.
    if (value > std::numeric_limits<LONG>::max()) value = std::numeric_limits<LONG>::max();  // saturate
  }
  return static_cast<LONG>(negative ? -value : value);
}

std::string HexBytes(const std::vector<BYTE>& bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string text;
  text.reserve(bytes.size() * 3);
  for (BYTE b : bytes) {
    text.push_back(kDigits[b >> 4]);
    text.push_back(kDigits[b & 0x0F]);
    text.push_back(' ');
  }
  return text;
}

}  // namespace FieldbusLib::CommandSupport
