// The set-up of a statistical process monitoring channel changes the device
// before the user has confirmed it: the block choice switches monitoring off
// and writes the channel's block type, the parameter page its parameter index
// and block tag. Until the set-up switches monitoring on again with the new
// configuration, every way out puts back what the block choice found:
// - HoldFoundConfiguration, on the block choice before its first write,
//   reads monitoring on/off and the channel's block type, parameter index
//   and block tag, keeps them as wizard variables and registers the abort
//   page "SpmConfigurationPutBack", so Cancel and the abort page run it;
// - PutBackFoundConfiguration writes the values kept back (the channel's
//   items first, monitoring on/off last) and forgets them;
// - ForgetFoundConfiguration, once the new configuration is written and
//   monitoring is on again, drops the values and the abort page: the
//   configuration the user confirmed stays.
// From then on the method's end page says what stays (kKeptTopic): monitoring
// on with the configuration confirmed, and once its learning is started, that
// it learns with the thresholds as they were found (they are written together
// on the last threshold page).
// SpmConfigurationPutBack (8251, "SpmConfigurationPutBack"): the abort page;
// on activation it puts back what was found and says whether it could; Next
// goes on along the abort path.
//
// Home thread: the frame's user-interface thread; the wizard owns the page.
#pragma once

#include "device/methods/generic/MessagePages.h"

namespace dtmvarn {

namespace spm {

inline constexpr wchar_t kPutBackPage[] = L"SpmConfigurationPutBack";
// The topic of the end page's note of what the set-up leaves.
inline constexpr wchar_t kKeptTopic[] = L"spm kept";

// False when the values could not be read: the abort page then shows why and nothing was written.
bool HoldFoundConfiguration(CVarnPDtmMethodPage& page);
// True when every value kept went back (or none was kept).
bool PutBackFoundConfiguration(CVarnPDtmMethodPage& page);
void ForgetFoundConfiguration(CVarnPDtmMethodPage& page);

}  // namespace spm

class SpmConfigurationPutBack : public DtmMethodMessage {
  DECLARE_DYNCREATE(SpmConfigurationPutBack)

 public:
  BOOL OnSetActive() override;
};

}  // namespace dtmvarn
