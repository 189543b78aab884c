// Waitable kernel objects and thread primitives: events, named mutexes,
// threads, WaitForSingleObject/WaitForMultipleObjects, recursive critical
// sections and the per-thread last error.
//
// A HANDLE is an opaque id into one process-wide handle table; each entry
// holds a reference to its object, so a handle closed while another thread
// waits on it leaves that wait unharmed. Named events and mutexes share one
// name table (names are case-sensitive; "Global\..." and "Local\..." are
// ordinary names). Every wait measures its time-out on platform::Clock.
//
// Thread ids are the platform's own (small positive numbers), given to every
// thread on its first GetCurrentThreadId, or by CreateThread before the new
// thread runs. A thread's handle becomes signalled after its routine has
// returned and its message queue and windows are gone.
//
// All functions may be called from any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>

#include "platform/win/clock.h"
#include "platform/win/error.h"
#include "platform/win/types.h"

struct SECURITY_ATTRIBUTES;  // accepted and ignored
using LPSECURITY_ATTRIBUTES = SECURITY_ATTRIBUTES*;
using LPHANDLE = HANDLE*;

inline HANDLE const INVALID_HANDLE_VALUE = reinterpret_cast<HANDLE>(std::intptr_t{-1});

constexpr DWORD WAIT_OBJECT_0 = 0x00000000u;
constexpr DWORD WAIT_ABANDONED_0 = 0x00000080u;
constexpr DWORD WAIT_TIMEOUT = 0x00000102u;
constexpr DWORD WAIT_FAILED = 0xFFFFFFFFu;
constexpr DWORD MAXIMUM_WAIT_OBJECTS = 64;

constexpr DWORD STILL_ACTIVE = 259;
constexpr DWORD CREATE_SUSPENDED = 0x00000004u;
constexpr DWORD SYNCHRONIZE = 0x00100000u;
constexpr DWORD EVENT_ALL_ACCESS = 0x001F0003u;
constexpr DWORD MUTEX_ALL_ACCESS = 0x001F0001u;

// Last error of the calling thread.
DWORD GetLastError();
void SetLastError(DWORD error);

// Events. A manual-reset event stays signalled until ResetEvent; an
// auto-reset event releases one wait and resets itself. A name that exists
// already opens the existing event (GetLastError() == ERROR_ALREADY_EXISTS);
// a name held by an object of another kind fails with ERROR_INVALID_HANDLE.
HANDLE CreateEventW(LPSECURITY_ATTRIBUTES attributes, BOOL manualReset, BOOL initialState, LPCWSTR name);
HANDLE OpenEventW(DWORD access, BOOL inherit, LPCWSTR name);
BOOL SetEvent(HANDLE event);
BOOL ResetEvent(HANDLE event);

// Mutexes: recursive, owned by a thread; a wait acquires them. A mutex whose
// owner thread ends is released.
//
// A named mutex is seen by other processes that share the registry store: it
// exists for them from its creation until its last handle here is closed or
// this process ends (however it ends). There, OpenMutexW opens it and
// CreateMutexW opens it without taking it (ERROR_ALREADY_EXISTS); it counts as
// owned by the other process, so a wait on it there does not acquire it and
// ends only by its time-out. Events stay within their process.
HANDLE CreateMutexW(LPSECURITY_ATTRIBUTES attributes, BOOL initialOwner, LPCWSTR name);
HANDLE OpenMutexW(DWORD access, BOOL inherit, LPCWSTR name);
BOOL ReleaseMutex(HANDLE mutex);  // ERROR_NOT_OWNER when the caller does not own it

BOOL CloseHandle(HANDLE handle);  // ERROR_INVALID_HANDLE for an unknown handle

// Threads.
using LPTHREAD_START_ROUTINE = DWORD (*)(LPVOID parameter);
HANDLE CreateThread(LPSECURITY_ATTRIBUTES attributes, std::size_t stackSize, LPTHREAD_START_ROUTINE start,
                    LPVOID parameter, DWORD creationFlags, DWORD* threadId);
// The C runtime's form; returns the HANDLE as an integer (0 on failure).
std::uintptr_t _beginthreadex(void* security, unsigned stackSize, unsigned (*start)(void*), void* argument,
                              unsigned initFlags, unsigned* threadId);  // NOLINT: the runtime's name
