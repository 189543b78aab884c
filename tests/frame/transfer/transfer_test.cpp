// The whole data set between the simulated transmitter and the project with
// the device's own DTM (libDTMVarn.so): `dtmframe upload` and `dtmframe
// download`, and the same requests driven in-process where a test needs the
// transmitter or the DTM between the steps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <sstream>

#include "CoreLib/DtmLib/ItemCollection.h"
#include "frame/core/AtomicFile.h"
#include "frame/core/CommandSupport.h"
#include "frame/sim/FmsError.h"
#include "interfaces/GenericDtm.h"
#include "platform/com/recordinfo.h"
#include "platform/fdt/Dtm.h"
#include "platform/win/clock.h"
#include "platform/win/module.h"
#include "platform/xml/dom.h"
#include "tests/device/methods/MethodScenario.h"
#include "tests/frame/core/FrameCoreFixture.h"
#include "tests/support/DtmLogCapture.h"

namespace {

using frame_test::CommandResult;
using frame_test::RunCommand;

constexpr char kSaveDialog[] =
    "Dialog \"Information\": Please save the FDT project if you would like to save the information that was "
    "uploaded from the device. -> buttonOk";

using frame_test::Contains;

int Occurrences(const std::string& text, const std::string& part) {
  int found = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++found;
  return found;
}

std::wstring Trimmed(std::wstring text) {
  while (!text.empty() && (text.back() == L' ' || text.back() == L'\0')) text.pop_back();
  return text;
}

// The offline values of the instance, as text, by item name.
std::map<std::wstring, std::wstring> OfflineValues(frame::DtmInstance& instance, const std::vector<std::wstring>& names) {
  std::map<std::wstring, std::wstring> out;
  auto generic = instance.As<IGenericDtm>();
  auto types = instance.As<ITypeInfoProvider>();
  if (!generic || !types) return out;
  com::ComPtr<IRecordInfo> record;
  if (FAILED(types->GetRecordInfo(com::Bstr(L"DataItem").get(), record.Out())) || !record) return out;
  DtmLib::ItemCollection items;
  for (const std::wstring& name : names) items.Add(DtmLib::Item(name));
  com::SafeArray request(DtmLib::ItemCollection::ToSafeArray(items, record.get()));
  com::SafeArray answer;
  if (FAILED(generic->ReadOffLineItems(request.get(), answer.Out())) || !answer) return out;
  DtmLib::ItemValueResultCollection results;
  DtmLib::ItemValueResultCollection::FromSafeArray(answer.get(), results);
  for (const DtmLib::ItemValueResult& result : results) {
    com::Variant text;
    if (result.GetStatus() >= 0 &&
        SUCCEEDED(VariantChangeType(text.get(), const_cast<VARIANT*>(&result.Value()), 0, VT_BSTR)))
      out[result.GetName()] = Trimmed(com::BstrToWString(text.raw().bstrVal));
  }
  return out;
}

// Puts these values into the offline data set of the project's instance and
// saves the project, as an offline page of an earlier version could have left
// them (the offline data set takes any text for a text or date item).
void StoreOfflineValues(const std::string& project, const std::vector<std::pair<std::wstring, std::wstring>>& values) {
  frame::cmd::Arguments none;
  std::ostringstream err;
  frame::FrameOptions options;
  ASSERT_TRUE(frame::cmd::FrameOptionsFrom(none, &options, err)) << err.str();
  com::ScopedCoInit coInit;
  frame::Frame frame(options);
  std::string error;
  ASSERT_TRUE(frame.OpenProject(project, &error)) << error;
  ASSERT_FALSE(frame.Instances().empty());
  auto generic = frame.Instances().front()->As<IGenericDtm>();
  auto types = frame.Instances().front()->As<ITypeInfoProvider>();
  ASSERT_TRUE(generic && types);
  com::ComPtr<IRecordInfo> record;
  ASSERT_EQ(types->GetRecordInfo(com::Bstr(L"DataItemValue").get(), record.Out()), S_OK);
  DtmLib::ItemValueCollection items;
  for (const auto& [name, text] : values) items.Add(DtmLib::ItemValue(name, com::Variant::Str(text).raw()));
  com::SafeArray request(DtmLib::ItemValueCollection::ToSafeArray(items, record.get()));
  com::SafeArray answer;
  ASSERT_EQ(generic->WriteOffLineItems(request.get(), answer.Out()), S_OK);
  DtmLib::ItemResultCollection results;
  DtmLib::ItemResultCollection::FromSafeArray(answer.get(), results);
  ASSERT_EQ(results.size(), values.size());
  for (const DtmLib::ItemResult& result : results) EXPECT_EQ(result.GetStatus(), 0) << platform::Narrow(result.GetName());
  ASSERT_TRUE(frame.SaveProject(project, &error)) << error;
  EXPECT_TRUE(frame.ReleaseAll(&error)) << error;
}

// The items of the DTM's download section, in order.
std::vector<std::wstring> DownloadSectionItems() {
  xml::Document configuration;
  EXPECT_TRUE(configuration.load(platform::Widen(DTM_SOURCE_DIR "/data/DtmConfiguration.xml")));
  std::vector<std::wstring> names;
  for (const xml::Node& node : configuration.selectNodes(L"//downloadSection/downloadDataItem"))
    names.push_back(node.getAttribute(L"name").value_or(L""));
  return names;
}

class TransferTest : public frame_test::DeviceProjectTest {
 protected:

