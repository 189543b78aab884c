// Answers the frame's item-list request: one entry per "dtmItem" of the
// configuration's DTM item list whose data item is defined, in configuration
// order. Cannot be cancelled.
#pragma once

#include <string>

#include "CoreLib/DtmLib/SingleDevice/SingleDeviceAccess.h"

struct _SingleDeviceData;

namespace DtmLib {

class SingleDeviceItemListHandler : public SingleDeviceAccess {
 public:
  void Run() override;

  // The empty item-list document, or null (logged).
  com::ComPtr<IXmlObject> GetSingleDeviceDataXMLObject();
  // Fills the document and returns its XML text.
  std::wstring BuildSingleDeviceItemList(IXmlObject* document);
};

}  // namespace DtmLib
