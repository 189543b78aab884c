// DtmGuiImpl<T, ClassId>: the user-interface container of a concrete class T
// (a creatable COM class of a device library). Everything a container does is
// in DtmGuiContainerBase (DtmGuiContainerBase.h); the template adds what is
// per class: the object's identity (OCXGetIUnknown), its class identifier,
// the dialog template its window is built from (T::kDialogTemplateId, found in
// the module that instantiates the template), the name its log records carry
// (T::kContainerClassName) and the library's live-object count.
//
//   class CMyContainer : public DtmLib::DtmGuiImpl<CMyContainer, &CLSID_MyContainer> {
//    public:
//     static constexpr UINT kDialogTemplateId = 2004;
//     static constexpr const char* kContainerClassName = "CMyContainer";
//   };
//
// Home thread: the frame's user-interface thread.
#pragma once

#include "CoreLib/DtmLib/DtmImpl.h"
#include "CoreLib/DtmLib/Gui/DtmGuiContainerBase.h"
#include "platform/win/module.h"

namespace DtmLib {

namespace containers {
// The module this copy of the template is compiled into (the device library,
// or a test program that links the classes): its dialog templates are the
// containers' own.
inline HMODULE ThisContainerModule() {
  static const char anchor = 0;
  return platform::ModuleHandleOf(&anchor);
}
}  // namespace containers

template <class T, const CLSID* ClassId, class ThreadModel = ApartmentThreadModel>
class DtmGuiImpl : public DtmGuiContainerBase {
 public:
  using ThreadingModel = ThreadModel;

  DtmGuiImpl()
      : DtmGuiContainerBase(ContainerClassInfo{ClassId, T::kDialogTemplateId, containers::ThisContainerModule(),
                                               T::kContainerClassName}) {
    dtmimpl::ModuleAddRef();
  }
  ~DtmGuiImpl() override { dtmimpl::ModuleRelease(); }

  static const CLSID& GetObjectCLSID() { return *ClassId; }

  com::ComPtr<IUnknown> OCXGetIUnknown() override {
    com::ComPtr<IUnknown> self;
    QueryInterface(uuidof<IUnknown>(), self.OutVoid());
    return self;
  }
};

// The class object of a container class (DllGetClassObject).
template <class T>
HRESULT GetContainerClassObject(REFCLSID requested, REFIID riid, void** object) {
  return com::GetClassFactory<T>(requested, T::GetObjectCLSID(), riid, object);
}

}  // namespace DtmLib
