// The module context: which loaded library's resources, localised strings and
// window classes a call on the current thread uses.
//
// Code of this library that is entered from outside (the COM methods of the
// DTM object, exported functions) makes the library's own context current for
// the duration of the call with a ModuleContextScope and so restores the
// caller's context on every way out, exceptions included. The context is per
// thread; a thread starts with none.
#pragma once

namespace DtmLib {

// One library's module state. Each shared library that links this (static)
// library has its own instance; the address identifies the library.
struct ModuleState {
  const void* anchor;  // an address inside the library's code
};

// This library's module state (of the shared library this copy is linked into).
const ModuleState* ThisModuleState();

// The module state current on the calling thread; null when none is.
const ModuleState* CurrentModuleState();

// True while this library's module context is current on the calling thread.
bool IsThisModuleContextCurrent();

// Makes this library's module context current for the scope's lifetime and
// restores the previous one (the caller's) when it ends.
class ModuleContextScope {
 public:
  ModuleContextScope();
  ~ModuleContextScope();
  ModuleContextScope(const ModuleContextScope&) = delete;
  ModuleContextScope& operator=(const ModuleContextScope&) = delete;

 private:
  const ModuleState* previous_;
};

}  // namespace DtmLib
