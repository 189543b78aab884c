// Single-device data access through the frame against the simulated
// transmitter: the frame asks the device's own DTM for its item list, reads
// and writes items by number, and receives every answer through its
// single-device events with the invoke id of its request.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "frame/core/Connection.h"
#include "frame/core/FrameEvents.h"
#include "frame/sim/FmsError.h"
#include "frame/sim/ParameterTable.h"
#include "frame/sim/Transmitter.h"
#include "platform/fdt/Dtm.h"
#include "platform/log.h"
#include "platform/win/clock.h"
#include "platform/win/module.h"
#include "tests/frame/core/FrameCoreFixture.h"
#include "tests/support/EditedData.h"

namespace {

using frame::FrameEventKind;
using frame_test::CommandResult;
using frame_test::RunCommand;
using Attributes = std::map<std::wstring, std::wstring>;

constexpr std::chrono::seconds kAnswerBound{60};
constexpr const wchar_t* kRoot =
    L"<FDT xmlns=\"x-schema:DTMItemListSchema.xml\" xmlns:fdt=\"x-schema:FDTDataTypesSchema.xml\">";

frame::sim::ParameterTable Table() {
  std::wstring error;
  auto table = frame::sim::ParameterTable::Load(
      platform::Widen(DTM_SOURCE_DIR "/data/" + platform::Narrow(frame::sim::ParameterTable::DefaultFileName())),
      &error);
  if (!table) throw std::runtime_error(platform::Narrow(error));
  return std::move(*table);
}

// The attributes of every element `tag` of an answer, in document order.
std::vector<Attributes> ElementsOf(const std::wstring& xml, const std::wstring& tag) {
  std::vector<Attributes> out;
  const std::wregex element(L"<" + tag + L"( [^>]*)?/?>");
  const std::wregex attribute(L"([A-Za-z:]+)=\"([^\"]*)\"");
  for (std::wsregex_iterator it(xml.begin(), xml.end(), element), end; it != end; ++it) {
    Attributes attributes;
    const std::wstring text = (*it)[1].str();
    for (std::wsregex_iterator a(text.begin(), text.end(), attribute); a != end; ++a) attributes[(*a)[1]] = (*a)[2];
    out.push_back(std::move(attributes));
  }
  return out;
}

// One answered item of a read or write answer: its quality and either its
// value or its error (description or communication error and tag).
struct AnsweredItem {
  std::wstring quality;
  std::wstring value;
  std::wstring error;
  std::wstring tag;
  std::wstring time;
};

std::map<std::wstring, AnsweredItem> AnsweredItems(const std::wstring& xml) {
  std::map<std::wstring, AnsweredItem> items;
  const std::wregex item(L"<DtmItem fdt:id=\"(-?[0-9]+)\">(.*?)</DtmItem>");
  for (std::wsregex_iterator it(xml.begin(), xml.end(), item), end; it != end; ++it) {
    const std::wstring body = (*it)[2].str();
    AnsweredItem answered;
    auto first = [&](const std::wstring& tag, const std::wstring& name) {
      std::vector<Attributes> found = ElementsOf(body, tag);
      return found.empty() ? std::wstring(L"(none)") : found[0][name];
    };
    answered.quality = first(L"Quality", L"qualityBits");
    answered.time = first(L"TimeStamp", L"fdt:time");
    answered.value = first(L"fdt:NumberData", L"number");
    answered.error = first(L"ItemErrorDescription", L"itemErrorDescription");
    if (answered.error == L"(none)") answered.error = first(L"fdt:CommunicationError", L"communicationError");
    answered.tag = first(L"fdt:CommunicationError", L"tag");
    items[(*it)[1].str()] = answered;
  }
  return items;
}

std::wstring Trimmed(std::wstring text) {
  while (!text.empty() && (text.back() == L' ' || text.back() == L'\0')) text.pop_back();
  return text;
}

std::wstring Selection(const std::vector<int>& ids) {
  std::wstring xml = std::wstring(kRoot) + L"<DtmItemSelectionList>";
  for (int id : ids) xml += L"<DtmItemSelection fdt:id=\"" + std::to_wstring(id) + L"\"/>";
  return xml + L"</DtmItemSelectionList></FDT>";
}

struct WriteItem {
  int id;
  const wchar_t* kind;  // "NumberData number" or "StringData string"
  const wchar_t* dataType;
  std::wstring value;
};

std::wstring WriteList(const std::vector<WriteItem>& items) {
  std::wstring xml = std::wstring(kRoot) + L"<DtmItemList>";
  for (const WriteItem& item : items) {
    const std::wstring kind = item.kind;
    const std::wstring element = kind.substr(0, kind.find(L' '));
    const std::wstring attribute = kind.substr(kind.find(L' ') + 1);
    xml += L"<DtmItem fdt:id=\"" + std::to_wstring(item.id) + L"\"><TimeStamp/><Quality/><fdt:Variant dataType=\"" +
           item.dataType + L"\"><fdt:" + element + L" " + attribute + L"=\"" + item.value +
           L"\"/></fdt:Variant></DtmItem>";
  }
  return xml + L"</DtmItemList></FDT>";
}

class SingleDeviceTest : public frame_test::FrameFolderTest {
 protected:
  void SetUp() override {
    FrameFolderTest::SetUp();
    if (!std::filesystem::exists(std::filesystem::path(platform::GetProgramFolder()) / "libDTMVarn.so"))
      GTEST_SKIP() << "libDTMVarn.so is not in the program folder";
    CommandResult registered =
        RunCommand({"register", "--data", DataFolder(), "--no-log", "--log-dir", (folder_ / "log").string()});
    ASSERT_EQ(registered.code, 0) << registered.out << registered.err;
    frame::FrameOptions options;
    options.schemaFolder = platform::Widen(DTM_SOURCE_DIR "/data/schemas");
    frame_ = std::make_unique<frame::Frame>(options);
    table_ = std::make_unique<frame::sim::ParameterTable>(Table());
    transmitter_ = std::make_shared<frame::sim::Transmitter>(*table_);
    std::string error;
    instance_ = frame_->CreateNew(frame::kDefaultDtmProgId, frame_->NewSystemTag(), frame::PersistenceKind::Stream,
                                  &error);
    ASSERT_NE(instance_, nullptr) << error;
    access_ = instance_->As<IDtmSingleDeviceDataAccess>();
    ASSERT_TRUE(access_);
    connection_ = std::make_unique<frame::DeviceConnection>(*frame_, *instance_, transmitter_);
  }
  void TearDown() override {
    if (frame_) {
      std::string error;
      connection_.reset();
      access_.Reset();
      EXPECT_TRUE(frame_->ReleaseAll(&error)) << error;
      frame_.reset();
    }
    FrameFolderTest::TearDown();
  }

