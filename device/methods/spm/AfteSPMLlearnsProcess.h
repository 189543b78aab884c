// AfteSPMLlearnsProcess (4133): the verification choice of the SPM set-up.
// Next writes it and the monitoring cycle in one request, then
// "tb3_spm_active" 255, reads the cycle back and puts it into the message of
// "SPMAlgAttemptToLearn". Every write or read the device refuses ends the
// method on "AbortOnError" with the status's text.
//
// Home thread: the frame's user-interface thread; the wizard owns the page.
#pragma once

#include "device/methods/generic/EntryPages.h"

namespace dtmvarn {

class AfteSPMLlearnsProcess : public MethodComboBoxPage {
  DECLARE_DYNCREATE(AfteSPMLlearnsProcess)

 public:
  int HandleOKBtnClick() override;
};

}  // namespace dtmvarn
