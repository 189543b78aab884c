/*
 * Keeps the process-wide sum of owed answers under the kernel lock.
 */
#include "platform/win/quiet.h"

#include "platform/win/detail/kernel.h"

namespace platform::win {

using detail::K;

OwedAnswers::~OwedAnswers() { Set(0); }

void OwedAnswers::Set(std::size_t count) {
  std::lock_guard lock(K().mutex);
  // Replaces this holder's share only: sum 5, count_ 2, Set(3) gives 6.
  K().answersOwed = K().answersOwed - count_ + count;
  count_ = count;
}

std::size_t AnswersOwed() {
  std::lock_guard lock(K().mutex);
  return K().answersOwed;
}

}  // namespace platform::win
