// The value list of the fieldbus commands: ascending name order whatever the
// order of entry, one value per name (the last one entered), values of a
// command used again that show only what the new answer gave, and copies
// that do not depend on the names they were entered under.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "CoreLib/FieldbusLib/Commands/CommandValues.h"
#include "platform/log.h"

namespace {

using FieldbusLib::CommandValues;

// (name, value as a number) in iteration order.
std::vector<std::pair<std::wstring, LONG>> Listed(const CommandValues& values) {
  std::vector<std::pair<std::wstring, LONG>> listed;
  for (const auto& [name, value] : values) listed.emplace_back(name, value.raw().lVal);
  return listed;
}

using Listing = std::vector<std::pair<std::wstring, LONG>>;

// The names of a reply's parameters: they outlive the values, as a
// definition's names do.
struct Names {
  std::wstring a = L"A", b = L"B", c = L"C", d = L"D";
};

TEST(CommandValuesTest, StoredAndEnteredValuesListInNameOrderOncePerName) {
  Names n;
  CommandValues values;
  EXPECT_TRUE(values.empty());
  values.Store(n.c, com::Variant::I4(3));
  values.Store(n.a, com::Variant::I4(1));
  values[L"B"] = com::Variant::I4(2);
  values.Store(n.d, com::Variant::I4(4));
  // A name entered again keeps its last value, through either way of entering it.
  std::wstring otherA = L"A";
  values.Store(otherA, com::Variant::I4(10));
  values[L"D"] = com::Variant::I4(40);
  EXPECT_EQ(Listed(values), (Listing{{L"A", 10}, {L"B", 2}, {L"C", 3}, {L"D", 40}}));
  EXPECT_EQ(values.size(), 4u);

  EXPECT_EQ(values.count(L"C"), 1u);
  EXPECT_EQ(values.count(L"E"), 0u);
  EXPECT_EQ(values.at(L"B").raw().lVal, 2);
  EXPECT_THROW(values.at(L"E"), std::out_of_range);
  auto found = values.find(L"C");
  ASSERT_NE(found, values.end());
  EXPECT_EQ(found->first, L"C");
  EXPECT_EQ(found->second.raw().lVal, 3);
  EXPECT_EQ(values.find(L"E"), values.end());
  // operator[] of a missing name enters it with an empty value.
  EXPECT_EQ(values[L"E"].vt(), VT_EMPTY);
  EXPECT_EQ(values.size(), 5u);
}

// A command used again: after clear the values of the next answer are listed,
// whether they come in the same order, in another one, or stop early.
TEST(CommandValuesTest, ClearedValuesShowOnlyTheNextValues) {
  Names n;
  CommandValues values;
  auto store = [&](const std::vector<std::pair<const std::wstring*, LONG>>& answer) {
    values.clear();
    EXPECT_TRUE(values.empty());
    EXPECT_EQ(values.begin(), values.end());
    for (const auto& [name, number] : answer) values.Store(*name, com::Variant::I4(number));
  };
  store({{&n.c, 3}, {&n.a, 1}, {&n.b, 2}});
  EXPECT_EQ(Listed(values), (Listing{{L"A", 1}, {L"B", 2}, {L"C", 3}}));

  struct Case {
    const char* what;
    std::vector<std::pair<const std::wstring*, LONG>> answer;
    Listing listed;
  } cases[] = {
      {"same order", {{&n.c, 30}, {&n.a, 10}, {&n.b, 20}}, {{L"A", 10}, {L"B", 20}, {L"C", 30}}},
      {"stops after the first", {{&n.c, 31}}, {{L"C", 31}}},
      {"stops in the middle", {{&n.c, 32}, {&n.a, 12}}, {{L"A", 12}, {L"C", 32}}},
      {"same order again", {{&n.c, 33}, {&n.a, 13}, {&n.b, 23}}, {{L"A", 13}, {L"B", 23}, {L"C", 33}}},
      {"another order", {{&n.b, 24}, {&n.c, 34}}, {{L"B", 24}, {L"C", 34}}},
      {"a new name in the middle", {{&n.b, 25}, {&n.d, 45}, {&n.c, 35}}, {{L"B", 25}, {L"C", 35}, {L"D", 45}}},
      {"a name twice", {{&n.b, 26}, {&n.d, 46}, {&n.b, 27}}, {{L"B", 27}, {L"D", 46}}},
      {"a name twice again", {{&n.b, 28}, {&n.d, 48}, {&n.b, 29}}, {{L"B", 29}, {L"D", 48}}},
      {"nothing", {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    store(c.answer);
    EXPECT_EQ(Listed(values), c.listed);
    EXPECT_EQ(values.size(), c.listed.size());
    for (const auto& [name, number] : c.listed) EXPECT_EQ(values.at(name).raw().lVal, number);
    // A cleared name is not found until it is entered again.
    for (const std::wstring* name : {&n.a, &n.b, &n.c, &n.d}) {
      const bool listed = std::any_of(c.listed.begin(), c.listed.end(), [&](const auto& l) { return l.first == *name; });
      EXPECT_EQ(values.count(*name), listed ? 1u : 0u) << platform::Narrow(*name);
    }
  }
}

// Entering by operator[] between stored values moves the places of the
// stored ones; the next values of the same order still land under their names.
TEST(CommandValuesTest, EnteredNamesBetweenStoredValuesKeepTheirPlaces) {
  Names n;
  CommandValues values;
  for (LONG round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    values.clear();
    values.Store(n.d, com::Variant::I4(4 + round));
    values[L"0"] = com::Variant::I4(round);  // a name before all the others
    values.Store(n.b, com::Variant::I4(2 + round));
    EXPECT_EQ(Listed(values), (Listing{{L"0", round}, {L"B", 2 + round}, {L"D", 4 + round}}));
  }
}

// A copy owns its names: it outlives the strings the values were stored under.
TEST(CommandValuesTest, CopiesOwnTheirNames) {
  auto names = std::make_unique<Names>();
  CommandValues values;
  values.Store(names->b, com::Variant::Str(L"bee"));
  values.Store(names->a, com::Variant::I4(1));
  values.clear();
  values.Store(names->a, com::Variant::I4(2));
  CommandValues copy = values;
  CommandValues assigned;
  assigned[L"Z"] = com::Variant::I4(26);
  assigned = values;
  values.clear();
  names.reset();
  for (const CommandValues* kept : {&copy, &assigned}) {
    EXPECT_EQ(Listed(*kept), (Listing{{L"A", 2}}));
    EXPECT_EQ(kept->count(L"B"), 0u);
  }
  CommandValues moved = std::move(copy);
  EXPECT_EQ(Listed(moved), (Listing{{L"A", 2}}));
}

}  // namespace
