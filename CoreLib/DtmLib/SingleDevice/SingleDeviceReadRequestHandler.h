// Answers the frame's read request: one entry per requested item number, in
// request order. A number without a "dtmItem", a "dtmItem" without a data item
// and an item whose data mode cannot be asked for get no entry. Online, each
// item is read from the device (a failed read answers "invalidValue", quality
// "bad"); offline, each answers "noConnection" with the system tag. A request
// whose selection could not be taken apart (no item numbers) is answered with
// an empty text, so that the frame's invoke id never waits for nothing. A
// cancelled request reads all the same but sends no answer.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "CoreLib/DtmLib/SingleDevice/SingleDeviceAccess.h"

namespace DtmLib {

class SingleDeviceReadRequestHandler : public SingleDeviceAccess {
 public:
  void Run() override;

  // The requested item numbers, in request order. Never set: the request
  // could not be taken apart and is answered with an empty text.
  void SetItemIds(std::vector<SHORT> ids) { _ItemIds = std::move(ids); }

  // The empty read answer document, or null (logged).
  com::ComPtr<IXmlObject> GetSingleDeviceReadResponseXMLObject();
  // Fills the document and returns its XML text.
  std::wstring BuildSingleDeviceReadResponse(IXmlObject* document);

 private:
  std::optional<std::vector<SHORT>> _ItemIds;
};

}  // namespace DtmLib
