// The scope tracer: an entry line when an operation starts and an exit line
// when its scope ends (also through an exception), at DEBUG on the library's
// logger, while the process-wide function-trace switch is on.
#pragma once

namespace DtmLib {

// The function-trace switch. On when the library is loaded; a DTM object sets it
// from its EnableFunctionLog setting while it initialises. Read by every thread
// without a lock (an atomic with relaxed ordering: either value is correct).
void SetFunctionTraceEnabled(bool enabled);
bool IsFunctionTraceEnabled();

class BlockEntryLog {
 public:
  // Declare as the first statement of the traced operation. The name is a
  // text that outlives the tracer (a literal); it is used only when the switch
  // is on at construction, so a tracer costs nothing while tracing is off.
  explicit BlockEntryLog(const char* name);
  ~BlockEntryLog();

  BlockEntryLog(const BlockEntryLog&) = delete;
  BlockEntryLog& operator=(const BlockEntryLog&) = delete;

 private:
  const char* name_ = nullptr;
};

}  // namespace DtmLib
