// The FMS read request of the data source's template, prepared once. The read
// request document object builds the request twice when the source starts -
// with a sub-index and without one - with marker values for the communication
// reference, the index and the sub-index; a request is then the built text
// with the markers replaced by the values. The text is the one the document
// object builds for the same values, so the frame gets the same documents,
// without a template read, a document object and a parse per transaction.
//
// Only values whose text the document object writes as the value itself are
// filled in here (a reference of plain characters, a non-negative index and
// sub-index); for any other value Build answers nothing and the caller builds
// the request through the document object, with its checks and logs.
//
// Threads: prepared on the frame's thread before the worker uses the source;
// afterwards read-only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "interfaces/GenericDtm.h"
#include "platform/com/bstr.h"
#include "platform/win/types.h"

namespace FieldbusLib {

class PreparedReadRequest {
 public:
  // Builds both forms through new document objects of `progId` parsed from
  // `templateText`; the forms that cannot be built stay unprepared (their
  // requests go through the document object). Nothing is logged.
  void Prepare(IGenericDtm* dtm, const wchar_t* progId, BSTR templateText);
  void Reset();

  // True when prepared from exactly this template text.
  bool IsPreparedFrom(BSTR templateText) const;
  // True when at least one form is prepared.
  bool IsPrepared() const;
  // Changes whenever the forms are prepared anew or reset: a request built
  // under the same stamp, for the same values, is the same text.
  std::uint64_t Stamp() const { return stamp_; }
  // The request text for the values, or nothing where the document object
  // must build it.
  std::optional<std::wstring> Build(std::wstring_view reference, LONG index, LONG subIndex) const;
  // The same text as a BSTR: written into `room` when that is a BSTR of
  // exactly the text's length (the request built before for the same values
  // is), else into a new BSTR handed out in `made`. False (nothing written)
  // where the document object must build it.
  bool BuildText(std::wstring_view reference, LONG index, LONG subIndex, BSTR room, com::Bstr& made) const;

 private:
  enum class Field { kReference, kIndex, kSubIndex };
  // The built text cut at its markers: text[0] field[0] text[1] ... text[n].
  struct Form {
    bool ready = false;
    std::vector<std::wstring> texts;
    std::vector<Field> fields;
    std::size_t textSize = 0;  // the texts' characters together
  };
  // Writes the request for the values into the room `make(size)` gives;
  // false (nothing made) where the document object must build it.
  template <class Text>
  bool Fill(std::wstring_view reference, LONG index, LONG subIndex, Text&& make) const;
  static Form MakeForm(IGenericDtm* dtm, const wchar_t* progId, BSTR templateText, bool withSubIndex);

  std::wstring template_;
  std::uint64_t stamp_ = 0;
  Form withSubIndex_;
  Form withoutSubIndex_;
};

}  // namespace FieldbusLib
