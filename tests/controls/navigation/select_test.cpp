// The navigation tree's selection: node and bar clicks raise LoadDialog with
// the item's name, ActivateMenu selects without raising, Uninitialize stops
// the clicks; the default automation interface's members.
#include "controls/common/DataControlBase.h"
#include "tests/controls/navigation/navigation_fixture.h"

namespace navigation_test {
namespace {

using controls::DtmNavigation;

// One node click and the event expected from it. The key serves both to find the node and to check
// the selection afterwards.
struct ClickCase {
  const wchar_t* key;        // the node clicked
  const wchar_t* raised;     // LoadDialog's key, null for none
};

TEST_F(NavigationTest, ClickOnALaunchableItemRaisesLoadDialogWithItsName) {
  auto nav = Loaded(kThreeGroupMenu);
  // Load numbers the groups from 1 in document order, so 1 is Device and 2 is Diagnostics.
  controls::TreeField& device = *nav->TreeView(1);
  controls::TreeField& diag = *nav->TreeView(2);
  const std::vector<std::pair<controls::TreeField*, ClickCase>> cases = {
      {&device, {L"Device", nullptr}},        // a group's root
      {&diag, {L"AlertFolder", nullptr}},     // an element without action
      {&device, {L"Sensor1", L"Sensor1"}},    // the name, not the action "Tab"
      {&diag, {L"ActiveAlerts", L"ActiveAlerts"}},
  };
  for (const auto& [tree, c] : cases) {
    SCOPED_TRACE(platform::Narrow(c.key));
    // The root node's key is the group's name, which is also the key of its bar. That lets each
    // case open the bar its tree belongs to before clicking in it.
    nav->NavigationBar()->ClickBar(nav->NavigationBar()->FindBar(tree->Node(0)->key));
    // A bar click can launch the group's first item by itself, so the record is emptied here to
    // leave only what the node click raises.
    sink_->loaded.clear();
    ASSERT_TRUE(tree->ClickNode(tree->FindNode(c.key)));
    // Selection follows the click even where nothing is launched, as with the group root and the
    // folder.
    EXPECT_EQ(tree->SelectedNode(), tree->FindNode(c.key));
    if (c.raised) {
      EXPECT_EQ(sink_->loaded, std::vector<std::wstring>{c.raised});
      ASSERT_FALSE(dtm_->InfoLines().empty());
      EXPECT_EQ(dtm_->InfoLines().back(), std::wstring(L"Launching ") + c.raised);
    } else {
      EXPECT_TRUE(sink_->loaded.empty());
    }
  }
  // The same item twice: two events.
  sink_->loaded.clear();
  // Clicking the node that is already selected must launch again; the control may not swallow a
  // repeated click as "no change".
  diag.ClickNode(diag.FindNode(L"Trend"));
  diag.ClickNode(diag.FindNode(L"Trend"));
  EXPECT_EQ(sink_->loaded, (std::vector<std::wstring>{L"Trend", L"Trend"}));
  // The sink files under `others` each event with a different id or an argument count other than
  // one, so an empty list means LoadDialog was the only event and was well formed.
  EXPECT_TRUE(sink_->others.empty());
  EXPECT_TRUE(dtm_->ErrorLines().empty());
}

TEST_F(NavigationTest, BarClickLaunchesTheFirstLaunchableItemOfItsGroupInPreOrder) {
  auto nav = Loaded(LR"(<s>
    <menuGroup label="a" name="A" treename="t" icon="a.png"><menuItem label="x" name="Home" action="Tab"/></menuGroup>
    <menuGroup label="b" name="B" treename="t" icon="b.png">
      <folder label="f" name="Folder">
        <folder label="g" name="Inner"><menuItem label="d" name="Deep" action="Tab"/></folder>
      </folder>
      <menuItem label="l" name="Later" action="Tab"/>
    </menuGroup>
    <menuGroup label="c" name="C" treename="t" icon="c.png"><folder label="e" name="Empty"/></menuGroup>
  </s>)");
  controls::ShortcutBarField& bar = *nav->NavigationBar();
  // Group B lists Folder > Inner > Deep before Later. Pre-order goes down the first branch and
  // meets Deep first; a search level by level would have found Later, which is nearer the root.
  ASSERT_TRUE(bar.ClickBar(bar.Bar(2)));
  EXPECT_EQ(sink_->loaded, std::vector<std::wstring>{L"Deep"});
  EXPECT_EQ(bar.OpenBar(), bar.Bar(2));
  EXPECT_EQ(nav->TreeView(2)->SelectedNode(), nav->TreeView(2)->FindNode(L"Deep"));
  // Group C holds a single folder without an action, so the bar opens but the record keeps its one
  // earlier entry.
  ASSERT_TRUE(bar.ClickBar(bar.Bar(3)));
  EXPECT_EQ(sink_->loaded, std::vector<std::wstring>{L"Deep"}) << "a group without a launchable item raises nothing";
  EXPECT_EQ(bar.OpenBar(), bar.Bar(3));
  ASSERT_TRUE(bar.ClickBar(bar.Bar(1)));
  EXPECT_EQ(sink_->loaded, (std::vector<std::wstring>{L"Deep", L"Home"}));
  EXPECT_TRUE(dtm_->ErrorLines().empty());
}

// The cases run on one control in sequence, so a name that is not found expects the bar left open
// by the case before it: "NoSuchScreen" stays on bar 1 because "Sensor2" opened it.
struct ActivateCase {
  const wchar_t* name;
  bool found;
  int bar;  // the bar open afterwards
};

TEST_F(NavigationTest, ActivateMenuSelectsByExactNameAndOpensTheBarWithoutAnEvent) {
  auto nav = Loaded(kThreeGroupMenu);
  controls::ShortcutBarField& bar = *nav->NavigationBar();
  const std::vector<ActivateCase> cases = {
      {L"SensorTrim", true, 3},
      {L"sensortrim", false, 3},  // letter case counts; the open bar stays
      {L"ActiveAlerts", true, 2},
      {L"Device", true, 1},       // a group's name selects its root
      {L"Sensor2", true, 1},
      {L"NoSuchScreen", false, 1},
      {L"", false, 1},
  };
  for (const ActivateCase& c : cases) {
    SCOPED_TRACE(platform::Narrow(c.name));
    // The flag starts as the opposite of the expected answer, so a call that returns S_OK without
    // writing it fails the test.
    VARIANT_BOOL found = c.found ? VARIANT_FALSE : VARIANT_TRUE;
    ASSERT_EQ(nav->ActivateMenu(com::Bstr(c.name).get(), &found), S_OK);
    EXPECT_EQ(found != VARIANT_FALSE, c.found);
    EXPECT_EQ(bar.OpenBar(), bar.Bar(c.bar));
    if (c.found) {
      controls::TreeField& tree = *nav->TreeView(c.bar);
      EXPECT_EQ(tree.SelectedNode(), tree.FindNode(c.name));
      EXPECT_TRUE(bar.Bar(c.bar)->flag);
    }
  }
  EXPECT_TRUE(sink_->loaded.empty());
  EXPECT_TRUE(dtm_->ErrorLines().empty());
}

TEST_F(NavigationTest, AfterUninitializeClicksDoNothingAndActivateMenuStillSelects) {
  auto nav = Loaded(kThreeGroupMenu);
  ASSERT_EQ(nav->Uninitialize(), S_OK);
  controls::TreeField& device = *nav->TreeView(1);
  // Overview and group 2 would both launch something on an initialized control, so the empty
  // record shows that the clicks are cut off and not that there was nothing to launch.
  device.ClickNode(device.FindNode(L"Overview"));
  nav->NavigationBar()->ClickBar(nav->NavigationBar()->Bar(2));
  EXPECT_TRUE(sink_->loaded.empty());
  VARIANT_BOOL found = VARIANT_FALSE;
  // ActivateMenu does not depend on the click handling: it still finds the node and selects it
  // after Uninitialize.
  ASSERT_EQ(nav->ActivateMenu(com::Bstr(L"Trend").get(), &found), S_OK);
  EXPECT_EQ(found, VARIANT_TRUE);
  EXPECT_EQ(nav->TreeView(2)->SelectedNode(), nav->TreeView(2)->FindNode(L"Trend"));
  EXPECT_TRUE(sink_->loaded.empty());
}

TEST_F(NavigationTest, ContainerThatActivatesTheMenuInsideLoadDialogKeepsTheControlWhole) {
  // The container switches its screen inside the event and marks it, as the
  // navigation containers do.
  auto nav = Loaded(kThreeGroupMenu);
  // This runs while ClickBar is still on the stack, so ActivateMenu changes the selection of the
  // same control in the middle of its own click handling.
  sink_->onLoadDialog = [&](const std::wstring& key) {
    VARIANT_BOOL found = VARIANT_FALSE;
    nav->ActivateMenu(com::Bstr(key).get(), &found);
    EXPECT_EQ(found, VARIANT_TRUE);
  };
  controls::TreeField& diag = *nav->TreeView(2);
  nav->NavigationBar()->ClickBar(nav->NavigationBar()->Bar(2));
  // Exactly one entry: ActivateMenu raises no event, so the nested call cannot start the handler
  // again.
  EXPECT_EQ(sink_->loaded, std::vector<std::wstring>{L"ActiveAlerts"});
  EXPECT_EQ(diag.SelectedNode(), diag.FindNode(L"ActiveAlerts"));
  EXPECT_TRUE(dtm_->ErrorLines().empty());
}

// Calls a member of the control's default automation interface by name.
HRESULT CallByName(IDispatch* control, const wchar_t* name, std::vector<com::Variant> args, WORD flags,
                   com::Variant* result) {
  DISPID id = 0;
  const wchar_t* names[] = {name};
  // The interface id parameter is reserved in IDispatch and must be the null GUID, here and in
  // Invoke.
  HRESULT hr = control->GetIDsOfNames(GUID{}, names, 1, 0, &id);
  if (FAILED(hr)) return hr;
  // DISPPARAMS holds arguments last to first, so {group, 7} is passed as {7, group}. The VARIANTs
  // are plain copies of the raw structures; `args` must stay alive until Invoke returns because it
  // owns what they point to.
  std::vector<VARIANT> reversed;
  for (auto it = args.rbegin(); it != args.rend(); ++it) reversed.push_back(it->raw());
  DISPID named = DISPID_PROPERTYPUT;
  DISPPARAMS params{reversed.empty() ? nullptr : reversed.data(), nullptr, static_cast<UINT>(reversed.size()), 0};
  // A property put must name its value argument DISPID_PROPERTYPUT. `named` is declared outside
  // this block because Invoke reads it through the pointer.
  if (flags == DISPATCH_PROPERTYPUT) {
    params.rgdispidNamedArgs = &named;
    params.cNamedArgs = 1;
  }
  return control->Invoke(id, GUID{}, 0, flags, &params, result ? result->Out() : nullptr, nullptr, nullptr);
}

TEST_F(NavigationTest, DefaultInterfaceBuildsSelectsAndLaunchesByName) {
  auto nav = MakeNavigation();
  ASSERT_EQ(nav->Init(dtm_.get(), container_.get()), S_OK);
  com::ComPtr<IDispatch> dispatch;
  ASSERT_EQ(nav->QueryInterface(uuidof<IDispatch>(), dispatch.OutVoid()), S_OK);
  const xml::Node section = Section(kThreeGroupMenu);
  const xml::NodeList groups = section.selectNodes(L"menuGroup");
  // NodeList counts from 0, so item 2 is the third group, Methods.
  auto third = xml::MakeNodeObject(groups.item(2));
  const com::Variant groupArg = com::Variant::Unknown(third.get());
  // The number is the caller's choice here: the tree is then reached as TreeView(7), although the
  // bar holds one group only.
  ASSERT_EQ(CallByName(dispatch.get(), L"BuildMenu", {groupArg, com::Variant::I2(7)}, DISPATCH_METHOD, nullptr),
            S_OK);
  ASSERT_NE(nav->TreeView(7), nullptr) << (dtm_->ErrorLines().empty() ? "" : platform::Narrow(dtm_->ErrorLines()[0]));
  // Node 0 is the group's root and node 1 its first item.
  EXPECT_EQ(nav->TreeView(7)->Node(1)->key, L"SensorTrim");
  EXPECT_EQ(nav->NavigationBar()->Count(), 1);

  com::Variant found;
  ASSERT_EQ(CallByName(dispatch.get(), L"IDtmNavigation_ActivateMenu", {com::Variant::Str(L"SensorTrim")},
                       DISPATCH_METHOD, &found),
            S_OK);
  EXPECT_EQ(found.raw().vt, VT_BOOL);
  EXPECT_EQ(found.raw().boolVal, VARIANT_TRUE);

  // The text goes out in LoadDialog as given; no node named "Anything" exists in the tree.
  ASSERT_EQ(CallByName(dispatch.get(), L"NavigationSelected", {com::Variant::Str(L"Anything")}, DISPATCH_METHOD,
                       nullptr),
            S_OK);
  EXPECT_EQ(sink_->loaded, std::vector<std::wstring>{L"Anything"});

  ASSERT_EQ(CallByName(dispatch.get(), L"IDtmNavigation_Name", {com::Variant::Str(L"N")}, DISPATCH_PROPERTYPUT,
                       nullptr),
            S_OK);
  com::Variant name;
  ASSERT_EQ(CallByName(dispatch.get(), L"IDtmNavigation_Name", {}, DISPATCH_PROPERTYGET, &name), S_OK);
  // The put succeeds, yet the name is not kept: reading it back gives empty text.
  EXPECT_EQ(DtmControls::Variant(name.raw()).ToText(), L"");

  // The same number again: the tree of that number exists already.
  ASSERT_EQ(CallByName(dispatch.get(), L"BuildMenu", {groupArg, com::Variant::I2(7)}, DISPATCH_METHOD, nullptr),
            S_OK);
  // The repeated number is reported through the log alone. The call itself returns S_OK, and the
  // bar count below shows that no second group was added.
  EXPECT_EQ(ErrorsStartingWith(L"Error on Naviation Control BuildMenu360 ,Description = Object already loaded"), 1);
  EXPECT_EQ(nav->NavigationBar()->Count(), 1);
}

}  // namespace
}  // namespace navigation_test
