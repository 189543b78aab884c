/*
 * Turns a project into line-based text and back, and guards the project's path with a lock.
 * FormatProject and ParseProject mirror each other: both look types up in kTypes, and QuoteText
 * and UnquoteText keep texts to printable ASCII, so that lines and fields can be split without
 * regard to their content. ProjectLock::Acquire gives the hold under which Save writes, either an
 * open descriptor of the existing file or a reserved name for a new one; the first Save turns the
 * second kind into the first.
 */
#include "frame/core/ProjectFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <thread>
#include <cstring>
#include <limits>
#include <optional>
#include <set>
#include <sstream>

#include "frame/core/AtomicFile.h"
#include "frame/core/Base64.h"
#include "platform/com/safearray.h"
#include "platform/log.h"

namespace frame {
namespace {

// The format written: its file ends with the line "[End]", so that a file
// cut short is known as such. Files of the first format, written before it,
// have no end line and are read as they are.
constexpr char kFormatLine[] = "dtmframe-project 2";
constexpr char kFirstFormatLine[] = "dtmframe-project 1";
constexpr char kEndLine[] = "[End]";

// How the text of a value is built. Several types share a form, and ParseValue then picks the
// union member by the exact type.
enum class ValueForm { None, Text, Signed, Unsigned, Real, Bytes };

struct TypeInfo {
  VARTYPE vt;
  const char* name;
  ValueForm form;
};

// The types a project can hold, with the names that stand in the file. A new row needs its case in
// FormatValue too, and one in ParseValue unless the 64-bit or double default of its form fits.
// Renaming a row makes files with the old name unreadable.
constexpr TypeInfo kTypes[] = {
    {VT_EMPTY, "EMPTY", ValueForm::None},       {VT_NULL, "NULL", ValueForm::None},
    {VT_BSTR, "BSTR", ValueForm::Text},         {VT_I1, "I1", ValueForm::Signed},
    {VT_I2, "I2", ValueForm::Signed},           {VT_I4, "I4", ValueForm::Signed},
    {VT_I8, "I8", ValueForm::Signed},           {VT_INT, "INT", ValueForm::Signed},
    {VT_ERROR, "ERROR", ValueForm::Signed},     {VT_CY, "CY", ValueForm::Signed},
    {VT_BOOL, "BOOL", ValueForm::Signed},       {VT_UI1, "UI1", ValueForm::Unsigned},
    {VT_UI2, "UI2", ValueForm::Unsigned},       {VT_UI4, "UI4", ValueForm::Unsigned},
    {VT_UI8, "UI8", ValueForm::Unsigned},       {VT_UINT, "UINT", ValueForm::Unsigned},
    {VT_R4, "R4", ValueForm::Real},             {VT_R8, "R8", ValueForm::Real},
    {VT_DATE, "DATE", ValueForm::Real},         {static_cast<VARTYPE>(VT_ARRAY | VT_UI1), "UI1[]", ValueForm::Bytes},
};

// Compares the whole tag, so an array or by-reference variant is found only if that very
// combination has a row. A null result means that the type cannot be stored.
const TypeInfo* FindType(VARTYPE vt) {
  for (const TypeInfo& t : kTypes)
    if (t.vt == vt) return &t;
  return nullptr;
}

// The match is exact and minds case: "I4" is found, "i4" is not.
const TypeInfo* FindType(std::string_view name) {
  for (const TypeInfo& t : kTypes)
    if (name == t.name) return &t;
  return nullptr;
}

// --- Texts ------------------------------------------------------------------

std::string QuoteText(std::wstring_view text) {
  std::string out = "\"";
  for (wchar_t wc : text) {
    const auto c = static_cast<std::uint32_t>(wc);
    // The quote and the semicolon are escaped because they end a text and a field for the reader,
    // the percent sign because it starts an escape. The text a;b becomes "a%{3b}b", and a line
    // feed becomes %{a}, so no text can break its line.
    if (c >= 0x20 && c <= 0x7E && c != '"' && c != ';' && c != '%') {
      out += static_cast<char>(c);
    } else {
      // A 32-bit value has at most eight hex digits, so to_chars cannot run out of room and ec
      // needs no check.
      char buffer[16];
      auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, c, 16);
      out += "%{";
      out.append(buffer, end);
      out += '}';
    }
  }
  out += '"';
  return out;
}

// Parses a quoted text; nothing when malformed.
std::optional<std::wstring> UnquoteText(std::string_view field) {
  // The size is checked first: a lone quote would be front and back at once, and size() - 2 would
  // wrap around.
  if (field.size() < 2 || field.front() != '"' || field.back() != '"') return std::nullopt;
  field = field.substr(1, field.size() - 2);
  std::wstring out;
  for (std::size_t i = 0; i < field.size(); ++i) {
    const char c = field[i];
    // Inside a text a quote must come as %{22}, which is also what lets SplitFields find the end
    // of a text by looking for quotes alone.
    if (c == '"') return std::nullopt;
    if (c != '%') {
      if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E) return std::nullopt;
      out += static_cast<wchar_t>(c);
      continue;
    }
    if (i + 1 >= field.size() || field[i + 1] != '{') return std::nullopt;
    // The search starts behind the brace, so close == i + 2 means "%{}", an escape without digits.
    const std::size_t close = field.find('}', i + 2);
    if (close == std::string_view::npos || close == i + 2) return std::nullopt;
    std::uint32_t code = 0;
    auto [end, ec] = std::from_chars(field.data() + i + 2, field.data() + close, code, 16);
    // from_chars stops at the first character that is no hex digit: for "%{4g}" it reads 4 and
    // ends before the g, not at the brace. A code beyond 32 bits shows in ec.
    if (ec != std::errc() || end != field.data() + close) return std::nullopt;
    if (code > static_cast<std::uint32_t>(std::numeric_limits<wchar_t>::max())) return std::nullopt;
    out += static_cast<wchar_t>(code);
    // Leaves i on the closing brace, which the loop's increment then passes. With %{3b} at 0 the
    // brace is at 4, and reading goes on at 5.
    i = close;
  }
  return out;
}

