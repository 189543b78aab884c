/*
 * Answers message boxes through one process-wide callback instead of drawing a window. MessageBoxW
 * turns its flags into a request with the offered buttons and a default, then passes it to the
 * answerer set by SetMessageBoxAnswerer. What comes back is a button the box offers, or 0 with the
 * last error set when the answerer reports failure.
 */
#include "platform/ui/message_box.h"

#include <algorithm>
#include <mutex>
#include <utility>

#include "platform/log.h"
#include "platform/win/error.h"
#include "platform/win/sync.h"

namespace platform::ui {
namespace {

struct MessageBoxHook {
  std::mutex mutex;
  MessageBoxAnswerer answerer;
};

MessageBoxHook& Hook() {
  static auto* hook = new MessageBoxHook;  // boxes may be shown while the process ends
  return *hook;
}

// The list is never empty, since an unlisted type falls to a lone OK; MessageBoxW relies on that
// when it picks index 0.
std::vector<int> ButtonsOf(UINT type) {
  switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL: return {IDOK, IDCANCEL};
    case MB_ABORTRETRYIGNORE: return {IDABORT, IDRETRY, IDIGNORE};
    case MB_YESNOCANCEL: return {IDYES, IDNO, IDCANCEL};
    case MB_YESNO: return {IDYES, IDNO};
    case MB_RETRYCANCEL: return {IDRETRY, IDCANCEL};
    default: return {IDOK};
  }
}

}  // namespace

MessageBoxAnswerer SetMessageBoxAnswerer(MessageBoxAnswerer answerer) {
  std::lock_guard lock(Hook().mutex);
  return std::exchange(Hook().answerer, std::move(answerer));
}

}  // namespace platform::ui

int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) {
  platform::ui::MessageBoxRequest request;
  request.owner = owner;
  request.text = text ? text : L"";
  request.caption = caption ? caption : L"Error";
  request.type = type;
  request.buttons = platform::ui::ButtonsOf(type);
  // MB_YESNO | MB_DEFBUTTON2 gives 0x100 >> 8 = 1, so IDNO; MB_DEFBUTTON3 on that box gives 2,
  // past the end, and falls back to IDYES.
  const std::size_t defaultIndex = (type & MB_DEFMASK) >> 8;
  request.defaultButton = request.buttons[defaultIndex < request.buttons.size() ? defaultIndex : 0];
  platform::ui::MessageBoxAnswerer answerer;
  {
    // Only the copy is made under the lock: the mutex is not recursive, so an answerer that shows
    // another box would otherwise deadlock.
    std::lock_guard lock(platform::ui::Hook().mutex);
    answerer = platform::ui::Hook().answerer;
  }
  if (!answerer) {
    PLATFORM_LOG_WARN("message box \"" << platform::Narrow(request.caption) << "\": \"" << platform::Narrow(request.text)
                                       << "\" unanswered, default button " << request.defaultButton << " taken");
    return request.defaultButton;
  }
  const int answer = answerer(request);
  if (answer == 0) {
    PLATFORM_LOG_ERROR("message box \"" << platform::Narrow(request.caption) << "\" failed to appear");
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  if (std::find(request.buttons.begin(), request.buttons.end(), answer) == request.buttons.end()) {
    PLATFORM_LOG_WARN("message box \"" << platform::Narrow(request.caption) << "\": answer " << answer
                                       << " is not offered, default button " << request.defaultButton << " taken");
    return request.defaultButton;
  }
  return answer;
}
