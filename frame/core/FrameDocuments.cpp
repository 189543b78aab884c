/*
 * Builds the frame's FDT documents by joining fixed XML text with the caller's values, converts
 * FDT versions to and from dotted text, and finds nodes in parsed documents whatever their prefix.
 * Text values pass through EscapeXmlAttribute on their way into a document; version numbers and
 * booleans are written directly. The functions share no state and can be called in any order.
 */
#include "frame/core/FrameDocuments.h"

namespace frame {

std::wstring EscapeXmlAttribute(const std::wstring& text) {
  std::wstring out;
  out.reserve(text.size());
  for (wchar_t c : text) {
    switch (c) {
      case L'&': out += L"&amp;"; break;
      case L'<': out += L"&lt;"; break;
      case L'>': out += L"&gt;"; break;
      case L'"': out += L"&quot;"; break;
      case L'\'': out += L"&apos;"; break;
      // An XML parser turns a literal tab or line break in an attribute value into a space.
      // Written as character references, they reach the reader unchanged.
      case L'\t': out += L"&#9;"; break;
      case L'\n': out += L"&#10;"; break;
      case L'\r': out += L"&#13;"; break;
      default: out += c; break;
    }
  }
  return out;
}

std::wstring DeviceTypeDocument(const std::wstring& protocolId) {
  // Valid against the FDT data-types schema, which the DTM validates with.
  return L"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         L"<fdt:FDT xmlns:fdt=\"x-schema:FDTDataTypesSchema.xml\">\n"
         L"  <fdt:BusCategories>\n"
         L"    <fdt:BusCategory busCategory=\"" +
         EscapeXmlAttribute(protocolId) +
         L"\"/>\n"
         L"  </fdt:BusCategories>\n"
         L"</fdt:FDT>\n";
}

std::wstring UserInformationDocument(const FrameUser& user) {
  return L"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         L"<fdt:FDT xmlns:fdt=\"x-schema:DTMUserInformationSchema.xml\">\n"
         L"  <fdt:FDTUserInformation projectName=\"" +
         EscapeXmlAttribute(user.projectName) + L"\" userName=\"" + EscapeXmlAttribute(user.userName) +
         L"\" userLevel=\"" + EscapeXmlAttribute(user.userLevel) + L"\" loginLocation=\"" +
         EscapeXmlAttribute(user.loginLocation) + L"\" sessionDescription=\"" +
         EscapeXmlAttribute(user.sessionDescription) + L"\" administrator=\"" +
         (user.administrator ? L"true" : L"false") + L"\" oemService=\"" + (user.oemService ? L"true" : L"false") +
         L"\"/>\n"
         L"</fdt:FDT>\n";
}

std::optional<FdtVersion> ParseFdtVersion(const std::string& text) {
  int numbers[4] = {0, 0, 0, 0};
  std::size_t count = 0, at = 0;
  while (true) {
    // Reached after a dot that follows the fourth number, so "1.2.1.0.5" is rejected before a
    // fifth value could be written past the array.
    if (count == 4) return std::nullopt;
    std::size_t end = at;
    while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
    // An empty part fails here, as in "1..2", ".1" or "1." with its trailing dot. The limit of
    // five digits also keeps std::stoi within the range of int, so it cannot throw.
    if (end == at || end - at > 5) return std::nullopt;
    const int value = std::stoi(text.substr(at, end - at));
    if (value > 32767) return std::nullopt;  // the DTM keeps each number as a 16-bit integer
    numbers[count++] = value;
    if (end == text.size()) break;
    if (text[end] != '.') return std::nullopt;
    at = end + 1;
  }
  // A lone major number such as "1" is not a version.
  if (count < 2) return std::nullopt;
  return FdtVersion{numbers[0], numbers[1], numbers[2], numbers[3]};
}

std::string FormatFdtVersion(const FdtVersion& version) {
  return std::to_string(version.major) + "." + std::to_string(version.minor) + "." + std::to_string(version.release) +
         "." + std::to_string(version.build);
}

std::wstring FrameInformationDocument(const FdtVersion& version) {
  return L"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         L"<FDT xmlns=\"x-schema:DTMEnvironmentSchema.xml\" xmlns:fdtvers=\"x-schema:DTMInformationSchema.xml\">\n"
         L"  <FrameVersion>\n"
         L"    <fdtvers:FDTVersion major=\"" +
         std::to_wstring(version.major) + L"\" minor=\"" + std::to_wstring(version.minor) + L"\" release=\"" +
         std::to_wstring(version.release) + L"\" build=\"" + std::to_wstring(version.build) +
         L"\"/>\n"
         L"  </FrameVersion>\n"
         L"</FDT>\n";
}

std::wstring OperationPhaseDocument(const std::wstring& phase) {
  return L"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         L"<FDT xmlns=\"x-schema:DTMGetFunctionsSchema.xml\" operationPhase=\"" +
         EscapeXmlAttribute(phase) + L"\"/>\n";
}

xml::Node ChildByLocalName(const xml::Node& parent, const wchar_t* localName) {
  // Looks at direct children only and returns the first match in document order. A null parent
  // gives a null node, so lookups can be chained and tested once at the end.
  if (!parent) return {};
  for (const xml::Node& child : parent.childNodes())
    if (child.nodeType() == xml::NodeType::Element && child.baseName() == localName) return child;
  return {};
}

std::wstring AttributeByLocalName(const xml::Node& element, const wchar_t* localName) {
  // The result does not tell a missing attribute from one whose value is empty.
  if (!element) return {};
  for (const xml::Node& attribute : element.attributes())
    if (attribute.baseName() == localName) return attribute.text();
  return {};
}

}  // namespace frame
