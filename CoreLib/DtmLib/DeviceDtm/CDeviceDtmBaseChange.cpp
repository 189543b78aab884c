// CDeviceDtmBase: the check of a whole change. One page Apply, one `write`
// and one download each send a change of several values that rules between
// items bind together (a range's two ends, a limit and what it limits, a
// block's target and permitted modes, the bits of one parameter, a choice and
// the list it is taken from). Each value is judged against the state the
// change leaves - the held values overlaid with every value of the change -
// so that a change the device takes as an end state is taken whole, and one
// it refuses is refused before anything is written, naming the rule.
#include <algorithm>
#include <cmath>
#include <sstream>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <shared_mutex>

#include "CoreLib/DtmLib/Binder.h"
#include "CoreLib/DtmLib/ChangeOutcome.h"
#include "CoreLib/DtmLib/BlockEntryLog.h"
#include "CoreLib/DtmLib/Configuration/CallbackDefinitions.h"
#include "CoreLib/DtmLib/Configuration/DataItemDefinition.h"
#include "CoreLib/DtmLib/Configuration/EnumerationDefinition.h"
#include "CoreLib/DtmLib/DeviceDtm/CDeviceDtmBase.h"
#include "CoreLib/DtmLib/Log.h"
#include "CoreLib/DtmLib/OffLineDataSource.h"
#include "CoreLib/DtmLib/UploadDownload/DownloadItems.h"
#include "CoreLib/DtmLib/Utilities.h"
#include "CoreLib/DtmLib/ValueRules.h"

namespace DtmLib {
namespace {

// A value as the number a choice's code names; nothing when it is none.
std::optional<double> CodeOf(const VARIANT& value) {
  com::Variant number;
  if (FAILED(VariantChangeType(number.get(), &value, 0, VT_R8))) return std::nullopt;
  return number.raw().dblVal;
}

std::optional<double> CodeOf(const std::wstring& text) {
  const std::wstring trimmed = TrimString(text);
  if (trimmed.empty()) return std::nullopt;
  wchar_t* end = nullptr;
  const double code = std::wcstod(trimmed.c_str(), &end);
  if (end == nullptr || *end != L'\0') return std::nullopt;
  return code;
}

// The items of a state, for a feature predicate: every read is answered from
// the state, never from a cache or the device; an item the state has no
// value for is not in the cache, as the DTM answers it.
class StateReader : public IReadWrite {
 public:
  explicit StateReader(const CDeviceDtmBase::OtherItemValue& state) : state_(state) {}

  StatusCode ReadItems(const ItemCollection& items, ItemValueResultCollection& results) override {
    return ReadDataFromCache(items, results);
  }
  StatusCode ReadDataFromCache(const ItemCollection& items, ItemValueResultCollection& results) override {
    ItemValueResultCollection found;
    for (std::size_t i = 0; i < items.size(); ++i) {
      const std::optional<com::Variant> value = state_(items.at(i).GetName());
      if (!value) return Status::kNotInCache;
      found.Add(ItemValueResult(items.at(i).GetName(), value->raw(), Status::kSuccess));
    }
    for (std::size_t i = 0; i < found.size(); ++i) results.Add(found.at(i));
    return Status::kSuccess;
  }
  // A judgement keeps nothing.
  StatusCode WriteDataToCache(ItemValueCollection) override { return Status::kGeneralFailure; }

