// The set-up of a statistical process monitoring channel changes the device
// before the user has confirmed it: the block choice switches monitoring off
// and writes the channel's block type, the parameter page its parameter index
// and block tag. Until the set-up switches monitoring on again with the new
// configuration, every way out puts back what the block choice found, by the
// one put-back rule (FoundValues.h):
// - HoldFoundConfiguration, on the block choice before its first write,
//   holds monitoring on/off and the channel's block type, parameter index
//   and block tag as found and registers the abort page
//   "SpmConfigurationPutBack", so Cancel and the abort page put them back
//   (the channel's items first, monitoring on/off last);
// - PutBackFoundConfiguration puts them back at once (the user leaves the
//   set-up on the question whether to overwrite a running algorithm);
// - ForgetFoundConfiguration, once the new configuration is written and
//   monitoring is on again, drops the values and the abort page: the
//   configuration the user confirmed stays.
// From then on the method's end page says what stays (kKeptTopic): monitoring
// on with the configuration confirmed, and once its learning is started, that
// it learns with the thresholds as they were found (they are written together
// on the last threshold page).
// SpmConfigurationPutBack (8251, "SpmConfigurationPutBack"): the abort page;
// on activation it puts back what was found and says so, or names each value
// the device did not take back (also on the method's last page); Next goes
// on along the abort path.
//
// Home thread: the frame's user-interface thread; the wizard owns the page.
#pragma once

#include <string>

#include "device/methods/generic/FoundValues.h"

namespace dtmvarn {

namespace spm {

inline constexpr wchar_t kPutBackPage[] = L"SpmConfigurationPutBack";
// The topic of the end page's note of what the set-up leaves.
inline constexpr wchar_t kKeptTopic[] = L"spm kept";

// The wizard variable (VT_INT) with monitoring on/off ("tb3_spm_active") as
// the block choice first found it; empty when it could not be read.
inline constexpr wchar_t kActiveFoundVariable[] = L"spm_active_found";

// False when the values could not be read: the method has ended on the abort page and nothing was written.
// Keeps monitoring on/off as first found in kActiveFoundVariable.
bool HoldFoundConfiguration(CVarnPDtmMethodPage& page);
// Empty when every value held went back (or none was held), else the text
// that names the values the device did not take back.
std::wstring PutBackFoundConfiguration(CVarnPDtmMethodPage& page);
void ForgetFoundConfiguration(CVarnPDtmMethodPage& page);

}  // namespace spm

class SpmConfigurationPutBack : public FoundValuesPutBack {
  DECLARE_DYNCREATE(SpmConfigurationPutBack)

 protected:
  const wchar_t* AllPutBackKey() const override { return L"SPM_Put_Back_label"; }
  bool EndsMethodHere() const override { return false; }
};

}  // namespace dtmvarn
