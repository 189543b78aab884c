// The shared part of the device-status and online-compare documents: both
// add status entries to an "fdt:StatusInformation" element, creating their
// elements in the FDT data-types namespace with the prefix "fdt".
#pragma once

#include <string>

#include "xmldocs/common/XmlDocumentObject.h"

namespace generic_docs {

inline constexpr const wchar_t* kFdtDataTypesNamespace = L"x-schema:FDTDataTypesSchema.xml";

template <class DefaultInterface>
class StatusDocument : public xmldocs::XmlDocumentObject<DefaultInterface> {
 public:
  using xmldocs::XmlDocumentObject<DefaultInterface>::XmlDocumentObject;

 protected:
  // An element of that qualified name in the data-types namespace, appended
  // as parent's last child.
  xml::Node AppendFdtElement(const xml::Node& parent, std::wstring_view qualifiedName) {
    return this->AppendElementNS(parent, qualifiedName, kFdtDataTypesNamespace);
  }

  // Appends "fdt:EnumeratorEntry" to information and sets on it, in this
  // order, "index" (decimal), "name" and "descriptor".
  void AppendStatusEntry(const xml::Node& information, SHORT index, BSTR name, BSTR descriptor) {
    xml::Node entry = AppendFdtElement(information, L"fdt:EnumeratorEntry");
    this->AddAttributeText(entry, L"index", std::to_wstring(index));
    this->AddAttributeText(entry, L"name", com::BstrToWString(name));
    this->AddAttributeText(entry, L"descriptor", com::BstrToWString(descriptor));
  }

  // Sets the text of an attribute the template already has (0x800A005B when
  // the element or the attribute is missing).
  void PutExistingAttribute(std::wstring_view elementPath, std::wstring_view attribute, BSTR value) {
    xml::Node element = this->Required(this->SelectNode(elementPath));
    this->PutText(this->Required(this->AttributeByName(element, attribute)), com::BstrToWString(value));
  }

  // Logs a trapped failure as two lines under the class label: prefix + the
  // reason of the document's last parse error, then prefix + errorPrefix +
  // "ErroCode = <n> ,Description = <d>".
  void LogEntryFailure(std::wstring_view prefix, std::wstring_view errorPrefix, const xmldocs::DocError& error) {
    std::wstring head(prefix);
    this->LogError(this->Label(), head + this->Doc().parseError().reason);
    this->LogError(this->Label(), head + std::wstring(errorPrefix) + xmldocs::TrapText(error));
  }
};

}  // namespace generic_docs
