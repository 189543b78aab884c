// The C++ forms of the records of the type library GenericDtm.tlb. Their layout
// is the one the type library computes at run time (fields in this order, natural
// alignment); a test checks IRecordInfo::GetSize and the field offsets against
// these structs.
#pragma once

#include "platform/com/bstr.h"
#include "platform/com/guid.h"
#include "platform/com/variant.h"

namespace DtmLib {

// A data item's name.
struct DataItem {
  BSTR name;
};

// A data item's name and value.
struct DataItemValue {
  BSTR name;
  VARIANT value;
};

// The outcome of writing one data item.
struct DataItemResult {
  BSTR name;
  LONG status;
  LONG reserved[2];  // written as zero, ignored when read
  BSTR message;
};

// The outcome of reading one data item.
struct DataItemValueResult {
  BSTR name;
  VARIANT value;
  LONG status;
  LONG auxiliary;    // a 16-bit value sign-extended; read back from its low 16 bits
  LONG reserved[2];  // written as zero, ignored when read
};

// Record names and fixed type identifiers in GenericDtm.tlb.
inline constexpr wchar_t kDataItemRecord[] = L"DataItem";
inline constexpr wchar_t kDataItemValueRecord[] = L"DataItemValue";
inline constexpr wchar_t kDataItemResultRecord[] = L"DataItemResult";
inline constexpr wchar_t kDataItemValueResultRecord[] = L"DataItemValueResult";

inline constexpr GUID kDataItemGuid{0x37F2DB2E, 0x8E8F, 0x426D, {0xAD, 0x69, 0x97, 0x3D, 0x7D, 0xD3, 0xA4, 0x27}};
inline constexpr GUID kDataItemValueGuid{0x680CF539, 0x4BF0, 0x4FC3, {0x85, 0xAE, 0xAC, 0x82, 0x8B, 0xE4, 0x11, 0x78}};
inline constexpr GUID kDataItemResultGuid{0xE92E1FC1, 0x017C, 0x4139, {0xB7, 0xE5, 0xC9, 0xBA, 0x0A, 0x1B, 0x54, 0xA5}};
inline constexpr GUID kDataItemValueResultGuid{0x8CF7EC2C, 0x02D6, 0x41DE, {0xBA, 0x80, 0x7B, 0x92, 0x03, 0xE3, 0x9D, 0x01}};

}  // namespace DtmLib
