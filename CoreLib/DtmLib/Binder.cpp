/*
 * Turns a folder, a module name and an export name into an untyped function address. The binding
 * calls all end in GetFunction, which finds or loads the module and looks up the export; the
 * others split a name or pass theirs on. Each of them opens its own ModuleContextScope, so a call
 * through the chain holds several nested scopes.
 */
#include "CoreLib/DtmLib/Binder.h"

#include <utility>

#include "CoreLib/DtmLib/BlockEntryLog.h"
#include "CoreLib/DtmLib/Log.h"
#include "CoreLib/DtmLib/ModuleContext.h"

namespace DtmLib {

FARPROC GetFunction(std::wstring folder, std::wstring module, std::wstring function) {
  ModuleContextScope moduleContext;
  const std::wstring path = folder + module;
  // A module already in the process is used first; only a miss goes on to load it.
  HMODULE handle = GetModuleHandleW(path.c_str());
  if (!handle) handle = LoadLibraryW(path.c_str());
  if (!handle) {
    DTM_LOG_ERROR("DtmLib::GetFunction GetProcAddress failed Unable to load module " << Narrow(path));
    return nullptr;
  }
  const std::string exportName = Narrow(function);
  return GetProcAddress(handle, exportName.c_str());
}

FARPROC GetModuleFunction(std::wstring folder, std::wstring module, std::wstring function) {
  ModuleContextScope moduleContext;
  return GetFunction(std::move(folder), std::move(module), std::move(function));
}

FARPROC GetQualifiedFunction(std::wstring folder, std::wstring qualifiedName) {
  ModuleContextScope moduleContext;
  const std::size_t dot = qualifiedName.find(L'.');
  if (dot == std::wstring::npos) {
    // No full stop: the whole name is module and function.
    return GetFunction(std::move(folder), qualifiedName, qualifiedName);
  }
  // "DTMVarn.IsWriteLock" has its full stop at index 7, giving "DTMVarn" and, from index 8,
  // "IsWriteLock". A trailing full stop gives an empty function name.
  return GetFunction(std::move(folder), qualifiedName.substr(0, dot), qualifiedName.substr(dot + 1));
}

FARPROC GetCallbackFunction(std::wstring folder, std::wstring qualifiedName) {
  ModuleContextScope moduleContext;
  return GetQualifiedFunction(std::move(folder), std::move(qualifiedName));
}

FARPROC GetRuntimeClassIDInfo(std::wstring folder, std::wstring qualifiedName) {
  ModuleContextScope moduleContext;
  BlockEntryLog trace("DtmLib::GetRuntimeClassIDInfo");
  return GetQualifiedFunction(std::move(folder), std::move(qualifiedName));
}

// Works back from the provider's code address, so no module name is needed.
HMODULE ClassProviderModule(ClassProviderFunction provider) {
  return provider != nullptr ? platform::ModuleHandleOf(reinterpret_cast<const void*>(provider)) : nullptr;
}

}  // namespace DtmLib