  // The saved project's offline values of these items.
  std::map<std::wstring, std::wstring> SavedOfflineValues(const std::vector<std::wstring>& names) {
    frame::cmd::Arguments none;
    std::ostringstream out, err;
    frame::FrameOptions options;
    EXPECT_TRUE(frame::cmd::FrameOptionsFrom(none, &options, err)) << err.str();
    com::ScopedCoInit coInit;
    frame::Frame frame(options);
    std::string error;
    EXPECT_TRUE(frame.OpenProject(project_, &error)) << error;
    if (frame.Instances().empty()) return {};
    auto values = OfflineValues(*frame.Instances().front(), names);
    frame.ReleaseAll(&error);
    return values;
  }

  // An online session of the project with these options (as on the command line).
  struct Session {
    frame::cmd::Arguments arguments;
    std::ostringstream out, err;
    std::unique_ptr<frame::cmd::OnlineSession> session;
  };
  std::unique_ptr<Session> Open(std::multimap<std::string, std::string> options = {},
                                std::vector<std::string> flags = {}) {
    auto s = std::make_unique<Session>();
    s->arguments.options = std::move(options);
    s->arguments.flags = std::move(flags);
    s->session = std::make_unique<frame::cmd::OnlineSession>(s->arguments, s->out, s->err);
    EXPECT_TRUE(s->session->Open(project_)) << s->err.str();
    EXPECT_TRUE(s->session->Connect()) << s->err.str();
    return s;
  }

