// HRESULT and the status codes the system relies on, with their exact values.
#pragma once

#include <cstdint>

#include "platform/win/types.h"

using HRESULT = std::int32_t;
using SCODE = std::int32_t;

// Lets the codes be written as unsigned hexadecimal literals although HRESULT is signed:
// 0x80004005 becomes -2147467259. The set top bit makes the value negative, which is what FAILED
// tests.
constexpr HRESULT MakeHresult(std::uint32_t v) { return static_cast<HRESULT>(v); }

constexpr HRESULT S_OK = 0;
// A success code although it is not S_OK: SUCCEEDED(S_FALSE) is true, so a caller that must tell
// the two apart has to compare with S_OK.
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_NOTIMPL = MakeHresult(0x80004001u);
constexpr HRESULT E_NOINTERFACE = MakeHresult(0x80004002u);
constexpr HRESULT E_POINTER = MakeHresult(0x80004003u);
constexpr HRESULT E_ABORT = MakeHresult(0x80004004u);
constexpr HRESULT E_FAIL = MakeHresult(0x80004005u);
constexpr HRESULT E_UNEXPECTED = MakeHresult(0x8000FFFFu);
// The codes starting with 0x8007 carry a Win32 error in their low 16 bits, so this one equals
// HRESULT_FROM_WIN32(5).
constexpr HRESULT E_ACCESSDENIED = MakeHresult(0x80070005u);
constexpr HRESULT E_HANDLE = MakeHresult(0x80070006u);
constexpr HRESULT E_OUTOFMEMORY = MakeHresult(0x8007000Eu);
constexpr HRESULT E_INVALIDARG = MakeHresult(0x80070057u);

constexpr HRESULT CLASS_E_NOAGGREGATION = MakeHresult(0x80040110u);
constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = MakeHresult(0x80040111u);
constexpr HRESULT REGDB_E_CLASSNOTREG = MakeHresult(0x80040154u);
constexpr HRESULT REGDB_E_READREGDB = MakeHresult(0x80040150u);
constexpr HRESULT REGDB_E_WRITEREGDB = MakeHresult(0x80040151u);
// CLSIDFromString reports malformed text with this code, while IIDFromString replaces it with
// E_INVALIDARG.
constexpr HRESULT CO_E_CLASSSTRING = MakeHresult(0x800401F3u);
constexpr HRESULT CO_E_NOTINITIALIZED = MakeHresult(0x800401F0u);
constexpr HRESULT CO_E_DLLNOTFOUND = MakeHresult(0x800401F8u);
constexpr HRESULT CO_E_OBJISREG = MakeHresult(0x800401FBu);
constexpr HRESULT CO_E_OBJNOTREG = MakeHresult(0x800401FCu);
constexpr HRESULT CO_E_ERRORINDLL = MakeHresult(0x800401F9u);
constexpr HRESULT RPC_E_CHANGED_MODE = MakeHresult(0x80010106u);
constexpr HRESULT RPC_E_WRONG_THREAD = MakeHresult(0x8001010Eu);
constexpr HRESULT RPC_E_DISCONNECTED = MakeHresult(0x80010108u);

constexpr HRESULT DISP_E_UNKNOWNINTERFACE = MakeHresult(0x80020001u);
constexpr HRESULT DISP_E_MEMBERNOTFOUND = MakeHresult(0x80020003u);
constexpr HRESULT DISP_E_PARAMNOTFOUND = MakeHresult(0x80020004u);
constexpr HRESULT DISP_E_TYPEMISMATCH = MakeHresult(0x80020005u);
constexpr HRESULT DISP_E_UNKNOWNNAME = MakeHresult(0x80020006u);
constexpr HRESULT DISP_E_BADVARTYPE = MakeHresult(0x80020008u);
// Says only that the called method failed; InterfaceType::Invoke puts the method's own HRESULT
// into EXCEPINFO::scode.
constexpr HRESULT DISP_E_EXCEPTION = MakeHresult(0x80020009u);
constexpr HRESULT DISP_E_OVERFLOW = MakeHresult(0x8002000Au);
constexpr HRESULT DISP_E_BADINDEX = MakeHresult(0x8002000Bu);
constexpr HRESULT DISP_E_ARRAYISLOCKED = MakeHresult(0x8002000Du);
constexpr HRESULT DISP_E_BADPARAMCOUNT = MakeHresult(0x8002000Eu);
constexpr HRESULT DISP_E_NONAMEDARGS = MakeHresult(0x80020007u);

constexpr HRESULT TYPE_E_ELEMENTNOTFOUND = MakeHresult(0x8002802Bu);
constexpr HRESULT TYPE_E_WRONGTYPEKIND = MakeHresult(0x8002802Au);
constexpr HRESULT TYPE_E_CANTLOADLIBRARY = MakeHresult(0x80029C4Au);
constexpr HRESULT TYPE_E_INVDATAREAD = MakeHresult(0x80028018u);

constexpr HRESULT STG_E_FILENOTFOUND = MakeHresult(0x80030002u);
constexpr HRESULT STG_E_READFAULT = MakeHresult(0x8003001Eu);
constexpr HRESULT STG_E_WRITEFAULT = MakeHresult(0x8003001Du);
constexpr HRESULT STG_E_INVALIDPOINTER = MakeHresult(0x80030009u);
constexpr HRESULT STG_E_MEDIUMFULL = MakeHresult(0x80030070u);
constexpr HRESULT STG_E_INVALIDFUNCTION = MakeHresult(0x80030001u);
constexpr HRESULT STG_E_ACCESSDENIED = MakeHresult(0x80030005u);

// "A null pointer was passed": returned by the record-array helpers for a
// missing array or missing data.
constexpr HRESULT FWP_E_NULL_POINTER = MakeHresult(0x8032001Cu);

// Tests the sign alone, so any non-negative value counts as success, not just S_OK.
constexpr bool SUCCEEDED(HRESULT hr) { return hr >= 0; }
constexpr bool FAILED(HRESULT hr) { return hr < 0; }

// Turns an errno-style code into an HRESULT of the Win32 facility.
constexpr HRESULT HRESULT_FROM_WIN32(DWORD code) {
  // Zero must stay S_OK, since adding the facility bits would turn "no error" into a failure. Only
  // the low 16 bits of the code survive: 5 gives 0x80070005, and so does 0x80070005 itself, but an
  // HRESULT of another facility is changed, 0x80004005 becoming 0x80074005.
  return code == 0 ? S_OK : MakeHresult((code & 0x0000FFFFu) | 0x80070000u);
}
