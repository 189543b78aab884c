// Child elements built on their first lookup: the order of the children when
// elements are added or parsed again before any lookup, the trace lines of the
// parses that write them (still written by the load), and the first lookup
// made by several threads at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "CoreLib/DtmLib/Configuration/DataItemDefinition.h"
#include "CoreLib/DtmLib/Configuration/DtmConfiguration.h"
#include "tests/CoreLib/DtmLib/config/config_test_support.h"

using namespace DtmLib;

namespace {

// Reading the names goes through GetChildren, so the call is itself a lookup that builds the
// deferred list. A test about changes made before the first lookup must call this after the
// change.
std::vector<std::wstring> ChildNames(const ConfigurationElementDefinition& element) {
  std::vector<std::wstring> names;
  for (const ConfigurationElementDefinition* child : element.GetChildren()) names.push_back(child->GetName());
  return names;
}

// Every element of the tree, depth first, each child list asked for once.
void VisitTree(const ConfigurationElementDefinition& element, int* count) {
  for (const ConfigurationElementDefinition* child : element.GetChildren()) {
    // Counts the child and not the element passed in, so the total leaves out the root a caller
    // starts from.
    ++*count;
    VisitTree(*child, count);
  }
}

// A parsed element of the configuration's classes, with its document.
struct DeferredParsed {
  // The class table has to be filled before CreateConfigurationElement, which picks the class by
  // the tag name of the document's root. gtest's ASSERT macros cannot be used in a constructor, so
  // a bad text is recorded as a failure and construction goes on. Callers check `element` for null
  // themselves.
  explicit DeferredParsed(const std::wstring& text) {
    table.InitializeElementMap();
    EXPECT_TRUE(document.loadXML(text));
    node = document.documentElement();
    element = CreateConfigurationElement(node.nodeName(), &table.GetClassTable());
    if (element) element->ParseXML(node);
  }
  // Members are destroyed in reverse order, so the element goes first, then the node, the document
  // and the class table it was made from.
  DtmConfiguration table;
  xml::Document document;
  xml::Node node;
  std::unique_ptr<ConfigurationElementDefinition> element;
};

const wchar_t kTwoAlertItems[] = L"<alertItems><alertItem name=\"A\"/><alertItem name=\"B\"/></alertItems>";

}  // namespace

