// UploadHandler: the worker of an FDT upload. Reads every upload item from
// the device, one at a time, keeps the values, writes them into the offline
// data set and tells the DTM object and the frame that the upload finished.
// A cancel (the cancel event) ends the loop; the values read so far still
// reach the offline data set, and no finish is reported.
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
};

}  // namespace DtmLib
