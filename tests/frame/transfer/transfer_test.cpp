// The whole data set between the simulated transmitter and the project with
// the device's own DTM (libDTMVarn.so): `dtmframe upload` and `dtmframe
// download`, and the same requests driven in-process where a test needs the
// transmitter or the DTM between the steps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <limits>
#include <sstream>

#include "CoreLib/DtmLib/ItemCollection.h"
#include "CoreLib/DtmLib/PersistManager.h"
#include "frame/core/AtomicFile.h"
#include "frame/core/CommandSupport.h"
#include "frame/core/ProjectFile.h"
#include "frame/sim/FmsError.h"
#include "interfaces/GenericDtm.h"
#include "platform/com/recordinfo.h"
#include "platform/fdt/Dtm.h"
#include "platform/win/clock.h"
#include "platform/win/module.h"
#include "platform/xml/dom.h"
#include "tests/device/methods/MethodScenario.h"
#include "tests/frame/core/DeviceState.h"
#include "tests/frame/core/FrameCoreFixture.h"
#include "tests/support/DtmLogCapture.h"
#include "tests/support/SaidOnce.h"

namespace {

using frame_test::CommandResult;
using frame_test::DeviceState;
using frame_test::Differences;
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

// Opens the project in a frame of its own, lets `edit` change its instance
// and saves the project (not after a fatal failure of the edit).
void EditProject(const std::string& project, const std::function<void(frame::DtmInstance&)>& edit) {
  frame::cmd::Arguments none;
  std::ostringstream err;
  frame::FrameOptions options;
  ASSERT_TRUE(frame::cmd::FrameOptionsFrom(none, &options, err)) << err.str();
  com::ScopedCoInit coInit;
  frame::Frame frame(options);
  std::string error;
  ASSERT_TRUE(frame.OpenProject(project, &error)) << error;
  ASSERT_FALSE(frame.Instances().empty());
  edit(*frame.Instances().front());
  if (!testing::Test::HasFatalFailure()) {
    EXPECT_TRUE(frame.SaveProject(project, &error)) << error;
  }
  EXPECT_TRUE(frame.ReleaseAll(&error)) << error;
}

// Puts these values into the offline data set of the project's instance and
// saves the project, as an offline page of an earlier version could have left
// them (the offline data set takes any text for a text or date item).
void StoreOfflineValues(const std::string& project, const std::vector<std::pair<std::wstring, std::wstring>>& values) {
  EditProject(project, [&](frame::DtmInstance& instance) {
    auto generic = instance.As<IGenericDtm>();
    auto types = instance.As<ITypeInfoProvider>();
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
    for (const DtmLib::ItemResult& result : results)
      EXPECT_EQ(result.GetStatus(), 0) << platform::Narrow(result.GetName());
  });
}

// Gives the project's (new) instance the factory data set as `edit` changes
// it (an older or damaged project's) and saves the project.
void StoreEditedDataSet(const std::string& project, const std::filesystem::path& folder,
                        const std::function<void(xml::Document&)>& edit) {
  xml::Document data;
  ASSERT_TRUE(data.load(platform::Widen(DTM_SOURCE_DIR "/data/OffLineDataSourceTemplate.xml")));
  edit(data);
  if (testing::Test::HasFatalFailure()) return;
  const std::filesystem::path file = folder / "edited-data-set.xml";
  ASSERT_TRUE(frame::WriteFileAtomically(file, platform::Narrow(data.xml()))) << file;
  EditProject(project, [&](frame::DtmInstance& instance) {
    auto generic = instance.As<IGenericDtm>();
    ASSERT_TRUE(generic);
    ASSERT_EQ(generic->SetOffLineFile(com::Bstr(file.wstring()).get()), S_OK);
  });
}

// Takes these items out of the offline data set of the project's (new)
// instance, as an older or damaged project lacks them, and saves the project.
void RemoveOfflineItems(const std::string& project, const std::filesystem::path& folder,
                        const std::vector<std::wstring>& names) {
  StoreEditedDataSet(project, folder, [&](xml::Document& data) {
    for (const std::wstring& name : names) {
      xml::Node item = data.selectSingleNode(L"configuration/dataSection/dataItem[@name=\"" + name + L"\"]");
      ASSERT_TRUE(item) << platform::Narrow(name);
      item.parentNode().removeChild(item);
    }
  });
}

// The items of the DTM's download section that a download writes only where
// the project changed them (a sensor's trim and its record), in order.
std::vector<std::wstring> KeptByDeviceItems() {
  xml::Document configuration;
  EXPECT_TRUE(configuration.load(platform::Widen(DTM_SOURCE_DIR "/data/DtmConfiguration.xml")));
  std::vector<std::wstring> names;
  for (const xml::Node& node : configuration.selectNodes(L"//downloadSection/downloadDataItem[@keepDeviceValue='true']"))
    names.push_back(node.getAttribute(L"name").value_or(L""));
  return names;
}

// The items of the DTM's download section a download writes (all but the
// commands), in order.
std::vector<std::wstring> DownloadSectionItems() {
  xml::Document configuration;
  EXPECT_TRUE(configuration.load(platform::Widen(DTM_SOURCE_DIR "/data/DtmConfiguration.xml")));
  std::vector<std::wstring> names;
  for (const xml::Node& node : configuration.selectNodes(L"//downloadSection/downloadDataItem")) {
    const std::wstring name = node.getAttribute(L"name").value_or(L"");
    // A command (restart, reset, trigger) is never downloaded.
    if (configuration.selectSingleNode(L"//dataItem[@name='" + name + L"' and @kind='command']")) continue;
    names.push_back(name);
  }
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
  // The sensor transducer block never leaves automatic, so the download does
  // not send the parameters the device takes out of service only (the
  // device holds another sensor type than the project's: a value it holds
  // already would need no write). (The clock runs fast: the download gives
  // the block its time to change mode before it goes on.)
  platform::ScopedClockRate fast(50);
  CommandResult downloaded =
      RunCommand({"download", project_, "--sim-mode-hold", "tb1", "--sim", "tb1_sensor_type_1=129"});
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
  // Each by its name (and label) with why, one line each; only the held block's.
  const std::size_t sensorType = out.find("\n  tb1_sensor_type_1 (Sensor type 1): not sent: the device takes ");
  ASSERT_NE(sensorType, std::string::npos) << out;
  EXPECT_TRUE(Contains(out.substr(sensorType, out.find('\n', sensorType + 1) - sensorType),
                       "only Out of Service, and the sensor transducer block did not get there in time "
                       "(status 0x80000030)"))
      << out;
  EXPECT_EQ(Occurrences(out.substr(at), "\n  "), failed) << out;
  EXPECT_EQ(Occurrences(out.substr(at), "\n  tb1_"), failed) << out;
}

TEST_F(TransferTest, ANewProjectIsDownloadedWithItsBlocksOutOfServiceAndItsTargetModesLast) {
  // The device's blocks run in automatic and the sensor block takes its time
  // to follow a new target: the download takes the blocks out of service,
  // waits for them, writes the parameters in their order and the target modes
  // last; the device ends in the project's modes. The device holds another
  // sensor type than the project's (a value it holds already needs no write).
  CommandResult downloaded = RunCommand(
      {"download", project_, "--sim-mode-delay", "tb1=300", "--sim", "tb1_sensor_type_1=129", "--verbose"});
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

// The "Download incomplete" lines of a download's output ("  NAME (LABEL): REASON").
std::vector<std::string> NotWrittenLines(const std::string& out) {
  std::vector<std::string> lines;
  // However each item is told, what the device holds is said once.
  EXPECT_EQ(said_once::LinesSayingAWordTwice(out), std::vector<std::string>{}) << out;
  const std::size_t listed = out.find("Download incomplete: ");
  if (listed == std::string::npos) return lines;
  std::istringstream text(out.substr(out.find('\n', listed) + 1));
  for (std::string line; std::getline(text, line) && line.starts_with("  ") && !line.starts_with("  event: ");)
    lines.push_back(line.substr(2));
  return lines;
}

// A download refused part-way leaves every block in the mode it was found in
// (or the one the project sets, where the device took it) and the modes it
// permits as they were, as a new process reads them back, also where blocks
// take their time to change mode; and it names each item it did not write
// with why. A value the DTM's value check refuses (a mode box against the
// block's other mode boxes, a calibration point beside the factory trim) is
// never sent. A value the device refuses itself
// - a block's mode box, a range - is refused after the
// download took the block out of service: a block whose target mode was
// refused goes back to the mode it was found in; where the permitted modes
// the download wrote do not allow that mode, they are put back too. The
// items of the refused item's group not yet written are not sent.
TEST_F(TransferTest, ADownloadRefusedPartWayLeavesEveryBlockInTheModeItWasFoundIn) {
  const std::string refusedRange = "refused by the device: value out of range (status 0x80000064)";
  // The rest of a group whose item the device refused is not sent.
  auto groupNotSent = [](const std::string& refused) {
    return "not sent: the device refused " + refused + " (value out of range) (status 0x80000030)";
  };
  const std::string targetNotPermitted = "not sent: The target mode must be one of the block's permitted modes.";
  const std::string permittedWithoutTarget = "not sent: The permitted modes must include the block's target mode.";
  struct Case {
    std::string name;
    std::vector<std::pair<std::wstring, std::wstring>> offline;  // stored in the project
    std::vector<std::string> device;    // --sim before the download: the modes the blocks are found in
    std::vector<std::string> refused;   // --sim-refuse ITEM[=VALUE]
    std::vector<std::string> delays;    // --sim-mode-delay
    std::vector<std::string> notWritten;  // "NAME (LABEL): REASON", in the download's order
    // Items a new process reads back after the download, with the value it shows ("500.00 degC").
    std::vector<std::pair<std::string, std::string>> held = {};
  };
  const std::vector<Case> cases = {
      // Refused by the value check: the block is never taken out of service.
      // The mode of the pair the device holds already is left as it is.
      {"the resource block's permitted modes without its target",
       {{L"rb_mode_blk_permitted", L"128"}},
       {},
       {},
       {"rb=300", "tb1=300"},
       {"rb_mode_blk_permitted (Mode blk permitted): " + permittedWithoutTarget}},
      {"a target mode its block does not permit",
       {{L"tb1_mode_blk_target", L"16"}},
       {},
       {},
       {},
       {"tb1_mode_blk_target (Mode blk target): " + targetNotPermitted}},
      {"permitted modes without out of service",
       {{L"tb2_mode_blk_permitted", L"8"}},
       {},
       {},
       {"tb2=300"},
       {"tb2_mode_blk_permitted (Mode blk permitted): not sent: The permitted modes must include Out of Service."}},
      // Refused by the device.
      {"the resource block's target refused once the permitted modes it names were taken",
       {{L"rb_mode_blk_permitted", L"144"}, {L"rb_mode_blk_target", L"16"}},
       {},
       {"rb_mode_blk_target=16"},
       {"rb=300", "tb1=300"},
       {"rb_mode_blk_target (Mode blk target): " + refusedRange,
        "rb_mode_blk_permitted (Mode blk permitted): " + groupNotSent("Mode blk target")}},
      {"a block found in manual, downloaded with a mode the device does not permit",
       {{L"ai1_mode_blk_target", L"32"}},
       {"ai1_mode_blk_target=16", "ai1_mode_blk_actual=16"},
       {},
       {"ai1=300", "rb=300"},
       {"ai1_mode_blk_target (Mode blk target): " + refusedRange}},
      {"a range the device refuses",
       {{L"tb1_primary_value_range_1_eu_0_r_1", L"300"}},
       {"tb1_primary_value_range_1_eu_100_r_1=100"},
       {"tb1_primary_value_range_1_eu_100_r_1"},
       {"tb1=300"},
       {"tb1_primary_value_range_1_eu_100_r_1 (Primary value range 1 eu 100 r 1): " + refusedRange,
        "tb1_primary_value_range_1_eu_0_r_1 (Primary value range 1 eu 0 r 1): " +
            groupNotSent("Primary value range 1 eu 100 r 1")}},
      {"a calibration point outside a user trim",
       {{L"tb1_cal_point_lo_1", L"5"}},
       {},
       {},
       {},
       {"tb1_cal_point_lo_1 (Cal point lo 1): not sent: Sensor cal method 1 is Factory trim standard (103) in the "
        "state the change leaves, which puts Cal point lo 1 back to its factory value: set Sensor cal method 1 to "
        "User trim standard (104) in the same change."}},
      {"the resource block's target mode refused whatever its value",
       {},
       {"rb_mode_blk_target=128", "rb_mode_blk_actual=128"},
       {"rb_mode_blk_target"},
       {"rb=300"},
       {"rb_mode_blk_target (Mode blk target): " + refusedRange}},
      // The upper end goes first and is taken; the lower end is refused and
      // the device refuses the upper end's put-back: the device holds the
      // project's upper end, which counts as written.
      {"a range end whose put-back the device refuses, left at the project's value",
       {{L"tb1_primary_value_range_1_eu_0_r_1", L"-100"}, {L"tb1_primary_value_range_1_eu_100_r_1", L"500"}},
       {},
       {"tb1_primary_value_range_1_eu_0_r_1=-100", "tb1_primary_value_range_1_eu_100_r_1=850"},
       {"tb1=300"},
       {"tb1_primary_value_range_1_eu_0_r_1 (Primary value range 1 eu 0 r 1): " + refusedRange},
       {{"tb1_primary_value_range_1_eu_0_r_1", "-200.00 degC"}, {"tb1_primary_value_range_1_eu_100_r_1", "500.00 degC"}}},
  };
  // Every block's target and actual modes, and the permitted modes a download writes.
  std::vector<std::string> modeItems;
  for (const std::wstring& item : DownloadSectionItems()) {
    if (item.ends_with(L"_mode_blk_permitted")) modeItems.push_back(platform::Narrow(item));
    if (!item.ends_with(L"_mode_blk_target")) continue;
    const std::string block = platform::Narrow(item.substr(0, item.size() - std::wstring(L"_mode_blk_target").size()));
    modeItems.insert(modeItems.end(), {block + "_mode_blk_target", block + "_mode_blk_actual"});
  }
  ASSERT_EQ(modeItems.size(), 2u * 14u + 4u);
  auto modes = [&](const std::string& project, const std::vector<std::string>& device) {
    std::vector<std::string> args = {"read", project};
    if (!device.empty()) args.push_back("--sim-reset");
    for (const std::string& assignment : device) args.insert(args.end(), {"--sim", assignment});
    args.insert(args.end(), modeItems.begin(), modeItems.end());
    const CommandResult read = RunCommand(args);
    EXPECT_EQ(read.code, 0) << read.out << read.err;
    std::vector<std::string> lines;
    std::istringstream text(read.out.substr(std::min(read.out.find("Read "), read.out.size())));
    for (std::string line; std::getline(text, line);)
      if (line.starts_with("  ")) lines.push_back(line);
    return lines;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string project = (folder_ / (c.name + ".dtmproj")).string();
    ASSERT_EQ(RunCommand({"new", project, "--tag", "TT-101"}).code, 0);
    if (!c.offline.empty()) StoreOfflineValues(project, c.offline);
    if (HasFatalFailure()) return;
    // A new device, with the blocks as this case finds them.
    std::vector<std::string> device = c.device;
    if (device.empty()) device.push_back("rb_tag_desc=FOUND");
    const std::vector<std::string> found = modes(project, device);
    ASSERT_EQ(found.size(), modeItems.size());

    std::vector<std::string> args = {"download", project};
    for (const std::string& item : c.refused) args.insert(args.end(), {"--sim-refuse", item});
    for (const std::string& delay : c.delays) args.insert(args.end(), {"--sim-mode-delay", delay});
    const CommandResult downloaded = RunCommand(args);
    EXPECT_EQ(downloaded.code, 1) << downloaded.out << downloaded.err;
    EXPECT_EQ(NotWrittenLines(downloaded.out), c.notWritten) << downloaded.out;
    EXPECT_TRUE(Contains(downloaded.out, "Download incomplete: " + std::to_string(c.notWritten.size()) + " of " +
                                             std::to_string(DownloadSectionItems().size()) + " items not written:\n"))
        << downloaded.out;

    // Read back by a new process: every block as it was found.
    EXPECT_EQ(modes(project, {}), found);
    for (const auto& [item, value] : c.held) {
      const CommandResult read = RunCommand({"read", project, item});
      EXPECT_TRUE(Contains(read.out, "  " + item + " (") && Contains(read.out, ") = " + value + "  (status"))
          << read.out;
    }
  }
}

// A sensor's trim and its record belong to the sensor the device has fitted:
// a download leaves them as the device holds them unless the project changed
// them offline (an upload's values are the device's, not changes), writes
// those it changed, names each item it left where the device's value then
// differs from the project's, and succeeds; compare, as the download, finds
// no difference in what the download leaves. Read back by a new process.
TEST_F(TransferTest, ADownloadLeavesASensorsTrimAndItsRecordUnlessTheProjectChangedThem) {
  const std::vector<std::string> trimmed = {
      "tb1_sensor_cal_method_1=104",           "tb1_cal_point_lo_1=20",
      "tb1_cal_point_hi_1=90",                 "tb1_cal_unit_1=1002",
      "tb1_sensor_cal_date_1=2009-12-31 23:59:59", "tb1_sensor_cal_who_vis_1=J. SMITH",
      "tb1_sensor_cal_loc_vis_1=LAB 2"};
  const std::string left = ": not changed in the project, left as the device holds it";
  using Values = std::vector<std::pair<std::string, std::string>>;
  struct Case {
    std::string name;
    bool uploadFirst;  // the project is uploaded from a new device before the sensor is trimmed
    std::vector<std::pair<std::wstring, std::wstring>> offline;  // changed in the project
    std::vector<std::string> device;                             // --sim: the device before the download
    std::vector<std::string> leftLines;                          // "NAME (LABEL): REASON"
    Values readBack;
  };
  const Values asTrimmed = {{"tb1_sensor_cal_method_1", "User trim standard"},
                            {"tb1_cal_point_lo_1", "20.00 degF"},
                            {"tb1_cal_point_hi_1", "90.00 degF"},
                            {"tb1_sensor_cal_date_1", "12/31/2009 23:59:59"},
                            {"tb1_sensor_cal_who_vis_1", "J. SMITH"},
                            {"tb1_sensor_cal_loc_vis_1", "LAB 2"},
                            {"tb1_sensor_cal_method_2", "Factory trim standard"}};
  const std::vector<std::string> allLeft = {
      "tb1_cal_point_hi_1 (Cal point hi 1)" + left,           "tb1_cal_point_lo_1 (Cal point lo 1)" + left,
      "tb1_cal_unit_1 (Cal unit 1)" + left,                   "tb1_sensor_cal_method_1 (Sensor cal method 1)" + left,
      "tb1_sensor_cal_loc_vis_1 (Sensor cal loc vis 1)" + left, "tb1_sensor_cal_date_1 (Sensor cal date 1)" + left,
      "tb1_sensor_cal_who_vis_1 (Sensor cal who vis 1)" + left};
  const std::vector<Case> cases = {
      {"a new project onto a sensor trimmed in the field", false, {}, trimmed, allLeft, asTrimmed},
      {"an uploaded project onto a sensor trimmed since", true, {}, trimmed, allLeft, asTrimmed},
      {"a new project onto a sensor in its factory trim",
       false,
       {},
       {},
       {},
       {{"tb1_sensor_cal_method_1", "Factory trim standard"},
        {"tb1_cal_point_lo_1", "0.00 degC"},
        {"tb1_sensor_cal_who_vis_1", "FACTORY"}}},
      {"the record changed in the project",
       false,
       {{L"tb1_sensor_cal_who_vis_1", L"A. JONES"}, {L"tb1_sensor_cal_loc_vis_1", L"SITE 9"}},
       trimmed,
       {allLeft[0], allLeft[1], allLeft[2], allLeft[3], allLeft[5]},
       {{"tb1_sensor_cal_method_1", "User trim standard"},
        {"tb1_cal_point_lo_1", "20.00 degF"},
        {"tb1_sensor_cal_date_1", "12/31/2009 23:59:59"},
        {"tb1_sensor_cal_who_vis_1", "A. JONES"},
        {"tb1_sensor_cal_loc_vis_1", "SITE 9"}}},
      // The factory trim written puts the device's points back: they are then the project's.
      {"the factory trim restored in the project",
       false,
       {{L"tb1_sensor_cal_method_1", L"103"}},
       trimmed,
       {allLeft[2], allLeft[4], allLeft[5], allLeft[6]},
       {{"tb1_sensor_cal_method_1", "Factory trim standard"},
        {"tb1_cal_point_lo_1", "0.00 degF"},
        {"tb1_cal_point_hi_1", "100.00 degF"},
        {"tb1_sensor_cal_who_vis_1", "J. SMITH"}}},
      {"a point changed in the project on a sensor in a user trim",
       false,
       {{L"tb1_cal_point_lo_1", L"5"}},
       trimmed,
       {allLeft[0], allLeft[2], allLeft[3], allLeft[4], allLeft[5], allLeft[6]},
       {{"tb1_sensor_cal_method_1", "User trim standard"},
        {"tb1_cal_point_lo_1", "5.00 degF"},
        {"tb1_cal_point_hi_1", "90.00 degF"},
        {"tb1_sensor_cal_who_vis_1", "J. SMITH"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string project = (folder_ / (c.name + ".dtmproj")).string();
    ASSERT_EQ(RunCommand({"new", project, "--tag", "TT-101"}).code, 0);
    if (c.uploadFirst) {
      const CommandResult uploaded = RunCommand({"upload", project, "--sim-reset"});
      ASSERT_EQ(uploaded.code, 0) << uploaded.out << uploaded.err;
    }
    if (!c.offline.empty()) StoreOfflineValues(project, c.offline);
    if (HasFatalFailure()) return;
    // The device as the case finds it, then the download.
    std::vector<std::string> download = {"download", project};
    if (!c.uploadFirst) download.push_back("--sim-reset");
    for (const std::string& assignment : c.device) download.insert(download.end(), {"--sim", assignment});
    const CommandResult downloaded = RunCommand(download);
    EXPECT_EQ(downloaded.code, 0) << downloaded.out << downloaded.err;
    EXPECT_TRUE(Contains(downloaded.out, "Download succeeded\n")) << downloaded.out;
    std::vector<std::string> named;
    if (const std::size_t at = downloaded.out.find("Left as the device holds them: "); at != std::string::npos) {
      EXPECT_TRUE(Contains(downloaded.out, "Left as the device holds them: " + std::to_string(c.leftLines.size()) +
                                               " item(s):\n"))
          << downloaded.out;
      std::istringstream text(downloaded.out.substr(downloaded.out.find('\n', at) + 1));
      for (std::string line; std::getline(text, line) && line.starts_with("  ");) named.push_back(line.substr(2));
    }
    EXPECT_EQ(named, c.leftLines) << downloaded.out;

    std::vector<std::string> read = {"read", project};
    for (const auto& [item, value] : c.readBack) read.push_back(item);
    const CommandResult held = RunCommand(read);
    ASSERT_EQ(held.code, 0) << held.out << held.err;
    for (const auto& [item, value] : c.readBack)
      EXPECT_TRUE(Contains(held.out, "  " + item + " (") && Contains(held.out, ") = " + value + "  (")) << item << "\n"
                                                                                                       << held.out;
    const CommandResult compared = RunCommand({"compare", project});
    EXPECT_EQ(compared.code, 0) << compared.out << compared.err;
    EXPECT_TRUE(Contains(compared.out, "Compare: equal\n")) << compared.out;
  }
}

// What the download cannot write, compare names as a difference: an item
// the project's data set lacks, one it holds blank where the item takes no
// text (not marked as holding no value), and every item of a data set
// without items but the trim the download leaves alone. The download of the
// same project names the same item as not written.
TEST_F(TransferTest, CompareNamesWhatTheProjectLacksOrHoldsBlank) {
  struct Case {
    std::string name;
    std::function<void(xml::Document&)> edit;
    std::string device;      // --sim: the device's value of the item
    std::string difference;  // compare's line after "Compare: "
    std::string notWritten;  // the download's line for the same item
  };
  auto itemNode = [](xml::Document& data, const wchar_t* name) {
    return data.selectSingleNode(std::wstring(L"configuration/dataSection/dataItem[@name=\"") + name + L"\"]");
  };
  const std::vector<Case> cases = {
      {"an item the data set lacks",
       [&](xml::Document& data) {
         xml::Node item = itemNode(data, L"tb1_strategy");
         ASSERT_TRUE(item);
         item.parentNode().removeChild(item);
       },
       "tb1_strategy=4",
       "tb1_strategy (Strategy): not in the project's data set, device 4",
       "tb1_strategy (Strategy): not in the project's data set (status 0x8000002D)"},
      {"a number held blank",
       [&](xml::Document& data) {
         xml::Node item = itemNode(data, L"tb1_strategy");
         ASSERT_TRUE(item);
         item.setText(L"");
       },
       "tb1_strategy=4",
       "tb1_strategy (Strategy): project (empty), device 4",
       "tb1_strategy (Strategy): not sent: the item takes whole numbers only, not \"\""},
      {"a data set without items",
       [&](xml::Document& data) {
         for (const xml::Node& item : data.selectNodes(L"configuration/dataSection/dataItem"))
           item.parentNode().removeChild(item);
       },
       "rb_tag_desc=KEPT",
       "rb_tag_desc (Tag desc): not in the project's data set, device KEPT",
       "rb_tag_desc (Tag desc): not in the project's data set (status 0x8000002D)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string project = (folder_ / (c.name + ".dtmproj")).string();
    ASSERT_EQ(RunCommand({"new", project, "--tag", "TT-101"}).code, 0);
    StoreEditedDataSet(project, folder_, c.edit);
    if (HasFatalFailure()) return;
    // The device holds a value where the project has none; the other items match.
    const CommandResult compared = RunCommand({"compare", project, "--sim-reset", "--sim", c.device});
    EXPECT_EQ(compared.code, 1) << compared.out << compared.err;
    EXPECT_TRUE(Contains(compared.out, "Compare: " + c.difference + "\n")) << compared.out;
    const CommandResult downloaded = RunCommand({"download", project});
    EXPECT_EQ(downloaded.code, 1) << downloaded.out << downloaded.err;
    const std::vector<std::string> lines = NotWrittenLines(downloaded.out);
    EXPECT_NE(std::find(lines.begin(), lines.end(), c.notWritten), lines.end()) << downloaded.out;
  }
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
  // The reads add 50 / N each as a float, whose sum over N items may end a
  // hair short of 50 (shown as 49) before the batch's 60.
  const auto batch = std::find(shown.begin(), shown.end(), 60);
  ASSERT_NE(batch, shown.end());
  ASSERT_NE(batch, shown.begin());
  EXPECT_GE(*(batch - 1), 49);
  EXPECT_LE(*(batch - 1), 50);
  EXPECT_EQ(shown.back(), 100);
  EXPECT_EQ(session.Finish(frame::cmd::kOk), frame::cmd::kOk) << s->err.str();
}

// The items of a download the device did not receive, by its own record of
// the services it answered ("Device services:" of --verbose): an item is
// received when a write of it succeeded; a block's target mode only by a
// write after the other items began (its write out of service before them
// is no write of its value).
std::vector<std::wstring> NotReceived(const std::string& out, const std::vector<std::wstring>& section) {
  const std::vector<method_scenario::Service> services = method_scenario::detail::ParseServices(out);
  auto isTarget = [](const std::wstring& item) { return item.ends_with(L"_mode_blk_target"); };
  std::size_t othersBegin = services.size();
  for (std::size_t i = 0; i < services.size(); ++i) {
    if (services[i].write && !isTarget(services[i].item)) {
      othersBegin = i;
      break;
    }
  }
  std::vector<std::wstring> missed;
  for (const std::wstring& item : section) {
    bool received = false;
    for (std::size_t i = isTarget(item) ? othersBegin : 0; i < services.size() && !received; ++i) {
      const method_scenario::Service& s = services[i];
      received = s.write && s.value != "failed" && method_scenario::Outcome::Covers(s, item);
    }
    if (!received) missed.push_back(item);
  }
  return missed;
}

// A download names exactly the items it did not write, by their names (7
// labels are shared by 38 items), and never one it wrote: an item the device
// refused, one a lost link never delivered, one the project's data set lacks,
// a value the DTM does not send (its value check refuses it, with its reason:
// too long, a date or a character the device cannot hold, a date and time no
// one can enter, no date at all). A new project holds a value for every item it downloads but
// the sensor serial numbers, which only the device knows: those it leaves as
// the device holds them (and compare does not count them as differences), as
// it leaves a sensor's trim and its record the project did not change; every
// other item reaches the device. What the device holds afterwards is read
// back by a new frame.
TEST_F(TransferTest, ADownloadNamesExactlyTheItemsItDidNotWrite) {
  using Values = std::vector<std::pair<std::string, std::string>>;
  // The value check's reasons, as write and the offline Apply give them.
  const std::string notADate =
      "is not a date and time its page takes: month/day/year hour:minute:second (as 12/31/23 23:59:59) with month 1 "
      "to 12, day 1 to 31, a year of two or four digits, hour 0 to 23, minute and second 0 to 59";
  auto cannotHold = [](const char* character) {
    return std::string("not sent: the device cannot hold the character '") + character +
           "' (its texts are Windows-1252)";
  };
  struct Case {
    std::string name;
    std::vector<std::pair<std::wstring, std::wstring>> offline;  // stored in the project before the download
    std::vector<std::wstring> missing;  // taken out of the project's data set
    std::vector<std::string> refused;   // the device refuses their values (--sim-refuse)
    std::optional<int> dropAfter;       // the link is lost after so many transactions
    // "name (label): reason", in the download's order; with a lost link the device's
    // record alone says which items it did not receive.
    std::vector<std::string> notWritten;
    Values device;    // set on the device before the download (--sim)
    Values readBack;  // what the device then holds
  };
  const std::vector<Case> cases = {
      {"a text longer than its item",
       {{L"tb2_custom_tag_1", L"TEN CHARS!"}},
       {},
       {},
       {},
       {"tb2_custom_tag_1 (Custom tag 1): not sent: the text has 10 characters; the item holds 5"},
       {{"tb2_custom_tag_1", "KEPT"}},
       {{"tb2_custom_tag_1", "KEPT"}}},
      {"a date the device cannot hold",
       {{L"tb1_sensor_cal_date_1", L"01/15/2099 10:00:00"}},
       {},
       {},
       {},
       {"tb1_sensor_cal_date_1 (Sensor cal date 1): not sent: the device would hold the year of \"01/15/2099 10:00:00\" "
        "as another year: it takes a year of two digits, or of four from 1961 to 2060"},
       {},
       {{"tb1_sensor_cal_date_1", "03/15/2024 10:30:00"}}},
      {"dates and times no one can enter",
       {{L"tb1_sensor_cal_date_1", L"12/32/20 0:0:0"}, {L"tb1_sensor_cal_date_2", L"1/1/20 24:00:00"}},
       {},
       {},
       {},
       {"tb1_sensor_cal_date_1 (Sensor cal date 1): not sent: \"12/32/20 0:0:0\" " + notADate,
        "tb1_sensor_cal_date_2 (Sensor cal date 2): not sent: \"1/1/20 24:00:00\" " + notADate},
       {},
       {{"tb1_sensor_cal_date_1", "03/15/2024 10:30:00"}, {"tb1_sensor_cal_date_2", "03/15/2024 10:30:00"}}},
      {"a month 13 without a time, and no date",
       {{L"tb1_sensor_cal_date_1", L"13/1/20"}, {L"tb1_sensor_cal_date_2", L""}},
       {},
       {},
       {},
       {"tb1_sensor_cal_date_1 (Sensor cal date 1): not sent: \"13/1/20\" " + notADate,
        "tb1_sensor_cal_date_2 (Sensor cal date 2): not sent: \"\" " + notADate},
       {},
       {{"tb1_sensor_cal_date_1", "03/15/2024 10:30:00"}, {"tb1_sensor_cal_date_2", "03/15/2024 10:30:00"}}},
      {"characters the device cannot hold",
       {{L"tb1_tag_desc", L"\U0001F600"}, {L"tb2_custom_tag_1", L"A\u65E5"}, {L"tb3_tag_desc", L"\u0100"}},
       {},
       {},
       {},
       {"tb1_tag_desc (Tag desc): " + cannotHold("\U0001F600"),
        "tb2_custom_tag_1 (Custom tag 1): " + cannotHold("\u65E5"),
        "tb3_tag_desc (Tag desc): " + cannotHold("\u0100")},
       {{"tb1_tag_desc", "KEPT1"}, {"tb2_custom_tag_1", "KEPT2"}, {"tb3_tag_desc", "KEPT3"}},
       {{"tb1_tag_desc", "KEPT1"}, {"tb2_custom_tag_1", "KEPT2"}, {"tb3_tag_desc", "KEPT3"}}},
      // The connection whose list follows the type is of its group: not
      // sent with it.
      {"a list's value that is none of its entries",
       {{L"tb1_sensor_type_1", L"9999"}, {L"tb1_sensor_connection_1", L"2"}},
       {},
       {},
       {},
       {"tb1_sensor_type_1 (Sensor type 1): not sent: 9999 is none of the choices of Sensor type 1.",
        "tb1_sensor_connection_1 (Sensor connection 1): not sent: the DTM refused Sensor type 1 of the same group "
        "(Sensor type 1 and Sensor connection 1): 9999 is none of the choices of Sensor type 1."},
       {},
       {{"tb1_sensor_type_1", "Pt 100 a=0.00385"}, {"tb1_sensor_connection_1", "3-wire"}}},
      // One item of each shared label, none the first item of its label.
      {"refused items of every shared label",
       {},
       {},
       {"tb1_alert_key", "tb2_tag_desc", "tb2_mode_blk_permitted", "tb3_strategy", "tb3_mode_blk_normal",
        "ai3_channel_enum_AI", "ospl_mode_blk_target"},
       {},
       {"tb1_alert_key (Alert key): refused by the device: value out of range (status 0x80000064)",
        "tb2_tag_desc (Tag desc): refused by the device: value out of range (status 0x80000064)",
        "tb2_mode_blk_permitted (Mode blk permitted): refused by the device: value out of range (status 0x80000064)",
        "tb3_strategy (Strategy): refused by the device: value out of range (status 0x80000064)",
        "tb3_mode_blk_normal (Mode blk normal): refused by the device: value out of range (status 0x80000064)",
        "ai3_channel_enum_AI (Channel enum AI): refused by the device: value out of range (status 0x80000064)",
        "ospl_mode_blk_target (Mode blk target): refused by the device: value out of range (status 0x80000064)"},
       // The device holds another value of each refused item (a value it
       // holds already would need no write).
       {{"tb3_strategy", "7"}, {"rb_strategy", "5"}, {"tb2_tag_desc", "KEPT"}, {"rb_tag_desc", "GONE"},
        {"tb1_alert_key", "3"}, {"tb2_mode_blk_permitted", "152"}, {"tb3_mode_blk_normal", "128"},
        {"ai3_channel_enum_AI", "1"}, {"ospl_mode_blk_target", "8"}},
       {{"tb3_strategy", "7"}, {"rb_strategy", "0"}, {"tb2_tag_desc", "KEPT"}, {"rb_tag_desc", ""}}},
      {"items missing from the project's data set",
       {},
       {L"tb1_strategy", L"tb3_strategy"},
       {},
       {},
       {"tb1_strategy (Strategy): not in the project's data set (status 0x8000002D)", "tb3_strategy (Strategy): not in the project's data set (status 0x8000002D)"},
       {{"tb1_strategy", "4"}, {"tb3_strategy", "7"}, {"tb2_strategy", "5"}},
       {{"tb1_strategy", "4"}, {"tb3_strategy", "7"}, {"tb2_strategy", "0"}}},
      // Lost in the sensor block's items: the later items and every block's
      // target mode never reach the device.
      {"a link lost mid-way",
       {},
       {},
       {},
       118,
       {},
       {{"rb_strategy", "5"}, {"tb3_strategy", "7"}},
       {{"tb3_strategy", "7"}}},
      {"a new project",
       {},
       {},
       {},
       {},
       {},
       {{"rb_device_string_entry1", "7"}, {"tb1_sensor_sn_vis_1", "SN-ABC"}, {"tb1_sensor_sn_vis_2", "SN-DEF"}},
       {{"rb_device_string_entry1", "0"}, {"tb1_sensor_sn_vis_1", "SN-ABC"}, {"tb1_sensor_sn_vis_2", "SN-DEF"}}},
  };
  const std::vector<std::wstring> section = DownloadSectionItems();
  ASSERT_FALSE(section.empty());
  // The items a new project's download sends: all but the serial numbers it
  // holds none of, and the trim and its record where it did not change them.
  const std::vector<std::wstring> keptByDevice = KeptByDeviceItems();
  ASSERT_EQ(keptByDevice.size(), 14u);
  auto sentBy = [&](const Case& c) {
    std::vector<std::wstring> sent;
    for (const std::wstring& item : section) {
      const bool changed = std::any_of(c.offline.begin(), c.offline.end(), [&](const auto& v) { return v.first == item; });
      const bool kept = std::find(keptByDevice.begin(), keptByDevice.end(), item) != keptByDevice.end();
      if (item != L"tb1_sensor_sn_vis_1" && item != L"tb1_sensor_sn_vis_2" && (changed || !kept)) sent.push_back(item);
    }
    return sent;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<std::wstring> sent = sentBy(c);
    const std::string project = (folder_ / (c.name + ".dtmproj")).string();
    ASSERT_EQ(RunCommand({"new", project, "--tag", "TT-101"}).code, 0);
    if (!c.offline.empty()) StoreOfflineValues(project, c.offline);
    if (!c.missing.empty()) RemoveOfflineItems(project, folder_, c.missing);
    if (HasFatalFailure()) return;

    // The items the new device holds otherwise than the project, as
    // `compare` names them: a value the device holds already is no write.
    std::vector<std::string> compare = {"compare", project, "--sim-reset"};
    for (const auto& [item, value] : c.device) compare.insert(compare.end(), {"--sim", item + "=" + value});
    const CommandResult compared = RunCommand(compare);
    std::set<std::wstring> differing;
    {
      std::istringstream lines(compared.out);
      for (std::string line; std::getline(lines, line);)
        if (line.starts_with("Compare: ")) differing.insert(platform::Widen(line.substr(9, line.find(' ', 9) - 9)));
    }

    std::vector<std::string> args = {"download", project, "--sim-reset", "--sim-mode-delay", "tb1=300", "--verbose"};
    for (const auto& [item, value] : c.device) args.insert(args.end(), {"--sim", item + "=" + value});
    for (const std::string& item : c.refused) args.insert(args.end(), {"--sim-refuse", item});
    if (c.dropAfter) args.insert(args.end(), {"--drop-after", std::to_string(*c.dropAfter)});
    DtmLogCapture log;
    const CommandResult downloaded = RunCommand(args);
    const std::string& out = downloaded.out;
    const std::string total = std::to_string(section.size());

    // What the device received: a write for every item counted as written,
    // none for an item named as not written.
    ASSERT_FALSE(method_scenario::detail::ParseServices(out).empty()) << out;
    std::vector<std::string> notSent;
    for (const std::wstring& item : NotReceived(out, sent)) notSent.push_back(platform::Narrow(item));

    std::vector<std::string> names;
    const std::size_t listed = out.find("Download incomplete: ");
    if (listed != std::string::npos) {
      std::istringstream lines(out.substr(out.find('\n', listed) + 1));
      // One line each ("  NAME (LABEL)"), up to the events that follow (--verbose).
      for (std::string line; std::getline(lines, line) && line.starts_with("  ") && !line.starts_with("  event: ");)
        names.push_back(line.substr(2, line.find(' ', 2) - 2));
    }
    // An item not received that the download counts as written is one the
    // device held already.
    std::erase_if(notSent, [&](const std::string& item) {
      return !differing.contains(platform::Widen(item)) && std::find(names.begin(), names.end(), item) == names.end();
    });
    EXPECT_EQ(names, notSent) << out;
    // A write the device took is no failure: no error line stands for it (a
    // line of error number 0 for every item would drown the real ones).
    for (const std::string& line : log.At("ERROR"))
      EXPECT_EQ(line.find(" = 0 ,Description = "), std::string::npos) << line;
    if (c.dropAfter) {
      EXPECT_FALSE(names.empty()) << out;
    } else {
      std::vector<std::string> expected;
      for (const std::string& line : c.notWritten) expected.push_back(line.substr(0, line.find(' ')));
      EXPECT_EQ(names, expected) << out;
    }

    if (names.empty()) {
      EXPECT_EQ(downloaded.code, 0) << out << downloaded.err;
      EXPECT_TRUE(Contains(out, "Download succeeded\n")) << out;
      // Every value the project holds is the device's now; what it holds no
      // value of (a new project's serial numbers) is no difference either.
      const CommandResult compared = RunCommand({"compare", project});
      EXPECT_EQ(compared.code, 0) << compared.out << compared.err;
      EXPECT_TRUE(Contains(compared.out, "Compare: equal\n")) << compared.out;
    } else {
      EXPECT_EQ(downloaded.code, 1) << out << downloaded.err;
      EXPECT_FALSE(Contains(out, "Download succeeded")) << out;
      const std::string count = std::to_string(names.size()) + " of " + total + " items not written";
      EXPECT_TRUE(Contains(out, "Download incomplete: " + count + ":\n")) << out;
      std::string named;
      for (const std::string& line : c.notWritten) named += "  " + line + "\n";
      EXPECT_TRUE(Contains(out, named)) << out;
      EXPECT_TRUE(Contains(downloaded.err, count)) << downloaded.err;
      // The DTM's own account agrees.
      for (const std::string& name : names) {
        EXPECT_EQ(log.At("ERROR", "DownloadHandler::Run : Write failed for item " + name + ",").size(), 1u) << name;
        EXPECT_TRUE(log.At("DEBUG", "DownloadHandler::Run : Write succeeded for item " + name).empty()) << name;
      }
    }

    // The device, read back by a new frame, holds what the download said.
    std::vector<std::string> read = {"read", project};
    for (const auto& [item, value] : c.readBack) read.push_back(item);
    const CommandResult held = RunCommand(read);
    ASSERT_EQ(held.code, 0) << held.out << held.err;
    for (const auto& [item, value] : c.readBack)
      EXPECT_TRUE(Contains(held.out, "  " + item + " (") && Contains(held.out, ") = " + value + "  (")) << item << "\n"
                                                                                                       << held.out;
  }
}

// An unsigned 32-bit item keeps its whole range through every step: written
// to the device, uploaded into the project (compare then finds no
// difference), entered on the offline page (compare then names it),
// downloaded, and read back by a new process.
TEST_F(TransferTest, UInt32ValuesKeepTheirWholeRangeFromTheDeviceToTheProjectAndBack) {
  const std::vector<std::string> values = {"0", "2147483647", "2147483648", "4294967295"};
  for (std::size_t i = 0; i < values.size(); ++i) {
    const std::string& device = values[i];
    const std::string& entered = values[(i + 1) % values.size()];
    SCOPED_TRACE(device + " then " + entered);
    const CommandResult written = RunCommand({"write", project_, "--sim-reset", "rb_shed_rcas=" + device});
    ASSERT_EQ(written.code, 0) << written.out << written.err;
    const CommandResult uploaded = RunCommand({"upload", project_});
    ASSERT_EQ(uploaded.code, 0) << uploaded.out << uploaded.err;
    EXPECT_EQ(SavedOfflineValues({L"rb_shed_rcas"})[L"rb_shed_rcas"], platform::Widen(device));
    const CommandResult same = RunCommand({"compare", project_});
    EXPECT_EQ(same.code, 0) << same.out << same.err;

    const CommandResult page =
        RunCommand({"open", project_, "101", "--nav", "RBStandard", "--set", "rb_shed_rcas=" + entered, "--press", "Apply"});
    ASSERT_EQ(page.code, 0) << page.out << page.err;
    EXPECT_FALSE(Contains(page.out, "Writing data to the device failed")) << page.out;
    const CommandResult differs = RunCommand({"compare", project_});
    EXPECT_EQ(differs.code, 1) << differs.out;
    EXPECT_TRUE(Contains(differs.out, "rb_shed_rcas (Shed rcas): project " + entered + ", device " + device))
        << differs.out;
    const CommandResult downloaded = RunCommand({"download", project_});
    EXPECT_EQ(downloaded.code, 0) << downloaded.out << downloaded.err;
    const CommandResult read = RunCommand({"read", project_, "rb_shed_rcas"});
    ASSERT_EQ(read.code, 0) << read.out << read.err;
    EXPECT_TRUE(Contains(read.out, "  rb_shed_rcas (Shed rcas) = " + entered + "  (")) << read.out;
  }
}

// One change of the stored offline data set of a project's instance, the
// text `from` replaced by `to` of the same length: a property bag holds the
// text as it stands, a stream its UTF-16 code units among the other entries,
// which keep their places.
bool DamageStoredDataSet(const std::string& path, const std::wstring& from, const std::wstring& to,
                         std::string* error) {
  if (from.size() != to.size()) return (*error = "the change must keep the length"), false;
  frame::Project project;
  if (!frame::LoadProjectFile(path, &project, error)) return false;
  if (project.entries.size() != 1) return (*error = "one instance expected"), false;
  frame::ProjectEntry& entry = project.entries.front();
  bool changed = false;
  if (entry.persistence == frame::PersistenceKind::PropertyBag) {
    for (auto& [name, value] : entry.properties) {
      if (name != L"OffLineData" || value.vt() != VT_BSTR) continue;
      std::wstring text = com::BstrToWString(value.raw().bstrVal);
      const std::size_t at = text.find(from);
      if (at == std::wstring::npos) break;
      text.replace(at, from.size(), to);
      value = com::Variant::Str(text);
      changed = true;
    }
  } else {
    auto units = [](const std::wstring& text) {
      std::vector<BYTE> bytes;
      for (wchar_t c : text) bytes.insert(bytes.end(), {static_cast<BYTE>(c & 0xFF), static_cast<BYTE>(c >> 8)});
      return bytes;
    };
    const std::vector<BYTE> needle = units(from);
    const std::vector<BYTE> replacement = units(to);
    auto at = std::search(entry.stream.begin(), entry.stream.end(), needle.begin(), needle.end());
    if (at != entry.stream.end()) {
      std::copy(replacement.begin(), replacement.end(), at);
      changed = true;
    }
  }
  if (!changed) return (*error = "the stored data set holds no " + platform::Narrow(from)), false;
  return frame::SaveProjectFile(path, project, error);
}

// The stored offline data set of a project's one instance replaced whole by
// `value`: in a property bag as it stands (an empty text, or a value of type
// EMPTY or NULL), in a stream as its record among the other entries.
bool ReplaceStoredDataSet(const std::string& path, const com::Variant& value, std::string* error) {
  frame::Project project;
  if (!frame::LoadProjectFile(path, &project, error)) return false;
  if (project.entries.size() != 1) return (*error = "one instance expected"), false;
  frame::ProjectEntry& entry = project.entries.front();
  bool changed = false;
  if (entry.persistence == frame::PersistenceKind::PropertyBag) {
    for (auto& [name, stored] : entry.properties) {
      if (name != L"OffLineData") continue;
      stored = value;
      changed = true;
    }
  } else {
    // Key and value records one after the other, to the stream's end.
    com::ComPtr<IStream> in = com::CreateMemoryStream(entry.stream);
    com::ComPtr<IStream> out = com::CreateMemoryStream();
    for (;;) {
      ULONGLONG at = 0;
      in->Seek(0, STREAM_SEEK_CUR, &at);
      if (at >= entry.stream.size()) break;
      com::Variant key, stored;
      if (FAILED(DtmLib::ReadValueRecord(in.get(), key.get())) ||
          FAILED(DtmLib::ReadValueRecord(in.get(), stored.get())))
        return (*error = "the stream does not read"), false;
      const bool offline = key.vt() == VT_BSTR && com::BstrToWString(key.raw().bstrVal) == L"OffLineData";
      changed = changed || offline;
      if (FAILED(DtmLib::WriteValueRecord(out.get(), *key.get())) ||
          FAILED(DtmLib::WriteValueRecord(out.get(), offline ? *value.get() : *stored.get())))
        return (*error = "the stream does not write"), false;
    }
    if (FAILED(com::GetMemoryStreamBytes(out.get(), &entry.stream))) return (*error = "no stream bytes"), false;
  }
  if (!changed) return (*error = "the stored data set holds no OffLineData"), false;
  return frame::SaveProjectFile(path, project, error);
}

// A stored data set that does not load (no well-formed XML, an item held
// twice, or an empty one: an empty text, or a stored value of type EMPTY or
// NULL) is no data set to carry on with: the project is refused by every
// command, naming the file and what is wrong, and nothing is saved over it -
// neither the factory template in its place nor anything else, and nothing
// reaches the device.
TEST_F(TransferTest, AStoredDataSetThatDoesNotLoadRefusesTheProjectAndLeavesItsFile) {
  struct Damage {
    const char* name;
    std::wstring from;
    std::wstring to;
    const char* what;  // in the refusal
    std::optional<com::Variant> whole = std::nullopt;  // replaces the whole data set instead
    bool bagOnly = false;
  };
  const std::wstring value = L"name=\"tb2_custom_tag_3\" isValueModified=\"false\"> ";
  std::wstring nul = value;
  nul.back() = L'\0';
  std::wstring stray = value;
  stray.back() = L'<';
  const Damage damages[] = {
      {"a stray <", value, stray, "does not load"},
      {"a null character", value, nul, "does not load"},
      {"a text cut off", L"</dataSection>", std::wstring(14, L' '), "does not load"},
      {"an item held twice", L"\"tb2_custom_tag_4\"", L"\"tb2_custom_tag_3\"",
       "the item \"tb2_custom_tag_3\" is held more than once"},
      {"an empty text", L"", L"", "it is empty", com::Variant::Str(L"")},
      {"a value of type EMPTY", L"", L"", "it is empty", com::Variant(), true},
      {"a value of type NULL", L"", L"", "it is empty", com::Variant::Null(), true},
  };
  for (const char* persistence : {"bag", "stream"}) {
    for (const Damage& damage : damages) {
      if (damage.bagOnly && std::string(persistence) != "bag") continue;
      SCOPED_TRACE(std::string(persistence) + ": " + damage.name);
      const std::string project = (folder_ / (std::string(persistence) + " " + damage.name + ".dtmproj")).string();
      ASSERT_EQ(RunCommand({"new", project, "--tag", "DX", "--persistence", persistence}).code, 0);
      std::string error;
      if (damage.whole) {
        ASSERT_TRUE(ReplaceStoredDataSet(project, *damage.whole, &error)) << error;
      } else {
        ASSERT_TRUE(DamageStoredDataSet(project, damage.from, damage.to, &error)) << error;
      }
      const auto before = frame::ReadWholeFile(project);
      ASSERT_TRUE(before.has_value());
      for (const std::vector<std::string>& command :
           {std::vector<std::string>{"info", project}, {"download", project, "--sim-reset"},
            {"upload", project, "--sim-reset"}, {"compare", project, "--sim-reset"},
            {"open", project, "101", "--press", "Apply"}}) {
        SCOPED_TRACE(command.front());
        const CommandResult result = RunCommand(command);
        EXPECT_EQ(result.code, 1) << result.out << result.err;
        EXPECT_TRUE(Contains(result.err, "the project " + project + " cannot be opened: ")) << result.err;
        EXPECT_TRUE(Contains(result.err, "the offline data set (OffLineData) does not load: ")) << result.err;
        EXPECT_TRUE(Contains(result.err, damage.what)) << result.err;
        EXPECT_FALSE(Contains(result.out, "succeeded")) << result.out;
        EXPECT_EQ(frame::ReadWholeFile(project), before);
      }
    }
  }
}

// A new project holds what a new transmitter holds: the DTM finds no
// difference between the two, the project's offline pages show the device's
// settings (the monitor's parameter one of its list's entries), and a download
// to the new device changes no value it holds.
TEST_F(TransferTest, ANewProjectMatchesANewDeviceAndItsDownloadChangesNothing) {
  std::vector<std::string> read = {"read", project_};
  for (const std::wstring& item : DownloadSectionItems()) read.push_back(platform::Narrow(item));
  std::vector<std::string> readNew = read;
  readNew.push_back("--sim-reset");

  const CommandResult compared = RunCommand({"compare", project_, "--sim-reset"});
  EXPECT_EQ(compared.code, 0) << compared.out << compared.err;
  EXPECT_TRUE(Contains(compared.out, "Compare: equal\n")) << compared.out;

  const CommandResult monitor = RunCommand({"open", project_, "101", "--offline", "--nav", "ConfigureMonitor1", "--set",
                                            "tb3_spm1_param_index=Sensor 1"});
  EXPECT_EQ(monitor.code, 0) << monitor.out << monitor.err;
  EXPECT_FALSE(Contains(monitor.out + monitor.err, "[Undefined]")) << monitor.out << monitor.err;

  const CommandResult before = RunCommand(readNew);
  ASSERT_EQ(before.code, 0) << before.out << before.err;
  const CommandResult downloaded = RunCommand({"download", project_});
  EXPECT_EQ(downloaded.code, 0) << downloaded.out << downloaded.err;
  EXPECT_TRUE(Contains(downloaded.out, "Download succeeded\n")) << downloaded.out;
  const CommandResult after = RunCommand(read);
  ASSERT_EQ(after.code, 0) << after.out << after.err;
  // Item by item (the first lines name the session).
  auto values = [](const std::string& out) {
    std::vector<std::string> lines;
    std::istringstream text(out.substr(out.find("Read ")));
    for (std::string line; std::getline(text, line);)
      if (line.starts_with("  ")) lines.push_back(line);
    return lines;
  };
  const std::vector<std::string> held = values(before.out);
  for (const std::wstring& item : DownloadSectionItems())
    EXPECT_TRUE(Contains(before.out, "\n  " + platform::Narrow(item) + " (")) << platform::Narrow(item);
  EXPECT_EQ(values(after.out), held);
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

// The values of the items a new process reads from the device, as numbers
// (a value that is none is missing).
std::map<std::string, double> DeviceNumbers(const std::string& project, const std::vector<std::string>& items) {
  std::vector<std::string> args = {"read", project};
  args.insert(args.end(), items.begin(), items.end());
  const CommandResult read = RunCommand(args);
  EXPECT_EQ(read.code, 0) << read.out << read.err;
  std::map<std::string, double> numbers;
  for (const std::string& item : items) {
    const std::size_t equals = read.out.find(" = ", read.out.find("  " + item + " ("));
    if (equals == std::string::npos) continue;
    char* end = nullptr;
    const double number = std::strtod(read.out.c_str() + equals + 3, &end);
    if (end != read.out.c_str() + equals + 3) numbers[item] = number;
  }
  return numbers;
}

// A device replaced: the project uploaded from a device that holds a range
// wholly below the new device's is downloaded into the new one. The download
// writes the end that moves away from the other first, so the device takes
// every step; where the device still refuses the second end, the first is put
// back and the download names both. Read back by a new process: the range
// chosen, or the range as found, never a mix.
TEST_F(TransferTest, ADownloadWritesARangeInAnOrderTheNewDeviceTakesOrPutsItBackWhole) {
  struct Case {
    std::string lower, upper;   // the range's two ends
    double chosenLower, chosenUpper;
    double foundLower, foundUpper;  // the new device's
  };
  // Below the new device's range (the 0% end goes first) and above it (the 100% end first).
  const Case cases[] = {
      {"tb1_primary_value_range_1_eu_0_r_1", "tb1_primary_value_range_1_eu_100_r_1", -500, -300, -200, 850},
      {"tb1_primary_value_range_2_eu_0_r_2", "tb1_primary_value_range_2_eu_100_r_2", -500, -300, -200, 850},
      {"tb1_primary_value_range_2_eu_0_r_2", "tb1_primary_value_range_2_eu_100_r_2", 900, 1000, -200, 850},
      {"tb1_differential_config_range_eu_0_r_1", "tb1_differential_config_range_eu_100_r_1", 900, 1000, -850, 850},
  };
  auto text = [](double number) { return std::to_string(static_cast<int>(number)); };
  for (const Case& c : cases) {
    for (const bool refused : {false, true}) {
      SCOPED_TRACE(c.lower + (refused ? ", the second end refused" : ""));
      const CommandResult uploaded = RunCommand({"upload", project_, "--sim-reset", "--sim",
                                                 c.lower + "=" + text(c.chosenLower), "--sim",
                                                 c.upper + "=" + text(c.chosenUpper)});
      ASSERT_EQ(uploaded.code, 0) << uploaded.out << uploaded.err;
      // The end the device is given second: the one that moves towards the other.
      const bool below = c.chosenUpper < c.foundLower;
      const std::string second = below ? c.upper + "=" + text(c.chosenUpper) : c.lower + "=" + text(c.chosenLower);
      const std::string first = below ? c.lower : c.upper;
      std::vector<std::string> download = {"download", project_, "--sim-reset"};
      if (refused) download.insert(download.end(), {"--sim-refuse", second});
      const CommandResult downloaded = RunCommand(download);
      const std::map<std::string, double> held = DeviceNumbers(project_, {c.lower, c.upper});
      if (!refused) {
        EXPECT_EQ(downloaded.code, 0) << downloaded.out << downloaded.err;
        EXPECT_TRUE(Contains(downloaded.out, "Download succeeded\n")) << downloaded.out;
        EXPECT_EQ(held, (std::map<std::string, double>{{c.lower, c.chosenLower}, {c.upper, c.chosenUpper}}));
        continue;
      }
      EXPECT_EQ(downloaded.code, 1) << downloaded.out << downloaded.err;
      // Only the range's group is named: its two ends and what a rule binds to them.
      for (const std::string& line : NotWrittenLines(downloaded.out)) {
        EXPECT_TRUE(line.starts_with(c.lower + " (") || line.starts_with(c.upper + " (") ||
                    line.starts_with("tb1_drift_alert_thresh ("))
            << line;
      }
      // The end written first is put back (its status says so), with why.
      const std::size_t putBack = downloaded.out.find("  " + first + " (");
      ASSERT_NE(putBack, std::string::npos) << downloaded.out;
      const std::string line = downloaded.out.substr(putBack, downloaded.out.find('\n', putBack) - putBack);
      EXPECT_TRUE(Contains(line, ": put back as the device held it: the device refused ") &&
                  Contains(line, "(status 0x8000002F)"))
          << downloaded.out;
      EXPECT_TRUE(Contains(downloaded.out, "  " + second.substr(0, second.find('=')) + " (")) << downloaded.out;
      EXPECT_EQ(held, (std::map<std::string, double>{{c.lower, c.foundLower}, {c.upper, c.foundUpper}}));
    }
  }
}

// A device replaced: a monitor's block type and its parameter are one group
// for the download. The project's pair, both taken by the DTM, is written
// whole, or put back whole where the new device refuses its parameter; a
// block type that would leave the new device's parameter out of its list
// (the project holds the parameter the new device holds) is refused unsent,
// naming the rule. Read back by a new process: the pair chosen, or the pair
// as found, never a mix.
TEST_F(TransferTest, ADownloadWritesABlockTypeWithItsParameterOrNeither) {
  const std::vector<std::string> pair = {"tb3_spm2_block_type", "tb3_spm2_param_index"};
  auto shown = [this, &pair](const std::vector<std::string>& more) {
    std::vector<std::string> args = {"read", project_};
    args.insert(args.end(), pair.begin(), pair.end());
    args.insert(args.end(), more.begin(), more.end());
    const CommandResult read = RunCommand(args);
    EXPECT_EQ(read.code, 0) << read.out << read.err;
    std::vector<std::string> texts;
    for (const std::string& item : pair) {
      const std::size_t equals = read.out.find(" = ", read.out.find("  " + item + " ("));
      const std::size_t status = read.out.find("  (status", equals);
      texts.push_back(equals == std::string::npos || status == std::string::npos
                          ? "(not read)"
                          : read.out.substr(equals + 3, status - equals - 3));
    }
    return texts;
  };
  struct Case {
    std::string name;
    std::vector<std::string> uploaded;  // --sim of the device the project is uploaded from
    std::vector<std::string> download;  // more arguments of the download into the new device
    bool written;
    std::string says;  // in the download's list of items not written
  };
  const Case cases[] = {
      {"an analog input block with its PV", {"tb3_spm2_block_type=257", "tb3_spm2_param_index=7"}, {}, true, ""},
      {"the PV refused by the new device", {"tb3_spm2_block_type=257", "tb3_spm2_param_index=7"},
       {"--sim-refuse", "tb3_spm2_param_index=7"}, false, "): put back as the device held it: the device refused SPM 2 Parameter (value out of range) (status 0x8000002F)"},
      {"an analog input block with the new device's parameter",
       {"tb3_spm2_block_type=257", "tb3_spm2_param_index=29"}, {}, false,
       "keeps its value: Sensor 2 (29) is not a choice of "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> upload = {"upload", project_, "--sim-reset"};
    for (const std::string& value : c.uploaded) upload.insert(upload.end(), {"--sim", value});
    const CommandResult uploaded = RunCommand(upload);
    ASSERT_EQ(uploaded.code, 0) << uploaded.out << uploaded.err;
    const std::vector<std::string> chosen = shown({});
    const std::vector<std::string> found = shown({"--sim-reset"});
    ASSERT_NE(chosen, found);
    std::vector<std::string> download = {"download", project_};
    download.insert(download.end(), c.download.begin(), c.download.end());
    const CommandResult downloaded = RunCommand(download);
    EXPECT_EQ(downloaded.code, c.written ? 0 : 1) << downloaded.out << downloaded.err;
    EXPECT_EQ(shown({}), c.written ? chosen : found) << downloaded.out;
    if (c.written) continue;
    const std::vector<std::string> lines = NotWrittenLines(downloaded.out);
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
      return line.starts_with(pair[0] + " (") && Contains(line, c.says);
    })) << downloaded.out;
  }
}

// A project just uploaded holds what the device holds, also a value a rule
// of this DTM refuses (a drift threshold above the end of its differential
// range, a Float the device holds as NaN): the upload names each such value
// it kept, compare finds the two alike, and the download writes nothing
// back that the device already holds - it succeeds and the device keeps them.
TEST_F(TransferTest, AJustUploadedProjectDownloadsWithoutRefusalsAndTheUploadNamesWhatARuleRefuses) {
  struct Case {
    std::string name;
    std::vector<std::string> device;  // --sim
    std::vector<std::string> named;   // the items the upload names
  };
  const Case cases[] = {
      {"a threshold above the end of its range",
       {"tb1_drift_alert_thresh=50", "tb1_differential_config_range_eu_100_r_1=10"},
       {"tb1_drift_alert_thresh", "tb1_differential_config_range_eu_100_r_1"}},
      {"a Float the device holds as NaN", {"tb1_float_Sensor1_Upper=hex:7FC00000"}, {"tb1_float_Sensor1_Upper"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> upload = {"upload", project_, "--sim-reset"};
    for (const std::string& value : c.device) upload.insert(upload.end(), {"--sim", value});
    const CommandResult uploaded = RunCommand(upload);
    ASSERT_EQ(uploaded.code, 0) << uploaded.out << uploaded.err;
    EXPECT_TRUE(Contains(uploaded.out, "Kept as the device holds them, though the DTM refuses them: " +
                                           std::to_string(c.named.size()) + " item(s):\n"))
        << uploaded.out;
    for (const std::string& item : c.named)
      EXPECT_TRUE(Contains(uploaded.out, "  " + item + " (")) << item << "\n" << uploaded.out;

    const CommandResult compared = RunCommand({"compare", project_});
    EXPECT_EQ(compared.code, 0) << compared.out << compared.err;
    EXPECT_TRUE(Contains(compared.out, "Compare: equal\n")) << compared.out;
    const CommandResult downloaded = RunCommand({"download", project_});
    EXPECT_EQ(downloaded.code, 0) << downloaded.out << downloaded.err;
    EXPECT_TRUE(Contains(downloaded.out, "Download succeeded\n")) << downloaded.out;
    const CommandResult still = RunCommand({"compare", project_});
    EXPECT_TRUE(Contains(still.out, "Compare: equal\n")) << still.out;
  }
}

// A Float the device holds as an infinity, of either sign: the upload keeps
// it, the project compares equal to the device and its download leaves the
// device as it is, as a new process reads it back. Where the device has come
// to hold another value, compare names the difference and the download names
// the infinity as not written (`write` takes no infinity) and leaves the
// device's value.
TEST_F(TransferTest, AFloatTheDeviceHoldsAsAnInfinityIsUploadedComparedAndDownloadedAsItIs) {
  const std::string item = "tb3_spm1_mean_lim";
  for (const double infinity : {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()}) {
    const std::string text = infinity > 0 ? "inf" : "-inf";
    SCOPED_TRACE(text);
    const CommandResult uploaded = RunCommand({"upload", project_, "--sim-reset", "--sim", item + "=" + text});
    ASSERT_EQ(uploaded.code, 0) << uploaded.out << uploaded.err;
    EXPECT_EQ(SavedOfflineValues({platform::Widen(item)})[platform::Widen(item)], platform::Widen(text));
    const CommandResult compared = RunCommand({"compare", project_});
    EXPECT_EQ(compared.code, 0) << compared.out << compared.err;
    EXPECT_TRUE(Contains(compared.out, "Compare: equal\n")) << compared.out;
    const CommandResult downloaded = RunCommand({"download", project_});
    EXPECT_EQ(downloaded.code, 0) << downloaded.out << downloaded.err;
    EXPECT_TRUE(Contains(downloaded.out, "Download succeeded\n")) << downloaded.out;
    {
      auto s = Open();
      EXPECT_EQ(s->session->Transmitter().ItemNumber(platform::Widen(item)), std::optional<double>(infinity));
      EXPECT_EQ(s->session->Finish(frame::cmd::kOk), frame::cmd::kOk) << s->err.str();
    }

    // The device holds another value now.
    const CommandResult changed = RunCommand({"compare", project_, "--sim", item + "=5"});
    EXPECT_EQ(changed.code, 1) << changed.out << changed.err;
    EXPECT_TRUE(Contains(changed.out, "Compare: " + item + " (")) << changed.out;
    const CommandResult refused = RunCommand({"download", project_});
    EXPECT_EQ(refused.code, 1) << refused.out << refused.err;
    EXPECT_TRUE(Contains(refused.out, item + " (")) << refused.out;
    EXPECT_TRUE(Contains(refused.out, "the item takes a number, not \"" + text + "\"")) << refused.out;
    {
      auto s = Open();
      EXPECT_EQ(s->session->Transmitter().ItemNumber(platform::Widen(item)), std::optional<double>(5.0));
      EXPECT_EQ(s->session->Finish(frame::cmd::kOk), frame::cmd::kOk) << s->err.str();
    }
  }
}

// A block the device will not take Out of Service, or whose target it
// refuses: the download says what it did. A block none of whose items needs
// Out of Service is not taken there (nothing to say); the items a block
// takes only Out of Service are named as not sent where it would not go
// there; a refused target is named with its permitted modes, not sent. Every
// item of the device read back by a new process is as found.
TEST_F(TransferTest, ADownloadSaysWhenTheDeviceWillNotTakeABlockOutOfServiceOrItsTarget) {
  struct Case {
    std::string refused;  // --sim-refuse
    std::vector<std::string> device;  // the device as found, where it holds other values than the project
    bool succeeds;
    std::vector<std::string> lines;  // in the list of items not written, each as it starts
  };
  const Case cases[] = {
      {"tb2_mode_blk_target=128", {}, true, {}},
      {"tb2_mode_blk_target=8",
       {"--sim", "tb2_mode_blk_permitted=152", "--sim", "tb2_mode_blk_target=16"},
       false,
       {"tb2_mode_blk_target (Mode blk target): refused by the device: value out of range (status 0x80000064)",
        "tb2_mode_blk_permitted (Mode blk permitted): not sent: the device refused Mode blk target"}},
      {"tb1_mode_blk_target=128",
       {"--sim", "tb1_sensor_type_1=129"},
       false,
       {"tb1_sensor_type_1 (Sensor type 1): not sent: the device takes "}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.refused);
    std::vector<std::string> device = {"--sim-reset"};
    device.insert(device.end(), c.device.begin(), c.device.end());
    const std::map<std::string, std::string> found = DeviceState(project_, device);
    const CommandResult downloaded = RunCommand({"download", project_, "--sim-refuse", c.refused});
    EXPECT_EQ(downloaded.code, c.succeeds ? 0 : 1) << downloaded.out << downloaded.err;
    EXPECT_EQ(Contains(downloaded.out, "Download succeeded\n"), c.succeeds) << downloaded.out;
    const std::vector<std::string> lines = NotWrittenLines(downloaded.out);
    for (const std::string& start : c.lines) {
      EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const std::string& line) { return line.starts_with(start); }))
          << start << "\n" << downloaded.out;
    }
    EXPECT_EQ(Differences(found, DeviceState(project_)), std::vector<std::string>{});
  }
}

// A block's permitted modes are a set of modes: a set the project holds that
// includes Out of Service and the block's target is written as it is, though
// no single entry of the list names it (Out of Service, Manual and Auto); one
// without the target is refused by the check with the target's group, which
// the device keeps as found. Read back by a new process.
TEST_F(TransferTest, ADownloadWritesPermittedModesOfSeveralModesThatHoldTheTarget) {
  struct Case {
    std::string permitted;  // ITEM=VALUE the project is uploaded with
    bool written;
  };
  const Case cases[] = {{"tb1_mode_blk_permitted=152", true}, {"rb_mode_blk_permitted=144", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.permitted);
    const std::string item = c.permitted.substr(0, c.permitted.find('='));
    const CommandResult uploaded = RunCommand({"upload", project_, "--sim-reset", "--sim", c.permitted});
    ASSERT_EQ(uploaded.code, 0) << uploaded.out << uploaded.err;
    const std::map<std::string, std::string> chosen = DeviceState(project_);
    const std::map<std::string, std::string> found = DeviceState(project_, {"--sim-reset"});
    ASSERT_NE(chosen.at(item), found.at(item));
    const CommandResult downloaded = RunCommand({"download", project_});
    EXPECT_EQ(downloaded.code, c.written ? 0 : 1) << downloaded.out << downloaded.err;
    const std::map<std::string, std::string> after = DeviceState(project_);
    EXPECT_EQ(after, c.written ? chosen : found);
    if (!c.written) {
      EXPECT_TRUE(Contains(downloaded.out, "  " + item + " (Mode blk permitted): not sent: ")) << downloaded.out;
    }
  }
}

// A download is one change whose groups reach the device whole or not at
// all, and which says what it did: a range one end of which the check
// refuses sends neither end; a block held in another mode keeps its modes as
// found when the items it takes only Out of Service were not sent; a
// write-locked device is written nothing and the lock is named once; a link
// lost is told as a lost link. Every item of the device is read back by a new
// process and compared with the device as found (after the change) and the
// chosen values.
TEST_F(TransferTest, ADownloadLeavesEachGroupAsChosenOrAsFoundAndSaysWhatItDid) {
  platform::ScopedClockRate fast(50);  // a held block is waited for on the clock
  struct Case {
    std::string name;
    std::vector<std::string> uploaded;  // --sim of the device the project is uploaded from
    std::vector<std::string> device;    // --sim (and more) of the download, after --sim-reset
    // Items the device must hold as the project chose them afterwards; every
    // other item as it was found.
    std::vector<std::string> chosen;
    std::vector<std::string> once;    // in the output, each exactly once
    std::vector<std::string> absent;  // nowhere in the output
    std::vector<std::string> each = {};  // one of them in every line of the items not written
  };
  const std::string range0 = "tb1_differential_config_range_eu_0_r_1";
  const std::string range100 = "tb1_differential_config_range_eu_100_r_1";
  const Case cases[] = {
      {"a range whose one end the check refuses",
       {"--sim", range0 + "=-20", "--sim", range100 + "=-5"},
       {},
       {},
       {"  " + range100 + " (", "  " + range0 + " (", "of the same group ("},
       {"Download succeeded"}},
      {"a block held in Manual whose items it takes only Out of Service",
       {"--sim", "tb1_primary_value_range_1_eu_0_r_1=-100"},
       {"--sim", "tb1_mode_blk_permitted=152", "--sim", "tb1_mode_blk_target=16", "--sim", "tb1_mode_blk_actual=16",
        "--sim-mode-hold", "tb1"},
       {},
       {"  tb1_primary_value_range_1_eu_0_r_1 ("},
       {"Download succeeded"}},
      {"a write-locked device",
       {"--sim", "rb_tag_desc=CHOSEN"},
       {"--sim", "rb_write_lock=2"},
       {},
       {"the device is write locked", "Download failed\n"},
       {"object access denied", "objectaccessdenied", "Download succeeded"}},
      {"a link lost after five transactions",
       {"--sim", "rb_tag_desc=CHOSEN"},
       {"--drop-after", "5"},
       {},
       {},
       {"refused", "Download succeeded"},
       {"the communication failed", "the link to the device was lost"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> upload = {"upload", project_, "--sim-reset"};
    upload.insert(upload.end(), c.uploaded.begin(), c.uploaded.end());
    const CommandResult uploaded = RunCommand(upload);
    ASSERT_EQ(uploaded.code, 0) << uploaded.out << uploaded.err;
    const std::map<std::string, std::string> chosen = DeviceState(project_);

    // The device as the download finds it.
    std::vector<std::string> setUp = {"--sim-reset"};
    for (std::size_t i = 0; i + 1 < c.device.size(); i += 2)
      if (c.device[i] == "--sim") setUp.insert(setUp.end(), {"--sim", c.device[i + 1]});
    const std::map<std::string, std::string> found = DeviceState(project_, setUp);

    std::vector<std::string> download = {"download", project_};
    download.insert(download.end(), c.device.begin(), c.device.end());
    const CommandResult downloaded = RunCommand(download);
    const std::string& out = downloaded.out;
    EXPECT_EQ(downloaded.code, 1) << out << downloaded.err;
    for (const std::string& line : c.once) EXPECT_EQ(Occurrences(out, line), 1) << line << "\n" << out;
    for (const std::string& text : c.absent) EXPECT_FALSE(Contains(out, text)) << text << "\n" << out;
    if (!c.each.empty()) {
      const std::vector<std::string> lines = NotWrittenLines(out);
      EXPECT_FALSE(lines.empty()) << out;
      for (const std::string& line : lines) {
        EXPECT_TRUE(std::any_of(c.each.begin(), c.each.end(), [&](const std::string& words) { return Contains(line, words); }))
            << line;
      }
    }

    // Read back by a new process: each item as found or as chosen, and
    // every group whole: no item of the case's refused group moved.
    const std::map<std::string, std::string> after = DeviceState(project_);
    auto at = [](const std::map<std::string, std::string>& state, const std::string& name) {
      const auto it = state.find(name);
      return it == state.end() ? std::string("(not read)") : it->second;
    };
    for (const auto& [name, text] : after) {
      const std::string was = at(found, name);
      const std::string wanted = at(chosen, name);
      EXPECT_TRUE(text == was || text == wanted) << name << ": found " << was << ", chosen " << wanted << ", now "
                                                 << text;
    }
    if (c.name == "a range whose one end the check refuses") {
      EXPECT_EQ(at(after, range0), at(found, range0));
      EXPECT_EQ(at(after, range100), at(found, range100));
    } else if (c.name == "a block held in Manual whose items it takes only Out of Service") {
      for (const char* mode : {"tb1_mode_blk_target", "tb1_mode_blk_permitted", "tb1_mode_blk_actual"})
        EXPECT_EQ(at(after, mode), at(found, mode)) << mode;
      EXPECT_EQ(at(after, "tb1_primary_value_range_1_eu_0_r_1"), at(found, "tb1_primary_value_range_1_eu_0_r_1"));
    } else if (c.name == "a write-locked device") {
      EXPECT_EQ(Differences(found, after), std::vector<std::string>{});
    }
  }
}

// A cancel is taken only before the download's first write: taken, the
// device is left as found (every item read back by a new process); refused,
// the download runs to its end and the device holds the project.
TEST_F(TransferTest, ADownloadCancelledBeforeItsFirstWriteWritesNothingAndIsRefusedOnceItWrites) {
  StoreOfflineValues(project_, {{L"rb_tag_desc", L"CHOSEN"}, {L"tb2_tag_desc", L"CHOSEN TOO"}});
  if (HasFatalFailure()) return;
  const std::map<std::string, std::string> found = DeviceState(project_, {"--sim-reset"});
  struct Case {
    int at;
    std::optional<bool> accepted;  // nothing: either, as long as the outcome matches
  };
  const Case cases[] = {{20, true}, {50, std::nullopt}, {59, std::nullopt}, {60, false}, {90, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE("cancel at " + std::to_string(c.at));
    ASSERT_EQ(DeviceState(project_, {"--sim-reset"}), found);
    const CommandResult downloaded = RunCommand({"download", project_, "--cancel-at", std::to_string(c.at)});
    const std::string& out = downloaded.out;
    const bool accepted = Contains(out, "Cancel requested: accepted\n");
    if (c.accepted) {
      EXPECT_EQ(accepted, *c.accepted) << out;
    }
    EXPECT_EQ(downloaded.code, accepted ? 1 : 0) << out << downloaded.err;
    EXPECT_EQ(Contains(out, "Download cancelled\n"), accepted) << out;
    EXPECT_EQ(Contains(out, "Download succeeded\n"), !accepted) << out;
    const std::map<std::string, std::string> after = DeviceState(project_);
    if (accepted) {
      EXPECT_EQ(Differences(found, after), std::vector<std::string>{});
    } else {
      EXPECT_TRUE(Contains(out, "Cancel requested: refused\n")) << out;
      EXPECT_EQ(Differences(found, after),
                (std::vector<std::string>{"rb_tag_desc: " + found.at("rb_tag_desc") + " -> " + after.at("rb_tag_desc"),
                                          "tb2_tag_desc: " + found.at("tb2_tag_desc") + " -> " +
                                              after.at("tb2_tag_desc")}));
      EXPECT_TRUE(after.at("rb_tag_desc").starts_with("CHOSEN  ")) << after.at("rb_tag_desc");
    }
  }
}

}  // namespace