std::string NarrowKey(std::wstring_view text) { return platform::Narrow(text); }

// --- Values -------------------------------------------------------------------

std::string FormatReal(double value) {
  char buffer[64];
  // Without a precision to_chars writes the shortest digits that read back as the same double,
  // whatever the locale. A float comes in widened: 0.1f is written as 0.10000000149011612, and
  // reading that as a float gives 0.1f again.
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, end);
}

// Goes by the variant's own tag and reads the union member that belongs to it. On failure *error
// gets the reason and *out stays as it was.
bool FormatValue(const VARIANT& v, const TypeInfo& type, std::string* out, std::string* error) {
  switch (v.vt) {
    case VT_EMPTY:
    case VT_NULL:
      out->clear();
      return true;
    // A null BSTR and an empty one stay different: the first is the bare word null, the second a
    // pair of quotes. The length comes from SysStringLen, so zero characters within the text are
    // kept.
    case VT_BSTR:
      *out = v.bstrVal ? QuoteText(std::wstring_view(v.bstrVal, SysStringLen(v.bstrVal))) : "null";
      return true;
    case VT_I1: *out = std::to_string(static_cast<int>(static_cast<signed char>(v.cVal))); return true;
    case VT_I2: *out = std::to_string(v.iVal); return true;
    // Written as the number it holds, so VARIANT_TRUE appears as -1, and any other nonzero value
    // comes back unchanged.
    case VT_BOOL: *out = std::to_string(v.boolVal); return true;
    case VT_I4: *out = std::to_string(v.lVal); return true;
    case VT_ERROR: *out = std::to_string(v.scode); return true;
    case VT_INT: *out = std::to_string(v.intVal); return true;
    case VT_I8:
    // A currency value is a 64-bit integer in units of 1/10000 and is written in those units: 1.5
    // becomes 15000. This avoids any rounding.
    case VT_CY: *out = std::to_string(v.llVal); return true;
    case VT_UI1: *out = std::to_string(v.bVal); return true;
    case VT_UI2: *out = std::to_string(v.uiVal); return true;
    case VT_UI4: *out = std::to_string(v.ulVal); return true;
    case VT_UINT: *out = std::to_string(v.uintVal); return true;
    case VT_UI8: *out = std::to_string(v.ullVal); return true;
    case VT_R4: *out = FormatReal(v.fltVal); return true;
    case VT_R8: *out = FormatReal(v.dblVal); return true;
    case VT_DATE: *out = FormatReal(v.date); return true;
    default: break;
  }
  if (v.vt == (VT_ARRAY | VT_UI1)) {
    SAFEARRAY* array = v.parray;
    if (array == nullptr) {
      *error = "a byte array without data";
      return false;
    }
    if (SafeArrayGetDim(array) != 1) {
      *error = "a byte array of more than one dimension";
      return false;
    }
    // The lower bound is stored with the bytes, since a reader of the array may index from it. The
    // bytes 1, 2, 3 in an array that starts at 1 become "1:AQID".
    LONG lower = 0;
    SafeArrayGetLBound(array, 1, &lower);
    const ULONG count = array->rgsabound[0].cElements;
    void* data = nullptr;
    if (FAILED(SafeArrayAccessData(array, &data))) {
      *error = "a byte array that cannot be read";
      return false;
    }
    // The bytes are copied while the array is locked, as the data pointer is valid only up to
    // SafeArrayUnaccessData.
    std::vector<std::uint8_t> bytes(static_cast<const std::uint8_t*>(data),
                                    static_cast<const std::uint8_t*>(data) + count);
    SafeArrayUnaccessData(array);
    *out = std::to_string(lower) + ":" + EncodeBase64(bytes);
    return true;
  }
  (void)type;
  *error = "VARIANT type " + std::to_string(v.vt) + " cannot be stored";
  return false;
}

