// The layout of the device's pages as a user reads them.
//
// Over every dialog template of the device (screens, containers, method
// pages): each group box encloses the controls that lie on it (controls
// that start hidden aside: page code picks which of them it shows), each
// status picture has room for every image its item can show, and every
// template is read (a control that leaves its page is refused as its
// template is read).
//
// Over the screens as drawn (online against the simulated transmitter, every
// entry of the navigation pane, every tab of the block functions, the active
// alerts): every text a window draws fits the rectangle it is drawn in, in
// the renderer's own font and text measure; every picture drawn fits its
// window; every child window lies within its parent's width, beside the
// parent's vertical scroll bar when it shows one.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/ui/controls.h"
#include "platform/ui/dc.h"
#include "platform/ui/dialog_template.h"
#include "platform/ui/render.h"
#include "platform/ui/wnd.h"
#include "platform/xml/dom.h"
#include "tests/support/ScreenFixture.h"
#include "tests/support/SanitizerBuild.h"

namespace {

namespace fs = std::filesystem;
using screen_test::kData;
using screen_test::PicturePath;
using screen_test::ScreenTest;

constexpr wchar_t kPictureButtonClass[] = L"{188FB8E1-B062-4B2B-A825-5D68D41DD17F}";
// The windows of a chart control's viewer and of its own scroll bars.
constexpr wchar_t kChartViewerClass[] = L"CtlChartViewer";
constexpr wchar_t kChartScrollBarClass[] = L"CtlScrollBar";

// ---- the templates ------------------------------------------------------------------------------

struct SourceDialog {
  std::string file;
  platform::ui::DialogTemplate dialog;
};

std::vector<SourceDialog> AllTemplates() {
  std::vector<SourceDialog> all;
  const fs::path root = DTM_SOURCE_DIR;
  for (const char* folder : {"device/screens", "device/containers", "device/methods/templates"}) {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(root / folder))
      if (entry.path().extension() == ".dlg") files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    for (const fs::path& file : files) {
      std::ifstream in(file);
      std::stringstream text;
      text << in.rdbuf();
      std::string error;
      auto dialogs = platform::ui::ParseDialogTemplates(text.str(), file.filename().string(), &error);
      EXPECT_TRUE(dialogs) << error;
      if (!dialogs) continue;
      for (auto& dialog : *dialogs)
        all.push_back({std::string(folder) + "/" + file.filename().string(), std::move(dialog)});
    }
  }
  return all;
}

RECT Pixels(const platform::ui::DialogItemTemplate& item) {
  return platform::ui::DialogUnitsToPixels(item.x, item.y, item.cx, item.cy);
}

bool IsGroupBox(const platform::ui::DialogItemTemplate& item) {
  return !item.hosted && item.className == L"Button" && (item.style & 0x0F) == BS_GROUPBOX;
}

