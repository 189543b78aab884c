// IXMLDOMElement: a DOM element handed across COM (the few members that take
// or return elements of their document). The object holds an xml::Node,
// which keeps its document alive.
#pragma once

#include "platform/com/unknown.h"
#include "platform/xml/dom.h"

struct IXMLDOMElement : IUnknown {
  static constexpr GUID kIID{0x3118d277, 0xb3b6, 0x40ea, {0x9a, 0x55, 0xa8, 0x44, 0x07, 0x33, 0x1d, 0x3a}};
  using BaseInterface = IUnknown;

  virtual xml::Node Node() = 0;
};

namespace xmldocs {

// An element object over node (which should be an element).
com::ComPtr<IXMLDOMElement> MakeElement(xml::Node node);

}  // namespace xmldocs
