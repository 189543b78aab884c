/*
 * Gives failures their number and text. A DocError fixes its description when it is constructed,
 * while Number() derives the number from the HRESULT on demand; TrapText joins both into the line
 * that trapped members log. Check and Raise are the way in: they turn a failed HRESULT into the
 * exception.
 */
#include "xmldocs/common/DocError.h"

#include "platform/xml/dom.h"

namespace xmldocs {

long ErrorNumber(HRESULT hr) {
  auto bits = static_cast<std::uint32_t>(hr);
  // 0x800A005B gives 91; 0x80004005 is no automation error and gives -2147467259.
  if ((bits & 0xFFFF0000u) == 0x800A0000u) return static_cast<long>(bits & 0xFFFFu);
  return static_cast<long>(hr);
}

std::wstring DescribeError(HRESULT hr) {
  // Compared unsigned, because these constants do not fit a signed 32-bit value.
  switch (static_cast<std::uint32_t>(hr)) {
    case 0x800A0006u: return L"Overflow";
    case 0x800A0009u: return L"Subscript out of range";
    case 0x800A000Du: return L"Type mismatch";
    case 0x800A005Bu: return L"Object variable or With block variable not set";
    case 0x80004001u: return L"Not implemented";
    case 0x80004002u: return L"No such interface supported";
    case 0x80004003u: return L"Invalid pointer";
    case 0x80004005u: return L"Unspecified error";
    case 0x8007000Eu: return L"Not enough storage is available to complete this operation.";
    case 0x80070057u: return L"The parameter is incorrect.";
    case 0x80020005u: return L"Type mismatch.";
    case 0x8002000Au: return L"Out of present range.";
    case 0x8002000Bu: return L"Invalid index.";
    default: break;
  }
  if (hr == xml::XML_E_XPATH) return L"The XPath expression is not valid.";
  if (hr == xml::XML_E_WRONG_NODE_TYPE) return L"This operation can not be performed with a node of this type.";
  if (hr == xml::XML_E_HIERARCHY) return L"This operation can not be performed on the node at this place.";
  if (hr == xml::XML_E_BAD_TYPED_VALUE) return L"The value does not convert to the node's data type.";
  return L"Method failed";
}

DocError::DocError(HRESULT hr, std::wstring description)
    : hr_(hr), description_(description.empty() ? DescribeError(hr) : std::move(description)) {}

void Raise(HRESULT hr, std::wstring description) { throw DocError(hr, std::move(description)); }

// Success codes other than S_OK, such as S_FALSE, pass through unchanged.
HRESULT Check(HRESULT hr, std::wstring description) {
  if (FAILED(hr)) Raise(hr, std::move(description));
  return hr;
}

// For overflow: "ErroCode = 6 ,Description = Overflow".
std::wstring TrapText(const DocError& error) {
  return L"ErroCode = " + std::to_wstring(error.Number()) + L" ,Description = " + error.Description();
}

}  // namespace xmldocs