// Takes only a text that is a number from end to end. "12x", " 12", "+12" and an empty text give
// nothing, and so does a number that does not fit T.
template <class T>
std::optional<T> ParseNumber(std::string_view text) {
  T value{};
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

// Refuses what T cannot hold instead of letting the cast wrap: 128 as a signed char gives nothing,
// not -128. An empty input passes through as empty, so a caller tests once for both a malformed
// and an oversized number. The range of T must lie within that of Wide.
template <class T, class Wide>
std::optional<T> Narrowed(std::optional<Wide> wide) {
  if (!wide) return std::nullopt;
  if (*wide < static_cast<Wide>(std::numeric_limits<T>::min()) || *wide > static_cast<Wide>(std::numeric_limits<T>::max()))
    return std::nullopt;
  return static_cast<T>(*wide);
}

// The way back from FormatValue for one field; false means that the text is no value of this type.
// In the number forms the tag is set after the member is filled, so a refused number leaves no tag
// that claims a value.
bool ParseValue(const TypeInfo& type, std::string_view text, com::Variant* out) {
  VARIANT& v = *out->Out();
  switch (type.form) {
    // These types carry no content, yet their line keeps the last semicolon, as in "x";EMPTY; so
    // that SplitFields still finds three fields, the third one empty.
    case ValueForm::None:
      if (!text.empty()) return false;
      v.vt = type.vt;
      return true;
    case ValueForm::Text: {
      // Only the word without quotes means a null BSTR; "null" in quotes is a text of four letters
      // and goes through UnquoteText.
      if (text == "null") {
        *out = com::Variant::NullBstr();
        return true;
      }
      auto s = UnquoteText(text);
      if (!s) return false;
      *out = com::Variant::Str(*s);
      return true;
    }
    case ValueForm::Signed: {
      auto wide = ParseNumber<long long>(text);
      switch (type.vt) {
        case VT_I1: { auto x = Narrowed<signed char>(wide); if (!x) return false; v.cVal = static_cast<char>(*x); break; }
        case VT_I2: { auto x = Narrowed<SHORT>(wide); if (!x) return false; v.iVal = *x; break; }
        case VT_BOOL: { auto x = Narrowed<VARIANT_BOOL>(wide); if (!x) return false; v.boolVal = *x; break; }
        case VT_I4: { auto x = Narrowed<LONG>(wide); if (!x) return false; v.lVal = *x; break; }
        case VT_ERROR: { auto x = Narrowed<SCODE>(wide); if (!x) return false; v.scode = *x; break; }
        case VT_INT: { auto x = Narrowed<INT>(wide); if (!x) return false; v.intVal = *x; break; }
        // The remaining signed types use the full 64 bits, so there is nothing to narrow. The
        // currency value shares its storage with llVal.
        default: if (!wide) return false; v.llVal = *wide; break;  // I8, CY
      }
      v.vt = type.vt;
      return true;
    }
    case ValueForm::Unsigned: {
      if (!text.empty() && text.front() == '-') return false;
      auto wide = ParseNumber<unsigned long long>(text);
      switch (type.vt) {
        case VT_UI1: { auto x = Narrowed<BYTE>(wide); if (!x) return false; v.bVal = *x; break; }
        case VT_UI2: { auto x = Narrowed<USHORT>(wide); if (!x) return false; v.uiVal = *x; break; }
        case VT_UI4: { auto x = Narrowed<ULONG>(wide); if (!x) return false; v.ulVal = *x; break; }
        case VT_UINT: { auto x = Narrowed<UINT>(wide); if (!x) return false; v.uintVal = *x; break; }
        default: if (!wide) return false; v.ullVal = *wide; break;  // UI8
      }
      v.vt = type.vt;
      return true;
    }
    case ValueForm::Real: {
      // Read directly as a float, so that a number beyond its range, such as 1e39, is refused
      // rather than turned into infinity by a cast.
      if (type.vt == VT_R4) {
        auto x = ParseNumber<float>(text);
        if (!x) return false;
        v.fltVal = *x;
      } else {
        auto x = ParseNumber<double>(text);
        if (!x) return false;
        if (type.vt == VT_DATE) v.date = *x; else v.dblVal = *x;
      }
      v.vt = type.vt;
      return true;
    }
    case ValueForm::Bytes: {
      const std::size_t colon = text.find(':');
      if (colon == std::string_view::npos) return false;
      auto lower = ParseNumber<LONG>(text.substr(0, colon));
      auto bytes = DecodeBase64(text.substr(colon + 1));
      if (!lower || !bytes) return false;
      // Until v.parray takes the array over it belongs to this function, so a failure in between
      // has to destroy it.
      SAFEARRAY* array = SafeArrayCreateVector(VT_UI1, *lower, static_cast<ULONG>(bytes->size()));
      if (!array) return false;
      void* data = nullptr;
      if (FAILED(SafeArrayAccessData(array, &data))) {
        SafeArrayDestroy(array);
        return false;
      }
      // An empty vector may give a null data(), which memcpy must not get even for a size of zero.
      if (!bytes->empty()) std::memcpy(data, bytes->data(), bytes->size());
      SafeArrayUnaccessData(array);
      v.vt = VT_ARRAY | VT_UI1;
      v.parray = array;
      return true;
    }
  }
  return false;
}

// Splits "a;b;c" at the semicolons outside quotes.
std::vector<std::string_view> SplitFields(std::string_view text) {
  // Flipping a flag at each quote is enough, because QuoteText never leaves a bare quote inside a
  // text. The line "a";I4;5 gives the fields "a", I4 and 5; a semicolon at the end gives an empty
  // last field, and an empty text gives one empty field. The views point into the given text,
  // which has to outlive them.
  std::vector<std::string_view> fields;
  bool quoted = false;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '"') quoted = !quoted;
    if (text[i] == ';' && !quoted) {
      fields.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  fields.push_back(text.substr(start));
  return fields;
}

}  // namespace

