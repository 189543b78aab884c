/*
 * Puts com::MemoryPropertyBag through writes, reads, removals and failed conversions, then has a
 * small object persist itself to a stream and to a bag. The Variant handed to Read is both input
 * and output: VT_EMPTY brings back the stored type, while a preset type such as VT_I4 asks for a
 * conversion. The checks on pointers and reused variables show who owns a text after a call. In
 * the last test the stream and the bag are filled from one object and loaded into a second one, so
 * the saves have to come before the loads.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/com/persist.h"
#include "platform/log.h"

namespace {

// Stores reports in two parallel vectors, so names[i] belongs to codes[i]. A null info is recorded
// as S_OK, which cannot pass for a failure code in a later comparison.
struct RecordingErrorLog : com::ComObject<IErrorLog> {
  HRESULT AddError(const wchar_t* name, EXCEPINFO* info) override {
    names.push_back(name);
    codes.push_back(info ? info->scode : S_OK);
    return S_OK;
  }
  std::vector<std::wstring> names;
  std::vector<HRESULT> codes;
};

com::ComPtr<com::MemoryPropertyBag> NewBag() { return com::MakeObject<com::MemoryPropertyBag>(); }

// Compares type and value of the kinds the table below uses.
void ExpectSameValue(const VARIANT& expected, const VARIANT& actual, const std::string& label) {
  // The type check has to come first, because the switch below picks the union member by
  // expected.vt. ASSERT leaves just this helper on a mismatch, so the caller's loop goes on with
  // its next case.
  ASSERT_EQ(actual.vt, expected.vt) << label;
  switch (expected.vt) {
    case VT_I2:
      EXPECT_EQ(actual.iVal, expected.iVal) << label;
      break;
    case VT_I4:
      EXPECT_EQ(actual.lVal, expected.lVal) << label;
      break;
    case VT_R8:
      EXPECT_EQ(actual.dblVal, expected.dblVal) << label;
      break;
    case VT_BOOL:
      EXPECT_EQ(actual.boolVal, expected.boolVal) << label;
      break;
    case VT_BSTR:
      // Null and empty are compared apart from the text, since a wide string has no null state and
      // the next check alone could not tell the two cases in the table apart.
      EXPECT_EQ(actual.bstrVal == nullptr, expected.bstrVal == nullptr) << label;
      EXPECT_EQ(com::BstrToWString(actual.bstrVal), com::BstrToWString(expected.bstrVal)) << label;
      if (expected.bstrVal != nullptr) {
        EXPECT_NE(actual.bstrVal, expected.bstrVal) << label << ": not a copy";
      }
      break;
    // Kinds without a case pass on their type alone, so a new kind in the table needs its own case
    // here to have its value compared.
    default:
      break;
  }
}

TEST(MemoryPropertyBag, RoundTripsValuesAsDeepCopies) {
  struct Case {
    const wchar_t* name;
    com::Variant value;
  };
  std::vector<Case> cases;
  cases.push_back({L"NodeID", com::Variant::I2(5)});
  cases.push_back({L"LanguageCode", com::Variant::I4(1033)});
  cases.push_back({L"Ratio", com::Variant::R8(-2.5)});
  cases.push_back({L"Flag", com::Variant::Bool(true)});
  cases.push_back({L"DeviceTag", com::Variant::Str(L"PT-101 \u00e4")});
  cases.push_back({L"Empty", com::Variant::Str(L"")});
  cases.push_back({L"NullText", com::Variant::NullBstr()});

  auto bag = NewBag();
  // The count below matches the table just because its names differ by more than case; two
  // spellings of one name would share an entry.
  for (auto& c : cases) ASSERT_EQ(bag->Write(c.name, c.value.get()), S_OK);
  ASSERT_EQ(bag->Count(), cases.size());

  for (auto& c : cases) {
    com::Variant out;  // VT_EMPTY: the stored type comes back
    ASSERT_EQ(bag->Read(c.name, out.get(), nullptr), S_OK);
    ExpectSameValue(c.value.raw(), out.raw(), platform::Narrow(c.name));
  }

  // Changing the caller's text after the write does not reach the bag.
  com::Variant mine = com::Variant::Str(L"abc");
  ASSERT_EQ(bag->Write(L"Mine", mine.get()), S_OK);
  // The caller's own buffer now reads "Xbc". Had the bag kept the pointer, the read below would
  // return that instead of "abc".
  mine.get()->bstrVal[0] = L'X';
  com::Variant stored;
  ASSERT_EQ(bag->Read(L"Mine", stored.get(), nullptr), S_OK);
  EXPECT_EQ(com::BstrToWString(stored.raw().bstrVal), L"abc");

  // Each read hands out its own copy: freeing one leaves the stored text intact.
  {
    // The inner scope ends the life of this copy before the second read, so a shared text would
    // already be freed by then.
    com::Variant first;
    ASSERT_EQ(bag->Read(L"DeviceTag", first.get(), nullptr), S_OK);
  }
  com::Variant again;
  ASSERT_EQ(bag->Read(L"DeviceTag", again.get(), nullptr), S_OK);
  EXPECT_EQ(com::BstrToWString(again.raw().bstrVal), L"PT-101 \u00e4");
}

TEST(MemoryPropertyBag, MissingNameIsInvalidArgAndLeavesTheValue) {
  auto bag = NewBag();
  ASSERT_EQ(bag->Write(L"A", com::Variant::I4(1).get()), S_OK);
  // The preset 77 stands for a caller's default: a missing name must leave both its type and its
  // value alone. It gives E_INVALIDARG, while a null name or a null output gives E_POINTER.
  com::Variant out = com::Variant::I4(77);
  EXPECT_EQ(bag->Read(L"B", out.get(), nullptr), E_INVALIDARG);
  EXPECT_EQ(out.vt(), VT_I4);
  EXPECT_EQ(out.raw().lVal, 77);
  EXPECT_EQ(bag->Read(nullptr, out.get(), nullptr), E_POINTER);
  EXPECT_EQ(bag->Read(L"A", nullptr, nullptr), E_POINTER);
  EXPECT_EQ(bag->Write(nullptr, out.get()), E_POINTER);
  EXPECT_FALSE(bag->Get(L"B").has_value());
}

TEST(MemoryPropertyBag, NamesIgnoreCaseAndKeepTheOrderOfFirstWrite) {
  auto bag = NewBag();
  ASSERT_EQ(bag->Write(L"DtmDataStage", com::Variant::Str(L"one").get()), S_OK);
  ASSERT_EQ(bag->Write(L"NodeID", com::Variant::I2(1).get()), S_OK);
  ASSERT_EQ(bag->Write(L"PdTag", com::Variant::Str(L"x").get()), S_OK);
  // Same name in another case: replaces the value in place.
  ASSERT_EQ(bag->Write(L"NODEID", com::Variant::I2(2).get()), S_OK);

  // The entry keeps its first spelling and its place: "NodeID" stays second although the last
  // write said "NODEID".
  EXPECT_EQ(bag->Names(), (std::vector<std::wstring>{L"DtmDataStage", L"NodeID", L"PdTag"}));
  com::Variant out;
  ASSERT_EQ(bag->Read(L"nodeid", out.get(), nullptr), S_OK);
  EXPECT_EQ(out.vt(), VT_I2);
  EXPECT_EQ(out.raw().iVal, 2);
  EXPECT_TRUE(bag->Contains(L"pdtag"));

  // Removal ignores case too. The second call, with the original spelling, finds nothing left and
  // returns false.
  EXPECT_TRUE(bag->Remove(L"DTMDATASTAGE"));
  EXPECT_FALSE(bag->Remove(L"DtmDataStage"));
  EXPECT_EQ(bag->Names(), (std::vector<std::wstring>{L"NodeID", L"PdTag"}));
  bag->Clear();
  EXPECT_EQ(bag->Count(), 0u);
}

TEST(MemoryPropertyBag, ConvertsToTheRequestedTypeAndLogsAFailedConversion) {
  auto bag = NewBag();
  ASSERT_EQ(bag->Write(L"Number", com::Variant::Str(L"42").get()), S_OK);
  ASSERT_EQ(bag->Write(L"Word", com::Variant::Str(L"abc").get()), S_OK);

  com::Variant out = com::Variant::I4(0);  // asks for VT_I4
  ASSERT_EQ(bag->Read(L"Number", out.get(), nullptr), S_OK);
  EXPECT_EQ(out.vt(), VT_I4);
  EXPECT_EQ(out.raw().lVal, 42);

  auto log = com::MakeObject<RecordingErrorLog>();
  com::Variant bad = com::Variant::I4(5);
  HRESULT hr = bag->Read(L"Word", bad.get(), log.get());
  // The exact failure code is left open here; what counts is that the log receives the same code
  // that Read returned.
  EXPECT_TRUE(FAILED(hr));
  EXPECT_EQ(bad.vt(), VT_I4);  // left as it was
  EXPECT_EQ(bad.raw().lVal, 5);
  // Stops the test unless there is one report, so the index 0 reads below cannot run on an empty
  // vector.
  ASSERT_EQ(log->names.size(), 1u);
  EXPECT_EQ(log->names[0], L"Word");
  EXPECT_EQ(log->codes[0], hr);

  // The stored text is unchanged by the failed conversion.
  auto stored = bag->Get(L"Word");
  ASSERT_TRUE(stored.has_value());
  EXPECT_EQ(com::BstrToWString(stored->raw().bstrVal), L"abc");
}

// A persistable object answers its base interfaces through the declared chain.
struct Persistable : com::ComObject<IPersistStreamInit, IPersistPropertyBag> {
  HRESULT GetClassID(CLSID* id) override {
    *id = CLSID{0x11112222, 0x3333, 0x4444, {1, 2, 3, 4, 5, 6, 7, 8}};
    return S_OK;
  }
  // S_FALSE is a success code, so a caller has to compare with S_OK; SUCCEEDED would be true for
  // both answers.
  HRESULT IsDirty() override { return dirty ? S_OK : S_FALSE; }
  HRESULT Load(IStream* stream) override {
    ULONG n = 0;
    // Both checks are needed, because a read that meets the end of the stream still returns S_OK
    // with a smaller count.
    return stream->Read(&value, sizeof value, &n) == S_OK && n == sizeof value ? S_OK : E_FAIL;
  }
  HRESULT Save(IStream* stream, BOOL clear) override {
    if (clear) dirty = false;
    return stream->Write(&value, sizeof value, nullptr);
  }
  HRESULT GetSizeMax(ULONGLONG* size) override {
    *size = sizeof value;
    return S_OK;
  }
  HRESULT InitNew() override {
    value = 0;
    return S_OK;
  }
  HRESULT Load(IPropertyBag* bag, IErrorLog* log) override {
    // Starting as VT_I4 makes the bag convert to that type, so lVal is the valid member after a
    // success. On failure the value stays as it was and the bag's own code is passed on.
    com::Variant v = com::Variant::I4(0);
    HRESULT hr = bag->Read(L"Value", v.get(), log);
    if (SUCCEEDED(hr)) value = v.raw().lVal;
    return hr;
  }
  HRESULT Save(IPropertyBag* bag, BOOL clear, BOOL) override {
    if (clear) dirty = false;
    return bag->Write(L"Value", com::Variant::I4(value).get());
  }
  LONG value = 0;
  bool dirty = true;
};

TEST(PersistInterfaces, ObjectSavesToAStreamAndABagAndLoadsBack) {
  auto object = com::MakeObject<Persistable>();
  object->value = 0x01020304;

  com::ComPtr<IPersist> persist;
  // Goes by way of one named interface, because the object has an IPersist base under both of its
  // persist interfaces and a direct conversion would be ambiguous.
  ASSERT_EQ(com::ComPtr<IPersistStreamInit>(object.get()).As(&persist), S_OK);
  CLSID id{};
  ASSERT_EQ(persist->GetClassID(&id), S_OK);
  EXPECT_EQ(id.Data1, 0x11112222u);

  com::ComPtr<IPersistStreamInit> as_stream(object.get());
  auto stream = com::CreateMemoryStream();
  ASSERT_EQ(as_stream->Save(stream.get(), TRUE), S_OK);
  EXPECT_EQ(as_stream->IsDirty(), S_FALSE);
  std::vector<BYTE> bytes;
  ASSERT_EQ(com::GetMemoryStreamBytes(stream.get(), &bytes), S_OK);
  // The stream holds just the raw LONG, with no class identifier or length in front.
  EXPECT_EQ(bytes.size(), sizeof(LONG));

  com::ComPtr<IPersistPropertyBag> as_bag;
  ASSERT_EQ(as_stream.As(&as_bag), S_OK);
  auto bag = com::MakeObject<com::MemoryPropertyBag>();
  ASSERT_EQ(as_bag->Save(bag.get(), TRUE, TRUE), S_OK);

  auto fresh = com::MakeObject<Persistable>();
  // Saving left the position behind the four bytes. Without this seek, Load would read 0 bytes and
  // return E_FAIL.
  ASSERT_EQ(stream->Seek(0, STREAM_SEEK_SET, nullptr), S_OK);
  ASSERT_EQ(static_cast<IPersistStreamInit*>(fresh.get())->Load(stream.get()), S_OK);
  EXPECT_EQ(fresh->value, 0x01020304);
  // Sets the value back to 0, so the match after the next load can come from the bag alone and not
  // from the stream load before it.
  ASSERT_EQ(static_cast<IPersistStreamInit*>(fresh.get())->InitNew(), S_OK);
  ASSERT_EQ(static_cast<IPersistPropertyBag*>(fresh.get())->Load(bag.get(), nullptr), S_OK);
  EXPECT_EQ(fresh->value, 0x01020304);

  // Loading from an empty bag fails with the bag's answer for a missing name.
  auto empty = com::MakeObject<com::MemoryPropertyBag>();
  EXPECT_EQ(static_cast<IPersistPropertyBag*>(fresh.get())->Load(empty.get(), nullptr), E_INVALIDARG);
}

}  // namespace
