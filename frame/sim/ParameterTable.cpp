/*
 * Loads the device parameter table from XML into blocks, parameters and a flat list of named
 * items, and gives up on the whole table at the first error it finds. Load and LoadText both end
 * in FromDocument, which checks the device identity, has a Reader take the structures and then the
 * blocks, and builds the items last. The items point into the block vector, which copies of a
 * table share. Load also keeps the tables it has read in a map for the whole process, guarded by a
 * mutex. The methods of ParameterSpec and BlockSpec supply the offsets, names and lookups.
 */
#include "frame/sim/ParameterTable.h"

#include <algorithm>
#include <charconv>
#include <cwctype>
#include <fstream>
#include <map>
#include <mutex>
#include <set>

#include "platform/log.h"
#include "platform/xml/dom.h"

namespace frame::sim {
namespace {

// The bytes of the file at `path`; false when it cannot be read.
bool ReadFileBytes(std::wstring_view path, std::string& bytes) {
  std::ifstream in(platform::Narrow(path), std::ios::binary);
  if (!in) return false;
  // In blocks, not character by character: the table is read at every session.
  bytes.clear();
  // The last block is usually short: read() then fails, but gcount() still tells how much it
  // brought, so the loop tests both.
  char block[16384];
  while (in.read(block, sizeof block) || in.gcount() > 0) bytes.append(block, static_cast<std::size_t>(in.gcount()));
  // Reaching the end sets the eof and fail bits but not bad, so only a real read error counts as
  // failure.
  return !in.bad();
}

// Works character by character under the process's character type. The item names made from
// parameter and member names go through it.
std::wstring Lower(std::wstring_view text) {
  std::wstring out(text);
  for (auto& c : out) c = static_cast<wchar_t>(std::towlower(c));
  return out;
}

// A missing attribute and an empty one look the same through this helper. Where the difference
// matters (min, max, the member of an itemName) the code calls getAttribute itself.
std::wstring Attr(const xml::Node& node, std::wstring_view name) { return node.getAttribute(name).value_or(L""); }

// The whole text must be a number: "12a" is refused, and so is a bare "0x", which stays decimal
// and stops at the 'x'. "-5" is read, but "-0x5" is not, because the prefix must come first.
std::optional<long long> ParseInt(std::wstring_view text) {
  std::string s(text.begin(), text.end());
  int base = 10;
  std::size_t pos = 0;
  if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    base = 16;
    pos = 2;
  }
  long long value = 0;
  auto [ptr, ec] = std::from_chars(s.data() + pos, s.data() + s.size(), value, base);
  if (s.size() == pos || ec != std::errc() || ptr != s.data() + s.size()) return std::nullopt;
  return value;
}

// The integer reading comes first so that hexadecimal works here too: "0x10" gives 16, where the
// floating-point reading would stop at the 'x'.
std::optional<double> ParseNumber(std::wstring_view text) {
  if (auto i = ParseInt(text)) return static_cast<double>(*i);
  std::string s(text.begin(), text.end());
  double value = 0;
  auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  if (s.empty() || ec != std::errc() || ptr != s.data() + s.size()) return std::nullopt;
  return value;
}

// Collects blank-separated mode names into one bit set: "MAN AUTO" gives kModeMan | kModeAuto. An
// empty text gives 0 and is no error, while an unknown name, or one in lower case, gives nullopt.
std::optional<std::uint8_t> ParseModes(std::wstring_view text) {
  static const std::map<std::wstring, std::uint8_t, std::less<>> names = {
      {L"OOS", kModeOos}, {L"MAN", kModeMan}, {L"AUTO", kModeAuto},
      {L"CAS", kModeCas}, {L"RCAS", kModeRCas}, {L"ROUT", kModeROut}};
  std::uint8_t modes = 0;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find(L' ', pos);
    if (end == std::wstring_view::npos) end = text.size();
    // An empty piece comes from a leading or doubled blank and is skipped.
    if (end > pos) {
      auto it = names.find(text.substr(pos, end - pos));
      if (it == names.end()) return std::nullopt;
      modes |= it->second;
    }
    pos = end + 1;
  }
  return modes;
}

// A blank-separated list of numbers; false when one is no number.
bool ReadValues(const std::wstring& values, std::vector<double>* out) {
  // Numbers are appended to *out as they are read, so a failure can leave some behind. An empty
  // list succeeds and adds nothing, so a caller that needs a value must check for that.
  for (std::size_t pos = 0; pos < values.size();) {
    std::size_t end = values.find(L' ', pos);
    if (end == std::wstring::npos) end = values.size();
    if (end > pos) {
      auto v = ParseNumber(values.substr(pos, end - pos));
      if (!v) return false;
      out->push_back(*v);
    }
    pos = end + 1;
  }
  return true;
}