// FormatProject writes these names and ParseProject compares with its own literals, so both places
// must change together.
const wchar_t* PersistenceKindName(PersistenceKind kind) {
  return kind == PersistenceKind::Stream ? L"Stream" : L"PropertyBag";
}

// Collects everything in a stream and sets *text at the very end, so a project that cannot be
// stored leaves *text untouched. Entries and properties keep their order.
bool FormatProject(const Project& project, std::string* text, std::string* error) {
  std::ostringstream out;
  out << "# dtmframe project file: one [Instance] section per DTM instance with the data set it persisted.\n";
  out << "[Project]\nFormat=" << kFormatLine << "\n";
  std::set<std::wstring> tags;
  for (const ProjectEntry& entry : project.entries) {
    // ParseProject refuses a tag used twice, so without this check a save could succeed and leave
    // a file that no longer loads.
    if (!tags.insert(entry.systemTag).second) {
      *error = "two instances with the system tag " + NarrowKey(entry.systemTag);
      return false;
    }
    out << "\n[Instance]\n";
    out << "SystemTag=" << QuoteText(entry.systemTag) << "\n";
    out << "ProgId=" << QuoteText(entry.progId) << "\n";
    out << "Persistence=" << NarrowKey(PersistenceKindName(entry.persistence)) << "\n";
    // A stream instance ends with its one Stream line; Property lines after it would make
    // ParseProject refuse the file.
    if (entry.persistence == PersistenceKind::Stream) {
      out << "Stream=" << EncodeBase64(entry.stream) << "\n";
      continue;
    }
    for (const auto& [name, value] : entry.properties) {
      const TypeInfo* type = FindType(value.vt());
      std::string formatted;
      std::string why;
      if (!type || !FormatValue(value.raw(), *type, &formatted, &why)) {
        // An empty reason means that FindType found no row and FormatValue was not called, so the
        // message is made here.
        if (why.empty()) why = "VARIANT type " + std::to_string(value.vt()) + " cannot be stored";
        *error = "instance " + NarrowKey(entry.systemTag) + ", property " + NarrowKey(name) + ": " + why;
        return false;
      }
      out << "Property=" << QuoteText(name) << ";" << type->name << ";" << formatted << "\n";
    }
  }
  out << "\n" << kEndLine << "\n";
  *text = out.str();
  return true;
}

