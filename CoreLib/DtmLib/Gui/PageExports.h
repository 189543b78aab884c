// The signatures of the device-library exports a page binds by name from the
// configuration ("Module.Function", see Binder.h) and calls: feature
// predicates, screen post-processors, screen and item pre-write actions,
// post-edit/read/write actions, display and edit formatters and wave-form
// initialisation functions. A configuration names them; the page binds them
// anew at every call and casts to these types.
#pragma once

#include <cstdint>
#include <string>

#include "platform/com/safearray.h"
#include "platform/com/variant.h"

struct IGenericDtm;

namespace DtmLib {

class DataItemDefinition;
class DtmUIBase;
class FeatureDefinition;
class IReadWrite;
class ItemValueCollection;
class ItemValueResultCollection;

// Non-zero: the feature is present. Reads values through `readWrite` (a page
// or a container), so callers read the feature's refresh-relation items first.
using FeaturePredicateFunction = int (*)(IReadWrite* readWrite, FeatureDefinition* feature);
// Runs on every applied read response, before the data controls show it.
using ScreenPostProcessorFunction = void (*)(ItemValueResultCollection* results, DtmUIBase* page);
// May change the values about to be written (add, replace, remove).
using ScreenPreWriteActionFunction = void (*)(ItemValueCollection* values, IGenericDtm* genericDtm, DtmUIBase* page);
// 0 refuses the item's value (it is taken out of the write); any other value accepts it.
using ItemPreWriteActionFunction = int (*)(IGenericDtm* genericDtm, DtmUIBase* page, ItemValueCollection* values);
// Post-edit, post-read and post-write actions of an item.
using ItemPostActionFunction = void (*)(IGenericDtm* genericDtm, DtmUIBase* page);
// The edit format of a data control, computed from the page's last read values.
using EditFormatterFunction = std::wstring (*)(ItemValueResultCollection* lastReadValues);
// The display text of an item value; the caller takes over (and frees) the BSTR.
using DisplayFormatterFunction = BSTR (*)(ItemValueResultCollection* lastReadValues, DataItemDefinition* definition,
                                          VARIANT value, std::wstring format);

// What a wave-form initialisation function fills: the X range and the two
// value arrays, which the page takes over and destroys.
struct WaveFormData {
  std::int32_t xLower = 0;
  std::int32_t xUpper = 0;
  SAFEARRAY* xValues = nullptr;
  SAFEARRAY* yValues = nullptr;
};
using WaveFormInitActionFunction = void (*)(IGenericDtm* genericDtm, WaveFormData* data,
                                            ItemValueResultCollection* results);

}  // namespace DtmLib
