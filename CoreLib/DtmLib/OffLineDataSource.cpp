#include "CoreLib/DtmLib/OffLineDataSource.h"

#include <charconv>
#include <exception>
#include <optional>
#include <string>

#include "CoreLib/DtmLib/BlockEntryLog.h"
#include "CoreLib/DtmLib/Configuration/DataItemDefinition.h"
#include "CoreLib/DtmLib/Log.h"
#include "CoreLib/DtmLib/Request.h"
#include "CoreLib/DtmLib/ValueRules.h"
#include "platform/com/apartment.h"
#include "platform/win/clock.h"

namespace DtmLib {

namespace {

// Checks that the value converts to the item's data type with the matching
// getter; the getters raise when it does not.
void CheckConvertible(DataItemType type, const ItemValue& value) {
  switch (type) {
    case DataItemType_Bool:
      value.GetBoolValue();
      break;
    case DataItemType_Byte:
      value.GetByteValue();
      break;
    case DataItemType_UInt8:
      value.GetShortValue();
      break;
    case DataItemType_Int16:
    case DataItemType_UInt16:
    case DataItemType_UInt24:
      value.GetIntValue();
      break;
    case DataItemType_UInt32:
      // Not through a signed integer: from 2^31 up the value would not
      // convert and the set would keep its old value.
      value.GetUnsignedIntValue();
      break;
    case DataItemType_Float:
      value.GetFloatValue();
      break;
    case DataItemType_Time_Value:
      value.GetStringValue();
      break;
    default:
      break;  // stored without a check
  }
}

// The value text the set holds for the item, or nothing (and why in
// `refusal`) when the value does not convert to the item's type or has no
// text form.
std::optional<std::wstring> ValueText(const DataItemDefinition& definition, const ItemValue& value,
                                      std::wstring& refusal) {
  try {
    CheckConvertible(definition.GetDataType(), value);
    if (definition.GetDataType() == DataItemType_Float) return StoredFloatText(value.GetFloatValue());
    return value.GetStringValue();
  } catch (const std::exception& e) {
    DTM_LOG_ERROR("OffLineDataSource::Write conversion failed for item = " << Narrow(value.GetName()) << " : "
                                                                          << e.what());
    refusal = TypeRefusal(definition.GetDataType(), value.Value());
    if (refusal.empty()) refusal = L"the value does not convert to the item's type (" + definition.GetTypeName() + L")";
    return std::nullopt;
  }
}

// The whole number a value text holds (a parameter of bits: decimal, maybe
// negative for a signed type), or nothing.
std::optional<std::int64_t> WholeNumber(const std::wstring& text) {
  const std::string narrow = Narrow(text);
  std::int64_t number = 0;
  const char* first = narrow.data();
  const char* last = first + narrow.size();
  if (first != last && *first == '+') ++first;
  const auto [end, ec] = std::from_chars(first, last, number);
  if (ec != std::errc() || end != last || first == last) return std::nullopt;
  return number;
}

}  // namespace

void OffLineDataSource::SetBitPlaceResolver(OffLineBitPlaceResolver resolver) { bitPlaces_ = std::move(resolver); }

std::optional<OffLineBitPlace> OffLineDataSource::BitPlaceOf(const std::wstring& itemName) const {
  if (!bitPlaces_) return std::nullopt;
  std::optional<OffLineBitPlace> place = bitPlaces_(itemName);
  if (place && (place->processItem.empty() || place->mask == 0)) return std::nullopt;
  return place;
}

std::wstring OffLineDataSource::StorageItemOf(const std::wstring& itemName) const {
  const std::optional<OffLineBitPlace> place = BitPlaceOf(itemName);
  return place ? place->processItem : itemName;
}

bool OffLineDataSource::HoldsItem(const std::wstring& itemName) const {
  return dataSet_.GetValueText(itemName).has_value();
}

std::vector<std::wstring> OffLineDataSource::RemoveItemsExcept(const std::function<bool(const std::wstring&)>& keep) {
  return dataSet_.RemoveItemsExcept(keep);
}

StatusCode OffLineDataSource::WriteBit(const OffLineBitPlace& place, const ItemValue& value) {
  const std::optional<std::wstring> current = dataSet_.GetValueText(place.processItem);
  if (!current) {
    DTM_LOG_ERROR("OffLineDataSource::Write no value of " << Narrow(place.processItem) << " for the bit item "
                                                          << Narrow(value.GetName()));
    return Status::kNotInOfflineDataSet;
  }
  const std::optional<std::int64_t> whole = WholeNumber(*current);
  LONG bit = -1;
  try {
    bit = value.GetIntValue();
  } catch (const std::exception& e) {
    DTM_LOG_ERROR("OffLineDataSource::Write conversion failed for item = " << Narrow(value.GetName()) << " : "
                                                                          << e.what());
  }
  // A check box is ticked (1) or not (0); -1 is the platform's true.
  if (bit == -1 && value.Value().vt == VT_BOOL) bit = 1;
  if (!whole || (bit != 0 && bit != 1)) {
    DTM_LOG_ERROR("OffLineDataSource::Write bit item " << Narrow(value.GetName()) << " takes 0 or 1 into "
                                                       << Narrow(place.processItem) << " = " << Narrow(*current));
    return Status::kOfflineConversionFailed;
  }
  std::int64_t updated = bit != 0 ? (*whole | static_cast<std::int64_t>(place.mask))
                                  : (*whole & ~static_cast<std::int64_t>(place.mask));
  // A signed parameter keeps its signed form: bit 31 of an Int32 is its sign.
  const DataItemDefinition* definition = GetItemDefinition(place.processItem);
  if (definition != nullptr && definition->GetDataType() == DataItemType_Int32)
    updated = static_cast<std::int32_t>(static_cast<std::uint32_t>(updated));
  ItemValueCollection parameter;
  parameter.Add(ItemValue(place.processItem, com::Variant::Str(std::to_wstring(updated)).raw()));
  ItemResultCollection results;
  Write(parameter, results);
  return results.empty() ? Status::kGeneralFailure : results.at(0).GetStatus();
}

OffLineDataSource::OffLineDataSource() {
  // The thread that builds the data source takes part in COM like every
  // thread of the DTM; the result does not matter (it may already have).
  (void)CoInitialize(nullptr);
}

OffLineDataSource::~OffLineDataSource() = default;

StatusCode OffLineDataSource::Initialize() { return Status::kSuccess; }

StatusCode OffLineDataSource::Read(DtmReadRequest* request) {
  if (request == nullptr) {
    DTM_LOG_ERROR("OffLineDataSource::Read request null");
    return Status::kNoRequest;
  }
  const ItemCollection items = request->GetItems();
  ItemValueResultCollection results;
  const StatusCode status = Read(items, results);
  request->Results() = results;
  request->SetStatusCode(status);
  return status;
}

StatusCode OffLineDataSource::Read(const ItemCollection& items, ItemValueResultCollection& results) {
  BlockEntryLog trace("OffLineDataSource::Read");
  bool anyFound = false;
  for (const Item& item : items) {
    const std::wstring& name = item.GetName();
    std::optional<std::wstring> text;
    if (const std::optional<OffLineBitPlace> place = BitPlaceOf(name)) {
      // The bit of the parameter's value; an entry of the bit's own name
      // (kept by older versions beside the set) is not its value.
      if (std::optional<std::wstring> whole = dataSet_.GetValueText(place->processItem)) {
        if (const std::optional<std::int64_t> number = WholeNumber(*whole))
          text = (static_cast<std::uint64_t>(*number) & place->mask) != 0 ? L"1" : L"0";
      }
    } else {
      text = dataSet_.GetValueText(name);
    }
    if (!text) {
      results.Add(ItemValueResult(name, com::Variant().raw(), Status::kNotInOfflineDataSet));
      continue;
    }
    anyFound = true;
    const com::Variant value = com::Variant::Str(*text);
    results.Add(ItemValueResult(name, value.raw(), Status::kSuccess));
    if (IsCachable(name)) UpdateCacheValue(name, platform::Clock::Now(), value.raw());
  }
  return anyFound ? Status::kSuccess : Status::kGeneralFailure;
}

StatusCode OffLineDataSource::Write(DtmWriteRequest* request) {
  if (request == nullptr) {
    DTM_LOG_ERROR("OffLineDataSource::Write request null");
    return Status::kNoRequest;
  }
  ItemResultCollection results;
  const StatusCode status = Write(request->Values(), results);
  request->Results() = results;
  request->SetStatusCode(status);
  return status;
}

StatusCode OffLineDataSource::Write(const ItemValueCollection& values, ItemResultCollection& results) {
  for (const ItemValue& value : values) {
    const std::wstring& name = value.GetName();
    if (name.empty()) continue;
    if (const std::optional<OffLineBitPlace> place = BitPlaceOf(name)) {
      results.Add(ItemResult(name, WriteBit(*place, value)));
      continue;
    }

    // Looked up before the set is touched: the lookup may call into the DTM object.
    const DataItemDefinition* definition = GetItemDefinition(name);
    if (definition == nullptr) {
      // Without a definition the value's type is unknown: nothing is stored
      // and the old value stays.
      DTM_LOG_ERROR("OffLineDataSource::Write no data item definition for item = " << Narrow(name));
      results.Add(ItemResult(name, Status::kGeneralFailure));
      continue;
    }
    std::wstring refusal;
    const std::optional<std::wstring> text = ValueText(*definition, value, refusal);
    if (!text) {
      results.Add(ItemResult(name, Status::kOfflineConversionFailed, com::Bstr(refusal).get()));
      continue;
    }
    if (!dataSet_.SetValueText(name, *text)) {
      DTM_LOG_ERROR("OffLineDataSource::Write no dataSection for item = " << Narrow(name));
      results.Add(ItemResult(name, Status::kGeneralFailure));
      continue;
    }
    results.Add(ItemResult(name, Status::kSuccess));
  }
  return Status::kSuccess;
}

VARIANT_BOOL OffLineDataSource::LoadXML(const std::wstring& xmlText, std::wstring* why) {
  BlockEntryLog trace(" OffLineDataSource::LoadXML");
  xml::ParseError error;
  if (!dataSet_.LoadXML(xmlText, &error)) {
    DTM_LOG_ERROR("OffLineDataSource::LoadXML Loading XML failed");
    DTM_LOG_DEBUG("OffLineDataSource::LoadXML reason = " << Narrow(error.reason) << " line = " << error.line);
    if (why != nullptr) {
      *why = error.reason.empty() ? std::wstring(L"no data set") : error.reason;
      if (error.line > 0) *why += L" (line " + std::to_wstring(error.line) + L")";
    }
    return VARIANT_FALSE;
  }
  return VARIANT_TRUE;
}

std::wstring OffLineDataSource::GetXML() const { return dataSet_.GetXML(); }

StatusCode OffLineDataSource::GetItemCollection(ItemCollection& items) const {
  for (std::wstring& name : dataSet_.GetItemNames()) items.Add(Item(std::move(name)));
  return Status::kSuccess;
}

xml::Node OffLineDataSource::GetDataItemNode(const std::wstring& itemName) const {
  BlockEntryLog trace("OffLineDataSource::GetDataItemNode");
  return dataSet_.GetItemNode(itemName);
}

}  // namespace DtmLib
