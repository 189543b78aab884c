/*
 * Exercises the DOM wrapper from loading through searching, navigating and editing to serialising.
 * Most tests parse a small literal into a Document, reach Nodes from it, and check names, values
 * and HRESULTs, with the serialised text serving as proof of the tree's final shape. Nodes are
 * handles onto shared state: changes made through one handle show through others, and a handle
 * stays usable after its node is detached or its document reloaded. Steps within a test build on
 * each other, so moving one can change the counts and strings expected further down. Tests that
 * touch the disk do so inside a TempDir.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "platform/log.h"
#include "platform/xml/dom.h"
#include "tests/platform/xml/load_text.h"
#include "tests/platform/xml/temp_dir.h"
#include "tests/support/KeptFileWriter.h"

namespace {

using xml::Document;
using xml::Node;
using xml::NodeType;

// Flattens a list to its qualified names, so one comparison checks the count, the order and the
// prefixes together.
std::vector<std::wstring> Names(const xml::NodeList& list) {
  std::vector<std::wstring> names;
  for (const Node& n : list) names.push_back(n.nodeName());
  return names;
}

using xml_test::Load;

// Shared sample whose details matter to several tests: fdt and other are two prefixes for one
// namespace, ff has its own, the indentation gives blank text nodes to drop, and the text in
// ff:Block has blanks that must stay.
constexpr wchar_t kFdt[] =
    L"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    L"<fdt:FDT xmlns:fdt=\"x-schema:FDTDataTypesSchema.xml\" xmlns:ff=\"x-schema:FF.xml\" operationPhase=\"engineering\">\n"
    L"  <fdt:DtmItemInfoList>\n"
    L"    <fdt:DtmItemInfo fdt:id=\"7\" label=\"Tag\"/>\n"
    L"    <ff:Block ff:index=\"3\">  text  </ff:Block>\n"
    L"  </fdt:DtmItemInfoList>\n"
    L"  <other:Item xmlns:other=\"x-schema:FDTDataTypesSchema.xml\"/>\n"
    L"</fdt:FDT>\n";

TEST(XmlLoad, TextAndFileLoadAndFailuresReportReasonCodeAndLine) {
  Document doc = Load(kFdt);
  ASSERT_TRUE(doc.parseError().ok());
  EXPECT_EQ(doc.documentElement().nodeName(), L"fdt:FDT");
  EXPECT_EQ(doc.documentElement().namespaceURI(), L"x-schema:FDTDataTypesSchema.xml");

  // Not well formed: mismatched end tag on line 3.
  EXPECT_FALSE(doc.loadXML(L"<a>\n<b>\n</c></a>"));
  // Looked at only before the next load; the checks after later loads call parseError() afresh.
  const auto& err = doc.parseError();
  EXPECT_LT(err.errorCode, 0);
  EXPECT_NE(err.reason.find(L"mismatch"), std::wstring::npos) << platform::Narrow(err.reason);
  EXPECT_EQ(err.line, 3);
  EXPECT_EQ(err.srcText, L"</c></a>");
  EXPECT_TRUE(doc.documentElement().isNull()) << "a failed load leaves the document empty";

  // Empty text and an undeclared prefix fail too.
  EXPECT_FALSE(doc.loadXML(L""));
  EXPECT_LT(doc.parseError().errorCode, 0);
  EXPECT_FALSE(doc.parseError().reason.empty());
  EXPECT_FALSE(doc.loadXML(L"<p:a/>"));
  EXPECT_LT(doc.parseError().errorCode, 0);

  // A text declaring another encoding is read as the text it is.
  EXPECT_TRUE(doc.loadXML(L"<?xml version=\"1.0\" encoding=\"UTF-16\"?><a t=\"\u00e4\u20ac\"/>"));
  // Characters outside ASCII would come out garbled if the UTF-16 named in the declaration were
  // applied to the text's real form.
  EXPECT_EQ(doc.documentElement().getAttribute(L"t"), std::wstring(L"\u00e4\u20ac"));

  TempDir dir;
  // The bytes c3 a4 are the UTF-8 form of U+00E4, which the file load has to decode to a single
  // wide character.
  auto path = dir.Write("doc.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<r a=\"\xc3\xa4\"><c/></r>\n");
  Document fromFile;
  ASSERT_TRUE(fromFile.load(path.wstring()));
  EXPECT_EQ(fromFile.documentElement().getAttribute(L"a"), std::wstring(L"\u00e4"));
  EXPECT_FALSE(fromFile.load((dir.path() / "missing.xml").wstring()));
  EXPECT_LT(fromFile.parseError().errorCode, 0);
  // The path is reported even though no file could be opened, so a caller can name the file that
  // failed.
  EXPECT_EQ(fromFile.parseError().url, (dir.path() / "missing.xml").wstring());
}

// A file larger than the parser's blocks loads whole, with characters split
// across blocks; a failure far into it names its own line; an empty file is an
// empty document.
TEST(XmlLoad, LargeFilesLoadWholeAndFailuresPastTheFirstBlockNameTheirLine) {
  TempDir dir;
  std::string body = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<r>\n";
  const int items = 20000;  // about 600 kB
  // Each row holds a two-byte and a three-byte UTF-8 character, and the growing number shifts
  // their offsets, so they meet block edges at different points.
  for (int i = 0; i < items; ++i) body += "<i n=\"" + std::to_string(i) + "\" t=\"\xc3\xa4\xe2\x82\xac\"/>\n";
  Document doc;
  ASSERT_TRUE(doc.load(dir.Write("large.xml", body + "</r>\n").wstring())) << platform::Narrow(doc.parseError().reason);
  const xml::NodeList children = doc.documentElement().childNodes();
  // The line breaks between the rows are blank text and are dropped; if they were kept, the 20000
  // elements would come with 20001 text nodes.
  ASSERT_EQ(children.length(), items);
  EXPECT_EQ(children.item(items - 1).getAttribute(L"n"), std::wstring(L"19999"));
  EXPECT_EQ(children.item(items / 2).getAttribute(L"t"), std::wstring(L"\u00e4\u20ac"));
  EXPECT_NE(doc.xml().find(L"<?xml"), std::wstring::npos) << "the declaration is kept";

  const long badLine = items + 4;  // the end tag that does not match
  EXPECT_FALSE(doc.load(dir.Write("broken.xml", body + "<unclosed a=\"1\">\n</r>\n").wstring()));
  EXPECT_LT(doc.parseError().errorCode, 0);
  EXPECT_EQ(doc.parseError().line, badLine);
  EXPECT_EQ(doc.parseError().srcText, L"</r>");

  EXPECT_FALSE(doc.load(dir.Write("empty.xml", "").wstring()));
  EXPECT_LT(doc.parseError().errorCode, 0);
  EXPECT_EQ(doc.parseError().line, 1);
}

TEST(XmlLoad, WhitespaceOnlyTextIsDroppedUnlessPreserved) {
  Document doc = Load(kFdt);
  // firstChild() reaches the list directly only because the line break and indentation before it
  // were dropped.
  Node list = doc.documentElement().firstChild();
  ASSERT_EQ(list.nodeName(), L"fdt:DtmItemInfoList");
  EXPECT_EQ(Names(list.childNodes()), (std::vector<std::wstring>{L"fdt:DtmItemInfo", L"ff:Block"}));
  EXPECT_EQ(list.childNodes().item(1).text(), L"  text  ") << "text with content keeps its blanks";

  Document keep;
  // Has to be set before loading, since blank text is dropped while the text is read in.
  keep.setPreserveWhiteSpace(true);
  ASSERT_TRUE(keep.loadXML(L"<a> <b/> </a>"));
  // The blank, b, and the second blank.
  EXPECT_EQ(keep.documentElement().childNodes().length(), 3);
  Document spaced = Load(L"<a> <b xml:space=\"preserve\"> </b> </a>");
  // The blanks on either side of b go because they lie outside its xml:space scope; the one inside
  // b stays.
  EXPECT_EQ(spaced.documentElement().childNodes().length(), 1);
  EXPECT_EQ(spaced.documentElement().firstChild().text(), L" ");
}

TEST(XmlSearch, GetElementsByTagNameMatchesTheWrittenQualifiedName) {
  Document doc = Load(kFdt);
  auto items = doc.getElementsByTagName(L"fdt:DtmItemInfo");
  ASSERT_EQ(items.length(), 1);
  EXPECT_EQ(items.item(0).getAttribute(L"label"), std::wstring(L"Tag"));
  // Same namespace, other prefix: not matched by name.
  EXPECT_EQ(doc.getElementsByTagName(L"DtmItemInfo").length(), 0);
  EXPECT_EQ(doc.getElementsByTagName(L"other:Item").length(), 1);
  // The star matches elements of whatever name in document order, and a search from the document
  // includes the root element.
  EXPECT_EQ(Names(doc.getElementsByTagName(L"*")),
            (std::vector<std::wstring>{L"fdt:FDT", L"fdt:DtmItemInfoList", L"fdt:DtmItemInfo", L"ff:Block", L"other:Item"}));
  // From an element: descendants only.
  EXPECT_EQ(Names(doc.documentElement().firstChild().getElementsByTagName(L"*")),
            (std::vector<std::wstring>{L"fdt:DtmItemInfo", L"ff:Block"}));
  // An index past the end gives a null node, so callers can test the result instead of checking
  // the length first.
  EXPECT_TRUE(items.item(5).isNull());
}

TEST(XmlSearch, XPathResolvesPrefixesThroughSelectionNamespaces) {
  Document doc = Load(kFdt);
  // Reports how a selection ended, which the returned node alone cannot: a null node comes back
  // both for a bad expression and for a good one that matches nothing.
  HRESULT hr = S_OK;
  // Without selection namespaces the prefix is unbound: an error.
  EXPECT_TRUE(doc.selectSingleNode(L"fdt:FDT", &hr).isNull());
  EXPECT_EQ(hr, xml::XML_E_XPATH);

  ASSERT_EQ(doc.setProperty(L"SelectionLanguage", L"XPath"), S_OK);
  // The two declarations use different quotes and are set apart by several blanks; both forms must
  // parse, and getProperty() further down must return the string exactly as given.
  ASSERT_EQ(doc.setProperty(L"SelectionNamespaces",
                            L"xmlns:x='x-schema:FDTDataTypesSchema.xml'   xmlns:f=\"x-schema:FF.xml\""),
            S_OK);
  Node info = doc.selectSingleNode(L"x:FDT/x:DtmItemInfoList/x:DtmItemInfo", &hr);
  EXPECT_EQ(hr, S_OK);
  ASSERT_FALSE(info.isNull());
  // The selection used the prefix x, but the attribute is still asked for by its written name,
  // fdt:id.
  EXPECT_EQ(info.getAttribute(L"fdt:id"), std::wstring(L"7"));
  // Namespaces, not prefixes, match: other:Item is in the same namespace.
  EXPECT_EQ(Names(doc.selectNodes(L"//x:*[not(*)]")), (std::vector<std::wstring>{L"fdt:DtmItemInfo", L"other:Item"}));
  // Selection namespaces set on the document also serve a search that starts from an element. The
  // path crosses both namespaces and ends on an attribute, whose text is its value.
  EXPECT_EQ(doc.documentElement().selectSingleNode(L"x:DtmItemInfoList/f:Block/@f:index").text(), L"3");
  EXPECT_EQ(doc.getProperty(L"SelectionNamespaces"),
            std::wstring(L"xmlns:x='x-schema:FDTDataTypesSchema.xml'   xmlns:f=\"x-schema:FF.xml\""));

  EXPECT_TRUE(doc.selectSingleNode(L"x:FDT/x:Missing", &hr).isNull());
  // Nothing matched, yet the expression was valid: S_FALSE keeps this apart from XML_E_XPATH.
  EXPECT_EQ(hr, S_FALSE);
  doc.selectNodes(L"x:FDT[", &hr);
  EXPECT_EQ(hr, xml::XML_E_XPATH);
  doc.selectNodes(L"count(//*)", &hr);
  EXPECT_EQ(hr, xml::XML_E_XPATH) << "only node sets are selections";

  // In order: a value without quotes, a quote never closed, no colon after xmlns, and a name that
  // is not an xmlns declaration.
  for (const wchar_t* bad : {L"xmlns:x=nope", L"xmlns:x='open", L"xmlnsx='a'", L"x:y='a'"}) {
    EXPECT_EQ(doc.setProperty(L"SelectionNamespaces", bad), E_INVALIDARG) << platform::Narrow(bad);
  }
  EXPECT_EQ(doc.setProperty(L"NoSuchProperty", L"1"), E_INVALIDARG);
}

TEST(XmlNodes, NamesKindsAndNavigation) {
  Document doc = Load(L"<r xmlns='urn:d' xmlns:p='urn:p'><p:a p:x='1' y='2'/><!--c--><![CDATA[<z>]]>t<?pi data?></r>");
  Node r = doc.documentElement();
  Node a = r.firstChild();
  EXPECT_EQ(a.nodeType(), NodeType::Element);
  EXPECT_EQ(a.nodeName(), L"p:a");
  EXPECT_EQ(a.baseName(), L"a");
  EXPECT_EQ(a.prefix(), L"p");
  EXPECT_EQ(a.namespaceURI(), L"urn:p");
  EXPECT_EQ(r.namespaceURI(), L"urn:d");
  Node x = a.getAttributeNode(L"p:x");
  EXPECT_EQ(x.nodeType(), NodeType::Attribute);
  EXPECT_EQ(x.namespaceURI(), L"urn:p");
  EXPECT_EQ(x.baseName(), L"x");
  // As in the DOM, an attribute belongs to its element but is not its child, so it has no parent.
  EXPECT_TRUE(x.parentNode().isNull());
  EXPECT_EQ(a.getAttributeNode(L"y").namespaceURI(), L"") << "unprefixed attributes have no namespace";
  EXPECT_EQ(Names(a.attributes()), (std::vector<std::wstring>{L"p:x", L"y"}));
  EXPECT_EQ(a.attributes().getNamedItem(L"y").nodeValue(), std::wstring(L"2"));

  std::vector<NodeType> kinds;
  for (const Node& n : r.childNodes()) kinds.push_back(n.nodeType());
  EXPECT_EQ(kinds, (std::vector<NodeType>{NodeType::Element, NodeType::Comment, NodeType::CData, NodeType::Text,
                                          NodeType::ProcessingInstruction}));
  EXPECT_EQ(Names(r.childNodes()),
            (std::vector<std::wstring>{L"p:a", L"#comment", L"#cdata-section", L"#text", L"pi"}));
  // An element's text joins its CDATA and text nodes, "<z>" and "t", and leaves out the comment
  // and the processing instruction.
  EXPECT_EQ(r.text(), L"<z>t");
  // Two steps forward from p:a reach the CDATA section, and one step back lands on the comment.
  EXPECT_EQ(a.nextSibling().nextSibling().previousSibling().nodeName(), L"#comment");
  // The value of a processing instruction is its data without the target; pi is its name.
  EXPECT_EQ(r.lastChild().nodeValue(), std::wstring(L"data"));
  EXPECT_FALSE(r.nodeValue().has_value());
  EXPECT_EQ(r.parentNode().nodeType(), NodeType::Document);
  // Equality compares which node is meant, so a document reached by navigation equals the original
  // variable.
  EXPECT_TRUE(r.parentNode() == doc);
  EXPECT_TRUE(a.ownerDocument() == doc);
  EXPECT_EQ(doc.nodeName(), L"#document");
  EXPECT_TRUE(Node().isNull());
  EXPECT_EQ(Node().nodeName(), L"");
}

TEST(XmlNodes, AttributesGetSetCreateRemove) {
  Document doc = Load(L"<r xmlns:fdt='urn:fdt'><e a='1'/></r>");
  Node e = doc.documentElement().firstChild();
  // Values are passed unescaped and read back the same; markup characters are escaped only when
  // serialising.
  EXPECT_EQ(e.setAttribute(L"a", L"x<&\"y"), S_OK);
  EXPECT_EQ(e.getAttribute(L"a"), std::wstring(L"x<&\"y"));
  EXPECT_EQ(e.setAttribute(L"fdt:id", L"5"), S_OK);
  // The prefix is declared on r, not on e, so the binding is looked up through the ancestors.
  EXPECT_EQ(e.getAttributeNode(L"fdt:id").namespaceURI(), L"urn:fdt") << "a bound prefix gives the namespace";
  EXPECT_EQ(e.setAttribute(L"bad name", L"1"), E_INVALIDARG);

  // The new attribute is not part of an element until setAttributeNode() places it, so its text
  // can be filled in first.
  Node attr = doc.createAttribute(L"label");
  ASSERT_FALSE(attr.isNull());
  attr.setText(L"L1");
  Node replaced;
  EXPECT_EQ(e.setAttributeNode(attr, &replaced), S_OK);
  // No label existed before, so there is nothing to hand back. The second call below finds the
  // first attribute and returns it.
  EXPECT_TRUE(replaced.isNull());
  Node attr2 = doc.createAttribute(L"label");
  attr2.setNodeValue(L"L2");
  EXPECT_EQ(e.setAttributeNode(attr2, &replaced), S_OK);
  EXPECT_TRUE(replaced == attr);
  EXPECT_EQ(replaced.text(), L"L1") << "the replaced attribute stays usable";
  EXPECT_EQ(e.getAttribute(L"label"), std::wstring(L"L2"));

  // q is declared nowhere in the document; the namespace comes from this call, and the serialised
  // element below has to carry a declaration for it.
  Node nsAttr = doc.createNode(NodeType::Attribute, L"q:k", L"urn:q");
  nsAttr.setText(L"v");
  EXPECT_EQ(e.setAttributeNode(nsAttr), S_OK);
  EXPECT_EQ(e.getAttributeNode(L"q:k").namespaceURI(), L"urn:q");

  EXPECT_EQ(e.removeAttribute(L"a"), S_OK);
  // Removing an absent attribute is no error, but S_FALSE tells that nothing changed.
  EXPECT_EQ(e.removeAttribute(L"a"), S_FALSE);
  EXPECT_FALSE(e.getAttribute(L"a").has_value());
  // Its own declaration first, then the one it takes from its ancestors.
  EXPECT_EQ(e.xml(), L"<e xmlns:q=\"urn:q\" xmlns:fdt=\"urn:fdt\" fdt:id=\"5\" label=\"L2\" q:k=\"v\"/>");
  // fdt:id, label and q:k count; the namespace declaration that e now carries for q does not.
  EXPECT_EQ(doc.documentElement().firstChild().attributes().length(), 3);
  EXPECT_EQ(doc.createTextNode(L"t").setAttribute(L"a", L"b"), xml::XML_E_WRONG_NODE_TYPE);
}

TEST(XmlNodes, BuildingAndChangingTheTree) {
  Document doc;
  ASSERT_EQ(doc.loadXML(L"<fdt:FDT xmlns:fdt='urn:fdt'><fdt:List/></fdt:FDT>"), true);
  ASSERT_EQ(doc.setProperty(L"SelectionNamespaces", L"xmlns:f='urn:fdt'"), S_OK);
  Node list = doc.selectSingleNode(L"f:FDT/f:List");
  ASSERT_FALSE(list.isNull());

  // createElement with a prefix bound where it is placed takes that namespace.
  Node v = doc.createElement(L"fdt:Variant");
  v.setAttribute(L"dataType", L"int");
  HRESULT hr = E_FAIL;
  EXPECT_TRUE(list.appendChild(v, &hr) == v);
  EXPECT_EQ(hr, S_OK);
  EXPECT_FALSE(doc.selectSingleNode(L"//f:Variant").isNull());
  // createNode in the parent's namespace adds no second declaration.
  Node item = doc.createNode(NodeType::Element, L"fdt:Item", L"urn:fdt");
  // The list now holds Item and then Variant; replacing Variant with the comment below leaves Item
  // and the comment.
  list.insertBefore(item, v);
  Node text = doc.createTextNode(L"a&b");
  item.appendChild(text);
  Node comment = doc.createComment(L"note");
  list.replaceChild(comment, v, &hr);
  EXPECT_EQ(hr, S_OK);
  // Serialised on its own, the list carries the declaration it inherits, so the fragment can be
  // parsed alone. In the whole document the same element goes without it.
  EXPECT_EQ(list.xml(), L"<fdt:List xmlns:fdt=\"urn:fdt\"><fdt:Item>a&amp;b</fdt:Item><!--note--></fdt:List>");
  EXPECT_EQ(doc.xml(), L"<fdt:FDT xmlns:fdt=\"urn:fdt\"><fdt:List><fdt:Item>a&amp;b</fdt:Item><!--note--></fdt:List></fdt:FDT>\r\n");
  // The replaced node lives on, detached.
  EXPECT_TRUE(v.parentNode().isNull());
  EXPECT_EQ(v.getAttribute(L"dataType"), std::wstring(L"int"));

  // A node cannot go into its own subtree; a second root is refused.
  item.appendChild(list, &hr);
  EXPECT_EQ(hr, xml::XML_E_HIERARCHY);
  doc.appendChild(doc.createElement(L"second"), &hr);
  EXPECT_EQ(hr, xml::XML_E_HIERARCHY);
  list.removeChild(v, &hr);
  // v was replaced above and has no parent any more, so it cannot be removed from the list.
  EXPECT_EQ(hr, E_INVALIDARG) << "not a child";

  // Clones are detached copies; deep or shallow.
  Node deep = list.cloneNode(true);
  Node shallow = list.cloneNode(false);
  EXPECT_TRUE(deep.parentNode().isNull());
  EXPECT_EQ(deep.childNodes().length(), 2);
  EXPECT_EQ(shallow.childNodes().length(), 0);
  doc.documentElement().appendChild(deep);
  EXPECT_EQ(doc.getElementsByTagName(L"fdt:List").length(), 2);
  EXPECT_EQ(doc.documentElement().lastChild().xml(),
            L"<fdt:List xmlns:fdt=\"urn:fdt\"><fdt:Item>a&amp;b</fdt:Item><!--note--></fdt:List>");
  // The root's own declaration starts at offset 9, after "<fdt:FDT ", so a search from offset 20
  // finds only a second one.
  EXPECT_EQ(doc.xml().find(L"xmlns:fdt", 20), std::wstring::npos) << "no repeated declaration in the document";

  Node removed = doc.documentElement().removeChild(list);
  EXPECT_TRUE(removed == list);
  // Both lists held an Item; with the original list detached, only the one in the deep copy is
  // still found.
  EXPECT_EQ(doc.getElementsByTagName(L"fdt:Item").length(), 1);
  // item still sits inside the detached list, so its new text shows through removed: a detached
  // subtree stays whole and editable.
  item.setText(L"new");
  EXPECT_EQ(removed.text(), L"new");

  // Nodes of another document are copied in.
  Document other = Load(L"<x><y/></x>");
  // The returned node is the copy in this document and not the node passed in, so later changes
  // must go through the returned handle. The source document keeps its y.
  Node copied = doc.documentElement().appendChild(other.documentElement().firstChild());
  EXPECT_FALSE(copied == other.documentElement().firstChild());
  EXPECT_EQ(other.documentElement().childNodes().length(), 1);
  EXPECT_EQ(doc.getElementsByTagName(L"y").length(), 1);

  // A new document built from nothing.
  Document fresh;
  EXPECT_EQ(fresh.setDocumentElement(fresh.createElement(L"root")), S_OK);
  fresh.documentElement().setAttribute(L"a", L"1");
  // A document built from nothing has no XML declaration, so none is written.
  EXPECT_EQ(fresh.xml(), L"<root a=\"1\"/>\r\n");
}

TEST(XmlNodes, NodeOutlivesItsDocumentVariableAndReloads) {
  // Declared outside the block so that they outlive both document variables in it: kept stays in
  // the old tree, removed is detached before the reload.
  Node kept;
  Node removed;
  {
    Document doc = Load(kFdt);
    kept = doc.getElementsByTagName(L"fdt:DtmItemInfo").item(0);
    removed = doc.documentElement().removeChild(doc.documentElement().lastChild());
    // Reloading the same document object leaves earlier nodes valid.
    Document alias = doc;
    // Loads through the second handle and checks through the first, which shows that both refer to
    // one document.
    ASSERT_TRUE(alias.loadXML(L"<other/>"));
    EXPECT_EQ(doc.documentElement().nodeName(), L"other") << "copies of a handle share the document";
  }
  ASSERT_FALSE(kept.isNull());
  EXPECT_EQ(kept.getAttribute(L"label"), std::wstring(L"Tag"));
  // The parent is reachable too, so the handle keeps the old tree around it alive and not just its
  // own node.
  EXPECT_EQ(kept.parentNode().nodeName(), L"fdt:DtmItemInfoList");
  EXPECT_EQ(removed.nodeName(), L"other:Item");
  Document owner = kept.ownerDocument();
  // The owner is the shared document, which now holds the reloaded content; kept itself is no
  // longer found under that root.
  EXPECT_EQ(owner.documentElement().nodeName(), L"other");
}

TEST(XmlSerialise, DocumentXmlAndSaveRoundTrip) {
  Document doc = Load(L"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!--head-->\n<r a=\"1 &amp; 2\">\u00e9<e/></r>\n");
  // xml() gives wide text, so the declaration loses its encoding, and each top-level node ends in
  // CR LF although the input had LF. The file written by save() names UTF-8 again.
  EXPECT_EQ(doc.xml(), L"<?xml version=\"1.0\"?>\r\n<!--head-->\r\n<r a=\"1 &amp; 2\">\u00e9<e/></r>\r\n");
  EXPECT_EQ(doc.documentElement().getAttributeNode(L"a").xml(), L"a=\"1 &amp; 2\"");

  TempDir dir;
  auto path = (dir.path() / "saved.xml").wstring();
  ASSERT_EQ(doc.save(path), S_OK);
  std::ifstream in(dir.path() / "saved.xml", std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  // 38 is the length of the full declaration, so the comparison covers it up to and including the
  // closing "?>".
  EXPECT_EQ(bytes.str().substr(0, 38), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
  EXPECT_NE(bytes.str().find("\xc3\xa9"), std::string::npos) << "UTF-8 in the file";
  Document back;
  ASSERT_TRUE(back.load(path));
  EXPECT_EQ(back.xml(), doc.xml());
  // save() reports a missing folder as a failure and does not create it.
  EXPECT_NE(doc.save((dir.path() / "no" / "such" / "dir.xml").wstring()), S_OK);
}

// A saved document is a kept file: written through the one atomic writer.
TEST(XmlSerialise, SaveGoesThroughTheAtomicWriter) {
  TempDir dir;
  Document doc = Load(L"<r>kept</r>");
  // The helper supplies the path and the lambda does the saving, turning the HRESULT into the bool
  // it expects. Afterwards link.out in the same folder must load as the saved document.
  kept_file_test::ExpectTheAtomicWriter(dir.path(), [&](const std::filesystem::path& file) {
    return doc.save(file.wstring()) == S_OK;
  });
  Document back;
  ASSERT_TRUE(back.load((dir.path() / "link.out").wstring()));
  EXPECT_EQ(back.documentElement().text(), L"kept");
}

TEST(XmlSafety, ExternalEntitiesAndDtdsAreNotRead) {
  TempDir dir;
  auto secret = dir.Write("secret.txt", "SECRET-CONTENT");
  // Reading this file would leave a trace: the attribute list gives r a default d, which the
  // checks below look for.
  auto dtd = dir.Write("ext.dtd", "<!ENTITY e \"FROM-DTD\"><!ATTLIST r d CDATA \"DEFAULTED\">");
  std::wstring text = L"<!DOCTYPE r SYSTEM \"" + dtd.wstring() + L"\" [<!ENTITY s SYSTEM \"file://" +
                      secret.wstring() + L"\"><!ENTITY n SYSTEM \"http://127.0.0.1:9/x\">]><r>&s;&n;</r>";
  Document doc;
  doc.loadXML(text);  // may load (unexpanded references) or fail; it must not read the files
  EXPECT_EQ(doc.xml().find(L"SECRET-CONTENT"), std::wstring::npos);
  EXPECT_EQ(doc.xml().find(L"DEFAULTED"), std::wstring::npos);
  // The load may fail and leave no root element, so these checks run only when there is one; the
  // two searches above hold in either case.
  if (doc.documentElement()) {
    EXPECT_EQ(doc.documentElement().text().find(L"SECRET"), std::wstring::npos);
    EXPECT_FALSE(doc.documentElement().getAttribute(L"d").has_value());
  }
  // Internal entities still work.
  Document internal = Load(L"<!DOCTYPE r [<!ENTITY i \"inner\">]><r>&i;</r>");
  EXPECT_EQ(internal.documentElement().text(), L"inner");
}

}  // namespace