bool Overlap(const RECT& a, const RECT& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

bool Inside(const RECT& inner, const RECT& outer) {
  return inner.left >= outer.left && inner.right <= outer.right && inner.top >= outer.top && inner.bottom <= outer.bottom;
}

std::string Where(const SourceDialog& d, const platform::ui::DialogItemTemplate& item) {
  return d.file + " dialog " + std::to_string(d.dialog.id) + " control " + std::to_string(item.id);
}

bool StartsHidden(const platform::ui::DialogItemTemplate& item);

// The controls a group box is drawn around must lie inside its frame: below
// the caption's line and inside the left, right and bottom lines. A box that
// holds another box holds it whole.
std::vector<std::string> GroupBoxFaults(const SourceDialog& d) {
  std::vector<std::string> faults;
  for (const auto& box : d.dialog.items) {
    if (!IsGroupBox(box)) continue;
    const RECT outer = Pixels(box);
    // The frame's lines: one pixel inside the box; the top line runs through the caption.
    const RECT frame{outer.left + 1, outer.top + (box.text.empty() ? 1 : 7), outer.right - 1, outer.bottom - 1};
    for (const auto& item : d.dialog.items) {
      if (&item == &box) continue;
      // Controls that both start hidden are shown by page code, which picks one of them.
      if (StartsHidden(box) && StartsHidden(item)) continue;
      const RECT r = Pixels(item);
      if (!Overlap(r, outer)) continue;
      if (IsGroupBox(item) && Inside(outer, r)) continue;  // the box lies on a larger one
      if (!Inside(r, frame))
        faults.push_back(Where(d, item) + " crosses the frame of group box " + std::to_string(box.id) + " \"" +
                         platform::Narrow(box.text) + "\"");
    }
  }
  return faults;
}

// The images each enumeration can show (its default image first), from the configuration.
std::map<std::wstring, std::vector<std::wstring>> ImagesOfItems() {
  std::map<std::wstring, std::vector<std::wstring>> images;
  xml::Document doc;
  if (!doc.load(platform::Widen(kData + "/DtmConfiguration.xml"))) return images;
  std::map<std::wstring, std::vector<std::wstring>> byEnumeration;
  for (const auto& e : doc.selectNodes(L"/configuration/enumerationSection/enumeration")) {
    auto& list = byEnumeration[e.getAttribute(L"name").value_or(L"")];
    if (auto image = e.getAttribute(L"defaultImage"); image && !image->empty()) list.push_back(*image);
    for (const auto& entry : e.childNodes()) {
      if (entry.nodeType() != xml::NodeType::Element) continue;
      if (auto image = entry.getAttribute(L"image"); image && !image->empty()) list.push_back(*image);
    }
  }
  for (const auto& item : doc.selectNodes(L"/configuration/dataItemSection/dataItem")) {
    const std::wstring enumeration = item.getAttribute(L"enumeration").value_or(L"");
    if (auto found = byEnumeration.find(enumeration); found != byEnumeration.end() && !found->second.empty())
      images[item.getAttribute(L"name").value_or(L"")] = found->second;
  }
  return images;
}

std::optional<SIZE> PngSize(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  unsigned char header[24] = {};
  if (!in.read(reinterpret_cast<char*>(header), sizeof header)) return std::nullopt;
  auto big = [&](int at) {
    return static_cast<LONG>((header[at] << 24) | (header[at + 1] << 16) | (header[at + 2] << 8) | header[at + 3]);
  };
  return SIZE{big(16), big(20)};
}

std::wstring PropertyOf(const platform::ui::DialogItemTemplate& item, const std::wstring& name) {
  for (const auto& [key, value] : item.properties) {
    if (key.size() != name.size()) continue;
    if (std::equal(key.begin(), key.end(), name.begin(), [](wchar_t a, wchar_t b) { return towlower(a) == towlower(b); }))
      return value;
  }
  return L"";
}

bool StartsHidden(const platform::ui::DialogItemTemplate& item) {
  return (item.style & WS_VISIBLE) == 0 || PropertyOf(item, L"IDtmControl_Visible") == L"0";
}

std::vector<std::string> PictureFaults(const SourceDialog& d, const std::map<std::wstring, std::vector<std::wstring>>& images) {
  std::vector<std::string> faults;
  for (const auto& item : d.dialog.items) {
    if (!item.hosted || item.text != kPictureButtonClass) continue;
    const RECT frame = Pixels(item);
    auto found = images.find(PropertyOf(item, L"IDTMDataControl_Name"));
    if (found == images.end()) continue;
    for (const std::wstring& image : found->second) {
      const auto size = PngSize(fs::path(kData) / "images" / platform::Narrow(image));
      if (!size) {
        faults.push_back(Where(d, item) + ": image " + platform::Narrow(image) + " cannot be read");
      } else if (size->cx > frame.Width() || size->cy > frame.Height()) {
        faults.push_back(Where(d, item) + ": image " + platform::Narrow(image) + " (" + std::to_string(size->cx) + "x" +
                         std::to_string(size->cy) + ") does not fit its frame of " + std::to_string(frame.Width()) +
                         "x" + std::to_string(frame.Height()) + " pixels");
      }
    }
  }
  return faults;
}

std::string Listed(const std::vector<std::string>& faults) {
  std::string text;
  for (const auto& fault : faults) text += "\n  " + fault;
  return text;
}

TEST(ScreenTemplateLayout, EveryTemplateIsReadAndItsGroupBoxesEncloseTheControlsOnThem) {
  const auto templates = AllTemplates();
  ASSERT_FALSE(templates.empty());
  std::vector<std::string> faults;
  for (const auto& d : templates) {
    for (auto& f : GroupBoxFaults(d)) faults.push_back(f);
  }
  EXPECT_TRUE(faults.empty()) << Listed(faults);
}

// What `check` finds wrong with any of the templates.
template <class Check>
std::vector<std::string> FaultsOfEveryTemplate(Check check) {
  std::vector<std::string> faults;
  for (const auto& d : AllTemplates())
    for (auto& f : check(d)) faults.push_back(std::move(f));
  return faults;
}

TEST(ScreenTemplateLayout, EveryStatusPictureHasRoomForEachOfItsImages) {
  const auto images = ImagesOfItems();
  ASSERT_FALSE(images.empty());
  const auto faults = FaultsOfEveryTemplate([&](const SourceDialog& d) { return PictureFaults(d, images); });
  EXPECT_TRUE(faults.empty()) << Listed(faults);
}

// A screen's window is a page tall, whatever its content: what lies below
// the page scrolls into view (a taller template would make a window taller
// than a display, and cut the buttons under the navigation's pages).
TEST(ScreenTemplateLayout, EveryScreenIsAPageTall) {
  constexpr int kPageHeight = 375;  // dialog units
  std::vector<std::string> faults;
  for (const auto& d : AllTemplates())
    if (d.file.find("device/screens/") != std::string::npos && d.dialog.cy > kPageHeight)
      faults.push_back(d.file + " dialog " + std::to_string(d.dialog.id) + " is " + std::to_string(d.dialog.cy) +
                       " units tall");
  EXPECT_TRUE(faults.empty()) << Listed(faults);
}

// A status icon says what it is the status of: a label starts just right of
// it, on its line. (A larger picture is an illustration, not an icon.)
std::vector<std::string> UnlabelledIconFaults(const SourceDialog& d) {
  constexpr int kIconSize = 20, kLabelGap = 12;  // dialog units
  constexpr wchar_t kStaticLabelClass[] = L"{49C51D6F-2613-41F7-9887-FD2E58E67B62}";
  std::vector<std::string> faults;
  for (const auto& icon : d.dialog.items) {
    if (!icon.hosted || icon.text != kPictureButtonClass || StartsHidden(icon)) continue;
    if (icon.cx > kIconSize || icon.cy > kIconSize) continue;
    bool labelled = false;
    for (const auto& label : d.dialog.items) {
      const bool text = label.className == L"Static" || (label.hosted && label.text == kStaticLabelClass);
      labelled = labelled || (text && label.x >= icon.x + icon.cx && label.x <= icon.x + icon.cx + kLabelGap &&
                              label.y < icon.y + icon.cy && icon.y < label.y + label.cy);
    }
    if (!labelled) faults.push_back(Where(d, icon) + ": a status icon without a label");
  }
  return faults;
}

TEST(ScreenTemplateLayout, EveryStatusIconHasItsLabel) {
  const auto faults = FaultsOfEveryTemplate(UnlabelledIconFaults);
  EXPECT_TRUE(faults.empty()) << Listed(faults);
}

// The types of the configured items.
std::map<std::wstring, std::wstring> ItemTypes() {
  std::map<std::wstring, std::wstring> types;
  xml::Document doc;
  if (!doc.load(platform::Widen(kData + "/DtmConfiguration.xml"))) return types;
  for (const auto& item : doc.selectNodes(L"/configuration/dataItemSection/dataItem"))
    types[item.getAttribute(L"name").value_or(L"")] = item.getAttribute(L"type").value_or(L"");
  return types;
}

// The value boxes of a page line up: in a group box (or the page, outside
// them), the boxes that stand right of the labels of one column start at
// one edge. A name or place typed as free text reads from the left: a free
// text box for text (no item, or a text item) is not right-aligned.
std::vector<std::string> ValueBoxFaults(const SourceDialog& d, const std::map<std::wstring, std::wstring>& types) {
  const std::wstring kTextBox = L"{4605AEB8-9DCB-40BD-AE33-58373E4F04B0}";
  const std::set<std::wstring> kBoxes = {kTextBox, L"{B0FCA905-7C9A-4B4E-9C49-06B903B4610E}",
                                         L"{B95CA1AD-D05D-40CD-8AC6-CCC060A2B4D6}"};
  constexpr wchar_t kStaticLabelClass[] = L"{49C51D6F-2613-41F7-9887-FD2E58E67B62}";
  std::vector<std::string> faults;
  // (group box id, label column) -> the left edges of the boxes beside the labels.
  std::map<std::pair<UINT, int>, std::map<int, UINT>> edges;
  for (const auto& box : d.dialog.items) {
    if (!box.hosted || !kBoxes.count(box.text) || StartsHidden(box)) continue;
    if (box.text == kTextBox && PropertyOf(box, L"texttype") == L"3" && PropertyOf(box, L"alignment") == L"1") {
      const std::wstring item = PropertyOf(box, L"IDTMDataControl_Name");
      const auto type = types.find(item);
      if (item.empty() || (type != types.end() && type->second == L"String"))
        faults.push_back(Where(d, box) + ": free text stands right-aligned");
    }
    const platform::ui::DialogItemTemplate* label = nullptr;
    for (const auto& l : d.dialog.items)
      if (l.hosted && l.text == kStaticLabelClass && !StartsHidden(l) && l.x + l.cx <= box.x && l.x + l.cx + 8 >= box.x &&
          l.y < box.y + box.cy && box.y < l.y + l.cy)
        label = &l;
    if (label == nullptr) continue;
    UINT group = 0;
    int area = 0;
    for (const auto& g : d.dialog.items) {
      if (!IsGroupBox(g) || StartsHidden(g)) continue;
      if (box.x >= g.x && box.x + box.cx <= g.x + g.cx && box.y >= g.y && box.y + box.cy <= g.y + g.cy &&
          (area == 0 || g.cx * g.cy < area)) {
        group = g.id;
        area = g.cx * g.cy;
      }
    }
    edges[{group, label->x}][box.x] = box.id;
  }
  for (const auto& [where, lefts] : edges)
    if (lefts.size() > 1)
      faults.push_back(d.file + " dialog " + std::to_string(d.dialog.id) + ": the boxes of group " +
                       std::to_string(where.first) + " start at " + std::to_string(lefts.size()) + " edges (control " +
                       std::to_string(lefts.begin()->second) + " at " + std::to_string(lefts.begin()->first) +
                       ", control " + std::to_string(lefts.rbegin()->second) + " at " +
                       std::to_string(lefts.rbegin()->first) + ")");
  return faults;
}

TEST(ScreenTemplateLayout, ValueBoxesLineUpAndNamesReadFromTheLeft) {
  const auto types = ItemTypes();
  ASSERT_FALSE(types.empty());
  const auto faults = FaultsOfEveryTemplate([&](const SourceDialog& d) { return ValueBoxFaults(d, types); });
  EXPECT_TRUE(faults.empty()) << Listed(faults);
}

// The English texts of the keys.
std::map<std::wstring, std::wstring> EnglishTexts() {
  std::map<std::wstring, std::wstring> texts;
  xml::Document doc;
  if (!doc.load(platform::Widen(kData + "/Languages/1033/string.xml"))) return texts;
  for (const auto& e : doc.selectNodes(L"//string")) texts[e.getAttribute(L"name").value_or(L"")] = e.text();
  return texts;
}

// A screen labels its values and buttons in the user's words, not with the
// pieces of item names ("Spm1 stdev", "Process Monitor1", "STD Larg Chart").
TEST(ScreenTemplateLayout, LabelsAndCaptionsAreTheUsersWords) {
  const auto texts = EnglishTexts();
  ASSERT_FALSE(texts.empty());
  const std::wregex itemWords(LR"(\b(Spm\d*|stdev|lim|Larg|calc|param|Monitor\d)\b)");
  std::vector<std::string> faults;
  for (const auto& d : AllTemplates()) {
    if (d.file.find("device/screens/") == std::string::npos) continue;
    for (const auto& item : d.dialog.items) {
      for (const wchar_t* key : {L"IDtmControl_Name", L"IDTMControl_Caption"}) {
        const auto text = texts.find(PropertyOf(item, key));
        if (text != texts.end() && std::regex_search(text->second, itemWords)) {
          faults.push_back(Where(d, item) + ": \"" + platform::Narrow(text->second) + "\"");
          break;
        }
      }
    }
  }
  EXPECT_TRUE(faults.empty()) << Listed(faults);
}

// The checks above see the faults they are written for.
TEST(ScreenTemplateLayout, TheChecksFindACrossedFrameAControlOffItsPageAndAPictureTooLarge) {
  std::string error;
  auto parsed = platform::ui::ParseDialogTemplates(
      "dialog 1 \"Dialog\" 0 0 200 100\n"
      "  groupbox 10 \"Box\" 5 5 100 40\n"
      "  static 11 \"inside\" 10 18 80 10\n"
      "  static 12 \"crossing\" 10 30 100 10\n"
      "  groupbox 16 \"Either\" 120 5 60 30 NOT WS_VISIBLE\n"
      "  static 15 \"or\" 150 20 40 10 NOT WS_VISIBLE\n"
      "  activex 14 \"{188FB8E1-B062-4B2B-A825-5D68D41DD17F}\" 120 60 10 10\n"
      "    property IDTMDataControl_Name \"imgPV1Status\"\n"
      "end\n",
      "fixture", &error);
  ASSERT_TRUE(parsed) << error;
  SourceDialog d{"fixture", parsed->front()};

  const auto boxes = GroupBoxFaults(d);
  ASSERT_EQ(boxes.size(), 1u) << Listed(boxes);
  EXPECT_NE(boxes.front().find("control 12 crosses the frame of group box 10"), std::string::npos);
  // A control that leaves its page is refused as its template is read (so
  // every template the checks above read keeps its controls on its page).
  EXPECT_FALSE(platform::ui::ParseDialogTemplates("dialog 1 \"Dialog\" 0 0 200 100\n  static 13 \"right\" 190 60 20 10\nend\n",
                                                  "fixture", &error));
  EXPECT_NE(error.find("control 13 lies outside dialog 1"), std::string::npos) << error;
  const auto pictures = PictureFaults(d, ImagesOfItems());
  EXPECT_FALSE(pictures.empty());
  for (const auto& f : pictures) EXPECT_NE(f.find("control 14"), std::string::npos) << f;
}

// ---- the screens as drawn ------------------------------------------------------------------------

// The text as drawn: "&&" is "&", a single "&" marks the next letter and is not drawn.
std::wstring WithoutPrefix(const std::wstring& text) {
  std::wstring out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == L'&' && i + 1 < text.size()) ++i;
    else if (text[i] == L'&') continue;
    out.push_back(text[i]);
  }
  return out;
}

