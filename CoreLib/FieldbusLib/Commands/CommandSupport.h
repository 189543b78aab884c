// Small pieces shared by the FF H1 commands: the request templates and
// document objects through the DTM object, parameter access, value and text
// conversions used by several command classes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "CoreLib/DtmLib/Configuration/CommandDefinition.h"
#include "CoreLib/DtmLib/StatusCode.h"
#include "interfaces/GenericDtm.h"
#include "interfaces/XmlObject.h"
#include "platform/com/bstr.h"
#include "platform/com/unknown.h"
#include "platform/com/variant.h"
#include "platform/win/types.h"

namespace FieldbusLib {
// Which end of a device value the first configured bit item takes.
enum class BitOrder { kMostSignificantFirst, kLeastSignificantFirst };
}  // namespace FieldbusLib

namespace FieldbusLib::CommandSupport {

// The text of a data-folder file through the DTM object's file cache.
com::Bstr ReadTemplate(IGenericDtm* dtm, const wchar_t* fileName);

// IGenericDtm::Parse of `text` into a new document object of `progId`. The
// object is handed out whenever the DTM object gave one, also with a failure.
HRESULT ParseDocument(IGenericDtm* dtm, const wchar_t* progId, BSTR text, com::ComPtr<IXmlObject>& object);

// The interface I of a document object. Null for E_NOINTERFACE; any other
// failure of the query raises com::ComError.
template <class I>
com::ComPtr<I> QueryDocument(const com::ComPtr<IXmlObject>& object) {
  com::ComPtr<I> result;
  if (!object) return result;
  const HRESULT hr = object.As(&result);
  if (FAILED(hr) && hr != E_NOINTERFACE) throw com::ComError(hr);
  return result;
}

// The list entry as a parameter definition; null for a missing entry or an
// element of another class.
const DtmLib::ParameterDefinition* AsParameter(const DtmLib::ConfigurationElementDefinition* element);

// The value as an unsigned 64-bit number: converted to VT_UI8, or, for a
// negative number, its two's complement bits; 0 when it is no number.
std::uint64_t ToUInt64(const VARIANT& value);

// A decimal number read as _wtoi reads it (blanks, a sign, digits up to the
// first other character); 0 for null or text without a number.
LONG ParseDecimal(BSTR text);

// "0a ff 00 " : each byte as two lower-case hexadecimal digits and a blank.
std::string HexBytes(const std::vector<BYTE>& bytes);

// A status as an unsigned decimal number, as the log texts show it.
inline std::uint32_t Unsigned(DtmLib::StatusCode status) { return static_cast<std::uint32_t>(status); }

}  // namespace FieldbusLib::CommandSupport
