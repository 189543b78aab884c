/*
 * Loads record descriptions and XML schemas once, then hands them to the code that builds item
 * collections and document objects. LoadTypeLibrary fills the record map that GetRecordInfo reads.
 * SetSchemaCache must come before InitializeSchemaCache, which walks the schema folder through
 * AddFolder and AddSchemaFile and notes each accepted namespace; ReleaseSchemaCache uses that list
 * to undo the work. Parse passes the kept collection to every document it creates, so documents
 * made before the collection is filled would be initialised without those schemas.
 */
#include "CoreLib/DtmLib/DocumentServices.h"

#include <cerrno>
#include <exception>
#include <new>
#include <system_error>

#include "CoreLib/DtmLib/DataItemRecords.h"
#include "CoreLib/DtmLib/Log.h"
#include "interfaces/GenericDtm.h"
#include "platform/com/bstr_view.h"
#include "platform/com/classreg.h"
#include "platform/win/error.h"
#include "platform/win/paths.h"

namespace DtmLib {
namespace {

namespace fs = std::filesystem;

// The system error number of a failed folder enumeration, as the file
// enumeration of the original platform reports it.
LONG EnumerationErrorNumber(const std::error_code& ec) {
  // Values of other error categories have their own numbering, so they must not be matched against
  // errno constants and are passed on unchanged.
  if (ec.category() != std::generic_category() && ec.category() != std::system_category()) return ec.value();
  switch (ec.value()) {
    case ENOENT:
    case ENOTDIR:
      return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
      return ERROR_ACCESS_DENIED;
    case ENOMEM:
      return ERROR_NOT_ENOUGH_MEMORY;
    default:
      return ec.value();
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// Record types
// ---------------------------------------------------------------------------

LONG DocumentServices::LoadTypeLibrary(const std::wstring& appPath) {
  // Both members are emptied first, so a failed reload cannot leave records of an earlier library
  // behind.
  _Typelib = nullptr;
  _RecordMap.clear();
  const std::wstring file = platform::NativePath(appPath + kTypeLibraryFile);
  com::ComPtr<ITypeLib> library;
  if (FAILED(LoadTypeLib(file.c_str(), library.Out())) || !library) return 0;
  // Only the system's own library describes the records under these names.
  GUID libraryId{};
  // The identifier is checked before _Typelib is set, so a foreign library is never visible
  // through GetTypeLibrary.
  if (FAILED(library->GetLibraryGuid(&libraryId)) || !(libraryId == LIBID_GenericDtm)) {
    DTM_LOG_ERROR("CDeviceDtmBase::LoadTypeLibrary " << Narrow(file) << " is not the GenericDtm type library");
    return 0;
  }
  // LoadType reads this member, so it has to be set before the four calls. Their results are not
  // examined: a record that fails to load is simply absent from the map, and GetRecordInfo later
  // answers E_FAIL for it.
  _Typelib = library;
  LoadType(kDataItemRecord, kDataItemGuid);
  LoadType(kDataItemValueRecord, kDataItemValueGuid);
  LoadType(kDataItemValueResultRecord, kDataItemValueResultGuid);
  LoadType(kDataItemResultRecord, kDataItemResultGuid);
  return 0;
}

// The GUID alone selects the type in the library; the name is only the key under which
// GetRecordInfo will find it.
HRESULT DocumentServices::LoadType(const std::wstring& name, REFGUID typeId) {
  if (!_Typelib) {
    DTM_LOG_ERROR("CDeviceDtmBase::LoadType : _Typelib Null ");
    // S_FALSE counts as a success for SUCCEEDED, so a caller that needs the record has to compare
    // with S_OK.
    return S_FALSE;
  }
  com::ComPtr<ITypeInfo> typeInfo;
  HRESULT hr = _Typelib->GetTypeInfoOfGuid(typeId, typeInfo.Out());
  if (FAILED(hr)) return hr;
  com::ComPtr<IRecordInfo> recordInfo;
  hr = GetRecordInfoFromTypeInfo(typeInfo.get(), recordInfo.Out());
  if (FAILED(hr)) return hr;
  if (!recordInfo) return E_NOINTERFACE;
  _RecordMap[name] = recordInfo;
  return S_OK;
}

HRESULT DocumentServices::GetRecordInfo(BSTR typeName, IRecordInfo** recordInfo) const {
  if (recordInfo == nullptr) return E_POINTER;
  const std::wstring name = com::BstrToWString(typeName);
  // A look-up with find adds no entry for an unknown name, which keeps the map unchanged while
  // several threads read it. The temporary pointer below takes an extra reference and Detach
  // leaves that one to the caller.
  auto it = _RecordMap.find(name);
  if (it == _RecordMap.end() || !it->second) {
    DTM_LOG_ERROR("CDeviceDtmBase::GetRecordInfo Unable to find item from _RecordMap for " << Narrow(name));
    return E_FAIL;
  }
  *recordInfo = com::ComPtr<IRecordInfo>(it->second).Detach();
  return S_OK;
}

// ---------------------------------------------------------------------------
// Schema collection
// ---------------------------------------------------------------------------

HRESULT DocumentServices::CreateSchemaCache(IUnknown** cache) {
  if (cache == nullptr) return E_POINTER;
  *cache = nullptr;
  // Running out of memory is turned into an HRESULT here, since COM callers expect a result code
  // and not a C++ exception.
  try {
    *cache = xml::MakeSchemaCollection().Detach();
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

HRESULT DocumentServices::SetSchemaCache(IUnknown* cache) {
  if (cache == nullptr) {
    _pSchemaCache = nullptr;
    return S_OK;
  }
  com::ComPtr<xml::IXmlSchemaCollection> collection;
  HRESULT hr = cache->QueryInterface(uuidof<xml::IXmlSchemaCollection>(), collection.OutVoid());
  // A query that succeeds but yields no usable cache is also refused, with E_NOINTERFACE. The
  // member is assigned only after these tests, so a refused object leaves the previously kept
  // collection in place.
  if (FAILED(hr) || !collection || !collection->Cache()) return FAILED(hr) ? hr : E_NOINTERFACE;
  _pSchemaCache = collection;
  return S_OK;
}

LONG DocumentServices::InitializeSchemaCache(const std::wstring& folder) {
  // The namespace list serves as the "already filled" mark. If no file was accepted, the list is
  // still empty and the next call reads the folder again.
  if (_SchemaNamespaces.empty()) FindFileAndAddToSchemaCache(folder);
  return 1;
}

bool DocumentServices::FindFileAndAddToSchemaCache(const std::wstring& folder) {
  if (!_pSchemaCache) {
    DTM_LOG_ERROR("CDeviceDtmBase::InitializeSchemaCache _pSchemaCache Null");
    return false;
  }
  std::set<fs::path> visited;
  return AddFolder(platform::NativeFsPath(folder), visited);
}

bool DocumentServices::AddFolder(const fs::path& folder, std::set<fs::path>& visited) {
  std::error_code ec;
  // No folder names no folder (not the current one, nor the root).
  if (folder.empty()) ec = std::make_error_code(std::errc::no_such_file_or_directory);
  // A default-constructed iterator is the end iterator, so an empty path goes straight to the
  // error branch without touching the file system.
  fs::directory_iterator entries = ec ? fs::directory_iterator() : fs::directory_iterator(folder, ec);
  if (ec) {
    DTM_LOG_ERROR("CDeviceDtmBase::InitializeSchemaCache Invalid file handle. Error is, "
                  << EnumerationErrorNumber(ec));
    return false;
  }
  // A folder reached again through a link is not entered twice.
  fs::path canonical = fs::weakly_canonical(folder, ec);
  // If the canonical path cannot be determined, the path as given is the key. A folder already
  // entered counts as done and answers true, which ends a link cycle: a link inside A back to A
  // resolves to A and stops here.
  if (!visited.insert(ec ? folder : canonical).second) return true;

  // When increment fails it sets ec and the iterator becomes the end iterator, so the loop stops
  // and the test after it logs the reason.
  for (; entries != fs::directory_iterator(); entries.increment(ec)) {
    // The try block surrounds a single entry, so an exception costs that entry and the loop goes
    // on with the next.
    try {
      const fs::directory_entry& entry = *entries;
      // A separate error code keeps this query from overwriting ec, which belongs to the
      // iteration. An entry whose type cannot be read counts as not a folder and is offered as a
      // file.
      std::error_code typeEc;
      if (entry.is_directory(typeEc)) {
        AddFolder(entry.path(), visited);  // a folder that cannot be read is logged and skipped
      } else {
        AddSchemaFile(entry.path());
      }
    } catch (const std::exception& e) {
      DTM_LOG_DEBUG("Exception in CDeviceDtmBase::InitializeSchemaCache method " << e.what());
    } catch (...) {
      DTM_LOG_DEBUG("CDeviceDtmBase::InitializeSchemaCache exception while handling schema catch");
    }
  }
  if (ec) {
    DTM_LOG_DEBUG("Exception in CDeviceDtmBase::InitializeSchemaCache method " << ec.message());
  }
  return true;
}

void DocumentServices::AddSchemaFile(const fs::path& file) {
  // The folder part is dropped: "sub/FDTDataTypesSchema.xml" becomes
  // "x-schema:FDTDataTypesSchema.xml", the form in which documents name their schemas in xmlns
  // attributes.
  const std::wstring schemaNamespace = L"x-schema:" + file.filename().wstring();
  std::wstring reason;
  HRESULT hr = _pSchemaCache->Cache()->add(schemaNamespace, file.wstring(), &reason);
  if (FAILED(hr)) {
    DTM_LOG_DEBUG("CDeviceDtmBase::InitializeSchemaCache catch block hr = " << hr << ", Description = "
                                                                           << Narrow(reason));
    return;
  }
  // Only accepted files get here, so ReleaseSchemaCache does not try to remove a namespace that
  // was never added.
  _SchemaNamespaces.push_back(schemaNamespace);
}

void DocumentServices::ReleaseSchemaCache(const char* failureText) {
  if (_pSchemaCache) {
    // A namespace listed twice (the same file name in two folders) was filed
    // once and is removed once.
    std::set<std::wstring> removed;
    for (const std::wstring& schemaNamespace : _SchemaNamespaces) {
      if (!removed.insert(schemaNamespace).second) continue;
      HRESULT hr = _pSchemaCache->Cache()->remove(schemaNamespace);
      // A failed removal is only logged, and the remaining namespaces are still removed.
      if (FAILED(hr)) DTM_LOG_ERROR(failureText << Narrow(schemaNamespace) << " from _pSchemaCache hr = " << hr);
    }
  }
  // An empty list also lets InitializeSchemaCache fill a collection again, once SetSchemaCache has
  // supplied one.
  _SchemaNamespaces.clear();
  _pSchemaCache = nullptr;
}

// ---------------------------------------------------------------------------
// Document objects
// ---------------------------------------------------------------------------

HRESULT DocumentServices::Parse(IGenericDtm* dtm, BSTR progId, BSTR xmlContent, IXmlObject** object) const {
  if (object == nullptr) return E_POINTER;
  if (xmlContent == nullptr || progId == nullptr) {
    DTM_LOG_ERROR("CDeviceDtmBase::Parse xmlContent or progID Null");
    return E_FAIL;
  }
  // ParseSteps writes each step's result here by reference, so it is still known after an
  // exception. If Init throws after a successful creation, last holds S_OK and the final line
  // turns it into E_FAIL.
  HRESULT last = S_OK;
  const char* failure = nullptr;
  std::string detail;
  try {
    return ParseSteps(dtm, progId, xmlContent, object, last);
  } catch (const com::ComError& e) {
    // The exception's own code is more precise than the last step's result and replaces it.
    last = e.Error();
    detail = "CDeviceDtmBase::Parse : Configuring catch block hr = " + std::to_string(e.Error()) +
             ", Description = " + Narrow(e.Description());
  } catch (const std::exception& e) {
    failure = "Exception in CDeviceDtmBase::Parse method ";
    detail = e.what();
  } catch (...) {
    failure = "Unknown exception in CDeviceDtmBase::Parse method ";
  }
  // For a ComError, failure stays null because detail already holds the whole message.
  DTM_LOG_ERROR((failure ? failure : "") << detail);
  DTM_LOG_ERROR(Narrow(com::BstrView(xmlContent)));
  // A failure that arrived as an exception is never answered as a success.
  return SUCCEEDED(last) ? E_FAIL : last;
}

HRESULT DocumentServices::ParseSteps(IGenericDtm* dtm, BSTR progId, BSTR xmlContent, IXmlObject** object,
                                     HRESULT& last) const {
  const std::wstring name = com::BstrToWString(progId);
  CLSID clsid{};
  last = CLSIDFromProgID(name.c_str(), &clsid);
  if (FAILED(last)) {
    DTM_LOG_ERROR("CDeviceDtmBase::Parse CLSIDFromProgID failed for " << Narrow(name) << ", hr = " << last);
    return last;
  }
  // The new object goes directly into the caller's pointer, so the caller holds the reference even
  // if a later step fails or throws. Nothing below may release it.
  last = CoCreateInstance(clsid, nullptr, CLSCTX_ALL, uuidof<IXmlObject>(), reinterpret_cast<void**>(object));
  if (FAILED(last) || *object == nullptr) {
    DTM_LOG_ERROR("CDeviceDtmBase::Parse CoCreateInstance failed for " << Narrow(name) << ", hr = " << last);
    // A creation that reports success without an object is a failure all the same.
    if (SUCCEEDED(last)) last = E_NOINTERFACE;
    return last;
  }
  IXmlObject* document = *object;
  // Init comes before the text is parsed because it supplies the logger and the schema collection.
  // The collection pointer is null if none was set.
  document->Init(dtm, _pSchemaCache.get());  // its result is not looked at

  com::ComPtr<IXmlParser> parser;
  last = document->QueryInterface(uuidof<IXmlParser>(), parser.OutVoid());
  if (FAILED(last) || !parser) {
    if (SUCCEEDED(last)) last = E_NOINTERFACE;
    DTM_LOG_ERROR("CDeviceDtmBase::Parse QueryInterface failed hr = " << last);
    return last;
  }
  // The parser pointer is a second reference to the same document, released on return; the
  // caller's own reference remains.
  last = parser->Parse(xmlContent);
  if (FAILED(last)) DTM_LOG_ERROR("CDeviceDtmBase::Parse XmlParse method failed hr = " << last);
  return last;
}

}  // namespace DtmLib
