// UploadHandler: the worker of an FDT upload. Reads every upload item from
// the device, one at a time, keeps the values, writes them into the offline
// data set and tells the DTM object and the frame that the upload finished.
// A cancel (the cancel event) ends the loop; the values read so far still
// reach the offline data set, and no finish is reported. A cancel that the
// DTM object accepted after the loop's last look at the event ends the
// upload the same way (TransferDtm::TransferEnded tells).
//
// The items go to the DTM object as one batch (TransferDtm::ReadItemsInBatch):
// the thread that reads them runs this worker's per-item steps (cancel check,
// progress, keeping the value, failure report, connection-loss count) through
// the batch's observer, and progress and failures reach the frame through the
// report window without that thread waiting for the frame's.
#pragma once

#include "CoreLib/DtmLib/UploadDownload/UploadDownloadBase.h"

namespace DtmLib {

class UploadHandler : public UploadDownloadBase {
 public:
  UploadHandler();
  ~UploadHandler() override;

  void Run() override;

  // An upload ends after more connection losses than this.
  static constexpr int kConnectionLostLimit = 10;

 private:
  class Batch;
};

}  // namespace DtmLib
