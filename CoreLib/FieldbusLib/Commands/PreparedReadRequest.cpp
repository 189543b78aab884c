/*
 * Makes read requests by filling gaps in a finished text instead of running the document object
 * for each request. Prepare has the document object build one request with a sub-index and one
 * without, both with marker values, and MakeForm cuts each text at its markers into fixed pieces
 * and fields. Build and BuildText go through Fill, which joins the pieces with the real reference,
 * index and sub-index. They need an earlier successful Prepare and otherwise answer with nullopt
 * or false.
 */
#include "CoreLib/FieldbusLib/Commands/PreparedReadRequest.h"

#include <atomic>

#include <algorithm>
#include <utility>

#include "CoreLib/FieldbusLib/Commands/CommandSupport.h"
#include "xmldocs/fieldbus/H1ReadRequest.h"

namespace FieldbusLib {
namespace {

// Marker values no real request holds; each must appear exactly once in a
// built text. The numbers are written by the document object as decimals.
constexpr wchar_t kReferenceMarker[] = L"PreparedReadRequestReferenceMarker";
constexpr LONG kIndexMarker = 2147480041;
constexpr LONG kSubIndexMarker = 2147480042;

// A reference the document object writes into the attribute as it is: no
// character that XML escapes or that the serializer could write otherwise.
bool IsPlainCommunicationReference(std::wstring_view reference) {
  // An empty reference passes, because all_of is true for an empty range.
  return std::all_of(reference.begin(), reference.end(), [](wchar_t c) {
    return (c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || c == L'-' ||
           c == L'_' || c == L'.' || c == L':' || c == L'{' || c == L'}';
  });
}

// The one position of `marker` in `text`; npos when it is missing or repeated.
std::size_t SingleMarkerPosition(const std::wstring& text, const std::wstring& marker) {
  const std::size_t at = text.find(marker);
  // The second search starts just one character further on, so a repeat that overlaps the first
  // match is found too.
  if (at == std::wstring::npos || text.find(marker, at + 1) != std::wstring::npos) return std::wstring::npos;
  return at;
}

// The decimal digits of a non-negative value into `out`; their count.
std::size_t ReadRequestDecimalDigits(LONG value, wchar_t (&out)[12]) {
  wchar_t reversed[12];
  std::size_t count = 0;
  auto rest = static_cast<unsigned long>(value);
  // The digits come out last first: 407 is collected as 7, 0, 4 and then turned round. The loop
  // body runs once even for 0, which gives "0". No terminator is written, so callers must use the
  // returned count.
  do {
    reversed[count++] = static_cast<wchar_t>(L'0' + rest % 10);
    rest /= 10;
  } while (rest != 0);
  for (std::size_t i = 0; i < count; ++i) out[i] = reversed[count - 1 - i];
  return count;
}

}  // namespace

void PreparedReadRequest::Prepare(IGenericDtm* dtm, const wchar_t* progId, BSTR templateText) {
  // Resetting before the null check means that a call with unusable input leaves the object
  // unprepared instead of keeping the forms of the former template.
  Reset();
  if (dtm == nullptr || templateText == nullptr) return;
  template_.assign(templateText, SysStringLen(templateText));
  // The two forms are made independently: one can be ready while the other is not, and Fill checks
  // just the one it needs.
  withSubIndex_ = MakeForm(dtm, progId, templateText, true);
  withoutSubIndex_ = MakeForm(dtm, progId, templateText, false);
}

void PreparedReadRequest::Reset() {
  // Unique across all objects, so that an object made anew at a freed
  // one's place does not take over its stamps.
  static std::atomic<std::uint64_t> stamps{0};
  // Relaxed order is enough, since the stamp has to be unique but orders no other memory.
  // fetch_add returns the old count, so the first stamp is 1.
  stamp_ = stamps.fetch_add(1, std::memory_order_relaxed) + 1;
  template_.clear();
  withSubIndex_ = Form();
  withoutSubIndex_ = Form();
}

PreparedReadRequest::Form PreparedReadRequest::MakeForm(IGenericDtm* dtm, const wchar_t* progId, BSTR templateText,
                                                        bool withSubIndex) {
  Form form;
  com::ComPtr<IXmlObject> object;
  // This and the later failure exits return before ready is set, and Fill refuses such a form.
  if (FAILED(CommandSupport::ParseDocument(dtm, progId, templateText, object)) || !object) return form;
  com::ComPtr<_H1ReadRequest> request;
  com::ComPtr<IXmlBuilder> builder;
  if (FAILED(object.As(&request)) || FAILED(object.As(&builder)) || !request || !builder) return form;
  com::Bstr reference(kReferenceMarker);
  // Sub-index 0 requests the form without one, matching the choice Fill makes between the two
  // forms.
  if (FAILED(request->ReadRequest(reference.get(), kIndexMarker, withSubIndex ? kSubIndexMarker : 0))) return form;
  com::Bstr built;
  if (FAILED(builder->Build(built.Out())) || built.is_null()) return form;
  const std::wstring text = built.str();

  std::vector<std::pair<std::size_t, std::pair<Field, std::size_t>>> markers;
  auto find = [&](Field field, const std::wstring& marker) {
    const std::size_t at = SingleMarkerPosition(text, marker);
    if (at == std::wstring::npos) return false;
    markers.push_back({at, {field, marker.size()}});
    return true;
  };
  if (!find(Field::kReference, kReferenceMarker) || !find(Field::kIndex, std::to_wstring(kIndexMarker))) return form;
  if (withSubIndex && !find(Field::kSubIndex, std::to_wstring(kSubIndexMarker))) return form;
  // Without a sub-index the document holds no sub-index marker.
  if (!withSubIndex && text.find(std::to_wstring(kSubIndexMarker)) != std::wstring::npos) return form;
  // The document object may write the fields in any order; sorting by position lets the loop below
  // cut the text from left to right.
  std::sort(markers.begin(), markers.end());

  std::size_t from = 0;
  // With a reference marker RR and an index marker I, the text xRRyIz is cut into the pieces x, y
  // and z and the fields reference and index. There is one more piece than there are fields, which
  // Fill relies on when it puts the last piece after its loop.
  for (const auto& [at, marker] : markers) {
    if (at < from) return Form();  // overlapping markers
    form.texts.push_back(text.substr(from, at - from));
    form.fields.push_back(marker.first);
    from = at + marker.second;
  }
  form.texts.push_back(text.substr(from));
  for (const std::wstring& piece : form.texts) form.textSize += piece.size();
  form.ready = true;
  return form;
}

bool PreparedReadRequest::IsPreparedFrom(BSTR templateText) const {
  if (templateText == nullptr || (!withSubIndex_.ready && !withoutSubIndex_.ready)) return false;
  // Compares the content, so the same template text in another BSTR still matches.
  return std::wstring_view(templateText, SysStringLen(templateText)) == template_;
}

bool PreparedReadRequest::IsPrepared() const { return withSubIndex_.ready || withoutSubIndex_.ready; }

template <class Text>
bool PreparedReadRequest::Fill(std::wstring_view reference, LONG index, LONG subIndex, Text&& make) const {
  const Form& form = subIndex != 0 ? withSubIndex_ : withoutSubIndex_;
  // All refusals happen before make is called, so a refused request leaves the caller's buffers
  // untouched. Negative numbers are turned away because the digit helper converts to unsigned and
  // would write -1 as a large positive number.
  if (!form.ready || index < 0 || subIndex < 0 || !IsPlainCommunicationReference(reference)) return false;
  wchar_t indexText[12];
  wchar_t subIndexText[12];
  const std::size_t indexLength = ReadRequestDecimalDigits(index, indexText);
  const std::size_t subIndexLength = ReadRequestDecimalDigits(subIndex, subIndexText);
  // textSize covers the fixed pieces; adding the actual length of each field gives the exact size,
  // so the text is written once without growing.
  std::size_t size = form.textSize;
  for (const Field field : form.fields) {
    size += field == Field::kReference ? reference.size() : field == Field::kIndex ? indexLength : subIndexLength;
  }
  // make must return room for exactly size characters, or null to give up; the copies below do not
  // check bounds.
  wchar_t* out = make(size);
  if (out == nullptr) return false;
  auto put = [&out](const wchar_t* text, std::size_t length) {
    std::copy(text, text + length, out);
    out += length;
  };
  for (std::size_t i = 0; i < form.fields.size(); ++i) {
    put(form.texts[i].data(), form.texts[i].size());
    switch (form.fields[i]) {
      case Field::kReference:
        put(reference.data(), reference.size());
        break;
      case Field::kIndex:
        put(indexText, indexLength);
        break;
      case Field::kSubIndex:
        put(subIndexText, subIndexLength);
        break;
    }
  }
  put(form.texts.back().data(), form.texts.back().size());
  return true;
}

std::optional<std::wstring> PreparedReadRequest::Build(std::wstring_view reference, LONG index, LONG subIndex) const {
  std::wstring request;
  // The string is sized first and then written in place, so the pieces need no intermediate
  // copies.
  if (!Fill(reference, index, subIndex, [&request](std::size_t size) {
        request.resize(size);
        return request.data();
      })) {
    return std::nullopt;
  }
  return request;
}

bool PreparedReadRequest::BuildText(std::wstring_view reference, LONG index, LONG subIndex, BSTR room,
                                    com::Bstr& made) const {
  return Fill(reference, index, subIndex, [room, &made](std::size_t size) -> wchar_t* {
    // A BSTR carries its own length, so room is reused only on an exact match: 80 characters of
    // room do not serve a request of 79. When room is used, made is not touched, and the caller
    // has to take the text from room.
    if (room != nullptr && SysStringLen(room) == size) return room;
    made = com::Bstr::Attach(SysAllocStringLen(nullptr, static_cast<UINT>(size)));
    // Lack of memory is thrown, so that false keeps the single meaning that this request cannot be
    // made from the prepared forms.
    if (made.is_null()) throw com::ComError(E_OUTOFMEMORY);
    return made.get();
  });
}

}  // namespace FieldbusLib
