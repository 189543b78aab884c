// DocumentServices: the three services through which the DTM object works with
// typed data and XML documents. CDeviceDtmBase owns one instance and forwards
// its members of the same names to it.
//
//   - Record types: the records of the type library "GenericDtm.tlb" of the
//     application folder, handed out as IRecordInfo, so that item collections
//     travel as SAFEARRAYs of records between the DTM, its user interfaces and
//     its worker thread.
//   - The schema collection: one xml::SchemaCache (crossing COM as
//     xml::IXmlSchemaCollection) filled once with every file of the frame's
//     schema folder and its subfolders, each under "x-schema:" followed by the
//     bare file name; every document object validates and types its XML
//     against it.
//   - Parse: creates a document object of the document libraries by ProgID,
//     initialises it with the DTM's IGenericDtm (its logger) and the schema
//     collection, and loads XML text into it.
//
// Threads: LoadTypeLibrary, the schema-collection members and ReleaseSchemaCache
// run on the DTM object's home thread while no worker runs (initialisation,
// IDtm::Environment, release). The record map and the schema collection are not
// changed afterwards, so GetRecordInfo and Parse are called from any thread
// without a lock; Parse keeps nothing between calls.
#pragma once

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "interfaces/XmlObject.h"
#include "platform/com/bstr.h"
#include "platform/com/guid.h"
#include "platform/com/recordinfo.h"
#include "platform/com/unknown.h"
#include "platform/win/types.h"
#include "platform/xml/schema_collection.h"

struct IGenericDtm;

namespace DtmLib {

class DocumentServices {
 public:
  // The file name of the type library inside the application folder.
  static constexpr wchar_t kTypeLibraryFile[] = L"GenericDtm.tlb";

  DocumentServices() = default;
  DocumentServices(const DocumentServices&) = delete;
  DocumentServices& operator=(const DocumentServices&) = delete;

  // ---------------------------------------------------------------------
  // Record types
  // ---------------------------------------------------------------------
  // Loads appPath + "GenericDtm.tlb" (appPath ends with a path separator,
  // Windows-style separators allowed) and enters the records "DataItem",
  // "DataItemValue", "DataItemValueResult" and "DataItemResult", in this order.
  // A library that cannot be loaded leaves the record map empty, so every
  // GetRecordInfo fails. A file that loads but is not the GenericDtm library
  // (another library identifier) is treated the same way and logged. Returns 0.
  LONG LoadTypeLibrary(const std::wstring& appPath);
  // Enters one record type of the loaded library under `name` (replacing an
  // entry of that name). S_FALSE (logged) without a library; the failure of
  // the type look-up or of the record description otherwise.
  HRESULT LoadType(const std::wstring& name, REFGUID typeId);
  // The record description stored under typeName (exact, case-sensitive),
  // with one more reference: the same object on every call. E_FAIL (logged,
  // *recordInfo untouched) when there is none; E_POINTER for a null out-pointer.
  HRESULT GetRecordInfo(BSTR typeName, IRecordInfo** recordInfo) const;
  // The loaded library (null when the load failed or before it).
  ITypeLib* GetTypeLibrary() const { return _Typelib.get(); }

  // ---------------------------------------------------------------------
  // Schema collection
  // ---------------------------------------------------------------------
  // A new, empty schema collection (as the object IXmlObject::Init takes).
  static HRESULT CreateSchemaCache(IUnknown** cache);
  // Keeps `cache` as the collection handed to every document object (null
  // empties it). E_NOINTERFACE, nothing kept, when it is not a schema collection.
  HRESULT SetSchemaCache(IUnknown* cache);
  // The kept collection; null before SetSchemaCache.
  IUnknown* GetSchemaCache() const { return _pSchemaCache.get(); }
  // Fills the collection from `folder` unless an earlier call added at least
  // one namespace (so the folder is read at most once successfully). Returns 1.
  LONG InitializeSchemaCache(const std::wstring& folder);
  // Offers every file of `folder` and of its subfolders (depth first) to the
  // collection under "x-schema:" + its bare file name; a file the collection
  // rejects is logged at DEBUG and skipped. False (logged) when the folder
  // cannot be enumerated or no collection is kept.
  bool FindFileAndAddToSchemaCache(const std::wstring& folder);
  // Every namespace added successfully, in the order added (a name added
  // twice is listed twice).
  const std::vector<std::wstring>& GetSchemaNamespaces() const { return _SchemaNamespaces; }
  // Release paths (IDtm::PrepareToDelete, NotifyPreparedToRelease): removes
  // every listed namespace from the collection, forgets the list and the
  // collection. A removal that fails is logged as an error: failureText,
  // the namespace, " from _pSchemaCache hr = " and the HRESULT.
  void ReleaseSchemaCache(const char* failureText);

  // ---------------------------------------------------------------------
  // Document objects
  // ---------------------------------------------------------------------
  // Creates the class registered under progId (any letter case), initialises
  // it with `dtm` as its logger and the kept schema collection, and lets it
  // parse xmlContent. S_OK means an initialised object with the text loaded.
  // Whenever *object is set on return the caller owns that reference, also
  // when the result is a failure. A null progId or xmlContent: E_FAIL with
  // *object untouched; a null `object`: E_POINTER.
  HRESULT Parse(IGenericDtm* dtm, BSTR progId, BSTR xmlContent, IXmlObject** object) const;

 private:
  // One folder of FindFileAndAddToSchemaCache. `visited` holds the canonical
  // folders already entered, so that a link back to an enclosing folder does
  // not recurse for ever.
  bool AddFolder(const std::filesystem::path& folder, std::set<std::filesystem::path>& visited);
  // Offers one file; appends its namespace on success.
  void AddSchemaFile(const std::filesystem::path& file);
  HRESULT ParseSteps(IGenericDtm* dtm, BSTR progId, BSTR xmlContent, IXmlObject** object, HRESULT& last) const;

  com::ComPtr<ITypeLib> _Typelib;
  std::map<std::wstring, com::ComPtr<IRecordInfo>> _RecordMap;
  com::ComPtr<xml::IXmlSchemaCollection> _pSchemaCache;
  std::vector<std::wstring> _SchemaNamespaces;
};

}  // namespace DtmLib
