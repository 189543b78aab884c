#include "CoreLib/DtmLib/Configuration/ConfigurationElementDefinition.h"

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "CoreLib/DtmLib/Configuration/AttributeConversion.h"
#include "CoreLib/DtmLib/Configuration/ChartDefinitions.h"
#include "CoreLib/DtmLib/Configuration/DeviceInformationDefinition.h"
#include "CoreLib/DtmLib/Configuration/DtmDataGaugeDefinition.h"
#include "CoreLib/DtmLib/Configuration/TaskDefinition.h"
#include "platform/com/bstr.h"

namespace DtmLib {

namespace {

// The lock of every deferred child build. Recursive: a build makes elements
// whose own parse may ask for their children.
std::recursive_mutex& DeferredChildBuildLock() {
  static std::recursive_mutex lock;
  return lock;
}

// The element classes whose parse writes a trace line.
bool ConfigurationParseWritesTrace(const DynamicClass* cls) {
  static const DynamicClass* const kTraced[] = {
      &DtmTrendDefinition::kClass,       &TrendSourceDefinition::kClass,  &TrendBandSourceDefinition::kClass,
      &DtmWaveFormTrendDefinition::kClass, &TrendWaveFormInitActionsDefinition::kClass,
      &DtmBarChartDefinition::kClass,    &BarSourceDefinition::kClass,    &SoftwareRevisionDefinition::kClass,
      &HardwareRevisionDefinition::kClass, &FdtVersionDefinition::kClass,  &DtmDataGaugeDefinition::kClass,
      &TaskDefinition::kClass,
  };
  for (const DynamicClass* traced : kTraced) {
    if (cls->IsDerivedFrom(traced)) return true;
  }
  return false;
}

// The tags of a class table whose elements write a trace line when they parse.
std::vector<std::wstring> TracedTags(const ElementClassTable& table) {
  std::vector<std::wstring> traced;
  for (const auto& [tag, cls] : table) {
    if (cls != nullptr && ConfigurationParseWritesTrace(cls)) traced.push_back(tag);
  }
  return traced;
}

// While an element parses its children: the traced tags of its class table,
// worked out once for all of them instead of once for each (a section of a
// few hundred elements asked the table's every class a dozen questions for
// each). A table does not change while a tree is built from it.
struct TracedTagsOfParse {
  const ElementClassTable* table;
  std::vector<std::wstring> tags;
};
thread_local const TracedTagsOfParse* t_tracedTags = nullptr;

}  // namespace

DTM_IMPLEMENT_DYNCREATE(ConfigurationElementDefinition, DynamicObject);

ConfigurationElementDefinition::ConfigurationElementDefinition() = default;

ConfigurationElementDefinition::~ConfigurationElementDefinition() {
  // Children first, depth first, in list order.
  for (auto& child : owned_) child.reset();
}

void ConfigurationElementDefinition::AddChildElement(std::unique_ptr<ConfigurationElementDefinition> child) {
  if (!child) return;
  BuildChildrenIfDeferred();  // an added child goes after the node's own
  children_.Add(child->GetName(), child.get());
  owned_.push_back(std::move(child));
  ChildrenChanged();
}

std::unique_ptr<ConfigurationElementDefinition> ConfigurationElementDefinition::RemoveChildElement(
    ConfigurationElementDefinition* child) {
  BuildChildrenIfDeferred();
  for (auto it = owned_.begin(); it != owned_.end(); ++it) {
    if (it->get() == child) {
      children_.Remove(child);
      std::unique_ptr<ConfigurationElementDefinition> removed = std::move(*it);
      owned_.erase(it);
      ChildrenChanged();
      return removed;
    }
  }
  return nullptr;
}

void ConfigurationElementDefinition::ParseXML(const XmlNode& node) {
  // Children an earlier parse left for later belong to the earlier node.
  BuildChildrenIfDeferred();
  node_ = node;
  // The attributes CreateChild read are this node's only (an override may parse another).
  if (parsingAttributes_ != nullptr && !(parsingAttributes_->node == node_)) parsingAttributes_ = nullptr;
  if (!node_) throw com::ComError(E_POINTER, L"ConfigurationElementDefinition::ParseXML without a node");
  name_ = GetAttribute(L"name");
  if (name_.empty()) name_ = node_.nodeName();
  type_ = GetAttribute(L"type");
  value_ = GetAttribute(L"value");
  label_ = GetAttribute(L"label");
  id_ = GetAttribute(L"id");
  if (MayDeferChildren()) {
    childrenDeferred_.store(true, std::memory_order_release);
  } else {
    ParseChildren();
  }
}

bool ConfigurationElementDefinition::MayDeferChildren() const {
  // Without a class table or an element child nothing would be built.
  if (classTable_ == nullptr || classTable_->empty() || !node_.firstChild()) return false;
  if (t_tracedTags != nullptr && t_tracedTags->table == classTable_)
    return !node_.hasDescendantElement(t_tracedTags->tags);
  return !node_.hasDescendantElement(TracedTags(*classTable_));
}

void ConfigurationElementDefinition::BuildDeferredChildren() const {
  std::lock_guard lock(DeferredChildBuildLock());
  // Built by another thread meanwhile, or being built by this one further up.
  if (buildingChildren_ || !childrenDeferred_.load(std::memory_order_relaxed)) return;
  auto* self = const_cast<ConfigurationElementDefinition*>(this);
  const std::size_t before = owned_.size();
  buildingChildren_ = true;
  try {
    self->ParseChildren();
  } catch (...) {
    // Nothing half-built stays: the next request builds them again.
    while (self->owned_.size() > before) {
      self->children_.Remove(self->owned_.back().get());
      self->owned_.pop_back();
    }
    self->ChildrenChanged();
    buildingChildren_ = false;
    throw;
  }
  buildingChildren_ = false;
  childrenDeferred_.store(false, std::memory_order_release);
}

void ConfigurationElementDefinition::CreateChild(ConfigurationElementDefinition* parent, const XmlNode& node) {
  if (parent == nullptr || !node) return;
  const std::wstring tag = node.nodeName();
  if (tag.empty()) return;
  std::unique_ptr<ConfigurationElementDefinition> element = CreateElement(tag);
  if (!element) return;
  {
    // The definitions ask for many attributes each, most of them absent: they
    // answer from one reading of the node's attributes while the element parses.
    ParsingAttributes attributes{node, node.attributeSet()};
    struct Done {
      ConfigurationElementDefinition* element;
      ~Done() { element->parsingAttributes_ = nullptr; }
    } done{element.get()};
    element->parsingAttributes_ = &attributes;
    element->ParseXML(node);
  }
  parent->AddChildElement(std::move(element));
}

std::wstring ConfigurationElementDefinition::GetAttribute(std::wstring_view name) const {
  if (!node_) throw com::ComError(E_POINTER, L"ConfigurationElementDefinition::GetAttribute without a node");
  if (parsingAttributes_ != nullptr) {
    // The first attribute of that name, as the node's own look-up answers.
    return parsingAttributes_->attributes.get(name).value_or(std::wstring{});
  }
  return node_.getAttribute(name).value_or(std::wstring{});
}

std::int32_t ConfigurationElementDefinition::GetIntAttribute(std::wstring_view name) const {
  std::wstring text = GetAttribute(name);
  if (text.empty()) text = L"0";
  return WToI(text);
}

bool ConfigurationElementDefinition::GetBoolAttribute(std::wstring_view name) const {
  return IsTrueFlag(GetAttribute(name));
}

com::Variant ConfigurationElementDefinition::GetVariantAttribute(std::wstring_view name) const {
  com::Variant result = com::Variant::Str(GetAttribute(name));
  if (result.vt() != VT_BSTR || result.raw().bstrVal == nullptr) throw com::ComError(E_OUTOFMEMORY);
  return result;
}

ConfigurationElementDefinition* ConfigurationElementDefinition::GetChildElement(std::wstring_view name) const {
  BuildChildrenIfDeferred();
  return children_.Get(name);
}

const ConfigurationElementList* ConfigurationElementDefinition::GetChildList(std::wstring_view childName) const {
  ConfigurationElementDefinition* child = GetChildElement(childName);
  return child ? &child->GetChildren() : nullptr;
}

void ConfigurationElementDefinition::ParseChildren() {
  if (!node_) throw com::ComError(E_POINTER, L"ConfigurationElementDefinition::ParseChildren without a node");
  // Children left for later come first, as when the parse built them.
  BuildChildrenIfDeferred();
  CreateChildren(node_.childNodes());
}

void ConfigurationElementDefinition::CreateChildren(const xml::NodeList& nodes) {
  // The children (and theirs) ask for the traced tags of this table.
  std::optional<TracedTagsOfParse> tracedTags;
  const TracedTagsOfParse* const outer = t_tracedTags;
  if (classTable_ != nullptr && (outer == nullptr || outer->table != classTable_)) {
    tracedTags.emplace(TracedTagsOfParse{classTable_, TracedTags(*classTable_)});
    t_tracedTags = &*tracedTags;
  }
  struct Restore {
    const TracedTagsOfParse* outer;
    ~Restore() { t_tracedTags = outer; }
  } restore{outer};
  for (const xml::Node& child : nodes) {
    if (child) CreateChild(this, child);
  }
}

std::unique_ptr<ConfigurationElementDefinition> ConfigurationElementDefinition::CreateElement(
    const std::wstring& tag) const {
  return CreateConfigurationElement(tag, classTable_);
}

std::unique_ptr<ConfigurationElementDefinition> CreateConfigurationElement(const std::wstring& tag,
                                                                           const ElementClassTable* table) {
  if (table == nullptr) return nullptr;
  auto entry = table->find(tag);
  if (entry == table->end() || entry->second == nullptr) return nullptr;
  std::unique_ptr<DynamicObject> object = entry->second->CreateObject();
  if (!object || !object->IsKindOf(&ConfigurationElementDefinition::kClass)) return nullptr;
  std::unique_ptr<ConfigurationElementDefinition> element(static_cast<ConfigurationElementDefinition*>(object.release()));
  element->SetElementClassTable(table);
  return element;
}

}  // namespace DtmLib
