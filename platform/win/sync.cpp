#include "platform/win/sync.h"

#include <atomic>

#include <unistd.h>

#include <system_error>
#include <thread>
#include <utility>

#include "platform/com/hresult.h"
#include "platform/log.h"
#include "platform/win/detail/kernel.h"
#include "platform/win/detail/named_lock.h"
#include "platform/win/name_table.h"

using platform::win::detail::EventObject;
using platform::win::detail::K;
using platform::win::detail::KernelObject;
using platform::win::detail::Lock;
using platform::win::detail::MutexObject;
using platform::win::detail::ObjectList;
using platform::win::detail::ThreadObject;

namespace {

thread_local DWORD t_lastError = 0;

// Lock held.
HANDLE AddHandleLocked(std::shared_ptr<KernelObject> object) {
  auto& k = K();
  std::uintptr_t id = k.nextHandle;
  k.nextHandle += 4;
  k.handles.emplace(id, std::move(object));
  return reinterpret_cast<HANDLE>(id);
}

// Lock held.
template <class T>
T* ObjectAs(HANDLE handle, KernelObject::Kind kind) {
  KernelObject* object = platform::win::detail::ObjectOfHandle(handle);
  if (object == nullptr || object->kind != kind) return nullptr;
  return static_cast<T*>(object);
}

// Creates a named or unnamed object; a name in use opens the existing object
// when it is of the same kind.
template <class Make>
HANDLE CreateNamed(LPCWSTR name, KernelObject::Kind kind, Make make) {
  auto& k = K();
  std::lock_guard lock(k.mutex);
  if (name != nullptr && *name != L'\0') {
    auto it = k.names.find(name);
    if (it != k.names.end()) {
      if (auto existing = it->second.lock()) {
        if (existing->kind != kind) {
          SetLastError(ERROR_INVALID_HANDLE);
          return nullptr;
        }
        SetLastError(ERROR_ALREADY_EXISTS);
        return AddHandleLocked(existing);
      }
      k.names.erase(it);
    }
  }
  std::shared_ptr<KernelObject> object = make();
  if (name != nullptr && *name != L'\0') {
    object->name = name;
    k.names[object->name] = object;
  }
  SetLastError(ERROR_SUCCESS);
  return AddHandleLocked(std::move(object));
}

// A mutex that only another process holds: a local stand-in for it, entered
// in the name table so that later opens in this process find the same one.
// Lock held.
std::shared_ptr<KernelObject> ForeignMutexLocked(const std::wstring& name) {
  auto m = std::make_shared<MutexObject>();
  m->foreign = true;
  m->name = name;
  K().names[name] = m;
  return m;
}

HANDLE OpenNamed(LPCWSTR name, KernelObject::Kind kind) {
  if (name == nullptr || *name == L'\0') {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto& k = K();
  std::lock_guard lock(k.mutex);
  auto it = k.names.find(name);
  std::shared_ptr<KernelObject> existing = it == k.names.end() ? nullptr : it->second.lock();
  if (!existing && kind == KernelObject::Kind::kMutex && platform::win::detail::NamedObjectHeldElsewhere(name))
    existing = ForeignMutexLocked(name);
  if (!existing) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return nullptr;
  }
  if (existing->kind != kind) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return AddHandleLocked(existing);
}

bool IsSignalledFor(const KernelObject& object, DWORD threadId) {
  switch (object.kind) {
    case KernelObject::Kind::kEvent:
      return static_cast<const EventObject&>(object).signalled;
    case KernelObject::Kind::kMutex: {
      auto& m = static_cast<const MutexObject&>(object);
      if (m.foreign) return false;  // owned by another process
      return m.owner == 0 || m.owner == threadId;
    }
    case KernelObject::Kind::kThread:
      return static_cast<const ThreadObject&>(object).ended;
  }
  return false;
}

void Take(KernelObject& object, DWORD threadId) {
  if (object.kind == KernelObject::Kind::kEvent) {
    auto& e = static_cast<EventObject&>(object);
    if (!e.manual) e.signalled = false;
  } else if (object.kind == KernelObject::Kind::kMutex) {
    auto& m = static_cast<MutexObject&>(object);
    m.owner = threadId;
    ++m.count;
  }
}

// Lock held: resolves the handles; false (ERROR_INVALID_HANDLE) when one is
// unknown.
bool ResolveHandlesLocked(DWORD count, const HANDLE* handles, ObjectList* objects) {
  objects->reserve(count);
  for (DWORD i = 0; i < count; ++i) {
    auto object = platform::win::detail::ObjectRefOfHandle(handles[i]);
    if (!object) {
      SetLastError(ERROR_INVALID_HANDLE);
      return false;
    }
    objects->push_back(std::move(object));
  }
  return true;
}

}  // namespace

