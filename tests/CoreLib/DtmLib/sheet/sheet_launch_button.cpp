// A stand-in of the launch button control for the alert screen tests
// (libSheetLaunchButton): registered under the launch button's ProgID in the
// test's own registry store, it answers its members by name through
// IDispatch, shows its caption in a button window of its own, and writes
// every member call to a log the tests read (SheetLaunchButtonLog).
#include <map>
#include <string>
#include <vector>

#include "platform/com/classreg.h"
#include "platform/com/dispatch.h"
#include "platform/ui/control_host.h"
#include "platform/ui/dialog.h"
#include "platform/win/module.h"

namespace {

constexpr GUID kSheetLaunchButtonClsid{0x5e2b9a10, 0x7c44, 0x4d21, {0x9b, 0x3e, 0x61, 0x0a, 0x2f, 0x88, 0x14, 0x01}};

// One log serves every button instance in the library; nothing here empties it, so entries pile up
// in call order until a reader clears them.
std::vector<std::wstring>& ButtonLog() {
  static std::vector<std::wstring> log;
  return log;
}

// The order is binding: a member's DISPID is its index plus one, so IDTMControl_Caption at index 2
// gets id 3, which Invoke tests for by number.
const std::vector<std::wstring>& MemberNames() {
  static const std::vector<std::wstring> names{L"IDTMControl_Init", L"IDtmControl_GenericDtm", L"IDTMControl_Caption",
                                               L"IDTMControl_FunctionID", L"IDtmControl_LaunchType"};
  return names;
}

// Objects are logged only as present or null. Other values are converted in a copy, so the
// caller's argument keeps its type, and a failed conversion gives "?".
std::wstring ArgumentText(const VARIANT& value) {
  if (value.vt == VT_UNKNOWN || value.vt == VT_DISPATCH) return value.punkVal != nullptr ? L"<object>" : L"<null>";
  com::Variant copy(value);
  if (FAILED(copy.ChangeType(VT_BSTR))) return L"?";
  return com::BstrToWString(copy.get()->bstrVal);
}

class SheetLaunchButton : public com::ComObject<IDispatch, IOleObject> {
 public:
  // Zero means no type information, so callers have to find members through GetIDsOfNames.
  HRESULT GetTypeInfoCount(UINT* count) override {
    *count = 0;
    return S_OK;
  }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT GetIDsOfNames(REFIID, const wchar_t** names, UINT count, LCID, DISPID* ids) override {
    for (UINT i = 0; i < count; ++i) {
      ids[i] = DISPID_UNKNOWN;
      for (std::size_t n = 0; n < MemberNames().size(); ++n)
        if (MemberNames()[n] == names[i]) ids[i] = static_cast<DISPID>(n + 1);
      // The first unknown name ends the lookup; ids after it are left unwritten.
      if (ids[i] == DISPID_UNKNOWN) return DISP_E_UNKNOWNNAME;
    }
    return S_OK;
  }
  // The call flags are not looked at, so a property put and a method call log alike, provided
  // there is exactly one argument. Id 3 with the text "Start" logs "IDTMControl_Caption=Start".
  HRESULT Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*, UINT*) override {
    if (id < 1 || id > static_cast<DISPID>(MemberNames().size()) || params == nullptr || params->cArgs != 1)
      return DISP_E_MEMBERNOTFOUND;
    const std::wstring text = ArgumentText(params->rgvarg[0]);
    ButtonLog().push_back(MemberNames()[static_cast<std::size_t>(id - 1)] + L"=" + text);
    // The caption reaches the window only once DoVerb has created it; before that it is just
    // logged.
    if (id == 3 && window_.m_hWnd != nullptr) window_.SetWindowText(text.c_str());
    return S_OK;
  }

