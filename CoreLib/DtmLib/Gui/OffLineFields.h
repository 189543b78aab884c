// Offline a field is editable only when the value the user sets there reaches
// the device: its item is in the data set and the download writes it (the DTM
// object answers, see kOffLineSettablePrefix). The page framework makes every
// other field read-only when it binds it, and it stays so: enabling it again
// (EnableControl, a screen rule) leaves it read-only.
//
// Home thread: the page's (the frame's). What the functions record is the
// page's own (DtmUIBase::_WorksOffLine, _OffLineLockedItems) and goes with it.
#pragma once

#include <string>

namespace DtmLib {

class DtmUIBase;

// Whether the page's DTM works without the device (its data mode is
// offline); asked once per page, a page lives in one mode.
bool PageWorksOffLine(DtmUIBase& page);
// Whether the page made the item's fields read-only because it works offline
// and the item is not settable there.
bool IsOffLineLocked(const DtmUIBase& page, const std::wstring& itemName);

// The binding's side: records that the item's fields are read-only offline.
void LockOffLine(DtmUIBase& page, const std::wstring& itemName);

}  // namespace DtmLib