// Carries what the reading of one document shares: where the reason goes and the structures found
// so far. ReadStructures must run before ReadBlock, because ReadParameter resolves structure names
// from that map.
class Reader {
 public:
  explicit Reader(std::wstring* error) : error_(error) {}

  // Keeps the first reason and ignores later ones, so the text must be empty when reading starts;
  // FromDocument clears it. It returns false so that a check can fail in one statement.
  bool Fail(std::wstring reason) {
    if (error_ && error_->empty()) *error_ = std::move(reason);
    return false;
  }

  bool ReadStructures(const xml::Node& root) {
    for (const xml::Node& s : root.selectNodes(L"structure")) {
      const std::wstring name = Attr(s, L"name");
      if (name.empty() || structures_.count(name)) return Fail(L"structure without a unique name: " + name);
      std::vector<MemberSpec> members;
      for (const xml::Node& m : s.selectNodes(L"member")) {
        MemberSpec member;
        // A missing sub-index becomes -1 and a missing size 0, and the checks below refuse both.
        member.subIndex = static_cast<int>(ParseInt(Attr(m, L"subIndex")).value_or(-1));
        member.name = Attr(m, L"name");
        member.type = Attr(m, L"type");
        member.size = static_cast<std::size_t>(ParseInt(Attr(m, L"size")).value_or(0));
        // Anything but "R" counts as read and write, even a missing attribute. A parameter, in
        // contrast, has to state its access.
        member.access = Attr(m, L"access") == L"R" ? Access::Read : Access::ReadWrite;
        // With sub-indices running 1..n in document order, Member can index the vector directly:
        // sub-index 3 is members[2].
        if (member.subIndex != static_cast<int>(members.size()) + 1)
          return Fail(L"structure " + name + L": sub-indices must run 1..n");
        if (!IsKnownType(member.type)) return Fail(L"structure " + name + L": unknown type " + member.type);
        // The type must be known before this, since FixedSize gives 0 for an unknown type as well
        // as for the types sized by the table.
        const std::size_t fixed = FixedSize(member.type);
        if (member.size == 0 || (fixed != 0 && fixed != member.size))
          return Fail(L"structure " + name + L": bad size of member " + member.name);
        members.push_back(std::move(member));
      }
      if (members.empty()) return Fail(L"structure " + name + L" has no members");
      structures_[name] = std::move(members);
    }
    return true;
  }

