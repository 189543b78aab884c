// The schema collection object lives in the platform layer so that the DTM
// library (which fills it) and the document libraries (which use it) share one
// definition; the document libraries know it under these names.
#pragma once

#include "platform/xml/schema_collection.h"

namespace xmldocs {

using xml::IXmlSchemaCollection;
using xml::MakeSchemaCollection;
using xml::SchemaCacheOf;

}  // namespace xmldocs
