// Dynamic creation by class name for the framework's objects that are made
// from configuration text (configuration elements, post-processors).
// A class descriptor holds the bare class name (no namespace), the base
// class's descriptor and a create operation returning a new default-constructed
// instance; every instance can be asked whether it is of a class or derived from it.
#pragma once

#include <memory>
#include <string_view>

namespace DtmLib {

class DynamicObject;

struct DynamicClass {
  const char* className;                        // bare class name, e.g. "DataItemDefinition"
  const DynamicClass* baseClass;                // null for the root of the family
  std::unique_ptr<DynamicObject> (*create)();  // null for a class that cannot be created

  // A new instance, or null when the class is not creatable.
  std::unique_ptr<DynamicObject> CreateObject() const;
  // True when this class is `other` or derives from it.
  bool IsDerivedFrom(const DynamicClass* other) const;
  std::string_view Name() const { return className; }
};

// Base of every dynamically creatable framework object.
class DynamicObject {
 public:
  static const DynamicClass kClass;
  virtual ~DynamicObject() = default;
  virtual const DynamicClass* GetRuntimeClass() const { return &kClass; }
  bool IsKindOf(const DynamicClass* cls) const { return GetRuntimeClass()->IsDerivedFrom(cls); }
};

}  // namespace DtmLib

// In the class body: the descriptor and its query.
#define DTM_DECLARE_DYNAMIC_CLASS()            \
 public:                                       \
  static const ::DtmLib::DynamicClass kClass; \
  const ::DtmLib::DynamicClass* GetRuntimeClass() const override { return &kClass; }

// In one source file, inside namespace DtmLib: a creatable class.
#define DTM_IMPLEMENT_DYNCREATE(cls, base)                                                 \
  const ::DtmLib::DynamicClass cls::kClass{                                                \
      #cls, &base::kClass, []() -> std::unique_ptr<::DtmLib::DynamicObject> { return std::make_unique<cls>(); }}

// In one source file: a class that has a descriptor but cannot be created (an abstract base).
#define DTM_IMPLEMENT_DYNAMIC(cls, base) const ::DtmLib::DynamicClass cls::kClass{#cls, &base::kClass, nullptr}
