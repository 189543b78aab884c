// UploadDownloadBase: the common base of the two workers that move the whole
// data set between the device and the project (UploadHandler,
// DownloadHandler). A worker is a self-deleting thread object; the DTM object
// creates it on the frame's thread, fills in the request's context and starts
// it. The base gives the thread its apartment and its proxies of the DTM
// object's IGenericDtm, the frame's IFdtContainer and IDtmEvents (taken out
// of the Global Interface Table on the worker's thread), progress reports,
// the item lists of the configuration filtered by the device's features, and
// the read interface that feature checks use while a list is built.
//
// Threads: the constructor runs on the frame's thread (it creates the user
// message window there); the setters run there before the start; everything
// else runs on the worker's thread. Calls to the frame and to the DTM's COM
// interfaces go through the proxies; item reads and writes go directly to
// the DTM object (TransferDtm).
//
// Ownership: the worker owns its TransferDtm, its cancel-event handle (a
// handle of its own; the DTM object keeps another one to signal), its user
// message window and its report window (TransferProgress). The windows may
// outlive the worker on the frame's thread until what they were handed has
// reached the frame.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "CoreLib/DtmLib/Configuration/ConfigurationElementDefinition.h"
#include "CoreLib/DtmLib/Configuration/RandomAccessList.h"
#include "CoreLib/DtmLib/ItemCollection.h"
#include "CoreLib/DtmLib/ReadWrite.h"
#include "CoreLib/DtmLib/StatusCode.h"
#include "CoreLib/DtmLib/Thread.h"
#include "CoreLib/DtmLib/UploadDownload/TransferDtm.h"
#include "CoreLib/DtmLib/UploadDownload/TransferProgress.h"
#include "interfaces/GenericDtm.h"
#include "platform/com/bstr.h"
#include "platform/com/git.h"
#include "platform/com/unknown.h"
#include "platform/fdt/FdtFrame.h"
#include "platform/win/types.h"

class CDTMUserMessage;

namespace DtmLib {

class DtmConfigurationHelper;
class FeatureDefinition;

// Item name -> its configuration definition (not owned; null when the name has none).
using TransferItemList = RandomAccessList<std::wstring, ConfigurationElementDefinition*>;

class UploadDownloadBase : public CThread, public IReadWrite {
 public:
  // Creates the user message and report windows on the calling thread (the frame's).
  UploadDownloadBase();
  ~UploadDownloadBase() override;

  // --- Filled by the DTM object before the thread starts --------------------
  void SetConfigurationHelper(DtmConfigurationHelper* helper) { _DtmConfigurationHelper = helper; }
  // The table (also handed to the user message window) and the two cookies.
  void SetGlobalInterfaceTable(IGlobalInterfaceTable* table);
  void SetGenericDtmCookie(DWORD cookie);
  void SetFdtContainerCookie(DWORD cookie);
  void SetDtm(std::unique_ptr<TransferDtm> dtm) { _Dtm = std::move(dtm); }
  void SetInvokeId(const std::wstring& invokeId) { _InvokeId = invokeId; }
  void SetSystemTag(const std::wstring& systemTag);
  // Takes ownership of the handle: closed when the thread ends (or with the
  // object when it never ran).
  void SetCancelEvent(HANDLE event);

  // --- Thread hooks -----------------------------------------------------------
  void ThreadEntry() override;
  void ThreadExit() override;
  void Run() override {}
  // The slot kept after Stop; nothing to do.
  virtual void Reserved() {}

  // --- Item lists ---------------------------------------------------------------
  // The upload section's items (the download section's under the dtminspector
  // frame), filtered by their "includeIf" features.
  void GetUploadItemCollection(TransferItemList& list);
  // The DTM's chosen download items; the download section's items, filtered,
  // when none are chosen or under the dtminspector frame.
  void GetDownloadItemCollection(TransferItemList& list);

  // --- Progress, labels, results --------------------------------------------------
  void DisplayStatusBar(const std::wstring& text, int percentage);
  void CloseStatusBar();
  void ClearDaItemResults() { _DaItemValueResults.Clear(); }
  // The "label" of the item's data item definition; empty (logged) when none.
  std::wstring GetDataItemLabel(const std::wstring& itemName);
  // The localised text of a label.
  std::wstring GetDisplayText(const std::wstring& label);
  // Reads the items of the feature's "refreshRelation" so that its check sees current values.
  void ReadFeatureItems(FeatureDefinition* feature);

  // --- IReadWrite: reads through the DTM object's IGenericDtm ---------------------
  using IReadWrite::ReadItem;
  StatusCode ReadItems(const ItemCollection& items, ItemValueResultCollection& results) override;
  StatusCode ReadDataFromCache(const ItemCollection& items, ItemValueResultCollection& results) override;
  // The worker's read interface does not write: refused with the general failure.
  StatusCode WriteDataToCache(ItemValueCollection values) override;

  const ItemValueCollection& Values() const { return _DaItemValues; }
  const ItemValueResultCollection& ValueResults() const { return _DaItemValueResults; }

 protected:
  // True when the cancel event is signalled (tested without waiting).
  bool IsCancelled() const;
  // True when the frame's schema folder names the dtminspector test frame
  // after its first character.
  bool SchemaPathNamesInspector();
  // Whether the feature holds now: its check run on the values it reads,
  // refreshed first; false (logged, `caller` naming the operation) when it
  // cannot be run.
  bool FeatureHolds(const std::wstring& feature, const char* caller);
  // The record description of a record type of the type library, or null.
  com::ComPtr<IRecordInfo> GetRecordInfo(const wchar_t* typeName);

  DtmConfigurationHelper* _DtmConfigurationHelper = nullptr;
  com::ComPtr<IGlobalInterfaceTable> _GIT;
  DWORD _GenericDtmCookie = 0;
  DWORD _FdtContainerCookie = 0;
  std::unique_ptr<TransferDtm> _Dtm;
  com::Bstr _InvokeId;
  com::Bstr _SystemTag;
  ItemValueCollection _DaItemValues;
  ItemValueResultCollection _DaItemValueResults;
  HANDLE _CancelEvent = nullptr;
  com::ComPtr<IGenericDtm> _GenericDtmPtr;
  com::ComPtr<IFdtContainer> _FdtContainerPtr;
  com::ComPtr<IDtmEvents> _DtmEventsPtr;
  std::unique_ptr<CDTMUserMessage> _UserMessage;
  // Progress and read failures from any thread to the frame, in order,
  // without waiting for the frame's thread.
  std::unique_ptr<TransferProgress> _Reports;

 private:
  bool _ComInitialized = false;
};

}  // namespace DtmLib
