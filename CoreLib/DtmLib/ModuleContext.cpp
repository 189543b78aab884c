/*
 * Keeps the current module state in a per-thread pointer that each scope saves, replaces and
 * finally puts back.
 */
#include "CoreLib/DtmLib/ModuleContext.h"

namespace DtmLib {
namespace {

thread_local const ModuleState* tCurrentModuleState = nullptr;

}  // namespace

const ModuleState* ThisModuleState() {
  static const ModuleState state{reinterpret_cast<const void*>(&ThisModuleState)};
  return &state;
}

const ModuleState* CurrentModuleState() { return tCurrentModuleState; }

bool IsThisModuleContextCurrent() { return tCurrentModuleState == ThisModuleState(); }

// The initialiser saves the old pointer before the body overwrites it, so scopes must end in
// reverse order.
ModuleContextScope::ModuleContextScope() : previous_(tCurrentModuleState) { tCurrentModuleState = ThisModuleState(); }

ModuleContextScope::~ModuleContextScope() { tCurrentModuleState = previous_; }

}  // namespace DtmLib
