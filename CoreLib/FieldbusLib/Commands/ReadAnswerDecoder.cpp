/*
 * Turns a read answer's text into bytes along two routes. DecodeInto first tries Layout::Matches,
 * a plain comparison with the text around the previous value, and falls back to PlainAnswerReader,
 * a strict recursive reader whose result refreshes the layout. Nothing is decoded that way until
 * Confirm has accepted one answer and stored its namespace; Decode is a wrapper that returns the
 * bytes by value. Confirm and DecodeInto share the confirmation state and the layout under the
 * lock, while the static Read touches neither.
 */
#include "CoreLib/FieldbusLib/Commands/ReadAnswerDecoder.h"

#include <array>
#include <cstdint>

#include <string_view>
#include <utility>

namespace FieldbusLib {
namespace {

using namespace std::string_view_literals;

constexpr int AnswerHexValue(wchar_t c) {
  if (c >= L'0' && c <= L'9') return c - L'0';
  if (c >= L'a' && c <= L'f') return c - L'a' + 10;
  if (c >= L'A' && c <= L'F') return c - L'A' + 10;
  return -1;
}

// The value of each hexadecimal digit by its code; kNotAHexDigit for every
// other character.
constexpr unsigned kNotAHexDigit = 0x100;
// Filled at compile time. The entries are 16 bits wide because the marker 0x100 does not fit in a
// byte, and it lies above the digit values 0 to 15, so it stays visible when several entries are
// combined with OR.
constexpr std::array<std::uint16_t, 128> kHexDigitValues = [] {
  std::array<std::uint16_t, 128> values{};
  for (unsigned code = 0; code < values.size(); ++code) {
    const int value = AnswerHexValue(static_cast<wchar_t>(code));
    values[code] = static_cast<std::uint16_t>(value < 0 ? kNotAHexDigit : static_cast<unsigned>(value));
  }
  return values;
}();
// The unsigned cast makes a negative code, possible where wchar_t is signed, a large number, so
// the single bound check covers both ends of the table.
unsigned HexDigitValue(wchar_t c) {
  const auto code = static_cast<std::uint32_t>(c);
  return code < kHexDigitValues.size() ? kHexDigitValues[code] : kNotAHexDigit;
}

bool IsAnswerBlank(wchar_t c) { return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n'; }

// The kinds of ASCII character names and values are made of, looked up by code.
constexpr unsigned char kAnswerNameStart = 1;
// The kinds are bits and can combine: a letter has all three (7), a digit is a name and value
// character (6), a colon is a value character only (4). As the colon is no name character,
// ReadNcName stops at it and ReadName can split off the prefix.
constexpr unsigned char kAnswerNameChar = 2;
constexpr unsigned char kAnswerValueChar = 4;  // printable, not '<' or '&'
struct AnswerNameTable {
  unsigned char kind[128] = {};
  constexpr AnswerNameTable() {
    for (int c = 0; c < 128; ++c) {
      const bool start = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
      const bool other = (c >= '0' && c <= '9') || c == '.' || c == '-';
      // Tabs and line breaks are left out as well: an XML parser normalises them inside attribute
      // values, so the raw text would not be the value it reports.
      const bool value = c >= 0x20 && c <= 0x7E && c != '<' && c != '&';
      kind[c] = static_cast<unsigned char>((start ? kAnswerNameStart | kAnswerNameChar : 0) |
                                           (other ? kAnswerNameChar : 0) | (value ? kAnswerValueChar : 0));
    }
  }
};
constexpr AnswerNameTable kAnswerNames;

bool IsAnswerNameStart(wchar_t c) {
  return c >= 0 && c < 128 && (kAnswerNames.kind[static_cast<unsigned>(c)] & kAnswerNameStart) != 0;
}
bool IsAnswerNameChar(wchar_t c) {
  return c >= 0 && c < 128 && (kAnswerNames.kind[static_cast<unsigned>(c)] & kAnswerNameChar) != 0;
}
bool IsAnswerValueChar(wchar_t c) {
  return c >= 0 && c < 128 && (kAnswerNames.kind[static_cast<unsigned>(c)] & kAnswerValueChar) != 0;
}

// One pass over an answer in the plain form (see the header). Every check
// that fails ends the pass with `ok` false.
class PlainAnswerReader {
 public:
  // Only the view is kept, so the answer's text must outlive the reader. The lists are shared by
  // all readers of a thread, so a second reader must not be constructed while another is still
  // running; clearing them also drops views into the previous answer.
  explicit PlainAnswerReader(std::wstring_view text) : text_(text) {
    // The lists of the calling thread's previous answer, kept for their room.
    bindings_.clear();
    attributes_.clear();
  }

  // Whether the text is an answer of the plain form with its bytes; then
  // NamespaceUri() and TakeBytes() give what it holds.
  bool Run() {
    // A declaration only at the very start, as XML allows it.
    if (Ahead(L"<?xml"sv)) ReadDeclaration();
    SkipBlanks();
    if (ok_ && !ReadElement()) ok_ = false;
    SkipBlanks();
    // Reaching the end of the text matters: a second root element or trailing text would otherwise
    // be accepted. An element without a byteArray, or with one that ReadBytes refuses, fails here
    // through hasBytes_.
    return ok_ && at_ == text_.size() && found_ && hasBytes_;
  }
  // A view into the answer, valid only as long as that text; callers that keep it copy it.
  std::wstring_view NamespaceUri() const { return namespaceUri_; }
  // Moves the bytes out, so it is good for one call per run. The value's offset and length are
  // unaffected and can still be asked for afterwards.
  std::vector<BYTE> TakeBytes() { return std::move(bytes_); }
  // Where the bytes' hexadecimal text stands in the answer.
  std::size_t ValueOffset() const { return valueOffset_; }
  std::size_t ValueLength() const { return valueLength_; }

 private:
  struct Name {
    std::wstring_view prefix;  // empty for none
    std::wstring_view local;
    std::wstring_view qualified;
  };
  struct Binding {
    std::wstring_view prefix;  // empty for the default namespace
    std::wstring_view uri;
  };
  struct Attribute {
    Name name;
    std::wstring_view value;
  };

  bool Ahead(std::wstring_view literal) const {
    // The subtraction cannot wrap, because at_ moves only over characters known to be there and so
    // never passes the end of the text.
    if (text_.size() - at_ < literal.size()) return false;
    for (std::size_t i = 0; i < literal.size(); ++i) {
      if (text_[at_ + i] != literal[i]) return false;
    }
    return true;
  }
  // The end of the text reads as a zero character, which no caller accepts, so truncated text
  // fails the ordinary checks without a separate end test.
  wchar_t Peek() const { return at_ < text_.size() ? text_[at_] : L'\0'; }
  bool Expect(wchar_t c) {
    if (Peek() != c) return ok_ = false;
    ++at_;
    return true;
  }
  void SkipBlanks() {
    while (at_ < text_.size() && IsAnswerBlank(text_[at_])) ++at_;
  }

  std::wstring_view ReadNcName() {
    const std::size_t start = at_;
    if (!IsAnswerNameStart(Peek())) {
      ok_ = false;
      return {};
    }
    std::size_t at = at_ + 1;
    while (at < text_.size() && IsAnswerNameChar(text_[at])) ++at;
    at_ = at;
    return text_.substr(start, at_ - start);
  }
  Name ReadName() {
    const std::size_t start = at_;
    Name name;
    name.local = ReadNcName();
    if (ok_ && Peek() == L':') {
      ++at_;
      name.prefix = name.local;
      name.local = ReadNcName();
    }
    // Covers prefix, colon and local name as written. It is set even when a part failed to read,
    // so callers test ok_ before they use the name.
    name.qualified = text_.substr(start, at_ - start);
    return name;
  }
  // A quoted value of printable characters without '<' and '&'.
  std::wstring_view ReadValue() {
    const wchar_t quote = Peek();
    if (quote != L'"' && quote != L'\'') {
      ok_ = false;
      return {};
    }
    const std::size_t start = ++at_;
    const wchar_t* const text = text_.data();
    const std::size_t size = text_.size();
    std::size_t at = at_;
    for (; at < size; ++at) {
      const wchar_t c = text[at];
      if (c == quote) break;
      if (!IsAnswerValueChar(c)) {
        at_ = at;
        ok_ = false;
        return {};
      }
    }
    at_ = at;
    if (at_ >= size) {
      ok_ = false;
      return {};
    }
    // The length is computed before at_ steps over the closing quote: with the value's first
    // character at 10 and the quote at 14, the view has 4 characters and reading goes on at 15.
    return text_.substr(start, at_++ - start);
  }
  // <?xml version="1.0" [encoding="name"] [standalone="yes|no"] ?>
  void ReadDeclaration() {
    at_ += 5;
    bool first = true;
    for (const std::wstring_view key : {L"version"sv, L"encoding"sv, L"standalone"sv}) {
      const std::size_t before = at_;
      SkipBlanks();
      if (at_ == before || !Ahead(key)) {
        // An absent key gives back the blanks too, so the next key is tried from the same place
        // and still finds its required separator. Only version, the first key, may not be absent.
        at_ = before;
        if (first) {
          ok_ = false;
          return;
        }
        continue;
      }
      at_ += key.size();
      SkipBlanks();
      if (!Expect(L'=')) return;
      SkipBlanks();
      const std::wstring_view value = ReadValue();
      if (!ok_) return;
      if (first && value != L"1.0"sv) ok_ = false;
      if (key == L"encoding"sv) {
        if (value.empty() || !((value[0] >= L'a' && value[0] <= L'z') || (value[0] >= L'A' && value[0] <= L'Z'))) {
          ok_ = false;
        }
        for (wchar_t c : value) {
          if (!IsAnswerNameChar(c) || c == L':') ok_ = false;
        }
      }
      if (key == L"standalone"sv && value != L"yes"sv && value != L"no"sv) ok_ = false;
      if (!ok_) return;
      first = false;
    }
    SkipBlanks();
    // This also catches unknown, repeated or misordered keys: with standalone before encoding, the
    // loop has already passed encoding, which is then left standing here.
    if (!Ahead(L"?>"sv)) {
      ok_ = false;
      return;
    }
    at_ += 2;
  }

  // The namespace bound to a prefix in the current scope; nothing when unbound.
  std::optional<std::wstring_view> Resolve(std::wstring_view prefix) const {
    // Searched from the newest binding back, so a declaration on an inner element hides an outer
    // one with the same prefix.
    for (auto it = bindings_.rbegin(); it != bindings_.rend(); ++it) {
      if (it->prefix == prefix) return it->uri;
    }
    // Without a default declaration an unprefixed name is in no namespace, which is valid and
    // answered as an empty URI; an undeclared prefix is an error and answered as nullopt.
    if (prefix.empty()) return std::wstring_view();
    return std::nullopt;
  }

  // An element and everything in it; false when it is not well-formed.
  bool ReadElement() {
    if (!Expect(L'<')) return false;
    const Name name = ReadName();
    if (!ok_ || name.prefix == L"xml"sv || name.prefix == L"xmlns"sv) return false;
    // Remembers how many bindings were in force outside this element. Its own declarations are
    // pushed above this mark and cut off again at the end, so that they do not reach its siblings.
    const std::size_t scope = bindings_.size();
    // The element's attributes are done with before its children are read.
    std::vector<Attribute>& attributes = attributes_;
    attributes.clear();
    bool empty = false;
    for (;;) {
      const std::size_t before = at_;
      SkipBlanks();
      if (Ahead(L"/>"sv)) {
        at_ += 2;
        empty = true;
        break;
      }
      if (Peek() == L'>') {
        ++at_;
        break;
      }
      if (at_ == before) return ok_ = false;  // attributes are separated by blanks
      Attribute attribute;
      attribute.name = ReadName();
      if (!ok_) return false;
      SkipBlanks();
      if (!Expect(L'=')) return false;
      SkipBlanks();
      attribute.value = ReadValue();
      if (!ok_) return false;
      for (const Attribute& other : attributes) {
        if (other.name.qualified == attribute.name.qualified) return ok_ = false;
      }
      if (attribute.name.qualified == L"xmlns"sv) {
        bindings_.push_back({{}, attribute.value});
      } else if (attribute.name.prefix == L"xmlns"sv) {
        // No binding of the reserved prefixes and no undeclaring one.
        if (attribute.name.local == L"xml"sv || attribute.name.local == L"xmlns"sv || attribute.value.empty())
          return ok_ = false;
        bindings_.push_back({attribute.name.local, attribute.value});
      } else if (attribute.name.prefix == L"xml"sv) {
        return ok_ = false;
      }
      attributes.push_back(attribute);
    }
    // Prefixes resolve with the element's own declarations; attributes are
    // unique by namespace and local name too.
    const std::optional<std::wstring_view> elementUri = Resolve(name.prefix);
    if (!elementUri) return ok_ = false;
    for (std::size_t i = 0; i < attributes.size(); ++i) {
      const Name& a = attributes[i].name;
      // The default namespace does not apply to attributes, so an unprefixed one cannot clash with
      // a prefixed one; equal unprefixed names were already refused while reading.
      if (a.prefix.empty() || a.prefix == L"xmlns"sv) continue;
      const std::optional<std::wstring_view> uri = Resolve(a.prefix);
      if (!uri) return ok_ = false;
      for (std::size_t j = 0; j < i; ++j) {
        const Name& b = attributes[j].name;
        if (b.prefix.empty() || b.prefix == L"xmlns"sv || b.local != a.local) continue;
        // For example, a:x and b:x clash when a and b are bound to the same URI, although their
        // written names differ.
        if (Resolve(b.prefix) == uri) return ok_ = false;
      }
    }
    if (!found_ && name.prefix == L"fdt"sv && name.local == L"CommunicationData"sv) {
      // Set before the attribute is looked for, so that only the first such element counts: if it
      // lacks the bytes, a later one does not stand in for it. The URI is only recorded here;
      // DecodeInto compares it with the confirmed one.
      found_ = true;
      namespaceUri_ = *elementUri;
      for (const Attribute& attribute : attributes) {
        if (attribute.name.qualified == L"byteArray"sv) {
          ReadBytes(attribute.value);
          // The value is a view into text_, so the pointer difference is its character offset,
          // which Layout::Learn needs to cut the answer.
          valueOffset_ = static_cast<std::size_t>(attribute.value.data() - text_.data());
          valueLength_ = attribute.value.size();
          break;
        }
      }
    }

    if (!empty) {
      for (;;) {
        SkipBlanks();
        if (Ahead(L"</"sv)) break;
        if (Peek() != L'<' || Ahead(L"<!"sv) || Ahead(L"<?"sv)) return ok_ = false;  // text, comments, ...
        // Bounds the recursion, and with it the stack used by deeply nested text: the root runs at
        // depth 0 and 64 levels below it are read, while a 65th ends the pass.
        if (++depth_ > kMaxDepth || !ReadElement()) return ok_ = false;
        --depth_;
      }
      at_ += 2;
      const Name end = ReadName();
      if (!ok_ || end.qualified != name.qualified) return ok_ = false;
      SkipBlanks();
      if (!Expect(L'>')) return false;
    }
    bindings_.resize(scope);
    return ok_;
  }

  void ReadBytes(std::wstring_view value) {
    // Returning early leaves hasBytes_ false, which makes Run refuse the answer. The digits "1F"
    // become 1 * 16 + 15 = 31.
    if (value.empty() || value.size() % 2 != 0) return;
    bytes_.resize(value.size() / 2);
    for (std::size_t at = 0; at < value.size(); at += 2) {
      const int high = AnswerHexValue(value[at]);
      const int low = AnswerHexValue(value[at + 1]);
      if (high < 0 || low < 0) return;
      bytes_[at / 2] = static_cast<BYTE>(high * 16 + low);
    }
    hasBytes_ = true;
  }

  static constexpr int kMaxDepth = 64;
  std::wstring_view text_;
  std::size_t at_ = 0;
  bool ok_ = true;
  int depth_ = 0;
  static thread_local std::vector<Binding> bindings_;
  static thread_local std::vector<Attribute> attributes_;
  bool found_ = false;
  bool hasBytes_ = false;
  std::wstring_view namespaceUri_;
  std::vector<BYTE> bytes_;
  std::size_t valueOffset_ = 0;
  std::size_t valueLength_ = 0;
};

thread_local std::vector<PlainAnswerReader::Binding> PlainAnswerReader::bindings_;
thread_local std::vector<PlainAnswerReader::Attribute> PlainAnswerReader::attributes_;

}  // namespace

// Needs no confirmation and takes no lock, as it uses no member of the decoder. The URI is copied
// because the reader only holds a view of it.
std::optional<ReadAnswerDecoder::Found> ReadAnswerDecoder::Read(std::wstring_view answer) {
  PlainAnswerReader reader(answer);
  if (!reader.Run()) return std::nullopt;
  return Found{std::wstring(reader.NamespaceUri()), reader.TakeBytes()};
}

bool ReadAnswerDecoder::DecodeInto(BSTR response, std::vector<BYTE>& bytes) {
  std::lock_guard lock(lock_);
  if (!confirmed_ || response == nullptr) return false;
  const std::wstring_view answer(response, SysStringLen(response));
  // No namespace check is needed on this route: a layout is learned only from an answer whose
  // namespace was confirmed, and the matching text repeats its declarations.
  if (layout_.Matches(answer, bytes)) return true;
  PlainAnswerReader reader(answer);
  if (!reader.Run() || reader.NamespaceUri() != confirmedNamespace_) return false;
  bytes = reader.TakeBytes();
  layout_.Learn(answer, reader.ValueOffset(), reader.ValueLength());
  return true;
}

std::optional<std::vector<BYTE>> ReadAnswerDecoder::Decode(BSTR response) {
  std::vector<BYTE> bytes;
  if (!DecodeInto(response, bytes)) return std::nullopt;
  return bytes;
}

void ReadAnswerDecoder::Confirm(BSTR response, const std::vector<BYTE>& bytes) {
  std::lock_guard lock(lock_);
  // Only the first successful confirmation counts. An answer that is not plain, or whose bytes
  // differ, changes nothing, so a later call can still confirm.
  if (confirmed_ || response == nullptr) return;
  const std::wstring_view answer(response, SysStringLen(response));
  PlainAnswerReader reader(answer);
  if (!reader.Run()) return;
  const std::wstring_view namespaceUri = reader.NamespaceUri();
  if (reader.TakeBytes() != bytes) return;
  confirmed_ = true;
  confirmedNamespace_.assign(namespaceUri);
  layout_.Learn(answer, reader.ValueOffset(), reader.ValueLength());
}

void ReadAnswerDecoder::Layout::Learn(std::wstring_view answer, std::size_t valueOffset, std::size_t valueLength) {
  // Copies, since the answer belongs to the caller. With a value at offset 6 and 4 digits long,
  // the head is characters 0 to 5, ending in the opening quote, and the tail starts at character
  // 10, the closing quote.
  head.assign(answer.substr(0, valueOffset));
  tail.assign(answer.substr(valueOffset + valueLength));
  ready = true;
}

bool ReadAnswerDecoder::Layout::Matches(std::wstring_view answer, std::vector<BYTE>& bytes) const {
  // The extra 2 demands at least one byte and keeps the next subtraction from wrapping. With a
  // head of 100 and a tail of 40 characters, an answer of 148 leaves 8 digits, or 4 bytes.
  if (!ready || answer.size() < head.size() + tail.size() + 2) return false;
  const std::size_t digits = answer.size() - head.size() - tail.size();
  if (digits % 2 != 0) return false;
  if (answer.compare(0, head.size(), head) != 0 ||
      answer.compare(answer.size() - tail.size(), tail.size(), tail) != 0) {
    return false;
  }
  const wchar_t* hex = answer.data() + head.size();
  bytes.resize(digits / 2);
  // Looked up by code: a digit's value, or kNotAHexDigit; a character that is
  // not one marks the whole answer, which is then not of this layout.
  unsigned marks = 0;
  for (std::size_t at = 0; at < digits; at += 2) {
    const unsigned high = HexDigitValue(hex[at]);
    const unsigned low = HexDigitValue(hex[at + 1]);
    marks |= high | low;
    // "A3" gives 10 shifted to 160, plus 3, so 163. A character that is no digit stores a
    // meaningless byte here, and the marks then make the result false, so the bytes may be used
    // only when true is returned.
    bytes[at / 2] = static_cast<BYTE>((high << 4) | (low & 0xF));
  }
  return (marks & kNotAHexDigit) == 0;
}

}  // namespace FieldbusLib
