// Test fixture of the document libraries: a fresh registry store per test
// (DTM_REGISTRY) with both document libraries registered, a FakeGenericDtm as
// the logger, the schema collection of data/schemas/ and helpers that create,
// parse and build document objects by ProgID.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "interfaces/XmlObject.h"
#include "platform/com/bstr.h"
#include "platform/com/classreg.h"
#include "platform/log.h"
#include "tests/support/FakeGenericDtm.h"
#include "xmldocs/common/XmlSchemaCollection.h"

namespace xmldocs_test {

// The declaration the document classes put before their XML text.
inline constexpr const wchar_t* kDecl = L"<?xml version=\"1.0\"?>\r\n";

inline std::filesystem::path SourcePath(const std::string& relative) {
  return std::filesystem::path(DTM_SOURCE_DIR) / relative;
}

// The text of a file of the data folder (UTF-8).
inline std::wstring DataFile(const std::string& name) {
  std::ifstream in(SourcePath("data/" + name), std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return platform::Widen(bytes.str());
}

// Every XSD of data/schemas/ under "x-schema:<file name>".
inline std::shared_ptr<xml::SchemaCache> DataSchemas() {
  auto cache = std::make_shared<xml::SchemaCache>();
  for (const auto& entry : std::filesystem::directory_iterator(SourcePath("data/schemas"))) {
    std::wstring reason;
    std::wstring ns = L"x-schema:" + entry.path().filename().wstring();
    HRESULT hr = cache->add(ns, entry.path().wstring(), &reason);
    EXPECT_EQ(hr, S_OK) << entry.path() << ": " << platform::Narrow(reason);
  }
  return cache;
}

// One registry store for the test program (registry writes are synced to
// disk, so the libraries are registered once, not per test).
class RegistryStore {
 public:
  static RegistryStore& Instance() {
    static RegistryStore store;
    return store;
  }
  ~RegistryStore() {
    ::unsetenv("DTM_REGISTRY");
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
  }
  // Registers both document libraries (again).
  static void RegisterLibraries() {
    ASSERT_EQ(com::RegisterServerLibrary(L"GenericVarnP"), S_OK);
    ASSERT_EQ(com::RegisterServerLibrary(L"FieldbusVarnP"), S_OK);
  }

 private:
  RegistryStore() {
    // A memory file system where there is one: the store syncs every write.
    std::error_code ec;
    std::filesystem::path base = std::filesystem::is_directory("/dev/shm", ec) ? std::filesystem::path("/dev/shm")
                                                                               : std::filesystem::temp_directory_path();
    std::string pattern = (base / "xmldocs-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    folder_ = pattern;
    ::setenv("DTM_REGISTRY", (folder_ / "registry.ini").c_str(), 1);
    RegisterLibraries();
  }
  std::filesystem::path folder_;
};

class XmlDocsFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    RegistryStore::Instance();
    dtm_ = com::MakeObject<FakeGenericDtm>();
  }

  // The schema collection of data/schemas/ (compiled once per test program).
  IUnknown* Schemas() {
    static const std::shared_ptr<xml::SchemaCache> cache = DataSchemas();
    if (!schemas_) schemas_ = xmldocs::MakeSchemaCollection(cache);
    return schemas_.get();
  }

  // Creates the class by ProgID asking for IXmlObject and initialises it with
  // the fake logger and (withSchemas) the data schemas.
  com::ComPtr<IXmlObject> Create(const wchar_t* progId, bool withSchemas = true) {
    com::ComPtr<IXmlObject> object;
    HRESULT hr = object.CreateInstance(progId);
    EXPECT_EQ(hr, S_OK) << platform::Narrow(progId);
    if (object) {
      EXPECT_EQ(object->Init(dtm_.get(), withSchemas ? Schemas() : nullptr), S_OK);
    }
    return object;
  }

  // The object's interface I (asserted present).
  template <class I>
  static com::ComPtr<I> As(const com::ComPtr<IXmlObject>& object) {
    com::ComPtr<I> result;
    EXPECT_EQ(object.As(&result), S_OK);
    return result;
  }

  static HRESULT Parse(const com::ComPtr<IXmlObject>& object, std::wstring_view text) {
    com::Bstr xml(text);
    return As<IXmlParser>(object)->Parse(xml.get());
  }
  static std::wstring Build(const com::ComPtr<IXmlObject>& object) {
    com::Bstr xml;
    EXPECT_EQ(As<IXmlBuilder>(object)->Build(xml.Out()), S_OK);
    return xml.str();
  }

  // The logger's calls as "Level|logger|text" lines, for compact expectations.
  std::vector<std::wstring> Logs() const {
    std::vector<std::wstring> lines;
    for (const auto& call : dtm_->LogCalls()) lines.push_back(call.level + L"|" + call.loggerName + L"|" + call.text);
    return lines;
  }

  com::ComPtr<FakeGenericDtm> dtm_;
  com::ComPtr<xmldocs::IXmlSchemaCollection> schemas_;
};

}  // namespace xmldocs_test
