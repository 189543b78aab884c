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

std::wstring FrameInformationDocument() {
  return L"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         L"<FDT xmlns=\"x-schema:DTMEnvironmentSchema.xml\" xmlns:fdtvers=\"x-schema:DTMInformationSchema.xml\">\n"
         L"  <FrameVersion>\n"
         L"    <fdtvers:FDTVersion major=\"1\" minor=\"2\" release=\"1\" build=\"0\"/>\n"
         L"  </FrameVersion>\n"
         L"</FDT>\n";
}

}  // namespace frame
