// The fieldbus entries of the persisted data set and the bus-address
// application data.
#include <map>
#include <optional>

#include "CoreLib/DtmLib/OffLineDataSource.h"
#include "tests/CoreLib/FieldbusLib/fieldbusdtm/FieldbusDtmFixture.h"

namespace fieldbusdtm_test {
namespace {

// The order matters as much as the names. A stream record is read by position, so the helpers
// below that step through one ask for the entries in exactly this order, and the comparisons with
// `bag->Names()` fail on a missing, extra or moved entry. VfdTag has to stay last: the test of the
// shorter record stops at it and takes all the bytes before it as the older form.
const std::vector<std::wstring> kRecordKeys = {L"DtmDataStage", L"DtmStorageState", L"LanguageCode", L"NodeID",
                                               L"ThisNode",     L"LinkID",          L"SelectorID",   L"DeviceID",
                                               L"DeviceTag",    L"PdTag",           L"SlaveAddress", L"OffLineData",
                                               L"ChannelData",  L"VfdTag"};

// The numbers are negative or at the ends of the 16-bit range (-32768 and 32767), so a lost sign
// or a narrowed value shows up after a round trip. The PD tag carries a character outside ASCII
// for the same reason. Change a value here only together with ExpectMembersRestored, which repeats
// them as literals.
void FillMembers(TestFieldbusDtm& dtm) {
  dtm.NodeID() = -20;
  dtm.ThisNode() = -1;
  dtm.LinkID() = -32768;
  dtm.SelectorID() = 32767;
  dtm.SlaveAddress() = -17;
  dtm.DeviceID() = L"0011AB-Device";
  dtm.DeviceTag() = L"TT-101";
  dtm.PdTag() = L"PD tag \u00e9";
  dtm.VfdTag() = L"Other VFD";
  // The option chosen here also decides the channel count: the round-trip test expects two
  // channels after loading this text.
  dtm.ChannelData() = "[Modules]\nTemperatureInputs = SingleSensor\n";
}

// Uses EXPECT rather than ASSERT, so one run reports each member that differs instead of stopping
// at the first.
void ExpectMembersRestored(TestFieldbusDtm& dtm) {
  EXPECT_EQ(dtm.NodeID(), -20);
  EXPECT_EQ(dtm.ThisNode(), -1);
  EXPECT_EQ(dtm.LinkID(), -32768);
  EXPECT_EQ(dtm.SelectorID(), 32767);
  EXPECT_EQ(dtm.SlaveAddress(), -17);
  EXPECT_EQ(dtm.DeviceID(), L"0011AB-Device");
  EXPECT_EQ(dtm.DeviceTag(), L"TT-101");
  EXPECT_EQ(dtm.PdTag(), L"PD tag \u00e9");
  EXPECT_EQ(dtm.VfdTag(), L"Other VFD");
  EXPECT_EQ(dtm.ChannelData(), "[Modules]\nTemperatureInputs = SingleSensor\n");
}

TEST_F(FieldbusDtmTest, RecordRoundTripsThroughStreamAndPropertyBag) {
  // Both forms go through the same steps with new DTMs, stream and bag on each pass, so nothing
  // saved in the first pass can satisfy the second.
  for (bool useStream : {true, false}) {
    SCOPED_TRACE(useStream ? "stream" : "property bag");
    TestFieldbusDtm& source = CreateDtm();
    FillMembers(source);
    com::ComPtr<IStream> stream = com::CreateMemoryStream();
    com::ComPtr<com::MemoryPropertyBag> bag = com::MakeObject<com::MemoryPropertyBag>();
    {
      // The inner block ends the writing manager's life before the storage is read back through
      // another one.
      auto manager = useStream ? std::make_unique<DtmLib::PersistManager>(stream.get())
                               : std::make_unique<DtmLib::PersistManager>(bag.get(), nullptr);
      ASSERT_EQ(source.WriteToStream(*manager), S_OK);
    }
    if (!useStream) {
      EXPECT_EQ(bag->Names(), kRecordKeys);
      // Checks the stored types, not just the values: the 16-bit node number stays VT_I2, while
      // the language code is a 32-bit VT_I4.
      EXPECT_EQ(bag->Get(L"NodeID")->vt(), VT_I2);
      EXPECT_EQ(bag->Get(L"LanguageCode")->vt(), VT_I4);
      EXPECT_EQ(bag->Get(L"OffLineData")->vt(), VT_BSTR);
    }
    TestFieldbusDtm& target = CreateDtm();
    LONGLONG zero = 0;
    // Writing left the position at the end of the record, so the stream is rewound before it is
    // read. In the property bag pass the stream is empty and the seek has no effect.
    stream->Seek(zero, STREAM_SEEK_SET, nullptr);
    auto manager = useStream ? std::make_unique<DtmLib::PersistManager>(stream.get())
                             : std::make_unique<DtmLib::PersistManager>(bag.get(), nullptr);
    ASSERT_EQ(target.ReadFromStream(*manager), S_OK);
    ExpectMembersRestored(target);
    // The loaded channel configuration rebuilt the channels of its option.
    com::ComPtr<IFdtChannelCollection> channels;
    ASSERT_EQ(target.HandleGetChannelsCollection(channels.Out()), S_OK);
    // Starts at 0 so that a get_Count that fails without setting it cannot pass the comparison
    // with 2.
    LONG count = 0;
    channels->get_Count(&count);
    EXPECT_EQ(count, 2);
  }
}

TEST_F(FieldbusDtmTest, RecordWithoutOfflineDataSetKeepsEveryEntryInPlace) {
  TestFieldbusDtm& source = CreateDtm();
  FillMembers(source);
  // No offline data set: "OffLineData" is still written (empty), so the
  // stream, read by position, gives ChannelData its own value.
  source.SetOffLineDataStoreForTest(nullptr);
  com::ComPtr<com::MemoryPropertyBag> bag = com::MakeObject<com::MemoryPropertyBag>();
  com::ComPtr<IStream> stream = com::CreateMemoryStream();
  {
    DtmLib::PersistManager toBag(bag.get(), nullptr);
    ASSERT_EQ(source.WriteToStream(toBag), S_OK);
    DtmLib::PersistManager toStream(stream.get());
    ASSERT_EQ(source.WriteToStream(toStream), S_OK);
  }
  // Names and order must equal those of a full record, which shows that the missing data set did
  // not drop its entry and shift the ones after it.
  EXPECT_EQ(bag->Names(), kRecordKeys);
  EXPECT_EQ(com::BstrToWString(bag->Get(L"OffLineData")->raw().bstrVal), L"");
  // Read back by an instance without one either (one with a data set takes
  // no empty one: see FailedLoadLeavesTheInstanceAsItWas).
  TestFieldbusDtm& target = CreateDtm();
  target.SetOffLineDataStoreForTest(nullptr);
  LONGLONG zero = 0;
  stream->Seek(zero, STREAM_SEEK_SET, nullptr);
  DtmLib::PersistManager fromStream(stream.get());
  ASSERT_EQ(target.ReadFromStream(fromStream), S_OK);
  ExpectMembersRestored(target);
}

// Saves `source` as the frame does in either form: to a stream, then to a
// property bag.
void SaveRecordInBothForms(TestFieldbusDtm& source, IStream* stream, com::MemoryPropertyBag* bag) {
  DtmLib::PersistManager toStream(stream);
  // A failed ASSERT returns from this helper only, not from the test that called it. Callers
  // therefore wrap the call in ASSERT_NO_FATAL_FAILURE, which ends the test as well.
  ASSERT_EQ(source.WriteToStream(toStream), S_OK);
  DtmLib::PersistManager toBag(bag, nullptr);
  ASSERT_EQ(source.WriteToStream(toBag), S_OK);
}

// A record that ends after ChannelData (saved before the VFD tag was part of
// it) still loads, in both forms, and leaves the VFD tag as it was.
TEST_F(FieldbusDtmTest, RecordWithoutVfdTagLoadsAndKeepsTheTag) {
  TestFieldbusDtm& source = CreateDtm();
  FillMembers(source);
  com::ComPtr<IStream> stream = com::CreateMemoryStream();
  com::ComPtr<com::MemoryPropertyBag> bag = com::MakeObject<com::MemoryPropertyBag>();
  ASSERT_NO_FATAL_FAILURE(SaveRecordInBothForms(source, stream.get(), bag.get()));
  std::vector<BYTE> bytes;
  ASSERT_EQ(com::GetMemoryStreamBytes(stream.get(), &bytes), S_OK);
  std::size_t channelDataEnd = 0;
  {
    // Steps through a second stream made from the saved bytes to find where ChannelData ends. The
    // loop breaks before VfdTag is read, so the position then equals the length of a record
    // without that tag.
    auto reader = com::CreateMemoryStream(bytes);
    DtmLib::PersistManager store(reader.get());
    for (const std::wstring& key : kRecordKeys) {
      if (key == L"VfdTag") break;
      com::Variant value;
      store.Read(key.c_str(), value.get());
    }
    ULONGLONG position = 0;
    // Seeking by 0 from the current position moves nothing and only reports where the reader
    // stands.
    reader->Seek(0, STREAM_SEEK_CUR, &position);
    channelDataEnd = static_cast<std::size_t>(position);
  }
  // Makes sure that bytes follow ChannelData. Otherwise the cut below would remove nothing and the
  // test would load a full record.
  ASSERT_LT(channelDataEnd, bytes.size());
  com::ComPtr<com::MemoryPropertyBag> olderBag = com::MakeObject<com::MemoryPropertyBag>();
  for (const std::wstring& name : bag->Names()) {
    // The bag counterpart of the cut stream: every entry is copied except the VFD tag.
    if (name != L"VfdTag") olderBag->Write(name.c_str(), bag->Get(name)->get());
  }
  for (bool useStream : {true, false}) {
    SCOPED_TRACE(useStream ? "stream" : "property bag");
    TestFieldbusDtm& target = CreateDtm();
    // Differs from the "Other VFD" in the saved record, so the check below can tell a kept tag
    // from a loaded one.
    target.VfdTag() = L"Kept VFD";
    auto older = com::CreateMemoryStream(std::vector<BYTE>(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(channelDataEnd)));
    auto manager = useStream ? std::make_unique<DtmLib::PersistManager>(older.get())
                             : std::make_unique<DtmLib::PersistManager>(olderBag.get(), nullptr);
    ASSERT_EQ(target.ReadFromStream(*manager), S_OK);
    EXPECT_EQ(target.VfdTag(), L"Kept VFD");
    EXPECT_EQ(target.DeviceTag(), L"TT-101");
    EXPECT_EQ(target.ChannelData(), "[Modules]\nTemperatureInputs = SingleSensor\n");
  }
}

// The stream form with the value of one entry replaced.
std::vector<BYTE> StreamWith(const std::vector<BYTE>& bytes, const std::wstring& key, const com::Variant& value) {
  // Reads each entry in record order and writes it to a new stream, replacing the value under
  // `key` on the way. Rewriting the whole record lets the new value have another length or type,
  // as the entries after it simply move. A `key` that is not in kRecordKeys gives a copy with no
  // value replaced.
  auto reader = com::CreateMemoryStream(bytes);
  com::ComPtr<IStream> out = com::CreateMemoryStream();
  DtmLib::PersistManager from(reader.get());
  DtmLib::PersistManager to(out.get());
  for (const std::wstring& name : kRecordKeys) {
    com::Variant stored;
    from.Read(name.c_str(), stored.get());
    com::Variant written = name == key ? value : stored;
    to.Write(name.c_str(), written.get());
  }
  std::vector<BYTE> changed;
  // ASSERT cannot be used here, because it returns without a value and this function returns a
  // vector.
  EXPECT_EQ(com::GetMemoryStreamBytes(out.get(), &changed), S_OK);
  return changed;
}

// What a load may change: every persisted member, the base's entries and the
// offline data set.
struct PersistedState {
  SHORT nodeId, thisNode, linkId, selectorId, slaveAddress;
  std::wstring deviceId, deviceTag, pdTag, vfdTag, dataStage, storageState, offlineXml;
  std::string channelData;
  // The defaulted comparison covers each member, so a field added here is compared without further
  // code once StateOf fills it.
  bool operator==(const PersistedState&) const = default;
};

// The values are matched to the members of PersistedState by position. Keep both in the same
// order: two swapped values of the same type would still compile.
PersistedState StateOf(TestFieldbusDtm& dtm) {
  auto* offline = dynamic_cast<DtmLib::OffLineDataSource*>(dtm.GetOffLineDataStore());
  return {dtm.NodeID(),   dtm.ThisNode(),   dtm.LinkID(),    dtm.SelectorID(),
          dtm.SlaveAddress(), dtm.DeviceID(), dtm.DeviceTag(), dtm.PdTag(), dtm.VfdTag(),
          dtm.DataStage(), dtm.StorageState(), offline ? offline->GetXML() : L"<none>", dtm.ChannelData()};
}

// A load that fails at any entry, in either form, changes nothing: neither
// the entries before the failing one nor the offline data set.
TEST_F(FieldbusDtmTest, FailedLoadLeavesTheInstanceAsItWas) {
  TestFieldbusDtm& source = CreateDtm();
  FillMembers(source);
  source.DataStage() = L"validModified";
  auto* sourceOffline = dynamic_cast<DtmLib::OffLineDataSource*>(source.GetOffLineDataStore());
  ASSERT_NE(sourceOffline, nullptr);
  // Gives the source its own offline content, so a failed load that had already taken the data set
  // would show in the target's XML.
  ASSERT_EQ(sourceOffline->LoadXML(L"<configuration><dataSection><dataItem name=\"PV\">7</dataItem>"
                                   L"</dataSection></configuration>"),
            VARIANT_TRUE);
  com::ComPtr<IStream> stream = com::CreateMemoryStream();
  com::ComPtr<com::MemoryPropertyBag> bag = com::MakeObject<com::MemoryPropertyBag>();
  ASSERT_NO_FATAL_FAILURE(SaveRecordInBothForms(source, stream.get(), bag.get()));
  std::vector<BYTE> bytes;
  ASSERT_EQ(com::GetMemoryStreamBytes(stream.get(), &bytes), S_OK);
  // Where each entry of the stream ends.
  std::map<std::wstring, std::size_t> endOf;
  {
    auto reader = com::CreateMemoryStream(bytes);
    DtmLib::PersistManager store(reader.get());
    for (const std::wstring& key : kRecordKeys) {
      com::Variant value;
      store.Read(key.c_str(), value.get());
      ULONGLONG position = 0;
      // Records the position after each entry; the cuts below are measured from these ends.
      reader->Seek(0, STREAM_SEEK_CUR, &position);
      endOf[key] = static_cast<std::size_t>(position);
    }
  }
  // Keeps the first `size` bytes. For the cut inside the VFD tag's length, sizeof(u"Other VFD") is
  // 20: nine characters and the terminator at two bytes each. Going back 20 bytes from the entry's
  // end removes the text, and 2 more reach into the length before it.
  auto cut = [&](std::size_t size) { return std::vector<BYTE>(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(size)); };
  // Copies the saved bag with one entry changed. std::nullopt leaves the entry out, while a
  // default Variant keeps it present with type EMPTY, and the cases below need both.
  auto bagWith = [&](const wchar_t* key, std::optional<com::Variant> value) {
    com::ComPtr<com::MemoryPropertyBag> changed = com::MakeObject<com::MemoryPropertyBag>();
    for (const std::wstring& name : bag->Names()) {
      com::Variant stored = name == key ? value.value_or(com::Variant()) : *bag->Get(name);
      if (name == key && !value) continue;
      changed->Write(name.c_str(), stored.get());
    }
    return changed;
  };
  struct Case {
    const char* name;
    std::vector<BYTE> stream;                 // the stream form when not empty
    com::ComPtr<com::MemoryPropertyBag> bag;  // otherwise the bag form
  } cases[] = {
      {"stream cut after DeviceTag", cut(endOf[L"DeviceTag"]), nullptr},
      {"stream cut after OffLineData", cut(endOf[L"OffLineData"]), nullptr},
      {"stream cut inside ChannelData", cut(endOf[L"ChannelData"] - 3), nullptr},
      // The last entry came later into the record: absent it is an older
      // record, begun and cut short it is damaged.
      {"stream cut inside the VfdTag key", cut(endOf[L"ChannelData"] + 1), nullptr},
      {"stream cut inside the VfdTag value", cut(endOf[L"VfdTag"] - 3), nullptr},
      {"stream cut inside the VfdTag value's length", cut(endOf[L"VfdTag"] - sizeof(u"Other VFD") - 2), nullptr},
      {"bag without PdTag", {}, bagWith(L"PdTag", std::nullopt)},
      {"bag without ChannelData", {}, bagWith(L"ChannelData", std::nullopt)},
      {"bag with a SlaveAddress that is no number", {}, bagWith(L"SlaveAddress", com::Variant::Str(L"twenty"))},
      // An empty data set is none: taken, it would leave the template in its place.
      {"bag with an empty OffLineData", {}, bagWith(L"OffLineData", com::Variant::Str(L""))},
      {"bag with an OffLineData of blanks", {}, bagWith(L"OffLineData", com::Variant::Str(L" \r\n "))},
      {"bag with an OffLineData typed EMPTY", {}, bagWith(L"OffLineData", com::Variant())},
      {"bag with an OffLineData typed NULL", {}, bagWith(L"OffLineData", com::Variant::Null())},
      {"stream with an empty OffLineData", StreamWith(bytes, L"OffLineData", com::Variant::Str(L"")), nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestFieldbusDtm& target = CreateDtm();
    // Taken from the new target before the load, because each failing case must leave exactly this
    // state behind.
    const PersistedState before = StateOf(target);
    auto input = com::CreateMemoryStream(c.stream);
    auto manager = c.bag ? std::make_unique<DtmLib::PersistManager>(c.bag.get(), nullptr)
                         : std::make_unique<DtmLib::PersistManager>(input.get());
    // A damaged record is reported by an exception, not by a failure code in the return value.
    EXPECT_THROW(target.ReadFromStream(*manager), std::exception);
    EXPECT_TRUE(StateOf(target) == before);
    EXPECT_EQ(target.DeviceTag(), before.deviceTag);
    // Compares with a literal as well, so the check does not rest on the snapshot alone.
    EXPECT_EQ(target.PdTag(), L"Corvane VarnFF DTM");
  }

  // The whole data set then loads and takes every entry.
  TestFieldbusDtm& target = CreateDtm();
  DtmLib::PersistManager fromBag(bag.get(), nullptr);
  ASSERT_EQ(target.ReadFromStream(fromBag), S_OK);
  ExpectMembersRestored(target);
  EXPECT_EQ(target.DataStage(), L"validModified");
  // Goes beyond ExpectMembersRestored: the storage state and the offline XML must match the source
  // too.
  EXPECT_TRUE(StateOf(target) == StateOf(source));
}

TEST_F(FieldbusDtmTest, BusAddressApplicationData) {
  TestFieldbusDtm& dtm = CreateDtm();
  struct Case {
    const wchar_t* key;
    // The type given may differ from the type answered: PARAM_LINK_ID is set as the text "12" and
    // comes back as VT_I4.
    com::Variant input;
    VARTYPE answerType;
    const wchar_t* answerText;
  };
  const Case cases[] = {
      {L"PARAM_LINK_ID", com::Variant::Str(L"12"), VT_I4, L"12"},
      {L"PARAM_SELECTOR", com::Variant::I4(-3), VT_I4, L"-3"},
      {L"PARAM_VFD_TAG", com::Variant::Str(L"VFD 2"), VT_BSTR, L"VFD 2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(platform::Narrow(c.key));
    com::Variant in = c.input;
    // Set to the opposite of the expected answer before each call, so a handler that leaves the
    // flag untouched fails the check.
    VARIANT_BOOL handled = VARIANT_FALSE;
    ASSERT_EQ(dtm.HandleSetApplicationData(c.key, in.get(), &handled), S_OK);
    EXPECT_EQ(handled, VARIANT_TRUE);
    com::Variant out;
    handled = VARIANT_FALSE;
    ASSERT_EQ(dtm.HandleGetApplicationData(c.key, out.get(), &handled), S_OK);
    EXPECT_EQ(handled, VARIANT_TRUE);
    EXPECT_EQ(out.vt(), c.answerType);
    // Converts the answer to text so that one comparison serves numbers and strings. It has to
    // follow the type check, since it changes the variant's type.
    ASSERT_EQ(out.ChangeType(VT_BSTR), S_OK);
    EXPECT_EQ(com::BstrToWString(out.raw().bstrVal), c.answerText);
  }
  // A value that is no 16-bit number leaves the member as it was and is
  // answered as not stored.
  com::Variant tooBig = com::Variant::I4(70000);
  VARIANT_BOOL handled = VARIANT_TRUE;
  // The call still returns S_OK for 70000, which is above the 16-bit maximum of 32767; only the
  // flag tells that the value was refused.
  ASSERT_EQ(dtm.HandleSetApplicationData(L"PARAM_LINK_ID", tooBig.get(), &handled), S_OK);
  EXPECT_EQ(handled, VARIANT_FALSE);
  // The 12 was stored by the first row of the loop above, as the -3 checked for the selector was
  // by the second, so these checks depend on the same DTM being used throughout.
  EXPECT_EQ(dtm.LinkID(), 12);
  com::Variant notANumber = com::Variant::Str(L"link");
  handled = VARIANT_TRUE;
  ASSERT_EQ(dtm.HandleSetApplicationData(L"PARAM_SELECTOR", notANumber.get(), &handled), S_OK);
  EXPECT_EQ(handled, VARIANT_FALSE);
  EXPECT_EQ(dtm.SelectorID(), -3);
  EXPECT_EQ(dtm.StorageState(), L"transient");
}

}  // namespace
}  // namespace fieldbusdtm_test
