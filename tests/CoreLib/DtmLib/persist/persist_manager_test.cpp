// The persistence store: the stream records byte for byte, positional
// reading, the limits and failures of reading, the property-bag form.
#include <gtest/gtest.h>

#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "CoreLib/DtmLib/PersistManager.h"
#include "platform/com/bstr.h"
#include "platform/com/persist.h"
#include "tests/support/DtmLogCapture.h"

using DtmLib::PersistError;
using DtmLib::PersistManager;

namespace {

using Bytes = std::vector<BYTE>;

// Returns the stream's whole content wherever its position stands: tests call it right after
// writing, with the position at the end, and still get the records from the first byte. A failed
// copy is reported but doesn't stop the test; the comparison that follows then fails too.
Bytes StreamBytes(IStream* stream) {
  Bytes bytes;
  EXPECT_EQ(com::GetMemoryStreamBytes(stream, &bytes), S_OK);
  return bytes;
}

// Writing leaves the position behind the last record and reading starts at the current position,
// so a test must call this between the two. The ASSERT needs a void function and ends just this
// helper, not the test that called it.
void Rewind(IStream* stream) { ASSERT_EQ(stream->Seek(0, STREAM_SEEK_SET, nullptr), S_OK); }

// UTF-16LE bytes of ASCII text followed by the terminator.
Bytes Utf16z(const std::string& text) {
  // Widening each char with a zero high byte is right for ASCII only. "K" gives 4B 00 00 00: four
  // bytes, which is also the count that a text record states, since the terminator is counted.
  Bytes out;
  for (char c : text) {
    out.push_back(static_cast<BYTE>(c));
    out.push_back(0);
  }
  out.push_back(0);
  out.push_back(0);
  return out;
}

// Joining parts lets a record be spelled out as tag, count and text, and lets a damaged value
// follow an intact key.
Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Calls `f` and returns the message of the PersistError it raises ("" for none).
template <class F>
std::string ErrorOf(F&& f) {
  // The return value of `f` is dropped, so an HRESULT has to be checked elsewhere. Exceptions of
  // other types pass through and fail the test, and a call that raises nothing gives "", which
  // matches none of the expected messages.
  try {
    f();
  } catch (const PersistError& e) {
    return e.what();
  }
  return {};
}

TEST(PersistStream, KeyAndValueRecordsAreWrittenByteForByteAndTheValueIsCleared) {
  auto stream = com::CreateMemoryStream();
  PersistManager store(stream.get());
  com::Variant value = com::Variant::I2(5);
  EXPECT_EQ(store.Write(L"NodeID", value.get()), S_OK);
  // In the stream form a successful write empties the caller's variant. Whoever needs the value
  // afterwards must write a copy, as the data set's round trip does.
  EXPECT_EQ(value.get()->vt, VT_EMPTY);
  // The key is a text record: tag 8 (VT_BSTR) in two bytes, then a four-byte count of 14, which is
  // 6 characters * 2 plus 2 for the terminator. The value follows directly with tag 2 (VT_I2) and
  // two bytes for 5; numbers carry no count.
  EXPECT_EQ(StreamBytes(stream.get()),
            Cat({{0x08, 0x00, 0x0E, 0x00, 0x00, 0x00}, Utf16z("NodeID"), {0x02, 0x00, 0x05, 0x00}}));
}

TEST(PersistStream, ValueRecordsOfEveryKind) {
  auto str = [](const wchar_t* s) { return com::Variant::Str(s); };
  // Builds variants by type tag and bits. The union's members share one address, so on a
  // little-endian machine the low bytes of llVal are the narrower member: for VT_ERROR the low
  // four bytes hold 0x80004005.
  auto raw = [](VARTYPE vt, LONGLONG bits) {
    VARIANT v;
    VariantInit(&v);
    v.vt = vt;
    v.llVal = bits;
    return com::Variant::Attach(&v);
  };
  // `record` is the tag, low byte first, and then the payload in the type's own width. CY holds
  // ten-thousandths, so 15000 (0x3A98) means 1.5 and is stored as 98 3A and six zeros. Text counts
  // include the terminator: "ab" has 6, the empty text 2, a null BSTR 0. U+1F600 takes a surrogate
  // pair, D83D DE00, so its count is 4 + 2 = 6.
  struct Case {
    const char* name;
    com::Variant value;
    Bytes record;
  } cases[] = {
      {"I1", com::Variant::I1(-3), {0x10, 0x00, 0xFD}},
      {"UI1", com::Variant::UI1(200), {0x11, 0x00, 0xC8}},
      {"BOOL", com::Variant::Bool(true), {0x0B, 0x00, 0xFF, 0xFF}},
      {"UI2", com::Variant::UI2(0x1234), {0x12, 0x00, 0x34, 0x12}},
      {"I4", com::Variant::I4(-2), {0x03, 0x00, 0xFE, 0xFF, 0xFF, 0xFF}},
      {"R4", com::Variant::R4(1.0f), {0x04, 0x00, 0x00, 0x00, 0x80, 0x3F}},
      {"ERROR", raw(VT_ERROR, 0x80004005), {0x0A, 0x00, 0x05, 0x40, 0x00, 0x80}},
      {"UI4", com::Variant::UI4(0x01020304), {0x13, 0x00, 0x04, 0x03, 0x02, 0x01}},
      {"INT", com::Variant::Int(7), {0x16, 0x00, 0x07, 0x00, 0x00, 0x00}},
      {"UINT", com::Variant::Uint(8), {0x17, 0x00, 0x08, 0x00, 0x00, 0x00}},
      {"R8", com::Variant::R8(1.5), {0x05, 0x00, 0, 0, 0, 0, 0, 0, 0xF8, 0x3F}},
      {"CY", raw(VT_CY, 15000), {0x06, 0x00, 0x98, 0x3A, 0, 0, 0, 0, 0, 0}},
      {"DATE", com::Variant::Date(2.0), {0x07, 0x00, 0, 0, 0, 0, 0, 0, 0x00, 0x40}},
      {"I8", com::Variant::I8(-1), {0x14, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
      {"UI8", com::Variant::UI8(0x0102030405060708ull), {0x15, 0x00, 8, 7, 6, 5, 4, 3, 2, 1}},
      {"BSTR", str(L"ab"), {0x08, 0x00, 0x06, 0, 0, 0, 'a', 0, 'b', 0, 0, 0}},
      {"empty BSTR", str(L""), {0x08, 0x00, 0x02, 0, 0, 0, 0, 0}},
      {"null BSTR", com::Variant::NullBstr(), {0x08, 0x00, 0x00, 0, 0, 0}},
      {"beyond the basic plane", str(L"\U0001F600"), {0x08, 0x00, 0x06, 0, 0, 0, 0x3D, 0xD8, 0x00, 0xDE, 0, 0}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto stream = com::CreateMemoryStream();
    ASSERT_EQ(DtmLib::WriteValueRecord(stream.get(), *c.value.get()), S_OK);
    EXPECT_EQ(StreamBytes(stream.get()), c.record);
    Rewind(stream.get());
    com::Variant back;
    ASSERT_EQ(DtmLib::ReadValueRecord(stream.get(), back.get()), S_OK);
    EXPECT_EQ(back.get()->vt, c.value.get()->vt);
    // By COM convention a null BSTR and an empty one are the same text, so comparing texts can't
    // tell them apart. Nullness is checked separately: a count of 0 has to come back as null and a
    // count of 2 as an allocated empty string.
    if (c.value.get()->vt == VT_BSTR) {
      EXPECT_EQ(back.get()->bstrVal == nullptr, c.value.get()->bstrVal == nullptr);
      EXPECT_EQ(com::BstrToWString(back.get()->bstrVal), com::BstrToWString(c.value.get()->bstrVal));
    } else {
      // Compares just the bytes the type uses: the record's size less the two-byte tag. I1 has a
      // record of 3 bytes, so 1 byte is compared; what the rest of the union holds after a read
      // doesn't matter.
      EXPECT_EQ(std::memcmp(&back.get()->llVal, &c.value.get()->llVal, c.record.size() - 2), 0);
    }
  }
}

TEST(PersistStream, ValuesOfOtherTypesTravelAsTextUnderTheirOwnTag) {
  auto stream = com::CreateMemoryStream();
  VARIANT v;
  VariantInit(&v);  // VT_EMPTY: stored as the empty text
  ASSERT_EQ(DtmLib::WriteValueRecord(stream.get(), v), S_OK);
  // The tag stays 0 (VT_EMPTY) although a text follows: count 2 and the bare terminator. The tag
  // therefore tells the reader which type to turn the text back into, not how the payload is laid
  // out.
  EXPECT_EQ(StreamBytes(stream.get()), (Bytes{0x00, 0x00, 0x02, 0, 0, 0, 0, 0}));
  Rewind(stream.get());
  com::Variant back = com::Variant::I4(9);
  // VariantClear sets the type to VT_EMPTY, so the target is empty before the read. The last check
  // then shows that the stored empty text didn't turn it into a BSTR.
  VariantClear(back.get());
  ASSERT_EQ(DtmLib::ReadValueRecord(stream.get(), back.get()), S_OK);
  EXPECT_EQ(back.get()->vt, VT_EMPTY);
}

TEST(PersistStream, ReadingIsPositionalWhateverKeyIsAskedFor) {
  auto stream = com::CreateMemoryStream();
  {
    PersistManager store(stream.get());
    // Both records go through a store that ends with this scope. The stream outlives it, and a
    // second store reads the same bytes after the rewind.
    com::Variant one = com::Variant::I4(1);
    com::Variant two = com::Variant::I4(2);
    store.Write(L"A", one.get());
    store.Write(L"B", two.get());
  }
  Rewind(stream.get());
  PersistManager store(stream.get());
  com::Variant b = com::Variant::Str(L"previous content is released");
  com::Variant a;
  // Read takes the next key record and its value without matching the name. The first call asks
  // for B and gets A's 1, the second asks for A and gets 2, so callers have to read in the order
  // in which they wrote.
  EXPECT_EQ(store.Read(L"B", b.get()), S_OK);
  EXPECT_EQ(store.Read(L"A", a.get()), S_OK);
  EXPECT_EQ(b.get()->vt, VT_I4);
  EXPECT_EQ(b.get()->lVal, 1);
  EXPECT_EQ(a.get()->lVal, 2);
}

// The data set's keys with an empty offline data set: a writer that stores
// every key, even an empty one, can be read back in the same order.
TEST(PersistStream, EveryKeyOfTheDataSetRoundTripsIncludingEmptyTexts) {
  struct Entry {
    const wchar_t* key;
    com::Variant value;
  } entries[] = {
      {L"DtmDataStage", com::Variant::Str(L"validModified")}, {L"DtmStorageState", com::Variant::Str(L"")},
      {L"LanguageCode", com::Variant::I4(1033)},               {L"NodeID", com::Variant::I2(5)},
      {L"ThisNode", com::Variant::I2(16)},                     {L"LinkID", com::Variant::I2(0)},
      {L"SelectorID", com::Variant::I2(1)},                    {L"DeviceID", com::Variant::Str(L"0011223344")},
      {L"DeviceTag", com::Variant::Str(L"PT-101")},           {L"PdTag", com::Variant::NullBstr()},
      {L"SlaveAddress", com::Variant::I2(20)},                 {L"OffLineData", com::Variant::Str(L"")},
      {L"ChannelData", com::Variant::Str(L"[Channels]")},
  };
  auto stream = com::CreateMemoryStream();
  {
    PersistManager store(stream.get());
    for (auto& e : entries) {
      // Write clears the variant it's given. The copy keeps the entry's own value intact for the
      // comparison after reading back.
      com::Variant copy = e.value;
      ASSERT_EQ(store.Write(e.key, copy.get()), S_OK);
    }
  }
  Rewind(stream.get());
  PersistManager store(stream.get());
  for (auto& e : entries) {
    SCOPED_TRACE(platform::Narrow(e.key));
    com::Variant back;
    ASSERT_EQ(store.Read(e.key, back.get()), S_OK);
    EXPECT_EQ(VarCmp(back.get(), e.value.get(), LOCALE_USER_DEFAULT, 0), VARCMP_EQ);
    // VarCmp converts between types, so an I4 of 5 would equal an I2 of 5. The type needs a check
    // of its own.
    EXPECT_EQ(back.get()->vt, e.value.get()->vt);
  }
  // All 13 entries have been consumed, so this read meets the end of the stream where a key record
  // should start. The message names the key that was asked for, as there is no stored one to
  // report.
  com::Variant past;
  EXPECT_EQ(ErrorOf([&] { store.Read(L"More", past.get()); }),
            "Read Failed: the name stored for the value of More: the data ends before it");
}

TEST(PersistStream, TextsUpToTheLimitReadBackLongerOnesAreRefused) {
  DtmLogCapture log;
  // The limit counts bytes with the terminator. 524287 characters need 524287 * 2 + 2 = 1048576
  // bytes, exactly the limit; one character more needs 1048578 and is refused.
  for (std::size_t length : {std::size_t{524287}, std::size_t{524288}}) {
    SCOPED_TRACE(length);
    // One capture serves both lengths, so it's emptied to keep the count of errors below to the
    // current round.
    log.Clear();
    auto stream = com::CreateMemoryStream();
    {
      PersistManager store(stream.get());
      com::Variant text = com::Variant::Str(std::wstring(length, L'x'));
      EXPECT_EQ(store.Write(L"Long", text.get()), S_OK) << "writing has no limit";
    }
    Rewind(stream.get());
    PersistManager store(stream.get());
    com::Variant back;
    if (length == 524287) {
      EXPECT_EQ(store.Read(L"Long", back.get()), S_OK);
      EXPECT_EQ(SysStringLen(back.get()->bstrVal), length);
    } else {
      const std::string why =
          "the value of Long: its text of 1048578 bytes is longer than a stored text may be (1048576 bytes)";
      EXPECT_EQ(ErrorOf([&] { store.Read(L"Long", back.get()); }), "Read Failed: " + why);
      // A refused text leaves the target as it was before the read, here empty, with no partial
      // text in it.
      EXPECT_EQ(back.get()->vt, VT_EMPTY);
      auto errors = log.At("ERROR");
      // A failed read from the stream logs twice: first which record failed, key or value, then
      // the HRESULT with the reason. -2147467259 is 0x80004005, E_FAIL.
      ASSERT_EQ(errors.size(), 2u);
      EXPECT_EQ(errors[0], "PersistManager::Read from stream failed for value");
      EXPECT_EQ(errors[1], "PersistManager::Read HR = -2147467259: " + why);
    }
  }
}

// Each failure says what is wrong, beside "Read Failed": the key's record or
// the value's, and how it is damaged.
TEST(PersistStream, DamagedStreamsFailToRead) {
  // A whole key record of 10 bytes: tag 2, count 4, text 4. Cases that damage the value put it
  // first, because the read has to get past the key before it looks at a value.
  Bytes key = Cat({{0x08, 0x00, 0x04, 0, 0, 0}, Utf16z("K")});
  const std::string forKey = "PersistManager::Read from stream failed for key";
  const std::string forValue = "PersistManager::Read from stream failed for value";
  const std::string name = "the name stored for the value of K: ";
  const std::string value = "the value of K: ";
  // The first four cases break the key's record, the others the value's. A lone tag byte is
  // reported like an empty stream, while a cut after the tag names the part that was cut. In "text
  // without terminator" the count of 2 covers just the 'a', so the last character isn't NUL. The
  // decimal is well formed as text, but "x" can't be converted to type 14 (VT_DECIMAL).
  struct Case {
    const char* name;
    Bytes bytes;
    std::string logged;
    std::string why;
  } cases[] = {
      {"empty stream", {}, forKey, name + "the data ends before it"},
      {"one byte of a tag", {0x08}, forKey, name + "the data ends before it"},
      {"key count cut short", {0x08, 0x00, 0x04, 0x00}, forKey, name + "the data ends within its length"},
      {"key text cut short", {0x08, 0x00, 0x04, 0, 0, 0, 'K', 0}, forKey,
       name + "the data ends within its text of 4 bytes"},
      {"count of one", Cat({key, {0x08, 0x00, 0x01, 0, 0, 0, 0}}), forValue,
       value + "its length of 1 byte is no length of a text (two bytes a character)"},
      {"odd count", Cat({key, {0x08, 0x00, 0x03, 0, 0, 0, 'a', 0, 0}}), forValue,
       value + "its length of 3 bytes is no length of a text (two bytes a character)"},
      {"ends inside a value", Cat({key, {0x03, 0x00, 0x01, 0x00}}), forValue, value + "the data ends within its number"},
      {"no value record", key, forValue, value + "the data ends before it"},
      {"text without terminator", Cat({key, {0x08, 0x00, 0x02, 0, 0, 0, 'a', 0}}), forValue,
       value + "its text lacks its closing NUL (the data is damaged)"},
      {"a decimal's text that is none", Cat({key, {0x0E, 0x00}, {0x04, 0, 0, 0}, Utf16z("x")}), forValue,
       value + "its text \"x\" is no value of its type (14)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A capture per case, so the two expected errors are those of this read alone.
    DtmLogCapture log;
    auto stream = com::CreateMemoryStream(c.bytes);
    PersistManager store(stream.get());
    com::Variant value;
    EXPECT_EQ(ErrorOf([&] { store.Read(L"K", value.get()); }), "Read Failed: " + c.why);
    auto errors = log.At("ERROR");
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0], c.logged);
    // rfind with position 0 tests for a prefix. The number behind it is left open, since the case
    // table lists no HRESULT.
    EXPECT_EQ(errors[1].rfind("PersistManager::Read HR = ", 0), 0u);
  }
}

TEST(PersistStore, WithoutBagOrStreamNothingHappens) {
  // The cast picks the constructor that takes a stream; the two-argument form below makes the
  // store that would use a bag.
  PersistManager noStream(static_cast<IStream*>(nullptr));
  PersistManager noBag(nullptr, nullptr);
  for (PersistManager* store : {&noStream, &noBag}) {
    com::Variant value = com::Variant::I4(3);
    // S_FALSE is a success code, so a SUCCEEDED check can't tell that nothing was stored. The
    // value is neither cleared by Write nor overwritten by Read, unlike with a real stream.
    EXPECT_EQ(store->Write(L"K", value.get()), S_FALSE);
    EXPECT_EQ(value.get()->lVal, 3);
    EXPECT_EQ(store->Read(L"K", value.get()), S_FALSE);
    EXPECT_EQ(value.get()->lVal, 3);
  }
}

TEST(PersistBag, ValuesAreStoredByNameAndLeftWithTheCaller) {
  com::ComPtr<com::MemoryPropertyBag> bag = com::MakeObject<com::MemoryPropertyBag>();
  PersistManager store(bag.get(), nullptr);
  com::Variant node = com::Variant::I2(5);
  com::Variant tag = com::Variant::Str(L"PT-101");
  EXPECT_EQ(store.Write(L"NodeID", node.get()), S_OK);
  EXPECT_EQ(store.Write(L"DeviceTag", tag.get()), S_OK);
  EXPECT_EQ(node.get()->vt, VT_I2) << "the bag form leaves the value";
  com::Variant back;
  // The bag finds values by name: DeviceTag was written second and is read first. In a stream the
  // same calls would return the node's value.
  EXPECT_EQ(store.Read(L"DeviceTag", back.get()), S_OK);
  EXPECT_EQ(com::BstrToWString(back.get()->bstrVal), L"PT-101");
  com::Variant back2;
  EXPECT_EQ(store.Read(L"NodeID", back2.get()), S_OK);
  EXPECT_EQ(back2.get()->iVal, 5);

  DtmLogCapture log;
  com::Variant missing;
  // The bag form gives no reason after "Read Failed" and logs one line instead of two. -2147024809
  // is 0x80070057, E_INVALIDARG.
  EXPECT_EQ(ErrorOf([&] { store.Read(L"OffLineData", missing.get()); }), "Read Failed");
  EXPECT_EQ(log.At("ERROR"), std::vector<std::string>{"PersistManager::Read HR = -2147024809"});
}

// An object that persists itself with IPersistStream, of a class that is not registered.
class PersistedObject : public com::ComObject<IPersistStream> {
 public:
  // In a stream the first three fields are stored low byte first and the last eight bytes in
  // order, so the identifier starts 4c 3d 2e 1f 6a 5b 98 47 86 75. NotPersistable returns the same
  // identifier.
  static constexpr CLSID kClsid{0x1f2e3d4c, 0x5b6a, 0x4798, {0x86, 0x75, 0x64, 0x53, 0x42, 0x31, 0x20, 0x1f}};
  HRESULT GetClassID(CLSID* id) override {
    *id = kClsid;
    return S_OK;
  }
  HRESULT IsDirty() override { return S_FALSE; }
  HRESULT Load(IStream*) override { return E_NOTIMPL; }
  // Save writes the content alone. The tag and the class identifier in front of it come from
  // WriteValueRecord, and no length is stored, so a reader needs the class to know where the
  // content ends.
  HRESULT Save(IStream* stream, BOOL) override {
    BYTE data[3] = {0xAA, 0xBB, 0xCC};
    return stream->Write(data, 3, nullptr);
  }
  HRESULT GetSizeMax(ULONGLONG* size) override {
    *size = 3;
    return S_OK;
  }
};

// Has a class identifier through IPersist but no IPersistStream, so its content can't be saved and
// writing it has to fail.
class NotPersistable : public com::ComObject<IPersist> {
 public:
  HRESULT GetClassID(CLSID* id) override {
    *id = PersistedObject::kClsid;
    return S_OK;
  }
};

TEST(PersistStream, ObjectsAreStoredWithTheirClassIdentifier) {
  auto stream = com::CreateMemoryStream();
  com::Variant none = com::Variant::Unknown(nullptr);
  com::Variant object = com::Variant::Unknown(com::MakeObject<PersistedObject>().get());
  ASSERT_EQ(DtmLib::WriteValueRecord(stream.get(), *none.get()), S_OK);
  ASSERT_EQ(DtmLib::WriteValueRecord(stream.get(), *object.get()), S_OK);
  // A null object is tag 13 (VT_UNKNOWN) and 16 zero bytes, GUID_NULL in place of a class: 18
  // bytes. The real object has its identifier there and 3 bytes of content behind it: 21 bytes.
  Bytes expected = Cat({{0x0D, 0x00}, Bytes(16, 0),
                        {0x0D, 0x00, 0x4c, 0x3d, 0x2e, 0x1f, 0x6a, 0x5b, 0x98, 0x47, 0x86, 0x75, 0x64, 0x53, 0x42, 0x31,
                         0x20, 0x1f, 0xAA, 0xBB, 0xCC}});
  EXPECT_EQ(StreamBytes(stream.get()), expected);

  // Read back by a caller that expects the class.
  const CLSID expectedClasses[] = {PersistedObject::kClsid};
  Rewind(stream.get());
  com::Variant back;
  ASSERT_EQ(DtmLib::ReadValueRecord(stream.get(), back.get(), expectedClasses), S_OK);
  EXPECT_EQ(back.get()->vt, VT_UNKNOWN);
  EXPECT_EQ(back.get()->punkVal, nullptr);
  com::Variant unregistered;
  // A class that is expected but can't be created counts as a success with a null pointer. Callers
  // have to test punkVal, not just the HRESULT.
  EXPECT_EQ(DtmLib::ReadValueRecord(stream.get(), unregistered.get(), expectedClasses), S_OK)
      << "an unregistered class reads as none";
  EXPECT_EQ(unregistered.get()->punkVal, nullptr);

  DtmLogCapture log;
  auto out = com::CreateMemoryStream();
  PersistManager store(out.get());
  com::Variant plain = com::Variant::Unknown(com::MakeObject<NotPersistable>().get());
  EXPECT_EQ(ErrorOf([&] { store.Write(L"Obj", plain.get()); }), "Write Failed");
  // -2147467262 is 0x80004002, E_NOINTERFACE: the object was asked for a stream interface it
  // lacks. The log names the key, which the exception's text doesn't.
  EXPECT_EQ(log.At("ERROR"), std::vector<std::string>{"PersistManager::Write HR = -2147467262 Name Obj"});
  EXPECT_EQ(plain.get()->vt, VT_UNKNOWN) << "a failed write leaves the value";
}

// A stream from a project file must not choose which classes are created:
// object records are read only where the caller names the class, and the
// data set (texts and numbers) names none.
TEST(PersistStream, ObjectRecordsAreReadOnlyForTheClassesTheCallerExpects) {
  const CLSID other{0x0badc0de, 0x1111, 0x2222, {0x33, 0x33, 0x44, 0x44, 0x55, 0x55, 0x66, 0x66}};
  // Takes the 18-byte record of a null object and overwrites its identifier, which starts at
  // offset 2 behind the tag. On a little-endian machine a CLSID has the same layout in memory as
  // in the stream, so memcpy is enough. No content follows, which suits reads that are refused or
  // that create no object.
  auto objectRecord = [](const CLSID& clsid) {
    auto stream = com::CreateMemoryStream();
    com::Variant none = com::Variant::Unknown(nullptr);
    EXPECT_EQ(DtmLib::WriteValueRecord(stream.get(), *none.get()), S_OK);
    Bytes bytes = StreamBytes(stream.get());
    std::memcpy(bytes.data() + 2, &clsid, sizeof clsid);
    return bytes;
  };
  const CLSID expected[] = {PersistedObject::kClsid};
  struct Case {
    const char* name;
    Bytes record;
    // A span doesn't own its elements, so `expected` has to outlive the cases. An empty span means
    // that the caller expects no object.
    std::span<const CLSID> classes;
    HRESULT result;
  } cases[] = {
      {"no class expected", objectRecord(PersistedObject::kClsid), {}, E_ACCESSDENIED},
      {"null object, no class expected", objectRecord(GUID_NULL), {}, E_ACCESSDENIED},
      {"another class than the expected one", objectRecord(other), expected, E_ACCESSDENIED},
      {"the expected class", objectRecord(PersistedObject::kClsid), expected, S_OK},
      {"null object, a class expected", objectRecord(GUID_NULL), expected, S_OK},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto stream = com::CreateMemoryStream(c.record);
    com::Variant back;
    // The list of classes is consulted even for a null object: GUID_NULL is refused with an empty
    // list and accepted once some class is expected, although the list doesn't contain it.
    EXPECT_EQ(DtmLib::ReadValueRecord(stream.get(), back.get(), c.classes), c.result);
  }

  // The store's Read: an object record in place of a value fails the read,
  // whatever class it names (here one that is not even registered).
  Bytes key = Cat({{0x08, 0x00, 0x04, 0, 0, 0}, Utf16z("K")});
  // Read names no classes to ReadValueRecord's check, so the record is refused even for the class
  // that other callers accept. The message speaks of an object in the wrong place, not of its
  // class.
  for (const CLSID& clsid : {PersistedObject::kClsid, other}) {
    DtmLogCapture log;
    auto stream = com::CreateMemoryStream(Cat({key, objectRecord(clsid)}));
    PersistManager store(stream.get());
    com::Variant value;
    EXPECT_EQ(ErrorOf([&] { store.Read(L"K", value.get()); }),
              "Read Failed: the value of K: it is an object, where a text or a number is kept");
    EXPECT_EQ(log.At("ERROR", "PersistManager::Read from stream failed for value").size(), 1u);
  }
}

}  // namespace