namespace platform::win::detail {

KernelObject* ObjectOfHandle(HANDLE handle) {
  auto& k = K();
  auto it = k.handles.find(reinterpret_cast<std::uintptr_t>(handle));
  return it == k.handles.end() ? nullptr : it->second.get();
}

std::shared_ptr<KernelObject> ObjectRefOfHandle(HANDLE handle) {
  auto& k = K();
  auto it = k.handles.find(reinterpret_cast<std::uintptr_t>(handle));
  return it == k.handles.end() ? nullptr : it->second;
}

}  // namespace platform::win::detail

namespace {

// Lock held: WaitSatisfied and AcquireForWait over `count` objects held by
// any kind of pointer (a wait's references, or plain pointers looked at
// without leaving the lock).
template <class Objects>
std::optional<DWORD> SatisfiedIn(const Objects& objects, std::size_t count, bool waitAll, DWORD threadId) {
  if (waitAll) {
    for (std::size_t i = 0; i < count; ++i)
      if (!IsSignalledFor(*objects[i], threadId)) return std::nullopt;
    return 0;
  }
  for (std::size_t i = 0; i < count; ++i)
    if (IsSignalledFor(*objects[i], threadId)) return static_cast<DWORD>(i);
  return std::nullopt;
}

template <class Objects>
void AcquireIn(const Objects& objects, std::size_t count, bool waitAll, DWORD index, DWORD threadId) {
  if (waitAll) {
    for (std::size_t i = 0; i < count; ++i) Take(*objects[i], threadId);
  } else {
    Take(*objects[index], threadId);
  }
}

}  // namespace

namespace platform::win::detail {

std::optional<DWORD> WaitSatisfied(const ObjectList& objects, bool waitAll, DWORD threadId) {
  return SatisfiedIn(objects, objects.size(), waitAll, threadId);
}

void AcquireForWait(const ObjectList& objects, bool waitAll, DWORD index, DWORD threadId) {
  AcquireIn(objects, objects.size(), waitAll, index, threadId);
}

void ReleaseMutexesOf(DWORD threadId, DeferredWakes& wakes) {
  for (auto& [id, object] : K().handles) {
    if (object->kind != KernelObject::Kind::kMutex) continue;
    auto& m = static_cast<MutexObject&>(*object);
    if (m.owner == threadId) {
      m.owner = 0;
      m.count = 0;
      platform::win::detail::WakeWaiters(m, wakes);
    }
  }
}

}  // namespace platform::win::detail

DWORD GetLastError() { return t_lastError; }

void SetLastError(DWORD error) { t_lastError = error; }

HANDLE CreateEventW(LPSECURITY_ATTRIBUTES, BOOL manualReset, BOOL initialState, LPCWSTR name) {
  return CreateNamed(name, KernelObject::Kind::kEvent,
                     [&] { return std::make_shared<EventObject>(manualReset != FALSE, initialState != FALSE); });
}

HANDLE OpenEventW(DWORD, BOOL, LPCWSTR name) { return OpenNamed(name, KernelObject::Kind::kEvent); }

static BOOL SetEventState(HANDLE event, bool signalled) {
  auto& k = K();
  platform::win::detail::DeferredWakes wakes;
  std::lock_guard lock(k.mutex);
  auto e = ObjectAs<EventObject>(event, KernelObject::Kind::kEvent);
  if (!e) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  e->signalled = signalled;
  if (signalled) platform::win::detail::WakeWaiters(*e, wakes);
  return TRUE;
}

