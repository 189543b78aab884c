// dtmframe items: every item a user can read or set: first the device's items
// as the DTM publishes them to a frame, through its single-device item list
// (IDtmSingleDeviceDataAccess::ItemListRequest, answered with
// OnItemListResponse), with their FDT data type; then every further item of
// the DTM's configuration, with the type the configuration gives it. Each
// with its label, access and unit. The list is built from the DTM's
// configuration, so the device need not be online. The names are the ones
// read and write take; the values the DTM holds in memory only, which they
// refuse, show the access "memory only".
#include <chrono>
#include <iomanip>
#include <set>

#include "frame/core/CommandList.h"
#include "frame/core/CommandSupport.h"
#include "frame/core/FrameEvents.h"
#include "frame/core/InstanceSettings.h"
#include "frame/core/ItemTexts.h"
#include "platform/com/guid.h"
#include "platform/fdt/Dtm.h"
#include "platform/xml/dom.h"

namespace frame::cmd {
namespace {

// The item list request only reports whether it was accepted; the list itself comes later as an
// event, so Items waits for it up to this limit and then fails.
constexpr std::chrono::seconds kItemListBound{30};

// Holds an item from either source, the DTM's published list or its configuration. The label stays
// as delivered and is turned into display text only when the row is built.
struct ListedItem {
  std::wstring name;
  std::wstring label;
  std::wstring dataType;
  bool readable = false;
  bool writable = false;
};

// An answer that does not parse gives an empty list with *parsed false, which lets the caller tell
// it from a valid list without items.
std::vector<ListedItem> ItemsOf(const std::wstring& answer, bool* parsed) {
  std::vector<ListedItem> items;
  xml::Document document;
  *parsed = document.loadXML(answer);
  if (!*parsed) return items;
  // The element matches under whatever namespace prefix, but its attributes are fetched by their
  // literal names, "fdt:" included.
  for (const xml::Node& info : document.selectNodes(L"//*[local-name()='DtmItemInfo']")) {
    auto attribute = [&](const wchar_t* name) { return info.getAttribute(name).value_or(L""); };
    // A missing attribute reads as empty text, and only the exact value "1" grants read or write
    // access.
    items.push_back({attribute(L"fdt:name"), attribute(L"label"), attribute(L"fdt:dataType"),
                     attribute(L"fdt:readAccess") == L"1", attribute(L"fdt:writeAccess") == L"1"});
  }
  return items;
}

// Pads but never cuts, then adds two blanks as the gap: "type" at width 6 becomes 8 characters.
std::string Column(const std::string& text, std::size_t width) {
  std::string padded = text;
  if (padded.size() < width) padded.resize(width, ' ');
  return padded + "  ";
}

}  // namespace

int Items(const CommandArgs& args, std::ostream& out, std::ostream& err) {
  Arguments a;
  if (!Parse(args, {With(kSessionOptions, {"--block"}), kSessionFlags, 1}, &a, err)) return kUsage;
  // Without --block the prefix is empty, and every name starts with an empty prefix, so nothing is
  // filtered out.
  const std::wstring prefix = W(a.Get("--block").value_or(""));
  ProjectSession session(a, out, err);
  if (!session.Open(a.positional[0])) return session.Finish(kFailed);
  Frame& frame = session.GetFrame();
  if (frame.Instances().size() != 1) {
    err << "dtmframe: items lists the items of a project of one instance\n";
    return session.Finish(kFailed);
  }
  DtmInstance& instance = *frame.Instances().front();
  auto access = instance.As<IDtmSingleDeviceDataAccess>();
  if (!access) {
    err << "dtmframe: the DTM " << N(instance.SystemTag()) << " publishes no item list\n";
    return session.Finish(kFailed);
  }
  // A fresh id for each run ties the response event to this request; both the wait and the lookup
  // below select by it.
  const std::wstring invokeId = com::FormatGuid(com::NewGuid(), false);
  // Starts as false so that a call that succeeds without setting the flag counts as a refusal.
  VARIANT_BOOL accepted = VARIANT_FALSE;
  if (FAILED(access->ItemListRequest(com::Bstr(invokeId).get(), &accepted)) || accepted != VARIANT_TRUE) {
    err << "dtmframe: the DTM refused the item list request\n";
    return session.Finish(kFailed);
  }
  FrameEventLog& events = frame.Container().Events();
  if (!frame.PumpUntil([&] { return events.Count(FrameEventKind::ItemListResponse, invokeId) > 0; },
                       kItemListBound)) {
    err << "dtmframe: the DTM did not answer the item list request\n";
    return session.Finish(kFailed);
  }
  bool parsed = false;
  // back() needs at least one matching event, which the wait above has established; of several,
  // the last is used.
  const std::vector<ListedItem> items = ItemsOf(events.Of(FrameEventKind::ItemListResponse, invokeId).back().text, &parsed);
  if (!parsed) {
    err << "dtmframe: the DTM's item list is not an XML document\n";
    return session.Finish(kFailed);
  }

  ItemTexts texts(instance);
  const com::ComPtr<IGenericDtm> dtm = instance.As<IGenericDtm>();
  // The configuration's further items, in its order.
  std::vector<ListedItem> all = items;
  std::set<std::wstring> inMemory;  // neither the device's nor a setting
  if (std::optional<xml::Document> section = texts.Section(L"dataItemSection")) {
    // Seeded with the published names, so an item found in both sources keeps the DTM's own entry
    // and is listed once.
    std::set<std::wstring> listed;
    for (const ListedItem& item : items) listed.insert(item.name);
    for (const xml::Node& node : section->selectNodes(L"//*[local-name()='dataItem']")) {
      const std::wstring name = node.getAttribute(L"name").value_or(L"");
      // Must come before the duplicate check below, because a published item can be memory only
      // too and would otherwise be skipped unmarked.
      if (IsKeptByTheDtm(node.getAttribute(L"source").value_or(L""), node.getAttribute(L"storageType").value_or(L"")) &&
          !ReadInstanceSetting(dtm.get(), name))
        inMemory.insert(name);
      // insert also records the name, so of two configuration entries with the same name the first
      // wins.
      if (name.empty() || !listed.insert(name).second) continue;
      const std::wstring access = node.getAttribute(L"access").value_or(L"");
      all.push_back({name, node.getAttribute(L"label").value_or(L""), node.getAttribute(L"type").value_or(L""),
                     access == L"Read" || access == L"ReadWrite", access == L"Write" || access == L"ReadWrite"});
    }
  }
  struct Row {
    std::string name, label, type, access, unit;
  };
  std::vector<Row> rows;
  for (const ListedItem& item : all) {
    if (!item.name.starts_with(prefix)) continue;
    // Memory only overrides the access flags. Otherwise both flags give "read/write", and neither
    // leaves the column blank.
    Row row{N(item.name), N(texts.String(item.label)), N(item.dataType),
            inMemory.count(item.name) != 0
                ? std::string("memory only")
                : std::string(item.readable ? "read" : "") + (item.readable && item.writable ? "/" : "") +
                      (item.writable ? "write" : ""),
            ""};
    if (const ItemInfo* info = texts.Describe(item.name)) {
      // A unit held by another item is shown by that item's name, ahead of any fixed unit text.
      row.unit = !info->unitItem.empty() ? "(the unit " + N(info->unitItem) + " holds)" : N(texts.String(info->unit));
    }
    rows.push_back(std::move(row));
  }
  // The starting widths are the lengths of the headings name, label, type and access; the unit
  // comes last and needs none.
  std::size_t widths[4] = {4, 5, 4, 6};
  for (const Row& row : rows) {
    widths[0] = std::max(widths[0], row.name.size());
    widths[1] = std::max(widths[1], row.label.size());
    widths[2] = std::max(widths[2], row.type.size());
    widths[3] = std::max(widths[3], row.access.size());
  }
  out << rows.size() << " item(s)" << (prefix.empty() ? "" : " of block " + N(prefix)) << ":\n";
  if (!rows.empty()) {
    out << "  " << Column("name", widths[0]) << Column("label", widths[1]) << Column("type", widths[2])
        << Column("access", widths[3]) << "unit\n";
  }
  for (const Row& row : rows) {
    std::string line = "  " + Column(row.name, widths[0]) + Column(row.label, widths[1]) + Column(row.type, widths[2]) +
                       Column(row.access, widths[3]) + row.unit;
    while (!line.empty() && line.back() == ' ') line.pop_back();
    out << line << "\n";
  }
  // Only a prefix that matches nothing is a failure; an empty list without --block prints "0
  // item(s):" and succeeds.
  if (rows.empty() && !prefix.empty()) {
    err << "dtmframe: no item's name starts with " << N(prefix) << "\n";
    return session.Finish(kFailed);
  }
  return session.Finish(kOk);
}

}  // namespace frame::cmd
