// Automation objects of document nodes: an element handed across the COM
// surface as IXMLDOMNode/IXMLDOMElement (the document libraries' nodes, the
// configuration nodes a page hands its controls). A caller in the same process
// reaches the node itself through Handle(). Each object holds its node, which
// keeps the node's document alive.
#pragma once

#include "platform/com/bstr.h"
#include "platform/com/dispatch.h"
#include "platform/com/unknown.h"
#include "platform/xml/dom.h"

struct IXMLDOMNode : IDispatch {
  static constexpr GUID kIID{0x814d62e4, 0xc0e8, 0x4c89, {0xb1, 0x37, 0xb0, 0xaa, 0xb2, 0x3b, 0x00, 0x1a}};
  using BaseInterface = IDispatch;

  // Qualified name as written.
  virtual HRESULT get_nodeName(BSTR* name) = 0;  // 7
  // The node with its subtree as XML text.
  virtual HRESULT get_xml(BSTR* xml) = 0;  // 8
  // The value of the attribute of that qualified name (VT_NULL when absent).
  virtual HRESULT getAttribute(BSTR name, VARIANT* value) = 0;  // 9
  // The node (in-process callers only).
  virtual xml::Node Handle() = 0;  // 10
};

// An element node (IXMLDOMNode of an element).
struct IXMLDOMElement : IXMLDOMNode {
  static constexpr GUID kIID{0xf5e6cd62, 0x67e4, 0x4dae, {0x8b, 0x39, 0x61, 0xde, 0x80, 0x03, 0x6d, 0x85}};
  using BaseInterface = IXMLDOMNode;
};

namespace xml {

// A node object for node (null for a null node).
com::ComPtr<IXMLDOMElement> MakeNodeObject(const Node& node);

// The node of a node object (null for null).
Node NodeOfObject(IXMLDOMNode* node);

}  // namespace xml
