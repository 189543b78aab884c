// Test fixtures: a thread running a message loop in its own single-threaded
// apartment (as the frame's user-interface thread does), with one window
// whose handler records the messages it receives.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <vector>

#include "platform/com/apartment.h"
#include "platform/win/message.h"
#include "platform/win/sync.h"
#include "platform/win/window.h"

namespace test_support {

// Records (message, wParam) pairs; an optional reaction answers them.
class RecordingHandler : public WindowHandler {
 public:
  using Reaction = std::function<LRESULT(HWND, UINT, WPARAM, LPARAM)>;
  explicit RecordingHandler(Reaction reaction = nullptr) : reaction_(std::move(reaction)) {}

  LRESULT OnMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override {
    {
      std::lock_guard lock(mutex_);
      seen_.emplace_back(message, wParam);
    }
    return reaction_ ? reaction_(hwnd, message, wParam, lParam) : 0;
  }
  std::vector<std::pair<UINT, WPARAM>> Seen() const {
    std::lock_guard lock(mutex_);
    return seen_;
  }
  // The message numbers seen, without WM_CREATE.
  std::vector<UINT> Messages() const {
    std::vector<UINT> out;
    for (auto& [m, w] : Seen())
      if (m != WM_CREATE) out.push_back(m);
    return out;
  }

 private:
  Reaction reaction_;
  mutable std::mutex mutex_;
  std::vector<std::pair<UINT, WPARAM>> seen_;
};

// A thread with a COM apartment, a window and a GetMessage loop. Work is
// handed to it with Run (served by its loop, or by any pumping wait it
// sits in). Its exit code is the WM_QUIT exit code.
class FrameThread {
 public:
  explicit FrameThread(RecordingHandler::Reaction reaction = nullptr) : handler_(std::move(reaction)) {
    platform::win::UniqueHandle ready(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    handle_.Reset(platform::win::StartThread(
        [this, &ready] {
          CoInitialize(nullptr);
          hwnd_ = platform::win::CreateWindowWithHandler(&handler_);
          SetEvent(ready.get());
          MSG msg;
          while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
          }
          DestroyWindow(hwnd_);
          CoUninitialize();
          return static_cast<DWORD>(msg.wParam);
        },
        &id_));
    WaitForSingleObject(ready.get(), INFINITE);
  }
  ~FrameThread() {
    if (!stopped_) Stop();
  }

  DWORD Id() const { return id_; }
  HWND Window() const { return hwnd_; }
  RecordingHandler& Handler() { return handler_; }
  HANDLE Handle() const { return handle_.get(); }

  // Runs `work` on the frame thread and returns when it has run.
  void Run(std::function<void()> work) { ASSERT_TRUE(platform::win::RunOnThread(id_, std::move(work))); }

  // Ends the loop and returns the thread's exit code.
  DWORD Stop(int exitCode = 0) {
    stopped_ = true;
    PostThreadMessageW(id_, WM_QUIT, static_cast<WPARAM>(exitCode), 0);
    return Join();
  }
  DWORD Join() {
    stopped_ = true;
    WaitForSingleObject(handle_.get(), INFINITE);
    DWORD code = 0;
    GetExitCodeThread(handle_.get(), &code);
    return code;
  }

 private:
  RecordingHandler handler_;
  platform::win::UniqueHandle handle_;
  DWORD id_ = 0;
  HWND hwnd_ = nullptr;
  bool stopped_ = false;
};

}  // namespace test_support