RECT ClientOf(HWND hwnd) {
  RECT r{};
  ::GetClientRect(hwnd, &r);
  return r;
}

std::string Describe(HWND hwnd) {
  std::string text = platform::Narrow(platform::ui::ClassNameOf(hwnd)) + " " + std::to_string(::GetDlgCtrlID(hwnd));
  for (HWND parent = ::GetParent(hwnd); parent != nullptr; parent = ::GetParent(parent)) {
    const int id = ::GetDlgCtrlID(parent);
    if (id != 0) text += " in " + std::to_string(id);
  }
  return text;
}

// What the drawing calls of one picture show cut: a text wider (or, wrapped,
// taller) than the rectangle it is drawn in, or reaching out of its window or
// the clip its window set; a picture outside its window.
std::vector<std::string> DrawnFaults(const std::vector<::DrawCall>& calls) {
  using Op = ::DrawCall::Op;
  std::vector<std::string> faults;
  HWND window = nullptr;
  std::vector<std::optional<RECT>> clips;  // the clip of each saved state, the current one last
  auto add = [&](const ::DrawCall& call, const std::string& what) {
    faults.push_back(Describe(call.window) + ": \"" + platform::Narrow(call.text) + "\" " + what);
  };
  // Across: texts are measured along their line; a field scrolls nothing vertically.
  auto within = [&](LONG left, LONG right) {
    const RECT client = ClientOf(window);
    if (left < client.left || right > client.right) return false;
    return !clips.back() || (left >= clips.back()->left && right <= clips.back()->right);
  };
  for (const auto& call : calls) {
    if (call.window != window) {
      window = call.window;
      clips.assign(1, std::nullopt);
    }
    if (window == nullptr) continue;
    switch (call.op) {
      case Op::SaveDC: clips.push_back(clips.back()); break;
      case Op::RestoreDC:
        if (clips.size() > 1) clips.pop_back();
        break;
      case Op::ClipRect: clips.back() = call.rect; break;
      case Op::DrawText: {
        if (call.text.empty()) break;
        const UINT f = call.flags;
        const bool wrap = (f & DT_WORDBREAK) != 0 && (f & DT_SINGLELINE) == 0;
        const std::wstring shown = (f & DT_NOPREFIX) != 0 ? call.text : WithoutPrefix(call.text);
        const SIZE whole = platform::ui::MeasureLayout(call.font, shown, wrap ? call.rect.Width() : -1, false);
        if (whole.cx > call.rect.Width()) add(call, "is " + std::to_string(whole.cx) + " pixels wide in " +
                                                        std::to_string(call.rect.Width()));
        else if (wrap && whole.cy > call.rect.Height())
          add(call, "takes " + std::to_string(whole.cy) + " pixels of height in " + std::to_string(call.rect.Height()));
        else if (!within(call.rect.left, call.rect.left + std::min<LONG>(whole.cx, call.rect.Width())))
          add(call, "is drawn outside its window");
        break;
      }
      case Op::TextOut: {
        if (call.text.empty() || call.points.empty()) break;
        const SIZE size = platform::ui::MeasureText(call.font, call.text);
        const POINT at = call.points.front();
        if (!within(at.x, at.x + size.cx)) add(call, "reaches out of its field");
        break;
      }
      case Op::DrawStateText: {
        if (call.text.empty()) break;
        const SIZE size = platform::ui::MeasureText(call.font, WithoutPrefix(call.text));
        if (!within(call.rect.left, call.rect.left + size.cx))
          add(call, "reaches out of its window");
        break;
      }
      case Op::Image:
        // (Charts are drawn by the chart layer, whose own tests look at them.)
        if (platform::ui::ClassNameOf(window) != kChartViewerClass && !Inside(call.rect, ClientOf(window)))
          faults.push_back(Describe(window) + ": a picture of " + std::to_string(call.imageSize.cx) + "x" +
                           std::to_string(call.imageSize.cy) + " is cut by its window");
        break;
      default: break;
    }
  }
  return faults;
}

