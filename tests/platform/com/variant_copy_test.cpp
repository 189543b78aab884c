// VariantCopy / VariantClear ownership and the com::Variant wrapper.
// Leaks and double frees are caught by the sanitizers the tests run under.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/com/recordinfo.h"
#include "platform/com/safearray.h"
#include "platform/com/variant.h"

namespace {

using com::Variant;

// Reports its own destruction through a flag owned by the test, since the object cannot be asked
// once it is gone. The flag must outlive the probe.
struct Probe : com::ComObject<IUnknown> {
  explicit Probe(bool* destroyed) : destroyed_(destroyed) {}
  ~Probe() override { *destroyed_ = true; }
  bool* destroyed_;
};

// A record of one text field, counting what is done to its records.
struct TextRecord {
  std::wstring text;
};

// The records hold a std::wstring, so they must be constructed and destroyed through this
// description; raw memory copying would not do. The live count rises in RecordCreate and falls in
// RecordDestroy, and returns to 0 when each record was destroyed once.
struct TextRecordInfo : com::ComObject<IRecordInfo> {
  int live = 0;
  bool failCopy = false;

  // Assigns to the text instead of constructing it, so the record must already have come from
  // RecordCreate.
  HRESULT RecordInit(void* r) override {
    static_cast<TextRecord*>(r)->text.clear();
    return S_OK;
  }
  HRESULT RecordClear(void* r) override { return RecordInit(r); }
  HRESULT RecordCopy(const void* s, void* d) override {
    // The failure comes before the destination is touched, which lets a test see what the caller
    // does with a record it had already prepared.
    if (failCopy) return E_OUTOFMEMORY;
    static_cast<TextRecord*>(d)->text = static_cast<const TextRecord*>(s)->text;
    return S_OK;
  }
  HRESULT GetGuid(GUID* g) override {
    *g = GUID_NULL;
    return S_OK;
  }
  HRESULT GetName(BSTR* name) override {
    *name = com::AllocBstr(L"TextRecord");
    return S_OK;
  }
  HRESULT GetSize(ULONG* size) override {
    *size = sizeof(TextRecord);
    return S_OK;
  }
  HRESULT GetFieldNames(ULONG* count, BSTR*) override {
    *count = 1;
    return S_OK;
  }
  HRESULT GetField(const void*, const wchar_t*, VARIANT*) override { return E_NOTIMPL; }
  HRESULT PutField(void*, const wchar_t*, const VARIANT*) override { return E_NOTIMPL; }
  // Two descriptions match only when they are the same object, not when they describe equal
  // layouts.
  BOOL IsMatchingType(IRecordInfo* other) override { return other == this; }
  HRESULT GetFieldLayout(const wchar_t*, VARTYPE*, ULONG*, ULONG*) override { return E_NOTIMPL; }
  void* RecordCreate() override {
    ++live;
    return new TextRecord;
  }
  HRESULT RecordDestroy(void* r) override {
    --live;
    delete static_cast<TextRecord*>(r);
    return S_OK;
  }
};

TEST(VariantCopy, DuplicatesTextsByteForByte) {
  VARIANT source;
  VariantInit(&source);
  source.vt = VT_BSTR;
  // Five bytes are no whole number of characters, so a copy that counted in characters would lose
  // or add bytes.
  source.bstrVal = SysAllocStringByteLen("abcde", 5);  // odd byte length
  VARIANT copy;
  VariantInit(&copy);
  ASSERT_EQ(VariantCopy(&copy, &source), S_OK);
  ASSERT_EQ(copy.vt, VT_BSTR);
  EXPECT_NE(copy.bstrVal, source.bstrVal);
  EXPECT_EQ(SysStringByteLen(copy.bstrVal), 5u);
  EXPECT_EQ(std::memcmp(copy.bstrVal, "abcde", 5), 0);
  EXPECT_EQ(VariantClear(&source), S_OK);
  EXPECT_EQ(source.vt, VT_EMPTY);
  EXPECT_EQ(std::memcmp(copy.bstrVal, "abcde", 5), 0);  // still readable after the source is gone

  // Copying over a destination frees what it held; a null text stays null.
  Variant null_text = Variant::NullBstr();
  // The destination still holds the five-byte text here, which has to be freed before the null
  // text replaces it.
  ASSERT_EQ(VariantCopy(&copy, null_text.get()), S_OK);
  EXPECT_EQ(copy.vt, VT_BSTR);
  EXPECT_EQ(copy.bstrVal, nullptr);
  EXPECT_EQ(VariantClear(&copy), S_OK);
}

TEST(VariantCopy, CountsInterfaceReferences) {
  bool destroyed = false;
  auto* probe = new Probe(&destroyed);
  {
    com::ComPtr<IUnknown> holder(probe);
    Variant a = Variant::Unknown(probe);
    // One reference belongs to the holder and one to the first variant. The copy below adds a
    // third, clearing the first variant takes one away, and a move passes a reference on without
    // changing the count.
    EXPECT_EQ(probe->RefCount(), 2u);
    Variant b = a;
    EXPECT_EQ(probe->RefCount(), 3u);
    EXPECT_EQ(b.raw().punkVal, probe);
    EXPECT_EQ(VariantClear(a.get()), S_OK);
    EXPECT_EQ(probe->RefCount(), 2u);
    Variant c = std::move(b);
    EXPECT_EQ(b.vt(), VT_EMPTY);
    EXPECT_EQ(probe->RefCount(), 2u);
  }
  // Checked after the block, because the holder keeps the probe alive until its own end.
  EXPECT_TRUE(destroyed);
}

TEST(VariantCopy, CopiesRecordsThroughTheirDescription) {
  auto info = com::MakeObject<TextRecordInfo>();
  auto* record = static_cast<TextRecord*>(info->RecordCreate());
  record->text = L"tag";
  VARIANT source;
  VariantInit(&source);
  source.vt = VT_RECORD;
  source.pvRecord = record;
  source.pRecInfo = info.get();
  // A plain VARIANT takes no reference by itself, so the test adds the one that VariantClear will
  // later release.
  info->AddRef();  // the variant's reference
  ASSERT_EQ(info->RefCount(), 2u);

  VARIANT copy;
  VariantInit(&copy);
  ASSERT_EQ(VariantCopy(&copy, &source), S_OK);
  // The copy made a second record and took its own reference to the description: 2 records, and 3
  // references with the test's own.
  EXPECT_EQ(info->live, 2);
  EXPECT_EQ(info->RefCount(), 3u);
  ASSERT_NE(copy.pvRecord, source.pvRecord);
  EXPECT_EQ(static_cast<TextRecord*>(copy.pvRecord)->text, L"tag");

  // A failing record copy fails the variant copy and leaves the destination alone.
  info->failCopy = true;
  Variant untouched = Variant::I4(9);
  EXPECT_EQ(VariantCopy(untouched.get(), &source), E_OUTOFMEMORY);
  EXPECT_EQ(untouched.vt(), VT_I4);
  // Unchanged counts show that the failed attempt left neither a half-made record nor an extra
  // reference behind.
  EXPECT_EQ(info->live, 2);
  EXPECT_EQ(info->RefCount(), 3u);

  // Plain VARIANT structures have no destructor, so both are cleared by hand; after that only the
  // test's own reference remains.
  EXPECT_EQ(VariantClear(&copy), S_OK);
  EXPECT_EQ(VariantClear(&source), S_OK);
  EXPECT_EQ(info->live, 0);
  EXPECT_EQ(info->RefCount(), 1u);
}

TEST(VariantCopy, CopiesArraysDeeply) {
  // The lower bound of 1 is deliberately not the usual 0, so that a copy which loses the bounds
  // shows up at the end of the test.
  SAFEARRAY* array = SafeArrayCreateVector(VT_BSTR, 1, 2);
  ASSERT_NE(array, nullptr);
  LONG index = 1;
  com::Bstr first(L"one");
  // The array stores its own copy of the text, so the local string stays the owner of its text and
  // frees it separately.
  ASSERT_EQ(SafeArrayPutElement(array, &index, first.get()), S_OK);
  Variant source;
  source.get()->vt = VT_ARRAY | VT_BSTR;
  // From here the variant owns the array, which is why the test never destroys it directly.
  source.get()->parray = array;

  Variant copy = source;
  ASSERT_EQ(copy.vt(), VT_ARRAY | VT_BSTR);
  ASSERT_NE(copy.raw().parray, array);
  // With the original gone, the reads below succeed only if the copy has its own array and its own
  // texts.
  source = Variant();  // destroys the original array
  BSTR element = nullptr;
  ASSERT_EQ(SafeArrayGetElement(copy.raw().parray, &index, &element), S_OK);
  // The element comes out as a new string owned by the caller; attaching it to a Bstr frees it
  // after the comparison.
  EXPECT_EQ(com::Bstr::Attach(element).str(), L"one");
  LONG lower = 0;
  ASSERT_EQ(SafeArrayGetLBound(copy.raw().parray, 1, &lower), S_OK);
  EXPECT_EQ(lower, 1);
}

TEST(VariantCopy, KeepsReferencesAsReferences) {
  LONG number = 5;
  VARIANT reference;
  VariantInit(&reference);
  reference.vt = VT_BYREF | VT_I4;
  reference.byref = &number;
  // Just the pointer is copied, so the local number must outlive the copy, and destroying the copy
  // leaves the number alone.
  Variant copy(reference);
  EXPECT_EQ(copy.vt(), VT_BYREF | VT_I4);
  EXPECT_EQ(copy.raw().byref, &number);
}

TEST(VariantCopy, RefusesInvalidTypesAndCopiesOntoItself) {
  VARIANT bad;
  VariantInit(&bad);
  bad.vt = 0x0FFF;
  Variant dest = Variant::I4(1);
  EXPECT_EQ(VariantCopy(dest.get(), &bad), DISP_E_BADVARTYPE);
  EXPECT_EQ(dest.vt(), VT_I4);
  // A constructor has no result code to return, so the refusal arrives as an exception.
  EXPECT_THROW(Variant{bad}, com::ComError);
  EXPECT_EQ(VariantClear(&bad), DISP_E_BADVARTYPE);

  Variant text = Variant::Str(L"self");
  // Freeing the destination first would destroy the source here, as both are the same variant.
  EXPECT_EQ(VariantCopy(text.get(), text.get()), S_OK);
  EXPECT_EQ(com::BstrToWString(text.raw().bstrVal), L"self");
}

TEST(VariantWrapper, OwnsItsValue) {
  Variant a = Variant::Str(L"text");
  Variant b = a;
  EXPECT_NE(a.raw().bstrVal, b.raw().bstrVal);
  b = Variant::I2(3);
  EXPECT_EQ(b.vt(), VT_I2);
  EXPECT_EQ(b.raw().iVal, 3);
  Variant& same = a;
  a = same;  // self-assignment keeps the value
  EXPECT_EQ(com::BstrToWString(a.raw().bstrVal), L"text");

  // Ownership moves from the wrapper to the plain structure and on into another wrapper. Each step
  // empties the giver, so the text is freed once.
  VARIANT raw = a.Detach();
  EXPECT_EQ(a.vt(), VT_EMPTY);
  Variant back = Variant::Attach(&raw);
  EXPECT_EQ(raw.vt, VT_EMPTY);
  EXPECT_EQ(com::BstrToWString(back.raw().bstrVal), L"text");

  *back.Out() = Variant::R8(1.5).Detach();
  EXPECT_EQ(back.vt(), VT_R8);

  struct Factory {
    Variant v;
    VARTYPE vt;
  } factories[] = {
      {Variant::Bool(true), VT_BOOL},   {Variant::I1(-1), VT_I1},   {Variant::I8(1), VT_I8},
      {Variant::Int(1), VT_INT},        {Variant::UI1(1), VT_UI1},  {Variant::UI2(1), VT_UI2},
      {Variant::UI4(1), VT_UI4},        {Variant::UI8(1), VT_UI8},  {Variant::Uint(1), VT_UINT},
      {Variant::R4(1), VT_R4},          {Variant::Date(1), VT_DATE}, {Variant::Null(), VT_NULL},
  };
  for (const auto& f : factories) EXPECT_EQ(f.v.vt(), f.vt);
  // Automation's true is -1, all bits set, and not the 1 of a C++ bool.
  EXPECT_EQ(Variant::Bool(true).raw().boolVal, VARIANT_TRUE);
  // The cast is needed because plain char is unsigned on some platforms, where -1 would read as
  // 255.
  EXPECT_EQ(static_cast<signed char>(Variant::I1(-1).raw().cVal), -1);
}

}  // namespace
