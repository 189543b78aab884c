// A text loaded again and again (a request template) gives, from the third
// load on, a copy of a tree kept from before instead of a new parse: every
// load must still give what a parse of its own would give - the same tree and
// text, its own independent copy, the same later validation errors - and the
// outcome must follow the settings and schemas of the document loading it.
// The trees kept stay bounded in a process that runs all day: those of a
// schema cache's content go with it, and a full store makes room one tree at
// a time.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "platform/log.h"
#include "platform/xml/dom.h"
#include "platform/xml/dom_internal.h"
#include "tests/platform/xml/temp_dir.h"

namespace {

using xml::Document;
using xml::Node;

constexpr char kXsd[] = R"(<?xml version="1.0"?>
<xs:schema xmlns:xs="http://www.w3.org/2001/XMLSchema" targetNamespace="urn:load" elementFormDefault="qualified">
  <xs:element name="Request">
    <xs:complexType>
      <xs:sequence><xs:element name="Index" type="xs:int" maxOccurs="unbounded"/></xs:sequence>
      <xs:attribute name="reference" type="xs:string"/>
    </xs:complexType>
  </xs:element>
</xs:schema>
)";

// Valid against the schema; blank text between the elements.
constexpr wchar_t kTemplate[] =
    L"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<r:Request xmlns:r='urn:load' reference=''>\n"
    L"  <r:Index>0</r:Index>\n  <r:Index>1</r:Index>\n</r:Request>";
// Well-formed, not valid: Index is not a number.
constexpr wchar_t kInvalid[] = L"<r:Request xmlns:r='urn:load'><r:Index>x</r:Index></r:Request>";

class LoadedTexts : public ::testing::Test {
 protected:
  void SetUp() override {
    std::wstring reason;
    ASSERT_EQ(schemas_->add(L"urn:load", dir_.Write("load.xsd", kXsd).wstring(), &reason), S_OK)
        << platform::Narrow(reason);
  }
  std::unique_ptr<Document> Load(const wchar_t* text, std::shared_ptr<xml::SchemaCache> schemas, bool preserve,
                                 bool* loaded) {
    auto doc = std::make_unique<Document>();
    if (schemas) doc->setSchemas(std::move(schemas));
    EXPECT_EQ(doc->setProperty(L"SelectionNamespaces", L"xmlns:r='urn:load'"), S_OK);
    doc->setPreserveWhiteSpace(preserve);
    *loaded = doc->loadXML(text);
    return doc;
  }

  TempDir dir_;
  std::shared_ptr<xml::SchemaCache> schemas_ = std::make_shared<xml::SchemaCache>();
};

TEST_F(LoadedTexts, EveryLoadGivesItsOwnTreeAsAParseWould) {
  bool loaded = false;
  auto first = Load(kTemplate, schemas_, false, &loaded);
  ASSERT_TRUE(loaded) << platform::Narrow(first->parseError().reason);
  const std::wstring text = first->xml();
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    auto doc = Load(kTemplate, schemas_, false, &loaded);
    ASSERT_TRUE(loaded);
    EXPECT_TRUE(doc->parseError().ok());
    EXPECT_EQ(doc->parseError().url, L"");
    EXPECT_EQ(doc->xml(), text);
    EXPECT_EQ(doc->selectNodes(L"r:Request/r:Index").length(), 2);
    // Each copy is its own: a change stays in it; the next load starts afresh.
    Node index = doc->selectSingleNode(L"r:Request/r:Index");
    ASSERT_FALSE(index.isNull());
    index.setText(L"not a number");
    doc->documentElement().setAttribute(L"reference", L"changed");
    EXPECT_EQ(first->xml(), text);
    // Validating the changed copy reports what validating a parsed tree does.
    first->selectSingleNode(L"r:Request/r:Index").setText(L"not a number");
    first->documentElement().setAttribute(L"reference", L"changed");
    EXPECT_NE(doc->validate(), S_OK);
    EXPECT_NE(first->validate(), S_OK);
    EXPECT_EQ(doc->parseError().reason, first->parseError().reason);
    EXPECT_EQ(doc->parseError().line, first->parseError().line);
    EXPECT_GT(doc->parseError().line, 0);  // the copy keeps the lines of the text
    EXPECT_EQ(doc->xml(), first->xml());
    ASSERT_TRUE(first->loadXML(kTemplate));
  }
}

