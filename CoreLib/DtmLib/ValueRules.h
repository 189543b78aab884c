// The rules of a value's type, as the device holds the type: one function per
// kind of rule, asked by every path that sends a value (a page's Apply online
// and offline, the offline data set, `write`, the download) through the DTM
// object's value check (CDeviceDtmBase::ValueRefusal), never restated.
//
//   whole numbers  the integer types, Bool, Bit, Duration and the bit strings
//                  take a whole number written as one (digits, a leading "-"),
//                  within what the device's field holds; never a fraction,
//                  which a conversion would round.
//   numbers        a Float takes a finite number a 32-bit float holds, and
//                  not one so close to 0 that the float holds it as 0.
//
// A number is written as a page's number field takes it: decimal digits with
// at most one "." and an exponent ("e", its own sign, digits), a leading "-"
// and nothing else - no blank at either end and no "+" before it (the field
// takes neither key there), no hexadecimal, no words ("inf", "nan").
//
// Each answers why the value is refused, in the user's words; empty when the
// type takes it. Types without a rule here (texts, dates) take every value
// here; the protocol layer has their rules.
//
// Pure functions; any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "CoreLib/DtmLib/Configuration/DataItemDefinition.h"
#include "platform/com/variant.h"

namespace DtmLib {

// The value as text, as every rule reads it (decimals with "."); nothing when
// it has no text form.
std::optional<std::wstring> RuleText(const VARIANT& value);

// The value as the whole number of the set of bits it holds (a block's
// modes, a parameter of bits); nothing when it is none.
std::optional<std::uint64_t> BitsOf(const VARIANT& value);
// Whether a value written to one bit sets it: a check box's true (-1) or a 1
// sets it, 0 clears it.
bool SetsBit(const VARIANT& value);

// The limits of a whole-number type: the values its device field holds.
struct WholeNumberRange {
  std::int64_t min;
  std::uint64_t max;
};
// The range of a whole-number type; nothing for any other type.
std::optional<WholeNumberRange> WholeNumberRangeOf(DataItemType type);

// Why a whole-number type refuses the value; empty when it takes it (and for
// every other type).
std::wstring WholeNumberRefusal(DataItemType type, const VARIANT& value);

// Why a Float refuses the value; empty when it takes it (and for every other
// type).
std::wstring NumberRefusal(DataItemType type, const VARIANT& value);

// The shortest text that reads back as the same 32-bit float ("25.5",
// "3e-21", "-1.5e+38"), "." before the decimals whatever the locale; "NaN",
// "inf" or "-inf" for a value that is no finite number. How a Float is
// compared (two texts of one float give the same text), and kept where 20
// decimals lose it (StoredFloatText).
std::wstring FloatValueText(float value);

// The text the data set keeps of a Float: the value widened to double with 20
// decimals, as "%.20f" writes it ("0.10000000149011611938" for 0.1, "inf" and
// "-inf" for the infinities), wherever that text reads back as the same
// float; the shortest text (FloatValueText) only where it does not, for a
// value so close to 0 that 20 decimals lose it (3e-21). "NaN" for a value
// that is not a number.
std::wstring StoredFloatText(float value);

// The infinity a Float's text stands for: "inf" or "-inf" as FloatValueText
// and StoredFloatText write it, "1.#INF" or "-1.#INF" as a value's text form
// gives it; nothing for any other text. The value conversions take none of
// them, as a page's number field takes none.
std::optional<float> InfinityOfText(const std::wstring& text);

// Both rules of the item's type: why it refuses the value, empty when taken.
std::wstring TypeRefusal(DataItemType type, const VARIANT& value);

// The value as the device holds it, written as the item's value is written
// ("7" for "007", "-1" for a check box's true): a whole number of a
// whole-number type that takes it; the value's text otherwise. What a write
// records as the value it wrote.
std::optional<std::wstring> HeldValueText(DataItemType type, const VARIANT& value);

}  // namespace DtmLib
