/*
 * Looks the label attribute up afresh on each call, keeping no copy, and clears the output before
 * the trapped part so that a failure leaves no stale text.
 */
#include "xmldocs/generic/SystemGuiLabel.h"

#include <string>

#include "xmldocs/common/XmlDocumentObject.h"

namespace {

class SystemGuiLabel : public xmldocs::XmlDocumentObject<_SystemGuiLabel> {
 public:
  SystemGuiLabel() : XmlDocumentObject({.label = L"SystemGuiLabel"}) {}

  HRESULT get_GuiLabel(BSTR* value) override {
    if (!value) return E_POINTER;
    xmldocs::ClearOut(value);
    return Trapped(Label(), L"GuiLabel ", [&] {
      xml::Node label = SelectNode(L"fdt:FDT/fdt:SystemGuiLabel");
      // No label element: empty text, nothing logged.
      if (label.isNull()) return;
      // Unlike a missing element, an element without this attribute counts as a failure.
      std::wstring text = TextValue(Required(AttributeByName(label, L"fdt:systemGuiLabel")));
      *value = com::AllocBstr(text);
    });
  }
};

}  // namespace

XMLDOCS_REGISTER_CLASS(SystemGuiLabel, L"SystemGuiLabel", CLSID_SystemGuiLabel)