// Goes line by line with the current section as its state and fills a local result; *project
// changes only once the whole text has passed. The keys of an instance may come in any order, so
// whatever depends on several of them waits for finishInstance, which runs at the next section
// line, at the end line or at the end of the text.
bool ParseProject(const std::string& text, Project* project, std::string* error) {
  Project result;
  std::istringstream in(text);
  std::string line;
  int number = 0;
  enum class Section { None, Project, Instance, End } section = Section::None;
  bool sawFormat = false;
  bool endExpected = false;  // the format ends its files with the end line
  // Per instance: which keys were given.
  bool hasTag = false, hasProgId = false, hasKind = false, hasStream = false;
  std::set<std::wstring> tags;

  const std::string cutShort = "the file ends before its content does (no " + std::string(kEndLine) +
                               " line): it was cut short, and is not read so that nothing of it is lost by the next save";
  // Puts the current line number before the reason. If a file of the second format breaks off in
  // "Persis", the user reads that it was cut short, not that an equals sign is expected.
  auto fail = [&](const std::string& why) {
    // A last line without its line end, in a file that has an end line to
    // come, is what is left of a line cut off.
    const bool cutLine = endExpected && in.peek() == std::char_traits<char>::eof() && !text.empty() &&
                         text.back() != '\n';
    *error = "line " + std::to_string(number) + ": " + (cutLine ? cutShort : why);
    return false;
  };
  // Checks the entry that is now complete. Outside an instance it does nothing, so callers need
  // not ask first; inside one, entries.back() exists because the section is entered together with
  // a new entry.
  auto finishInstance = [&]() -> bool {
    if (section != Section::Instance) return true;
    const ProjectEntry& entry = result.entries.back();
    if (!hasTag) return fail("the instance before this line has no SystemTag");
    if (!hasProgId) return fail("the instance before this line has no ProgId");
    if (!hasKind) return fail("the instance before this line has no Persistence");
    if (entry.persistence == PersistenceKind::Stream && !hasStream)
      return fail("the stream instance before this line has no Stream");
    if (entry.persistence == PersistenceKind::PropertyBag && hasStream)
      return fail("the property-bag instance before this line has a Stream");
    // A stream instance keeps only its stream: Property lines would be
    // dropped without a word by the next save.
    if (entry.persistence == PersistenceKind::Stream && !entry.properties.empty())
      return fail("the stream instance before this line has Property lines (only a PropertyBag instance has them)");
    if (!tags.insert(entry.systemTag).second) return fail("system tag " + NarrowKey(entry.systemTag) + " used twice");
    return true;
  };

  while (std::getline(in, line)) {
    ++number;
    // getline removes only the line feed; this drops the carriage return of a file with CRLF line
    // ends.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    // Stands after the skipping of blank lines and comments, so those may still follow the end
    // line.
    if (section == Section::End) return fail("text after the " + std::string(kEndLine) + " line");
    if (line == kEndLine) {
      if (!endExpected) return fail(std::string(kEndLine) + " in a file of a format without an end line");
      if (!finishInstance()) return false;
      section = Section::End;
      continue;
    }
    if (line == "[Project]" || line == "[Instance]") {
      if (!finishInstance()) return false;
      if (line == "[Project]") {
        if (section != Section::None) return fail("[Project] must come first and once");
        section = Section::Project;
      } else {
        // The format decides whether an end line is due, so it must be known before any instance
        // is read.
        if (!sawFormat) return fail("[Instance] before the project's Format line");
        section = Section::Instance;
        result.entries.emplace_back();
        // The flags speak of the newest entry only. Left standing, they would let a second
        // instance without a ProgId pass on the strength of the first, or report its SystemTag as
        // given twice.
        hasTag = hasProgId = hasKind = hasStream = false;
      }
      continue;
    }
    // Splits at the first equals sign, so later ones, such as the padding of base64 or those
    // within a text, stay in the value.
    const std::size_t equals = line.find('=');
    if (equals == std::string::npos) return fail("expected Key=Value or a section");
    const std::string key = line.substr(0, equals);
    const std::string_view value = std::string_view(line).substr(equals + 1);
    if (section == Section::None) return fail("expected [Project] first");
    if (section == Section::Project) {
      if (key != "Format") return fail("unknown project key " + key);
      if (value != kFormatLine && value != kFirstFormatLine)
        return fail("unsupported project format " + std::string(value));
      sawFormat = true;
      // From here on a missing end line means a file cut short; a file of the first format passes
      // without one.
      endExpected = value == kFormatLine;
      continue;
    }
    ProjectEntry& entry = result.entries.back();
    if (key == "SystemTag" || key == "ProgId") {
      auto parsed = UnquoteText(value);
      if (!parsed) return fail(key + " is not a quoted text");
      // A reference to the flag of the key at hand, so both keys share the check for a repeat and
      // the marking.
      bool& seen = key == "SystemTag" ? hasTag : hasProgId;
      if (seen) return fail(key + " given twice");
      seen = true;
      (key == "SystemTag" ? entry.systemTag : entry.progId) = *parsed;
    } else if (key == "Persistence") {
      if (hasKind) return fail("Persistence given twice");
      if (value == "Stream") entry.persistence = PersistenceKind::Stream;
      else if (value == "PropertyBag") entry.persistence = PersistenceKind::PropertyBag;
      else return fail("Persistence must be Stream or PropertyBag");
      hasKind = true;
    } else if (key == "Stream") {
      if (hasStream) return fail("Stream given twice");
      auto bytes = DecodeBase64(value);
      if (!bytes) return fail("Stream is not base64");
      entry.stream.assign(bytes->begin(), bytes->end());
      hasStream = true;
    } else if (key == "Property") {
      const std::vector<std::string_view> fields = SplitFields(value);
      if (fields.size() != 3) return fail("Property needs a name, a type and a value");
      auto name = UnquoteText(fields[0]);
      if (!name) return fail("the property name is not a quoted text");
      const TypeInfo* type = FindType(fields[1]);
      if (!type) return fail("unknown property type " + std::string(fields[1]));
      com::Variant parsed;
      if (!ParseValue(*type, fields[2], &parsed)) return fail("the value of property " + NarrowKey(*name) + " is not a value of type " + type->name);
      // Names are compared exactly, case included, over the properties read so far of this
      // instance; other instances may use the same name.
      for (const auto& existing : entry.properties)
        if (existing.first == *name) return fail("property " + NarrowKey(*name) + " given twice");
      entry.properties.emplace_back(*name, std::move(parsed));
    } else {
      return fail("unknown instance key " + key);
    }
  }
  ++number;
  if (!sawFormat) return fail("not a dtmframe project (no [Project] Format line)");
  // A file cut exactly between two lines has only well-formed lines, and the missing end line is
  // the one sign of the loss.
  if (endExpected && section != Section::End) return fail(cutShort);
  // In the first format the last instance is still open here. In the second the end line has
  // closed it already, and the call returns true at once.
  if (!finishInstance()) return false;
  *project = std::move(result);
  return true;
}

