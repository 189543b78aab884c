// The schema collection as it crosses COM: the DTM object owns one
// SchemaCache filled from the frame's schema folder and hands it to every
// document object's IXmlObject::Init as an IUnknown; the document object asks
// that object for IXmlSchemaCollection and validates and types its document
// with the cache inside.
#pragma once

#include <memory>

#include "platform/com/unknown.h"
#include "platform/xml/dom.h"

namespace xml {

struct IXmlSchemaCollection : IUnknown {
  static constexpr GUID kIID{0x3c0f5e7a, 0x91d4, 0x4b2e, {0xa6, 0x13, 0x5d, 0x8e, 0x20, 0x47, 0xc1, 0x9b}};
  using BaseInterface = IUnknown;

  // The cache (never null for a collection made by MakeSchemaCollection).
  virtual std::shared_ptr<SchemaCache> Cache() = 0;
};

// A collection object over `cache` (a new, empty cache when null).
com::ComPtr<IXmlSchemaCollection> MakeSchemaCollection(std::shared_ptr<SchemaCache> cache = nullptr);

// The cache of a collection given as IUnknown: null for a null collection;
// E_NOINTERFACE (in *hr) for an object that is not a schema collection.
std::shared_ptr<SchemaCache> SchemaCacheOf(IUnknown* collection, HRESULT* hr);

}  // namespace xml
