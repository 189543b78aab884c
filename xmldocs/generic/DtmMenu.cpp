#include "xmldocs/generic/DtmMenu.h"

#include "xmldocs/common/XmlDocumentObject.h"

namespace {

constexpr const wchar_t* kDtmMenuLabel = L"DtmMenu";

class DtmMenu : public xmldocs::XmlDocumentObject<_DtmMenu> {
 public:
  DtmMenu()
      : XmlDocumentObject({.label = kDtmMenuLabel,
                           .form = xmldocs::ParseForm::kFixedList,
                           .selectionNamespaces = L"xmlns:x='x-schema:DTMFunctionsSchema.xml' "
                                                  L"xmlns:fdt='x-schema:FDTDataTypesSchema.xml' "
                                                  L"xmlns:appId='x-schema:FDTApplicationIdSchema.xml'",
                           .loadFailurePrefix = L"::Parse Load Failed"}) {}

  HRESULT IsPrintIsEnabled(BSTR functionID, VARIANT_BOOL* enabled) override {
    if (!enabled) return E_POINTER;
    *enabled = VARIANT_FALSE;
    std::wstring id = com::BstrToWString(functionID);
    return TrappedWith(
        [&] {
          xml::Node function = FindFunction(id);
          if (function.isNull()) {
            LogError(kDtmMenuLabel, L"Given function id " + id + L" Not defined in the xml data");
            return;
          }
          *enabled = BoolValue(Required(AttributeByName(function, L"printable"))) ? VARIANT_TRUE : VARIANT_FALSE;
        },
        [&](const xmldocs::DocError& error) {
          LogError(kDtmMenuLabel, L"Error in IsPrintIsEnabled: " + std::to_wstring(error.Number()) + L"  " + error.Description());
        });
  }

 private:
  // The first x:Function whose functionId equals id. The identifier is put
  // into the query between double quotes; an identifier that holds a double
  // quote itself is compared node by node instead, so that it can never
  // change what the query selects.
  xml::Node FindFunction(const std::wstring& id) {
    if (id.find(L'"') == std::wstring::npos) return SelectNode(L"//x:Function[@functionId=\"" + id + L"\"]");
    HRESULT hr = S_OK;
    xml::NodeList functions = Doc().selectNodes(L"//x:Function", &hr);
    xmldocs::Check(hr);
    for (const xml::Node& function : functions) {
      if (function.getAttribute(L"functionId") == id) return function;
    }
    return xml::Node();
  }
};

}  // namespace

XMLDOCS_REGISTER_CLASS(DtmMenu, L"DtmMenu", CLSID_DtmMenu)
