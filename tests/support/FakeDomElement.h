// A test double of an XML DOM element as the controls read their item
// definitions: a node name and attributes (getAttribute answers VT_NULL for
// an attribute the element does not have).
#pragma once

#include <map>
#include <string>

#include "platform/com/bstr.h"
#include "platform/com/variant.h"
#include "tests/support/DispatchObject.h"
#include "xmldocs/generic/XmlDomNode.h"

class FakeDomElement : public test_support::DispatchObject<IXMLDOMElement> {
 public:
  explicit FakeDomElement(std::wstring name = L"dataItem") : name_(std::move(name)) {}

  FakeDomElement& Set(const std::wstring& attribute, const std::wstring& value) {
    attributes_[attribute] = value;
    return *this;
  }

  HRESULT get_nodeName(BSTR* name) override {
    if (name == nullptr) return E_POINTER;
    *name = com::Bstr(name_).Detach();
    return S_OK;
  }
  HRESULT get_xml(BSTR*) override { return E_NOTIMPL; }
  HRESULT getAttribute(BSTR name, VARIANT* value) override {
    if (value == nullptr) return E_POINTER;
    VariantInit(value);
    auto found = attributes_.find(com::BstrToWString(name));
    if (found == attributes_.end()) {
      value->vt = VT_NULL;
      return S_FALSE;
    }
    *value = com::Variant::Str(found->second).Detach();
    return S_OK;
  }
  xml::Node Handle() override { return xml::Node(); }

 private:
  std::wstring name_;
  std::map<std::wstring, std::wstring> attributes_;
};
