// The schema collection: every file of the frame's schema folder and of its
// subfolders offered under "x-schema:" + its bare file name, rejected files
// logged at DEBUG and left out, the folder read at most once successfully, and
// every added namespace removed again at release.
#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "tests/CoreLib/DtmLib/docservices/DocServicesFixture.h"

namespace docservices_test {
namespace {

// An XSD whose target namespace is "x-schema:<fileName>", declaring one
// element of type xs:int.
std::string Schema(const std::string& fileName, const std::string& element = "value") {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" targetNamespace=\"x-schema:" +
         fileName + "\" elementFormDefault=\"qualified\">\n  <xs:element name=\"" + element +
         "\" type=\"xs:int\"/>\n</xs:schema>\n";
}

std::set<std::wstring> AsSet(const std::vector<std::wstring>& names) { return {names.begin(), names.end()}; }

class SchemasTest : public DocServicesFixture {
 protected:
  void SetUp() override {
    DocServicesFixture::SetUp();
    com::ComPtr<IUnknown> cache;
    ASSERT_EQ(DtmLib::DocumentServices::CreateSchemaCache(cache.Out()), S_OK);
    ASSERT_EQ(services_.SetSchemaCache(cache.get()), S_OK);
    cache_ = Cache(services_.GetSchemaCache());
    ASSERT_NE(cache_, nullptr);
  }
  static std::shared_ptr<xml::SchemaCache> Cache(IUnknown* collection) {
    HRESULT hr = S_OK;
    return xml::SchemaCacheOf(collection, &hr);
  }
  std::vector<std::string> RejectedLines() const {
    return log_.At("DEBUG", "CDeviceDtmBase::InitializeSchemaCache catch block hr = ");
  }

