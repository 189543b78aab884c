// The request queue serves the highest priority first, orders equal
// priorities by its heap rules, erases by invoke id and by request id without
// deleting requests, and keeps its heap order after erasing.
#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CoreLib/DtmLib/PriorityQueue.h"
#include "RequestFixtures.h"

namespace {

using DtmLib::PriorityQueue;
using DtmLib::Request;
using requests_test::IdOf;
using requests_test::MakeRead;

// Owns the requests of a test; the queue only points at them.
struct Pool {
  Request* Add(LONG priority, const std::wstring& id, const std::wstring& invokeId = L"ui") {
    owned.push_back(MakeRead(priority, id, invokeId));
    return owned.back().get();
  }
  std::vector<std::unique_ptr<DtmLib::DtmReadRequest>> owned;
};

std::vector<std::wstring> PopAll(PriorityQueue& q) {
  std::vector<std::wstring> out;
  while (!q.empty()) {
    out.push_back(IdOf(q.top()));
    q.pop();
  }
  return out;
}

// No child ranks above its parent.
::testing::AssertionResult IsHeap(const PriorityQueue& q) {
  const auto& e = q.Entries();
  for (std::size_t i = 1; i < e.size(); ++i) {
    const std::size_t parent = (i - 1) / 2;
    if (e[parent]->GetPriority() < e[i]->GetPriority()) {
      return ::testing::AssertionFailure() << "entry " << i << " (priority " << e[i]->GetPriority()
                                           << ") above its parent " << parent << " (priority "
                                           << e[parent]->GetPriority() << ")";
    }
  }
  return ::testing::AssertionSuccess();
}

struct OrderCase {
  const char* name;
  std::vector<LONG> priorities;   // pushed in this order; request i is labelled by its index letter
  std::vector<std::wstring> popped;
};

class PriorityQueueOrder : public ::testing::TestWithParam<OrderCase> {};

TEST_P(PriorityQueueOrder, PopsInHeapOrder) {
  const OrderCase& c = GetParam();
  Pool pool;
  PriorityQueue q;
  for (std::size_t i = 0; i < c.priorities.size(); ++i) {
    q.push(pool.Add(c.priorities[i], std::wstring(1, static_cast<wchar_t>(L'A' + i))));
    ASSERT_TRUE(IsHeap(q));
  }
  EXPECT_EQ(q.size(), c.priorities.size());
  EXPECT_EQ(PopAll(q), c.popped);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PriorityQueueOrder,
    ::testing::Values(
        // Highest priority first: 2, 1, 2, 3 gives 3, 2, 2, 1.
        OrderCase{"MixedPriorities", {2, 1, 2, 3}, {L"D", L"C", L"A", L"B"}},
        // Equal priorities are not served in arrival order.
        OrderCase{"FourEqual", {2, 2, 2, 2}, {L"A", L"C", L"B", L"D"}},
        OrderCase{"ThreeEqual", {2, 2, 2}, {L"A", L"B", L"C"}},
        OrderCase{"Single", {5}, {L"A"}},
        // Signed comparison: negative priorities rank below zero.
        OrderCase{"Negative", {-1, 0, -5, 7}, {L"D", L"B", L"A", L"C"}},
        OrderCase{"Extremes", {INT32_MIN, INT32_MAX, 0}, {L"B", L"C", L"A"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PriorityQueue, EmptyQueueHasNoTopAndPopDoesNothing) {
  PriorityQueue q;
  EXPECT_TRUE(q.empty());
  EXPECT_EQ(q.top(), nullptr);
  q.pop();
  q.push(nullptr);  // refused
  EXPECT_EQ(q.size(), 0u);
}

TEST(PriorityQueue, RemoveByInvokeIdErasesEveryRequestOfThatUserInterface) {
  Pool pool;
  PriorityQueue q;
  q.push(pool.Add(1, L"a1", L"ui-A"));
  q.push(pool.Add(3, L"b1", L"ui-B"));
  q.push(pool.Add(2, L"a2", L"ui-A"));
  q.push(pool.Add(2, L"b2", L"ui-B"));
  q.push(pool.Add(5, L"a3", L"ui-A"));

  q.RemoveByInvokeId(L"ui-A");
  EXPECT_TRUE(IsHeap(q));
  EXPECT_EQ(PopAll(q), (std::vector<std::wstring>{L"b1", L"b2"}));
  // The queue never deletes: every request is still owned by the pool (ASan
  // would report a double delete at the end of the test otherwise).
  EXPECT_EQ(pool.owned.size(), 5u);
  EXPECT_EQ(IdOf(pool.owned[4].get()), L"a3");
}

TEST(PriorityQueue, RemoveByRequestIdErasesOnlyTheFirstInArrayOrder) {
  Pool pool;
  PriorityQueue q;
  Request* first = pool.Add(4, L"dup");
  Request* second = pool.Add(1, L"dup");
  q.push(first);
  q.push(pool.Add(2, L"x"));
  q.push(second);

  q.RemoveByRequestId(L"dup");
  ASSERT_EQ(q.size(), 2u);
  EXPECT_EQ(std::count(q.Entries().begin(), q.Entries().end(), first), 0);
  EXPECT_EQ(std::count(q.Entries().begin(), q.Entries().end(), second), 1);
}

TEST(PriorityQueue, RemoveOfUnknownIdsChangesNothing) {
  Pool pool;
  PriorityQueue q;
  for (LONG p : {3, 1, 2, 2}) q.push(pool.Add(p, L"r" + std::to_wstring(p), L"ui"));
  const std::vector<Request*> before = q.Entries();

  q.RemoveByRequestId(L"unknown");
  q.RemoveByInvokeId(L"UI");  // comparison is exact: case matters
  q.RemoveByRequestId(L"");
  EXPECT_EQ(q.Entries(), before);
}

TEST(PriorityQueue, NullIdsReadAsEmptyText) {
  Pool pool;
  PriorityQueue q;
  Request* r = pool.Add(1, L"keep");
  r->SetInvokeId(nullptr);
  q.push(r);
  q.push(pool.Add(1, L"other", L"ui"));
  q.RemoveByInvokeId(L"");
  ASSERT_EQ(q.size(), 1u);
  EXPECT_EQ(IdOf(q.top()), L"other");
}

TEST(PriorityQueue, EraseOfTheTopKeepsTheHighestPriorityOnTop) {
  // Shifting the later entries down one place after taking out the top would
  // leave priority 1 on top of 4 and 3.
  Pool pool;
  PriorityQueue q;
  for (auto [p, id] : std::vector<std::pair<LONG, std::wstring>>{
           {5, L"p5"}, {1, L"p1"}, {4, L"p4"}, {0, L"p0a"}, {0, L"p0b"}, {3, L"p3"}}) {
    q.push(pool.Add(p, id));
  }
  ASSERT_EQ(IdOf(q.Entries()[1]), L"p1");  // the layout the case relies on
  q.RemoveByRequestId(L"p5");
  EXPECT_TRUE(IsHeap(q));
  std::vector<LONG> priorities;
  while (!q.empty()) {
    priorities.push_back(q.top()->GetPriority());
    q.pop();
  }
  EXPECT_EQ(priorities, (std::vector<LONG>{4, 3, 1, 0, 0}));
}

TEST(PriorityQueue, ClearErasesEveryEntry) {
  Pool pool;
  PriorityQueue q;
  for (LONG p : {1, 2, 3}) q.push(pool.Add(p, L"r"));
  q.Clear();
  EXPECT_TRUE(q.empty());
  EXPECT_EQ(q.top(), nullptr);
}

// Random pushes, pops and erasures against a reference model (a multiset of
// (priority, request)): every pop returns a request of the highest queued
// priority, and the queue always holds exactly the model's requests.
TEST(PriorityQueue, RandomOperationsMatchAReferenceModel) {
  std::mt19937 rng(20240607);
  Pool pool;
  PriorityQueue q;
  std::multimap<LONG, Request*> model;
  auto modelErase = [&](Request* r) {
    for (auto it = model.begin(); it != model.end(); ++it) {
      if (it->second == r) {
        model.erase(it);
        return;
      }
    }
    FAIL() << "request not in model";
  };

  for (int step = 0; step < 4000; ++step) {
    const int op = std::uniform_int_distribution<int>(0, 9)(rng);
    if (op < 5) {
      const LONG priority = std::uniform_int_distribution<LONG>(-2, 4)(rng);
      const std::wstring ui = L"ui" + std::to_wstring(std::uniform_int_distribution<int>(0, 4)(rng));
      Request* r = pool.Add(priority, L"req" + std::to_wstring(std::uniform_int_distribution<int>(0, 30)(rng)), ui);
      q.push(r);
      model.emplace(priority, r);
    } else if (op < 7) {
      if (model.empty()) continue;
      Request* top = q.top();
      ASSERT_NE(top, nullptr);
      EXPECT_EQ(top->GetPriority(), model.rbegin()->first) << "step " << step;
      q.pop();
      modelErase(top);
    } else if (op < 9) {
      // Erase by request id: the first in array order with that id.
      const std::wstring id = L"req" + std::to_wstring(std::uniform_int_distribution<int>(0, 30)(rng));
      const auto& e = q.Entries();
      auto it = std::find_if(e.begin(), e.end(), [&](Request* r) { return IdOf(r) == id; });
      Request* expected = it == e.end() ? nullptr : *it;
      q.RemoveByRequestId(id);
      if (expected) modelErase(expected);
    } else {
      const std::wstring ui = L"ui" + std::to_wstring(std::uniform_int_distribution<int>(0, 4)(rng));
      q.RemoveByInvokeId(ui);
      std::erase_if(model, [&](const auto& kv) { return com::BstrToWString(kv.second->GetInvokeId()) == ui; });
    }
    ASSERT_TRUE(IsHeap(q)) << "step " << step;
    ASSERT_EQ(q.size(), model.size()) << "step " << step;
  }
  std::multiset<Request*> inQueue(q.Entries().begin(), q.Entries().end());
  std::multiset<Request*> inModel;
  for (const auto& kv : model) inModel.insert(kv.second);
  EXPECT_EQ(inQueue, inModel);
  LONG last = INT32_MAX;
  while (!q.empty()) {
    EXPECT_LE(q.top()->GetPriority(), last);
    last = q.top()->GetPriority();
    q.pop();
  }
}

}  // namespace
