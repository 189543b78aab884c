// The class registry: in-process server libraries, their registration under
// HKEY_CLASSES_ROOT, and object creation by CLSID or ProgID.
//
// A server library exports the four entry points below (plain C names). Its
// DllRegisterServer writes its classes with RegisterServerClass; creation
// looks up HKCR\CLSID\{clsid}\InprocServer32, loads that file through the
// module loader (so only from the program folder), asks DllGetClassObject for
// the class factory and lets the factory create the object. Server libraries
// stay loaded for the life of the process.
#pragma once

#include <new>
#include <optional>
#include <string>
#include <vector>

#include "platform/com/guid.h"
#include "platform/com/hresult.h"
#include "platform/com/unknown.h"

struct IClassFactory : IUnknown {
  static constexpr GUID kIID{0x00000001, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
  // Creates an object of the factory's class and returns its `riid` interface.
  // `outer` non-null asks for aggregation (CLASS_E_NOAGGREGATION when not supported).
  virtual HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** object) = 0;
  virtual HRESULT LockServer(BOOL lock) = 0;
};

// Class contexts (only in-process servers exist here; the others are accepted).
constexpr DWORD CLSCTX_INPROC_SERVER = 0x1;
constexpr DWORD CLSCTX_INPROC_HANDLER = 0x2;
constexpr DWORD CLSCTX_LOCAL_SERVER = 0x4;
constexpr DWORD CLSCTX_INPROC = CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER;
constexpr DWORD CLSCTX_REMOTE_SERVER = 0x10;
constexpr DWORD CLSCTX_SERVER = CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER;
constexpr DWORD CLSCTX_ALL = CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER | 0x10;
constexpr DWORD REGCLS_MULTIPLEUSE = 1;

#define DTM_SERVER_EXPORT __attribute__((visibility("default")))

// The entry points of a server library.
extern "C" {
DTM_SERVER_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** object);
DTM_SERVER_EXPORT HRESULT DllCanUnloadNow();
DTM_SERVER_EXPORT HRESULT DllRegisterServer();
DTM_SERVER_EXPORT HRESULT DllUnregisterServer();
}
using DllGetClassObjectFunction = HRESULT (*)(REFCLSID, REFIID, void**);
using DllCanUnloadNowFunction = HRESULT (*)();
using DllRegisterServerFunction = HRESULT (*)();
using DllUnregisterServerFunction = HRESULT (*)();

// The CLSID a ProgID names: HKCR\<progId>\CLSID, or through HKCR\<progId>\CurVer
// when the ProgID names its current version only. Letter case does not matter.
// A braced CLSID text ("{...}") is accepted as well. CO_E_CLASSSTRING when unknown.
HRESULT CLSIDFromProgID(LPCWSTR progId, CLSID* clsid);
// The ProgID registered for a class (HKCR\CLSID\{clsid}\ProgID);
// REGDB_E_CLASSNOTREG when the class or its ProgID is not registered.
HRESULT ProgIDFromCLSID(REFCLSID clsid, std::wstring* progId);
// The class factory (or another interface of the class object) of a registered class.
// REGDB_E_CLASSNOTREG: no server registered for the class; CO_E_DLLNOTFOUND: the server
// file cannot be loaded; CO_E_ERRORINDLL: the file has no DllGetClassObject; otherwise
// what the server answers.
HRESULT CoGetClassObject(REFCLSID clsid, DWORD context, void* serverInfo, REFIID riid, void** object);
HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID riid, void** object);
// A class object that this program serves itself (the role of a local server's
// class registration): a creation whose context includes CLSCTX_LOCAL_SERVER
// finds it before any server library. The registry still maps the class's
// ProgID to its CLSID. `context` must include CLSCTX_LOCAL_SERVER; the class
// stays registered (referenced) until CoRevokeClassObject with the cookie.
// CO_E_OBJISREG when the class is registered already.
HRESULT CoRegisterClassObject(REFCLSID clsid, IUnknown* classObject, DWORD context, DWORD flags, DWORD* cookie);
HRESULT CoRevokeClassObject(DWORD cookie);  // CO_E_OBJNOTREG for an unknown cookie

namespace com {

// What a server library registers for one of its classes.
struct ServerClass {
  CLSID clsid;
  std::wstring description;          // default value of the class and ProgID keys
  std::wstring progId;               // version-independent ProgID, "Library.Class" (may be empty)
  std::wstring versionedProgId;      // "Library.Class.1" (may be empty); the ProgID's CurVer
  std::wstring threadingModel = L"Apartment";
  std::vector<GUID> implementedCategories;
};

// Writes the class's keys:
//   HKCR\CLSID\{clsid}                      @ = description
//     InprocServer32                        @ = serverFile, ThreadingModel
//     ProgID                                @ = versioned ProgID (or the ProgID)
//     VersionIndependentProgID              @ = ProgID
//     Implemented Categories\{catid}        one empty key per category
//   HKCR\<ProgID>                           @ = description; CLSID; CurVer (when versioned)
//   HKCR\<versioned ProgID>                 @ = description; CLSID
// REGDB_E_WRITEREGDB when the store cannot be written.
HRESULT RegisterServerClass(const ServerClass& serverClass, const std::wstring& serverFile);
// Removes those keys. ProgID keys are removed only when they name this class.
HRESULT UnregisterServerClass(const ServerClass& serverClass);

// Loads the server library by module name or file in the program folder and
// calls its DllRegisterServer / DllUnregisterServer. CO_E_DLLNOTFOUND when it
// cannot be loaded, CO_E_ERRORINDLL when it lacks the entry point.
HRESULT RegisterServerLibrary(const std::wstring& moduleName);
HRESULT UnregisterServerLibrary(const std::wstring& moduleName);

// The registered classes that list `category` under Implemented Categories.
std::vector<CLSID> ClassesImplementingCategory(const GUID& category);

// A class factory for a ComObject class with a default constructor; no aggregation.
template <class T>
class ClassFactory : public ComObject<IClassFactory> {
 public:
  HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** object) override {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    try {
      ComPtr<T> instance = MakeObject<T>();
      return instance->QueryInterface(riid, object);
    } catch (const ComError& error) {
      return error.Error();
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
  }
  HRESULT LockServer(BOOL) override { return S_OK; }
};

// Answers DllGetClassObject for one class with ClassFactory<T>.
template <class T>
HRESULT GetClassFactory(REFCLSID requested, REFCLSID served, REFIID riid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (!(requested == served)) return CLASS_E_CLASSNOTAVAILABLE;
  ComPtr<ClassFactory<T>> factory = MakeObject<ClassFactory<T>>();
  return factory->QueryInterface(riid, object);
}

}  // namespace com