BOOL SetEvent(HANDLE event) { return SetEventState(event, true); }

BOOL ResetEvent(HANDLE event) { return SetEventState(event, false); }

namespace platform::win::detail {
MutexObject::~MutexObject() { UnpublishNamedObject(name, publishLock); }
}  // namespace platform::win::detail

HANDLE CreateMutexW(LPSECURITY_ATTRIBUTES, BOOL initialOwner, LPCWSTR name) {
  DWORD self = GetCurrentThreadId();
  bool created = false;
  bool foreign = false;
  HANDLE h = CreateNamed(name, KernelObject::Kind::kMutex, [&] {
    created = true;
    auto m = std::make_shared<MutexObject>();
    if (name != nullptr && *name != L'\0') {
      using platform::win::detail::PublishResult;
      foreign = platform::win::detail::PublishNamedObject(name, &m->publishLock) == PublishResult::kHeldElsewhere;
      m->foreign = foreign;
    }
    if (initialOwner && !foreign) {
      m->owner = self;
      m->count = 1;
    }
    return m;
  });
  if (h != nullptr && foreign) {
    // Another process has the name: the caller gets a handle to it, not owned.
    SetLastError(ERROR_ALREADY_EXISTS);
  } else if (h != nullptr && !created && initialOwner) {
    // An existing mutex is not taken by CreateMutex; the caller learns of it
    // from ERROR_ALREADY_EXISTS (as on the original platform).
    SetLastError(ERROR_ALREADY_EXISTS);
  }
  return h;
}

HANDLE OpenMutexW(DWORD, BOOL, LPCWSTR name) { return OpenNamed(name, KernelObject::Kind::kMutex); }

BOOL ReleaseMutex(HANDLE mutex) {
  DWORD self = GetCurrentThreadId();
  auto& k = K();
  platform::win::detail::DeferredWakes wakes;
  std::lock_guard lock(k.mutex);
  auto m = ObjectAs<MutexObject>(mutex, KernelObject::Kind::kMutex);
  if (!m) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (m->owner != self || m->count == 0) {
    SetLastError(ERROR_NOT_OWNER);
    return FALSE;
  }
  if (--m->count == 0) {
    m->owner = 0;
    platform::win::detail::WakeWaiters(*m, wakes);
  }
  return TRUE;
}