// The controls of pages and containers that stick out of their dialog's
// client width, which leaves out a vertical scroll bar (pages scroll
// vertically, never sideways).
std::vector<std::string> ChildFaults(HWND root) {
  std::vector<std::string> faults;
  for (HWND hwnd : frame::DescendantWindows(root)) {
    if (!::IsWindowVisible(hwnd)) continue;
    HWND parent = ::GetParent(hwnd);
    if (parent == nullptr || platform::ui::ClassNameOf(parent) != platform::ui::kDialogClass) continue;
    const RECT r = platform::ui::WindowRectInParent(hwnd);
    const RECT client = ClientOf(parent);
    if (r.left < client.left || r.right > client.right)
      faults.push_back(Describe(hwnd) + " spans " + std::to_string(r.left) + ".." + std::to_string(r.right) +
                       " in a parent " + std::to_string(client.right) + " wide");
  }
  return faults;
}

bool IsShownGroupBox(HWND hwnd) {
  return ::IsWindowVisible(hwnd) && platform::ui::ClassNameOf(hwnd) == platform::ui::kButtonClass &&
         (::GetWindowLongW(hwnd, GWL_STYLE) & 0x0F) == BS_GROUPBOX;
}

std::string Boxed(HWND box) {
  wchar_t text[128] = {};
  ::GetWindowTextW(box, text, 128);
  return Describe(box) + " \"" + platform::Narrow(text) + "\"";
}

