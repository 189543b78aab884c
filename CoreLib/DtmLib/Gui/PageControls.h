// What a page needs of the control contract besides interfaces/DtmControls.h:
// the configuration node objects a page hands its controls (item,
// enumeration, gauge, trend, wave-form and bar-chart definitions).
//
// A node travels to a control as a plain automation object; the control asks
// it for IXMLDOMNode (the document objects' node interface) and reaches the
// node through Handle(). The object holds the node, which keeps the
// configuration document alive; the node itself is the one the configuration
// helper caches, so a control reads what the page rewrote in it (the
// enumeration markers).
#pragma once

#include "CoreLib/DtmLib/Configuration/XmlNodeAccess.h"
#include "interfaces/DtmControls.h"
#include "platform/com/unknown.h"
#include "platform/xml/node_object.h"

namespace DtmLib {

// The interface T of a control: null for E_NOINTERFACE (and for a null
// pointer); com::ComError for any other failure of the query.
template <class T>
com::ComPtr<T> QueryControlInterface(IUnknown* unknown) {
  com::ComPtr<T> result;
  if (unknown == nullptr) return result;
  const HRESULT hr = unknown->QueryInterface(uuidof<T>(), result.OutVoid());
  if (hr == E_NOINTERFACE) return nullptr;
  if (FAILED(hr)) throw com::ComError(hr);
  return result;
}

// A node object of `node`; null for a null node.
com::ComPtr<IDispatch> ControlNode(const XmlNode& node);

// The node of a node object handed to a control; null when the object is no
// node object.
XmlNode NodeOfControlObject(IDispatch* object);

}  // namespace DtmLib
