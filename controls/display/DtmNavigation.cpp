/*
 * Builds a shortcut bar of menu trees from a configuration section and turns picks in those trees
 * into LoadDialog events. Init has to come before Load, because the build takes its localised
 * texts, its includeIf results and its icon folder from the DTM object. LoadSection then makes one
 * tree and one bar for each menuGroup, and a menuItem's action ends up in its node's tag, which
 * marks the node as launchable. Clicks on nodes and bars meet in NavigationSelected, while
 * ActivateMenu only selects a node and opens its bar. Nearly every step runs in its own error
 * trap, so a bad item or group is logged and its siblings are still built.
 */
#include "controls/display/DtmNavigation.h"

#include "controls/common/DataControlBase.h"
#include "controls/common/ErrorTrap.h"
#include "controls/common/StdFont.h"
#include "controls/library/ControlClasses.h"
#include "platform/xml/node_object.h"

namespace controls {

using DtmControls::RuntimeError;
using DtmControls::Variant;

// The tree and bar collections' own errors.
inline constexpr LONG kNavErrIndexOutOfBounds = 35600;
inline constexpr LONG kNavErrKeyNotUnique = 35602;
inline constexpr LONG kNavErrInvalidKey = 35603;
inline constexpr LONG kNavErrAlreadyLoaded = 360;

// The bar's size as the control's form places it: 6165 x 15478 HIMETRIC.
inline constexpr RECT kNavigationBarDesignRect{0, 0, 233, 585};

namespace {

// The text of a required attribute. A node that is no element has no
// attributes, and a missing attribute has no text: both are the runtime's
// "object not set".
std::wstring NavigationAttribute(const xml::Node& node, std::wstring_view name) {
  // The null test comes first because nodeType is asked of the node itself; text and comment nodes
  // end here too.
  if (node.isNull() || node.nodeType() != xml::NodeType::Element)
    throw RuntimeError(DtmControls::kErrObjectNotSet);
  std::optional<std::wstring> value = node.getAttribute(name);
  if (!value) throw RuntimeError(DtmControls::kErrObjectNotSet);
  return *value;
}

// A tree or bar key: the tree finds nodes by key only, so a node without one
// could not take children or be activated.
const std::wstring& NavigationKey(const std::wstring& key) {
  // Returns the reference it was given, so a key can be checked in the middle of an argument list,
  // as CreateTree and CreateMenu do.
  if (key.empty()) throw RuntimeError(kNavErrInvalidKey, L"Invalid key");
  return key;
}

// A file name that stays in the images folder (no separator, not "." or "..").
bool NavigationIconNameIsPlain(const std::wstring& icon) {
  // For example "news.png" passes, while "sub/news.png" and an empty name are refused. The two dot
  // names need their own tests, as they hold no separator.
  return !icon.empty() && icon != L"." && icon != L".." && icon.find_first_of(L"/\\") == std::wstring::npos;
}

}  // namespace

DtmNavigation::DtmNavigation() : MemberTableControl(DtmControls::CLSID_DtmNavigation, kEventsIID) {}

DtmNavigation::~DtmNavigation() {
  // The trees live inside the bar's window: they go first.
  treeViews_.clear();
  navigationBar_.reset();
}

void DtmNavigation::Initialize() {
  // CreateConstituent hands back the general type, so ownership is released and taken up again
  // under the concrete one. The kind asked for is what makes the static_cast valid: the two must
  // be changed together.
  navigationBar_.reset(static_cast<ShortcutBarField*>(
      CreateConstituent(ConstituentKind::ShortcutBar, Window(), kNavigationBarDesignRect, 1, L"NavigationBar")
          .release()));
  if (!navigationBar_) throw RuntimeError(DtmControls::kErrInternal, L"The navigation bar cannot be made");
  // The bar's settings on the control's form: bold Tahoma 8.25 pt, button
  // face, black headers, and no drawing until the menu is built.
  DtmControls::FontDescription font;
  font.name = L"Tahoma";
  font.weight = 700;
  const LOGFONTW logFont = DtmControls::ToLogFont(font);
  // If the font cannot be made, the bar keeps the font it has. barFont_ is a member because the
  // bar goes on using the font after this method returns.
  if (barFont_.CreateFontIndirect(&logFont)) navigationBar_->SetFont(barFont_);
  navigationBar_->SetBackColor(kColorButtonFace);
  navigationBar_->SetForeColor(0);
  // BuildMenuTree turns drawing on again as its last step, so the bars do not appear one by one
  // during the build.
  navigationBar_->SetRedraw(false);
  // The handler holds a bare this; that works because the control owns the bar and destroys it in
  // its own destructor.
  navigationBar_->BarClick = [this](ShortcutBarItem& bar) { NavigationBarBarClick(bar); };
}

// Drops the references to outside objects but leaves the windows to the destructor. A click that
// still arrives finds no container and does nothing.
void DtmNavigation::Terminate() {
  section_ = xml::Node();
  container_ = nullptr;
  dtm_ = nullptr;
  logger_ = DtmControls::Logger();
}

void DtmNavigation::Resize() {
  // The bar exists only after Initialize, so an earlier size change has nothing to lay out.
  if (!navigationBar_) return;
  navigationBar_->SetHeight(ScaleHeight());
  navigationBar_->SetWidth(ScaleWidth());
}

void DtmNavigation::ReadProperties(DtmControls::PropertyBag& bag) {
  const SHORT align = bag.ReadProperty(L"Align", Variant::Integer(0)).ToInteger();
  // The alignment is held by the bar alone, so without a bar the value read is dropped and
  // WriteProperties stores 0.
  if (navigationBar_) navigationBar_->SetAlign(align);
}

void DtmNavigation::WriteProperties(DtmControls::PropertyBag& bag) {
  bag.WriteProperty(L"Align", Variant::Integer(navigationBar_ ? navigationBar_->Align() : 0));
}

TreeField* DtmNavigation::TreeView(int j) const {
  // Looked up with find, since operator[] would add an empty entry for an unknown number and
  // BuildGroup would then take that number as already loaded.
  const auto found = treeViews_.find(j);
  return found == treeViews_.end() ? nullptr : found->second.get();
}

TreeField* DtmNavigation::HostedTree(const ShortcutBarItem& bar) const {
  // A bar knows its tree only by window handle, so the trees are searched for that handle. The
  // null test on bar.hosted keeps an empty bar from matching a tree that has no window.
  for (const auto& [number, tree] : treeViews_)
    if (tree && bar.hosted != nullptr && tree->GetSafeHwnd() == bar.hosted) return tree.get();
  return nullptr;
}

std::wstring DtmNavigation::IconPath(const std::wstring& dataFolder, const std::wstring& icon) {
  return dataFolder + L"\\\\images\\\\" + icon;
}

// ---- IDtmNavigation --------------------------------------------------------------------------

HRESULT DtmNavigation::get_Name(BSTR* name) {
  // The name is a constant empty string and put_Name ignores what it is given. Detach passes the
  // string to the caller, who frees it.
  if (name == nullptr) return E_POINTER;
  *name = com::Bstr(L"").Detach();
  return S_OK;
}

HRESULT DtmNavigation::put_Name(BSTR) { return S_OK; }

HRESULT DtmNavigation::Init(IGenericDtm* genericDtm, IDtmContainerControl* container) {
  return DtmControls::ReturnErrors([&] { InitControl(genericDtm, container); });
}

void DtmNavigation::InitControl(IGenericDtm* genericDtm, IDtmContainerControl* container) {
  // The references and the logger are set before the null check, so the logger is already in place
  // when a missing DTM object is reported. The data folder is fetched once here and kept for the
  // icon paths of the build.
  dtm_ = genericDtm;
  container_ = container;
  logger_ = DtmControls::Log::CreateLogger(genericDtm, L"DtmNavigation");
  if (!dtm_) throw RuntimeError(DtmControls::kErrObjectNotSet);
  com::Bstr path;
  DtmControls::RaiseIfFailed(dtm_->GetAppDataPath(path.Out()));
  appDataPath_ = path.str();
}

HRESULT DtmNavigation::Load(IDispatch* navigationNode) {
  // A null argument is not refused here: it gives a null section, which BuildMenuTree raises and
  // logs as "object not set". An object that is no DOM node is a type mismatch and does not reach
  // the build.
  return DtmControls::ReturnErrors([&] {
    xml::Node section;
    if (navigationNode != nullptr) {
      com::ComPtr<IXMLDOMNode> dom;
      if (FAILED(navigationNode->QueryInterface(uuidof<IXMLDOMNode>(), dom.OutVoid())))
        throw RuntimeError(DtmControls::kErrTypeMismatch);
      section = dom->Handle();
    }
    LoadSection(section);
  });
}

HRESULT DtmNavigation::ActivateMenu(BSTR tabname, VARIANT_BOOL* found) {
  // The result is set to false before the search, so the caller reads a defined value even when an
  // error is returned.
  if (found == nullptr) return E_POINTER;
  *found = VARIANT_FALSE;
  return DtmControls::ReturnErrors(
      [&] { *found = ActivateMenuByName(com::BstrToWString(tabname)) ? VARIANT_TRUE : VARIANT_FALSE; });
}

HRESULT DtmNavigation::Uninitialize() {
  // Only the container is let go; the DTM object, the trees and the bar stay. From then on node
  // and bar clicks return at once, while ActivateMenu can still select nodes.
  container_ = nullptr;
  return S_OK;
}

// ---- building ----------------------------------------------------------------------------------

void DtmNavigation::LoadSection(const xml::Node& section) {
  section_ = section;
  BuildMenuTree();
}

void DtmNavigation::BuildMenuTree() {
  DtmControls::TrapErrorsOn(logger_, L"Naviation Control BuildMenuTree", [&] {
    if (section_.isNull()) throw RuntimeError(DtmControls::kErrObjectNotSet);
    // Only the menuGroup elements matched from the section count, so j follows their order from 1.
    // A group that fails still uses up its number.
    const xml::NodeList groups = section_.selectNodes(L"menuGroup");
    SHORT j = 1;
    for (const xml::Node& group : groups) {
      BuildMenu(group, j);
      // The group count is 16 bits wide.
      if (j == SHRT_MAX) throw RuntimeError(DtmControls::kErrOverflow);
      ++j;
    }
    // Bars are numbered from 1, and this is the first bar that was really added, which need not
    // belong to group 1. A section that yields no bar at all ends here as an error, before drawing
    // is turned on.
    ShortcutBarItem* first = navigationBar_ ? navigationBar_->Bar(1) : nullptr;
    if (first == nullptr) throw RuntimeError(kNavErrIndexOutOfBounds, L"Index out of bounds");
    navigationBar_->SetOpenBar(first);
    RedrawBar();
  });
}

void DtmNavigation::BuildMenu(const xml::Node& menugroupNode, SHORT j) {
  // The trap sits around a single group, so an error in group 2 is logged and BuildMenuTree goes
  // on with group 3.
  DtmControls::TrapErrorsOn(logger_, L"Naviation Control BuildMenu", [&] { BuildGroup(menugroupNode, j); });
}

void DtmNavigation::BuildGroup(const xml::Node& group, SHORT j) {
  // The attributes and the key are checked before any window is made, so a group with a missing
  // attribute leaves neither a tree nor a bar behind.
  const std::wstring label = GetLocalized(NavigationAttribute(group, L"label"));
  const std::wstring name = NavigationAttribute(group, L"name");
  NavigationAttribute(group, L"treename");  // required, not used
  const std::wstring icon = NavigationAttribute(group, L"icon");
  const std::wstring iconPath = IconPath(appDataPath_, icon);
  if (!navigationBar_) throw RuntimeError(DtmControls::kErrObjectNotSet);
  NavigationKey(name);

  // Tree view j of the control array, hidden until its menu is filled.
  if (treeViews_.contains(j)) throw RuntimeError(kNavErrAlreadyLoaded, L"Object already loaded");
  // The window id is 100 plus the group number, so group 3 gets 103, clear of the bar's id 1. A
  // number can be built only once: a second build with the same j raises "already loaded" and
  // keeps the first tree.
  std::unique_ptr<Constituent> made =
      CreateConstituent(ConstituentKind::Tree, Window(), RECT{0, 0, 10, 10}, static_cast<UINT>(100 + j), L"TreeViews");
  if (!made) throw RuntimeError(DtmControls::kErrInternal, L"The tree view cannot be made");
  // The map takes ownership at once. The reference stays good when more groups are added, because
  // the map holds a pointer and the tree itself does not move.
  TreeField& tree = *treeViews_.emplace(j, static_cast<TreeField*>(made.release())).first->second;
  tree.SetVisible(false);
  tree.MoveTwips(0, 0, navigationBar_->Width(), navigationBar_->Height());
  tree.NodeClick = [this](TreeNode& node) { TreeViewsNodeClick(node); };

  // The icon names come from the configuration: only a file in the images
  // folder is registered, never a path that leads out of it.
  if (NavigationIconNameIsPlain(icon)) navigationBar_->AddIcon(iconPath, name);

  // The group's name serves three times: as the bar's key, as the key its icon was registered
  // under and, in CreateTree, as the key of the root node.
  ShortcutBarItem* bar = navigationBar_->AddBar(name, label, name);
  if (bar == nullptr) throw RuntimeError(kNavErrKeyNotUnique, L"Key is not unique in collection");
  // Hosting records the tree's window handle in the bar, and HostedTree later relies on that to
  // get from a bar back to its tree.
  if (!navigationBar_->SetHosted(bar, tree.GetSafeHwnd()))
    throw RuntimeError(DtmControls::kErrInternal, L"The tree view cannot be placed in its bar");

  // CreateTree traps its own errors, so the tree is shown with whatever nodes were added before a
  // failure.
  CreateTree(tree, group.childNodes(), name, label);
  tree.SetVisible(true);
}

void DtmNavigation::CreateTree(TreeField& tree, const xml::NodeList& children, const std::wstring& key,
                               const std::wstring& text) {
  DtmControls::TrapErrorsOn(logger_, L"NavigationControl CreateTree", [&] {
    // The root has no parent, hence the empty first argument. It gets no tag here, so it is a
    // heading and not something to launch.
    if (tree.AddNode(L"", TreeRelation::Last, NavigationKey(key), text) == nullptr)
      throw RuntimeError(kNavErrKeyNotUnique, L"Key is not unique in collection");
    for (const xml::Node& child : children) CreateMenu(tree, child, key);
    // Expanded only after the children are in, and looked up by key again rather than held across
    // their insertion.
    tree.SetExpanded(tree.FindNode(key), true);
  });
}

bool DtmNavigation::Excluded(const xml::Node& node) {
  // White space or a comment between menu elements can arrive here as a child node. It raises,
  // CreateMenu's trap logs it, and the loop goes on with the next sibling.
  if (node.nodeType() != xml::NodeType::Element) throw RuntimeError(DtmControls::kErrObjectNotSet);
  const std::optional<std::wstring> includeIf = node.getAttribute(L"includeIf");
  // Without the attribute the node is included, and no DTM object is needed to decide that.
  if (!includeIf) return false;
  const std::wstring expression = TrimBlanks(*includeIf);
  if (!dtm_) throw RuntimeError(DtmControls::kErrObjectNotSet);
  // Evaluated even when blank; only a non-blank expression that is False excludes.
  VARIANT_BOOL result = VARIANT_FALSE;
  DtmControls::RaiseIfFailed(dtm_->EvaluateExpression(com::Bstr(expression).get(), &result));
  // A non-blank expression that gives False returns true here, which drops the node. With
  // includeIf="  " the expression is empty, so the node stays whatever the result was.
  return !expression.empty() && result == VARIANT_FALSE;
}

void DtmNavigation::CreateMenu(TreeField& tree, const xml::Node& node, const std::wstring& parentKey) {
  DtmControls::TrapErrorsOn(logger_, L"NavigationControl CreateMenu", [&] {
    // Leaving here skips the whole subtree, as the children are visited only further down.
    if (Excluded(node)) return;
    const std::wstring label = GetLocalized(NavigationAttribute(node, L"label"));
    const std::wstring name = NavigationAttribute(node, L"name");
    // The parent must already be in the tree under parentKey, which holds because the recursion
    // adds a node before its children. A key may occur once in a tree, so an item cannot reuse its
    // group's name either.
    TreeNode* added = tree.AddNode(parentKey, TreeRelation::Child, NavigationKey(name), label);
    if (added == nullptr) throw RuntimeError(kNavErrKeyNotUnique, L"Key is not unique in collection");
    added->tag.clear();
    // Elements with other names keep an empty tag and act as folders. A menuItem without an action
    // raises after its node was added: the node stays, not launchable, and its children are not
    // built.
    if (node.nodeName() == L"menuItem") added->tag = NavigationAttribute(node, L"action");
    for (const xml::Node& child : node.childNodes()) CreateMenu(tree, child, name);
    // Children were added since: the node is found again.
    tree.SetExpanded(tree.FindNode(name), true);
  });
}

std::wstring DtmNavigation::GetLocalized(const std::wstring& key) {
  // Without a DTM object the key itself is the text. If the lookup fails, the error is logged and
  // the text is empty, so the item is still built, with a blank label.
  if (!dtm_) return key;
  std::wstring text;
  DtmControls::TrapErrorsOn(logger_, L"Naviation Control GetLocalizedFailed", [&] {
    com::Bstr localized;
    DtmControls::RaiseIfFailed(dtm_->GetString(com::Bstr(key).get(), localized.Out()));
    text = localized.str();
  });
  return text;
}

// ---- selection ---------------------------------------------------------------------------------

void DtmNavigation::RedrawBar() {
  if (navigationBar_) navigationBar_->SetRedraw(true);
}

void DtmNavigation::NavigationSelected(const std::wstring& strKey) {
  DtmControls::TrapErrorsOn(logger_, L"Naviation Control NavigationSelected", [&] {
    logger_.Info(L"Launching " + strKey);
    // The event carries one argument, the node's key, which is the name attribute from the
    // configuration and not the localised label.
    std::vector<com::Variant> args{com::Variant::Str(strKey)};
    RaiseEvent(kLoadDialogDispId, args);
    RedrawBar();
  });
}

void DtmNavigation::TreeViewsNodeClick(TreeNode& node) {
  DtmControls::TrapErrorsOn(logger_, L"TreeViews_NodeClick", [&] {
    // Folders and the root have empty tags, so clicking them launches nothing.
    if (!container_ || node.tag.empty()) return;
    // The key is copied first, so the string passed on does not depend on the node while the
    // container handles the event.
    const std::wstring key = node.key;
    NavigationSelected(key);
  });
}

void DtmNavigation::NavigationBarBarClick(ShortcutBarItem& bar) {
  DtmControls::TrapErrorsOn(logger_, L"Naviation Control NavigationBar_BarClick", [&] {
    if (!container_) return;
    // Opening a bar also launches: the first launchable item of its tree is selected and raised as
    // if it had been clicked.
    TreeField* tree = HostedTree(bar);
    if (tree == nullptr) throw RuntimeError(DtmControls::kErrObjectNotSet);
    ActivateGroup(*tree);
    RedrawBar();
  });
}

void DtmNavigation::ActivateGroup(TreeField& tree) {
  DtmControls::TrapErrorsOn(logger_, L"Naviation Control ActivateGroup", [&] { ActivateFirst(tree); });
}

void DtmNavigation::ActivateFirst(TreeField& tree) {
  DtmControls::TrapErrorsOn(logger_, L"NavigationControl ActivateFirst", [&] {
    // Root first, then the items in depth-first pre-order: the order of addition.
    for (int index = 0; index < tree.NodeCount(); ++index) {
      const TreeNode* node = tree.Node(index);
      if (node->tag.empty()) continue;
      const std::wstring key = node->key;
      tree.SelectNode(node);
      NavigationSelected(key);
      return;
    }
  });
}

bool DtmNavigation::ActivateMenuByName(const std::wstring& tabname) {
  bool found = false;
  DtmControls::TrapErrorsOn(logger_, L"Naviation Control IDtmNavigation_ActivateMenu", [&] {
    if (!navigationBar_) throw RuntimeError(DtmControls::kErrObjectNotSet);
    const int count = navigationBar_->Count();
    // The bars are searched in order and the first match wins. SelectInTree traps its own errors,
    // so a bar without a tree counts as "not found" and the search moves on.
    for (int i = 1; i <= count && !found; ++i) found = SelectInTree(*navigationBar_->Bar(i), tabname);
  });
  return found;
}

bool DtmNavigation::SelectInTree(ShortcutBarItem& bar, const std::wstring& tabname) {
  bool found = false;
  DtmControls::TrapErrorsOn(logger_, L"ActivateMenu", [&] {
    TreeField* tree = HostedTree(bar);
    if (tree == nullptr) throw RuntimeError(DtmControls::kErrObjectNotSet);
    for (int index = 0; index < tree->NodeCount(); ++index) {
      const TreeNode* node = tree->Node(index);
      // Tags are not looked at, so a folder or the group's root can be selected as well.
      if (node->key != tabname) continue;
      tree->SelectNode(node);
      bar.flag = true;
      navigationBar_->SetOpenBar(&bar);
      RedrawBar();
      // Set last, so an error while selecting or opening is logged and the result remains false.
      found = true;
      return;
    }
  });
  return found;
}

// ---- the default automation interface ----------------------------------------------------------

const DtmControls::MemberTable<DtmNavigation>& DtmNavigation::Table() {
  using C = DtmNavigation;
  using V = Variant;
  // Built on the first call and then shared by every instance, which is why the members take the
  // control as an argument instead of capturing it.
  static const DtmControls::MemberTable<C> table = [] {
    DtmControls::MemberTable<C> t;
    auto nodeOf = [](const V& value) {
      com::ComPtr<IDispatch> dispatch = DataControlDispatchOf(value);
      // A value that holds no object becomes a null node, so the error is raised and logged by the
      // build and not here.
      if (!dispatch) return xml::Node();
      com::ComPtr<IXMLDOMNode> dom;
      if (FAILED(dispatch->QueryInterface(uuidof<IXMLDOMNode>(), dom.OutVoid())))
        throw RuntimeError(DtmControls::kErrTypeMismatch);
      return dom->Handle();
    };
    auto arguments = [](const std::vector<V>& a, std::size_t count) {
      // The count must match exactly; the members below index the arguments without a further
      // check.
      if (a.size() != count) throw RuntimeError(DtmControls::kErrInvalidProcedureCall);
    };
    t.Property(L"IDtmNavigation_Name", [](C&) { return V::Text(L""); }, [](C&, const V&) {})
        .Method(L"IDtmNavigation_Load",
                [nodeOf, arguments](C& c, std::vector<V>& a) {
                  arguments(a, 1);
                  c.LoadSection(nodeOf(a[0]));
                  return V();
                })
        .Method(L"IDtmNavigation_ActivateMenu",
                [arguments](C& c, std::vector<V>& a) {
                  arguments(a, 1);
                  return V::Boolean(c.ActivateMenuByName(a[0].ToText()));
                })
        .Method(L"BuildMenu",
                [nodeOf, arguments](C& c, std::vector<V>& a) {
                  arguments(a, 2);
                  // The caller picks the group number here, and it must be one that has no tree
                  // yet.
                  c.BuildMenu(nodeOf(a[0]), a[1].ToInteger());
                  return V();
                })
        .Method(L"NavigationSelected", [arguments](C& c, std::vector<V>& a) {
          arguments(a, 1);
          c.NavigationSelected(a[0].ToText());
          return V();
        });
    return t;
  }();
  return table;
}

}  // namespace controls