// The group boxes as drawn, also those a screen makes at run time: what lies
// in a box (its child or a sibling it overlaps) stays inside its frame, and
// boxes side by side do not overlap unless one holds the other whole.
std::vector<std::string> DrawnBoxFaults(HWND root) {
  std::vector<std::string> faults;
  for (HWND box : frame::DescendantWindows(root)) {
    if (!IsShownGroupBox(box)) continue;
    const RECT outer = platform::ui::WindowRectInParent(box);
    wchar_t caption[2] = {};
    const int captionLine = ::GetWindowTextW(box, caption, 2) > 0 ? 7 : 1;
    const RECT frame{outer.left + 1, outer.top + captionLine, outer.right - 1, outer.bottom - 1};
    const RECT inside{frame.left - outer.left, frame.top - outer.top, frame.right - outer.left,
                      frame.bottom - outer.top};
    for (HWND child : platform::ui::ChildWindows(box)) {
      if (!::IsWindowVisible(child)) continue;
      const RECT r = platform::ui::WindowRectInParent(child);
      if (!Inside(r, inside))
        faults.push_back(Describe(child) + " (" + std::to_string(r.left) + "," + std::to_string(r.top) + ".." +
                         std::to_string(r.right) + "," + std::to_string(r.bottom) + ") leaves the frame of " +
                         Boxed(box) + " (" + std::to_string(inside.right) + "x" + std::to_string(inside.bottom) + ")");
    }
    for (HWND sibling : platform::ui::ChildWindows(::GetParent(box))) {
      if (sibling == box || !::IsWindowVisible(sibling)) continue;
      const RECT r = platform::ui::WindowRectInParent(sibling);
      if (!Overlap(r, outer)) continue;
      if (IsShownGroupBox(sibling) && Inside(outer, r)) continue;  // the box lies on a larger one
      if (!Inside(r, frame)) faults.push_back(Describe(sibling) + " overlaps " + Boxed(box));
    }
  }
  return faults;
}

