// CDeviceDtmBase: the services the lifecycle and persistence rely on -
// document objects by ProgID, the schema collection, frame reports and the
// user-interface and method-host bookkeeping needed at release.
#include <algorithm>
#include <cwctype>

#include "CoreLib/DtmLib/BlockEntryLog.h"
#include "CoreLib/DtmLib/DeviceDtm/CDeviceDtmBase.h"
#include "CoreLib/DtmLib/Log.h"
#include "CoreLib/DtmLib/Utilities.h"
#include "platform/com/classreg.h"
#include "platform/com/git.h"
#include "platform/win/paths.h"
#include "xmldocs/generic/DeviceType.h"

namespace DtmLib {

// ---------------------------------------------------------------------------
// Document objects
// ---------------------------------------------------------------------------

HRESULT CDeviceDtmBase::Parse(BSTR progId, BSTR xml, IXmlObject** object) {
  // Any registered class is created by its ProgID, in any letter case; the
  // platform loads servers only from the program folder.
  return _DocumentServices.Parse(_GenericDtm.get(), progId, xml, object);
}

// ---------------------------------------------------------------------------
// Schema collection
// ---------------------------------------------------------------------------

HRESULT CDeviceDtmBase::CreateSchemaCache(IUnknown** cache) { return DocumentServices::CreateSchemaCache(cache); }

void CDeviceDtmBase::InitializeSchemaCache(const std::wstring& schemaFolder) {
  _DocumentServices.InitializeSchemaCache(schemaFolder);
}

// ---------------------------------------------------------------------------
// Base answers of the protocol layer's operations
// ---------------------------------------------------------------------------

HRESULT CDeviceDtmBase::HandleInitializeChannel(ChannelInitializeType) { return 1; }

LONG CDeviceDtmBase::HandlePrepareToRelease() { return 0; }

LONG CDeviceDtmBase::GetProtocolErrorDescription(LONG, BSTR*) { return 1; }

LONG CDeviceDtmBase::AddHelpDocument(std::wstring&) { return 0; }

}  // namespace DtmLib
