// DownloadHandler: the worker of an FDT download. Reads the value of every
// download item from the offline data set, judges them as one change against
// the device (a value the check refuses takes its whole group out of the
// change), and writes what is left to the device as ONE change: the ordered
// write plans it (the blocks its items need Out of Service, the target modes,
// the write lock) and puts back, where the device refuses a write, the group
// of the refused item and every write that needed it. It reports every item
// not written (refused, not sent, missing from the data set, or put back: to
// the user by its label, to the DTM object by its name with why) and tells
// the DTM object and the frame that the download finished. A device that is
// write locked is not written at all: the download names the lock once.
// The device's own items that the project never changed offline (a sensor's
// trim and its record) are left as the device holds them; the DTM object
// learns those whose value then differs from the project's. A device layer
// may derive its own download worker (CDeviceDtmBase::CreateDownloadHandler).
//
// A cancel is honoured until the download's first write: the worker takes
// the end of the transfer over from the DTM object just before it writes, so
// a cancel that comes later is refused and the download runs to its report.
// A cancel accepted before then ends the download with nothing written, no
// finish reported and the progress display left open.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "CoreLib/DtmLib/UploadDownload/UploadDownloadBase.h"
#include "platform/com/variant.h"

namespace DtmLib {

class DownloadHandler : public UploadDownloadBase {
 public:
  DownloadHandler();
  ~DownloadHandler() override;

  void Run() override;

  // Tells the DTM object (all data loaded) and the frame the outcome.
  void DownloadFinished(VARIANT_BOOL success);

  static constexpr const wchar_t* kProgressText = L"Downloading..";

 protected:
  // Whether the DTM object is being released (its application data
  // "PARAM_PREPARE_TO_RELEASE_CALLED").
  bool IsDtmReleasing();
  // Hands the end of the transfer over to the DTM object (TransferDtm::
  // TransferEnded), once: before the first write, so that a cancel from then
  // on is refused. False when a cancel it accepted ended the transfer first:
  // the download then ends as cancelled and reports nothing more.
  bool EndTransfer();
  // True for the item codes that make the whole download fail.
  static bool IsFatalWriteStatus(StatusCode status);

  // The items of `values` bound to `name` by a rule between items, through
  // each other, `name` first: a value the check refuses takes them all out
  // of the change.
  std::vector<std::wstring> GroupOf(const std::wstring& name, const ItemValueCollection& values);
  // Why the device takes no write now, when its write lock is closed (read
  // from the device): the lock and how to open it, in words; nothing when the
  // device has no lock, it is open, or it cannot be read.
  std::optional<std::wstring> WriteLockedReason();
  // Whether the device holds the value already (compared as the online
  // compare does); false when its value cannot be read.
  bool DeviceHoldsValue(const ItemValue& value);
  // The device's value of the item, as read for the change, with the item's
  // definition (null when the configuration has none); nothing where it
  // could not be read.
  std::optional<ItemValueResult> DeviceValueOf(const std::wstring& name, const DataItemDefinition** definition);
  // Whether the value is the very text the offline data set keeps of the
  // device's value (an upload's); false when its value cannot be read.
  bool KeptTextOfDevice(const ItemValue& value);
  // An item the download leaves as the device holds it: a note when the
  // device's value differs from the project's (or cannot be read), none when
  // the two are the same.
  std::optional<TransferItemNote> LeftAsTheDeviceHoldsIt(const std::wstring& name);
  // Why an item was not written, in words, from the status of its write or
  // read and the device's message.
  static std::wstring NotWrittenReason(StatusCode status, const std::wstring& message);

  TransferItemList _ItemList;
  // The end of the transfer was taken over from the DTM object.
  bool _TransferTaken = false;
};

}  // namespace DtmLib