  // Fills *out step by step, so after a false return it is only partly set and must be dropped, as
  // ReadBlock does. The order counts: the members must exist before init, memberValues and
  // itemName can refer to them, and the initial values are checked last.
  bool ReadParameter(const xml::Node& p, const BlockSpec& block, ParameterSpec* out) {
    ParameterSpec& spec = *out;
    const std::wstring where = block.prefix + L"." + Attr(p, L"name");
    // A missing index becomes -1, which ReadBlock then refuses because it expects the parameter's
    // position.
    spec.relativeIndex = static_cast<int>(ParseInt(Attr(p, L"index")).value_or(-1));
    spec.name = Attr(p, L"name");
    if (spec.name.empty()) return Fail(where + L": parameter without name");
    const std::wstring access = Attr(p, L"access");
    if (access != L"R" && access != L"RW") return Fail(where + L": access must be R or RW");
    spec.access = access == L"R" ? Access::Read : Access::ReadWrite;
    const std::wstring cls = Attr(p, L"class");
    // A parameter without a class counts as static.
    if (cls == L"static" || cls.empty()) {
      spec.parameterClass = ParameterClass::Static;
    } else if (cls == L"nonvolatile") {
      spec.parameterClass = ParameterClass::NonVolatile;
    } else if (cls == L"dynamic") {
      spec.parameterClass = ParameterClass::Dynamic;
    } else {
      return Fail(where + L": unknown class " + cls);
    }
    // A missing writeModes is accepted and leaves no mode bit set.
    if (auto modes = ParseModes(Attr(p, L"writeModes"))) {
      spec.writeModes = *modes;
    } else {
      return Fail(where + L": unknown mode in writeModes");
    }
    // No attribute means no limit, but an attribute that is present and empty is an error, so Attr
    // would not do here.
    if (auto t = p.getAttribute(L"min")) {
      spec.min = ParseNumber(*t);
      if (!spec.min) return Fail(where + L": min is not a number");
    }
    if (auto t = p.getAttribute(L"max")) {
      spec.max = ParseNumber(*t);
      if (!spec.max) return Fail(where + L": max is not a number");
    }
    if (!ReadValues(Attr(p, L"values"), &spec.values)) return Fail(where + L": values holds a text that is not a number");
    const std::wstring item = Attr(p, L"item");
    // The prefix keeps its case and only the rest is lowered: prefix "TB" and name "MODE_BLK" give
    // "TB_mode_blk". An item attribute takes the place of the parameter's name.
    spec.itemBase = block.prefix + L"_" + Lower(item.empty() ? spec.name : item);
    spec.memberSuffix = Attr(p, L"memberSuffix");
    spec.structure = Attr(p, L"structure");
    if (!spec.structure.empty()) {
      auto it = structures_.find(spec.structure);
      if (it == structures_.end()) return Fail(where + L": unknown structure " + spec.structure);
      // A copy, so that the initial values, accepted values and item names set below stay with
      // this parameter and do not reach others of the same structure.
      spec.members = it->second;
      // A read-only parameter makes all its members read-only. A writable one leaves each member
      // the access its structure gave it.
      if (spec.access == Access::Read)
        for (auto& m : spec.members) m.access = Access::Read;
      for (const xml::Node& init : p.selectNodes(L"init")) {
        const std::wstring member = Attr(init, L"member");
        auto m = std::find_if(spec.members.begin(), spec.members.end(),
                              [&](const MemberSpec& ms) { return ms.name == member; });
        if (m == spec.members.end()) return Fail(where + L": init of unknown member " + member);
        m->initial = Attr(init, L"value");
      }
      // The values a record member accepts, given for this parameter only.
      for (const xml::Node& accepted : p.selectNodes(L"memberValues")) {
        const std::wstring member = Attr(accepted, L"member");
        auto m = std::find_if(spec.members.begin(), spec.members.end(),
                              [&](const MemberSpec& ms) { return ms.name == member; });
        if (m == spec.members.end()) return Fail(where + L": memberValues of unknown member " + member);
        if (!IsNumericType(m->type)) return Fail(where + L": memberValues apply to numbers only");
        // The values are appended, so a second memberValues element for the same member widens the
        // accepted set. An empty list is refused.
        if (!ReadValues(Attr(accepted, L"values"), &m->values) || m->values.empty())
          return Fail(where + L": memberValues of " + member + L" holds a text that is not a number");
      }
    } else {
      spec.type = Attr(p, L"type");
      spec.size = static_cast<std::size_t>(ParseInt(Attr(p, L"size")).value_or(0));
      // Without a count the parameter stays a single value and gets no members.
      spec.count = static_cast<int>(ParseInt(Attr(p, L"count")).value_or(0));
      spec.initial = Attr(p, L"initial");
      if (!IsKnownType(spec.type)) return Fail(where + L": unknown type " + spec.type);
      const std::size_t fixed = FixedSize(spec.type);
      if (spec.size == 0 || (fixed != 0 && fixed != spec.size)) return Fail(where + L": bad size");
      if ((spec.min || spec.max || !spec.values.empty()) && !IsNumericType(spec.type))
        return Fail(where + L": min, max and values apply to numbers only");
      // An array is stored like a record whose members are alike and named by their number: a
      // count of 3 with type Float gives "1", "2" and "3" at offsets 0, 4 and 8. Each member
      // starts from the same initial text.
      for (int i = 1; i <= spec.count; ++i)
        spec.members.push_back(MemberSpec{i, std::to_wstring(i), spec.type, spec.size, spec.access, spec.initial});
    }
    // Exact item names: a simple parameter's own, or a record member's.
    for (const xml::Node& n : p.selectNodes(L"itemName")) {
      const std::wstring exact = Attr(n, L"name");
      if (exact.empty()) return Fail(where + L": itemName without name");
      const auto member = n.getAttribute(L"member");
      // Without a member the name stands for the whole parameter, which only a simple one has as
      // an item. It replaces itemBase entirely, with no prefix and no lowering.
      if (!member) {
        if (!spec.structure.empty() || spec.count != 0) return Fail(where + L": itemName needs a member");
        spec.itemBase = exact;
        continue;
      }
      auto m = std::find_if(spec.members.begin(), spec.members.end(),
                            [&](const MemberSpec& ms) { return ms.name == *member; });
      if (m == spec.members.end()) return Fail(where + L": itemName of unknown member " + *member);
      m->itemName = exact;
    }
    // Every initial value must encode.
    std::wstring why;
    // EncodeText serves only as a check here and its bytes are dropped. After this, no initial
    // text of a loaded table is one that EncodeText refuses. A missing text passes, as zeros or
    // blanks.
    if (spec.IsSimple()) {
      if (!EncodeText(spec.type, spec.size, spec.initial, &why)) return Fail(where + L": initial value: " + why);
    } else {
      for (const auto& m : spec.members)
        if (!EncodeText(m.type, m.size, m.initial, &why)) return Fail(where + L"." + m.name + L": " + why);
    }
    return true;
  }

