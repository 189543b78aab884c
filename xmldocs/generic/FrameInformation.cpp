#include "xmldocs/generic/FrameInformation.h"

#include <string>

#include "xmldocs/generic/VersionDocument.h"

namespace {

constexpr const wchar_t* kFrameNamespaces = L"xmlns:x='x-schema:DTMEnvironmentSchema.xml' "
                                            L"xmlns:fdtvers='x-schema:DTMInformationSchema.xml' "
                                            L"xmlns:fdt='x-schema:FDTDataTypesSchema.xml'";

class FrameInformation : public generic_docs::VersionDocument<_FrameInformation> {
 public:
  FrameInformation()
      : VersionDocument({.label = L"FrameInformation", .form = xmldocs::ParseForm::kNoSelectionLanguage,
                         .selectionNamespaces = kFrameNamespaces},
                        L"x:FDT/x:FrameVersion/fdtvers:FDTVersion") {}

  // Load; a text that does not load is logged under "DTMFrameInformation"
  // and fails Parse with the parser's error code, without namespaces set.
  HRESULT ParseDocument(BSTR xmlData) override {
    HRESULT parseFailure = S_OK;
    HRESULT hr = Untrapped([&] {
      xml::Document& doc = Doc();
      if (!doc.loadXML(com::BstrToWString(xmlData))) {
        const xml::ParseError& error = doc.parseError();
        // No automation error is pending while Parse runs: its number is 0.
        LogError(L"DTMFrameInformation", L"IXmlParser_Parse::" + error.reason + L"parseError = " +
                                             std::to_wstring(static_cast<long>(error.errorCode)) +
                                             L",Error Code = 0");
        parseFailure = FAILED(error.errorCode) ? error.errorCode : E_FAIL;
        return;
      }
      SetSelectionNamespaces(kFrameNamespaces);
    });
    return FAILED(hr) ? hr : parseFailure;
  }
};

}  // namespace

XMLDOCS_REGISTER_CLASS(FrameInformation, L"FrameInformation", CLSID_FrameInformation)