bool ShowsVerticalScrollBar(HWND hwnd) { return (::GetWindowLongW(hwnd, GWL_STYLE) & WS_VSCROLL) != 0; }

RECT ClientOnScreen(HWND hwnd) {
  RECT r = ClientOf(hwnd);
  POINT origin{0, 0};
  ::ClientToScreen(hwnd, &origin);
  return RECT{r.left + origin.x, r.top + origin.y, r.right + origin.x, r.bottom + origin.y};
}

// A window drawn by a control a page hosts (its insides): its host is what
// the page places. (The function's container is a hosted control too: what
// it holds is checked.)
bool InsideHostedControl(HWND hwnd, HWND root) {
  for (HWND up = ::GetParent(hwnd); up != nullptr && up != root; up = ::GetParent(up))
    if (platform::ui::HostedControlUnknown(up) != nullptr && ::GetParent(up) != nullptr &&
        platform::ui::ClassNameOf(::GetParent(up)) == platform::ui::kDialogClass)
      return true;
  return false;
}

// Where the windows of a function sit in its frame window:
// - every shown control lies inside the window, and inside each window it
//   lies on; on a page that scrolls, inside it sideways (the rest scrolls
//   into view); so the buttons under a sheet are whole;
// - the controls a page places do not overlap one another (a group box is
//   drawn around controls, not under them);
// - a scroll bar shows only where the content is larger than its view: at
//   the top, some shown child reaches below the window's client area; a
//   chart's own scroll bars only while the chart is zoomed in (the walk
//   zooms none: a chart shows all of itself).
std::vector<std::string> WindowFaults(HWND root) {
  std::vector<std::string> faults;
  auto rectText = [](const RECT& r) {
    return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + ".." + std::to_string(r.right) + "," +
           std::to_string(r.bottom) + ")";
  };
  std::vector<HWND> windows = frame::DescendantWindows(root);
  windows.push_back(root);
  for (HWND hwnd : windows) {
    if (!::IsWindowVisible(hwnd)) continue;
    // A dialog (a sheet, a page) holds controls: those are what must lie inside.
    if (hwnd != root && !InsideHostedControl(hwnd, root) &&
        platform::ui::ClassNameOf(hwnd) != platform::ui::kDialogClass) {
      RECT bounds = ClientOnScreen(root);
      bool scrolled = false;
      for (HWND up = ::GetParent(hwnd); up != nullptr && up != root; up = ::GetParent(up)) {
        const RECT c = ClientOnScreen(up);
        scrolled = scrolled || ShowsVerticalScrollBar(up);
        bounds = RECT{std::max(bounds.left, c.left), std::max(bounds.top, c.top), std::min(bounds.right, c.right),
                      std::min(bounds.bottom, c.bottom)};
      }
      if (scrolled) {  // what lies above or below scrolls into view
        bounds.top = std::numeric_limits<LONG>::min();
        bounds.bottom = std::numeric_limits<LONG>::max();
      }
      RECT r{};
      ::GetWindowRect(hwnd, &r);
      if (!Inside(r, bounds))
        faults.push_back(Describe(hwnd) + " " + rectText(r) + " leaves the window " + rectText(bounds));
    }
    if (ShowsVerticalScrollBar(hwnd) && ::GetScrollPos(hwnd, SB_VERT) == 0) {
      LONG bottom = 0;
      for (HWND child : platform::ui::ChildWindows(hwnd))
        if (::IsWindowVisible(child)) bottom = std::max(bottom, platform::ui::WindowRectInParent(child).bottom);
      if (bottom <= ClientOf(hwnd).bottom)
        faults.push_back(Describe(hwnd) + " shows a scroll bar over content " + std::to_string(bottom) +
                         " pixels tall in a view of " + std::to_string(ClientOf(hwnd).bottom));
    }
    if (platform::ui::ClassNameOf(hwnd) == kChartScrollBarClass) {
      for (HWND sibling : platform::ui::ChildWindows(::GetParent(hwnd)))
        if (::IsWindowVisible(sibling) && platform::ui::ClassNameOf(sibling) == kChartViewerClass)
          faults.push_back(Describe(hwnd) + " is a scroll bar shown over a chart that shows all of itself");
    }
    if (platform::ui::ClassNameOf(hwnd) != platform::ui::kDialogClass || InsideHostedControl(hwnd, root)) continue;
    std::vector<HWND> placed;
    for (HWND child : platform::ui::ChildWindows(hwnd)) {
      const std::wstring kind = platform::ui::ClassNameOf(child);
      // A sheet's pages lie on its tab control.
      if (kind == platform::ui::kDialogClass || kind == platform::ui::kTabControlClass) continue;
      if (::IsWindowVisible(child) && !IsShownGroupBox(child)) placed.push_back(child);
    }
    for (std::size_t i = 0; i < placed.size(); ++i)
      for (std::size_t j = i + 1; j < placed.size(); ++j)
        if (Overlap(platform::ui::WindowRectInParent(placed[i]), platform::ui::WindowRectInParent(placed[j])))
          faults.push_back(Describe(placed[i]) + " overlaps " + Describe(placed[j]));
  }
  return faults;
}

