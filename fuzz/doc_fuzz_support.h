// Set-up shared by the document-library harnesses (doc_*_fuzzer.cpp).
//
// The document classes live in the shared server libraries GenericVarnP and
// FieldbusVarnP and are created the way the DTM creates them: by ProgID
// through the class registry. At start-up the harness points DTM_REGISTRY at
// a registry store of its own in a private temp folder (removed at exit) and
// registers both libraries there; each input then gets a fresh object,
// initialised with a fresh logger double and the schema collection of
// data/schemas, as the DTM's document service does.
#pragma once

#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "interfaces/XmlObject.h"
#include "platform/com/bstr.h"
#include "platform/com/classreg.h"
#include "platform/com/unknown.h"
#include "platform/log.h"
#include "platform/xml/dom.h"
#include "tests/support/FakeGenericDtm.h"
#include "xmldocs/common/XmlSchemaCollection.h"

namespace docfuzz {

// The registry store and the schema collection of the process.
class DocumentLibraries {
 public:
  static DocumentLibraries& Instance() {
    static DocumentLibraries libraries;
    return libraries;
  }
  ~DocumentLibraries() {
    schemas_ = nullptr;
    ::unsetenv("DTM_REGISTRY");
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  DocumentLibraries(const DocumentLibraries&) = delete;
  DocumentLibraries& operator=(const DocumentLibraries&) = delete;

  IUnknown* Schemas() const { return schemas_.get(); }

 private:
  DocumentLibraries() {
    std::string pattern = (std::filesystem::temp_directory_path() / "dtm-docfuzz-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) Fail("mkdtemp");
    folder_ = pattern;
    ::setenv("DTM_REGISTRY", (folder_ / "registry.ini").c_str(), 1);
    if (com::RegisterServerLibrary(L"GenericVarnP") != S_OK) Fail("GenericVarnP does not register");
    if (com::RegisterServerLibrary(L"FieldbusVarnP") != S_OK) Fail("FieldbusVarnP does not register");

    auto cache = std::make_shared<xml::SchemaCache>();
    const std::filesystem::path folder = std::filesystem::path(DTM_SOURCE_DIR) / "data" / "schemas";
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      std::wstring reason;
      if (cache->add(L"x-schema:" + entry.path().filename().wstring(), entry.path().wstring(), &reason) != S_OK) {
        std::fprintf(stderr, "schema %s: %s\n", entry.path().c_str(), platform::Narrow(reason).c_str());
        std::abort();
      }
    }
    schemas_ = xmldocs::MakeSchemaCollection(cache);
  }

  [[noreturn]] static void Fail(const char* what) {
    std::fprintf(stderr, "document harness set-up: %s\n", what);
    std::abort();
  }

  std::filesystem::path folder_;
  com::ComPtr<xmldocs::IXmlSchemaCollection> schemas_;
};

// One-time set-up for LLVMFuzzerInitialize.
inline void Initialize() {
  fuzz::SilenceLogging();
  (void)DocumentLibraries::Instance();
}

// The input bytes as text (UTF-8; invalid sequences become U+FFFD).
inline std::wstring Text(const std::uint8_t* data, std::size_t size) {
  return platform::Widen(std::string_view(reinterpret_cast<const char*>(data), size));
}

// A document object of the class, initialised with the logger and the
// schemas. Creation and Init of a registered class cannot fail for an input's
// reason: a failure is a fault of the harness or the library.
inline com::ComPtr<IXmlObject> Create(const wchar_t* progId, IGenericDtm* logger) {
  com::ComPtr<IXmlObject> object;
  HRESULT hr = object.CreateInstance(progId);
  if (hr != S_OK || !object) {
    std::fprintf(stderr, "%s not created: 0x%08x\n", platform::Narrow(progId).c_str(), static_cast<unsigned>(hr));
    std::abort();
  }
  hr = object->Init(logger, DocumentLibraries::Instance().Schemas());
  if (hr != S_OK) {
    std::fprintf(stderr, "%s Init: 0x%08x\n", platform::Narrow(progId).c_str(), static_cast<unsigned>(hr));
    std::abort();
  }
  return object;
}

inline HRESULT Parse(const com::ComPtr<IXmlObject>& object, std::wstring_view text) {
  com::ComPtr<IXmlParser> parser;
  if (object.As(&parser) != S_OK) std::abort();
  com::Bstr xml(text);
  return parser->Parse(xml.get());
}

// Build's text; Build of an initialised object answers S_OK whatever was parsed.
inline std::wstring Build(const com::ComPtr<IXmlObject>& object) {
  com::ComPtr<IXmlBuilder> builder;
  if (object.As(&builder) != S_OK) std::abort();
  com::Bstr xml;
  HRESULT hr = builder->Build(xml.Out());
  if (hr != S_OK) {
    std::fprintf(stderr, "Build after Init: 0x%08x\n", static_cast<unsigned>(hr));
    std::abort();
  }
  return xml.str();
}

// The object's default interface I; every class answers its own.
template <class I>
com::ComPtr<I> As(const com::ComPtr<IXmlObject>& object) {
  com::ComPtr<I> result;
  if (object.As(&result) != S_OK || !result) {
    std::fprintf(stderr, "default interface missing\n");
    std::abort();
  }
  return result;
}

}  // namespace docfuzz
