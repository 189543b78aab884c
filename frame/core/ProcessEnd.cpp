/*
 * Keeps the first exit code handed to the process exit handler in one process-wide atomic, which
 * the static Requested() reads without a watch object.
 */
#include "frame/core/ProcessEnd.h"

#include <atomic>
#include <cstdint>

#include "frame/core/FrameLog.h"

namespace frame {
namespace {

// No request (an exit code is a 32-bit unsigned value).
constexpr std::int64_t kNoRequest = -1;
std::atomic<std::int64_t>& RequestedCode() {
  static std::atomic<std::int64_t> code{kNoRequest};
  return code;
}

}  // namespace

ProcessEndWatch::ProcessEndWatch() {
  RequestedCode().store(kNoRequest);
  previous_ = platform::win::SetProcessExitHandler([](UINT exitCode) {
    std::int64_t none = kNoRequest;
    // Exchanges only while no request is stored: after codes 0 and then 5 the value is still 0,
    // and one line is logged.
    if (RequestedCode().compare_exchange_strong(none, static_cast<std::int64_t>(exitCode)))
      FRAME_LOG_ERROR("the DTM ended the process (exit code " << exitCode << "); the command stops");
  });
}

ProcessEndWatch::~ProcessEndWatch() {
  platform::win::SetProcessExitHandler(std::move(previous_));
  RequestedCode().store(kNoRequest);
}

std::optional<UINT> ProcessEndWatch::Requested() {
  const std::int64_t code = RequestedCode().load();
  if (code == kNoRequest) return std::nullopt;
  return static_cast<UINT>(code);
}

}  // namespace frame
