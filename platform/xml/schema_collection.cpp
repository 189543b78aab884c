/*
 * Wraps a shared SchemaCache in a COM object so that it can travel as a plain IUnknown, and gets
 * the cache back out by querying that object for IXmlSchemaCollection.
 */
#include "platform/xml/schema_collection.h"

namespace xml {

namespace {

class SchemaCollection : public com::ComObject<IXmlSchemaCollection> {
 public:
  explicit SchemaCollection(std::shared_ptr<SchemaCache> cache) : cache_(std::move(cache)) {}
  std::shared_ptr<SchemaCache> Cache() override { return cache_; }

 private:
  std::shared_ptr<SchemaCache> cache_;
};

}  // namespace

com::ComPtr<IXmlSchemaCollection> MakeSchemaCollection(std::shared_ptr<SchemaCache> cache) {
  // Substituting an empty cache here is what lets Cache() promise a non-null pointer.
  if (!cache) cache = std::make_shared<SchemaCache>();
  return com::MakeObject<SchemaCollection>(std::move(cache));
}

std::shared_ptr<SchemaCache> SchemaCacheOf(IUnknown* collection, HRESULT* hr) {
  *hr = S_OK;
  if (!collection) return nullptr;
  com::ComPtr<IXmlSchemaCollection> schemas;
  *hr = collection->QueryInterface(IXmlSchemaCollection::kIID, schemas.OutVoid());
  if (FAILED(*hr)) return nullptr;
  return schemas->Cache();
}

}  // namespace xml
