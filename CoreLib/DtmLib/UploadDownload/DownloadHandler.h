// DownloadHandler: the worker of an FDT download. Reads the value of every
// download item from the offline data set, writes them to the device (the
// blocks out of service first, their target modes last, and a block whose
// target mode the device refused back in the mode it was found in), reports
// every item not written (refused, not sent, missing from the data set, or
// put back: to the user by its label, to the DTM object by its name with
// why) and tells the DTM object and the frame that the download finished.
// The device's own items that the project never changed offline (a sensor's
// trim and its record) are left as the device holds them; the DTM object
// learns those whose value then differs from the project's. A device layer
// may derive its own download worker (CDeviceDtmBase::CreateDownloadHandler).
//
// A cancel is honoured until the download hands its end over to the DTM
// object: before the write nothing is written; during the write (one batch
// that is not interrupted, only the waits for a block's mode are cut short)
// the results are not looked at; either way no finish is reported and the
// progress display is left open, as for any cancelled download.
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

  // Forward to the DTM object. WriteItems is true when every result was written.
  virtual StatusCode WriteItem(const ItemValue& value, ItemResult& result);
  virtual bool WriteItems(const ItemValueCollection& values, ItemResultCollection& results);

  // Tells the DTM object (all data loaded) and the frame the outcome.
  void DownloadFinished(VARIANT_BOOL success);

  static constexpr const wchar_t* kProgressText = L"Downloading..";

 protected:
  // Whether the DTM object is being released (its application data
  // "PARAM_PREPARE_TO_RELEASE_CALLED").
  bool IsDtmReleasing();
  // Hands the end of the transfer over to the DTM object (TransferDtm::
  // TransferEnded). False when a cancel it accepted ended the transfer
  // first: the download then ends as cancelled and reports nothing more.
  bool EndTransfer();
  // True for the item codes that make the whole download fail.
  static bool IsFatalWriteStatus(StatusCode status);

  // A block whose target mode the download writes: its modes as the device
  // held them before, and whether the download took it out of service.
  struct BlockModes {
    std::wstring block;  // the items' prefix ("tb1" of "tb1_mode_blk_target")
    std::optional<com::Variant> foundTarget;
    std::optional<com::Variant> foundPermitted;
    bool takenOutOfService = false;
  };
  // Writes the values in the order a block takes them: every block whose
  // target mode is among them out of service first (waiting for its actual
  // mode), then the other values in their order, then the target modes. A
  // block whose target mode was not written then goes back to the mode it
  // was found in; where the permitted modes the download wrote do not allow
  // that mode, they are put back as found too (`putBack`: the item and why).
  // `notes` adds to the reason of a target mode not written what became of
  // its block.
  // The device's write lock is opened before anything else (before the
  // blocks are taken out of service) and closed after everything. A block
  // the device would not take out of service is told in `blockNotes`.
  void WriteInModeOrder(const ItemValueCollection& values, ItemResultCollection& results,
                        std::map<std::wstring, std::wstring>& putBack, std::map<std::wstring, std::wstring>& notes,
                        std::vector<TransferItemNote>& blockNotes);
  // Writes the block's target mode out of service (true when the device took
  // it) and waits until the block is.
  bool TakeOutOfService(const std::wstring& block);
  // Puts the block's target mode back as it was found; true when the device
  // took it. Permitted modes the download changed go back as found first
  // when the device refuses that (`downloaded`: the values it wrote).
  bool ReturnBlock(const BlockModes& modes, const ItemResultCollection& written, const ItemValueCollection& downloaded,
                   std::map<std::wstring, std::wstring>& putBack);
  // Whether the device holds the value already (compared as the online
  // compare does); false when its value cannot be read.
  bool DeviceHoldsValue(const ItemValue& value);
  // An item the download leaves as the device holds it: a note when the
  // device's value differs from the project's (or cannot be read), none when
  // the two are the same.
  std::optional<TransferItemNote> LeftAsTheDeviceHoldsIt(const std::wstring& name);
  // Why an item was not written, in words, from the status of its write or
  // read and the device's message.
  static std::wstring NotWrittenReason(StatusCode status, const std::wstring& message);

  TransferItemList _ItemList;
};

}  // namespace DtmLib
