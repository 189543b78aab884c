// The tree and the shortcut bar.
#include <algorithm>
#include <filesystem>

#include "controls/common/ConstituentKinds.h"
#include "platform/win/paths.h"

namespace controls {
namespace {

// Pixels a row moves right for each level of depth. Painting and hit testing both use it, so a
// click finds the box where it was drawn.
constexpr int kTreeIndent = 16;
// Side of the open and close box in pixels. Being odd it has a middle pixel: 9 / 2 = 4 leaves four
// pixels on either side of a stroke.
constexpr int kTreeBox = 9;

}  // namespace

// ---- TreeField ---------------------------------------------------------------------------------

TreeField::TreeField() : Constituent(ConstituentKind::Tree, kColorWindow, kColorWindowText) { SetBorderStyle(1); }

// Nodes lie in nodes_ in the order they were added; parents, children and roots refer to them by
// index, so display order comes from the index lists alone. Several nodes may have an empty key,
// but a key already in use or an unknown relative gives null and changes nothing. The returned
// pointer leads into the vector, so a later AddNode can invalidate it.
TreeNode* TreeField::AddNode(const std::wstring& relativeKey, TreeRelation relation, const std::wstring& key,
                             const std::wstring& text) {
  if (!key.empty() && FindNode(key) != nullptr) return nullptr;
  int relative = -1;
  if (!relativeKey.empty()) {
    const TreeNode* found = FindNode(relativeKey);
    if (found == nullptr) return nullptr;
    relative = IndexOf(found);
  }
  const int index = static_cast<int>(nodes_.size());
  TreeNode node;
  node.key = key;
  node.text = text;
  // This may come to point into an element of nodes_, so the insertion below has to happen before
  // push_back, which can move the elements.
  std::vector<int>* siblings = &roots_;
  std::size_t at = roots_.size();
  if (relative >= 0 && relation == TreeRelation::Child) {
    node.parent = relative;
    siblings = &nodes_[static_cast<std::size_t>(relative)].children;
    at = siblings->size();
  } else if (relative >= 0) {
    node.parent = nodes_[static_cast<std::size_t>(relative)].parent;
    siblings = node.parent >= 0 ? &nodes_[static_cast<std::size_t>(node.parent)].children : &roots_;
    const auto place = std::find(siblings->begin(), siblings->end(), relative);
    const std::size_t position = static_cast<std::size_t>(place - siblings->begin());
    // With siblings {4, 7, 9} and relative 7, position is 1: Previous inserts at 1 and gives {4,
    // new, 7, 9}, Next inserts at 2 and gives {4, 7, new, 9}.
    at = relation == TreeRelation::First      ? 0
         : relation == TreeRelation::Previous ? position
         : relation == TreeRelation::Next     ? position + 1
                                              : siblings->size();
  } else if (relation == TreeRelation::First) {
    // Without a relative node the new one becomes a root; First puts it in front, and any other
    // relation, Child included, leaves it at the end.
    at = 0;
  }
  siblings->insert(siblings->begin() + static_cast<std::ptrdiff_t>(at), index);
  nodes_.push_back(std::move(node));
  Repaint();
  return &nodes_.back();
}

void TreeField::Clear() {
  nodes_.clear();
  roots_.clear();
  // Indexes start again at 0 after clearing, so a selection kept here would mark an unrelated new
  // node.
  selected_ = -1;
  Repaint();
}

TreeNode* TreeField::Node(int index) {
  return index >= 0 && index < NodeCount() ? &nodes_[static_cast<std::size_t>(index)] : nullptr;
}

const TreeNode* TreeField::Node(int index) const {
  return index >= 0 && index < NodeCount() ? &nodes_[static_cast<std::size_t>(index)] : nullptr;
}

// Compares keys exactly, case included. An empty key finds nothing, because nodes without a key
// are not unique.
TreeNode* TreeField::FindNode(const std::wstring& key) {
  if (key.empty()) return nullptr;
  for (auto& node : nodes_)
    if (node.key == key) return &node;
  return nullptr;
}

// Gets the index from the pointer's distance to the start of the vector. The -1 for a pointer
// outside it is what the other methods use to turn down a node that is not in this tree.
int TreeField::IndexOf(const TreeNode* node) const {
  if (node == nullptr || nodes_.empty() || node < nodes_.data() || node >= nodes_.data() + nodes_.size()) return -1;
  return static_cast<int>(node - nodes_.data());
}

TreeNode* TreeField::SelectedNode() { return Node(selected_); }

// Null clears the selection and counts as success; a node from elsewhere returns false and leaves
// the selection as it was. NodeClick is not raised here, only by ClickNode.
bool TreeField::SelectNode(const TreeNode* node) {
  const int index = node == nullptr ? -1 : IndexOf(node);
  if (node != nullptr && index < 0) return false;
  selected_ = index;
  Repaint();
  return true;
}

// Opens the ancestors from the parent up to the root. The node's own expanded state stays as it
// is, and null or a foreign node opens nothing.
void TreeField::EnsureVisible(const TreeNode* node) {
  for (int p = node != nullptr && IndexOf(node) >= 0 ? node->parent : -1; p >= 0; p = nodes_[static_cast<std::size_t>(p)].parent)
    nodes_[static_cast<std::size_t>(p)].expanded = true;
  Repaint();
}

void TreeField::SetExpanded(TreeNode* node, bool expanded) {
  if (IndexOf(node) < 0) return;
  node->expanded = expanded;
  Repaint();
}

// The position of an index in the result is its row on screen; painting, mouse handling and
// ClickNode all rely on this one order.
std::vector<int> TreeField::ShownNodes() const {
  std::vector<int> shown;
  // Depth first, in display order, below expanded nodes only.
  std::vector<int> pending(roots_.rbegin(), roots_.rend());
  while (!pending.empty()) {
    const int index = pending.back();
    pending.pop_back();
    shown.push_back(index);
    const TreeNode& node = nodes_[static_cast<std::size_t>(index)];
    // Children go on the stack in reverse so that the first is popped first. With roots {0, 3} and
    // 0 open over {1, 2}, the stack goes from {3, 0} to {3, 2, 1}, and the result is 0, 1, 2, 3.
    if (node.expanded) pending.insert(pending.end(), node.children.rbegin(), node.children.rend());
  }
  return shown;
}

// A node hidden below a closed ancestor cannot be clicked, nor can any node of a disabled tree.
// The selection is set before the event, so a handler already sees the new one.
bool TreeField::ClickNode(const TreeNode* node) {
  const int index = IndexOf(node);
  const auto shown = ShownNodes();
  if (index < 0 || std::find(shown.begin(), shown.end(), index) == shown.end() || !Enabled()) return false;
  SelectNode(node);
  if (NodeClick) NodeClick(nodes_[static_cast<std::size_t>(index)]);
  return true;
}

// Measured from a capital and a descender, not from the node texts, so that rows are equally high
// and a row number follows from a plain division.
int TreeField::RowHeight() const { return static_cast<int>(platform::ui::MeasureText(Font(), L"Ag").cy) + 4; }

int TreeField::Depth(int index) const {
  int depth = 0;
  for (int p = nodes_[static_cast<std::size_t>(index)].parent; p >= 0; p = nodes_[static_cast<std::size_t>(p)].parent) ++depth;
  return depth;
}

void TreeField::OnMouseDown(POINT at, short) {
  // Moving the focus sends messages whose handlers can destroy this window or change the tree,
  // hence the check that follows and the row list taken only afterwards.
  if (::GetFocus() != m_hWnd) ::SetFocus(m_hWnd);
  if (!::IsWindow(m_hWnd)) return;
  const auto shown = ShownNodes();
  const int row = (static_cast<int>(at.y) - 2) / RowHeight();
  // The test for y below 2 is needed because integer division rounds towards zero: y = 0 gives -2
  // / 20 = 0 and would hit the first row.
  if (at.y < 2 || row >= static_cast<int>(shown.size())) return;
  TreeNode& node = nodes_[static_cast<std::size_t>(shown[static_cast<std::size_t>(row)])];
  // At depth 1 this is 2 + 16 + 2 = 20, so x from 20 to 30 hits the box, two pixels more than its
  // drawn width.
  const int boxLeft = 2 + Depth(shown[static_cast<std::size_t>(row)]) * kTreeIndent + 2;
  if (!node.children.empty() && at.x >= boxLeft && at.x < boxLeft + kTreeBox + 2) {
    SetExpanded(&node, !node.expanded);  // the button opens and closes the node
    return;
  }
  ClickNode(&node);
}

// A double click anywhere in the row of a node with children toggles it, not just on the box. The
// event is raised even when no row was hit.
void TreeField::OnDoubleClick(POINT at, short) {
  const auto shown = ShownNodes();
  const int row = (static_cast<int>(at.y) - 2) / RowHeight();
  if (at.y >= 2 && row < static_cast<int>(shown.size())) {
    TreeNode& node = nodes_[static_cast<std::size_t>(shown[static_cast<std::size_t>(row)])];
    if (!node.children.empty()) SetExpanded(&node, !node.expanded);
  }
  RaiseDblClick();
}

void TreeField::Paint(CDC& dc, const RECT& client) {
  FillBackground(dc, client);
  const RECT inner = DrawBorder(dc, client);
  // Paired with RestoreDC(-1) at the end, which takes back both the clipping and the text colours
  // set for the rows.
  dc.SaveDC();
  dc.IntersectClipRect(&inner);
  const int height = RowHeight();
  int y = inner.top;
  for (int index : ShownNodes()) {
    if (y >= inner.bottom) break;
    const TreeNode& node = nodes_[static_cast<std::size_t>(index)];
    const int left = inner.left + Depth(index) * kTreeIndent + 2;
    if (!node.children.empty()) {
      const int top = y + (height - kTreeBox) / 2;
      const RECT box{left, top, left + kTreeBox, top + kTreeBox};
      CBrush frame(RGB(145, 145, 145));
      dc.FrameRect(&box, &frame);
      CPen pen(PS_SOLID, 1, RGB(51, 51, 51));
      // The pen lives only for this pass of the loop, so the old one must be selected again before
      // it is destroyed.
      CPen* old = dc.SelectObject(&pen);
      dc.MoveTo(box.left + 2, top + kTreeBox / 2);
      // LineTo leaves out its end point, so the stroke covers pixels 2 to 6 of the nine and is
      // centred. The vertical stroke below turns the minus into a plus for a closed node.
      dc.LineTo(box.right - 2, top + kTreeBox / 2);
      if (!node.expanded) {
        dc.MoveTo(box.left + kTreeBox / 2, box.top + 2);
        dc.LineTo(box.left + kTreeBox / 2, box.bottom - 2);
      }
      dc.SelectObject(old);
    }
    // Room for the box is kept even when there are no children, so texts of the same depth line
    // up.
    RECT text{left + kTreeBox + 4, y, inner.right, y + height};
    const SIZE extent = platform::ui::MeasureText(Font(), node.text);
    if (index == selected_) {
      RECT bar{text.left - 1, y + 1, std::min<LONG>(inner.right, text.left + extent.cx + 3), y + height - 1};
      dc.FillSolidRect(&bar, GetSysColor(COLOR_HIGHLIGHT));
      dc.SetTextColor(GetSysColor(COLOR_HIGHLIGHTTEXT));
    } else {
      dc.SetTextColor(PaintTextColor());
    }
    text.left += 1;
    dc.DrawText(node.text, &text, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    y += height;
  }
  dc.RestoreDC(-1);
}

// ---- ShortcutBarField ----------------------------------------------------------------------------

ShortcutBarField::ShortcutBarField() : Constituent(ConstituentKind::ShortcutBar, kColorButtonFace, kColorButtonText) {}

// Unlike tree nodes, bars cannot share an empty key. Each bar is allocated on its own, so the
// returned pointer stays valid while more bars are added.
ShortcutBarItem* ShortcutBarField::AddBar(const std::wstring& key, const std::wstring& caption, const std::wstring& iconKey) {
  if (FindBar(key) != nullptr) return nullptr;
  auto bar = std::make_unique<ShortcutBarItem>();
  bar->key = key;
  bar->caption = caption;
  bar->iconKey = iconKey;
  bars_.push_back(std::move(bar));
  // The first bar added becomes the open one.
  if (open_ < 0) open_ = 0;
  Layout();
  return bars_.back().get();
}

// Counts from 1: index 1 is bars_[0], while 0 and anything above Count() give null.
ShortcutBarItem* ShortcutBarField::Bar(int index1) {
  return index1 >= 1 && index1 <= Count() ? bars_[static_cast<std::size_t>(index1 - 1)].get() : nullptr;
}

ShortcutBarItem* ShortcutBarField::FindBar(const std::wstring& key) {
  for (auto& bar : bars_)
    if (bar->key == key) return bar.get();
  return nullptr;
}

// The bar must belong to this field and the field must already have a window, since the hosted
// window has to be its child.
bool ShortcutBarField::SetHosted(ShortcutBarItem* bar, HWND window) {
  if (bar == nullptr || FindBar(bar->key) != bar || window == nullptr || m_hWnd == nullptr) return false;
  if (::GetParent(window) != m_hWnd) {
    // Only a constituent can move into the bar; another window must be made in it.
    Constituent* hosted = ConstituentFromWindow(window);
    if (hosted == nullptr || !hosted->SetContainer(m_hWnd)) return false;
    // The handle is read again after the move instead of assuming that the constituent kept its
    // window.
    window = hosted->GetSafeHwnd();
  }
  bar->hosted = window;
  Layout();
  return true;
}

ShortcutBarItem* ShortcutBarField::OpenBar() { return open_ >= 0 ? bars_[static_cast<std::size_t>(open_)].get() : nullptr; }

// A bar that is not in the list leaves the open one unchanged. BarClick is raised by ClickBar, not
// here.
void ShortcutBarField::SetOpenBar(ShortcutBarItem* bar) {
  for (std::size_t i = 0; i < bars_.size(); ++i)
    if (bars_[i].get() == bar) open_ = static_cast<int>(i);
  Layout();
}

// Records just the key and the path, without reading the picture. The error_code form keeps a
// failing file system query from throwing; it then counts as no file.
bool ShortcutBarField::AddIcon(const std::wstring& path, const std::wstring& key) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(platform::NativeFsPath(path), error)) return false;
  icons_.emplace_back(key, path);
  return true;
}