  HRESULT SetClientSite(IOleClientSite*) override { return S_OK; }
  HRESULT GetClientSite(IOleClientSite** site) override {
    *site = nullptr;
    return S_OK;
  }
  HRESULT SetHostNames(LPCWSTR, LPCWSTR) override { return S_OK; }
  HRESULT Close(DWORD) override {
    if (window_.m_hWnd != nullptr) window_.DestroyWindow();
    return S_OK;
  }
  HRESULT SetMoniker(DWORD, IMoniker*) override { return E_NOTIMPL; }
  HRESULT GetMoniker(DWORD, DWORD, IMoniker**) override { return E_NOTIMPL; }
  HRESULT InitFromData(IDataObject*, BOOL, DWORD) override { return E_NOTIMPL; }
  HRESULT GetClipboardData(DWORD, IDataObject**) override { return E_NOTIMPL; }
  HRESULT DoVerb(LONG, MSG*, IOleClientSite*, LONG, HWND parent, LPCRECT position) override {
    // Whatever the verb, the first call creates the window and later ones keep it, ignoring their
    // parent and position.
    if (window_.m_hWnd != nullptr) return S_OK;
    return window_.Create(L"Button", L"", WS_CHILD | WS_VISIBLE, *position, CWnd::FromHandle(parent), 1) ? S_OK : E_FAIL;
  }
  HRESULT EnumVerbs(IEnumOLEVERB**) override { return E_NOTIMPL; }
  HRESULT Update() override {
    // Logged without "=", which sets it apart from the member calls.
    ButtonLog().push_back(L"Update");
    return S_OK;
  }
  HRESULT IsUpToDate() override { return S_OK; }
  HRESULT GetUserClassID(CLSID* clsid) override {
    *clsid = kSheetLaunchButtonClsid;
    return S_OK;
  }
  HRESULT GetUserType(DWORD, LPWSTR*) override { return E_NOTIMPL; }
  HRESULT SetExtent(DWORD, SIZEL* size) override {
    extent_ = *size;
    return S_OK;
  }
  HRESULT GetExtent(DWORD, SIZEL* size) override {
    *size = extent_;
    return S_OK;
  }
  HRESULT Advise(IAdviseSink*, DWORD*) override { return E_NOTIMPL; }
  HRESULT Unadvise(DWORD) override { return E_NOTIMPL; }
  HRESULT EnumAdvise(IEnumSTATDATA**) override { return E_NOTIMPL; }
  HRESULT GetMiscStatus(DWORD, DWORD* status) override {
    *status = 0;
    return S_OK;
  }
  HRESULT SetColorScheme(LOGPALETTE*) override { return E_NOTIMPL; }

 private:
  // Being private, it keeps outside code from deleting a button directly or putting one on the
  // stack.
  ~SheetLaunchButton() override = default;
  CButton window_;
  SIZEL extent_;
};

com::ServerClass SheetLaunchButtonRegistration() {
  com::ServerClass serverClass;
  serverClass.clsid = kSheetLaunchButtonClsid;
  serverClass.description = L"Launch button stand-in of the sheet tests";
  serverClass.progId = L"DTMControlsVarnP.DTMLaunchButton";
  return serverClass;
}

}  // namespace

// Exported under an unmangled name so it can be looked up in the loaded library. The pointer is to
// the live log, not a copy, and is valid only while the library stays loaded.
extern "C" __attribute__((visibility("default"))) std::vector<std::wstring>* SheetLaunchButtonLog() {
  return &ButtonLog();
}
extern "C" HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** object) {
  return com::GetClassFactory<SheetLaunchButton>(clsid, kSheetLaunchButtonClsid, riid, object);
}
// Refusing to unload keeps the log, and pointers to it, alive after the last button is gone.
extern "C" HRESULT DllCanUnloadNow() { return S_FALSE; }
// The address of a function in this library finds the library's own file, not that of the program
// that loaded it.
extern "C" HRESULT DllRegisterServer() {
  return com::RegisterServerClass(SheetLaunchButtonRegistration(),
                                  platform::ModuleFileNameOf(reinterpret_cast<const void*>(&DllGetClassObject)));
}
extern "C" HRESULT DllUnregisterServer() { return com::UnregisterServerClass(SheetLaunchButtonRegistration()); }