// Formats before it writes, so a value that cannot be stored is reported before the file is
// touched. It takes no ProjectLock itself.
bool SaveProjectFile(const std::filesystem::path& path, const Project& project, std::string* error) {
  std::string text;
  if (!FormatProject(project, &text, error)) return false;
  return WriteFileAtomically(path, text, error);
}

bool LoadProjectFile(const std::filesystem::path& path, Project* project, std::string* error) {
  std::string why;
  // Only a regular file of a sane size: a device, a pipe or an endless file
  // is refused rather than read without end.
  auto text = ReadRegularFile(path, kMaxProjectFileBytes, "a project file", &why);
  if (!text) {
    *error = why;
    return false;
  }
  if (!ParseProject(*text, project, &why)) {
    *error = path.string() + ", " + why;
    return false;
  }
  return true;
}

// --- project lock -------------------------------------------------------------------

std::unique_ptr<ProjectLock> ProjectLock::Acquire(const std::filesystem::path& path, Mode mode,
                                                  std::chrono::milliseconds wait, std::string* error,
                                                  Failure* failure) {
  // Both pointers may be null, for a caller that wants only the result.
  auto fail = [&](Failure why, const std::string& text) -> std::unique_ptr<ProjectLock> {
    if (failure) *failure = why;
    if (error) *error = text;
    return nullptr;
  };
  const std::string inUse = "project in use: " + path.string() + " is held by another dtmframe command";
  const std::string exists = path.string() + " exists; a new project is not written over it";
  // Set once, so that all rounds of the loops below share one limit. The steady clock does not
  // move when the system time is changed.
  const auto deadline = std::chrono::steady_clock::now() + wait;
  // Looks at the clock before it sleeps: a wait of zero allows one try and no sleep, and the last
  // sleep may run about 25 ms past the deadline.
  auto waitOrGiveUp = [&] {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
    return true;
  };
  for (;;) {
    // A project is a regular file: a folder, FIFO or device at the path is
    // refused before it is opened (opening a FIFO would wait for a writer).
    if (const std::string kind = SpecialFileKind(path); !kind.empty())
      return fail(Failure::CannotOpen, path.string() + " is not a regular file (" + kind + ")");
    if (mode == Mode::CreateNew) {
      // Nothing is made at the path until the project is saved: the name is
      // held by a temporary file beside it, which the save puts in place
      // whole, and never over a file that appeared meanwhile.
      platform::files::NewFile::Outcome outcome = platform::files::NewFile::Outcome::Failed;
      std::string why;
      auto reserved = platform::files::NewFile::Reserve(path, &outcome, &why);
      if (reserved) return std::unique_ptr<ProjectLock>(new ProjectLock(path, std::move(reserved)));
      if (outcome == platform::files::NewFile::Outcome::Exists) {
        // A project another command holds says so (after the wait) rather than "exists".
        const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        // This only probes the lock. If flock succeeds, nobody holds the file, and the close gives
        // the lock up again. A file that cannot be opened counts as not held and is reported as
        // existing.
        const bool held = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
        if (fd >= 0) ::close(fd);
        if (held && waitOrGiveUp()) continue;
        return held ? fail(Failure::InUse, inUse) : fail(Failure::Exists, exists);
      }
      if (outcome == platform::files::NewFile::Outcome::InUse) {
        if (waitOrGiveUp()) continue;
        return fail(Failure::InUse, inUse);
      }
      return fail(Failure::CannotOpen, why);  // "cannot write PATH: why"
    }
    // Without blocking: what the path names may have changed since it was looked at.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return fail(Failure::CannotOpen, "cannot open " + path.string() + ": " + std::strerror(errno));
    struct stat opened {};
    // Asks the descriptor rather than the path, so the answer is about the very file that was
    // opened. O_NONBLOCK lets the open of a FIFO return, and this check then refuses it.
    if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
      ::close(fd);
      return fail(Failure::CannotOpen, path.string() + " is not a regular file (" + FileKindName(opened.st_mode) + ")");
    }
    bool locked = false;
    for (;;) {
      // A flock belongs to the open file description: the hold lasts as long as the descriptor
      // stays open, and the kernel ends it with the process.
      if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        locked = true;
        break;
      }
      // Another holder or a signal is worth a further try; any other error ends the waiting at
      // once.
      if (errno != EWOULDBLOCK && errno != EINTR) break;
      if (!waitOrGiveUp()) break;
    }
    if (!locked) {
      ::close(fd);
      return fail(Failure::InUse, inUse);
    }
    // The file may have been replaced (saved) or removed while this waited:
    // the hold counts only on the file the path names now.
    struct stat held {}, named {};
    // The same device and inode mean the same file. If a save put a new file in place during the
    // wait, this lock is on the old one; it is closed and the next round opens the new file, even
    // if the deadline has passed. If the path is gone, stat fails here.
    if (::fstat(fd, &held) == 0 && ::stat(path.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
        held.st_ino == named.st_ino)
      return std::unique_ptr<ProjectLock>(new ProjectLock(path, fd));
    ::close(fd);
  }
}

