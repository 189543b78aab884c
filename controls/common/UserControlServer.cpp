/*
 * Serves and registers the COM classes listed in a control table. A request for a class object
 * picks a table entry and wraps its creation function in a factory, whose CreateInstance later
 * calls that function. Registration and removal walk the same table and describe each class
 * through one shared helper, so both work with the same identifier and ProgID.
 */
#include "controls/common/UserControlServer.h"

#include "platform/win/module.h"

namespace DtmControls {
namespace {

class ControlClassFactory : public com::ComObject<IClassFactory> {
 public:
  explicit ControlClassFactory(HRESULT (*create)(REFIID, void**)) : create_(create) {}
  HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** object) override {
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    if (outer != nullptr) return CLASS_E_NOAGGREGATION;
    return create_(riid, object);
  }
  HRESULT LockServer(BOOL) override { return S_OK; }

 private:
  HRESULT (*create_)(REFIID, void**);
};

// For library "Lib" and class name "DTMDataTextBox", the ProgID and the description both become
// "Lib.DTMDataTextBox".
com::ServerClass ServerClassOf(const ControlClassInfo& info, const std::wstring& library) {
  com::ServerClass serverClass;
  serverClass.clsid = info.clsid;
  serverClass.progId = library + L"." + info.name;
  serverClass.description = serverClass.progId;
  return serverClass;
}

}  // namespace

HRESULT GetControlClassObject(std::span<const ControlClassInfo> classes, REFCLSID clsid, REFIID riid, void** object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  for (const auto& info : classes) {
    // An entry without a creation function is passed over even when its identifier matches, so the
    // search goes on and can end in CLASS_E_CLASSNOTAVAILABLE.
    if (!(info.clsid == clsid) || info.create == nullptr) continue;
    auto factory = com::MakeObject<ControlClassFactory>(info.create);
    return factory->QueryInterface(riid, object);
  }
  return CLASS_E_CLASSNOTAVAILABLE;
}

HRESULT RegisterControlClasses(std::span<const ControlClassInfo> classes, const std::wstring& library,
                               const void* anyAddress) {
  const std::wstring file = platform::ModuleFileNameOf(anyAddress);
  if (file.empty()) return E_UNEXPECTED;  // the address is in no loaded library
  for (const auto& info : classes) {
    if (info.create == nullptr) continue;
    const HRESULT hr = com::RegisterServerClass(ServerClassOf(info, library), file);
    // Classes registered earlier in the loop stay registered when a later one fails.
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

HRESULT UnregisterControlClasses(std::span<const ControlClassInfo> classes, const std::wstring& library) {
  for (const auto& info : classes) {
    if (info.create == nullptr) continue;
    const HRESULT hr = com::UnregisterServerClass(ServerClassOf(info, library));
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

}  // namespace DtmControls
