// Item reads through the whole fieldbus stack with zero bus latency: the
// transaction manager's queue and worker, the FieldbusDataSource with its
// read command and FF H1 document objects, the frame's H1 channel on its
// frame thread and the simulated transmitter (tests/support/FieldbusStack.h).
//
// Each iteration queues a batch of synchronous reads at once and waits until
// the worker has completed every one (the idle worker polls its queue every
// 10 ms, so a batch pays that poll once; large batches show the per-request
// cost). Counters:
//   items_per_second         item results delivered per second of real time;
//   dtm_cpu_us_per_txn       CPU time of the DTM's transaction worker thread
//                            over the measured span (queue, data source, build,
//                            hand-over to the frame's thread, parse, results,
//                            completion and idle polls), over the FMS
//                            transactions the transmitter served, in
//                            microseconds; read from the thread's clock before
//                            and after, so the measurement adds no system call
//                            to the transactions;
//   worker_sys_us_per_txn    of that, the time in the kernel (the system calls
//                            of the hand-over to the frame's thread and of the
//                            waits), per transaction;
//   instructions_per_txn     user-space instructions the worker thread retired
//                            over the measured span, per transaction, from the
//                            CPU's counters (perf_event_open); load-independent,
//                            unlike the CPU times. Where the CPU's counters are
//                            not available (a virtual machine without them), the
//                            counter is left out and the label says so: count
//                            them with bench/callgrind_upload_mix.sh instead.
// The goal of the upload mix's transactions is gated by
// bench/callgrind_upload_mix.sh: at most 10,000 instructions of the worker's
// ServeRequest per transaction. Its CPU time on one CPU (dtm_cpu_us_per_txn,
// goal at most 10 us) is reported only: a CPU time grows on a slow or loaded
// machine, and on a virtual machine a pause of the host is charged to it.
// The frame thread's work (channel, answer documents, transmitter) is not in
// either CPU figure: it is the frame's side.
//
// BM_ItemReads reads one fixed item. Arguments: batch size; items per request
// (1: one item of one command, 2: two items of the same command, one
// transaction); 1 to let the channel validate every request against the FDT
// schemas (the frame stand-in's own checking).
//
// BM_UploadMix reads the upload's item mix as an upload does: every item of
// the configuration's upload section, one request of one item each, with the
// value cache emptied before each pass (untimed), so that each pass reads what
// a first upload reads. Its counters are the averages over that mix. Argument
// one_cpu: 0 leaves the threads where the system places them; 1 puts every
// thread of the process on one CPU (see bench/OneCpu.h), so that each of the
// two hand-overs a transaction has (into the frame's thread and back) is a
// switch on that CPU and not also the wake-up of an idle one.
//
// Logging is off: the figures measure the stack, not the log. Run in a
// Release build without sanitizers (see CMakeLists.txt).
#include <benchmark/benchmark.h>
#include <log4cxx/level.h>
#include <log4cxx/logger.h>
#include <linux/perf_event.h>
#include <pthread.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <time.h>

#include <atomic>
#include <fstream>
#include <sstream>
#include <string>
#include <memory>
#include <stdexcept>
#include <vector>

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#define DTM_BENCH_CALLGRIND 1
#endif

#include "CoreLib/DtmLib/Log.h"
#include "bench/Goals.h"
#include "bench/OneCpu.h"
#include "platform/log.h"
#include "platform/xml/dom.h"
#include "tests/support/FieldbusStack.h"

