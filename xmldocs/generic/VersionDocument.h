// The shared part of the frame-information and parent-information
// documents: four version properties read from one FDT version element,
// each trapping its failures (0 answered, the failure logged under the
// class label as "<Property> ErroCode = <n> ,Description = <d>").
#pragma once

#include <string>

#include "xmldocs/common/XmlDocumentObject.h"
#include "xmldocs/generic/XmlDomNode.h"

namespace generic_docs {

template <class DefaultInterface>
class VersionDocument : public xmldocs::XmlDocumentObject<DefaultInterface> {
 public:
  VersionDocument(xmldocs::DocumentTraits traits, const wchar_t* versionPath)
      : xmldocs::XmlDocumentObject<DefaultInterface>(std::move(traits)), versionPath_(versionPath) {}

  HRESULT get_MajorVersion(SHORT* value) override { return Version(value, L"MajorVersion ", L"major"); }
  HRESULT get_MinorVersion(SHORT* value) override { return Version(value, L"MinorVersion ", L"minor"); }
  HRESULT get_ReleaseVersion(SHORT* value) override { return Version(value, L"ReleaseVersion ", L"release"); }
  HRESULT get_BuildVersion(SHORT* value) override { return Version(value, L"BuildVersion ", L"build"); }

  // The version element, or null; a selection failure reaches the caller.
  HRESULT GetFdtVersionNode(IXMLDOMNode** node) override {
    if (!node) return E_POINTER;
    *node = nullptr;
    return this->Untrapped([&] { *node = MakeDomNode(VersionNode()).Detach(); });
  }

 private:
  xml::Node VersionNode() { return this->SelectNode(versionPath_); }

  HRESULT Version(SHORT* value, const wchar_t* property, const wchar_t* attribute) {
    if (!value) return E_POINTER;
    *value = 0;
    return this->Trapped(this->Label(), property, [&] {
      xml::Node version = VersionNode();
      if (version.isNull()) return;  // no version element: 0, nothing logged
      *value = this->ShortValue(this->Required(this->AttributeByName(version, attribute)));
    });
  }

  const wchar_t* versionPath_;
};

}  // namespace generic_docs
