/*
 * Windows live as shared records in the process-wide K() table, keyed by the integer value of
 * their handle and guarded by K().mutex. Creation enters the record and then sends WM_CREATE;
 * destruction sends WM_DESTROY, destroys the children, sends WM_NCDESTROY and then takes the
 * record out. CallWindowHandler lets go of the lock before it runs a handler, so a handler may
 * call back into these functions. A window belongs to the thread that created it: DestroyWindow
 * refuses other threads, and a parent must share its child's thread.
 */
#include "platform/win/window.h"

#include <algorithm>
#include <utility>

#include "platform/win/detail/kernel.h"

using platform::win::detail::K;
using platform::win::detail::WindowRecord;

namespace platform::win::detail {

// Lock held. The result refers to the table's own entry, so it must not be used after the lock is
// let go or the entry erased; copy it to keep the record longer.
const std::shared_ptr<WindowRecord>& WindowOf(HWND hwnd) {
  static const std::shared_ptr<WindowRecord> kNone;
  auto it = K().windows.find(reinterpret_cast<std::uintptr_t>(hwnd));
  return it == K().windows.end() ? kNone : it->second;
}

// Lock held. Sends no messages; the records move to the caller, who decides when they and their
// handlers are let go.
std::vector<std::shared_ptr<WindowRecord>> TakeWindowsOf(DWORD threadId) {
  std::vector<std::shared_ptr<WindowRecord>> taken;
  auto& windows = K().windows;
  for (auto it = windows.begin(); it != windows.end();) {
    if (it->second->threadId == threadId) {
      taken.push_back(std::move(it->second));
      it = windows.erase(it);
    } else {
      ++it;
    }
  }
  return taken;
}

}  // namespace platform::win::detail

namespace platform::win {
namespace {

HWND CreateWithHandler(std::shared_ptr<WindowHandler> handler, const WindowCreateInfo& info) {
  const DWORD self = GetCurrentThreadId();
  HWND hwnd = nullptr;
  {
    auto& k = K();
    std::lock_guard lock(k.mutex);
    if (info.parent != nullptr && info.parent != HWND_MESSAGE) {
      auto parent = detail::WindowOf(info.parent);
      if (!parent || parent->threadId != self) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
      }
    }
    if (detail::QueueOfThread(self) == nullptr) {
      SetLastError(ERROR_INVALID_THREAD_ID);
      return nullptr;
    }
    auto record = std::make_shared<WindowRecord>();
    const std::uintptr_t id = k.nextWindow;
    k.nextWindow += 2;
    hwnd = reinterpret_cast<HWND>(id);
    record->hwnd = hwnd;
    record->threadId = self;
    record->handler = std::move(handler);
    record->info = info;
    k.windows.emplace(id, std::move(record));
  }
  // The record has to be in the table by now, since the handler is found through it. The result of
  // WM_CREATE is ignored and does not stop the creation.
  CallWindowHandler(hwnd, WM_CREATE, 0, 0);
  return hwnd;
}

}  // namespace

// The caller keeps the handler alive for as long as the window can receive messages.
HWND CreateWindowWithHandler(WindowHandler* handler, const WindowCreateInfo& info) {
  // Not owned: an aliasing pointer without a control block.
  return CreateWithHandler(std::shared_ptr<WindowHandler>(std::shared_ptr<WindowHandler>(), handler), info);
}

HWND CreateWindowWithHandler(std::shared_ptr<WindowHandler> handler, const WindowCreateInfo& info) {
  return CreateWithHandler(std::move(handler), info);
}

WindowHandler* GetWindowHandler(HWND hwnd) {
  // Asked for every window a page walks, so the record is looked at in the
  // table without taking a reference to it.
  std::lock_guard lock(K().mutex);
  const auto& window = detail::WindowOf(hwnd);
  return window ? window->handler.get() : nullptr;
}

// The info is the current one: SetWindowParent and SetWindowLongPtrW (GWLP_ID) write to the same
// fields. A null `info` just tests that the window exists.
bool GetWindowCreateInfo(HWND hwnd, WindowCreateInfo* info) {
  std::lock_guard lock(K().mutex);
  auto window = detail::WindowOf(hwnd);
  if (!window) return false;
  if (info != nullptr) *info = window->info;
  return true;
}

void InvalidateWindow(HWND hwnd) {
  // Declared before the lock, so it is destroyed after the lock is released.
  detail::DeferredWakes wakes;
  std::lock_guard lock(K().mutex);
  if (const auto& window = detail::WindowOf(hwnd)) {
    window->needsPaint = true;
    auto it = K().threads.find(window->threadId);
    if (it != K().threads.end()) detail::WakeThread(it->second.get(), wakes);
  }
}

void ValidateWindow(HWND hwnd) {
  std::lock_guard lock(K().mutex);
  if (const auto& window = detail::WindowOf(hwnd)) window->needsPaint = false;
}

LRESULT CallWindowHandler(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // A reference of its own keeps the record, and a handler it owns, alive through OnMessage even
  // if the handler destroys this very window.
  std::shared_ptr<WindowRecord> window;
  {
    std::lock_guard lock(K().mutex);
    window = detail::WindowOf(hwnd);
  }
  if (!window || !window->handler) return 0;
  return window->handler->OnMessage(hwnd, message, wParam, lParam);
}

}  // namespace platform::win

