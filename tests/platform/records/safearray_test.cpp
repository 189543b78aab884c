/*
 * Checks one-dimensional SAFEARRAYs: creation by element type, index bounds, element ownership,
 * locking and copying. Elements go in by SafeArrayPutElement and come out by SafeArrayGetElement,
 * and both directions make a copy or take a reference, so the caller still frees its own value and
 * whatever it got back. The tests compare pointers, or watch a reference count through Refs, to
 * prove this. com::SafeArray owns the array in most tests, while the locking test holds a raw
 * pointer because it destroys the array itself.
 */
#include "platform/com/safearray.h"
#include "tests/platform/records/counted_object.h"

#include <gtest/gtest.h>

#include <cstring>
#include <utility>

namespace {

// An object whose reference count the tests can watch.
using records_test::Counted;
using records_test::Refs;

TEST(SafeArray, ElementSizesAndFeaturesByType) {
  struct Case {
    VARTYPE vt;
    UINT size;
  };
  // Sizes of pointer-like kinds are taken from sizeof because they depend on the platform. VT_BOOL
  // is 2 since a VARIANT_BOOL is a 16-bit value.
  const Case cases[] = {
      {VT_UI1, 1}, {VT_I1, 1}, {VT_I2, 2}, {VT_UI2, 2}, {VT_BOOL, 2}, {VT_I4, 4}, {VT_UI4, 4}, {VT_INT, 4}, {VT_UINT, 4},
      {VT_R4, 4},  {VT_R8, 8}, {VT_BSTR, sizeof(BSTR)}, {VT_UNKNOWN, sizeof(void*)}, {VT_DISPATCH, sizeof(void*)},
      {VT_VARIANT, sizeof(VARIANT)},
  };
  for (const auto& c : cases) {
    com::SafeArray a(SafeArrayCreateVector(c.vt, 0, 2));
    ASSERT_TRUE(a) << "vt " << c.vt;
    EXPECT_EQ(SafeArrayGetElemsize(a.get()), c.size) << "vt " << c.vt;
    EXPECT_EQ(SafeArrayGetDim(a.get()), 1u);
    VARTYPE vt = 0;
    EXPECT_EQ(SafeArrayGetVartype(a.get(), &vt), S_OK);
    EXPECT_EQ(vt, c.vt);
  }
  const std::pair<VARTYPE, USHORT> features[] = {
      {VT_BSTR, FADF_BSTR}, {VT_VARIANT, FADF_VARIANT}, {VT_UNKNOWN, FADF_UNKNOWN}, {VT_DISPATCH, FADF_DISPATCH}};
  for (const auto& [vt, flag] : features) {
    com::SafeArray a(SafeArrayCreateVector(vt, 0, 1));
    // Masks out the one flag of interest, as other feature bits may be set beside it.
    EXPECT_EQ(a.get()->fFeatures & flag, flag) << "vt " << vt;
  }
}

TEST(SafeArray, RefusesWhatItCannotHold) {
  // A bound gives the element count first and the lower bound second. The bounds are valid in
  // themselves; it is the dimension count, 2 or 0, that gets refused.
  SAFEARRAYBOUND two[2] = {{2, 0}, {2, 0}};
  EXPECT_EQ(SafeArrayCreate(VT_I4, 2, two), nullptr);
  EXPECT_EQ(SafeArrayCreate(VT_I4, 0, two), nullptr);
  EXPECT_EQ(SafeArrayCreateVector(VT_EMPTY, 0, 1), nullptr);
  EXPECT_EQ(SafeArrayCreateVector(VT_RECORD, 0, 1), nullptr);  // records need their description
  EXPECT_EQ(SafeArrayCreateEx(VT_RECORD, 1, two, nullptr), nullptr);
}

TEST(SafeArray, AnyLowerBoundAndBadIndexes) {
  com::SafeArray a(SafeArrayCreateVector(VT_I4, -2, 3));
  ASSERT_TRUE(a);
  LONG lower = 0, upper = 0;
  EXPECT_EQ(SafeArrayGetLBound(a.get(), 1, &lower), S_OK);
  EXPECT_EQ(SafeArrayGetUBound(a.get(), 1, &upper), S_OK);
  EXPECT_EQ(lower, -2);
  // Upper bound = lower bound + count - 1, here -2 + 3 - 1 = 0.
  EXPECT_EQ(upper, 0);
  // Dimensions are numbered from 1, so in this array both 2 and 0 are out of range.
  EXPECT_EQ(SafeArrayGetLBound(a.get(), 2, &lower), DISP_E_BADINDEX);
  EXPECT_EQ(SafeArrayGetUBound(a.get(), 0, &upper), DISP_E_BADINDEX);

  for (LONG i = -2; i <= 0; ++i) {
    LONG v = 100 + i;
    EXPECT_EQ(SafeArrayPutElement(a.get(), &i, &v), S_OK);
  }
  void* data = nullptr;
  ASSERT_EQ(SafeArrayAccessData(a.get(), &data), S_OK);
  EXPECT_EQ(static_cast<LONG*>(data)[0], 98);  // the lower bound is the first element
  EXPECT_EQ(static_cast<LONG*>(data)[2], 100);
  EXPECT_EQ(SafeArrayUnaccessData(a.get()), S_OK);

  // Takes the neighbours just outside -2..0 and the two ends of the LONG range. 0x7FFFFFFF - (-2)
  // does not fit in a LONG, so an offset worked out in 32 bits could wrap past the range check.
  for (LONG bad : {-3, 1, 0x7FFFFFFF, static_cast<LONG>(0x80000000u)}) {
    LONG v = 7;
    EXPECT_EQ(SafeArrayPutElement(a.get(), &bad, &v), DISP_E_BADINDEX) << bad;
    EXPECT_EQ(SafeArrayGetElement(a.get(), &bad, &v), DISP_E_BADINDEX) << bad;
  }
  LONG i = -1, v = 0;
  EXPECT_EQ(SafeArrayGetElement(a.get(), &i, &v), S_OK);
  // Index -1 is the second element, 100 - 1 = 99, which also shows that the refused writes of 7
  // did not land there.
  EXPECT_EQ(v, 99);
}

TEST(SafeArray, EmptyArrayHasDataAndAnUpperBoundBelowTheLowerBound) {
  com::SafeArray a(SafeArrayCreateVector(VT_UI1, 0, 0));
  ASSERT_TRUE(a);
  LONG upper = 0;
  EXPECT_EQ(SafeArrayGetUBound(a.get(), 1, &upper), S_OK);
  // 0 + 0 - 1 = -1, so a loop from the lower to the upper bound runs zero times.
  EXPECT_EQ(upper, -1);
  void* data = nullptr;
  EXPECT_EQ(SafeArrayAccessData(a.get(), &data), S_OK);
  EXPECT_NE(data, nullptr);
  EXPECT_EQ(SafeArrayUnaccessData(a.get()), S_OK);
}

TEST(SafeArray, BstrElementsAreCopiedInAndOut) {
  com::SafeArray a(SafeArrayCreateVector(VT_BSTR, 1, 2));
  ASSERT_TRUE(a);
  const wchar_t raw[] = {L'x', L'\0', L'y'};
  // The explicit length 3 carries the NUL in the middle; building from a plain pointer would stop
  // after the "x".
  com::Bstr text(std::wstring_view(raw, 3));
  LONG i = 1;
  // For strings the BSTR itself is passed in, not its address, whereas SafeArrayGetElement takes
  // the address of a BSTR to fill.
  ASSERT_EQ(SafeArrayPutElement(a.get(), &i, text.get()), S_OK);
  text.get()[0] = L'Z';  // the array holds its own copy
  ASSERT_EQ(SafeArrayPutElement(a.get(), &i, com::Bstr(L"second").get()), S_OK);  // replaces (and frees) the first

  BSTR out = nullptr;
  ASSERT_EQ(SafeArrayGetElement(a.get(), &i, &out), S_OK);
  EXPECT_EQ(com::BstrToWString(out), L"second");
  // The lower bound is 1, so index 1 sits at position 0 of the raw data.
  BSTR stored = static_cast<BSTR*>(a.get()->pvData)[0];
  EXPECT_NE(out, stored);  // a copy, not the stored string
  SysFreeString(out);

  i = 2;
  ASSERT_EQ(SafeArrayPutElement(a.get(), &i, text.get()), S_OK);
  ASSERT_EQ(SafeArrayGetElement(a.get(), &i, &out), S_OK);
  EXPECT_EQ(SysStringLen(out), 3u);  // embedded NUL kept
  EXPECT_EQ(com::BstrToWString(out), std::wstring(L"Z\0y", 3));
  SysFreeString(out);

  ASSERT_EQ(SafeArrayPutElement(a.get(), &i, nullptr), S_OK);  // a null BSTR stays null
  ASSERT_EQ(SafeArrayGetElement(a.get(), &i, &out), S_OK);
  EXPECT_EQ(out, nullptr);
}

TEST(SafeArray, VariantElementsAreDeepCopies) {
  com::SafeArray a(SafeArrayCreateVector(VT_VARIANT, 0, 1));
  ASSERT_TRUE(a);
  com::Variant in = com::Variant::Str(L"value");
  LONG i = 0;
  ASSERT_EQ(SafeArrayPutElement(a.get(), &i, in.get()), S_OK);
  auto* stored = static_cast<VARIANT*>(a.get()->pvData);
  ASSERT_EQ(stored->vt, VT_BSTR);
  EXPECT_NE(stored->bstrVal, in.raw().bstrVal);

  // Left uninitialised, so SafeArrayGetElement has to treat it as pure output and must not free
  // what it seems to hold.
  VARIANT out;
  ASSERT_EQ(SafeArrayGetElement(a.get(), &i, &out), S_OK);
  // Attach takes over the string without copying it, and the Variant then frees it at the end of
  // the test.
  com::Variant owned = com::Variant::Attach(&out);
  ASSERT_EQ(owned.vt(), VT_BSTR);
  EXPECT_EQ(com::BstrToWString(owned.raw().bstrVal), L"value");
  EXPECT_NE(owned.raw().bstrVal, stored->bstrVal);
}

TEST(SafeArray, InterfaceElementsHoldReferences) {
  auto object = com::MakeObject<Counted>();
  IUnknown* p = object.get();
  ASSERT_EQ(Refs(p), 1u);
  {
    com::SafeArray a(SafeArrayCreateVector(VT_UNKNOWN, 0, 2));
    LONG i = 0;
    ASSERT_EQ(SafeArrayPutElement(a.get(), &i, p), S_OK);
    i = 1;
    ASSERT_EQ(SafeArrayPutElement(a.get(), &i, p), S_OK);
    // One reference from the test's own pointer and one from each of the two elements.
    EXPECT_EQ(Refs(p), 3u);
    ASSERT_EQ(SafeArrayPutElement(a.get(), &i, nullptr), S_OK);  // the replaced reference is released
    EXPECT_EQ(Refs(p), 2u);

    IUnknown* out = nullptr;
    i = 0;
    ASSERT_EQ(SafeArrayGetElement(a.get(), &i, &out), S_OK);
    EXPECT_EQ(out, p);
    EXPECT_EQ(Refs(p), 3u);
    // Gives back the reference that SafeArrayGetElement added for the caller; without it the
    // counts below would be one too high.
    out->Release();

    SAFEARRAY* copy = nullptr;
    ASSERT_EQ(SafeArrayCopy(a.get(), &copy), S_OK);
    // The copy adds a single reference, because element 1 is null by now: 2 + 1 = 3.
    EXPECT_EQ(Refs(p), 3u);
    EXPECT_EQ(SafeArrayDestroy(copy), S_OK);
    EXPECT_EQ(Refs(p), 2u);
  }
  EXPECT_EQ(Refs(p), 1u);  // destroying the array released its references
}

TEST(SafeArray, LockCountingBlocksDestroy) {
  // Held as a raw pointer, since an owning wrapper would destroy the array a second time after the
  // successful call below.
  SAFEARRAY* a = SafeArrayCreateVector(VT_BSTR, 0, 1);
  ASSERT_NE(a, nullptr);
  LONG i = 0;
  ASSERT_EQ(SafeArrayPutElement(a, &i, com::Bstr(L"kept").get()), S_OK);
  void* data = nullptr;
  ASSERT_EQ(SafeArrayAccessData(a, &data), S_OK);
  ASSERT_EQ(SafeArrayLock(a), S_OK);
  // SafeArrayAccessData takes a lock as well, so it and SafeArrayLock add up to 2. The two release
  // calls lower that same count, and destroying works once it is 0.
  EXPECT_EQ(a->cLocks, 2u);
  EXPECT_EQ(SafeArrayDestroy(a), DISP_E_ARRAYISLOCKED);
  EXPECT_EQ(com::BstrToWString(static_cast<BSTR*>(data)[0]), L"kept");  // left intact
  EXPECT_EQ(SafeArrayUnlock(a), S_OK);
  EXPECT_EQ(SafeArrayDestroy(a), DISP_E_ARRAYISLOCKED);
  EXPECT_EQ(SafeArrayUnaccessData(a), S_OK);
  EXPECT_EQ(SafeArrayUnaccessData(a), E_UNEXPECTED);  // never below zero
  EXPECT_EQ(SafeArrayDestroy(a), S_OK);
  EXPECT_EQ(SafeArrayDestroy(nullptr), S_OK);
}

TEST(SafeArray, CopyIsDeepAndKeepsBounds) {
  com::SafeArray a(SafeArrayCreateVector(VT_BSTR, 3, 2));
  LONG i = 3;
  ASSERT_EQ(SafeArrayPutElement(a.get(), &i, com::Bstr(L"one").get()), S_OK);
  com::SafeArray copy;
  ASSERT_EQ(SafeArrayCopy(a.get(), copy.Out()), S_OK);
  ASSERT_TRUE(copy);
  LONG lower = 0;
  EXPECT_EQ(SafeArrayGetLBound(copy.get(), 1, &lower), S_OK);
  EXPECT_EQ(lower, 3);
  EXPECT_EQ(copy.size(), 2);
  BSTR original = static_cast<BSTR*>(a.get()->pvData)[0];
  BSTR copied = static_cast<BSTR*>(copy.get()->pvData)[0];
  EXPECT_NE(original, copied);
  EXPECT_EQ(com::BstrToWString(copied), L"one");
  // The second element was not set, and its null is copied as null, not as an empty string.
  EXPECT_EQ(static_cast<BSTR*>(copy.get()->pvData)[1], nullptr);

  // Starts with a non-null address that is not an array, to show that copying a null array resets
  // the output. It is not dereferenced.
  SAFEARRAY* none = reinterpret_cast<SAFEARRAY*>(&lower);
  EXPECT_EQ(SafeArrayCopy(nullptr, &none), S_OK);
  EXPECT_EQ(none, nullptr);
}

}  // namespace