  // Reads one block with its parameters. A false return leaves *out half filled, and FromDocument
  // then drops the whole table.
  bool ReadBlock(const xml::Node& b, BlockSpec* out) {
    BlockSpec& block = *out;
    block.prefix = Attr(b, L"prefix");
    block.name = Attr(b, L"name");
    block.kind = Attr(b, L"kind");
    block.tag = Attr(b, L"tag");
    auto start = ParseInt(Attr(b, L"startIndex"));
    auto profile = ParseInt(Attr(b, L"profile"));
    // The bounds match the 16-bit profile and keep the start index within 1..65535, so the casts
    // below lose nothing.
    if (block.prefix.empty() || !start || *start <= 0 || *start > 0xFFFF || !profile || *profile < 0 ||
        *profile > 0xFFFF)
      return Fail(L"block " + block.prefix + L": prefix, startIndex and profile are required");
    block.startIndex = static_cast<std::uint32_t>(*start);
    block.profile = static_cast<std::uint16_t>(*profile);
    for (const xml::Node& p : b.selectNodes(L"parameter")) {
      ParameterSpec spec;
      if (!ReadParameter(p, block, &spec)) return false;
      // The relative index must equal the position in the vector. BlockSpec::Parameter(int)
      // indexes by it, and the object index of an item is startIndex plus this number.
      if (spec.relativeIndex != static_cast<int>(block.parameters.size()))
        return Fail(L"block " + block.prefix + L": relative indices must run 0..n, " + spec.name + L" breaks it");
      block.parameters.push_back(std::move(spec));
    }
    // Each block must bring these four parameters, so a lookup of them by name in a loaded table
    // does not come back null.
    for (const char* required : {"BLOCK", "ST_REV", "MODE_BLK", "BLOCK_ERR"}) {
      std::wstring name(required, required + std::char_traits<char>::length(required));
      if (!block.Parameter(name)) return Fail(L"block " + block.prefix + L" lacks " + name);
    }
    return true;
  }

 private:
  // Not owned. Fail accepts null here and then drops the reason.
  std::wstring* error_;
  // Members by structure name. The entries serve as patterns that ReadParameter copies.
  std::map<std::wstring, std::vector<MemberSpec>> structures_;
};

}  // namespace

// The bytes of the whole parameter, with the members laid end to end and no gaps: sizes 4, 1 and 2
// give 7.
std::size_t ParameterSpec::TotalSize() const {
  if (IsSimple()) return size;
  std::size_t total = 0;
  for (const auto& m : members) total += m.size;
  return total;
}

// Sub-indices start at 1. For 0, the whole parameter, and for numbers past the end the result is
// null, which ItemName relies on.
const MemberSpec* ParameterSpec::Member(int subIndex) const {
  if (subIndex < 1 || subIndex > static_cast<int>(members.size())) return nullptr;
  return &members[static_cast<std::size_t>(subIndex - 1)];
}

// The sum of the sizes before the member: with sizes 4, 1 and 2, sub-index 3 starts at 5.
// Sub-index 0 gives 0, and one past the end gives the total size.
std::size_t ParameterSpec::MemberOffset(int subIndex) const {
  std::size_t offset = 0;
  for (int i = 1; i < subIndex && i <= static_cast<int>(members.size()); ++i)
    offset += members[static_cast<std::size_t>(i - 1)].size;
  return offset;
}

// An exact itemName wins and is used unchanged. Otherwise the name is put together: base
// "TB_mode_blk" and member "Target" give "TB_mode_blk_target", with the lowered memberSuffix after
// it if there is one. Sub-index 0 gives the base alone.
std::wstring ParameterSpec::ItemName(int subIndex) const {
  const MemberSpec* m = Member(subIndex);
  if (!m) return itemBase;
  if (!m->itemName.empty()) return m->itemName;
  std::wstring name = itemBase + L"_" + Lower(m->name);
  if (!memberSuffix.empty()) name += L"_" + Lower(memberSuffix);
  return name;
}