TEST_F(LoadedTexts, TheOutcomeFollowsWhiteSpaceHandlingAndTheSchemas) {
  bool loaded = false;
  for (int i = 0; i < 3; ++i) Load(kTemplate, schemas_, false, &loaded);
  // Blank text kept when asked to.
  auto preserved = Load(kTemplate, schemas_, true, &loaded);
  ASSERT_TRUE(loaded);
  EXPECT_NE(preserved->xml().find(L"\n  <r:Index>"), std::wstring::npos) << platform::Narrow(preserved->xml());

  // An invalid text loads without schemas, however often; with them it fails
  // each time with the validation error.
  for (int i = 0; i < 3; ++i) {
    auto doc = Load(kInvalid, nullptr, false, &loaded);
    EXPECT_TRUE(loaded);
  }
  for (int i = 0; i < 2; ++i) {
    auto doc = Load(kInvalid, schemas_, false, &loaded);
    EXPECT_FALSE(loaded);
    EXPECT_NE(doc->parseError().errorCode, S_OK);
    EXPECT_TRUE(doc->documentElement().isNull());
  }

  // Schemas that change: a text loaded often while its namespace had no
  // schema is validated as soon as one is added, and not once it is removed.
  auto later = std::make_shared<xml::SchemaCache>();
  for (int i = 0; i < 3; ++i) {
    auto doc = Load(kInvalid, later, false, &loaded);
    EXPECT_TRUE(loaded);
  }
  ASSERT_EQ(later->add(L"urn:load", dir_.Write("load.xsd", kXsd).wstring()), S_OK);
  auto doc = Load(kInvalid, later, false, &loaded);
  EXPECT_FALSE(loaded);
  ASSERT_EQ(later->remove(L"urn:load"), S_OK);
  doc = Load(kInvalid, later, false, &loaded);
  EXPECT_TRUE(loaded);
}

// Every DTM object has its own schema cache: a frame that creates and
// releases objects all day must not keep the trees of caches gone, nor those
// of a content a cache no longer has.
TEST_F(LoadedTexts, TheTreesKeptForASchemaContentGoWithIt) {
  const std::string xsd = dir_.Write("load.xsd", kXsd).string();
  bool loaded = false;
  struct Change {
    const char* what;
    void (*apply)(std::shared_ptr<xml::SchemaCache>&, const std::string& xsd);
  };
  const Change changes[] = {
      {"the cache is destroyed", [](std::shared_ptr<xml::SchemaCache>& cache, const std::string&) { cache.reset(); }},
      {"the schema is removed",
       [](std::shared_ptr<xml::SchemaCache>& cache, const std::string&) { EXPECT_EQ(cache->remove(L"urn:load"), S_OK); }},
      {"the schema is added again",
       [](std::shared_ptr<xml::SchemaCache>& cache, const std::string& path) {
         EXPECT_EQ(cache->add(L"urn:load", platform::Widen(path)), S_OK);
       }},
  };
  for (const Change& change : changes) {
    SCOPED_TRACE(change.what);
    const std::size_t before = xml::detail::LoadedTextsKept();
    for (int round = 0; round < 2; ++round) {
      auto cache = std::make_shared<xml::SchemaCache>();
      ASSERT_EQ(cache->add(L"urn:load", platform::Widen(xsd)), S_OK);
      for (int i = 0; i < 3; ++i) {
        auto doc = Load(kTemplate, cache, false, &loaded);
        ASSERT_TRUE(loaded);
      }
      ASSERT_EQ(xml::detail::LoadedTextsKept(), before + 1) << "round " << round;
      change.apply(cache, xsd);
      ASSERT_EQ(xml::detail::LoadedTextsKept(), before) << "round " << round;
    }
  }
}

// A full store lets go of one tree for each new one, never of all at once:
// the memory of a frame that runs all day stays level instead of growing and
// falling in steps.
TEST_F(LoadedTexts, AFullStoreMakesRoomOneTreeAtATime) {
  const std::size_t most = xml::detail::kMaxLoadedTextsKept;
  bool loaded = false;
  std::size_t kept = xml::detail::LoadedTextsKept();
  for (std::size_t text = 0; text < 3 * most; ++text) {
    const std::wstring request = L"<r:Request xmlns:r='urn:load' reference='" + std::to_wstring(text) + L"'/>";
    for (int i = 0; i < 2; ++i) {
      auto doc = Load(request.c_str(), nullptr, false, &loaded);
      ASSERT_TRUE(loaded);
    }
    const std::size_t now = xml::detail::LoadedTextsKept();
    ASSERT_EQ(now, std::min(kept + 1, most)) << "text " << text;
    kept = now;
  }
  // The trees kept still give what a parse gives.
  const std::wstring last = L"<r:Request xmlns:r='urn:load' reference='" + std::to_wstring(3 * most - 1) + L"'/>";
  auto doc = Load(last.c_str(), nullptr, false, &loaded);
  ASSERT_TRUE(loaded);
  EXPECT_EQ(doc->documentElement().getAttribute(L"reference"), std::to_wstring(3 * most - 1));
}

}  // namespace