 private:
  const CDeviceDtmBase::OtherItemValue& state_;
};

}  // namespace

CDeviceDtmBase::OtherItemValue CDeviceDtmBase::StateAfter(const ItemValueCollection& change, OtherItemValue held) {
  struct Bit {
    std::uint64_t mask;
    bool set;
  };
  struct Overlay {
    std::map<std::wstring, com::Variant> values;
    std::map<std::wstring, std::vector<Bit>> bits;  // by parameter, in the change's order
  };
  auto overlay = std::make_shared<Overlay>();
  {
    std::shared_lock lock(_DataSourceLock);
    const auto* offline = dynamic_cast<const OffLineDataSource*>(_OffLineDataStore.get());
    for (const ItemValue& value : change) {
      overlay->values.insert_or_assign(value.GetName(), com::Variant(value.Value()));
      if (offline == nullptr) continue;
      if (const std::optional<OffLineBitPlace> place = offline->BitPlaceOf(value.GetName()))
        overlay->bits[place->processItem].push_back({place->mask, SetsBit(value.Value())});
    }
  }
  return [overlay, held = std::move(held)](const std::wstring& name) -> std::optional<com::Variant> {
    const auto own = overlay->values.find(name);
    const auto bits = overlay->bits.find(name);
    if (bits == overlay->bits.end()) {
      if (own != overlay->values.end()) return own->second;
      return held ? held(name) : std::nullopt;
    }
    // The parameter as the change leaves it: its own new value or the held
    // one, with every bit of the change set or cleared.
    std::optional<com::Variant> base;
    if (own != overlay->values.end()) {
      base = own->second;
    } else if (held) {
      base = held(name);
    }
    const std::optional<std::uint64_t> whole = base ? BitsOf(base->raw()) : std::nullopt;
    if (!whole) return base;
    std::uint64_t composed = *whole;
    for (const Bit& bit : bits->second) composed = bit.set ? (composed | bit.mask) : (composed & ~bit.mask);
    return com::Variant::UI8(composed);
  };
}

std::vector<CDeviceDtmBase::ChangeRefusal> CDeviceDtmBase::ChangeRefusals(const ItemValueCollection& change,
                                                                          ValueContext context, bool* unchecked) {
  return ChangeRefusals(change, HeldValues(context), unchecked);
}

std::vector<CDeviceDtmBase::ChangeRefusal> CDeviceDtmBase::ChangeRefusals(const ItemValueCollection& change,
                                                                          const HeldState& held,
                                                                          bool* unchecked) {
  BlockEntryLog trace("CDeviceDtmBase::ChangeRefusals");
  if (unchecked != nullptr) *unchecked = false;
  // The held values are asked once each, whatever the number of rules that ask.
  auto asked = std::make_shared<std::map<std::wstring, HeldValue>>();
  OtherItemValue once = [asked, &held](const std::wstring& name) -> std::optional<com::Variant> {
    auto found = asked->find(name);
    if (found == asked->end()) found = asked->emplace(name, held ? held(name) : HeldValue{}).first;
    return found->second.value;
  };
  const OtherItemValue state = StateAfter(change, once);
  std::vector<ChangeRefusal> refusals;
  for (const ItemValue& value : change) {
    const std::wstring& name = value.GetName();
    DataItemDefinition* item = _ConfigurationHelper.GetDataItemDefinition(name);
    if (item == nullptr) continue;
    bool couldNotRun = false;
    std::wstring refusal = OwnValueRefusal(*item, name, value.Value(), couldNotRun);
    if (couldNotRun && unchecked != nullptr) *unchecked = true;
    const bool ofValue = !refusal.empty();
    if (refusal.empty()) refusal = CrossParameterRefusal(*item, name, value.Value(), state);
    if (refusal.empty()) refusal = ChoiceRefusal(*item, name, value.Value(), state, &once);
    if (refusal.empty()) {
      // What only a write of the value undoes is judged where the value is
      // not the one held already (a device's own state keeps it); the held
      // value is asked only where a write would be refused.
      refusal = WriteRefusal(name, value.Value(), state);
      if (!refusal.empty()) {
        const std::optional<com::Variant> heldValue = once(name);
        if (heldValue && SameValue(name, heldValue->raw(), value.Value())) refusal.clear();
      }
    }
    if (!refusal.empty()) refusals.push_back({name, std::move(refusal), ofValue});
  }
  // A choice the change leaves as held, whose list follows an item the change
  // sets: where the held value was a choice before the change and the state
  // the change leaves offers it no more, the change is refused on the item
  // that moved it away, naming the held value (a user who changes a block
  // type chooses a parameter of its list with it, one who changes a sensor
  // type a connection the new type offers). A held
  // value no choice before the change is the device's own, which the change
  // did not make.
  std::set<std::wstring> inChange;
  for (const ItemValue& value : change) inChange.insert(value.GetName());
  for (const ItemValue& value : change) {
    const std::wstring& name = value.GetName();
    if (std::any_of(refusals.begin(), refusals.end(), [&name](const ChangeRefusal& r) { return r.item == name; }))
      continue;
    for (const std::wstring& choice : BoundChoicesOf(name)) {
      if (inChange.count(choice) != 0) continue;
      DataItemDefinition* item = _ConfigurationHelper.GetDataItemDefinition(choice);
      const std::optional<com::Variant> held = item != nullptr ? once(choice) : std::nullopt;
      if (!held || !ChoiceRefusal(*item, choice, held->raw(), once).empty()) continue;
      const std::wstring why = ChoiceRefusal(*item, choice, held->raw(), state, &once);
      if (why.empty()) continue;
      const std::wstring label = ItemLabel(choice);
      refusals.push_back(
          {name, label + L" keeps its value: " + why + L" Set " + label + L" to an entry of the new list in the same change."});
      break;
    }
  }
  // A held value a rule asked for that could not be read leaves that rule
  // unjudged: the change is refused, naming it, rather than taken unjudged.
  for (const auto& [name, value] : *asked) {
    if (!IsFailedStatus(value.failedRead) || change.empty()) continue;
    wchar_t status[16];
    std::swprintf(status, std::size(status), L"0x%08X", static_cast<unsigned>(value.failedRead));
    refusals.push_back({change.at(0).GetName(), ItemLabel(name) + L" could not be read (status " + status +
                                                    L"), so the change cannot be judged against it; nothing was written."});
  }
  return refusals;
}

const std::vector<std::wstring>& CDeviceDtmBase::BoundChoicesOf(const std::wstring& itemName) {
  std::call_once(_BoundChoicesOnce, [this] {
    const XmlNode features = _ConfigurationHelper.GetSectionXmlNode(L"featureSection");
    const XmlNode enumerations = _ConfigurationHelper.GetSectionXmlNode(L"enumerationSection");
    const XmlNode items = _ConfigurationHelper.GetSectionXmlNode(L"dataItemSection");
    if (!features || !enumerations || !items) return;
    // The items each feature reads (its refresh relation).
    std::map<std::wstring, std::vector<std::wstring>> reads;
    for (const XmlNode& feature : features.selectNodes(L"feature")) {
      auto& read = reads[feature.getAttribute(L"name").value_or(L"")];
      for (const XmlNode& related : feature.selectNodes(L"refreshRelation/refreshItem"))
        read.push_back(related.getAttribute(L"name").value_or(L""));
    }
    // The lists that follow another item: every list with an entry that a
    // feature includes, with the items those features read. A held value
    // such a list no longer offers is ruled out by the item that moved it,
    // whether its code then names another thing (a block type's parameter)
    // or nothing the device takes (a connection a sensor type lacks). An item
    // of a sensor's trim record (its calibration unit), which the device
    // keeps and only a trim sets, is bound to nothing: no change of the
    // sensor's configuration could carry it.
    const std::set<std::wstring> trimRecord = KeptByDevice(_ConfigurationHelper);
    std::map<std::wstring, std::set<std::wstring>> followed;  // enumeration -> the items it follows
    for (const XmlNode& enumeration : enumerations.selectNodes(L"enumeration")) {
      std::set<std::wstring> watched;
      for (const XmlNode& entry : enumeration.selectNodes(L"enum")) {
        const std::wstring feature = TrimString(entry.getAttribute(L"includeIf").value_or(L""));
        if (auto read = reads.find(feature); !feature.empty() && read != reads.end())
          watched.insert(read->second.begin(), read->second.end());
      }
      if (!watched.empty()) followed[enumeration.getAttribute(L"name").value_or(L"")] = std::move(watched);
    }
    for (const XmlNode& item : items.selectNodes(L"dataItem[@enumeration]")) {
      const auto list = followed.find(item.getAttribute(L"enumeration").value_or(L""));
      if (list == followed.end()) continue;
      const std::wstring name = item.getAttribute(L"name").value_or(L"");
      if (trimRecord.contains(name)) continue;
      for (const std::wstring& selector : list->second) {
        if (selector.empty() || selector == name) continue;
        std::vector<std::wstring>& choices = _BoundChoices[selector];
        if (std::find(choices.begin(), choices.end(), name) == choices.end()) choices.push_back(name);
      }
    }
  });
  static const std::vector<std::wstring> kNone;
  auto found = _BoundChoices.find(itemName);
  return found != _BoundChoices.end() ? found->second : kNone;
}

std::wstring CDeviceDtmBase::ChoiceRefusal(const DataItemDefinition& item, const std::wstring& itemName,
                                           const VARIANT& value, const OtherItemValue& other,
                                           const OtherItemValue* present) {
  const std::wstring& enumerationName = item.GetEnumerationName();
  if (enumerationName.empty()) return {};
  // A parameter that holds a set of bits (a block's modes) names several
  // entries at once: its value is no one choice.
  if (HoldsBitItems(itemName)) return {};
  EnumerationDefinition* enumeration = _ConfigurationHelper.GetEnumerationDefinition(enumerationName);
  const XmlNode node = enumeration != nullptr ? enumeration->GetXmlNode() : XmlNode();
  const std::optional<double> code = CodeOf(value);
  if (node.isNull() || !code) return {};

  bool known = false;
  FeatureDefinition* withheldBy = nullptr;
  for (const XmlNode& entry : node.childNodes()) {
    if (entry.attributes().empty()) continue;
    const std::optional<double> entryCode = CodeOf(entry.getAttribute(L"code").value_or(L""));
    if (!entryCode || *entryCode != *code) continue;
    known = true;
    const std::wstring condition = TrimString(entry.getAttribute(L"includeIf").value_or(L""));
    if (condition.empty()) return {};
    FeatureDefinition* feature = _ConfigurationHelper.GetFeatureDefinition(condition);
    if (feature == nullptr) return {};  // a condition the configuration lacks withholds nothing
    // The feature decides on its related items; where the state has no value
    // of one, the list cannot be judged here and the device decides.
    bool judged = true;
    if (const ConfigurationElementDefinition* relation = feature->GetChildElement(L"refreshRelation")) {
      for (const ConfigurationElementDefinition* related : relation->GetChildren()) {
        if (related != nullptr && !other(related->GetName())) judged = false;
      }
    }
    if (!judged) return {};
    auto predicate = reinterpret_cast<FeatureFunction>(GetCallbackFunction(_AppPath.str(), feature->GetModule()));
    if (predicate == nullptr) return {};
    StateReader reader(other);
    if (predicate(&reader, feature) != 0) return {};
    if (withheldBy == nullptr) withheldBy = feature;
  }
  const std::wstring label = TrimString(GetString(item.GetLabel()));
  wchar_t codeText[64];
  std::swprintf(codeText, std::size(codeText), L"%.15g", *code);
  if (!known) return std::wstring(codeText) + L" is none of the choices of " + label + L".";
  // Offered by none of its entries in the state the change leaves: the value
  // is named as the page shows it now, by the entry the present state offers
  // (entries of one code name different things under different conditions,
  // so the code goes with it), and the item the list follows with its value
  // there.
  std::wstring shown = codeText;
  for (const XmlNode& entry : node.childNodes()) {
    if (present == nullptr) break;
    if (entry.attributes().empty()) continue;
    const std::optional<double> entryCode = CodeOf(entry.getAttribute(L"code").value_or(L""));
    if (!entryCode || *entryCode != *code) continue;
    FeatureDefinition* feature =
        _ConfigurationHelper.GetFeatureDefinition(TrimString(entry.getAttribute(L"includeIf").value_or(L"")));
    auto predicate = feature != nullptr
                         ? reinterpret_cast<FeatureFunction>(GetCallbackFunction(_AppPath.str(), feature->GetModule()))
                         : nullptr;
    StateReader held(*present);
    if (predicate == nullptr || predicate(&held, feature) == 0) continue;
    if (const std::wstring text = TrimString(GetString(entry.getAttribute(L"label").value_or(L""))); !text.empty())
      shown = text + L" (" + codeText + L")";
    break;
  }
  std::wstring because;
  if (const ConfigurationElementDefinition* relation =
          withheldBy != nullptr ? withheldBy->GetChildElement(L"refreshRelation") : nullptr) {
    for (const ConfigurationElementDefinition* related : relation->GetChildren()) {
      if (related == nullptr) continue;
      const std::wstring relatedName = related->GetName();
      DataItemDefinition* relatedItem = _ConfigurationHelper.GetDataItemDefinition(relatedName);
      const std::optional<com::Variant> relatedValue = other(relatedName);
      if (relatedItem == nullptr || !relatedValue) continue;
      std::wstring valueText;
      com::Variant text;
      if (SUCCEEDED(VariantChangeTypeString(&relatedValue->raw(), text.get())) && text.vt() == VT_BSTR)
        valueText = TrimString(com::BstrToWString(text.raw().bstrVal));
      EnumerationDefinition* relatedList =
          _ConfigurationHelper.GetEnumerationDefinition(relatedItem->GetEnumerationName());
      if (relatedList != nullptr) {
        if (const std::wstring entry = relatedList->GetEnumLabel(valueText); !entry.empty())
          valueText = TrimString(GetString(entry));
      }
      because += (because.empty() ? L" while " : L" and ") + TrimString(GetString(relatedItem->GetLabel())) +
                 L" is " + valueText;
    }
  }
  return shown + L" is not a choice of " + label + because + L".";
}

bool CDeviceDtmBase::HoldsBitItems(const std::wstring& itemName) {
  std::call_once(_BitParametersOnce, [this] {
    const XmlNode section = _ConfigurationHelper.GetSectionXmlNode(L"dataItemSection");
    if (!section) return;
    std::shared_lock lock(_DataSourceLock);
    const auto* offline = dynamic_cast<const OffLineDataSource*>(_OffLineDataStore.get());
    if (offline == nullptr) return;
    for (const XmlNode& item : section.selectNodes(L"dataItem[@type='Bit']")) {
      if (const std::optional<OffLineBitPlace> place = offline->BitPlaceOf(item.getAttribute(L"name").value_or(L"")))
        _BitParameters.insert(place->processItem);
    }
  });
  return _BitParameters.count(itemName) != 0;
}

// ---------------------------------------------------------------------------
// How a change is written (ChangeRules)
// ---------------------------------------------------------------------------

std::vector<std::wstring> CDeviceDtmBase::RelatedItems(const std::wstring& itemName) {
  std::vector<std::wstring> related;
  auto add = [&related, &itemName](const std::wstring& name) {
    if (!name.empty() && name != itemName && std::find(related.begin(), related.end(), name) == related.end())
      related.push_back(name);
  };
  if (DataItemDefinition* item = _ConfigurationHelper.GetDataItemDefinition(itemName)) {
    if (ConfigurationElementDefinition* range = item->GetValidator(L"rangeValidation")) {
      add(range->GetAttribute(L"maxItem"));
      add(range->GetAttribute(L"minItem"));
    }
  }
  for (const std::wstring& limited : ItemsLimitedBy(itemName)) add(limited);
  // A choice whose list binds its value to the item: the two are written as
  // one group, put back together where the device refuses one of them.
  for (const std::wstring& choice : BoundChoicesOf(itemName)) add(choice);
  return related;
}

std::wstring CDeviceDtmBase::StepRefusal(const std::wstring& itemName, const VARIANT& value,
                                         const OtherItemValue& state) {
  DataItemDefinition* item = _ConfigurationHelper.GetDataItemDefinition(itemName);
  return item != nullptr ? CrossParameterRefusal(*item, itemName, value, state) : std::wstring();
}

std::optional<CDeviceDtmBase::BlockModeItems> CDeviceDtmBase::BlockModeItemsOf(const std::wstring&) {
  return std::nullopt;
}

std::optional<ChangeRules::ModeGate> CDeviceDtmBase::WriteModeGate(const std::wstring& itemName) {
  DataItemDefinition* item = _ConfigurationHelper.GetDataItemDefinition(itemName);
  const XmlNode node = item != nullptr ? item->GetXmlNode() : XmlNode();
  const std::wstring modes = node.isNull() ? std::wstring() : TrimString(node.getAttribute(L"writeModes").value_or(L""));
  if (modes.empty()) return std::nullopt;
  const std::optional<BlockModeItems> block = BlockModeItemsOf(itemName);
  if (!block) return std::nullopt;
  ModeGate gate{block->block, block->target, block->actual, 0, {}, {}};
  std::wistringstream words(modes);
  for (std::wstring word; words >> word;) {
    for (const ModeBits::Named& named : ModeBits::kNames)
      if (word == named.name) gate.modes |= named.bit;
  }
  if (gate.modes == 0) return std::nullopt;
  // The write lock is a parameter of the resource block, whose mode every
  // other block's actual mode follows.
  const std::wstring lock = WriteLockItem();
  if (const std::optional<BlockModeItems> resource = lock.empty() ? std::nullopt : BlockModeItemsOf(lock);
      resource && resource->target != block->target) {
    gate.resourceTargetItem = resource->target;
    gate.resourceActualItem = resource->actual;
  }
  return gate;
}

std::vector<ChangeRules::ValueNeed> CDeviceDtmBase::ValueNeeds(const std::wstring& itemName) {
  // "writeNeeds": the values of other items the device takes the item under,
  // as "item=code" separated by blanks.
  DataItemDefinition* item = _ConfigurationHelper.GetDataItemDefinition(itemName);
  const XmlNode node = item != nullptr ? item->GetXmlNode() : XmlNode();
  const std::wstring needs = node.isNull() ? std::wstring() : TrimString(node.getAttribute(L"writeNeeds").value_or(L""));
  std::vector<ValueNeed> found;
  std::wistringstream words(needs);
  for (std::wstring word; words >> word;) {
    const std::size_t equals = word.find(L'=');
    if (equals == std::wstring::npos || equals == 0) continue;
    const std::optional<double> code = CodeOf(word.substr(equals + 1));
    if (!code) continue;
    found.push_back({word.substr(0, equals), *code == std::floor(*code) && std::fabs(*code) < 2147483648.0
                                                 ? com::Variant::I4(static_cast<LONG>(*code))
                                                 : com::Variant::R8(*code)});
  }
  return found;
}

std::wstring CDeviceDtmBase::WriteLockItem() { return {}; }

bool CDeviceDtmBase::LocksWrites(const VARIANT&) { return false; }

bool CDeviceDtmBase::SameValue(const std::wstring& itemName, const VARIANT& held, const VARIANT& value) {
  DataItemDefinition* item = _ConfigurationHelper.GetDataItemDefinition(itemName);
  const DataItemType type = item != nullptr ? item->GetDataType() : DataItemType_String;
  try {
    return ComparedText(type, ItemValue(itemName, held)) == ComparedText(type, ItemValue(itemName, value));
  } catch (const std::exception&) {
    return false;  // a value without a text form is no value the device holds
  }
}

std::wstring CDeviceDtmBase::ItemLabel(const std::wstring& itemName) {
  DataItemDefinition* item = _ConfigurationHelper.GetDataItemDefinition(itemName);
  std::wstring label = item != nullptr ? TrimString(GetString(item->GetLabel())) : std::wstring();
  if (label.empty()) label = itemName;
  // A bit is named with its parameter: "Auto (Mode blk target)", never a
  // mode alone.
  std::optional<OffLineBitPlace> place;
  {
    std::shared_lock lock(_DataSourceLock);
    if (const auto* offline = dynamic_cast<const OffLineDataSource*>(_OffLineDataStore.get()))
      place = offline->BitPlaceOf(itemName);
  }
  if (place && place->processItem != itemName) label += L" (" + ItemLabel(place->processItem) + L")";
  return label;
}

void CDeviceDtmBase::OpenChangeReading(const ItemValueCollection& change) {
  if (_DataSourceKind.load() != kDataSourceOnline) return;
  std::vector<std::wstring> items;
  for (const ItemValue& value : change) items.push_back(value.GetName());
  std::shared_lock lock(_DataSourceLock);
  if (_OnlineDataSource) _OnlineDataSource->OpenChangeReading(std::move(items));
}

void CDeviceDtmBase::CloseChangeReading() {
  std::shared_lock lock(_DataSourceLock);
  if (_OnlineDataSource) _OnlineDataSource->CloseChangeReading();
}

std::wstring CDeviceDtmBase::BlockName(const std::wstring& targetItem) {
  // The language's name of the block (ChangeOutcome.h), else its target's label.
  const std::wstring name = BlockNameOfTarget([this](const std::wstring& key) { return GetString(key); }, targetItem);
  return name.empty() ? ChangeRules::BlockName(targetItem) : name;
}

HRESULT CDeviceDtmBase::ValidateChange(SAFEARRAY* items, SAFEARRAY** refusals, VARIANT_BOOL* ok) {
  BlockEntryLog trace("CDeviceDtmBase::ValidateChange");
  if (refusals == nullptr || ok == nullptr) return E_POINTER;
  *refusals = nullptr;
  ItemValueCollection change;
  if (items != nullptr && FAILED(ItemValueCollection::FromSafeArray(items, change))) return E_INVALIDARG;
  bool unchecked = false;
  // The check's reads are the change's reading of the device, which its
  // write then plans from; a refused change writes nothing and closes it.
  OpenChangeReading(change);
  const std::vector<ChangeRefusal> refused = ChangeRefusals(change, ValueContext::kCurrent, &unchecked);
  if (!refused.empty() || unchecked) CloseChangeReading();
  *ok = refused.empty() ? VARIANT_TRUE : VARIANT_FALSE;
  com::ComPtr<IRecordInfo> record;
  if (FAILED(GetRecordInfo(com::Bstr(L"DataItemResult").get(), record.Out())) || !record) {
    DTM_LOG_ERROR("CDeviceDtmBase::ValidateChange record information of DataItemResult missing");
    return E_FAIL;
  }
  ItemResultCollection results;
  for (const ChangeRefusal& refusal : refused)
    results.Add(ItemResult(refusal.item, Status::kValueRefused, com::Bstr(refusal.reason).get()));
  *refusals = ItemResultCollection::ToSafeArray(results, record.get());
  return unchecked ? S_FALSE : S_OK;
}

}  // namespace DtmLib
