// The navigation tree's build: groups into bars and trees, items into nodes,
// includeIf, captions and icon paths, Init, persistence, and the failures
// that leave a group or an item out.
#include <fstream>

#include "controls/common/UserControlPropertyBag.h"
#include "tests/controls/navigation/navigation_fixture.h"

namespace navigation_test {
namespace {

using controls::DtmNavigation;

// The strings and expressions are set before Loaded, because the bars and trees are already built
// when it returns. Bars and trees count from 1, the nodes of a tree from 0. The label grp_methods
// has no string here, so its bar shows the key, and that logs no error.
TEST_F(NavigationTest, SectionBecomesOneBarAndOneTreePerGroup) {
  dtm_->strings = {{L"grp_device", L"Device"}, {L"grp_diag", L"Diagnostics (all)"}, {L"lbl_overview", L"Overview"},
                   {L"lbl_sensor1", L"Sensor 1"}};
  dtm_->expressions = {{L"dualSensor", true}};
  auto nav = Loaded(kThreeGroupMenu);
  controls::ShortcutBarField* bar = nav->NavigationBar();
  ASSERT_NE(bar, nullptr);
  ASSERT_EQ(bar->Count(), 3);
  EXPECT_EQ(bar->Bar(1)->key, L"Device");
  EXPECT_EQ(bar->Bar(1)->caption, L"Device");
  EXPECT_EQ(bar->Bar(1)->iconKey, L"Device");
  EXPECT_EQ(bar->Bar(2)->caption, L"Diagnostics (all)");
  EXPECT_EQ(bar->Bar(3)->caption, L"grp_methods") << "a key without text shows itself";
  EXPECT_EQ(bar->OpenBar(), bar->Bar(1));
  EXPECT_TRUE(bar->Redraw());

  // Each bar hosts its own tree, numbered in group order.
  for (int j = 1; j <= 3; ++j) {
    // The tree is checked for null first: a missing bar host and a missing tree could otherwise
    // compare equal as two null pointers.
    ASSERT_NE(nav->TreeView(j), nullptr) << j;
    EXPECT_EQ(nav->HostedTree(*bar->Bar(j)), nav->TreeView(j)) << j;
  }
  const controls::TreeField& device = *nav->TreeView(1);
  // KeysOf gives one entry per node in the form parent>key, with a dash in place of the parent for
  // a root.
  EXPECT_EQ(KeysOf(device), (std::vector<std::wstring>{L"->Device", L"Device>Overview", L"Device>Sensors",
                                                       L"Sensors>Sensor1", L"Sensors>Sensor2"}));
  EXPECT_EQ(device.Node(0)->text, L"Device");
  EXPECT_EQ(device.Node(1)->text, L"Overview");
  EXPECT_EQ(device.Node(3)->text, L"Sensor 1");
  EXPECT_TRUE(device.Node(0)->tag.empty()) << "a root is not launchable";
  EXPECT_EQ(device.Node(1)->tag, L"Tab") << "a menuItem's action marks it launchable";
  for (int i = 0; i < device.NodeCount(); ++i) EXPECT_TRUE(device.Node(i)->expanded) << i;

  // An element of another name is a node without a launch.
  const controls::TreeField& diag = *nav->TreeView(2);
  EXPECT_EQ(KeysOf(diag), (std::vector<std::wstring>{L"->Diagnostics", L"Diagnostics>AlertFolder",
                                                     L"AlertFolder>ActiveAlerts", L"Diagnostics>Trend"}));
  EXPECT_TRUE(diag.Node(1)->tag.empty());
  EXPECT_EQ(dtm_->ErrorLines(), std::vector<std::wstring>{});
}

// Only the menuGroup elements directly below the section become bars, here A and B. The one inside
// Item becomes a node of A's tree, and its tag stays empty because only a menuItem's action fills
// it.
TEST_F(NavigationTest, NestedMenuGroupIsAnItemNotABar) {
  auto nav = Loaded(LR"(<s>
    <menuGroup label="a" name="A" treename="t" icon="a.png">
      <menuItem label="i" name="Item" action="Tab">
        <menuGroup label="n" name="Nested" treename="t" icon="n.png"/>
      </menuItem>
    </menuGroup>
    <menuGroup label="b" name="B" treename="t" icon="b.png"/>
  </s>)");
  ASSERT_EQ(nav->NavigationBar()->Count(), 2);
  EXPECT_EQ(nav->NavigationBar()->Bar(2)->key, L"B");
  const controls::TreeField& tree = *nav->TreeView(1);
  EXPECT_EQ(KeysOf(tree), (std::vector<std::wstring>{L"->A", L"A>Item", L"Item>Nested"}));
  EXPECT_TRUE(tree.Node(2)->tag.empty());
}

struct IncludeCase {
  const wchar_t* attribute;      // the includeIf attribute as written, null for none
  bool value;                    // what the DTM object answers
  bool present;                  // whether the item and its sub-item are in the tree
  const wchar_t* evaluatedText;  // the expression handed to the DTM object, null for none
};

// The expression is trimmed before it is handed over, so "  dualSensor " is evaluated as
// "dualSensor". A blank one is still evaluated, as the empty text, but its false answer does not
// remove the item. An item without the attribute causes no evaluation.
TEST_F(NavigationTest, IncludeIfLeavesOutTheItemWithItsSubtreeOnlyWhenANonBlankExpressionIsFalse) {
  const std::vector<IncludeCase> cases = {
      {nullptr, false, true, nullptr},
      {L"dualSensor", true, true, L"dualSensor"},
      {L"dualSensor", false, false, L"dualSensor"},
      {L"  dualSensor ", false, false, L"dualSensor"},
      {L"", false, true, L""},
      {L"   ", false, true, L""},
  };
  for (const IncludeCase& c : cases) {
    SCOPED_TRACE(c.attribute ? platform::Narrow(c.attribute) : "<none>");
    // A new DTM object for each case starts with empty records, so the evaluated expressions and
    // error lines below belong to this case alone.
    dtm_ = com::MakeObject<NavigationDtm>();
    // The empty expression gets the case's answer as well. In the blank cases that answer is
    // false, which shows that the item stays in spite of it.
    dtm_->expressions = {{L"dualSensor", c.value}, {L"", c.value}};
    std::wstring include = c.attribute ? std::wstring(L" includeIf=\"") + c.attribute + L"\"" : L"";
    auto nav = Loaded(L"<s><menuGroup label=\"g\" name=\"G\" treename=\"t\" icon=\"g.png\">"
                      L"<menuItem label=\"x\" name=\"Sensor2\" action=\"Tab\"" + include +
                      L"><menuItem label=\"y\" name=\"Sensor2Trim\" action=\"Tab\"/></menuItem>"
                      L"<menuItem label=\"z\" name=\"After\" action=\"Tab\"/></menuGroup></s>");
    const controls::TreeField& tree = *nav->TreeView(1);
    if (c.present) {
      EXPECT_EQ(KeysOf(tree), (std::vector<std::wstring>{L"->G", L"G>Sensor2", L"Sensor2>Sensor2Trim", L"G>After"}));
    } else {
      // Sensor2Trim has no condition of its own; it is gone because its parent is, while the
      // sibling After is still built.
      EXPECT_EQ(KeysOf(tree), (std::vector<std::wstring>{L"->G", L"G>After"}));
    }
    if (c.evaluatedText != nullptr) {
      // The list holds exactly one entry, so the condition is evaluated once and the sub-item and
      // sibling add nothing to it.
      EXPECT_EQ(dtm_->evaluated, std::vector<std::wstring>{c.evaluatedText});
    } else {
      EXPECT_TRUE(dtm_->evaluated.empty());
    }
    EXPECT_TRUE(dtm_->ErrorLines().empty());
  }
}

struct CaptionCase {
  // Serves as the label of both the group and the folder inside it, so one case covers both kinds
  // of caption.
  const wchar_t* key;
  bool withDtm;
  // Makes the lookup of the key fail, which is different from a key that has no string: the
  // failure shows an empty caption, the missing string shows the key.
  bool fails;
  const wchar_t* shown;
  // Counted per caption; the test doubles it, since the group and the folder each look up the
  // label.
  int errors;  // GetLocalized errors logged
};

TEST_F(NavigationTest, CaptionsAreTheLocalisedLabelsOrTheKeyOrEmptyOnFailure) {
  const std::vector<CaptionCase> cases = {
      {L"grp_device", true, false, L"Device", 0},
      {L"grp_unknown", true, false, L"grp_unknown", 0},
      {L"grp_device", false, false, L"grp_device", 0},
      {L"grp_broken", true, true, L"", 1},
  };
  for (const CaptionCase& c : cases) {
    SCOPED_TRACE(platform::Narrow(c.key));
    dtm_ = com::MakeObject<NavigationDtm>();
    dtm_->strings = {{L"grp_device", L"Device"}, {L"item", L"Item text"}};
    if (c.fails) dtm_->failingKeys = {c.key};
    auto nav = MakeNavigation();
    // Without Init the control has no DTM object to ask. Load must still build the group, with the
    // bare key as caption and no error logged.
    if (c.withDtm) {
      ASSERT_EQ(nav->Init(dtm_.get(), container_.get()), S_OK);
    }
    const std::wstring text = std::wstring(L"<s><menuGroup label=\"") + c.key +
                              L"\" name=\"G\" treename=\"t\" icon=\"g.png\"><folder label=\"" + c.key +
                              L"\" name=\"F\"/></menuGroup></s>";
    auto node = xml::MakeNodeObject(Section(text));
    // Load returns S_OK even when the captions fail: such an error is logged and does not stop the
    // build.
    ASSERT_EQ(nav->Load(node.get()), S_OK);
    ASSERT_EQ(nav->NavigationBar()->Count(), 1);
    EXPECT_EQ(nav->NavigationBar()->Bar(1)->caption, c.shown);
    EXPECT_EQ(nav->TreeView(1)->Node(0)->text, c.shown) << "the root shows the group's caption";
    EXPECT_EQ(nav->TreeView(1)->Node(1)->text, c.shown);
    // Both the group's and the item's captions failed.
    EXPECT_EQ(ErrorsStartingWith(L"Error on Naviation Control GetLocalizedFailed"), 2 * c.errors);
  }
}

struct IconCase {
  const wchar_t* folder;
  const wchar_t* icon;
  const wchar_t* path;
};

// The path is plain joining: the folder as given, two backslashes, images, two backslashes and the
// icon's name. Separators are not merged, so a folder ending in one backslash gives three before
// images, and an empty folder gives a path that starts with the two backslashes.
TEST_F(NavigationTest, IconPathJoinsTheDataFolderTheImagesFolderAndTheName) {
  const std::vector<IconCase> cases = {
      {L"C:\\Data\\", L"device.png", L"C:\\Data\\\\\\images\\\\device.png"},
      {L"/opt/dtm/data/", L"d.png", L"/opt/dtm/data/\\\\images\\\\d.png"},
      {L"", L"x.png", L"\\\\images\\\\x.png"},
  };
  for (const IconCase& c : cases) EXPECT_EQ(DtmNavigation::IconPath(c.folder, c.icon), c.path) << platform::Narrow(c.icon);
}

// Three bars are built although only one icon is registered, so an icon that cannot be used does
// not cost the group its bar. HasIcon is asked with the group's name, not with the icon's file
// name.
TEST_F(NavigationTest, GroupIconsAreRegisteredFromTheImagesFolderOnly) {
  const std::filesystem::path folder = std::filesystem::path(DTM_UI_PICTURE_DIR) / "navdata";
  std::filesystem::create_directories(folder / "images");
  std::ofstream(folder / "images" / "device.png") << "picture";
  // This file really exists beside the images folder, so the group Outside is not refused an icon
  // merely for lack of a file.
  std::ofstream(folder / "outside.png") << "picture";
  dtm_->appData = platform::Widen(folder.string()) + L"/";
  auto nav = Loaded(LR"(<s>
    <menuGroup label="a" name="Present" treename="t" icon="device.png"/>
    <menuGroup label="b" name="Missing" treename="t" icon="none.png"/>
    <menuGroup label="c" name="Outside" treename="t" icon="..\outside.png"/>
  </s>)");
  ASSERT_EQ(nav->NavigationBar()->Count(), 3) << "a group is built whatever its icon";
  EXPECT_TRUE(nav->NavigationBar()->HasIcon(L"Present"));
  EXPECT_FALSE(nav->NavigationBar()->HasIcon(L"Missing"));
  EXPECT_FALSE(nav->NavigationBar()->HasIcon(L"Outside"));
  // The folder is kept exactly as the DTM object gave it, with its trailing slash.
  EXPECT_EQ(nav->AppDataPath(), dtm_->appData);
}

struct GroupFailureCase {
  const wchar_t* group2;  // the second of three groups
  int bars;               // bars built
  const wchar_t* logged;  // the start of the one error line
};

// Trees are numbered by the group's position in the section, bars by what was built. When group 2
// of 3 fails, C is therefore bar 2 but hosts tree 3, and code that uses one number for both would
// reach the wrong tree. A missing icon, label, treename or name fails the group, and so does a
// name that an earlier group already uses as its key.
TEST_F(NavigationTest, GroupThatFailsLeavesNoBarAndTheNextGroupKeepsItsNumber) {
  const std::vector<GroupFailureCase> cases = {
      {LR"(<menuGroup label="b" name="B" treename="t"/>)", 2, L"Error on Naviation Control BuildMenu91 ,Description = "},
      {LR"(<menuGroup name="B" treename="t" icon="b.png"/>)", 2, L"Error on Naviation Control BuildMenu91"},
      {LR"(<menuGroup label="b" name="B" icon="b.png"/>)", 2, L"Error on Naviation Control BuildMenu91"},
      {LR"(<menuGroup label="b" treename="t" icon="b.png"/>)", 2, L"Error on Naviation Control BuildMenu91"},
      {LR"(<menuGroup label="b" name="A" treename="t" icon="b.png"/>)", 2,
       L"Error on Naviation Control BuildMenu35602 ,Description = Key is not unique in collection"},
  };
  for (const GroupFailureCase& c : cases) {
    SCOPED_TRACE(platform::Narrow(c.group2));
    // The new object starts without error lines, which the count of exactly one below relies on.
    dtm_ = com::MakeObject<NavigationDtm>();
    auto nav = Loaded(std::wstring(L"<s><menuGroup label=\"a\" name=\"A\" treename=\"t\" icon=\"a.png\"/>") +
                      c.group2 + L"<menuGroup label=\"c\" name=\"C\" treename=\"t\" icon=\"c.png\"/></s>");
    EXPECT_EQ(nav->NavigationBar()->Count(), c.bars);
    EXPECT_EQ(nav->NavigationBar()->Bar(2)->key, L"C");
    ASSERT_NE(nav->TreeView(3), nullptr) << "the third group is tree 3";
    EXPECT_EQ(nav->HostedTree(*nav->NavigationBar()->Bar(2)), nav->TreeView(3));
    EXPECT_EQ(nav->TreeView(3)->Node(0)->key, L"C");
    ASSERT_EQ(dtm_->ErrorLines().size(), 1u);
    // Searching backwards from position 0 can match only at the start, so this is a test for the
    // prefix; the rest of the line may differ.
    EXPECT_EQ(dtm_->ErrorLines()[0].rfind(c.logged, 0), 0u) << platform::Narrow(dtm_->ErrorLines()[0]);
    // The failure in the middle does not disturb the end of the build: the first bar is still the
    // open one.
    EXPECT_EQ(nav->NavigationBar()->OpenBar(), nav->NavigationBar()->Bar(1));
  }
}

// The item under test comes first in the group, so that the sibling Next shows whether the build
// went on after the failure.
struct ItemFailureCase {
  const wchar_t* item;                     // the first child of the group
  std::vector<std::wstring> keys;          // the tree afterwards
  const wchar_t* logged;                   // the start of the one error line
};

// How much is left depends on how far the item got. Without a label or a name, or for an XML
// comment, no node is added. Without an action the node X is already in the tree and stays, but
// its child is not built. The last case reuses the name G: the root is a node with that key, so
// items and root share one set of keys within a tree.
TEST_F(NavigationTest, ItemThatFailsIsLeftOutWithItsSubtreeAndLaterSiblingsGoOn) {
  const std::vector<ItemFailureCase> cases = {
      {LR"(<menuItem name="X" action="Tab"><menuItem label="c" name="Child" action="Tab"/></menuItem>)",
       {L"->G", L"G>Next"}, L"Error on NavigationControl CreateMenu91 ,Description = "},
      {LR"(<menuItem label="x" action="Tab"/>)", {L"->G", L"G>Next"}, L"Error on NavigationControl CreateMenu91"},
      {LR"(<!-- a remark -->)", {L"->G", L"G>Next"}, L"Error on NavigationControl CreateMenu91"},
      // A menuItem without action: the node stays, without launch and children.
      {LR"(<menuItem label="x" name="X"><menuItem label="c" name="Child" action="Tab"/></menuItem>)",
       {L"->G", L"G>X", L"G>Next"}, L"Error on NavigationControl CreateMenu91"},
      {LR"(<menuItem label="x" name="G" action="Tab"/>)", {L"->G", L"G>Next"},
       L"Error on NavigationControl CreateMenu35602 ,Description = Key is not unique in collection"},
  };
  for (const ItemFailureCase& c : cases) {
    SCOPED_TRACE(platform::Narrow(c.item));
    dtm_ = com::MakeObject<NavigationDtm>();
    auto nav = Loaded(std::wstring(L"<s><menuGroup label=\"g\" name=\"G\" treename=\"t\" icon=\"g.png\">") + c.item +
                      L"<menuItem label=\"n\" name=\"Next\" action=\"Tab\"/></menuGroup></s>");
    const controls::TreeField& tree = *nav->TreeView(1);
    EXPECT_EQ(KeysOf(tree), c.keys);
    // Only the case without an action leaves a node X; in the others the search finds nothing and
    // the block is skipped. The cast is there because the tree is held by a const reference and
    // FindNode is called on a non-const one.
    if (const controls::TreeNode* kept = const_cast<controls::TreeField&>(tree).FindNode(L"X")) {
      EXPECT_TRUE(kept->tag.empty());
      // The nodes of a complete build are expanded, so an unexpanded X shows that its build
      // stopped before that step.
      EXPECT_FALSE(kept->expanded);
    }
    ASSERT_EQ(dtm_->ErrorLines().size(), 1u);
    EXPECT_EQ(dtm_->ErrorLines()[0].rfind(c.logged, 0), 0u) << platform::Narrow(dtm_->ErrorLines()[0]);
  }
}

// An empty section still leaves a usable bar object with a count of 0. The one error line carries
// the name BuildMenuTree, not the BuildMenu of a failing group, because no group was there to
// fail.
TEST_F(NavigationTest, SectionWithoutGroupsOpensNoBarAndLogsTheBuildError) {
  auto nav = Loaded(L"<navigationSection/>");
  EXPECT_EQ(nav->NavigationBar()->Count(), 0);
  EXPECT_EQ(nav->NavigationBar()->OpenBar(), nullptr);
  EXPECT_FALSE(nav->NavigationBar()->Redraw()) << "nothing was built to show";
  ASSERT_EQ(dtm_->ErrorLines().size(), 1u);
  EXPECT_EQ(dtm_->ErrorLines()[0], L"Error on Naviation Control BuildMenuTree35600 ,Description = Index out of bounds");
}

// Each block makes its own control, but all share dtm_, so what one block sets on it is still set
// in the next.
TEST_F(NavigationTest, InitKeepsTheDataFolderAndReturnsEveryFailure) {
  {
    auto nav = MakeNavigation();
    dtm_->appData = L"/data/folder/";
    EXPECT_EQ(nav->Init(dtm_.get(), container_.get()), S_OK);
    EXPECT_EQ(nav->AppDataPath(), L"/data/folder/");
    EXPECT_TRUE(nav->HoldsContainer());
    // Uninitialize gives up the container that Init stored, which HoldsContainer reports before
    // and after.
    EXPECT_EQ(nav->Uninitialize(), S_OK);
    EXPECT_FALSE(nav->HoldsContainer());
  }
  {
    auto nav = MakeNavigation();
    dtm_->appDataResult = E_ACCESSDENIED;
    // The DTM object's own error code comes back unchanged and is not turned into a general
    // failure.
    EXPECT_EQ(nav->Init(dtm_.get(), container_.get()), E_ACCESSDENIED);
  }
  {
    auto nav = MakeNavigation();
    EXPECT_TRUE(FAILED(nav->Init(nullptr, container_.get()))) << "no DTM object";
    // Not an XML node: the call fails; nothing is built.
    auto notANode = com::MakeObject<FakeDtmContainerControl>();
    // Load works without a successful Init, as the caption test shows, so this failure comes from
    // the argument and not from the failed Init above.
    EXPECT_TRUE(FAILED(nav->Load(notANode.get())));
    EXPECT_EQ(nav->NavigationBar()->Count(), 0);
  }
}

// The variable starts with a text so that a getter that writes nothing would be noticed. The
// pointer is checked apart from the text because a null BSTR also counts as an empty string:
// callers get an allocated empty one.
TEST_F(NavigationTest, NameReadsEmptyWhateverWasWritten) {
  auto nav = MakeNavigation();
  ASSERT_EQ(nav->put_Name(com::Bstr(L"Navigation1").get()), S_OK);
  com::Bstr name(L"unchanged");
  ASSERT_EQ(nav->get_Name(name.Out()), S_OK);
  EXPECT_EQ(name.str(), L"");
  EXPECT_NE(name.get(), nullptr);
}

// The type is checked before the value, since a missing property could also convert to 0; VT_I2
// shows that an integer was really stored.
TEST_F(NavigationTest, AlignIsAlwaysWrittenAndRestoredToTheBar) {
  auto nav = MakeNavigation();
  auto bag = com::MakeObject<com::MemoryPropertyBag>();
  ASSERT_EQ(nav->Save(bag.get(), TRUE, TRUE), S_OK);
  DtmControls::PropertyBag saved(bag.get());
  EXPECT_EQ(saved.ReadProperty(L"align").Type(), VT_I2) << "written even at its default";
  EXPECT_EQ(saved.ReadProperty(L"align").ToInteger(), 0);

  // The value 3 differs from the default 0, so finding it on the second control's bar proves that
  // it came from the bag.
  saved.WriteProperty(L"Align", DtmControls::Variant::Integer(3));
  auto again = MakeNavigation();
  // The control has two Load methods, one for an XML node and one for a property bag; the cast
  // selects the one of the persistence interface.
  ASSERT_EQ(static_cast<IPersistPropertyBag*>(again.get())->Load(bag.get(), nullptr), S_OK);
  EXPECT_EQ(again->NavigationBar()->Align(), 3);
}

// The control starts at 160 by 300 pixels, then grows to 200 by 420 and shrinks to 120 by 90, so
// the bar has to follow in both directions.
TEST_F(NavigationTest, BarFillsTheControlOnEveryResize) {
  auto nav = MakeNavigation(RECT{0, 0, 160, 300});
  const RECT sizes[] = {{0, 0, 200, 420}, {0, 0, 120, 90}};
  for (const RECT& r : sizes) {
    nav->Window().MoveWindow(r.left, r.top, r.right, r.bottom);
    // The window is sized in pixels while the bar reports twips, hence the conversion. Left and
    // top are 0, so right and bottom are the width and height.
    EXPECT_EQ(nav->NavigationBar()->Width(), controls::PixelsToTwips(r.right));
    EXPECT_EQ(nav->NavigationBar()->Height(), controls::PixelsToTwips(r.bottom));
  }
}

}  // namespace
}  // namespace navigation_test
