/*
 * Wraps an xml::Node in a reference-counted COM object, so whoever holds the interface also holds
 * the node.
 */
#include "xmldocs/common/XmlElement.h"

namespace xmldocs {

namespace {

class Element : public com::ComObject<IXMLDOMElement> {
 public:
  explicit Element(xml::Node node) : node_(std::move(node)) {}
  xml::Node Node() override { return node_; }

 private:
  xml::Node node_;
};

}  // namespace

com::ComPtr<IXMLDOMElement> MakeElement(xml::Node node) { return com::MakeObject<Element>(std::move(node)); }

}  // namespace xmldocs