ProjectLock::ProjectLock(std::filesystem::path path, std::unique_ptr<platform::files::NewFile> pending)
    : path_(std::move(path)), pending_(std::move(pending)) {}

// Closing the descriptor gives up the lock. Before the first save of a new project there is no
// descriptor, and the reservation goes with pending_.
ProjectLock::~ProjectLock() {
  if (fd_ >= 0) ::close(fd_);
}

// Formats first in both cases, so a project that cannot be stored changes neither the file nor the
// hold.
bool ProjectLock::Save(const Project& project, std::string* error) {
  std::string text;
  if (!FormatProject(project, &text, error)) return false;
  if (pending_) {
    // The first save of a new project: the file appears whole, already locked.
    bool existed = false;
    if (!pending_->Place(text, error, &existed)) {
      if (existed && error) *error = path_.string() + " exists; a new project is not written over it";
      return false;
    }
    // The descriptor is taken out before pending_ is dropped, so the lock lives on in fd_. With
    // pending_ empty, the next Save replaces the file instead.
    fd_ = pending_->ReleaseDescriptor();
    pending_.reset();
    return true;
  }
  int newFd = -1;
  // On failure fd_ stays as it is, and with it the hold on the old file. After success a command
  // waiting in Acquire may get the old file's lock, but finds another inode at the path and starts
  // over.
  if (!WriteFileAtomically(path_, text, error, &newFd)) return false;
  // The old file's lock goes with its descriptor; the new file is locked already.
  ::close(fd_);
  fd_ = newFd;
  return true;
}

// Gives up the reserved name. After the first successful save pending_ is empty already, so this
// does nothing and the file stays.
void ProjectLock::DiscardIfUnsaved() { pending_.reset(); }

}  // namespace frame
