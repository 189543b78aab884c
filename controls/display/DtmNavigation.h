// DtmNavigation: the navigation menu of the navigation containers. The
// container hands it the navigation section of the configuration; every
// `menuGroup` element of that section becomes one bar of a shortcut bar, and
// each bar hosts a tree of the group's menu items. Picking a launchable item
// (a `menuItem` with an `action`) raises LoadDialog with the item's name; the
// container answers by opening that use case. ActivateMenu shows where the
// user is: it selects the node of a name and opens its bar, raising nothing.
//
// The control talks to its container only through IDtmNavigation and
// LoadDialog, to the DTM object only through IGenericDtm (strings,
// expressions, the data folder, logging). Errors inside the build and the
// clicks are trapped and logged under the logger name "DtmNavigation".
//
// Home thread: the user-interface thread of the dialog that hosts it.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "controls/common/ConstituentKinds.h"
#include "controls/common/Logger.h"
#include "controls/common/MemberTable.h"
#include "controls/common/RuntimeVariant.h"
#include "controls/common/UserControl.h"
#include "interfaces/DtmContainerControl.h"
#include "interfaces/DtmControls.h"
#include "interfaces/DtmNavigationEvents.h"
#include "interfaces/GenericDtm.h"
#include "platform/xml/dom.h"

namespace controls {

class DtmNavigation : public DtmControls::MemberTableControl<DtmNavigation, IDtmNavigation> {
 public:
  // The event interface and its one event, LoadDialog.
  static constexpr IID kEventsIID = DIID_DtmNavigationEvents;
  static constexpr DISPID kLoadDialogDispId = DISPID_DtmNavigationLoadDialog;

  DtmNavigation();

  ShortcutBarField* NavigationBar() const { return navigationBar_.get(); }
  // Tree view j of the control array (1-based, in the order of the groups);
  // null for a number whose group was not built.
  TreeField* TreeView(int j) const;
  // The tree a bar hosts (null when it hosts none).
  TreeField* HostedTree(const ShortcutBarItem& bar) const;
  const std::wstring& AppDataPath() const { return appDataPath_; }
  bool HoldsContainer() const { return static_cast<bool>(container_); }

  // The operations of the default automation interface.
  // Builds group j from a `menuGroup` element; errors are logged.
  void BuildMenu(const xml::Node& menugroupNode, SHORT j);
  // Logs the launch, raises LoadDialog(strKey) and redraws the bar; errors are logged.
  void NavigationSelected(const std::wstring& strKey);
  // Selects the node whose key is tabname (exact letter case) and opens its bar.
  bool ActivateMenuByName(const std::wstring& tabname);
  // Keeps the section and builds the menu from it (Load without the COM surface).
  void LoadSection(const xml::Node& section);

  // The pieces of a group's icon path: the data folder, the literal
  // "\\images\\" and the icon's file name.
  static std::wstring IconPath(const std::wstring& dataFolder, const std::wstring& icon);

  static const DtmControls::MemberTable<DtmNavigation>& Table();

  // IDtmNavigation (its Load beside the persistence interfaces' Load)
  using DtmControls::UserControlObject<IDtmNavigation>::Load;
  HRESULT get_Name(BSTR* name) override;
  HRESULT put_Name(BSTR name) override;
  HRESULT Init(IGenericDtm* genericDtm, IDtmContainerControl* container) override;
  HRESULT Load(IDispatch* navigationNode) override;
  HRESULT ActivateMenu(BSTR tabname, VARIANT_BOOL* found) override;
  HRESULT Uninitialize() override;

 protected:
  ~DtmNavigation() override;
  void Initialize() override;
  void ReadProperties(DtmControls::PropertyBag& bag) override;
  void WriteProperties(DtmControls::PropertyBag& bag) override;
  void Resize() override;
  void Terminate() override;

 private:
  void InitControl(IGenericDtm* genericDtm, IDtmContainerControl* container);
  void BuildMenuTree();
  void BuildGroup(const xml::Node& menugroupNode, SHORT j);
  void CreateTree(TreeField& tree, const xml::NodeList& children, const std::wstring& key, const std::wstring& text);
  void CreateMenu(TreeField& tree, const xml::Node& node, const std::wstring& parentKey);
  bool Excluded(const xml::Node& node);
  std::wstring GetLocalized(const std::wstring& key);
  void TreeViewsNodeClick(TreeNode& node);
  void NavigationBarBarClick(ShortcutBarItem& bar);
  void ActivateGroup(TreeField& tree);
  void ActivateFirst(TreeField& tree);
  bool SelectInTree(ShortcutBarItem& bar, const std::wstring& tabname);
  void RedrawBar();

  com::ComPtr<IGenericDtm> dtm_;
  com::ComPtr<IDtmContainerControl> container_;
  xml::Node section_;
  DtmControls::Logger logger_;
  std::wstring appDataPath_;
  std::unique_ptr<ShortcutBarField> navigationBar_;
  // The control array of tree views by number; the template (0) is not shown.
  std::map<int, std::unique_ptr<TreeField>> treeViews_;
  CFont barFont_;
};

}  // namespace controls
