// The string lookup of the controls: turns a string key into the localised
// text that the DTM object holds.
//
// Each control owns its own ResourceManager and looks its strings up through
// the DTM object it was initialised with. (A single lookup reference shared by
// every control of a thread would keep a released DTM object alive and route
// every DTM instance's lookups through whichever was initialised last.) The
// reference goes with the control.
#pragma once

#include <string>
#include <string_view>

#include "interfaces/GenericDtm.h"
#include "platform/com/unknown.h"

namespace DtmControls {

class ResourceManager {
 public:
  // Replaces the held DTM object (none is allowed: lookups give their keys again).
  void SetGenericDtm(IGenericDtm* genericDtm) { dtm_ = genericDtm; }
  IGenericDtm* GenericDtm() const { return dtm_.get(); }

  // The key itself when it is empty or no DTM object is held; otherwise what
  // the DTM object's GetString gives (the key itself for a key without entry).
  // A failure result of GetString is raised as a RuntimeError.
  std::wstring GetResourceString(std::wstring_view key) const;

 private:
  com::ComPtr<IGenericDtm> dtm_;
};

}  // namespace DtmControls
