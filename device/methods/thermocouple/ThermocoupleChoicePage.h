// The set-up the two choice pages of the thermocouple diagnostic share
// (templates 4133 and 9641): the prompt label 4173 shows the page's message,
// the choice box 4174 is bound to the page's processItem, and a read
// response enables Next before it reaches the controls.
//
// Home thread: the frame's user-interface thread (the page's).
#pragma once

#include "device/pages/CVarnPDtmMethodPage.h"

namespace dtmvarn::thermocouple {

// The page's OnInitDialog: names the box and the label, binds the page; TRUE.
BOOL InitChoicePage(CVarnPDtmMethodPage& page, const char* where);
void EnableNextThenProcess(CVarnPDtmMethodPage& page, DtmLib::ItemValueResultCollection& results);

}  // namespace dtmvarn::thermocouple
