// The COM server plumbing of a document library: its table of classes, the
// four entry points and registration under "<Library>.<Class>" ProgIDs.
//
// Each class file registers its class with XMLDOCS_REGISTER_CLASS; each
// library has one file that names the library with XMLDOCS_DEFINE_SERVER,
// which defines DllGetClassObject, DllCanUnloadNow, DllRegisterServer and
// DllUnregisterServer. The table and the object count live in the static
// library XmlDocsCommon, which is compiled with hidden symbols, so every
// shared library that links it has a table of its own.
#pragma once

#include <string>
#include <vector>

#include "platform/com/classreg.h"
#include "platform/com/guid.h"
#include "platform/com/hresult.h"

namespace xmldocs {

struct ServerClassEntry {
  CLSID clsid;
  const wchar_t* className;  // the ProgID is "<Library>.<className>"
  // Creates an object and returns its riid interface.
  HRESULT (*create)(REFIID riid, void** object);
};

// The classes registered in this shared library, in registration order.
const std::vector<ServerClassEntry>& ServerClasses();
void AddServerClass(const ServerClassEntry& entry);

// Live objects of this library (every document object counts itself) and
// server locks; DllCanUnloadNow answers S_OK only when both are zero.
void ServerObjectCreated();
void ServerObjectDestroyed();
long ServerObjectCount();

HRESULT ServerGetClassObject(REFCLSID clsid, REFIID riid, void** object);
HRESULT ServerCanUnloadNow();
// Registers every class of the table under "<libraryName>.<className>" as
// an apartment-threaded in-process server of the file that holds
// moduleAddress.
HRESULT ServerRegister(const wchar_t* libraryName, const void* moduleAddress);
HRESULT ServerUnregister(const wchar_t* libraryName);
// What ServerRegister writes for one class.
com::ServerClass ServerClassRegistration(const wchar_t* libraryName, const ServerClassEntry& entry);

// Creates a ComObject class T (default-constructible) for the class table.
template <class T>
HRESULT CreateServerObject(REFIID riid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  try {
    com::ComPtr<T> instance = com::MakeObject<T>();
    return instance->QueryInterface(riid, object);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

struct ServerClassRegistrar {
  explicit ServerClassRegistrar(const ServerClassEntry& entry) { AddServerClass(entry); }
};

}  // namespace xmldocs

#define XMLDOCS_CONCAT_INNER(a, b) a##b
#define XMLDOCS_CONCAT(a, b) XMLDOCS_CONCAT_INNER(a, b)

// Adds ComObject class `Type` to the library's class table as `className`
// (a wide literal) with the fixed CLSID `clsid`. Use once, in the class's .cpp.
#define XMLDOCS_REGISTER_CLASS(Type, className, clsid)                                        \
  namespace {                                                                                 \
  const ::xmldocs::ServerClassRegistrar XMLDOCS_CONCAT(xmldocsRegistrar_, __COUNTER__){           \
      ::xmldocs::ServerClassEntry{clsid, className, &::xmldocs::CreateServerObject<Type>}};   \
  }

// Defines the library's four entry points; libraryName is a wide literal
// ("GenericVarnP"). Use once per library.
#define XMLDOCS_DEFINE_SERVER(libraryName)                                                     \
  extern "C" DTM_SERVER_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** object) { \
    return ::xmldocs::ServerGetClassObject(clsid, riid, object);                               \
  }                                                                                            \
  extern "C" DTM_SERVER_EXPORT HRESULT DllCanUnloadNow() { return ::xmldocs::ServerCanUnloadNow(); } \
  extern "C" DTM_SERVER_EXPORT HRESULT DllRegisterServer() {                                   \
    return ::xmldocs::ServerRegister(libraryName, reinterpret_cast<const void*>(&DllGetClassObject)); \
  }                                                                                            \
  extern "C" DTM_SERVER_EXPORT HRESULT DllUnregisterServer() { return ::xmldocs::ServerUnregister(libraryName); }