BOOL CloseHandle(HANDLE handle) {
  std::shared_ptr<KernelObject> object;  // destroyed outside the lock
  auto& k = K();
  std::lock_guard lock(k.mutex);
  auto it = k.handles.find(reinterpret_cast<std::uintptr_t>(handle));
  if (it == k.handles.end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  object = std::move(it->second);
  k.handles.erase(it);
  // The last handle of a named object: the name goes with it. Left in the
  // table, the entry of every name the process ever used (a name per transfer,
  // per instance) would stay, and keep the object's memory with it.
  if (!object->name.empty() && object.use_count() == 1) {
    auto named = k.names.find(object->name);
    if (named != k.names.end() && !named->second.owner_before(object) && !object.owner_before(named->second))
      k.names.erase(named);
  }
  return TRUE;
}

namespace platform::win {

namespace {
std::atomic<std::size_t> g_runningThreads{0};
std::atomic<std::size_t> g_startedThreads{0};
}  // namespace

std::size_t NamedObjectCount() {
  std::lock_guard lock(K().mutex);
  return K().names.size();
}

std::size_t RunningThreadCount() { return g_runningThreads.load(); }
std::size_t StartedThreadCount() { return g_startedThreads.load(); }

SleepCounts CurrentThreadSleeps() {
  // Written by the thread itself only.
  const detail::ThreadRecord& self = detail::CurrentThread();
  return SleepCounts{self.sleeps, self.sleepsTimedOut, self.restAwaits, self.restAwaitsTimedOut};
}

HANDLE StartThread(std::function<DWORD()> body, DWORD* threadId, bool suspended) {
  auto record = detail::NewThreadRecord();
  const DWORD id = record->id;
  auto object = std::make_shared<ThreadObject>(id, suspended);
  HANDLE handle;
  {
    std::lock_guard lock(K().mutex);
    handle = AddHandleLocked(object);
  }
  ++g_runningThreads;
  ++g_startedThreads;
  try {
    std::thread([record, object, body = std::move(body)]() mutable {
      detail::AdoptThreadRecord(record);
      {
        Lock lock(K().mutex);
        const ObjectList self{object};
        detail::ObjectWaits waits(self, *record);
        detail::WaitUntil(lock, *record, std::nullopt, [&] { return !object->suspended; });
      }
      DWORD code = 0;
      try {
        auto run = std::move(body);
        code = run();
      } catch (const std::exception& e) {
        PLATFORM_LOG_ERROR("thread " << record->id << " ended by an exception: " << e.what());
        code = static_cast<DWORD>(E_UNEXPECTED);
      } catch (...) {
        PLATFORM_LOG_ERROR("thread " << record->id << " ended by an exception");
        code = static_cast<DWORD>(E_UNEXPECTED);
      }
      // Until its handle is signalled, a stopped clock does not move on for
      // the time-out of a wait for this thread's end: the end comes first.
      {
        std::lock_guard lock(K().mutex);
        ++K().threadsEnding;
      }
      detail::EndThread(record->id);
      {
        detail::DeferredWakes wakes;
        std::lock_guard lock(K().mutex);
        object->exitCode = code;
        object->ended = true;
        detail::WakeWaiters(*object, wakes);
        --K().threadsEnding;
        // The thread may have been the last one running: a stopped clock
        // moves on now for the others, its waiters (woken) aside.
        detail::MoveStoppedClockLocked(wakes);
      }
      --g_runningThreads;
    }).detach();
  } catch (const std::system_error& e) {
    --g_runningThreads;
    PLATFORM_LOG_ERROR("cannot start a thread: " << e.what());
    detail::EndThread(id);
    CloseHandle(handle);
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  if (threadId != nullptr) *threadId = id;
  return handle;
}

}  // namespace platform::win

HANDLE CreateThread(LPSECURITY_ATTRIBUTES, std::size_t, LPTHREAD_START_ROUTINE start, LPVOID parameter,
                    DWORD creationFlags, DWORD* threadId) {
  if (start == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return platform::win::StartThread([start, parameter] { return start(parameter); }, threadId,
                                    (creationFlags & CREATE_SUSPENDED) != 0);
}

std::uintptr_t _beginthreadex(void*, unsigned, unsigned (*start)(void*), void* argument, unsigned initFlags,
                              unsigned* threadId) {
  if (start == nullptr) return 0;
  DWORD id = 0;
  HANDLE h = platform::win::StartThread([start, argument] { return static_cast<DWORD>(start(argument)); }, &id,
                                        (initFlags & CREATE_SUSPENDED) != 0);
  if (h != nullptr && threadId != nullptr) *threadId = id;
  return reinterpret_cast<std::uintptr_t>(h);
}

DWORD ResumeThread(HANDLE thread) {
  auto& k = K();
  platform::win::detail::DeferredWakes wakes;
  std::lock_guard lock(k.mutex);
  auto t = ObjectAs<ThreadObject>(thread, KernelObject::Kind::kThread);
  if (!t) {
    SetLastError(ERROR_INVALID_HANDLE);
    return static_cast<DWORD>(-1);
  }
  if (!t->suspended) return 0;
  t->suspended = false;
  platform::win::detail::WakeWaiters(*t, wakes);
  return 1;
}

BOOL GetExitCodeThread(HANDLE thread, DWORD* exitCode) {
  auto& k = K();
  std::lock_guard lock(k.mutex);
  auto t = ObjectAs<ThreadObject>(thread, KernelObject::Kind::kThread);
  if (!t || exitCode == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  *exitCode = t->ended ? t->exitCode : STILL_ACTIVE;
  return TRUE;
}

DWORD GetThreadId(HANDLE thread) {
  auto& k = K();
  std::lock_guard lock(k.mutex);
  auto t = ObjectAs<ThreadObject>(thread, KernelObject::Kind::kThread);
  if (!t) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  return t->threadId;
}

DWORD GetCurrentThreadId() { return platform::win::detail::CurrentThread().id; }

DWORD GetCurrentProcessId() { return static_cast<DWORD>(::getpid()); }

// A wait for nothing but time: the thread rests until then (see
// ThreadsAtRest), as in any other wait.
void Sleep(DWORD milliseconds) {
  if (milliseconds == 0) {
    std::this_thread::yield();
    return;
  }
  platform::win::detail::ThreadRecord& thread = platform::win::detail::CurrentThread();
  const auto deadline = platform::win::detail::DeadlineAfter(milliseconds);
  Lock lock(K().mutex);
  platform::win::detail::WaitUntil(lock, thread, deadline, [] { return false; });
}

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds) {
  return WaitForMultipleObjects(1, &handle, FALSE, milliseconds);
}

namespace {

// The wait of WaitForMultipleObjects and WaitForObjectsUntil; `look` only
// looks (a time-out of 0), without reading the clock.
DWORD WaitObjects(DWORD count, const HANDLE* handles, BOOL waitAll, bool look,
                  std::optional<platform::Clock::Duration> deadline) {
  if (count == 0 || count > MAXIMUM_WAIT_OBJECTS || handles == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return WAIT_FAILED;
  }
  platform::win::detail::ThreadRecord& thread = platform::win::detail::CurrentThread();
  const DWORD self = thread.id;
  const bool all = waitAll != FALSE;
  ObjectList objects;  // let go of after the lock (a last reference destroys its object)
  Lock lock(K().mutex);
  // Satisfied at once (an answer that came while the caller was busy): the
  // objects are looked at right here, without references, a clock read or a
  // registration as a waiter.
  KernelObject* found[MAXIMUM_WAIT_OBJECTS];
  for (DWORD i = 0; i < count; ++i) {
    found[i] = platform::win::detail::ObjectOfHandle(handles[i]);
    if (found[i] == nullptr) {
      SetLastError(ERROR_INVALID_HANDLE);
      return WAIT_FAILED;
    }
  }
  if (const std::optional<DWORD> ready = SatisfiedIn(found, count, all, self)) {
    AcquireIn(found, count, all, *ready, self);
    return WAIT_OBJECT_0 + *ready;
  }
  if (look) return WAIT_TIMEOUT;
  // A real wait: the objects are held, so that a handle closed meanwhile
  // leaves the wait unharmed.
  if (!ResolveHandlesLocked(count, handles, &objects)) return WAIT_FAILED;
  std::optional<DWORD> index;
  platform::win::detail::ObjectWaits waits(objects, thread);
  platform::win::detail::WaitUntil(lock, thread, deadline, [&] {
    index = platform::win::detail::WaitSatisfied(objects, all, self);
    return index.has_value();
  });
  if (!index) return WAIT_TIMEOUT;
  platform::win::detail::AcquireForWait(objects, all, *index, self);
  return WAIT_OBJECT_0 + *index;
}

}  // namespace

DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds) {
  if (milliseconds == 0) return WaitObjects(count, handles, waitAll, true, std::nullopt);
  return WaitObjects(count, handles, waitAll, false, platform::win::detail::DeadlineAfter(milliseconds));
}

namespace platform::win {

DWORD WaitForObjectsUntil(DWORD count, const HANDLE* handles, BOOL waitAll, std::optional<Clock::Duration> until) {
  return WaitObjects(count, handles, waitAll, false, until);
}

}  // namespace platform::win

void InitializeCriticalSection(LPCRITICAL_SECTION) {}

BOOL InitializeCriticalSectionAndSpinCount(LPCRITICAL_SECTION, DWORD) { return TRUE; }

void EnterCriticalSection(LPCRITICAL_SECTION section) { section->mutex.lock(); }

BOOL TryEnterCriticalSection(LPCRITICAL_SECTION section) { return section->mutex.try_lock() ? TRUE : FALSE; }

void LeaveCriticalSection(LPCRITICAL_SECTION section) { section->mutex.unlock(); }

void DeleteCriticalSection(LPCRITICAL_SECTION) {}
