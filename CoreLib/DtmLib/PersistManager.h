// The single door through which the DTM object stores its data set in the
// frame's project and reads it back, for one save or load.
//
// Property-bag form: each value is stored under its key. Stream form: each
// Write appends a key record and a value record at the stream's current
// position, and each Read takes the next two records whatever key is asked
// for, so a reader must read the keys in the order they were written. A
// stream saved without one of the keys a reader expects therefore cannot be
// loaded: writers store every key, with an empty text where there is nothing
// to store (an empty text and a null text are both valid values).
//
// Record layout (little-endian): a 2-byte VARTYPE tag, then
//   VT_I1, VT_UI1                                        1 byte
//   VT_I2, VT_BOOL, VT_UI2                               2 bytes
//   VT_I4, VT_R4, VT_ERROR, VT_UI4, VT_INT, VT_UINT      4 bytes
//   VT_R8, VT_CY, VT_DATE, VT_I8, VT_UI8                 8 bytes
//   VT_DISPATCH, VT_UNKNOWN     class identifier + the object's own stream data
//                               (read only where the reader names the class, below)
//   anything else               4-byte byte count, UTF-16LE text with a 2-byte
//                               zero terminator (count includes it); a null
//                               text is count 0. Values that are not VT_BSTR
//                               are stored as their text and converted back
//                               on reading.
// A key record is a VT_BSTR value record. Reading refuses a count of 1 and
// counts above kMaxStringBytes.
//
// Object records: reading one creates the named class and lets it read the
// stream that follows, so a stream from a project file could have any
// registered class created, or the reading object's own class, which would
// read the next record the same way without end. The DTM's data set holds
// only texts and numbers, so PersistManager::Read refuses every object
// record; ReadValueRecord reads one only when the caller names the class,
// and never while it is already loading an object on the same thread.
//
// Failures are logged and raised as PersistError ("Write Failed" / "Read
// Failed"); nothing written before a failure is rolled back.
#pragma once

#include <span>
#include <stdexcept>

#include "platform/com/persist.h"
#include "platform/com/unknown.h"
#include "platform/com/variant.h"

namespace DtmLib {

// The exception of a failed Write or Read; what() is "Write Failed" or "Read Failed".
class PersistError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class PersistManager {
 public:
  // The largest counted string accepted on reading, in bytes (terminator included).
  static constexpr ULONG kMaxStringBytes = 1048576;

  // Property-bag form; the error log is kept for the manager's life but never used.
  PersistManager(IPropertyBag* propertyBag, IErrorLog* errorLog);
  // Stream form.
  explicit PersistManager(IStream* stream);
  virtual ~PersistManager();

  PersistManager(const PersistManager&) = delete;
  PersistManager& operator=(const PersistManager&) = delete;

  // Stores one value under the key. In the stream form the caller's value is
  // cleared (VT_EMPTY) once both records are written; the bag form leaves it.
  // S_OK, or S_FALSE when the manager holds neither bag nor stream.
  HRESULT Write(const wchar_t* key, VARIANT* value);
  // Fetches one value into the caller's variant (in the stream form its
  // previous content is released first; the stored key is not compared; an
  // object record fails the read). S_OK, or S_FALSE when the manager holds
  // neither bag nor stream.
  HRESULT Read(const wchar_t* key, VARIANT* value);
  // Read, for an entry that came later into the record than the entries
  // before it: false, with nothing read, where the record ends before the
  // entry (the stream holds no further byte, the bag has no such name); an
  // entry that is there but cut short or damaged fails as Read fails.
  bool ReadIfStored(const wchar_t* key, VARIANT* value);

 private:
  com::ComPtr<IPropertyBag> propertyBag_;
  com::ComPtr<IStream> stream_;
  com::ComPtr<IErrorLog> errorLog_;
};

// One value record at the stream's current position (exposed for the
// objects that persist their own data in this format).
HRESULT WriteValueRecord(IStream* stream, const VARIANT& value);
// Reads one value record into *value (which must be empty or released by the
// caller). Fewer bytes than the record needs: E_FAIL.
//
// An object record is read only when its class is one of `objectClasses`
// (a null class identifier reads as no object); any other class, or an
// object record met while an object loaded by this function reads its own
// data, is refused with E_ACCESSDENIED before anything is created. A listed
// class that is not registered reads as success with no object.
HRESULT ReadValueRecord(IStream* stream, VARIANT* value, std::span<const CLSID> objectClasses = {});

}  // namespace DtmLib
