// Binding names from the configuration to exported functions.
//
// A configuration names device behaviour (feature checks, alert conditions,
// post-processors, actions, formatters, validators, the class provider) by a
// qualified name: a module name, a full stop and the name of an export of that
// module ("DTMVarn.IsWriteLock"). These functions find the module in the
// DTM's installation folder (already loaded, or loaded now; modules load only
// from the program folder, see platform/win/module.h) and return the export's
// address, untyped. The caller knows the signature and casts to it. Nothing is
// cached: every call binds again. A module loaded here stays loaded.
//
// Failure to bind is never an exception: the result is null. Only a module
// that cannot be loaded is logged; a missing export is not.
//
// The functions keep no state and may run on any thread.
#pragma once

#include <cstdint>
#include <string>

#include "platform/win/module.h"

// The window system's run-time class information (dynamic creation by class name).
struct CRuntimeClass;

namespace DtmLib {

// What a class provider export answers for a class name: the run-time class
// to create the page, sheet or wizard object from, and its dialog template id
// (-1 where the class has none). The provider owns the record for the life of
// the process.
struct RuntimeClassIDInfo {
  CRuntimeClass* runtimeClass = nullptr;
  std::int32_t templateId = -1;
};

// The signature of the class provider export ("classProviderMethod"): a class
// name (by value) to its record, or null for a name the provider does not know.
using ClassProviderFunction = RuntimeClassIDInfo* (*)(std::wstring className);

// Binds `function` of the module `folder` + `module` (joined without a
// separator added; `folder` ends with one). Null when the module cannot be
// loaded (logged) or has no such export (not logged).
FARPROC GetFunction(std::wstring folder, std::wstring module, std::wstring function);

// The same, for a module and a function named separately.
FARPROC GetModuleFunction(std::wstring folder, std::wstring module, std::wstring function);

// Binds a qualified name "module.function": the module is the text before the
// first full stop, the function everything after it (further full stops
// included). A name without a full stop is taken whole as module and function.
FARPROC GetQualifiedFunction(std::wstring folder, std::wstring qualifiedName);

// The same; used for every callback named in the configuration.
FARPROC GetCallbackFunction(std::wstring folder, std::wstring qualifiedName);

// Binds the class provider export named by `qualifiedName`; the result is
// called as a ClassProviderFunction.
FARPROC GetRuntimeClassIDInfo(std::wstring folder, std::wstring qualifiedName);

// The library that holds a class provider (where its classes' dialog
// templates are); null when it is not known.
HMODULE ClassProviderModule(ClassProviderFunction provider);

}  // namespace DtmLib
