// The environment switches of the change tables (the pair sweep and the
// whole-state table): DTM_FULL_SWEEP=1 runs every row instead of CI's share,
// and DTM_SWEEP_SHARD=K/N keeps every Nth row from the Kth (K from 0 to N-1),
// so that a full sweep can run in several processes side by side.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace sweep_switches {

inline bool FullSweep() {
  const char* full = std::getenv("DTM_FULL_SWEEP");
  return full != nullptr && std::string(full) == "1";
}

// Keeps the share of `rows` DTM_SWEEP_SHARD names. A value that names no
// share (not K/N with K below N) is a failure of the test, not a silent run
// of every row.
template <typename Row>
void KeepShard(std::vector<Row>& rows) {
  const char* shard = std::getenv("DTM_SWEEP_SHARD");
  if (shard == nullptr) return;
  unsigned k = 0, n = 0;
  char rest = 0;
  if (std::sscanf(shard, "%u/%u%c", &k, &n, &rest) != 2 || n == 0 || k >= n) {
    ADD_FAILURE() << "DTM_SWEEP_SHARD=" << shard << " names no share: give K/N with K from 0 to N-1";
    rows.clear();
    return;
  }
  std::size_t i = 0;
  std::erase_if(rows, [&](const Row&) { return i++ % n != k; });
}

}  // namespace sweep_switches
