// Answers the frame's write request: one entry per item of the request, in
// request order, after writing it. A number without a "dtmItem", a "dtmItem"
// without a data item and an item whose data mode cannot be asked for get no
// entry. An item the DTM publishes as read-only is never written: it answers
// "invalidValue", quality "bad". Online, a refused write answers the same;
// offline, each item answers "noConnection" with the system tag. A request
// that does not parse is answered with an empty text. A cancelled request
// sends no answer; writes already made stay made.
#pragma once

#include <string>

#include "CoreLib/DtmLib/SingleDevice/SingleDeviceAccess.h"

namespace DtmLib {

class SingleDeviceWriteRequestHandler : public SingleDeviceAccess {
 public:
  void Run() override;

  // The frame's write request document (its XML text).
  void SetRequestXml(std::wstring xml) { _RequestXml = std::move(xml); }

  // The empty write answer document, or null (logged).
  com::ComPtr<IXmlObject> GetSingleDeviceWriteResponseXMLObject();
  // Parses the request, writes its items, fills the document and returns its
  // XML text; empty when the request does not parse.
  std::wstring BuildSingleDeviceWriteResponse(IXmlObject* document);

 private:
  std::wstring _RequestXml;
};

}  // namespace DtmLib
