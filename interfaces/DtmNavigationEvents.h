// The event interface of the navigation tree (class DtmNavigation of the
// control library): the control raises it, the navigation containers sink
// it. A dispatch-only interface: events arrive through IDispatch::Invoke by
// dispatch identifier.
#pragma once

#include "platform/com/dispatch.h"

// The control's default outgoing interface.
inline constexpr IID DIID_DtmNavigationEvents{0x7a3c51e9, 0x2f64, 0x4d0b, {0x9e, 0x18, 0x53, 0xc2, 0x7b, 0x6a, 0x04, 0xd9}};

// LoadDialog(key: string): the user picked the menu entry named key.
inline constexpr DISPID DISPID_DtmNavigationLoadDialog = 1;