const ParameterSpec* BlockSpec::Parameter(std::wstring_view name) const {
  for (const auto& p : parameters)
    if (p.name == name) return &p;
  return nullptr;
}

// Direct indexing works because ReadBlock accepts only relative indices that run 0..n. A number
// outside that range gives null.
const ParameterSpec* BlockSpec::Parameter(int relativeIndex) const {
  if (relativeIndex < 0 || relativeIndex >= static_cast<int>(parameters.size())) return nullptr;
  return &parameters[static_cast<std::size_t>(relativeIndex)];
}

std::optional<ParameterTable> ParameterTable::Load(std::wstring_view path, std::wstring* error) {
  // Every device of a process reads the same file: a table read once is
  // handed out again (a copy shares its blocks, which nothing changes) for as
  // long as the file holds the bytes it was read from.
  struct Kept {
    // The full content is compared, not a time stamp, so any change to the file is noticed and a
    // rewrite with the same bytes still counts as unchanged.
    std::string bytes;
    std::optional<ParameterTable> table;
  };
  static std::mutex keptLock;
  static auto* kept = new std::map<std::wstring, Kept>;  // never destroyed: tables may be read at exit
  std::string bytes;
  // A failed read does not end the call: the XML loader tries the path next and supplies the
  // reason for the error.
  const bool read = ReadFileBytes(path, bytes);
  if (read) {
    // The lock covers only the lookup, and parsing runs without it. Two threads that meet a new
    // file together may both parse it, and the later one replaces the entry with its own table.
    std::lock_guard guard(keptLock);
    auto found = kept->find(std::wstring(path));
    if (found != kept->end() && found->second.bytes == bytes) return found->second.table;
  }
  xml::Document doc;
  doc.setValidateOnParse(false);
  if (!doc.load(path)) {
    if (error) *error = L"cannot load " + std::wstring(path) + L": " + doc.parseError().reason;
    return std::nullopt;
  }
  std::optional<ParameterTable> table = FromDocument(doc, error);
  // Only a good table is kept, so a faulty file is parsed and reported again at each call. An
  // older entry for the same path is replaced.
  if (table && read) {
    std::lock_guard guard(keptLock);
    (*kept)[std::wstring(path)] = Kept{std::move(bytes), table};
  }
  return table;
}

std::optional<ParameterTable> ParameterTable::LoadText(std::wstring_view text, std::wstring* error) {
  xml::Document doc;
  doc.setValidateOnParse(false);
  if (!doc.loadXML(text)) {
    if (error) *error = L"table does not load: " + doc.parseError().reason;
    return std::nullopt;
  }
  return FromDocument(doc, error);
}

