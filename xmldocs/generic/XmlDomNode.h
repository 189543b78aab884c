// Nodes of a document object handed across the COM surface: a version
// element returned by the frame and parent information documents, and the
// elements the documentation document's building routines take and return.
//
// The objects live in this library; a caller in the same process reaches the
// node itself through Handle(). Each object holds its node, which keeps the
// node's document alive.
#pragma once

#include "platform/xml/node_object.h"

namespace generic_docs {

// A node object for node (null for a null node).
inline com::ComPtr<IXMLDOMElement> MakeDomNode(const xml::Node& node) { return xml::MakeNodeObject(node); }

// The node of a node object (null for null).
inline xml::Node NodeOf(IXMLDOMNode* node) { return xml::NodeOfObject(node); }

}  // namespace generic_docs
