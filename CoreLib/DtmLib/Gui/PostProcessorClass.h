// Post-processor classes that a container registers by name
// (DtmGui::AddPostProcessor) and a page creates for one run after a read
// response: the class derives from CObject, so that the registry's run-time
// class record can create it, and from DtmPostProcessorBase, which the page
// runs. Both bases declare GetRuntimeClass with their own record types, so
// such a class cannot use DECLARE_DYNCREATE; these two macros give it its
// run-time class record (named after the class, creatable, registered by
// name while its library is loaded) instead:
//
//   class SensorCheckPostProcessor : public CObject, public DtmLib::DtmPostProcessorBase {
//     DTM_DECLARE_POSTPROCESSOR_CLASS(SensorCheckPostProcessor)
//    public:
//     void Execute() override;
//   };
//   DTM_IMPLEMENT_POSTPROCESSOR_CLASS(SensorCheckPostProcessor)   // in one source file
//   ... gui->AddPostProcessor(L"SensorCheckPostProcessor", SensorCheckPostProcessor::GetThisClass());
#pragma once

#include "CoreLib/DtmLib/Configuration/DtmPostProcessorBase.h"
#include "platform/ui/runtime_class.h"

#define DTM_DECLARE_POSTPROCESSOR_CLASS(cls)   \
 public:                                       \
  static const CRuntimeClass* GetThisClass(); \
  static CObject* CreateObject();

#define DTM_IMPLEMENT_POSTPROCESSOR_CLASS(cls)                                               \
  CObject* cls::CreateObject() { return new cls; }                                           \
  const CRuntimeClass* cls::GetThisClass() {                                                 \
    static const CRuntimeClass record{#cls, CObject::GetThisClass(), &cls::CreateObject};   \
    return &record;                                                                          \
  }                                                                                          \
  static const ::platform::ui::RuntimeClassRegistration postProcessorRegistration_##cls{cls::GetThisClass()};