DWORD ResumeThread(HANDLE thread);  // previous suspend count, or (DWORD)-1
BOOL GetExitCodeThread(HANDLE thread, DWORD* exitCode);  // STILL_ACTIVE while it runs
DWORD GetThreadId(HANDLE thread);
DWORD GetCurrentThreadId();
DWORD GetCurrentProcessId();

// Waits. Time-outs in clock milliseconds; INFINITE waits without end.
// WaitForMultipleObjects: wait-any returns WAIT_OBJECT_0 + the lowest index
// that is signalled; wait-all acquires every object at once.
DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds);
DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds);

// Recursive critical sections (the same thread may enter again).
struct CRITICAL_SECTION {
  std::recursive_mutex mutex;
};
using LPCRITICAL_SECTION = CRITICAL_SECTION*;
void InitializeCriticalSection(LPCRITICAL_SECTION section);
BOOL InitializeCriticalSectionAndSpinCount(LPCRITICAL_SECTION section, DWORD spinCount);
void EnterCriticalSection(LPCRITICAL_SECTION section);
BOOL TryEnterCriticalSection(LPCRITICAL_SECTION section);
void LeaveCriticalSection(LPCRITICAL_SECTION section);
void DeleteCriticalSection(LPCRITICAL_SECTION section);

namespace platform::win {

// A recursive lock; the C++ form of CRITICAL_SECTION.
using CriticalSection = std::recursive_mutex;
using CriticalSectionLock = std::lock_guard<std::recursive_mutex>;

// Enters a CRITICAL_SECTION for the lifetime of the object.
class ScopedCriticalSection {
 public:
  explicit ScopedCriticalSection(CRITICAL_SECTION& section) : section_(section) { EnterCriticalSection(&section_); }
  ~ScopedCriticalSection() { LeaveCriticalSection(&section_); }
  ScopedCriticalSection(const ScopedCriticalSection&) = delete;
  ScopedCriticalSection& operator=(const ScopedCriticalSection&) = delete;

 private:
  CRITICAL_SECTION& section_;
};

// WaitForMultipleObjects with an end in clock time instead of a time-out
// from now (none: no end): for a wait until a time that is not a whole number
// of milliseconds away, such as the due time of something scheduled on the
// clock. WAIT_TIMEOUT once the clock has reached `until`.
DWORD WaitForObjectsUntil(DWORD count, const HANDLE* handles, BOOL waitAll, std::optional<Clock::Duration> until);

// Starts a thread running `body`; its result is the thread's exit code.
// Returns the thread's handle (the caller closes it) and its id, or null.
HANDLE StartThread(std::function<DWORD()> body, DWORD* threadId = nullptr, bool suspended = false);
// Threads started by StartThread/CreateThread whose body has not yet returned.
// Lets a program (or a test) wait until self-deleting workers have finished.
std::size_t RunningThreadCount();
// Threads ever started by StartThread/CreateThread in this process.
std::size_t StartedThreadCount();

// The calling thread's sleeps in the platform's waits so far: how many it
// began, and how many of them ended by their own real time rather than by a
// wake-up. A wait sleeps once until what ends it comes (or its time-out,
// which ends its sleep by time); one that looked in slices would show a
// sleep ended by its time for every slice. Its sleeps waiting for the
// workers to rest (AwaitRestOrInput in quiet.h) are counted apart, in the
// same way. For tests.
struct SleepCounts {
  std::uint64_t sleeps = 0;
  std::uint64_t timedOut = 0;
  std::uint64_t restAwaits = 0;
  std::uint64_t restAwaitsTimedOut = 0;
};
SleepCounts CurrentThreadSleeps();

// Owns a HANDLE and closes it.
class UniqueHandle {
 public:
  UniqueHandle() = default;
  explicit UniqueHandle(HANDLE h) : h_(h) {}
  UniqueHandle(UniqueHandle&& o) noexcept : h_(o.Release()) {}
  UniqueHandle& operator=(UniqueHandle&& o) noexcept {
    if (this != &o) Reset(o.Release());
    return *this;
  }
  ~UniqueHandle() { Reset(); }
  HANDLE get() const { return h_; }
  explicit operator bool() const { return h_ != nullptr; }
  HANDLE Release() {
    HANDLE h = h_;
    h_ = nullptr;
    return h;
  }
  void Reset(HANDLE h = nullptr) {
    if (h_) CloseHandle(h_);
    h_ = h;
  }

 private:
  HANDLE h_ = nullptr;
};

}  // namespace platform::win