TEST(DeferredChildren, ChangesBeforeTheFirstLookupKeepTheFileChildrenFirst) {
  struct Row {
    const char* change;
    std::function<void(DeferredParsed&)> apply;
    // The complete list of child names after the change, in order, with duplicates repeated.
    std::vector<std::wstring> expected;
  };
  const std::vector<Row> rows = {
      {"a child added", [](DeferredParsed& parsed) {
         // `extra` and its own table and document die when the lambda returns, so child C is read
         // later without the document it came from.
         DeferredParsed extra(L"<alertItem name=\"C\"/>");
         parsed.element->AddChildElement(std::move(extra.element));
       }, {L"A", L"B", L"C"}},
      {"the children parsed again", [](DeferredParsed& parsed) { parsed.element->ParseChildren(); },
       {L"A", L"B", L"A", L"B"}},
      {"the element parsed again from another node", [](DeferredParsed& parsed) {
         // This document is gone before ChildNames asks for the children, so X must still be found
         // afterwards. It comes after A and B because a second ParseXML adds to the children
         // instead of replacing them.
         xml::Document other;
         // A failed ASSERT here leaves just the lambda, and the comparison in the loop below still
         // runs.
         ASSERT_TRUE(other.loadXML(L"<alertItems><alertItem name=\"X\"/></alertItems>"));
         parsed.element->ParseXML(other.documentElement());
       }, {L"A", L"B", L"X"}},
      {"a child removed", [](DeferredParsed& parsed) {
         // This change begins with a lookup, since a child has to be found before it can be
         // removed.
         ConfigurationElementDefinition* first = parsed.element->GetChildElement(L"A");
         ASSERT_NE(first, nullptr);
         EXPECT_NE(parsed.element->RemoveChildElement(first), nullptr);
       }, {L"B"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.change);
    // A new element for each row, because a lookup or change in one row would alter the starting
    // state of the next.
    DeferredParsed parsed(kTwoAlertItems);
    ASSERT_TRUE(parsed.element);
    row.apply(parsed);
    EXPECT_EQ(ChildNames(*parsed.element), row.expected);
  }
}

TEST(DeferredChildren, ParsesThatWriteTraceLinesWriteThemDuringTheLoad) {
  // The capture has to exist before the load, or the lines written by the load would be missed.
  config_test::LogCapture log;
  DtmConfigurationPtr root = config_test::LoadFixture();
  ASSERT_TRUE(root);
  const std::vector<std::string> atLoad = log.LinesContaining("::ParseXML");
  for (const char* traced : {"DtmTrendDefinition::ParseXML Entering ", "TrendSourceDefinition::ParseXML Entering ",
                             "TrendBandSourceDefinition::ParseXML Entering ", "BarSourceDefinition::ParseXML Entering ",
                             "TrendWaveFormInitActionsDefinition::ParseXML Entering ",
                             "SoftwareRevisionDefinition::ParseXML Entering ", "TaskDefinition::ParseXML Entering ",
                             "DtmDataGaugeDefinition::ParseXML Entering "}) {
    // Compares whole lines, so the trailing space in the expected texts counts.
    EXPECT_NE(std::find(atLoad.begin(), atLoad.end(), traced), atLoad.end()) << traced;
  }
  // Building the rest of the tree writes none.
  log.Clear();
  int elements = 0;
  VisitTree(*root, &elements);
  // Proves that the walk reached a real tree; with nothing visited, the empty log checked next
  // would mean nothing.
  EXPECT_GT(elements, 100);
  EXPECT_EQ(log.LinesContaining("::ParseXML"), std::vector<std::string>{});
}

TEST(DeferredChildren, ThreadsAskingFirstAtOnceAllGetTheOneList) {
  constexpr int kThreads = 8;
  // A tree has one first lookup per element, so each round loads a new one to repeat the race.
  for (int round = 0; round < 5; ++round) {
    DtmConfigurationPtr root = config_test::LoadFixture();
    ASSERT_TRUE(root);
    // Looks up the root's children on this thread and leaves the section's own list for the
    // threads to ask for first.
    ConfigurationElementDefinition* section = root->GetChildElement(L"dataItemSection");
    ASSERT_NE(section, nullptr);
    std::atomic<bool> go{false};
    // Sized before the threads start. Each thread writes its own slot, so no lock is needed.
    std::vector<std::vector<const ConfigurationElementDefinition*>> seen(kThreads);
    std::vector<const ConfigurationElementDefinition*> refreshItems(kThreads, nullptr);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
      // `t` is captured by value because the loop changes it while the threads run.
      threads.emplace_back([&, t] {
        while (!go.load()) std::this_thread::yield();
        // Half ask for the list, half for one element by name: both build.
        if (t % 2 == 0) {
          for (const ConfigurationElementDefinition* child : section->GetChildren()) seen[t].push_back(child);
        } else if (auto* pv = dynamic_cast<DataItemDefinition*>(section->GetChildElement(L"PV"))) {
          const ConfigurationElementList* refresh = pv->GetRefreshItems();
          // A missing or empty refresh list leaves null here, which is reported after the join.
          refreshItems[t] = refresh && !refresh->empty() ? (*refresh)[0] : nullptr;
          for (const ConfigurationElementDefinition* child : section->GetChildren()) seen[t].push_back(child);
        }
      });
    }
    go.store(true);
    for (std::thread& thread : threads) thread.join();
    // Without this, lists that were empty in each thread would compare equal and pass.
    ASSERT_FALSE(seen[0].empty());
    // Compares pointers, so the threads must have seen the same objects in the same order, not
    // equal copies.
    for (int t = 1; t < kThreads; ++t) EXPECT_EQ(seen[t], seen[0]) << "thread " << t;
    // The odd threads 1, 3, 5 and 7 took the lookup by name, and thread 1 serves as the reference
    // for the others.
    for (int t = 1; t < kThreads; t += 2) {
      ASSERT_NE(refreshItems[t], nullptr) << "thread " << t;
      EXPECT_EQ(refreshItems[t], refreshItems[1]);
      EXPECT_EQ(refreshItems[t]->GetName(), L"PV_UNIT");
    }
  }
}
