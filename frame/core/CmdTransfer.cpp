// dtmframe upload / download: the whole data set between the simulated
// transmitter and the project, as an FDT frame asks a DTM for it
// (IDtmOnlineParameter::UploadRequest / DownloadRequest). The DTM works on a
// thread of its own and reports progress (IDtmEvents::OnProgress, shown here
// as a progress bar) and the end (OnUploadFinished / OnDownloadFinished);
// the frame serves its calls meanwhile.
//
// The project is saved after an upload that succeeded as a whole. A
// cancelled upload, or one that failed (a read refused, the link lost, a
// value the data set could not keep: the DTM's messages name each item),
// leaves the project file as it was: what the DTM read so far stays in its
// offline data set only for this session. A download succeeds when every
// item was written: the DTM reports the items it could not write in an error
// message by their labels and tells the frame their names with why, which the
// frame shows ("N of M items not written", then "NAME (LABEL): REASON").
//
// --cancel-at PERCENT has the frame cancel the transfer
// (IDtmOnlineParameter::CancelAction) once the progress reaches PERCENT;
// --drop-after N has the simulated link lose the connection after N more
// transactions. A cancelled transfer exits with 1.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <sstream>

#include "CoreLib/DtmLib/ChangeOutcome.h"
#include "frame/core/CommandList.h"
#include "frame/core/CommandSupport.h"
#include "frame/core/FrameEvents.h"
#include "frame/core/InstanceSettings.h"
#include "frame/core/ItemTexts.h"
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

// The progress as the output can show it: on a terminal one line redrawn at
// each new percentage; elsewhere (a log, a pipe) a line at the start, at each
// quarter passed and at the end.
class ProgressView {
 public:
  ProgressView(std::ostream& out, bool terminal) : out_(out), terminal_(terminal) {}
  ~ProgressView() { EndLine(); }

  void Show(int percent, const std::string& text) {
    if (percent == shown_) return;
    const int quarter = percent / kQuarter;
    if (terminal_) {
      std::string line = ProgressBar(percent) + " " + text;
      const std::size_t width = line.size();
      if (width < drawnWidth_) line.append(drawnWidth_ - width, ' ');
      out_ << "\r" << line << std::flush;
      drawnWidth_ = width;
      open_ = true;
    } else if (shown_ < 0 || quarter > shownQuarter_ || percent == 100) {
      out_ << ProgressBar(percent) << " " << text << "\n";
      shownQuarter_ = quarter;
    } else {
      return;
    }
    shown_ = percent;
  }
  // The bar was taken down: the next one starts afresh.
  void Close(int percent, const std::string& text) {
    if (terminal_) {
      Show(percent, text);
      EndLine();
    } else if (percent != shown_) {
      out_ << ProgressBar(percent) << " " << text << "\n";
    }
    shown_ = -1;
    shownQuarter_ = -1;
  }
  void EndLine() {
    if (!open_) return;
    out_ << "\n";
    open_ = false;
    drawnWidth_ = 0;
  }

 private:
  static constexpr int kQuarter = 25;
  std::ostream& out_;
  const bool terminal_;
  int shown_ = -1;
  int shownQuarter_ = -1;
  std::size_t drawnWidth_ = 0;
  bool open_ = false;
};

// The names of the items of a transfer section of the DTM's configuration.
std::vector<std::wstring> SectionItems(ItemTexts& texts, const wchar_t* section, const wchar_t* element) {
  std::vector<std::wstring> names;
  const auto document = texts.Section(section);
  if (!document) return names;
  for (const xml::Node& node : document->selectNodes(std::wstring(L"//") + element))
    names.push_back(node.getAttribute(L"name").value_or(L""));
  return names;
}

// Items of the download by name with why, as the DTM tells them (IGenericDtm
// application data: one item a line, its name, a tab and the reason):
// "DOWNLOAD_ITEMS_NOT_WRITTEN", the items it did not write (its error message
// names them by label only, "Write Item Failed for : LABEL", and several
// items share a label), and "DOWNLOAD_ITEMS_LEFT", those it left as the device
// holds them. Nothing when the DTM does not say.
struct ItemNote {
  std::wstring name;
  std::wstring reason;
};
std::optional<std::vector<ItemNote>> ItemNotes(DtmInstance& instance, const wchar_t* key) {
  const std::optional<com::Variant> value = ReadInstanceSetting(instance.As<IGenericDtm>().get(), key);
  if (!value || value->vt() != VT_BSTR) return std::nullopt;
  std::vector<ItemNote> items;
  std::wistringstream lines(com::BstrToWString(value->raw().bstrVal));
  for (std::wstring line; std::getline(lines, line);) {
    if (line.empty()) continue;
    const std::size_t tab = line.find(L'\t');
    if (tab == std::wstring::npos) {
      items.push_back({line, L""});
    } else {
      items.push_back({line.substr(0, tab), line.substr(tab + 1)});
    }
  }
  return items;
}

