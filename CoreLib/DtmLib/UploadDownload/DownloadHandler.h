// DownloadHandler: the worker of an FDT download. Reads the value of every
// download item from the offline data set, writes all of them to the device
// in one batch, reports every failed item and tells the DTM object and the
// frame that the download finished. A device layer may derive its own
// download worker (CDeviceDtmBase::CreateDownloadHandler).
#pragma once

#include "CoreLib/DtmLib/UploadDownload/UploadDownloadBase.h"

namespace DtmLib {

class DownloadHandler : public UploadDownloadBase {
 public:
  DownloadHandler();
  ~DownloadHandler() override;

  void Run() override;

  // Forward to the DTM object. WriteItems is true unless a result is negative.
  virtual StatusCode WriteItem(const ItemValue& value, ItemResult& result);
  virtual bool WriteItems(const ItemValueCollection& values, ItemResultCollection& results);

  // Tells the DTM object (all data loaded) and the frame the outcome.
  void DownloadFinished(VARIANT_BOOL success);

  static constexpr const wchar_t* kProgressText = L"Downloading..";

 protected:
  // Whether the DTM object is being released (its application data
  // "PARAM_PREPARE_TO_RELEASE_CALLED").
  bool IsDtmReleasing();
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