std::optional<ParameterTable> ParameterTable::FromDocument(const xml::Document& doc, std::wstring* error) {
  if (error) error->clear();
  // Gives the checks below a string to write to even when the caller wants no reason, so they
  // assign without testing for null.
  std::wstring ignored;
  std::wstring* why = error ? error : &ignored;
  xml::Node root = doc.documentElement();
  if (!root || root.nodeName() != L"deviceParameterTable") {
    *why = L"root element deviceParameterTable missing";
    return std::nullopt;
  }
  Reader reader(why);
  ParameterTable table;
  auto manufacturer = ParseInt(Attr(root, L"manufacturerId"));
  auto deviceType = ParseInt(Attr(root, L"deviceType"));
  auto revision = ParseInt(Attr(root, L"deviceRevision"));
  // The three numbers must be present, and the bounds are those of the 32, 16 and 8 bits they are
  // stored in, so the casts lose nothing.
  if (!manufacturer || !deviceType || !revision || *manufacturer < 0 || *manufacturer > 0xFFFFFFFFLL ||
      *deviceType < 0 || *deviceType > 0xFFFF || *revision < 0 || *revision > 0xFF) {
    *why = L"manufacturerId, deviceType and deviceRevision are required";
    return std::nullopt;
  }
  table.identity_.manufacturerId = static_cast<std::uint32_t>(*manufacturer);
  table.identity_.deviceType = static_cast<std::uint16_t>(*deviceType);
  table.identity_.deviceRevision = static_cast<std::uint8_t>(*revision);
  table.identity_.deviceId = Attr(root, L"deviceId");
  table.identity_.pdTag = Attr(root, L"pdTag");
  // The limit counts bytes of the narrow text, not wide characters, because one character can take
  // several bytes.
  if (platform::Narrow(table.identity_.deviceId).size() > DeviceIdentity::kMaxTextBytes ||
      platform::Narrow(table.identity_.pdTag).size() > DeviceIdentity::kMaxTextBytes) {
    *why = L"deviceId and pdTag take at most " + std::to_wstring(DeviceIdentity::kMaxTextBytes) + L" bytes";
    return std::nullopt;
  }
  // The node address is optional and is 0 when missing or not a number.
  table.identity_.nodeAddress = static_cast<int>(ParseInt(Attr(root, L"nodeAddress")).value_or(0));
  if (!reader.ReadStructures(root)) return std::nullopt;

  table.blocks_ = std::make_shared<std::vector<BlockSpec>>();
  std::set<std::wstring> prefixes;
  for (const xml::Node& b : root.selectNodes(L"block")) {
    BlockSpec block;
    if (!reader.ReadBlock(b, &block)) return std::nullopt;
    // Block() finds a block by its prefix and returns the first match, so a second block with that
    // prefix could never be reached.
    if (!prefixes.insert(block.prefix).second) {
      *why = L"block prefix used twice: " + block.prefix;
      return std::nullopt;
    }
    table.blocks_->push_back(std::move(block));
  }
  if (table.blocks_->empty()) {
    *why = L"the table has no block";
    return std::nullopt;
  }
  // Object index ranges must not overlap.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> ranges;
  // Each range runs from the first index to one past the last: a block at 100 with 10 parameters
  // is 100 to 110, and the next may start at 110.
  for (const auto& b : *table.blocks_)
    ranges.emplace_back(b.startIndex, b.startIndex + static_cast<std::uint32_t>(b.parameters.size()));
  std::sort(ranges.begin(), ranges.end());
  for (std::size_t i = 1; i < ranges.size(); ++i) {
    // After sorting, comparing neighbours is enough, since any overlap shows up between two
    // adjacent ranges.
    if (ranges[i].first < ranges[i - 1].second) {
      *why = L"blocks overlap at object index " + std::to_wstring(ranges[i].first);
      return std::nullopt;
    }
  }
  // Items.
  std::set<std::wstring> names;
  // Items are made only after the last block is in place. Each one holds the addresses of its
  // block, parameter and member, and a later push_back on the block vector could move them.
  for (const auto& b : *table.blocks_) {
    for (const auto& p : b.parameters) {
      const std::uint32_t index = b.startIndex + static_cast<std::uint32_t>(p.relativeIndex);
      // Names must be unique over the whole table, not just within a block, because Item()
      // searches by name alone. Exact itemName texts can clash with built names and are caught
      // here too.
      auto add = [&](ItemSpec item) {
        if (!names.insert(item.name).second) {
          *why = L"item name used twice: " + item.name;
          return false;
        }
        table.items_.push_back(std::move(item));
        return true;
      };
      if (p.IsSimple()) {
        // A simple parameter is one item with no member, sub-index 0 and offset 0, covering the
        // whole value.
        if (!add(ItemSpec{p.ItemName(0), &b, &p, nullptr, index, 0, 0, p.size, p.type, p.access})) return std::nullopt;
        continue;
      }
      // A record or array gives one item for each member and none for the whole. With start index
      // 100 and relative index 5 all of them have object index 105 and differ in sub-index and
      // offset.
      for (const auto& m : p.members) {
        if (!add(ItemSpec{p.ItemName(m.subIndex), &b, &p, &m, index, m.subIndex, p.MemberOffset(m.subIndex), m.size,
                          m.type, m.access}))
          return std::nullopt;
      }
    }
  }
  return table;
}

// The result points into the blocks that copies of the table share, so it stays valid while one of
// those copies lives. Null when no block has the prefix.
const BlockSpec* ParameterTable::Block(std::wstring_view prefix) const {
  for (const auto& b : *blocks_)
    if (b.prefix == prefix) return &b;
  return nullptr;
}

// A linear search that gives null for an unknown name. The result points into this table object's
// own list, so it must not outlive the object, even if a copy does.
const ItemSpec* ParameterTable::Item(std::wstring_view name) const {
  for (const auto& item : items_)
    if (item.name == name) return &item;
  return nullptr;
}

}  // namespace frame::sim
