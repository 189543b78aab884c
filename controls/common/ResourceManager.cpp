/*
 * Wraps the DTM object's string lookup in owning strings, so the key and the returned text are
 * freed even when a failure is raised.
 */
#include "controls/common/ResourceManager.h"

#include "controls/common/RuntimeError.h"
#include "platform/com/bstr.h"

namespace DtmControls {

std::wstring ResourceManager::GetResourceString(std::wstring_view key) const {
  if (key.empty() || !dtm_) return std::wstring(key);
  com::Bstr keyText(key);
  com::Bstr text;
  RaiseIfFailed(dtm_->GetString(keyText.get(), text.Out()));
  return text.str();
}

}  // namespace DtmControls