BOOL DestroyWindow(HWND hwnd) {
  const DWORD self = GetCurrentThreadId();
  std::vector<HWND> children;
  {
    std::lock_guard lock(K().mutex);
    auto window = platform::win::detail::WindowOf(hwnd);
    if (!window) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return FALSE;
    }
    if (window->threadId != self) {
      SetLastError(ERROR_ACCESS_DENIED);
      return FALSE;
    }
    // A handler that calls DestroyWindow again for the same window gets TRUE, and the messages are
    // not sent twice.
    if (window->destroying) return TRUE;
    window->destroying = true;
  }
  platform::win::CallWindowHandler(hwnd, WM_DESTROY, 0, 0);
  {
    std::lock_guard lock(K().mutex);
    // Collected after WM_DESTROY, so children its handler added or removed are accounted for.
    // Handles are copied because destroying a child changes the table. For A with child B the
    // order is WM_DESTROY A, WM_DESTROY B, WM_NCDESTROY B, WM_NCDESTROY A.
    for (auto& [id, window] : K().windows)
      if (window->info.parent == hwnd) children.push_back(window->hwnd);
  }
  for (HWND child : children) DestroyWindow(child);
  platform::win::CallWindowHandler(hwnd, WM_NCDESTROY, 0, 0);
  std::shared_ptr<WindowRecord> removed;  // its handler is let go outside the lock
  {
    auto& k = K();
    std::lock_guard lock(k.mutex);
    auto it = k.windows.find(reinterpret_cast<std::uintptr_t>(hwnd));
    if (it != k.windows.end()) {
      removed = std::move(it->second);
      k.windows.erase(it);
    }
    // Under the same lock as the removal, so no other thread finds the window gone but its
    // messages and timers still queued. Entries that carry a call stay.
    if (auto* queue = platform::win::detail::QueueOfThread(self)) {
      std::erase_if(queue->posted,
                    [&](const platform::win::detail::PostedEntry& e) { return !e.call && e.msg.hwnd == hwnd; });
      std::erase_if(queue->timers, [&](const platform::win::detail::TimerEntry& t) { return t.hwnd == hwnd; });
    }
  }
  return TRUE;
}

// A window being destroyed still counts until its WM_NCDESTROY has been handled.
BOOL IsWindow(HWND hwnd) {
  std::lock_guard lock(K().mutex);
  return platform::win::detail::WindowOf(hwnd) ? TRUE : FALSE;
}

BOOL IsWindowUnicode(HWND hwnd) { return IsWindow(hwnd); }

DWORD GetWindowThreadProcessId(HWND hwnd, DWORD* processId) {
  std::lock_guard lock(K().mutex);
  auto window = platform::win::detail::WindowOf(hwnd);
  if (!window) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  if (processId != nullptr) *processId = GetCurrentProcessId();
  return window->threadId;
}

namespace platform::win {

bool SetWindowParent(HWND hwnd, HWND parent) {
  std::lock_guard lock(K().mutex);
  auto window = detail::WindowOf(hwnd);
  if (!window || parent == HWND_MESSAGE) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return false;
  }
  // Walks up from the new parent to refuse a cycle: with B a child of A, making B the parent of A
  // goes from B to A, meets `hwnd` and fails. A null parent skips the walk and makes the window
  // top-level.
  for (HWND up = parent; up != nullptr;) {
    auto ancestor = detail::WindowOf(up);
    if (!ancestor || ancestor->threadId != window->threadId || up == hwnd) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return false;
    }
    up = ancestor->info.parent == HWND_MESSAGE ? nullptr : ancestor->info.parent;
  }
  window->info.parent = parent;
  return true;
}

}  // namespace platform::win

HWND GetParent(HWND hwnd) {
  std::lock_guard lock(K().mutex);
  auto window = platform::win::detail::WindowOf(hwnd);
  if (!window || window->info.parent == HWND_MESSAGE) return nullptr;
  return window->info.parent;
}

// A result of 0 may be a stored value or a failure; success leaves the last error as it was, so
// clear it first to tell them apart.
LONG_PTR GetWindowLongPtrW(HWND hwnd, int index) {
  std::lock_guard lock(K().mutex);
  auto window = platform::win::detail::WindowOf(hwnd);
  if (!window) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  if (index == GWLP_USERDATA) return window->userData;
  if (index == GWLP_ID) return static_cast<LONG_PTR>(window->info.controlId);
  SetLastError(ERROR_INVALID_PARAMETER);
  return 0;
}

LONG_PTR SetWindowLongPtrW(HWND hwnd, int index, LONG_PTR value) {
  std::lock_guard lock(K().mutex);
  auto window = platform::win::detail::WindowOf(hwnd);
  if (!window) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  if (index == GWLP_USERDATA) return std::exchange(window->userData, value);
  if (index == GWLP_ID) return static_cast<LONG_PTR>(std::exchange(window->info.controlId, static_cast<UINT_PTR>(value)));
  SetLastError(ERROR_INVALID_PARAMETER);
  return 0;
}

// A handler that wants to keep its window open must not pass WM_CLOSE on to here.
LRESULT DefWindowProcW(HWND hwnd, UINT message, WPARAM, LPARAM) {
  if (message == WM_CLOSE) DestroyWindow(hwnd);
  return 0;
}
