// A bare reference-counted object and a way to read its count, for tests that
// check which copies hold a reference.
#pragma once

#include "platform/com/unknown.h"

namespace records_test {

class Counted : public com::ComObject<IUnknown> {};

inline ULONG Refs(IUnknown* p) {
  p->AddRef();
  return p->Release();
}

}  // namespace records_test