  std::shared_ptr<xml::SchemaCache> cache_;
};

TEST_F(SchemasTest, NestedFoldersAreReadDepthFirstAndRejectedFilesSkipped) {
  Write("Top.xsd", Schema("Top.xsd"));
  Write("level1/Middle.xml", Schema("Middle.xml"));  // every extension is offered
  Write("level1/level2/level3/Deep", Schema("Deep"));
  Write("level1/empty/.keep", "");                    // not a schema
  Write("notes.txt", "plain text, not XML");         // not a schema
  Write("level1/Foreign.xsd", Schema("Elsewhere.xsd"));  // a schema of another namespace
  Write("Broken.xsd", "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\"");

  EXPECT_TRUE(services_.FindFileAndAddToSchemaCache(WindowsStyle(folder_)));

  const std::set<std::wstring> expected{L"x-schema:Top.xsd", L"x-schema:Middle.xml", L"x-schema:Deep"};
  EXPECT_EQ(AsSet(services_.GetSchemaNamespaces()), expected);
  EXPECT_EQ(services_.GetSchemaNamespaces().size(), 3u);
  EXPECT_EQ(AsSet(cache_->namespaces()), expected);
  // The namespaces are listed in the order the files were added to the cache.
  EXPECT_EQ(cache_->namespaces(), services_.GetSchemaNamespaces());
  // The schemas were compiled, not only named.
  EXPECT_EQ(cache_->elementType(L"x-schema:Deep", L"value"), std::optional<std::wstring>(L"i4"));

  const std::vector<std::string> rejected = RejectedLines();
  EXPECT_EQ(rejected.size(), 4u);
  for (const std::string& line : rejected) EXPECT_NE(line.find(", Description = "), std::string::npos) << line;
  EXPECT_TRUE(log_.At("ERROR").empty());
}

TEST_F(SchemasTest, TheFramesSchemaFolderLoadsCompletely) {
  const fs::path schemas = fs::path(DTM_SOURCE_DIR) / "data" / "schemas";
  std::set<std::wstring> expected;
  for (const auto& entry : fs::directory_iterator(schemas)) expected.insert(L"x-schema:" + entry.path().filename().wstring());
  ASSERT_FALSE(expected.empty());

  EXPECT_EQ(services_.InitializeSchemaCache(WindowsStyle(schemas)), 1);
  EXPECT_EQ(AsSet(services_.GetSchemaNamespaces()), expected);
  EXPECT_EQ(static_cast<std::size_t>(cache_->length()), expected.size());
  EXPECT_TRUE(RejectedLines().empty());
}

// The same file name in two folders: offered twice under one namespace; the
// file enumerated later replaces the earlier one and the namespace is listed twice.
TEST_F(SchemasTest, SameFileNameInTwoFoldersReplacesAndIsListedTwice) {
  Write("one/Same.xsd", Schema("Same.xsd", "fromOne"));
  Write("two/Same.xsd", Schema("Same.xsd", "fromTwo"));
  std::vector<std::string> order;
  for (const auto& entry : fs::directory_iterator(folder_)) order.push_back(entry.path().filename().string());
  ASSERT_EQ(order.size(), 2u);

  EXPECT_TRUE(services_.FindFileAndAddToSchemaCache(folder_.wstring()));
  EXPECT_EQ(services_.GetSchemaNamespaces(), (std::vector<std::wstring>{L"x-schema:Same.xsd", L"x-schema:Same.xsd"}));
  EXPECT_EQ(cache_->length(), 1);
  const std::wstring later = order[1] == "one" ? L"fromOne" : L"fromTwo";
  const std::wstring earlier = order[1] == "one" ? L"fromTwo" : L"fromOne";
  EXPECT_TRUE(cache_->elementType(L"x-schema:Same.xsd", later).has_value());
  EXPECT_FALSE(cache_->elementType(L"x-schema:Same.xsd", earlier).has_value());
}

TEST_F(SchemasTest, FolderIsReadAgainOnlyUntilANamespaceWasAdded) {
  const fs::path schemas = folder_ / "schemas";
  // Missing folder: logged with the system error number, nothing added.
  EXPECT_EQ(services_.InitializeSchemaCache(WindowsStyle(schemas)), 1);
  EXPECT_EQ(log_.At("ERROR", "CDeviceDtmBase::InitializeSchemaCache"),
            std::vector<std::string>{"CDeviceDtmBase::InitializeSchemaCache Invalid file handle. Error is, 3"});
  EXPECT_TRUE(services_.GetSchemaNamespaces().empty());
  EXPECT_FALSE(services_.FindFileAndAddToSchemaCache(schemas.wstring()));
  // No folder at all is a missing folder, not the current one.
  log_.Clear();
  EXPECT_FALSE(services_.FindFileAndAddToSchemaCache(L""));
  EXPECT_EQ(log_.At("ERROR").size(), 1u);

  // A pass that added nothing: the next call reads the folder again.
  Write("schemas/Junk.xsd", "junk");
  EXPECT_EQ(services_.InitializeSchemaCache(schemas.wstring()), 1);
  EXPECT_TRUE(services_.GetSchemaNamespaces().empty());
  Write("schemas/First.xsd", Schema("First.xsd"));
  EXPECT_EQ(services_.InitializeSchemaCache(schemas.wstring()), 1);
  EXPECT_EQ(services_.GetSchemaNamespaces(), std::vector<std::wstring>{L"x-schema:First.xsd"});

  // Filled: later calls leave the cache as it is.
  Write("schemas/Second.xsd", Schema("Second.xsd"));
  EXPECT_EQ(services_.InitializeSchemaCache(schemas.wstring()), 1);
  EXPECT_EQ(services_.GetSchemaNamespaces(), std::vector<std::wstring>{L"x-schema:First.xsd"});
  EXPECT_EQ(cache_->namespaces(), std::vector<std::wstring>{L"x-schema:First.xsd"});
}

// A link back to an enclosing folder does not make the walk endless; each
// schema is added once.
TEST_F(SchemasTest, LinkToAnEnclosingFolderIsNotFollowedAgain) {
  Write("a/A.xsd", Schema("A.xsd"));
  fs::create_directory_symlink(folder_, folder_ / "a" / "back");
  EXPECT_TRUE(services_.FindFileAndAddToSchemaCache(folder_.wstring()));
  EXPECT_EQ(services_.GetSchemaNamespaces(), std::vector<std::wstring>{L"x-schema:A.xsd"});
}

TEST_F(SchemasTest, ReleaseRemovesEveryAddedNamespaceFromTheSharedCollection) {
  Write("A.xsd", Schema("A.xsd"));
  Write("one/B.xsd", Schema("B.xsd"));
  Write("two/B.xsd", Schema("B.xsd"));
  ASSERT_TRUE(services_.FindFileAndAddToSchemaCache(folder_.wstring()));
  ASSERT_EQ(services_.GetSchemaNamespaces().size(), 3u);
  // A namespace the services did not add stays.
  ASSERT_EQ(cache_->add(L"x-schema:Own.xsd", Write("own/Own.xsd", Schema("Own.xsd")).wstring()), S_OK);

  services_.ReleaseSchemaCache("Release failed to remove ");
  EXPECT_EQ(cache_->namespaces(), std::vector<std::wstring>{L"x-schema:Own.xsd"});
  EXPECT_TRUE(services_.GetSchemaNamespaces().empty());
  EXPECT_EQ(services_.GetSchemaCache(), nullptr);
  EXPECT_TRUE(log_.At("ERROR").empty());
}

// A namespace that is no longer in the collection is logged with the caller's
// text and the HRESULT; the other namespaces are removed all the same.
TEST_F(SchemasTest, FailedRemovalIsLoggedAndTheRestIsRemoved) {
  Write("A.xsd", Schema("A.xsd"));
  Write("B.xsd", Schema("B.xsd"));
  ASSERT_TRUE(services_.FindFileAndAddToSchemaCache(folder_.wstring()));
  ASSERT_EQ(cache_->remove(L"x-schema:A.xsd"), S_OK);

  services_.ReleaseSchemaCache("CDeviceDtmBase::PrepareToDelete failed to remove ");
  EXPECT_EQ(log_.At("ERROR"), std::vector<std::string>{"CDeviceDtmBase::PrepareToDelete failed to remove "
                                                       "x-schema:A.xsd from _pSchemaCache hr = -2147024809"});
  EXPECT_TRUE(cache_->namespaces().empty());
  EXPECT_EQ(services_.GetSchemaCache(), nullptr);
}

TEST_F(SchemasTest, CollectionMustBeASchemaCollection) {
  DtmLib::DocumentServices services;
  Write("A.xsd", Schema("A.xsd"));
  // Without a collection nothing can be added.
  EXPECT_FALSE(services.FindFileAndAddToSchemaCache(folder_.wstring()));
  EXPECT_TRUE(services.GetSchemaNamespaces().empty());

  class NotACollection : public com::ComObject<IUnknown> {};
  com::ComPtr<NotACollection> other = com::MakeObject<NotACollection>();
  EXPECT_EQ(services.SetSchemaCache(other.get()), E_NOINTERFACE);
  EXPECT_EQ(services.GetSchemaCache(), nullptr);
  EXPECT_EQ(DtmLib::DocumentServices::CreateSchemaCache(nullptr), E_POINTER);
}

}  // namespace
}  // namespace docservices_test
