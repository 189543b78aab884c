/*
 * Registers the put-back page under the message template; its behaviour comes from
 * FoundValuesPutBack and the header's overrides.
 */
#include "device/methods/blockservice/BlockServicePutBack.h"

#include "device/pages/PageRegistry.h"

namespace dtmvarn {

IMPLEMENT_DYNCREATE(BlockServicePutBack, FoundValuesPutBack)
DTMVARN_REGISTER_PAGE(BlockServicePutBack, static_cast<std::int32_t>(kMessagePageTemplate))

}  // namespace dtmvarn
