/*
 * Adds help documents to a function list. Parse comes first: OnParsed takes the first child of
 * fdt:FDT as the list element, and put_AddDocument appends to it and fails while there is none.
 * AddAttribute and CreateElementWithNameSpace work on elements the caller passes and use neither
 * stored node. New elements from both routes go through Create, so they share the functions
 * namespace.
 */
#include "xmldocs/generic/DtmFunctions.h"

#include "xmldocs/common/XmlDocumentObject.h"

namespace {

constexpr const wchar_t* kDtmFunctionsLabel = L"DtmFunctions";
constexpr const wchar_t* kFunctionsNamespace = L"x-schema:DTMFunctionsSchema.xml";

class DtmFunctions : public xmldocs::XmlDocumentObject<_DtmFunctions> {
 public:
  DtmFunctions() : XmlDocumentObject({.label = kDtmFunctionsLabel, .loadFailurePrefix = L"::Parse Load Failed"}) {}

  HRESULT AddAttribute(IXMLDOMElement** nodeElement, BSTR attrbuteName, BSTR value) override {
    // A null pointer and a null element both end in ElementOf, so they give the same
    // object-required error instead of E_POINTER.
    return Untrapped([&] { SetAttribute(ElementOf(nodeElement ? *nodeElement : nullptr), attrbuteName, value); });
  }

  HRESULT CreateElementWithNameSpace(IXMLDOMElement* parentElement, BSTR elementName,
                                     IXMLDOMElement** element) override {
    if (!element) return E_POINTER;
    *element = nullptr;
    return Untrapped([&] {
      xml::Node created = Create(ElementOf(parentElement), com::BstrToWString(elementName));
      *element = generic_docs::MakeDomNode(created).Detach();
    });
  }

  HRESULT put_AddDocument(BSTR labelName, BSTR mimeType, BSTR helpText, BSTR value) override {
    return Untrapped([&] {
      // Appended before its attributes are set: an error further down leaves an incomplete
      // Document in the list.
      xml::Node document = Create(list_, L"Document");
      SetAttribute(document, L"label", labelName);
      SetAttribute(document, L"help", helpText);
      SetAttribute(document, L"path", value);
      xml::Node mime = Create(document, L"MimeType");
      SetAttribute(mime, L"mime-type", mimeType);
    });
  }

 protected:
  void OnParsed() override {
    // Cleared first, so that after a document without fdt:FDT no addition can go to the previous
    // one.
    root_ = xml::Node();
    list_ = xml::Node();
    root_ = SelectNode(L"fdt:FDT");
    if (root_.isNull()) {
      LogError(kDtmFunctionsLabel, L"DtmFunctions Parse: Getting fdt:FDT Parent node Failed");
      return;
    }
    // An empty root leaves the list null without an error; the failure shows later, in
    // put_AddDocument.
    xml::Node first = root_.childNodes().item(0);
    if (first.isNull()) return;
    if (first.nodeType() != xml::NodeType::Element) xmldocs::Raise(xmldocs::kErrTypeMismatch);
    list_ = first;
  }

 private:
  static xml::Node ElementOf(IXMLDOMElement* element) {
    if (!element) xmldocs::Raise(xmldocs::kErrObjectRequired);
    return generic_docs::NodeOf(element);
  }
  xml::Node Create(const xml::Node& parent, std::wstring_view name) {
    return AppendElementNS(Required(parent), name, kFunctionsNamespace);
  }
  void SetAttribute(const xml::Node& element, std::wstring_view name, BSTR value) {
    AddAttributeText(element, name, com::BstrToWString(value));
  }

  xml::Node root_;  // fdt:FDT of the last Parse
  xml::Node list_;  // the root's first child: where Document entries go
};

}  // namespace

XMLDOCS_REGISTER_CLASS(DtmFunctions, L"DtmFunctions", CLSID_DtmFunctions)
