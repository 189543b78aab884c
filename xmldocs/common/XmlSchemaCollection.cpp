/*
 * Wraps a shared schema cache in a COM object and gets the cache back from a plain IUnknown.
 */
#include "xmldocs/common/XmlSchemaCollection.h"

namespace xmldocs {

namespace {

class SchemaCollection : public com::ComObject<IXmlSchemaCollection> {
 public:
  explicit SchemaCollection(std::shared_ptr<xml::SchemaCache> cache) : cache_(std::move(cache)) {}
  std::shared_ptr<xml::SchemaCache> Cache() override { return cache_; }

 private:
  std::shared_ptr<xml::SchemaCache> cache_;
};

}  // namespace

com::ComPtr<IXmlSchemaCollection> MakeSchemaCollection(std::shared_ptr<xml::SchemaCache> cache) {
  if (!cache) cache = std::make_shared<xml::SchemaCache>();
  return com::MakeObject<SchemaCollection>(std::move(cache));
}

std::shared_ptr<xml::SchemaCache> SchemaCacheOf(IUnknown* collection, HRESULT* hr) {
  *hr = S_OK;
  // Having no collection is not an error: the answer is null with S_OK, so a caller must look at
  // hr to tell this from an object without the interface.
  if (!collection) return nullptr;
  com::ComPtr<IXmlSchemaCollection> schemas;
  *hr = collection->QueryInterface(IXmlSchemaCollection::kIID, schemas.OutVoid());
  if (FAILED(*hr)) return nullptr;
  return schemas->Cache();
}

}  // namespace xmldocs