class ScreenLayoutTest : public ScreenTest {
 protected:
  // Draws what is shown and records what is cut, under `name`.
  void Look(const std::string& name) {
    const platform::ui::Picture picture = platform::ui::RenderWindow(window_);
    EXPECT_TRUE(picture.SavePng(PicturePath("layout_" + name + ".png")));
    for (auto& fault : DrawnFaults(picture.Calls())) faults_.insert(name + ": " + fault);
    for (auto& fault : ChildFaults(window_)) faults_.insert(name + ": " + fault);
    for (auto& fault : DrawnBoxFaults(window_)) faults_.insert(name + ": " + fault);
    for (auto& fault : WindowFaults(window_)) faults_.insert(name + ": " + fault);
  }

  // The number of tabs of the shown sheet.
  int Tabs() const {
    for (HWND hwnd : frame::DescendantWindows(window_))
      if (platform::ui::ClassNameOf(hwnd) == platform::ui::kTabControlClass && ::IsWindowVisible(hwnd))
        return static_cast<int>(::SendMessageW(hwnd, TCM_GETITEMCOUNT, 0, 0));
    return 0;
  }

  // The sheet shows its first tab; the others are picked in turn (a page
  // still busy with the device keeps the user a moment longer).
  void EveryTab(const std::string& name) {
    const int tabs = Tabs();
    Look(name + "_0");
    for (int tab = 1; tab < tabs; ++tab) {
      std::string error;
      if (!Steps({"--tab", std::to_string(tab), "--wait", "2500"}, &error)) {
        Do({"--wait", "5000"});
        ASSERT_TRUE(Steps({"--tab", std::to_string(tab), "--wait", "2500"}, &error)) << name << ": " << error;
      }
      Look(name + "_" + std::to_string(tab));
    }
  }

  std::vector<std::string> MenuItems(const wchar_t* section) const {
    std::vector<std::string> names;
    xml::Document doc;
    if (!doc.load(platform::Widen(kData + "/DtmConfiguration.xml"))) return names;
    for (const auto& item : doc.selectNodes(std::wstring(L"/configuration/") + section + L"//menuItem"))
      names.push_back(platform::Narrow(item.getAttribute(L"name").value_or(L"")));
    return names;
  }

  // Every entry the pane shows (an entry it leaves out for this device is passed over).
  void EveryEntry(const wchar_t* section, const std::string& prefix) {
    for (const std::string& item : MenuItems(section)) {
      std::string error;
      if (!Steps({"--nav", item, "--wait", "2500"}, &error)) continue;
      ++entries_;
      EveryTab(prefix + item);
    }
  }

