// Slots of interface methods as callers of dual interfaces number them
// (IUnknown 0-2, IDispatch 3-6, an interface's own methods from 7), for tests
// that check an interface's table layout.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include <gtest/gtest.h>

#include "platform/com/dispatch.h"

namespace test_support {

// Position of a virtual method in its class's table, from the Itanium C++ ABI
// representation of a pointer to a virtual member function (1 + byte offset).
template <class Method>
std::ptrdiff_t TableIndex(Method method) {
  static_assert(sizeof(Method) == 2 * sizeof(std::uintptr_t));
  std::uintptr_t words[2];
  std::memcpy(words, &method, sizeof(words));
  EXPECT_EQ(words[0] & 1u, 1u) << "not a virtual method";
  return static_cast<std::ptrdiff_t>((words[0] - 1) / sizeof(void*));
}

// Slot as the callers number it: Invoke, the last IDispatch method, is slot 6.
template <class Method>
std::ptrdiff_t DispatchSlot(Method method) {
  return TableIndex(method) - TableIndex(&IDispatch::Invoke) + 6;
}

// One row of a table-layout check: the slot a method sits at, the slot it
// should sit at, and its name for the failure message.
struct SlotRow {
  std::ptrdiff_t actual;
  std::ptrdiff_t expected;
  const char* name;
};

// Expects every method of `rows` at its slot.
template <std::size_t N>
void ExpectSlots(const SlotRow (&rows)[N]) {
  for (const SlotRow& row : rows) EXPECT_EQ(row.actual, row.expected) << row.name;
}

}  // namespace test_support

// The row of the method `method` (a qualified name) expected at slot `n`.
#define DTM_SLOT_ROW(method, n) \
  ::test_support::SlotRow { ::test_support::DispatchSlot(&method), n, #method }
