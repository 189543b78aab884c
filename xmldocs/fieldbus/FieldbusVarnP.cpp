// The server library FieldbusVarnP: the FF H1 documents. Its classes register
// themselves in their own files; this file gives the library its name (the
// ProgID prefix) and its entry points.
#include "xmldocs/common/ServerModule.h"

XMLDOCS_DEFINE_SERVER(L"FieldbusVarnP")
