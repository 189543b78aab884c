/*
 * Defines the root descriptor, where a chain of base classes ends, and the creation and ancestry
 * tests that work on descriptors.
 */
#include "CoreLib/DtmLib/Configuration/DynamicClass.h"

namespace DtmLib {

const DynamicClass DynamicObject::kClass{"DynamicObject", nullptr, nullptr};

std::unique_ptr<DynamicObject> DynamicClass::CreateObject() const {
  return create ? create() : nullptr;
}

// Compares descriptor addresses, not names, walking from this class up to the root; a null
// argument gives false.
bool DynamicClass::IsDerivedFrom(const DynamicClass* other) const {
  for (const DynamicClass* c = this; c != nullptr; c = c->baseClass) {
    if (c == other) return true;
  }
  return false;
}

}  // namespace DtmLib
