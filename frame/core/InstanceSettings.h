// The settings a DTM instance keeps itself rather than in the device: values
// of its application data (IGenericDtm::GetApplicationData and
// SetApplicationData) that its configuration also declares as items, such as
// the communication parameters of its connection (link id, selector, VFD
// tag). They belong to the instance's data set and are saved with the
// project; `read` and `write` take them there, without the device.
//
// Beside them, items the DTM holds in its memory only while it runs: the
// entry values of its pages (a method's offset, coefficients, calibration
// points, a block's chosen mode) and the tag found on connecting. Their
// configuration gives them the application as source and an application
// request as storage, like the settings, but the DTM's application data does
// not answer them: neither the device nor the project keeps them, so `read`
// and `write` refuse them and `items` marks them.
#pragma once

#include <optional>
#include <string>

#include "interfaces/GenericDtm.h"
#include "platform/com/variant.h"

namespace frame {

// The value of `name` when the DTM keeps it as a setting of its own (its
// application data answers the name); nothing otherwise.
std::optional<com::Variant> ReadInstanceSetting(IGenericDtm* dtm, const std::wstring& name);
// Sets the setting; false when the DTM did not take the value.
bool WriteInstanceSetting(IGenericDtm* dtm, const std::wstring& name, const com::Variant& value);
// A setting's value as text (a number by its digits).
std::wstring InstanceSettingText(const com::Variant& value);

// Whether a data item with these attributes ("source", "storageType") is a
// value the DTM keeps itself: a setting or a value held in memory only.
bool IsKeptByTheDtm(const std::wstring& source, const std::wstring& storageType);
// Whether the DTM holds `name` in its memory only (see above): its
// configuration's data item is kept by the DTM, and it is no setting.
bool IsHeldInMemoryOnly(IGenericDtm* dtm, const std::wstring& name);
// What such an item is, for the messages of `read` and `write`.
inline constexpr char kHeldInMemoryOnly[] =
    "a value the DTM holds in memory only while it runs (a page's entry, or the tag found on connecting)";

}  // namespace frame