bool ShortcutBarField::HasIcon(const std::wstring& key) const {
  return std::any_of(icons_.begin(), icons_.end(), [&](const auto& icon) { return icon.first == key; });
}

// While this is off, Layout returns at once and Paint fills only the background, so many bars can
// be added without moving windows each time. Turning it on does the layout that was put off.
void ShortcutBarField::SetRedraw(bool redraw) {
  redraw_ = redraw;
  Layout();
}

bool ShortcutBarField::ClickBar(ShortcutBarItem* bar) {
  if (bar == nullptr || FindBar(bar->key) != bar || !Enabled()) return false;
  SetOpenBar(bar);
  if (BarClick) BarClick(*bar);
  return true;
}

int ShortcutBarField::HeaderHeight() const { return static_cast<int>(platform::ui::MeasureText(Font(), L"Ag").cy) + 10; }

// Headers up to the open bar stack from the top, later ones from the bottom. With four bars, bar 1
// open, height 20 and a client of 300, they start at 0, 20, 260 and 280.
RECT ShortcutBarField::HeaderRect(int index0, const RECT& client) const {
  const int h = HeaderHeight();
  const int open = std::max(open_, 0);
  if (index0 <= open) return RECT{client.left, client.top + index0 * h, client.right, client.top + (index0 + 1) * h};
  const int fromBottom = Count() - index0;
  return RECT{client.left, client.bottom - fromBottom * h, client.right, client.bottom - (fromBottom - 1) * h};
}

