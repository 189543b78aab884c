// The offline data set: the item values the DTM serves while it works without
// the device, kept as an XML document in memory.
//
//   <configuration>
//     <dataSection>
//       <dataItem name="PV" isValueModified="false">25.5</dataItem>
//       ...
//     </dataSection>
//   </configuration>
//
// The element's text is the item's value as text; "isValueModified" is
// "false" for an element this set appended itself and becomes "true" when an
// existing element that carries the attribute is written again (an upload
// makes it "false" again: the value is then the device's). An element named
// "RESERVED" is a place-holder: it is found by name but never listed.
//
// Threads: the set is used by the transaction manager's worker (offline
// requests), by the upload and download workers and by the DTM object on the
// frame's thread. Every operation takes the set's lock, so each one is atomic;
// no node of the guarded document ever leaves the class (GetItemNode hands out
// a copy). The lock is held only around document work, never while calling
// out of the class.
//
// The elements are found through an index by name, built on the first look-up
// after a load and kept up to date by the appends, so writing a whole data
// set does not search the document once per item.
#pragma once

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/xml/dom.h"

namespace DtmLib {

class OffLineDataSet {
 public:
  // The name of the place-holder elements that GetItemNames leaves out.
  static constexpr std::wstring_view kReservedName = L"RESERVED";

  OffLineDataSet();

  OffLineDataSet(const OffLineDataSet&) = delete;
  OffLineDataSet& operator=(const OffLineDataSet&) = delete;

  // Replaces the set by the text. When the text does not load (no well-formed
  // XML, or a "dataItem" name other than "RESERVED" held twice) the set keeps
  // its previous content and why is returned in *error (when given). True
  // when loaded.
  bool LoadXML(std::wstring_view text, xml::ParseError* error = nullptr);
  // The set as XML text; "" when nothing was ever loaded.
  std::wstring GetXML() const;

  // The "name" of every "dataItem" of "configuration/dataSection" in document
  // order, except "RESERVED" (an element without the attribute gives "").
  std::vector<std::wstring> GetItemNames() const;

  // The text of the "dataItem" of that name (the first one in document
  // order), or nothing when the set has no such element.
  std::optional<std::wstring> GetValueText(const std::wstring& name) const;

  // Stores `text` as the value of the item. An existing element gets the
  // text, and "true" in its "isValueModified" attribute when it carries one.
  // Otherwise a new element (name, isValueModified "false", text) is appended
  // to "configuration/dataSection"; without that node nothing is stored and
  // the answer is false. Raises com::ComError when the document refuses a
  // change.
  bool SetValueText(const std::wstring& name, const std::wstring& text);

  // True when the set has the item's element but holds no value for it: the
  // element says so ("noValue" "true") and was never written since
  // ("isValueModified" "false"; a write makes it "true"). The template's way
  // of giving a new project no value of an item that only the device knows
  // (such as the serial number of the sensor fitted).
  bool HoldsNoValue(const std::wstring& name) const;
  // True when the item's value was changed in the set since it was made or
  // uploaded: its element says so ("isValueModified" "true"). An element
  // without the attribute counts as changed.
  bool IsChanged(const std::wstring& name) const;
  // The items' values are the device's (an upload read them): each element
  // of these names gets "isValueModified" "false" and loses a "noValue"
  // mark, since it now holds the device's value. Names the set lacks are
  // passed over.
  void MarkAsDeviceValues(const std::vector<std::wstring>& names);
  // Removes every "dataItem" whose name `keep` refuses ("RESERVED"
  // place-holders stay); returns the names removed, in document order.
  // `keep` runs under the set's lock and must not use the set.
  std::vector<std::wstring> RemoveItemsExcept(const std::function<bool(const std::wstring&)>& keep);

  // A detached copy of the "dataItem" element of that name (in a document of
  // its own, so that it can be read on any thread), or a null node.
  xml::Node GetItemNode(const std::wstring& name) const;

  // The XPath 1.0 string literal that stands for exactly `text`: quoted with
  // double quotes, with single quotes when the text holds a double quote,
  // and as concat(...) of both kinds when it holds both.
  static std::wstring XPathStringLiteral(std::wstring_view text);

 private:
  // The element of that name, or null; the caller holds the lock.
  xml::Node FindItemNode(const std::wstring& name) const;
  // The index of the loaded document (built when missing); the caller holds the lock.
  const std::unordered_map<std::wstring, xml::Node>& ItemIndex() const;

  mutable std::mutex lock_;
  xml::Document document_;
  // Name -> the first "dataItem" of that name in document order; empty until
  // the first look-up after a load.
  mutable std::optional<std::unordered_map<std::wstring, xml::Node>> index_;
};

}  // namespace DtmLib
