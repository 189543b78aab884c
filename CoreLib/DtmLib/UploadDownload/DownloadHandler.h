// DownloadHandler: the worker of an FDT download. Reads the value of every
// download item from the offline data set, writes all of them to the device
// in one batch, reports every item not written (refused, not sent, or
// missing from the data set: to the user by its label, to the DTM object by
// its name) and tells the DTM object and the frame that the download
// finished. A device layer may derive its own download worker
// (CDeviceDtmBase::CreateDownloadHandler).
//
// A cancel is honoured until the download hands its end over to the DTM
// object: before the write nothing is written; during the write (one batch
// that is not interrupted, only the waits for a block's mode are cut short)
// the results are not looked at; either way no finish is reported and the
// progress display is left open, as for any cancelled download.
#pragma once

#include "CoreLib/DtmLib/UploadDownload/UploadDownloadBase.h"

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

  // Writes the values in the order a block takes them: every block whose
  // target mode is among them out of service first (waiting for its actual
  // mode), then the other values in their order, then the target modes.
  void WriteInModeOrder(const ItemValueCollection& values, ItemResultCollection& results);
  // Writes the block's target mode out of service and waits until the block is.
  bool TakeOutOfService(const std::wstring& block);

  TransferItemList _ItemList;
};

}  // namespace DtmLib