  std::set<std::string> faults_;
  int entries_ = 0;
};

std::string Listed(const std::set<std::string>& faults) {
  return Listed(std::vector<std::string>(faults.begin(), faults.end()));
}

TEST_F(ScreenLayoutTest, EveryTextOfTheNavigatedScreensFitsWhereItIsDrawn) {
  if (dtm_test::kThreadSanitizerBuild) GTEST_SKIP() << "the walk over every screen runs in the other builds";
  Install();
  Open(true);
  OpenFunction(100);
  Do({"--wait", "2500"});
  EveryEntry(L"navigationSection", "online_");
  Close(false);
  Open(false);
  OpenFunction(101);
  Do({"--wait", "1000"});
  EveryEntry(L"offlineNavigationSection", "offline_");
  Close(false);
  EXPECT_GT(entries_, 0);
  EXPECT_TRUE(faults_.empty()) << faults_.size() << " cut:" << Listed(faults_);
}

TEST_F(ScreenLayoutTest, EveryTextOfTheBlockScreensAndTheActiveAlertsFitsWhereItIsDrawn) {
  if (dtm_test::kThreadSanitizerBuild) GTEST_SKIP() << "the walk over every screen runs in the other builds";
  Install();
  Device();
  // Six active failures: the list runs below the page.
  for (const auto& [item, value] : {std::pair{L"rb_fd_failed_active", L"2147483647"},
                                    std::pair{L"tb1_sensr_detailed_status", L"3847"}}) {
    std::wstring error;
    ASSERT_TRUE(transmitter_->SetItem(item, value, &error)) << platform::Narrow(error);
  }
  Open(true);
  // The block screens, the active alerts, a process monitor and its large charts.
  for (int function : {220, 230, 240, 250, 130, 318, 326, 710}) {
    OpenFunction(function);
    Do({"--wait", "2500"});
    EveryTab("function" + std::to_string(function));
    const frame::CloseOutcome closed = frame_->CloseFunction(invokeId_);
    EXPECT_NE(closed, frame::CloseOutcome::Refused);
    invokeId_.clear();
    window_ = nullptr;
  }
  EXPECT_TRUE(faults_.empty()) << faults_.size() << " cut:" << Listed(faults_);
}

// The checks of drawn text see a text too wide, a wrapped text too tall, a
// field's text reaching out of its clip and a picture larger than its window.
TEST_F(ScreenLayoutTest, TheDrawnChecksFindCutTextsAndPictures) {
  using ::DrawCall;
  HWND host = ::CreateWindowExW(0, platform::ui::kStaticClass, L"", WS_CHILD, 0, 0, 100, 40, nullptr, nullptr);
  ASSERT_NE(host, nullptr);
  const HFONT font = platform::ui::DialogFont();
  const SIZE word = platform::ui::MeasureText(font, L"Readback Failed");
  auto text = [&](DrawCall::Op op, const wchar_t* t, RECT r, UINT flags) {
    DrawCall c{op};
    c.window = host;
    c.text = t;
    c.rect = r;
    c.flags = flags;
    c.font = font;
    c.points = {POINT{r.left, r.top}};
    return c;
  };
  // Fitting: no fault.
  EXPECT_TRUE(DrawnFaults({text(DrawCall::Op::DrawText, L"Readback Failed", RECT{0, 0, word.cx, 20}, DT_SINGLELINE)}).empty());
  // One pixel short, a second line cut, a right-aligned value starting before its field, a picture too big.
  std::vector<DrawCall> calls = {
      text(DrawCall::Op::DrawText, L"Readback Failed", RECT{0, 0, word.cx - 1, 20}, DT_SINGLELINE),
      text(DrawCall::Op::DrawText, L"Output Board Serial Number", RECT{0, 0, word.cx, word.cy + 2}, DT_WORDBREAK),
      text(DrawCall::Op::SaveDC, L"", RECT{}, 0),
      text(DrawCall::Op::ClipRect, L"", RECT{2, 2, 60, 18}, 0),
      text(DrawCall::Op::TextOut, L"01/01/1972 00:00:00", RECT{-20, 2, 0, 0}, 0),
      text(DrawCall::Op::RestoreDC, L"", RECT{}, 0),
  };
  DrawCall image{DrawCall::Op::Image};
  image.window = host;
  image.rect = RECT{80, 0, 112, 32};
  image.imageSize = SIZE{32, 32};
  calls.push_back(image);
  const auto faults = DrawnFaults(calls);
  ASSERT_EQ(faults.size(), 4u) << Listed(faults);
  EXPECT_NE(faults[0].find("Readback Failed"), std::string::npos);
  EXPECT_NE(faults[1].find("pixels of height"), std::string::npos);
  EXPECT_NE(faults[2].find("out of its field"), std::string::npos);
  EXPECT_NE(faults[3].find("picture of 32x32"), std::string::npos);
  ::DestroyWindow(host);
}

}  // namespace
