/*
 * Wraps configuration nodes as automation objects and gets them back through IXMLDOMNode.
 */
#include "CoreLib/DtmLib/Gui/PageControls.h"

namespace DtmLib {

com::ComPtr<IDispatch> ControlNode(const XmlNode& node) {
  com::ComPtr<IXMLDOMElement> object = xml::MakeNodeObject(node);
  return com::ComPtr<IDispatch>(static_cast<IDispatch*>(object.get()));
}

XmlNode NodeOfControlObject(IDispatch* object) {
  if (object == nullptr) return {};
  com::ComPtr<IXMLDOMNode> node;
  // A query that succeeds but gives no pointer also yields the null node.
  if (FAILED(object->QueryInterface(uuidof<IXMLDOMNode>(), node.OutVoid())) || !node) return {};
  return node->Handle();
}

}  // namespace DtmLib
