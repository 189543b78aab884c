// The page registry of DTMVarn: page name -> run-time class and dialog
// template id, answered by the export GetDtmRuntimeClass. The framework finds
// every page, sheet and wizard class of the library only through it (the
// configuration's "classProviderMethod" names the export).
//
// Each class registers itself beside its definition with
// DTMVARN_REGISTER_PAGE (or a PageRegistration under another name, as the
// sheet "Tab" does), so a class and its registry entry come and go together.
// Names compare exactly (case-sensitive); a name nobody registered yields
// null and leaves the registry as it was. Records live as long as the
// library; callers never free them.
//
// Registrations run while the library loads (static initialisation, one
// thread); lookups afterwards only read.
#pragma once

#include <cstdint>
#include <string>

#include "CoreLib/DtmLib/Binder.h"
#include "platform/ui/runtime_class.h"

namespace dtmvarn {

// Adds `name` with its class and template id (-1: none) to the registry. A
// name registered twice keeps its first class (the second is logged).
class PageRegistration {
 public:
  PageRegistration(const wchar_t* name, const CRuntimeClass* runtimeClass, std::int32_t dialogId);
};

// The record of `name`, or null for a name that is not registered.
DtmLib::RuntimeClassIDInfo* FindPageClass(const std::wstring& name);

}  // namespace dtmvarn

// Registers class `cls` under its own name with template `dialogId`.
#define DTMVARN_WIDE_TEXT_(text) L##text
#define DTMVARN_WIDE_TEXT(text) DTMVARN_WIDE_TEXT_(text)
#define DTMVARN_REGISTER_PAGE(cls, dialogId) \
  static const ::dtmvarn::PageRegistration pageRegistration_##cls{DTMVARN_WIDE_TEXT(#cls), RUNTIME_CLASS(cls), dialogId};

// The export the framework binds ("DTMVarn.GetDtmRuntimeClass").
extern "C" __attribute__((visibility("default"))) DtmLib::RuntimeClassIDInfo* GetDtmRuntimeClass(
    std::wstring className);