  // Starts the transfer and serves the frame until the DTM reports its end;
  // the reported success, or nothing when no end came.
  std::optional<bool> Transfer(frame::cmd::OnlineSession& session, bool upload) {
    auto online = session.Instance().As<IDtmOnlineParameter>();
    if (!online) return std::nullopt;
    const com::Bstr invokeId(L"0F0F0F0F-1111-4222-8333-444455556666");
    VARIANT_BOOL taken = VARIANT_FALSE;
    if (upload) {
      online->UploadRequest(invokeId.get(), com::Bstr(L"").get(), &taken);
    } else {
      online->DownloadRequest(invokeId.get(), com::Bstr(L"").get(), &taken);
    }
    if (taken != VARIANT_TRUE) return std::nullopt;
    auto& events = session.GetFrame().Container().Events();
    const auto kind = upload ? frame::FrameEventKind::UploadFinished : frame::FrameEventKind::DownloadFinished;
    if (!session.GetFrame().PumpUntil([&] { return events.Count(kind, invokeId.str()) > 0; }, std::chrono::minutes(5)))
      return std::nullopt;
    return events.Of(kind, invokeId.str()).back().flag;
  }

};

TEST_F(TransferTest, UploadStoresTheDeviceValuesInTheSavedProject) {
  CommandResult uploaded = RunCommand({"upload", project_, "--sim", "rb_tag_desc=FROM THE DEVICE", "--verbose"});
  ASSERT_EQ(uploaded.code, 0) << uploaded.out << uploaded.err;
  const std::string& out = uploaded.out;
  EXPECT_TRUE(Contains(out, "  [....................]   0% Uploading ")) << out;
  EXPECT_TRUE(Contains(out, "  [##########..........]  50% Uploading ")) << out;
  EXPECT_TRUE(Contains(out, "  [####################] 100% Done\n")) << out;
  EXPECT_TRUE(Contains(out, "Upload succeeded\n")) << out;
  EXPECT_TRUE(Contains(out, kSaveDialog)) << out;
  EXPECT_FALSE(Contains(out, "Read failed")) << out;
  // Saved after the DTM's worker had ended, then released.
  const std::size_t saved = out.find("Project " + project_ + " saved\n");
  ASSERT_NE(saved, std::string::npos) << out;
  EXPECT_LT(out.find("event: OnPreparedToReleaseCommunication"), saved) << out;
  EXPECT_EQ(SavedOfflineValues({L"rb_tag_desc"})[L"rb_tag_desc"], L"FROM THE DEVICE");
}

TEST_F(TransferTest, AReadThatFailsLeavesTheOfflineValueAsItWas) {
  std::wstring before;
  {
    auto s = Open({{"--sim", "rb_tag_desc=CACHED BEFORE"}});
    frame::cmd::OnlineSession& session = *s->session;
    before = OfflineValues(session.Instance(), {L"rb_tag_desc"})[L"rb_tag_desc"];
    ASSERT_NE(before, L"CACHED BEFORE");
    // The device's value enters the DTM's value cache ...
    std::vector<frame::ReadValue> values;
    std::string error;
    ASSERT_TRUE(session.Connection().ReadItems({L"rb_tag_desc"}, &values, &error)) << error;
    ASSERT_EQ(Trimmed(values.at(0).text), L"CACHED BEFORE");
    // ... and then its read fails during the upload.
    const frame::sim::ItemSpec* item = session.Transmitter().Table().Item(L"rb_tag_desc");
    ASSERT_NE(item, nullptr);
    session.Transmitter().InjectError(item->index, frame::sim::fms::ObjectAccessDenied());
    EXPECT_EQ(Transfer(session, true), std::optional<bool>(false));
    std::string released;
    ASSERT_TRUE(session.Connection().Release(&released)) << released;
    const auto& errors = session.GetFrame().Container().Events().Of(frame::FrameEventKind::ErrorMessage);
    EXPECT_TRUE(std::any_of(errors.begin(), errors.end(),
                            [](const frame::FrameEvent& e) { return e.text.ends_with(L"(rb_tag_desc)"); }));
    // Neither the stale cached value nor anything else took its place.
    EXPECT_EQ(OfflineValues(session.Instance(), {L"rb_tag_desc"})[L"rb_tag_desc"], before);
    EXPECT_EQ(session.Finish(frame::cmd::kOk), frame::cmd::kOk) << s->err.str();
  }
}

TEST_F(TransferTest, ALostConnectionEndsTheUploadAfterTheEleventhLostItemAndLeavesTheProject) {
  const auto before = frame::ReadWholeFile(project_);
  ASSERT_TRUE(before.has_value());
  CommandResult uploaded =
      RunCommand({"upload", project_, "--drop-after", "5", "--sim", "rb_tag_desc=READ BEFORE THE LOSS", "--verbose"});
  EXPECT_EQ(uploaded.code, 1) << uploaded.out << uploaded.err;
  const std::string& out = uploaded.out;
  EXPECT_EQ(Occurrences(out, "event: OnErrorMessage TT-101: Read failed for "), 11) << out;
  EXPECT_TRUE(Contains(out, "Upload failed\n")) << out;
  // A partial data set is not saved: the project file is as it was.
  EXPECT_FALSE(Contains(out, " saved\n")) << out;
  EXPECT_TRUE(Contains(out, "Project " + project_ + " left as it was\n")) << out;
  EXPECT_EQ(frame::ReadWholeFile(project_), before);
  EXPECT_NE(SavedOfflineValues({L"rb_tag_desc"})[L"rb_tag_desc"], L"READ BEFORE THE LOSS");
}

TEST_F(TransferTest, ACancelledUploadFailsAndLeavesTheProject) {
  const auto before = frame::ReadWholeFile(project_);
  ASSERT_TRUE(before.has_value());
  CommandResult uploaded = RunCommand({"upload", project_, "--cancel-at", "50", "--sim", "rb_tag_desc=EARLY ITEM",
                                       "--sim", "ospl_block_tag=LATE ITEM", "--verbose"});
  EXPECT_EQ(uploaded.code, 1) << uploaded.out << uploaded.err;
  const std::string& out = uploaded.out;
  EXPECT_TRUE(Contains(out, "Cancel requested: accepted\n")) << out;
  EXPECT_TRUE(Contains(out, "Upload cancelled\n")) << out;
  EXPECT_FALSE(Contains(out, "OnUploadFinished")) << out;
  EXPECT_FALSE(Contains(out, "Dialog \"Information\"")) << out;
  EXPECT_EQ(frame::ReadWholeFile(project_), before);
  const auto values = SavedOfflineValues({L"rb_tag_desc", L"ospl_block_tag"});
  EXPECT_NE(values.at(L"rb_tag_desc"), L"EARLY ITEM");
  EXPECT_NE(values.at(L"ospl_block_tag"), L"LATE ITEM");
}

// Once the DTM has told the frame that the transfer finished, a cancel comes
// too late: the DTM refuses it and what the transfer did stands.
TEST_F(TransferTest, ACancelAfterTheTransferFinishedIsRefusedAndTheTransferStands) {
  for (const bool upload : {true, false}) {
    SCOPED_TRACE(upload ? "upload" : "download");
    auto s = Open({{"--sim", "rb_tag_desc=FINISHED BEFORE THE CANCEL"}});
    frame::cmd::OnlineSession& session = *s->session;
    const std::optional<bool> finished = Transfer(session, upload);
    ASSERT_TRUE(finished.has_value());
    if (upload) {
      EXPECT_TRUE(*finished);
    }
    auto online = session.Instance().As<IDtmOnlineParameter>();
    ASSERT_TRUE(online);
    VARIANT_BOOL accepted = VARIANT_TRUE;
    ASSERT_EQ(online->CancelAction(com::Bstr(L"0F0F0F0F-1111-4222-8333-444455556666").get(), &accepted), S_OK);
    EXPECT_EQ(accepted, VARIANT_FALSE);
    std::string error;
    ASSERT_TRUE(session.Connection().Release(&error)) << error;
    const auto kind = upload ? frame::FrameEventKind::UploadFinished : frame::FrameEventKind::DownloadFinished;
    EXPECT_EQ(session.GetFrame().Container().Events().Of(kind).size(), 1u);
    if (upload) {
      // The uploaded value reached the DTM's data set.
      EXPECT_EQ(OfflineValues(session.Instance(), {L"rb_tag_desc"})[L"rb_tag_desc"], L"FINISHED BEFORE THE CANCEL");
    }
    EXPECT_EQ(session.Finish(frame::cmd::kOk), frame::cmd::kOk) << s->err.str();
  }
}

// A transfer started right after a cancel, while the cancelled worker still
// reads its item: the cancelled one ends first, and the new one runs to its
// own finish (the cancelled worker's end does not end it).
TEST_F(TransferTest, ATransferStartedRightAfterACancelRunsToItsFinish) {
  auto s = Open({{"--sim", "rb_tag_desc=READ BY THE SECOND UPLOAD"}});
  frame::cmd::OnlineSession& session = *s->session;
  auto online = session.Instance().As<IDtmOnlineParameter>();
  ASSERT_TRUE(online);
  const com::Bstr first(L"1F1F1F1F-1111-4222-8333-444455556666");
  VARIANT_BOOL taken = VARIANT_FALSE;
  ASSERT_EQ(online->UploadRequest(first.get(), com::Bstr(L"").get(), &taken), S_OK);
  ASSERT_EQ(taken, VARIANT_TRUE);
  // No message is served in between: the first worker waits for its first
  // answer, which only this thread delivers.
  VARIANT_BOOL accepted = VARIANT_FALSE;
  ASSERT_EQ(online->CancelAction(first.get(), &accepted), S_OK);
  EXPECT_EQ(accepted, VARIANT_TRUE);
  const std::optional<bool> second = Transfer(session, true);
  ASSERT_TRUE(second.has_value()) << "the second upload reported no finish";
  EXPECT_TRUE(*second);
  auto& events = session.GetFrame().Container().Events();
  EXPECT_EQ(events.Count(frame::FrameEventKind::UploadFinished, first.str()), 0u);
  EXPECT_EQ(OfflineValues(session.Instance(), {L"rb_tag_desc"})[L"rb_tag_desc"], L"READ BY THE SECOND UPLOAD");
  EXPECT_EQ(session.Finish(frame::cmd::kOk), frame::cmd::kOk) << s->err.str();
}

TEST_F(TransferTest, ADownloadThatCouldNotWriteSomeItemsNamesThemAndFails) {
  // The sensor transducer block never leaves automatic, so the device refuses
  // the parameters it takes out of service only. (The clock runs fast: the
  // download gives the block its time to change mode before it goes on.)
  platform::ScopedClockRate fast(50);
  CommandResult downloaded = RunCommand({"download", project_, "--sim-mode-hold", "tb1"});
  EXPECT_EQ(downloaded.code, 1) << downloaded.out << downloaded.err;
  const std::string& out = downloaded.out;
  EXPECT_FALSE(Contains(out, "Download succeeded")) << out;
  const std::size_t at = out.find("Download incomplete: ");
  ASSERT_NE(at, std::string::npos) << out;
  int failed = 0, total = 0;
  ASSERT_EQ(std::sscanf(out.c_str() + at, "Download incomplete: %d of %d items not written:", &failed, &total), 2)
      << out;
  EXPECT_GT(failed, 0);
  EXPECT_LT(failed, total);
  EXPECT_TRUE(Contains(downloaded.err, std::to_string(failed) + " of " + std::to_string(total) + " items not written"))
      << downloaded.err;
  // Each by its name (and label), one line each; only the held block's.
  EXPECT_TRUE(Contains(out, "\n  tb1_sensor_type_1 (Sensor type 1)\n")) << out;
  EXPECT_EQ(Occurrences(out.substr(at), "\n  "), failed) << out;
  EXPECT_EQ(Occurrences(out.substr(at), "\n  tb1_"), failed) << out;
}

TEST_F(TransferTest, ANewProjectIsDownloadedWithItsBlocksOutOfServiceAndItsTargetModesLast) {
  // The device's blocks run in automatic and the sensor block takes its time
  // to follow a new target: the download takes the blocks out of service,
  // waits for them, writes the parameters in their order and the target modes
  // last; the device ends in the project's modes.
  CommandResult downloaded =
      RunCommand({"download", project_, "--sim-mode-delay", "tb1=300", "--verbose"});
  ASSERT_EQ(downloaded.code, 0) << downloaded.out << downloaded.err;
  const std::string& out = downloaded.out;
  EXPECT_TRUE(Contains(out, "Download succeeded\n")) << out;
  const std::size_t services = out.find("Device services:\n");
  ASSERT_NE(services, std::string::npos) << out;
  const std::string log = out.substr(services);
  const std::size_t outOfService = log.find("write tb1_mode_blk_target = 128 at ");
  const std::size_t sensorType = log.find("write tb1_sensor_type_1 = ");
  const std::size_t automatic = log.rfind("write tb1_mode_blk_target = 8 at ");
  ASSERT_NE(outOfService, std::string::npos) << log;
  ASSERT_NE(sensorType, std::string::npos) << log;
  ASSERT_NE(automatic, std::string::npos) << log;
  EXPECT_LT(outOfService, sensorType) << log;
  EXPECT_LT(sensorType, automatic) << log;
  EXPECT_FALSE(Contains(log.substr(outOfService), " failed at ")) << log;

  // The device keeps the project's target mode (its actual mode follows it in its own time).
  CommandResult read = RunCommand({"read", project_, "tb1_mode_blk_target"});
  ASSERT_EQ(read.code, 0) << read.out << read.err;
  EXPECT_TRUE(Contains(read.out, "(Mode blk target) = Auto ")) << read.out;

  // The device now holds the project's data set: a compare finds no
  // difference, though the device's own tags and identity (uploaded, never
  // downloaded) are not those of the new project.
  CommandResult compared = RunCommand({"compare", project_});
  EXPECT_EQ(compared.code, 0) << compared.out << compared.err;
  EXPECT_TRUE(Contains(compared.out, "Compare: equal\n")) << compared.out;
  // A parameter the download wrote and the device changed since is still found.
  CommandResult changed = RunCommand({"compare", project_, "--sim", "rb_tag_desc=Changed"});
  EXPECT_EQ(changed.code, 1) << changed.out << changed.err;
  EXPECT_TRUE(Contains(changed.out, "Compare: rb_tag_desc (Tag desc): project (empty), device Changed\n"))
      << changed.out;
}

TEST_F(TransferTest, DownloadWritesTheOfflineValuesIntoTheDevice) {
  ASSERT_EQ(RunCommand({"upload", project_, "--sim", "rb_tag_desc=KEPT IN THE PROJECT"}).code, 0);
  auto s = Open({}, {"--sim-reset"});  // a transmitter with its own defaults
  frame::cmd::OnlineSession& session = *s->session;
  auto initial = session.Transmitter().ItemBytes(L"rb_tag_desc");
  ASSERT_TRUE(initial.has_value());
  ASSERT_NE(Trimmed(platform::Widen(std::string(initial->begin(), initial->end()))), L"KEPT IN THE PROJECT");
  EXPECT_EQ(Transfer(session, false), std::optional<bool>(true));
  std::string error;
  ASSERT_TRUE(session.Connection().Release(&error)) << error;
  auto bytes = session.Transmitter().ItemBytes(L"rb_tag_desc");
  ASSERT_TRUE(bytes.has_value());
  EXPECT_EQ(Trimmed(platform::Widen(std::string(bytes->begin(), bytes->end()))), L"KEPT IN THE PROJECT");
  // The progress the frame saw: the reads up to 50, the batch at 60, the end at 100.
  std::vector<int> shown;
  for (const auto& e : session.GetFrame().Container().Events().Of(frame::FrameEventKind::Progress))
    if (e.flag) shown.push_back(e.number);
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown.front(), 0);
  EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end()));
  EXPECT_NE(std::find(shown.begin(), shown.end(), 50), shown.end());
  EXPECT_NE(std::find(shown.begin(), shown.end(), 60), shown.end());
  EXPECT_EQ(shown.back(), 100);
  EXPECT_EQ(session.Finish(frame::cmd::kOk), frame::cmd::kOk) << s->err.str();
}

