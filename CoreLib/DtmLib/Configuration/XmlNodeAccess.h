// The DOM node type the configuration model reads its elements from.
#pragma once

#include "platform/xml/dom.h"

namespace DtmLib {

// A counted handle to a DOM node; it keeps its document alive.
using XmlNode = xml::Node;

}  // namespace DtmLib
