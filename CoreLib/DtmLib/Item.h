// The four value types that carry data items between pages, containers, the DTM
// object, the request queue and the data sources: an item (a name), an item value
// (name and VARIANT), an item result (name, status and message: the outcome of a
// write) and an item value result (name, value and status: the outcome of a read).
// Every copy is deep.
#pragma once

#include <string>

#include "CoreLib/DtmLib/StatusCode.h"
#include "platform/com/bstr.h"
#include "platform/com/variant.h"

namespace DtmLib {

class Item {
 public:
  Item() = default;
  explicit Item(std::wstring name) : name_(std::move(name)) {}
  virtual ~Item() = default;
  Item(const Item&) = default;
  Item& operator=(const Item&) = default;
  Item(Item&&) noexcept = default;
  Item& operator=(Item&&) noexcept = default;

  const std::wstring& GetName() const { return name_; }
  void SetName(std::wstring name) { name_ = std::move(name); }

 private:
  std::wstring name_;
};

class ItemValue : public Item {
 public:
  ItemValue() = default;
  explicit ItemValue(std::wstring name) : Item(std::move(name)) {}
  // The value is copied with VariantCopy; a failed copy raises com::ComError.
  ItemValue(std::wstring name, const VARIANT& value);
  ItemValue(const ItemValue&) = default;
  ItemValue& operator=(const ItemValue&) = default;
  ItemValue(ItemValue&&) noexcept = default;
  ItemValue& operator=(ItemValue&&) noexcept = default;

  // Replaces the value by a copy.
  void SetValue(const VARIANT& value);
  // A copy of the value.
  com::Variant GetValue() const { return value_; }
  // The stored value itself (no copy).
  const VARIANT& Value() const { return value_.raw(); }

  // Typed views of the value. Each works on a copy; the stored value is never changed.
  // A VT_UNKNOWN value raises std::runtime_error("Not a Valid type"); a failed
  // conversion raises std::runtime_error with the getter's own text.
  bool GetBoolValue() const;            // "Not a boolean value"
  LONG GetIntValue() const;             // "Not an Integer value"
  // The whole range of an unsigned 32-bit item (0 to 4294967295), which a
  // signed 32-bit integer does not hold.
  ULONG GetUnsignedIntValue() const;    // "Not an Unsigned Integer value"
  SHORT GetShortValue() const;          // "Not a Short value"
  float GetFloatValue() const;          // "Not a Float value"
  std::wstring GetStringValue() const;  // "Not a String value"
  BYTE GetByteValue() const;            // "Not a Byte value"

 private:
  // A copy of the value, refused when it holds an interface.
  com::Variant CheckedCopy() const;

  com::Variant value_;
};

class ItemResult : public Item {
 public:
  ItemResult() = default;
  ItemResult(std::wstring name, StatusCode status) : Item(std::move(name)), status_(status) {}
  // The message is copied byte for byte; null stays null.
  ItemResult(std::wstring name, StatusCode status, BSTR message);
  ItemResult(const ItemResult&) = default;
  ItemResult& operator=(const ItemResult&) = default;
  ItemResult(ItemResult&&) noexcept = default;
  ItemResult& operator=(ItemResult&&) noexcept = default;

  void SetStatus(StatusCode status) { status_ = status; }
  StatusCode GetStatus() const { return status_; }
  // A new copy of the message (null when there is none); the caller frees it.
  // Raises com::ComError(E_OUTOFMEMORY) when the copy cannot be made.
  BSTR GetMessage() const;
  // The stored message itself (no copy; may be null).
  BSTR Message() const { return message_.get(); }

 private:
  // Nothing in the system reads the status of a result before a producer sets it;
  // it starts as the general failure so that a forgotten status is never "good".
  StatusCode status_ = Status::kGeneralFailure;
  com::Bstr message_;
};

class ItemValueResult : public ItemValue {
 public:
  ItemValueResult() = default;
  explicit ItemValueResult(std::wstring name) : ItemValue(std::move(name)) {}
  ItemValueResult(std::wstring name, StatusCode status) : ItemValue(std::move(name)), status_(status) {}
  ItemValueResult(std::wstring name, const VARIANT& value, StatusCode status)
      : ItemValue(std::move(name), value), status_(status) {}
  ItemValueResult(std::wstring name, const VARIANT& value, StatusCode status, SHORT auxiliary)
      : ItemValue(std::move(name), value), status_(status), auxiliary_(auxiliary) {}
  ItemValueResult(const ItemValueResult&) = default;
  ItemValueResult& operator=(const ItemValueResult&) = default;
  ItemValueResult(ItemValueResult&&) noexcept = default;
  ItemValueResult& operator=(ItemValueResult&&) noexcept = default;

  void SetStatus(StatusCode status) { status_ = status; }
  StatusCode GetStatus() const { return status_; }
  // Carried unchanged between the record and the result; nothing interprets it.
  SHORT GetAuxiliary() const { return auxiliary_; }
  void SetAuxiliary(SHORT auxiliary) { auxiliary_ = auxiliary; }

 private:
  // See ItemResult: unset statuses start as the general failure.
  StatusCode status_ = Status::kGeneralFailure;
  SHORT auxiliary_ = 0;
};

}  // namespace DtmLib