namespace {

using fieldbus_stack::FieldbusStack;
using fieldbus_stack::Pending;
using fieldbus_stack::StackOptions;
using fieldbus_stack::StackReadRequest;

std::int64_t CpuNanoseconds(clockid_t clock) {
  timespec now{};
  clock_gettime(clock, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// A thread's CPU time in the kernel (stime of /proc/self/task/<tid>/stat).
std::int64_t ThreadSystemNanoseconds(pid_t tid) {
  std::ifstream stat("/proc/self/task/" + std::to_string(tid) + "/stat");
  std::string text;
  std::getline(stat, text);
  // Fields after the command's closing parenthesis: state is field 3, stime field 15.
  const std::size_t close = text.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream fields(text.substr(close + 2));
  std::string field;
  for (int i = 3; i <= 15 && fields >> field; ++i) {
    if (i == 15) return std::stoll(field) * (1'000'000'000 / sysconf(_SC_CLK_TCK));
  }
  return 0;
}

// A counter of the user-space instructions one thread retires (the CPU's
// counters through perf_event_open); not open where the system has none or
// does not allow them.
class InstructionCounter {
 public:
  explicit InstructionCounter(pid_t tid) {
    perf_event_attr attr{};
    attr.size = sizeof(attr);
    attr.type = PERF_TYPE_HARDWARE;
    attr.config = PERF_COUNT_HW_INSTRUCTIONS;
    attr.exclude_kernel = 1;
    attr.exclude_hv = 1;
    fd_ = static_cast<int>(syscall(SYS_perf_event_open, &attr, tid, -1, -1, 0));
  }
  ~InstructionCounter() {
    if (fd_ >= 0) close(fd_);
  }
  InstructionCounter(const InstructionCounter&) = delete;
  InstructionCounter& operator=(const InstructionCounter&) = delete;

  bool Open() const { return fd_ >= 0; }
  // The count so far; -1 when it cannot be read.
  std::int64_t Read() const {
    std::uint64_t value = 0;
    if (fd_ < 0 || read(fd_, &value, sizeof(value)) != static_cast<ssize_t>(sizeof(value))) return -1;
    return static_cast<std::int64_t>(value);
  }

 private:
  int fd_ = -1;
};

// The fieldbus data source, which notes the thread that runs its requests
// (the transaction manager's worker).
class TimedFieldbusDataSource : public FieldbusLib::FieldbusDataSource {
 public:
  DtmLib::StatusCode Process(DtmLib::Request* request) override {
    if (!workerKnown_.load(std::memory_order_acquire)) {
      worker_ = pthread_self();
      workerTid_.store(static_cast<pid_t>(syscall(SYS_gettid)), std::memory_order_release);
      workerKnown_.store(true, std::memory_order_release);
    }
    return FieldbusDataSource::Process(request);
  }
  // The worker thread's time in the kernel so far (system calls of the waits
  // and hand-overs); 0 before the first request.
  std::int64_t WorkerSystemNanoseconds() const {
    const pid_t tid = workerTid_.load(std::memory_order_acquire);
    return tid != 0 ? ThreadSystemNanoseconds(tid) : 0;
  }
  pid_t WorkerTid() const { return workerTid_.load(std::memory_order_acquire); }
  // The worker thread's CPU clock (known after the first request).
  bool WorkerClock(clockid_t* clock) const {
    return workerKnown_.load(std::memory_order_acquire) && pthread_getcpuclockid(worker_, clock) == 0;
  }

 private:
  std::atomic<bool> workerKnown_{false};
  pthread_t worker_{};
  std::atomic<pid_t> workerTid_{0};
};

void LoggingOff() {
  DtmLib::Logger()->setLevel(log4cxx::Level::getOff());
  platform::PlatformLogger()->setLevel(log4cxx::Level::getOff());
  log4cxx::Logger::getRootLogger()->setLevel(log4cxx::Level::getOff());
}

// The stack over the data folder's configurations, as the device DTM loads
// them, with the timed source.
StackOptions DataFolderStack(TimedFieldbusDataSource*& source, bool validate) {
  StackOptions options;
  options.dtmConfiguration = fieldbus_stack::SourcePath("data/DtmConfiguration.xml");
  options.fieldbusConfiguration = fieldbus_stack::SourcePath("data/FieldbusConfiguration.xml");
  options.validateRequests = validate;
  options.makeSource = [&source] {
    auto made = std::make_unique<TimedFieldbusDataSource>();
    source = made.get();
    return std::unique_ptr<FieldbusLib::FieldbusDataSource>(std::move(made));
  };
  return options;
}

// The worker's CPU and the transaction count from the start of a measurement.
class StackMeter {
 public:
  StackMeter(FieldbusStack& stack, const TimedFieldbusDataSource& source, clockid_t workerClock)
      : stack_(stack),
        source_(source),
        workerClock_(workerClock),
        readsBefore_(stack.Device().GetCounters().reads),
        systemBefore_(source.WorkerSystemNanoseconds()),
        instructions_(source.WorkerTid()),
        instructionsBefore_(instructions_.Read()),
        workerBefore_(CpuNanoseconds(workerClock)) {
#ifdef DTM_BENCH_CALLGRIND
    // Under callgrind (bench/callgrind_upload_mix.sh): the measurement's own figures.
    CALLGRIND_ZERO_STATS;
#endif
  }

  void Report(benchmark::State& state, double itemsRead) const {
#ifdef DTM_BENCH_CALLGRIND
    CALLGRIND_DUMP_STATS_AT("measured");
#endif
    const std::int64_t workerCpu = CpuNanoseconds(workerClock_) - workerBefore_;
    const std::int64_t systemCpu = source_.WorkerSystemNanoseconds() - systemBefore_;
    const int transactions = stack_.Device().GetCounters().reads - readsBefore_;
    state.SetItemsProcessed(static_cast<std::int64_t>(itemsRead));
    state.counters["items_per_second"] = benchmark::Counter(itemsRead, benchmark::Counter::kIsRate);
    state.counters["transactions"] = transactions;
    if (transactions > 0) {
      state.counters["dtm_cpu_us_per_txn"] = static_cast<double>(workerCpu) / 1000.0 / transactions;
      state.counters["worker_sys_us_per_txn"] = static_cast<double>(systemCpu) / 1000.0 / transactions;
      const std::int64_t instructions = instructions_.Read();
      if (instructionsBefore_ >= 0 && instructions >= instructionsBefore_) {
        state.counters["instructions_per_txn"] =
            static_cast<double>(instructions - instructionsBefore_) / transactions;
      } else {
        state.SetLabel("no CPU instruction counters here: see bench/callgrind_upload_mix.sh");
      }
    }
  }

 private:
  FieldbusStack& stack_;
  const TimedFieldbusDataSource& source_;
  clockid_t workerClock_;
  int readsBefore_;
  std::int64_t systemBefore_;
  InstructionCounter instructions_;
  std::int64_t instructionsBefore_;
  std::int64_t workerBefore_;
};

void BM_ItemReads(benchmark::State& state) {
  LoggingOff();
  const auto batch = static_cast<std::size_t>(state.range(0));
  const bool twoItems = state.range(1) == 2;
  TimedFieldbusDataSource* source = nullptr;
  try {
    FieldbusStack stack(DataFolderStack(source, state.range(2) != 0));
    stack.Connect();
    const std::vector<std::wstring> items =
        twoItems ? std::vector<std::wstring>{L"tb1_primary_value_1_status", L"tb1_primary_value_1_value"}
                 : std::vector<std::wstring>{L"tb1_primary_value_1_value"};
    // Warm-up: templates into the file cache, the worker's interfaces, the worker's clock.
    if (stack.Read(items).status != DtmLib::Status::kSuccess) {
      state.SkipWithError("warm-up read failed");
      return;
    }
    clockid_t workerClock{};
    if (!source->WorkerClock(&workerClock)) {
      state.SkipWithError("no worker clock");
      return;
    }

    const StackMeter meter(stack, *source, workerClock);
    std::size_t failed = 0;
    std::vector<std::unique_ptr<Pending<StackReadRequest>>> pending;
    pending.reserve(batch);
    for (auto _ : state) {
      pending.clear();
      for (std::size_t i = 0; i < batch; ++i) pending.push_back(stack.QueueRead(items));
      for (auto& request : pending) {
        if (!request->Wait() || request->Request().GetStatusCode() != DtmLib::Status::kSuccess) ++failed;
      }
    }
    pending.clear();
    if (failed != 0) state.SkipWithError("reads failed");
    meter.Report(state, static_cast<double>(state.iterations() * batch * items.size()));
  } catch (const std::exception& error) {
    state.SkipWithError(error.what());
  }
}
BENCHMARK(BM_ItemReads)
    ->ArgNames({"batch", "items", "validate"})
    ->Args({1, 1, 0})
    ->Args({100, 1, 0})
    ->Args({1000, 1, 0})
    ->Args({1000, 2, 0})
    ->Args({1000, 1, 1})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// The names of the upload section's items, in the section's order.
std::vector<std::wstring> UploadItems() {
  xml::Document doc;
  doc.setValidateOnParse(false);
  if (!doc.load(fieldbus_stack::SourcePath("data/DtmConfiguration.xml").wstring()))
    throw std::runtime_error("data/DtmConfiguration.xml does not load");
  std::vector<std::wstring> names;
  for (const xml::Node& entry : doc.selectNodes(L"/configuration/uploadSection/*")) {
    if (auto name = entry.getAttribute(L"name")) names.push_back(*name);
  }
  if (names.empty()) throw std::runtime_error("no upload items");
  return names;
}

void BM_UploadMix(benchmark::State& state) {
  LoggingOff();
  const bench_placement::OneCpu placement(state.range(0) != 0);  // outlives the stack and its threads
  TimedFieldbusDataSource* source = nullptr;
  try {
    const std::vector<std::wstring> items = UploadItems();
    FieldbusStack stack(DataFolderStack(source, false));
    stack.Connect();
    // Warm-up: one pass, as a first upload of the instance.
    for (const std::wstring& item : items) stack.Read({item});
    clockid_t workerClock{};
    if (!source->WorkerClock(&workerClock)) {
      state.SkipWithError("no worker clock");
      return;
    }

    const StackMeter meter(stack, *source, workerClock);
    std::size_t failed = 0;
    std::vector<std::unique_ptr<Pending<StackReadRequest>>> pending;
    pending.reserve(items.size());
    for (auto _ : state) {
      state.PauseTiming();
      pending.clear();
      stack.Source().ExpireAllCache();
      state.ResumeTiming();
      for (const std::wstring& item : items) pending.push_back(stack.QueueRead({item}));
      for (auto& request : pending) {
        if (!request->Wait() || DtmLib::IsFailedStatus(request->Request().GetStatusCode())) ++failed;
      }
    }
    pending.clear();
    if (failed != 0) state.SkipWithError("reads failed");
    meter.Report(state, static_cast<double>(state.iterations() * items.size()));
    state.counters["items"] = static_cast<double>(items.size());
  } catch (const std::exception& error) {
    state.SkipWithError(error.what());
  }
}
BENCHMARK(BM_UploadMix)->ArgName("one_cpu")->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return bench_goals::Main(argc, argv); }