// "  NAME (LABEL): REASON" for each item; with `blocks`, a block's mode item
// is named by its block ("the sensor transducer block"), as what the change
// left of a block is told, not by the label every block's mode has.
enum class Naming { kByLabel, kBlocksByBlock };
void PrintItemNotes(std::ostream& out, ItemTexts& texts, const std::vector<ItemNote>& items,
                    Naming naming = Naming::kByLabel) {
  for (const ItemNote& item : items) {
    out << "  " << N(item.name);
    std::wstring label = texts.Label(item.name);
    if (naming == Naming::kBlocksByBlock) {
      if (std::wstring block =
              DtmLib::BlockNameOfTarget([&texts](const std::wstring& key) { return texts.String(key); }, item.name);
          !block.empty())
        label = std::move(block);
    }
    if (!label.empty() && label != item.name)
      out << " (" << N(label) << ")";
    if (!item.reason.empty()) out << ": " << N(item.reason);
    out << "\n";
  }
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
  if (!Parse(args, {With(kOnlineOptions, {"--cancel-at", "--drop-after"}), kOnlineFlags, 1}, &a, err))
    return kUsage;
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

  // Progress as a bar; with --verbose every other event as the session prints it.
  // --cancel-at: the cancel is asked for as soon as the report that reaches the
  // percentage is handled, before the frame's thread handles what came after
  // it: the transfer goes on while the frame waits, and a cancel asked for only
  // once the frame's queue is empty could come after its last item.
  std::function<void()> cancelNow;  // set once the transfer has been requested
  std::atomic<bool> cancelDue{false};
  const DWORD frameThread = GetCurrentThreadId();  // the DTM is called on it only
  ProgressView progress(out, OutputIsTerminal());
  const bool verbose = a.Has("--verbose");
  frame.Container().Events().SetObserver([&](const FrameEvent& event) {
    if (event.kind != FrameEventKind::Progress) {
      if (verbose) {
        progress.EndLine();
        out << "  event: " << DescribeFrameEvent(event) << "\n";
      }
      return;
    }
    if (!event.flag) {
      progress.Close(event.number, N(event.text));
      return;
    }
    progress.Show(event.number, N(event.text));
    if (options.cancelAt && event.number >= *options.cancelAt) {
      cancelDue = true;
      if (cancelNow && GetCurrentThreadId() == frameThread) cancelNow();
    }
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
  FrameEventLog& events = frame.Container().Events();
  const std::uint64_t errorsMark = events.Mark();
  const std::uint64_t dialogsMark = frame.User().Asked();
  VARIANT_BOOL taken = VARIANT_FALSE;
  const HRESULT hr = direction == Direction::Upload
                         ? online->UploadRequest(com::Bstr(invokeId).get(), com::Bstr(L"").get(), &taken)
                         : online->DownloadRequest(com::Bstr(invokeId).get(), com::Bstr(L"").get(), &taken);
  if (FAILED(hr) || taken != VARIANT_TRUE) {
    // With the reason the DTM gave the frame.
    err << "dtmframe: the DTM refused the " << what;
    for (const FrameEvent& error : events.Since(errorsMark, FrameEventKind::ErrorMessage)) {
      const std::wstring& text = error.text;
      err << ": " << N(text.substr(std::min(text.find_first_not_of(L' '), text.size())));
    }
    err << "\n";
    return session.Finish(kFailed);
  }

  bool cancelled = false;
  bool cancelAccepted = false;
  cancelNow = [&] {
    if (cancelled) return;
    VARIANT_BOOL done = VARIANT_FALSE;
    online->CancelAction(com::Bstr(invokeId).get(), &done);
    cancelled = true;
    cancelAccepted = done == VARIANT_TRUE;
    progress.EndLine();
    out << "Cancel requested: " << (cancelAccepted ? "accepted" : "refused") << "\n";
  };
  const bool ended = frame.PumpUntil(
      [&] {
        if (cancelDue) cancelNow();  // a report handled before the transfer was requested
        if (cancelAccepted) return true;
        return events.Count(finishKind, invokeId) > 0;
      },
      kTransferBound);
  cancelNow = nullptr;
  progress.EndLine();
  if (!ended) {
    err << "dtmframe: the DTM did not report the end of the " << what << "\n";
    return session.Finish(kFailed);
  }

  int code = kOk;
  const bool finished = events.Count(finishKind, invokeId) > 0;
  bool success = finished && events.Of(finishKind, invokeId).back().flag;
  const char* title = direction == Direction::Upload ? "Upload" : "Download";
  if (direction == Direction::Download && finished) {
    // Items the device did not take, as the DTM names them.
    ItemTexts texts(instance);
    std::vector<std::wstring> items = SectionItems(texts, L"downloadSection", L"downloadDataItem");
    // A command (an item of kind "command") is never downloaded: it is no
    // item of the download.
    if (const auto definitions = texts.Section(L"dataItemSection")) {
      for (const xml::Node& command : definitions->selectNodes(L"//dataItem[@kind='command']"))
        std::erase(items, command.getAttribute(L"name").value_or(L""));
    }
    const std::optional<std::vector<ItemNote>> notWritten = ItemNotes(instance, L"DOWNLOAD_ITEMS_NOT_WRITTEN");
    const std::vector<ItemNote> failed = notWritten.value_or(std::vector<ItemNote>{});
    // What it left as the device holds it (the device's own that the project
    // never changed, where the device's value differs).
    if (const auto left = ItemNotes(instance, L"DOWNLOAD_ITEMS_LEFT"); left && !left->empty()) {
      out << "Left as the device holds them: " << left->size() << " item(s):\n";
      PrintItemNotes(out, texts, *left);
    }
    if (!notWritten) {
      // A download that did not run names nothing; one reported done must.
      if (success) err << "dtmframe: the DTM did not say which items the download wrote\n";
      success = false;
    } else if (!failed.empty()) {
      out << "Download incomplete: " << failed.size() << " of " << items.size() << " items not written:\n";
      PrintItemNotes(out, texts, failed);
      err << "dtmframe: " << failed.size() << " of " << items.size() << " items not written\n";
      success = false;
      code = kFailed;
    }
  }
  if (finished) {
    // What else the DTM told of the transfer's items: after an upload the
    // values the project kept that a rule of the DTM refuses; after a
    // download what it left neither as found nor as chosen, or why it wrote
    // nothing (a write-locked device, named once).
    if (const auto notes = ItemNotes(instance, L"TRANSFER_NOTES"); notes && !notes->empty()) {
      ItemTexts texts(instance);
      if (direction == Direction::Upload) {
        out << "Kept as the device holds them, though the DTM refuses them: " << notes->size() << " item(s):\n";
      } else {
        out << "The device is not as chosen:\n";
      }
      PrintItemNotes(out, texts, *notes, direction == Direction::Download ? Naming::kBlocksByBlock : Naming::kByLabel);
    }
  }
  if (direction == Direction::Upload && finished && !success) {
    // Why, as the DTM told the frame: each item it could not read or keep.
    for (const FrameEvent& error : events.Since(errorsMark, FrameEventKind::ErrorMessage))
      err << "dtmframe: " << N(error.text) << "\n";
  }
  if (!finished) {
    out << title << " cancelled\n";
    code = kFailed;
  } else if (success) {
    out << title << " succeeded\n";
  } else if (code == kOk) {
    out << title << " failed\n";
    code = kFailed;
  }

  if (direction == Direction::Upload && finished) {
    // The DTM asks the user to save; the frame shows it as any user dialog.
    const std::wstring message = W(kUploadSaveMessage);
    auto shown = [&] {
      for (const DialogRecord& record : frame.User().Since(dialogsMark)) {
        if (record.request.message == message) return true;
      }
      return false;
    };
    if (!frame.PumpUntil(shown, kDialogBound)) {
      if (success) {
        err << "dtmframe: the DTM did not ask to save the uploaded data set\n";
        code = kFailed;
      }
    }
    for (const DialogRecord& record : frame.User().Since(dialogsMark)) {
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
    if (code != kOk) {
      out << "Project " << (project ? project->string() : std::string()) << " left as it was\n";
    } else if (!project || !frame.SaveProject(*project, &error)) {
      err << "dtmframe: " << (project ? error : std::string("the project was not saved: it has no file")) << "\n";
      return session.Finish(kFailed);
    } else {
      out << "Project " << project->string() << " saved\n";
    }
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
