// COM apartments. Every thread that initialises COM gets an apartment. A
// single-threaded apartment (CoInitialize, OleInitialize,
// COINIT_APARTMENTTHREADED) belongs to its thread: an object created there is
// called only on that thread, and other threads reach it through the Global
// Interface Table (platform/com/git.h), whose proxies run each call on the
// owner thread with RunInApartment while the caller blocks. A call reaches
// the owner in line with the messages posted to it: its message loop
// (GetMessage, PeekMessage) serves the call after the messages posted before
// it; MsgWaitForMultipleObjects serves it when no posted message is ahead of
// it, and a wait of the owner's own for a cross-thread call serves it at
// once. A wait that does not pump (WaitForSingleObject, Sleep) holds it until
// it returns.
//
// The multithreaded apartment (COINIT_MULTITHREADED) is one for the whole
// process: its objects are called directly from any thread.
#pragma once

#include <memory>

#include "platform/com/hresult.h"
#include "platform/function_ref.h"
#include "platform/win/types.h"

constexpr DWORD COINIT_MULTITHREADED = 0x0;
constexpr DWORD COINIT_APARTMENTTHREADED = 0x2;
constexpr DWORD COINIT_DISABLE_OLE1DDE = 0x4;
constexpr DWORD COINIT_SPEED_OVER_MEMORY = 0x8;

constexpr HRESULT CO_E_OBJNOTCONNECTED = MakeHresult(0x800401FDu);

// The first call on a thread gives S_OK, each further call S_FALSE (and must
// be matched by CoUninitialize as well); asking for the other apartment kind
// than the thread has gives RPC_E_CHANGED_MODE and counts nothing. The last
// CoUninitialize ends the apartment: calls still waiting for it fail with
// RPC_E_DISCONNECTED. A thread that ends ends its apartment too.
HRESULT CoInitializeEx(LPVOID reserved, DWORD coInit);
HRESULT CoInitialize(LPVOID reserved);  // single-threaded
void CoUninitialize();
HRESULT OleInitialize(LPVOID reserved);  // single-threaded
void OleUninitialize();

namespace com {

class Apartment {
 public:
  virtual ~Apartment() = default;
  // The owner thread of a single-threaded apartment; 0 for the multithreaded one.
  virtual DWORD OwnerThreadId() const = 0;
  virtual bool IsMultithreaded() const = 0;
  // False once the apartment has ended (last CoUninitialize, thread end).
  virtual bool IsAlive() const = 0;
};
using ApartmentPtr = std::shared_ptr<Apartment>;

// The calling thread's apartment; null when COM is not initialised on it.
ApartmentPtr CurrentApartment();

// Runs `call` in `apartment`: at once when the caller is in that apartment
// (or it is the multithreaded one), otherwise on the owner thread the next
// time it pumps, while the caller blocks and serves calls made to itself.
// S_OK when the call ran; RPC_E_DISCONNECTED when the apartment has ended or
// ends first (the call does not run); E_INVALIDARG for a null apartment.
// An exception thrown by the call is raised again in the caller. The call is
// run where it is, never copied.
HRESULT RunInApartment(const ApartmentPtr& apartment, platform::FunctionRef<void()> call);

// Initialises COM on the calling thread for the lifetime of the object.
class ScopedCoInit {
 public:
  explicit ScopedCoInit(DWORD coInit = COINIT_APARTMENTTHREADED) : hr_(CoInitializeEx(nullptr, coInit)) {}
  ~ScopedCoInit() {
    if (SUCCEEDED(hr_)) CoUninitialize();
  }
  ScopedCoInit(const ScopedCoInit&) = delete;
  ScopedCoInit& operator=(const ScopedCoInit&) = delete;
  HRESULT Result() const { return hr_; }

 private:
  HRESULT hr_;
};

}  // namespace com
