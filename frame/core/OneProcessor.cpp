/*
 * Takes the thread ids from /proc/self/task and narrows each thread's affinity set to the caller's
 * current processor, keeping the former sets by id. The destructor walks a fresh listing instead
 * of the kept one, so it also reaches threads started in between.
 */
#include "frame/core/OneProcessor.h"

#include <dirent.h>

#include <cstdlib>

namespace frame {
namespace {

// The ids of the process's threads, as the kernel lists them now.
std::vector<pid_t> ProcessThreads() {
  std::vector<pid_t> threads;
  DIR* tasks = opendir("/proc/self/task");
  if (tasks == nullptr) return threads;
  while (const dirent* entry = readdir(tasks)) {
    char* end = nullptr;
    const long id = std::strtol(entry->d_name, &end, 10);
    // The listing also holds "." and "..", which are no numbers and drop out here.
    if (end != entry->d_name && *end == '\0' && id > 0) threads.push_back(static_cast<pid_t>(id));
  }
  closedir(tasks);
  return threads;
}

}  // namespace

ScopedOneProcessor::ScopedOneProcessor() {
  CPU_ZERO(&callerSet_);
  if (sched_getaffinity(0, sizeof callerSet_, &callerSet_) != 0 || CPU_COUNT(&callerSet_) < 2) return;
  const int processor = sched_getcpu();
  // CPU_SET needs an index below CPU_SETSIZE, and the processor must belong to the caller's own
  // set.
  if (processor < 0 || processor >= CPU_SETSIZE || !CPU_ISSET(processor, &callerSet_)) return;
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(processor, &one);
  active_ = true;
  for (const pid_t thread : ProcessThreads()) {
    cpu_set_t former;
    CPU_ZERO(&former);
    // A thread that ended in between is simply not there any more.
    if (sched_getaffinity(thread, sizeof former, &former) != 0) continue;
    if (sched_setaffinity(thread, sizeof one, &one) != 0) continue;
    formerSets_.emplace_back(thread, former);
  }
}

ScopedOneProcessor::~ScopedOneProcessor() {
  if (!active_) return;
  for (const pid_t thread : ProcessThreads()) {
    // Stays the caller's set unless the thread has an entry in formerSets_.
    const cpu_set_t* set = &callerSet_;
    for (const auto& [id, former] : formerSets_) {
      if (id == thread) {
        set = &former;
        break;
      }
    }
    (void)sched_setaffinity(thread, sizeof *set, set);
  }
}

}  // namespace frame
