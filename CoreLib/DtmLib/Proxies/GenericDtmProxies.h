// Cross-apartment proxies of the in-house interfaces (interfaces/GenericDtm.h)
// for the Global Interface Table: a worker thread that takes the DTM object's
// IGenericDtm (or another in-house interface) out of the table receives a
// proxy that runs each call on the DTM object's thread.
//
// An IDtmDataExchange handed out by a proxied call (GetDtmDataExchangeCallback)
// is itself wrapped in a proxy, so that the worker can keep it and call it.
#pragma once

namespace DtmLib {

// Registers the proxy factories of IGenericDtm, IGenericDtm1, IGenericDtm2,
// IGenericAuditTrail, ITypeInfoProvider, IDtmDataExchange and
// IGenericDtmExternal. Idempotent and thread-safe; every user of the table
// that needs these interfaces on another thread calls it first.
void RegisterGenericDtmProxies();

}  // namespace DtmLib