// A value the DTM cannot send (its converter refuses it) is an item not
// written: the download names it and fails, and the device keeps its own
// value. A new project holds a value for every item it downloads: all of them
// reach the device.
TEST_F(TransferTest, ADownloadCountsOnlyTheItemsTheDeviceReallyReceived) {
  struct Case {
    std::string name;
    std::vector<std::pair<std::wstring, std::wstring>> offline;  // stored in the project before the download
    std::vector<std::string> notWritten;                         // "name (label)"
    std::string item;     // read back from the device afterwards ...
    std::string before;   // ... set on the device before the download (--sim), or empty
    std::string readBack;  // ... and what it then holds
  };
  const std::vector<Case> cases = {
      {"a text longer than its item",
       {{L"tb2_custom_tag_1", L"TEN CHARS!"}},
       {"tb2_custom_tag_1 (Custom tag 1)"},
       "tb2_custom_tag_1",
       "KEPT",
       "KEPT"},
      {"a date the device cannot hold",
       {{L"tb1_sensor_cal_date_1", L"01/15/2099 10:00:00"}},
       {"tb1_sensor_cal_date_1 (Sensor cal date 1)"},
       "tb1_sensor_cal_date_1",
       "",
       "03/15/2024 10:30:00"},
      {"a new project", {}, {}, "rb_device_string_entry1", "7", "0"},
  };
  const std::vector<std::wstring> section = DownloadSectionItems();
  ASSERT_FALSE(section.empty());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string project = (folder_ / (c.name + ".dtmproj")).string();
    ASSERT_EQ(RunCommand({"new", project, "--tag", "TT-101"}).code, 0);
    if (!c.offline.empty()) StoreOfflineValues(project, c.offline);
    if (HasFatalFailure()) return;

    std::vector<std::string> args = {"download", project, "--sim-reset", "--sim-mode-delay", "tb1=300", "--verbose"};
    if (!c.before.empty()) args.insert(args.end(), {"--sim", c.item + "=" + c.before});
    DtmLogCapture log;
    const CommandResult downloaded = RunCommand(args);
    const std::string& out = downloaded.out;
    const std::string total = std::to_string(section.size());

    // What the device received: one write at least for every item counted
    // as written, none for an item named as not written.
    const std::vector<method_scenario::Service> services = method_scenario::detail::ParseServices(out);
    ASSERT_FALSE(services.empty()) << out;
    auto received = [&](const std::wstring& item) {
      return std::any_of(services.begin(), services.end(), [&](const method_scenario::Service& s) {
        return s.write && s.value != "failed" && method_scenario::Outcome::Covers(s, item);
      });
    };
    std::vector<std::wstring> notReceived;
    for (const std::wstring& item : section)
      if (!received(item)) notReceived.push_back(item);

    if (c.notWritten.empty()) {
      EXPECT_EQ(downloaded.code, 0) << out << downloaded.err;
      EXPECT_TRUE(Contains(out, "Download succeeded\n")) << out;
      EXPECT_TRUE(notReceived.empty()) << platform::Narrow(notReceived.front()) << " was counted as written\n" << out;
    } else {
      EXPECT_EQ(downloaded.code, 1) << out << downloaded.err;
      EXPECT_FALSE(Contains(out, "Download succeeded")) << out;
      const std::string count = std::to_string(c.notWritten.size()) + " of " + total + " items not written";
      std::string named = "Download incomplete: " + count + ":\n";
      for (const std::string& line : c.notWritten) named += "  " + line + "\n";
      EXPECT_TRUE(Contains(out, named)) << out;
      EXPECT_TRUE(Contains(downloaded.err, count)) << downloaded.err;
      // Exactly the items named were not sent; every other one was.
      std::vector<std::string> notSent;
      for (const std::wstring& item : notReceived) notSent.push_back(platform::Narrow(item));
      std::vector<std::string> names;
      for (const std::string& line : c.notWritten) names.push_back(line.substr(0, line.find(' ')));
      EXPECT_EQ(notSent, names) << out;
      // The DTM's own account agrees.
      for (const std::string& name : names) {
        EXPECT_EQ(log.At("ERROR", "DownloadHandler::Run : Write failed for item " + name + ",").size(), 1u) << name;
        EXPECT_TRUE(log.At("DEBUG", "DownloadHandler::Run : Write succeeded for item " + name).empty()) << name;
      }
    }

    // The device, read back by a new frame, holds what the download said.
    const CommandResult read = RunCommand({"read", project, c.item});
    ASSERT_EQ(read.code, 0) << read.out << read.err;
    EXPECT_TRUE(Contains(read.out, ") = " + c.readBack + "  (")) << read.out;
  }
}

