// dtmframe upload / download: the whole data set between the simulated
// transmitter and the project, as an FDT frame asks a DTM for it
// (IDtmOnlineParameter::UploadRequest / DownloadRequest). The DTM works on a
// thread of its own and reports progress (IDtmEvents::OnProgress, shown here
// as a text progress bar) and the end (OnUploadFinished / OnDownloadFinished);
// the frame serves its calls meanwhile.
//
// After an upload the frame saves the project, so the uploaded offline data
// set is kept. --cancel-at PERCENT has the frame cancel the transfer
// (IDtmOnlineParameter::CancelAction) once the progress reaches PERCENT;
// --drop-after N has the simulated link lose the connection after N more
// transactions.
#include <atomic>
#include <chrono>
#include <optional>
#include <sstream>

#include "frame/core/CommandList.h"
#include "frame/core/CommandSupport.h"
#include "frame/core/FrameEvents.h"
#include "platform/com/guid.h"
#include "platform/fdt/Dtm.h"

namespace frame::cmd {
namespace {

// The DTM always reports the end of a transfer it took; this only bounds a
// DTM that would not.
constexpr std::chrono::minutes kTransferBound{10};
constexpr std::chrono::seconds kDialogBound{30};
constexpr int kBarWidth = 20;

const char kUploadSaveMessage[] =
    "Please save the FDT project if you would like to save the information that was uploaded from the device.";

enum class Direction { Upload, Download };

std::string ProgressBar(int percent) {
  const int clamped = percent < 0 ? 0 : (percent > 100 ? 100 : percent);
  const int filled = clamped * kBarWidth / 100;
  std::ostringstream line;
  line << "  [" << std::string(static_cast<std::size_t>(filled), '#')
       << std::string(static_cast<std::size_t>(kBarWidth - filled), '.') << "] ";
  line.width(3);
  line << clamped << "%";
  return line.str();
}

struct TransferOptions {
  std::optional<int> cancelAt;
  std::optional<int> dropAfter;
};

bool ParseTransferOptions(const Arguments& a, TransferOptions* options, std::ostream& err) {
  if (auto text = a.Get("--cancel-at")) {
    auto percent = ParseInteger(*text);
    if (!percent || *percent < 0 || *percent > 100) {
      err << "dtmframe: --cancel-at takes a percentage from 0 to 100\n";
      return false;
    }
    options->cancelAt = static_cast<int>(*percent);
  }
  if (auto text = a.Get("--drop-after")) {
    auto count = ParseInteger(*text);
    if (!count || *count < 0 || *count > 100000) {
      err << "dtmframe: --drop-after takes a number of transactions from 0 to 100000\n";
      return false;
    }
    options->dropAfter = static_cast<int>(*count);
  }
  return true;
}

int Transfer(Direction direction, const CommandArgs& args, std::ostream& out, std::ostream& err) {
  const char* what = direction == Direction::Upload ? "upload" : "download";
  Arguments a;
  if (!Parse(args, {With(kOnlineOptions, {"--cancel-at", "--drop-after"}), {}, 1}, &a, err)) return kUsage;
  TransferOptions options;
  if (!ParseTransferOptions(a, &options, err)) return kUsage;
  OnlineSession session(a, out, err);
  if (!session.Open(a.positional[0]) || !session.Connect()) return session.Finish(kFailed);

  Frame& frame = session.GetFrame();
  DtmInstance& instance = session.Instance();
  auto online = instance.As<IDtmOnlineParameter>();
  if (!online) {
    err << "dtmframe: the DTM " << N(instance.SystemTag()) << " offers no online parameter access\n";
    return session.Finish(kFailed);
  }

  // Progress as a bar, one line per new percentage; every other event as the
  // session prints it.
  std::atomic<bool> cancelDue{false};
  int lastShown = -1;
  frame.Container().Events().SetObserver([&](const FrameEvent& event) {
    if (event.kind != FrameEventKind::Progress) {
      out << "  event: " << DescribeFrameEvent(event) << "\n";
      return;
    }
    if (!event.flag) {
      out << ProgressBar(event.number) << " " << N(event.text) << "\n";
      lastShown = -1;
      return;
    }
    if (event.number != lastShown) {
      out << ProgressBar(event.number) << " " << N(event.text) << "\n";
      lastShown = event.number;
    }
    if (options.cancelAt && event.number >= *options.cancelAt) cancelDue = true;
  });

  if (options.dropAfter) {
    // N transactions answered as usual, then the link breaks.
    auto& bus = session.Transmitter().Bus();
    if (*options.dropAfter > 0) bus.DelayNextAnswers(frame::sim::BusConditions::Duration{}, *options.dropAfter);
    bus.LoseConnectionAtNextTransaction();
  }

  const std::wstring invokeId = com::FormatGuid(com::NewGuid(), false);
  const FrameEventKind finishKind =
      direction == Direction::Upload ? FrameEventKind::UploadFinished : FrameEventKind::DownloadFinished;
  out << (direction == Direction::Upload ? "Uploading the data set from the device\n"
                                         : "Downloading the data set into the device\n");
  VARIANT_BOOL taken = VARIANT_FALSE;
  const HRESULT hr = direction == Direction::Upload
                         ? online->UploadRequest(com::Bstr(invokeId).get(), com::Bstr(L"").get(), &taken)
                         : online->DownloadRequest(com::Bstr(invokeId).get(), com::Bstr(L"").get(), &taken);
  if (FAILED(hr) || taken != VARIANT_TRUE) {
    err << "dtmframe: the DTM refused the " << what << "\n";
    return session.Finish(kFailed);
  }

  FrameEventLog& events = frame.Container().Events();
  bool cancelled = false;
  const bool ended = frame.PumpUntil(
      [&] {
        if (cancelDue && !cancelled) {
          VARIANT_BOOL done = VARIANT_FALSE;
          online->CancelAction(com::Bstr(invokeId).get(), &done);
          cancelled = true;
          out << "Cancel requested: " << (done == VARIANT_TRUE ? "accepted" : "refused") << "\n";
          if (done == VARIANT_TRUE) return true;
        }
        return events.Count(finishKind, invokeId) > 0;
      },
      kTransferBound);
  if (!ended) {
    err << "dtmframe: the DTM did not report the end of the " << what << "\n";
    return session.Finish(kFailed);
  }

  int code = kOk;
  if (events.Count(finishKind, invokeId) > 0) {
    const bool success = events.Of(finishKind, invokeId).back().flag;
    out << (direction == Direction::Upload ? "Upload " : "Download ") << (success ? "succeeded" : "failed") << "\n";
    if (!success) code = kFailed;
  } else {
    out << (direction == Direction::Upload ? "Upload" : "Download") << " cancelled\n";
  }

  if (direction == Direction::Upload && !cancelled) {
    // The DTM asks the user to save; the frame shows it as any user dialog.
    const std::wstring message = W(kUploadSaveMessage);
    auto shown = [&] {
      for (const DialogRecord& record : frame.User().History()) {
        if (record.request.message == message) return true;
      }
      return false;
    };
    if (!frame.PumpUntil(shown, kDialogBound)) {
      err << "dtmframe: the DTM did not ask to save the uploaded data set\n";
      code = kFailed;
    }
    for (const DialogRecord& record : frame.User().History()) {
      if (record.request.message == message)
        out << "Dialog \"" << N(record.request.title) << "\": " << kUploadSaveMessage << " -> " << N(record.answer)
            << "\n";
    }
  }

  // The communication goes first: its release waits until the DTM's worker
  // has ended, so everything it writes into the data set is there.
  std::string error;
  if (!session.Connection().Release(&error)) {
    err << "dtmframe: " << error << "\n";
    return session.Finish(kFailed);
  }
  if (direction == Direction::Upload) {
    const auto& project = frame.ProjectPath();
    if (!project || !frame.SaveProject(*project, &error)) {
      err << "dtmframe: the project was not saved: " << (project ? error : std::string("no project path")) << "\n";
      return session.Finish(kFailed);
    }
    out << "Project " << project->string() << " saved\n";
  }
  return session.Finish(code);
}

}  // namespace

int Upload(const CommandArgs& args, std::ostream& out, std::ostream& err) {
  return Transfer(Direction::Upload, args, out, err);
}

int Download(const CommandArgs& args, std::ostream& out, std::ostream& err) {
  return Transfer(Direction::Download, args, out, err);
}

}  // namespace frame::cmd