  // The data folder the DTM is installed with.
  virtual std::string DataFolder() { return DTM_SOURCE_DIR "/data"; }

  void Connect() {
    std::string error;
    ASSERT_TRUE(connection_->Connect(std::chrono::seconds(30), &error)) << error;
  }

  frame::FrameEventLog& Events() { return frame_->Container().Events(); }
  std::wstring Tag() const { return instance_->SystemTag(); }

  // Waits (serving the frame's thread) for the answer of `kind` to `invokeId`.
  std::wstring Answer(FrameEventKind kind, const std::wstring& invokeId) {
    const bool answered = frame_->PumpUntil([&] { return !Events().Of(kind, invokeId).empty(); }, kAnswerBound);
    EXPECT_TRUE(answered) << "no " << frame::FrameEventName(kind) << " for " << platform::Narrow(invokeId);
    std::vector<frame::FrameEvent> events = Events().Of(kind, invokeId);
    return events.empty() ? std::wstring() : events.back().text;
  }

  bool Read(const std::wstring& invokeId, const std::wstring& selection) {
    VARIANT_BOOL accepted = VARIANT_FALSE;
    EXPECT_EQ(access_->ReadRequest(com::Bstr(invokeId).get(), com::Bstr(selection).get(), &accepted), S_OK);
    return accepted == VARIANT_TRUE;
  }
  bool Write(const std::wstring& invokeId, const std::wstring& itemList) {
    VARIANT_BOOL accepted = VARIANT_FALSE;
    EXPECT_EQ(access_->WriteRequest(com::Bstr(invokeId).get(), com::Bstr(itemList).get(), &accepted), S_OK);
    return accepted == VARIANT_TRUE;
  }
  bool Cancel(const std::wstring& invokeId) {
    VARIANT_BOOL cancelled = VARIANT_FALSE;
    EXPECT_EQ(access_->CancelRequest(com::Bstr(invokeId).get(), &cancelled), S_OK);
    return cancelled == VARIANT_TRUE;
  }
  std::wstring DeviceText(const wchar_t* item) {
    std::optional<frame::sim::Bytes> bytes = transmitter_->ItemBytes(item);
    return bytes ? Trimmed(std::wstring(bytes->begin(), bytes->end())) : L"(no such item)";
  }

