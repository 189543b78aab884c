// One element of a configuration tree: name, type, label, id and value read
// from the element's XML node, and its child elements in document order,
// indexed by name. Every element class of the configuration derives from it.
//
// The child elements of a parsed element are built on the first request for
// them (any of the child accessors below), not while the element parses: a
// load then builds the sections only, and each lookup builds what it reads.
// The outcome is the tree an immediate build gives. Two exceptions build at
// once: an element whose subtree holds an element of a class that writes
// trace lines while it parses (those lines come with the load, as before), and
// an explicit ParseChildren. The first request may come on any thread: the
// build runs under one lock for all trees, and an element whose children are
// built is read without it.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "CoreLib/DtmLib/Configuration/DynamicClass.h"
#include "CoreLib/DtmLib/Configuration/RandomAccessList.h"
#include "CoreLib/DtmLib/Configuration/XmlNodeAccess.h"
#include "platform/com/variant.h"

namespace DtmLib {

class ConfigurationElementDefinition;

// Tag -> class of the element made for it. Owned by the root of a tree; every
// element made by the factory refers to its root's table.
using ElementClassTable = std::map<std::wstring, const DynamicClass*>;

// The child list: children in the order they were added, indexed by name.
using ConfigurationElementList = RandomAccessList<std::wstring, ConfigurationElementDefinition*>;

class ConfigurationElementDefinition : public DynamicObject {
  DTM_DECLARE_DYNAMIC_CLASS()

 public:
  ConfigurationElementDefinition();
  ~ConfigurationElementDefinition() override;

  ConfigurationElementDefinition(const ConfigurationElementDefinition&) = delete;
  ConfigurationElementDefinition& operator=(const ConfigurationElementDefinition&) = delete;

  // Attaches an owned child, indexed under the child's name.
  virtual void AddChildElement(std::unique_ptr<ConfigurationElementDefinition> child);
  // Takes a child out of the list and hands it to the caller (it is not destroyed);
  // null when it is not a child of this element.
  virtual std::unique_ptr<ConfigurationElementDefinition> RemoveChildElement(ConfigurationElementDefinition* child);
  // Reads the element from its node: keeps the node, reads the five base
  // attributes, then builds the children. Overrides call this first.
  virtual void ParseXML(const XmlNode& node);
  // Makes the element for `node` through this element's class table, parses
  // it and attaches it to `parent`. Tags without a class are skipped with their subtree.
  virtual void CreateChild(ConfigurationElementDefinition* parent, const XmlNode& node);

  // Attribute text of the node; empty when absent. Raises com::ComError(E_POINTER) without a node.
  std::wstring GetAttribute(std::wstring_view name) const;
  // GetAttribute converted as the C run-time's wide text-to-int does (empty gives 0).
  std::int32_t GetIntAttribute(std::wstring_view name) const;
  // True only for the exact text "true".
  bool GetBoolAttribute(std::wstring_view name) const;
  // A VT_BSTR VARIANT holding a copy of the text (empty text -> empty BSTR).
  com::Variant GetVariantAttribute(std::wstring_view name) const;

  // The last child added under that name, or null.
  ConfigurationElementDefinition* GetChildElement(std::wstring_view name) const;
  // Same lookup, for callers that pass the name by value.
  ConfigurationElementDefinition* FindChild(std::wstring name) const { return GetChildElement(name); }
  // The child list of the named child, or null when there is no such child.
  const ConfigurationElementList* GetChildList(std::wstring_view childName) const;
  // Changes whenever a child is added to or removed from this element (a
  // deferred build adds its children): a look-up kept from an earlier call
  // holds while the versions along its path are unchanged.
  std::uint64_t GetChildrenVersion() const { return childrenVersion_.load(std::memory_order_acquire); }
  // This element's own child list.
  const ConfigurationElementList& GetChildren() const {
    BuildChildrenIfDeferred();
    return children_;
  }

  // Creates the children of the node now. Raises com::ComError(E_POINTER) without a node.
  void ParseChildren();
  // CreateChild for each of these nodes, in order, under this element (as
  // ParseChildren does for the node's own children).
  void CreateChildren(const xml::NodeList& nodes);
  // The factory with this element's class table; null for a tag without a class.
  std::unique_ptr<ConfigurationElementDefinition> CreateElement(const std::wstring& tag) const;

  XmlNode GetXmlNode() const { return node_; }
  const std::wstring& GetName() const { return name_; }
  const std::wstring& GetType() const { return type_; }
  const std::wstring& GetLabel() const { return label_; }
  const std::wstring& GetId() const { return id_; }
  const std::wstring& GetValue() const { return value_; }

  const ElementClassTable* GetElementClassTable() const { return classTable_; }
  void SetElementClassTable(const ElementClassTable* table) { classTable_ = table; }

 protected:
  // For classes that read "name" again as plain text (empty when absent).
  void SetName(std::wstring name) { name_ = std::move(name); }
  void SetType(std::wstring type) { type_ = std::move(type); }
  void SetLabel(std::wstring label) { label_ = std::move(label); }
  void SetId(std::wstring id) { id_ = std::move(id); }

 public:
  // Replaces the "value" text in memory (the static-value write of the
  // fieldbus layer); the configuration file is not written.
  void SetValue(std::wstring value) { value_ = std::move(value); }

 private:
  // Builds the children a parse left for their first request (see the top).
  void BuildChildrenIfDeferred() const {
    if (childrenDeferred_.load(std::memory_order_acquire)) BuildDeferredChildren();
  }
  void BuildDeferredChildren() const;
  // Whether the parse of the node may leave its children for later.
  bool MayDeferChildren() const;

  // Owns the children, in the same order as the child list.
  std::vector<std::unique_ptr<ConfigurationElementDefinition>> owned_;
  // While CreateChild has this element parse its node: the node's attributes,
  // read once (the node does not change meanwhile); the many look-ups of
  // absent attributes compare names in place, without converting them.
  // Null otherwise.
  struct ParsingAttributes {
    const XmlNode& node;
    xml::AttributeSet attributes;
  };
  const ParsingAttributes* parsingAttributes_ = nullptr;
  void ChildrenChanged() { childrenVersion_.fetch_add(1, std::memory_order_acq_rel); }
  std::atomic<std::uint64_t> childrenVersion_{0};
  ConfigurationElementList children_;
  XmlNode node_;
  std::wstring name_;
  std::wstring type_;
  std::wstring label_;
  std::wstring id_;
  std::wstring value_;
  const ElementClassTable* classTable_ = nullptr;
  // Set by a parse that left the children for later; cleared (release) once
  // they are built. buildingChildren_ (under the build lock) stops a lookup
  // made while they are being built from starting the build again.
  mutable std::atomic<bool> childrenDeferred_{false};
  mutable bool buildingChildren_ = false;
};

// The factory: a new, unparsed element of the class registered for the tag in
// the table, holding a reference to the table; null when the tag has no class,
// the class cannot be created, or it is not a configuration element.
std::unique_ptr<ConfigurationElementDefinition> CreateConfigurationElement(const std::wstring& tag,
                                                                           const ElementClassTable* table);

}  // namespace DtmLib
