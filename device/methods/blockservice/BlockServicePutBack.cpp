#include "device/methods/blockservice/BlockServicePutBack.h"

#include "device/methods/blockservice/BlockServiceSteps.h"
#include "device/pages/PageRegistry.h"

namespace dtmvarn {

IMPLEMENT_DYNCREATE(BlockServicePutBack, DtmMethodMessage)
DTMVARN_REGISTER_PAGE(BlockServicePutBack, static_cast<std::int32_t>(kMessagePageTemplate))

BOOL BlockServicePutBack::OnSetActive() {
  RunGuarded("BlockServicePutBack::OnSetActive", [this] {
    const bool all = PutBackFoundModes(*this);
    _Message = GetLocalizedString(all ? L"Block_Service_Put_Back_label" : L"Block_Service_Not_Put_Back_label");
    // The end page says it again.
    NoteEndingKey(all ? L"Block_Service_Modes_Put_Back_label" : L"Block_Service_Modes_Not_Put_Back_label");
  });
  return DtmMethodMessage::OnSetActive();
}

}  // namespace dtmvarn