  com::ScopedCoInit coInit_;
  std::unique_ptr<frame::Frame> frame_;
  std::unique_ptr<frame::sim::ParameterTable> table_;
  std::shared_ptr<frame::sim::Transmitter> transmitter_;
  frame::DtmInstance* instance_ = nullptr;
  com::ComPtr<IDtmSingleDeviceDataAccess> access_;
  std::unique_ptr<frame::DeviceConnection> connection_;
};

TEST_F(SingleDeviceTest, ItemListPublishesEveryDefinedItemWithItsAccess) {
  VARIANT_BOOL accepted = VARIANT_FALSE;
  ASSERT_EQ(access_->ItemListRequest(com::Bstr(L"list-1").get(), &accepted), S_OK);
  EXPECT_EQ(accepted, VARIANT_TRUE);
  // Built from the configuration alone: answered without a connection.
  const std::wstring answer = Answer(FrameEventKind::ItemListResponse, L"list-1");
  const std::vector<Attributes> infos = ElementsOf(answer, L"DtmItemInfo");
  const std::vector<Attributes> semantics = ElementsOf(answer, L"fdt:SemanticInformation");
  const std::vector<Attributes> kinds = ElementsOf(answer, L"ItemKind");
  ASSERT_EQ(infos.size(), semantics.size());
  ASSERT_EQ(infos.size(), kinds.size());

  struct Case {
    const wchar_t* id;
    const wchar_t* name;
    const wchar_t* writeAccess;  // 0 for items published read-only
  };
  const Case cases[] = {
      {L"1", L"tb1_primary_value_1_value", L"0"}, {L"7", L"tb1_sensor_type_1", L"1"},
      {L"11", L"rb_tag_desc", L"1"},             {L"12", L"rb_mode_blk_actual", L"0"},
      {L"15", L"rb_manufac_id", L"0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(platform::Narrow(c.name));
    std::size_t at = infos.size();
    for (std::size_t i = 0; i < infos.size(); ++i)
      if (infos[i].at(L"fdt:id") == c.id) at = i;
    ASSERT_LT(at, infos.size());
    const Attributes& info = infos[at];
    EXPECT_EQ(info.at(L"fdt:name"), c.name);
    EXPECT_EQ(info.at(L"itemType"), L"specific");
    EXPECT_EQ(info.at(L"fdt:readAccess"), L"1");
    EXPECT_EQ(info.at(L"fdt:writeAccess"), c.writeAccess);
    EXPECT_FALSE(info.at(L"fdt:dataType").empty());
    EXPECT_EQ(semantics[at].at(L"applicationDomain"), L"DTMMaster");
    EXPECT_EQ(semantics[at].at(L"semanticId"), c.name);
    EXPECT_EQ(kinds[at].at(L"itemKind"), L"diagnostic");
  }
  // In configuration order.
  for (std::size_t i = 1; i < infos.size(); ++i)
    EXPECT_LT(std::stoi(infos[i - 1].at(L"fdt:id")), std::stoi(infos[i].at(L"fdt:id")));
  // The item list cannot be cancelled: nothing is kept under its invoke id.
  EXPECT_FALSE(Cancel(L"list-1"));
}

TEST_F(SingleDeviceTest, ReadAnswersTheDeviceValuesOfTheKnownNumbers) {
  Connect();
  std::wstring error;
  ASSERT_TRUE(transmitter_->SetItem(L"rb_tag_desc", L"SDDA read", &error)) << platform::Narrow(error);
  ASSERT_TRUE(Read(L"read-1", Selection({11, 99, 15})));
  const std::wstring answer = Answer(FrameEventKind::ReadResponse, L"read-1");
  std::map<std::wstring, AnsweredItem> items = AnsweredItems(answer);
  EXPECT_FALSE(items.contains(L"99")) << platform::Narrow(answer);
  ASSERT_TRUE(items.contains(L"11")) << platform::Narrow(answer);
  ASSERT_TRUE(items.contains(L"15")) << platform::Narrow(answer);
  EXPECT_EQ(items[L"11"].quality, L"good");
  EXPECT_EQ(Trimmed(items[L"11"].value), L"SDDA read");
  EXPECT_EQ(items[L"15"].quality, L"good");
  EXPECT_EQ(items[L"15"].value, std::to_wstring(table_->Identity().manufacturerId));
  EXPECT_EQ(items[L"15"].time.size(), 19u);
  // A read the device refuses answers that item alone as invalid (an item
  // the DTM has not read before, so that it asks the device).
  const frame::sim::ItemSpec* sensor = table_->Item(L"tb1_sensor_type_2");
  ASSERT_NE(sensor, nullptr);
  transmitter_->InjectError(sensor->index, frame::sim::fms::ObjectAccessDenied());
  ASSERT_TRUE(Read(L"read-2", Selection({8, 15})));
  items = AnsweredItems(Answer(FrameEventKind::ReadResponse, L"read-2"));
  transmitter_->ClearObjectFaults();
  EXPECT_EQ(items[L"8"].quality, L"bad");
  EXPECT_EQ(items[L"8"].error, L"invalidValue");
  EXPECT_EQ(items[L"15"].quality, L"good");
}

TEST_F(SingleDeviceTest, ReadThatCannotBeTakenApartIsAnsweredEmpty) {
  Connect();
  const std::wstring cases[] = {
      L"not a document",
      std::wstring(kRoot) + L"<DtmItemList/></FDT>",  // no selection list
      std::wstring(kRoot) + L"<DtmItemSelectionList/></FDT>",  // a selection of nothing
  };
  int n = 0;
  for (const std::wstring& request : cases) {
    const std::wstring id = L"bad-read-" + std::to_wstring(++n);
    SCOPED_TRACE(platform::Narrow(request));
    ASSERT_TRUE(Read(id, request));
    EXPECT_EQ(Answer(FrameEventKind::ReadResponse, id), L"");
  }
}

TEST_F(SingleDeviceTest, WriteChangesWritableItemsOnlyAndAnswersEach) {
  Connect();
  // Items published read-only never reach the device.
  const int writes = transmitter_->GetCounters().writes;
  ASSERT_TRUE(Write(L"write-0", WriteList({{15, L"NumberData number", L"unsigned", L"4711"},
                                           {14, L"NumberData number", L"int", L"3"}})));
  std::map<std::wstring, AnsweredItem> readOnly = AnsweredItems(Answer(FrameEventKind::WriteResponse, L"write-0"));
  for (const wchar_t* id : {L"14", L"15"}) {
    SCOPED_TRACE(platform::Narrow(id));
    EXPECT_EQ(readOnly[id].quality, L"bad");
    EXPECT_EQ(readOnly[id].error, L"invalidValue");
  }
  EXPECT_EQ(transmitter_->GetCounters().writes, writes);

  const std::wstring manufacturer = std::to_wstring(table_->Identity().manufacturerId);
  const std::wstring list = WriteList({
      {11, L"StringData string", L"string", L"SDDA written"},
      {15, L"NumberData number", L"unsigned", L"4711"},  // published read-only
      {99, L"NumberData number", L"unsigned", L"1"},     // no such number
  });
  ASSERT_TRUE(Write(L"write-1", list));
  const std::wstring answer = Answer(FrameEventKind::WriteResponse, L"write-1");
  std::map<std::wstring, AnsweredItem> items = AnsweredItems(answer);
  EXPECT_FALSE(items.contains(L"99")) << platform::Narrow(answer);
  EXPECT_EQ(items[L"11"].quality, L"good") << platform::Narrow(answer);
  EXPECT_EQ(Trimmed(items[L"11"].value), L"SDDA written");
  EXPECT_EQ(items[L"15"].quality, L"bad");
  EXPECT_EQ(items[L"15"].error, L"invalidValue");
  EXPECT_EQ(DeviceText(L"rb_tag_desc"), L"SDDA written");
  std::optional<double> stillManufacturer = transmitter_->ItemNumber(L"rb_manufac_id");
  ASSERT_TRUE(stillManufacturer.has_value());
  EXPECT_EQ(std::to_wstring(static_cast<long long>(*stillManufacturer)), manufacturer);

  // A write the device refuses answers that item as invalid and still writes the others.
  const frame::sim::ItemSpec* sensor = table_->Item(L"tb1_sensor_type_1");
  ASSERT_NE(sensor, nullptr);
  transmitter_->InjectError(sensor->index, frame::sim::fms::ObjectConstraintConflict());
  ASSERT_TRUE(Write(L"write-2", WriteList({{7, L"NumberData number", L"unsigned", L"103"},
                                           {11, L"StringData string", L"string", L"SDDA again"}})));
  items = AnsweredItems(Answer(FrameEventKind::WriteResponse, L"write-2"));
  transmitter_->ClearObjectFaults();
  EXPECT_EQ(items[L"7"].quality, L"bad");
  EXPECT_EQ(items[L"7"].error, L"invalidValue");
  EXPECT_EQ(items[L"11"].quality, L"good");
  EXPECT_EQ(DeviceText(L"rb_tag_desc"), L"SDDA again");

  // A value the DTM cannot send (a text longer than the device's 32
  // characters) is answered as invalid and never reaches the device.
  const int writesBefore = transmitter_->GetCounters().writes;
  ASSERT_TRUE(Write(L"write-long", WriteList({{11, L"StringData string", L"string", std::wstring(40, L'L')}})));
  items = AnsweredItems(Answer(FrameEventKind::WriteResponse, L"write-long"));
  EXPECT_EQ(items[L"11"].quality, L"bad");
  EXPECT_EQ(items[L"11"].error, L"invalidValue");
  EXPECT_EQ(transmitter_->GetCounters().writes, writesBefore);
  EXPECT_EQ(DeviceText(L"rb_tag_desc"), L"SDDA again");

  // A request that does not parse is answered with an empty text.
  ASSERT_TRUE(Write(L"write-3", L"<FDT"));
  EXPECT_EQ(Answer(FrameEventKind::WriteResponse, L"write-3"), L"");
}

TEST_F(SingleDeviceTest, ReadWithoutCommunicationAnswersNoConnectionWithTheSystemTag) {
  // Never connected: no connect request can go out, so nothing is waited for.
  ASSERT_TRUE(Read(L"offline-1", Selection({11, 15})));
  std::map<std::wstring, AnsweredItem> items = AnsweredItems(Answer(FrameEventKind::ReadResponse, L"offline-1"));
  for (const wchar_t* id : {L"11", L"15"}) {
    SCOPED_TRACE(platform::Narrow(id));
    ASSERT_TRUE(items.contains(id));
    EXPECT_EQ(items[id].quality, L"good");
    EXPECT_EQ(items[id].error, L"noConnection");
    EXPECT_EQ(items[id].tag, Tag());
  }
  EXPECT_EQ(transmitter_->GetCounters().reads, 0);
}

TEST_F(SingleDeviceTest, DisconnectedReadSendsOneConnectAndGoesOnAfterTheWait) {
  Connect();
  connection_->Channel().LoseConnection();
  ASSERT_TRUE(frame_->PumpUntil([&] { return connection_->ConnectionStatus() != frame::kConnected; }, kAnswerBound));
  {
    // The device answers the new connect only long after the read's wait has
    // ended; clock time runs fast so that the wait passes quickly.
    platform::ScopedClockRate fast(200.0);
    transmitter_->Bus().SetLatency(std::chrono::seconds(120));
    const int accepted = connection_->Channel().GetCounters().accepted;
    ASSERT_TRUE(Read(L"reconnect-1", Selection({11})));
    // One connect request went out, and the read did not wait for its answer.
    EXPECT_EQ(connection_->Channel().GetCounters().accepted, accepted + 1);
    EXPECT_NE(connection_->ConnectionStatus(), frame::kConnected);
    const std::wstring answer = Answer(FrameEventKind::ReadResponse, L"reconnect-1");
    EXPECT_TRUE(AnsweredItems(answer).contains(L"11")) << platform::Narrow(answer);
    transmitter_->Bus().SetLatency(std::chrono::seconds(0));
    frame_->PumpUntil([&] { return connection_->ConnectionStatus() == frame::kConnected; }, kAnswerBound);
  }
  // Connected again: a read answers at once from the device, without a connect.
  ASSERT_EQ(connection_->ConnectionStatus(), frame::kConnected);
  const int initiates = transmitter_->GetCounters().initiates;
  ASSERT_TRUE(Read(L"reconnect-2", Selection({11})));
  EXPECT_EQ(AnsweredItems(Answer(FrameEventKind::ReadResponse, L"reconnect-2"))[L"11"].quality, L"good");
  EXPECT_EQ(transmitter_->GetCounters().initiates, initiates);
}

TEST_F(SingleDeviceTest, CancelledReadReadsTheDeviceButIsNotAnswered) {
  Connect();
  // The device answers slowly, so the cancel reaches the read while it waits.
  transmitter_->Bus().SetLatency(std::chrono::milliseconds(300));
  ASSERT_TRUE(Read(L"same", Selection({11})));  // first request of the invoke id: answered
  EXPECT_FALSE(Answer(FrameEventKind::ReadResponse, L"same").empty());
  const int reads = transmitter_->GetCounters().reads;
  // The second request of the invoke id is cancelled; it reads an item the
  // DTM has not read yet, the other request one it holds already.
  ASSERT_TRUE(Read(L"same", Selection({9})));
  ASSERT_TRUE(Read(L"other", Selection({15})));
  EXPECT_TRUE(Cancel(L"same"));
  EXPECT_FALSE(Cancel(L"never used"));
  // Releasing the communication waits for every worker.
  std::string error;
  ASSERT_TRUE(connection_->Release(&error)) << error;
  EXPECT_EQ(Events().Of(FrameEventKind::ReadResponse, L"same").size(), 1u);
  EXPECT_EQ(AnsweredItems(Events().Of(FrameEventKind::ReadResponse, L"other").at(0).text)[L"15"].quality, L"good");
  // The cancelled request still read the device.
  EXPECT_GT(transmitter_->GetCounters().reads, reads);
}

TEST_F(SingleDeviceTest, ReleasingTheCommunicationWaitsForEveryRequest) {
  Connect();
  // Reads of items the DTM has not read yet go to a slow device; the item
  // list, started last, needs no device and ends first.
  transmitter_->Bus().SetLatency(std::chrono::milliseconds(200));
  const std::vector<std::pair<std::wstring, int>> reads = {{L"r1", 9}, {L"r2", 10}, {L"r3", 8}};
  for (const auto& [id, item] : reads) ASSERT_TRUE(Read(id, Selection({item})));
  ASSERT_TRUE(Write(L"w1", WriteList({{11, L"StringData string", L"string", L"SDDA release"}})));
  VARIANT_BOOL accepted = VARIANT_FALSE;
  ASSERT_EQ(access_->ItemListRequest(com::Bstr(L"l1").get(), &accepted), S_OK);
  std::string error;
  ASSERT_TRUE(connection_->Release(&error)) << error;
  // Every request was answered from the device before the communication went.
  for (const auto& [id, item] : reads) {
    SCOPED_TRACE(platform::Narrow(id));
    const std::vector<frame::FrameEvent> answers = Events().Of(FrameEventKind::ReadResponse, id);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(AnsweredItems(answers[0].text)[std::to_wstring(item)].quality, L"good");
  }
  const std::vector<frame::FrameEvent> written = Events().Of(FrameEventKind::WriteResponse, L"w1");
  ASSERT_EQ(written.size(), 1u);
  EXPECT_EQ(AnsweredItems(written[0].text)[L"11"].quality, L"good");
  EXPECT_EQ(DeviceText(L"rb_tag_desc"), L"SDDA release");
  EXPECT_EQ(Events().Of(FrameEventKind::ItemListResponse, L"l1").size(), 1u);
}

// A configuration that publishes the device's tag description read-only,
// although the device and the DTM's data services could write it.
class ReadOnlyPublishedItemTest : public SingleDeviceTest {
 protected:
  std::string DataFolder() override {
    const std::filesystem::path copy = folder_ / "data";
    test_support::CopyDataFolder(DTM_SOURCE_DIR "/data", copy);
    const std::filesystem::path file = copy / "DtmConfiguration.xml";
    std::ifstream in(file, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    const std::string from = "<dataItem name=\"rb_tag_desc\" type=\"String\" access=\"ReadWrite\"";
    const std::size_t at = text.find(from);
    if (at == std::string::npos) throw std::runtime_error("rb_tag_desc is not in the configuration");
    text.replace(at, from.size(), "<dataItem name=\"rb_tag_desc\" type=\"String\" access=\"Read\"");
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
    return copy.string();
  }
};

TEST_F(ReadOnlyPublishedItemTest, WriteOfAnItemPublishedReadOnlyIsRefusedAndNeverReachesTheDevice) {
  Connect();
  VARIANT_BOOL accepted = VARIANT_FALSE;
  ASSERT_EQ(access_->ItemListRequest(com::Bstr(L"list").get(), &accepted), S_OK);
  bool published = false;
  for (const Attributes& info : ElementsOf(Answer(FrameEventKind::ItemListResponse, L"list"), L"DtmItemInfo")) {
    if (info.at(L"fdt:id") != L"11") continue;
    published = true;
    EXPECT_EQ(info.at(L"fdt:writeAccess"), L"0");
  }
  EXPECT_TRUE(published);

  const std::wstring before = DeviceText(L"rb_tag_desc");
  const int writes = transmitter_->GetCounters().writes;
  ASSERT_TRUE(Write(L"write-ro", WriteList({{11, L"StringData string", L"string", L"SDDA refused"}})));
  std::map<std::wstring, AnsweredItem> items = AnsweredItems(Answer(FrameEventKind::WriteResponse, L"write-ro"));
  EXPECT_EQ(items[L"11"].quality, L"bad");
  EXPECT_EQ(items[L"11"].error, L"invalidValue");
  EXPECT_EQ(DeviceText(L"rb_tag_desc"), before);
  EXPECT_EQ(transmitter_->GetCounters().writes, writes);
}

}  // namespace
