// Channels from the channel configuration, channel documents, and the DTM
// parameter document.
#include "tests/CoreLib/FieldbusLib/fieldbusdtm/FieldbusDtmFixture.h"
#include "CoreLib/FieldbusLib/ChannelIni.h"

namespace fieldbusdtm_test {
namespace {

using FieldbusLib::ChannelIni;

// Fetches one channel's document. It uses EXPECT because ASSERT cannot be used in a function that
// returns a value; after a failed call the caller gets whatever xml holds.
std::wstring ChannelDocument(TestFieldbusDtm& dtm, const std::wstring& id, const std::wstring& protocol) {
  com::Bstr xml;
  EXPECT_EQ(dtm.HandleGetChannelData(com::Bstr(L"path").get(), com::Bstr(id).get(), com::Bstr(protocol).get(),
                                     xml.Out()),
            S_OK);
  return xml.str();
}

TEST_F(FieldbusDtmTest, DefaultConfigurationGivesChannelsWithBitPositions) {
  TestFieldbusDtm& dtm = CreateDtm();
  ASSERT_EQ(dtm.HandleInitializeChannel(DtmLib::ChannelInitializeNew), 0);
  ChannelIni ini;
  ASSERT_TRUE(ini.Load(dtm.ChannelData()));
  // Four input channels of 5 bytes each: the input bit offset runs across them.
  const std::vector<std::wstring> ids = {L"TemperatureInputs\\PV_SENSOR_1", L"TemperatureInputs\\PV_SENSOR_2",
                                         L"TemperatureInputs\\PV_DIFFERENTIAL", L"TemperatureInputs\\PV_TERMINAL"};
  // Whole lists are compared, so the order counts, with Modules first and then the channels, and
  // an extra section fails too.
  std::vector<std::wstring> expectedSections = {L"Modules"};
  expectedSections.insert(expectedSections.end(), ids.begin(), ids.end());
  EXPECT_EQ(ini.Sections(), expectedSections);
  for (size_t i = 0; i < ids.size(); ++i) {
    SCOPED_TRACE(platform::Narrow(ids[i]));
    // Five bytes are 40 bits, so the positions are 0, 40, 80 and 120. The third channel, i = 2,
    // has bitPosition 80, channelNumber 2 and index 3, since index counts from 1. The fallback -1
    // makes a missing key fail even where 0 is expected.
    EXPECT_EQ(ini.GetLong(ids[i], L"bitPosition", -1), static_cast<long>(40 * i));
    EXPECT_EQ(ini.GetLong(ids[i], L"channelNumber", -1), static_cast<long>(i));
    EXPECT_EQ(ini.GetLong(ids[i], L"index", -1), static_cast<long>(i + 1));
    EXPECT_EQ(ini.GetText(ids[i], L"dataType", L""), L"float");
    EXPECT_EQ(ini.GetText(ids[i], L"protected", L""), L"false");
  }
  // The channels are listed in the collection the frame gets, by identifier and position.
  com::ComPtr<IFdtChannelCollection> channels;
  ASSERT_EQ(dtm.HandleGetChannelsCollection(channels.Out()), S_OK);
  LONG count = 0;
  channels->get_Count(&count);
  EXPECT_EQ(count, 4);
  com::ComPtr<IFdtChannel> channel;
  ASSERT_EQ(channels->get_Item(com::Variant::Str(ids[1]).raw(), channel.Out()), S_OK);
  com::Bstr xml;
  ASSERT_EQ(channel->GetChannelParameters(com::Bstr(L"").get(), xml.Out()), S_OK);
  EXPECT_NE(xml.str().find(ids[1]), std::wstring::npos);
  // A second creation replaces the channels instead of adding to them.
  dtm.HandleInitializeChannel(DtmLib::ChannelInitializeNew);
  // channels is still the collection fetched before the second creation. Had its four entries been
  // kept and four more added, it would count 8.
  channels->get_Count(&count);
  EXPECT_EQ(count, 4);
}

TEST_F(FieldbusDtmTest, ChannelOffsetsRunPerDirectionAndMissingFileGivesNoChannels) {
  TestFieldbusDtm& dtm = CreateDtm();
  // Replaces the default configuration in the test's data folder. This has to happen before
  // HandleInitializeChannel, which builds the channels from it.
  WriteDataFile("DefaultChannelConfiguration.ini", "[Modules]\nUnknownModule = X\nTemperatureInputs = SingleSensor\n");
  dtm.HandleInitializeChannel(DtmLib::ChannelInitializeNew);
  ChannelIni ini;
  ini.Load(dtm.ChannelData());
  EXPECT_EQ(ini.GetText(L"Modules", L"UnknownModule", L""), L"X");
  // One channel of 40 bits lies before PV_TERMINAL, so it starts at bit 40 as channel number 1.
  // The unknown module stays listed under Modules but takes up no bits.
  EXPECT_EQ(ini.GetLong(L"TemperatureInputs\\PV_TERMINAL", L"bitPosition", -1), 40);
  EXPECT_EQ(ini.GetLong(L"TemperatureInputs\\PV_TERMINAL", L"channelNumber", -1), 1);

  TestFieldbusDtm& bare = CreateDtm();
  // Removing the file after CreateDtm is early enough, because the channels are not built until
  // HandleInitializeChannel. A missing file is no error: the call returns 0 and leaves both the
  // channel text and the collection empty.
  std::filesystem::remove(folder_ / "data" / "DefaultChannelConfiguration.ini");
  EXPECT_EQ(bare.HandleInitializeChannel(DtmLib::ChannelInitializeNew), 0);
  EXPECT_TRUE(bare.ChannelData().empty());
  com::ComPtr<IFdtChannelCollection> channels;
  ASSERT_EQ(bare.HandleGetChannelsCollection(channels.Out()), S_OK);
  // Starts at -1 so that a count that was never written is not taken for the expected 0.
  LONG count = -1;
  channels->get_Count(&count);
  EXPECT_EQ(count, 0);
}

TEST_F(FieldbusDtmTest, ChannelDocumentByProtocolAndFrameRelease) {
  TestFieldbusDtm& dtm = CreateDtm();
  dtm.HandleInitializeChannel(DtmLib::ChannelInitializeNew);
  const std::wstring id = L"TemperatureInputs\\PV_SENSOR_1";
  // mustHold and mustLack are pieces of text that tell the document forms apart, so each row shows
  // both that the right form came and that the other did not.
  struct Case {
    const char* name;
    SHORT release;
    std::wstring protocol;
    std::wstring mustHold;
    std::wstring mustLack;
  };
  const Case cases[] = {
      {"FF, FDT 1.2 frame", 0, FieldbusLib::kFfH1ProtocolId, L"ParameterAddress", L"FDT_FoundationFieldbus"},
      {"FF, later frame", 1, FieldbusLib::kFfH1ProtocolId, L"FDT_FoundationFieldbus", L"FDTBasicChannel"},
      {"other protocol", 1, L"00000000-0000-0000-0000-000000000001", L"FDTBasicChannel", L"FDT_FoundationFieldbus"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The release changes between requests on the same DTM, so the form has to be chosen when the
    // document is asked for, not when the channels are created.
    dtm.FrameRelease() = c.release;
    const std::wstring xml = ChannelDocument(dtm, id, c.protocol);
    EXPECT_NE(xml.find(c.mustHold), std::wstring::npos) << platform::Narrow(xml);
    EXPECT_EQ(xml.find(c.mustLack), std::wstring::npos) << platform::Narrow(xml);
    EXPECT_NE(xml.find(id), std::wstring::npos);
  }
}

TEST_F(FieldbusDtmTest, ProtectedFlagIsStoredAndSurvivesSaveAndLoad) {
  TestFieldbusDtm& dtm = CreateDtm();
  dtm.HandleInitializeChannel(DtmLib::ChannelInitializeNew);
  const std::wstring id = L"TemperatureInputs\\PV_SENSOR_2";
  std::wstring document = ChannelDocument(dtm, id, FieldbusLib::kFfH1ProtocolId);
  const size_t at = document.find(L"protectedByChannelAssignment=");
  ASSERT_NE(at, std::wstring::npos) << platform::Narrow(document);
  // Steps over the attribute name, the equals sign and the opening quote, so valueAt is the first
  // character of the value. The quote is read from the document, which makes single and double
  // quotes both work, and everything up to the closing one is replaced, whatever its length.
  const size_t valueAt = at + std::wstring(L"protectedByChannelAssignment=").size() + 1;
  const wchar_t quote = document[valueAt - 1];
  document.replace(valueAt, document.find(quote, valueAt) - valueAt, L"1");

  // Refused for a protocol the DTM does not support: nothing changes.
  VARIANT_BOOL result = VARIANT_TRUE;
  // result starts as VARIANT_TRUE, so the refusal has to write VARIANT_FALSE itself.
  dtm.HandleSetChannelData(nullptr, com::Bstr(id).get(), com::Bstr(L"other").get(), com::Bstr(document).get(),
                           &result);
  EXPECT_EQ(result, VARIANT_FALSE);
  // Copied after the refused call, so the difference checked below comes from the accepted call
  // alone.
  const std::string before = dtm.ChannelData();

  ASSERT_EQ(dtm.HandleSetChannelData(nullptr, com::Bstr(id).get(), com::Bstr(FieldbusLib::kFfH1ProtocolId).get(),
                                     com::Bstr(document).get(), &result),
            S_OK);
  EXPECT_EQ(result, VARIANT_TRUE);
  EXPECT_NE(dtm.ChannelData(), before);

  com::ComPtr<IStream> stream = com::CreateMemoryStream();
  {
    // The inner block ends the writing manager before the stream is rewound and handed to a second
    // manager for reading.
    DtmLib::PersistManager manager(stream.get());
    dtm.WriteToStream(manager);
  }
  // This DTM never gets HandleInitializeChannel, so its channels can only come from the stream.
  TestFieldbusDtm& loaded = CreateDtm();
  LONGLONG zero = 0;
  // Writing leaves the position at the end of the stream. Without going back to the start, the
  // load would find nothing to read.
  stream->Seek(zero, STREAM_SEEK_SET, nullptr);
  DtmLib::PersistManager manager(stream.get());
  ASSERT_EQ(loaded.ReadFromStream(manager), S_OK);
  ChannelIni ini;
  ini.Load(loaded.ChannelData());
  // Each fallback is the opposite of the expected value, so a missing key fails. The second check
  // shows that the neighbouring channel was not flagged as well.
  EXPECT_TRUE(ini.GetBool(id, L"protected", false));
  EXPECT_FALSE(ini.GetBool(L"TemperatureInputs\\PV_SENSOR_1", L"protected", true));
  const std::wstring reloaded = ChannelDocument(loaded, id, FieldbusLib::kFfH1ProtocolId);
  // The flag may be written as 1 or as True, and either counts as set.
  const bool flagged = reloaded.find(L"protectedByChannelAssignment=\"1\"") != std::wstring::npos ||
                       reloaded.find(L"protectedByChannelAssignment=\"True\"") != std::wstring::npos;
  EXPECT_TRUE(flagged) << platform::Narrow(reloaded);
}

TEST_F(FieldbusDtmTest, ParameterDocumentCarriesAddressChannelsAndVariables) {
  TestFieldbusDtm& dtm = CreateDtm();
  dtm.HandleInitializeChannel(DtmLib::ChannelInitializeNew);
  // With ThisNode at 0 and NodeID at 20, building the document also sets the slave address to 20,
  // which is checked below.
  dtm.ThisNode() = 0;
  dtm.NodeID() = 20;
  dtm.LinkID() = 7;
  for (SHORT release : {SHORT{0}, SHORT{1}}) {
    SCOPED_TRACE(release);
    dtm.FrameRelease() = release;
    com::Bstr xml;
    ASSERT_EQ(dtm.HandleGetParameter(nullptr, xml.Out()), S_OK);
    const std::wstring text = xml.str();
    EXPECT_NE(text.find(L"20"), std::wstring::npos);
    EXPECT_EQ(dtm.SlaveAddress(), 20);
    size_t references = 0;
    // The blank after the name restricts the count to opening tags with attributes. Closing tags
    // and a longer name such as ChannelReferences do not match.
    for (size_t at = text.find(L"ChannelReference "); at != std::wstring::npos;
         at = text.find(L"ChannelReference ", at + 1))
      ++references;
    EXPECT_EQ(references, 4u) << platform::Narrow(text);
    // Modules is a section of the channel text like the others, but it is not a channel and must
    // not be referenced as one.
    EXPECT_EQ(text.find(L"idref=\"Modules\""), std::wstring::npos);
    // Process values are expected in the later frame's document and must be absent for release 0.
    EXPECT_EQ(text.find(L"processValue") != std::wstring::npos, release != 0);
  }
}

// From FDT 1.2.1 on the document reports the DTM's modified-in-device flag
// (set by single-device writes, cleared by up- and download).
TEST_F(FieldbusDtmTest, ParameterDocumentReportsTheModifiedInDeviceFlag) {
  TestFieldbusDtm& dtm = CreateDtm();
  dtm.HandleInitializeChannel(DtmLib::ChannelInitializeNew);
  dtm.FrameRelease() = 1;
  // Set first and cleared afterwards on the same DTM, so a flag that sticks would show in the
  // second round.
  for (VARIANT_BOOL modified : {VARIANT_TRUE, VARIANT_FALSE}) {
    SCOPED_TRACE(modified);
    dtm.SetModifiedInDevice(modified);
    com::Bstr xml;
    ASSERT_EQ(dtm.HandleGetParameter(nullptr, xml.Out()), S_OK);
    // The document writes the flag as 1 or 0, although VARIANT_TRUE itself is -1.
    const std::wstring expected = modified ? L"modifiedInDevice=\"1\"" : L"modifiedInDevice=\"0\"";
    EXPECT_NE(xml.str().find(expected), std::wstring::npos) << platform::Narrow(xml.str());
  }
}

TEST_F(FieldbusDtmTest, SetParametersTakesAddressMarksModifiedAndRequestsSave) {
  TestFieldbusDtm& dtm = CreateDtm();
  dtm.HandleInitializeChannel(DtmLib::ChannelInitializeNew);
  dtm.FrameRelease() = 1;
  dtm.NodeID() = 0;
  dtm.ThisNode() = 0;
  // With both node members at 0, the address in the document comes from here. The target starts
  // without it, so the 17 it ends up with was read from the document.
  dtm.SlaveAddress() = 17;
  com::Bstr xml;
  ASSERT_EQ(dtm.HandleGetParameter(nullptr, xml.Out()), S_OK);
  // The document as the frame hands it back, from a fresh instance.
  TestFieldbusDtm& target = CreateDtm();
  target.FrameRelease() = 1;
  // Set to persistent so that the change to transient is visible.
  target.StorageState() = L"persistent";
  VARIANT_BOOL result = VARIANT_FALSE;
  ASSERT_EQ(target.HandleSetParameter(nullptr, xml.get(), &result), S_OK);
  EXPECT_EQ(result, VARIANT_TRUE);
  EXPECT_EQ(target.NodeID(), 17);
  EXPECT_EQ(target.ThisNode(), 17);
  EXPECT_EQ(target.StorageState(), L"transient");
  EXPECT_EQ(target.DataStage(), L"validModified");
  // Both DTMs share this frame, so exactly one request also means that reading the document from
  // the first DTM asked for no save.
  EXPECT_EQ(frame_->saveRequests, 1);
  ASSERT_EQ(frame_->parameterDocuments.size(), 1u);

  // A document that does not parse leaves the bus address as it was.
  ASSERT_EQ(target.HandleSetParameter(nullptr, com::Bstr(L"<broken").get(), &result), S_OK);
  // The call returns S_OK even for the broken text, so the return code does not reveal the
  // failure. What counts is that the address stays 17 and does not fall back to 0.
  EXPECT_EQ(target.NodeID(), 17);
  EXPECT_EQ(target.ThisNode(), 17);
}

}  // namespace
}  // namespace fieldbusdtm_test
