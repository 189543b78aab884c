// The server library GenericVarnP: the generic FDT documents. Its classes
// register themselves in their own files; this file gives the library its
// name (the ProgID prefix) and its entry points.
#include "xmldocs/common/ServerModule.h"

XMLDOCS_DEFINE_SERVER(L"GenericVarnP")