void ShortcutBarField::Layout() {
  if (m_hWnd == nullptr || !redraw_) return;
  RECT client;
  GetClientRect(&client);
  for (int i = 0; i < Count(); ++i) {
    HWND hosted = bars_[static_cast<std::size_t>(i)]->hosted;
    // Only the handle is kept, so the window may have been destroyed since it was hosted.
    if (hosted == nullptr || !::IsWindow(hosted)) continue;
    if (i != open_) {
      ::ShowWindow(hosted, SW_HIDE);
      continue;
    }
    const RECT above = HeaderRect(i, client);
    // Height of the headers under the open bar. In a client of 300 with four bars of 20 and bar 1
    // open this is 40, which leaves the window 300 - 40 - 40 = 220 pixels from y = 40.
    const int below = (Count() - 1 - i) * HeaderHeight();
    ::MoveWindow(hosted, client.left, above.bottom, client.Width(), std::max<int>(0, client.bottom - below - above.bottom), TRUE);
    ::ShowWindow(hosted, SW_SHOW);
  }
  Repaint();
}

LRESULT ShortcutBarField::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  const LRESULT result = Constituent::WindowProc(message, wParam, lParam);
  // Done after the base class has handled the message, so the hosted window follows the new size.
  if (message == WM_SIZE) Layout();
  return result;
}

void ShortcutBarField::OnMouseDown(POINT at, short) {
  RECT client;
  GetClientRect(&client);
  for (int i = 0; i < Count(); ++i) {
    const RECT header = HeaderRect(i, client);
    if (at.y >= header.top && at.y < header.bottom) {
      ClickBar(bars_[static_cast<std::size_t>(i)].get());
      // Leaves at once, because a BarClick handler may have changed the bars or which one is open.
      return;
    }
  }
}

void ShortcutBarField::Paint(CDC& dc, const RECT& client) {
  FillBackground(dc, client);
  if (!redraw_) return;
  for (int i = 0; i < Count(); ++i) {
    const RECT header = HeaderRect(i, client);
    const bool open = i == open_;
    dc.FillSolidRect(&header, open ? RGB(205, 220, 240) : RGB(225, 225, 225));
    CBrush edge(RGB(160, 160, 160));
    dc.FrameRect(&header, &edge);
    RECT text = Inset(header, 6, 0);
    dc.SetTextColor(PaintTextColor());
    dc.DrawText(bars_[static_cast<std::size_t>(i)]->caption, &text, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
  }
}

}  // namespace controls