TEST_F(TransferTest, ObserversAndOperatorsMayUploadButNotDownload) {
  struct Case {
    const char* command;
    const char* level;
    bool refused;
  };
  const Case cases[] = {
      {"download", "Operator", true},
      {"download", "observer", true},
      {"upload", "Operator", false},
      {"download", "Planning Engineer", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.command) + " as " + c.level);
    CommandResult result = RunCommand({c.command, project_, "--user-level", c.level});
    const bool refused = Contains(result.err, std::string("the DTM refused the ") + c.command);
    EXPECT_EQ(refused, c.refused) << result.err;
    if (refused) {
      EXPECT_EQ(result.code, 1);
      EXPECT_TRUE(Contains(result.err, "refused the download: Dtm User Level is Observer data exchange impossible!!!"))
          << result.err;
    } else {
      // Taken: the transfer ran to its end (a download of the defaults leaves some items unwritten).
      EXPECT_TRUE(Contains(result.out, "100%")) << result.out;
    }
  }
}

TEST_F(TransferTest, TransferCommandsRefuseWrongUsage) {
  const std::string missing = (folder_ / "missing.dtmproj").string();
  struct Case {
    std::vector<std::string> args;
    int code;
  };
  const Case cases[] = {
      {{"upload"}, 2},
      {{"download", project_, "extra"}, 2},
      {{"upload", project_, "--cancel-at", "101"}, 2},
      {{"upload", project_, "--cancel-at", "half"}, 2},
      {{"download", project_, "--drop-after", "-1"}, 2},
      {{"upload", missing}, 1},
  };
  for (const Case& c : cases) {
    CommandResult result = RunCommand(c.args);
    EXPECT_EQ(result.code, c.code) << c.args[0] << " " << result.out << result.err;
  }
}

}  // namespace
