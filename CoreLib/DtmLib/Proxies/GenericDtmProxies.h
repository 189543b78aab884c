// Cross-apartment proxies of the DTM object's in-house interfaces IGenericDtm,
// ITypeInfoProvider and IDtmDataExchange: a worker thread that takes one of
// them out of the Global Interface Table (or queries a proxy for another of
// them) gets a proxy that runs each call on the DTM object's thread.
//
// DtmLib is a static library, so registration is explicit: call
// RegisterGenericDtmProxies before the first GetInterfaceFromGlobal of these
// interfaces from another thread (the DTM object does so when it registers
// its IGenericDtm). Calling it again does nothing.
#pragma once

namespace DtmLib {

void RegisterGenericDtmProxies();

}  // namespace DtmLib
