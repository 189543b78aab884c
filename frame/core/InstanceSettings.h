// The settings a DTM instance keeps itself rather than in the device: values
// of its application data (IGenericDtm::GetApplicationData and
// SetApplicationData) that its configuration also declares as items, such as
// the communication parameters of its connection (link id, selector, VFD
// tag). They belong to the instance's data set and are saved with the
// project; `read` and `write` take them there, without the device.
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

}  // namespace frame
