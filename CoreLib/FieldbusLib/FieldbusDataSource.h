// The online source of item values of the FF H1 device. The transaction
// manager's worker hands it every queued read and write; for each item it
// finds the command definition of FieldbusConfiguration.xml that carries the
// item, runs one command object (one FMS transaction) per distinct definition,
// and turns the commands' values into one result per item. Cachable items are
// answered from the value cache while their entry is younger than the item's
// cacheExpiry; read results refresh the cache, writes expire the written items.
//
// It also holds the tables the commands look up: the command classes by name,
// the converters by FF type name and the FMS error table.
//
// Threads: Initialize runs on the frame's thread before the worker uses the
// source; reads and writes run on the transaction manager's worker, one
// request at a time. The working structures of a call are local to it, so a
// command may read through the source while the call that runs it goes on.
// The call's status is the worst of its commands' statuses (a failure before a
// success is not hidden by it).
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "CoreLib/DtmLib/DataSource.h"
#include "CoreLib/DtmLib/DeviceDtm/ChangeRules.h"
#include "CoreLib/DtmLib/NameMap.h"
#include "CoreLib/FieldbusLib/Commands/FieldbusCommand.h"
#include "CoreLib/FieldbusLib/Commands/PreparedReadRequest.h"
#include "CoreLib/FieldbusLib/Commands/ReadAnswerDecoder.h"
#include "CoreLib/FieldbusLib/Commands/WriteCommand.h"
#include "CoreLib/FieldbusLib/Converters/FieldbusDeviceToHostConverter.h"
#include "CoreLib/FieldbusLib/Converters/FieldbusHostToDeviceConverter.h"
#include "CoreLib/FieldbusLib/FieldbusConfiguration.h"
#include "CoreLib/FieldbusLib/FmsErrors.h"
#include "interfaces/XmlObject.h"
#include "platform/com/git.h"

namespace DtmLib {
class TransactionManager;
}

namespace FieldbusLib {

// The reply of a read command definition as the read commands take it apart:
// each reply element in order, with its converter looked up once.
struct ReadReplyField {
  const DtmLib::ParameterDefinition* parameter = nullptr;  // null: the element is no parameter
  bool application = false;  // source "Application": not taken from the answer
  DtmLib::DeviceToHostConverter* converter = nullptr;  // null: no converter for the data type
};
struct ReadReplyPlan {
  bool hasReply = false;  // the definition has a reply parameter list
  std::vector<ReadReplyField> fields;
};

class FieldbusDataSource : public DtmLib::DataSource {
 public:
  FieldbusDataSource();
  // Revokes the template registrations and releases the interfaces.
  ~FieldbusDataSource() override;

  // Fills the converter, command-class and FMS error tables and prepares the
  // request templates. The DTM interface and the transaction manager are set
  // before. Raises com::ComError(E_POINTER) without a DTM interface (after
  // logging it); every other failure is logged and Initialize goes on.
  DtmLib::StatusCode Initialize() override;

  using DtmLib::DataSource::Read;
  using DtmLib::DataSource::Write;
  DtmLib::StatusCode Read(DtmLib::DtmReadRequest* request) override;
  DtmLib::StatusCode Read(const DtmLib::ItemCollection& items, DtmLib::ItemValueResultCollection& results) override;
  DtmLib::StatusCode Write(DtmLib::DtmWriteRequest* request) override;
  DtmLib::StatusCode Write(const DtmLib::ItemValueCollection& values, DtmLib::ItemResultCollection& results) override;

  // The status of an FMS error key (class * 256 + code); 0x80000000 for a key
  // the table does not hold.
  DtmLib::StatusCode GetErrorStatusCode(LONG errorKey) override;
  // Expires the cache entry of every item of the block group.
  void ExpireBlockItemsCache(const std::wstring& blockName) override;

  // Enters the command classes of this layer; the device's source adds its own.
  virtual void InitializeCommandClasses();
  void InitializeDeviceToHostConverters();
  void InitializeHostToDeviceConverters();
  void InitializeProtocolErrorCodes();

  // The rules a change is written by (not owned; the DTM object, which
  // outlives its data sources). Without them the values of a write go out
  // in their order, one write per command, and nothing is put back.
  void SetChangeRules(DtmLib::ChangeRules* rules) { _ChangeRules = rules; }

  // The loaded FieldbusConfiguration.xml (not owned).
  void SetConfiguration(FieldbusConfiguration* configuration);
  FieldbusConfiguration* GetConfiguration() const { return _Configuration; }
  // The DTM object's transaction manager (not owned).
  void SetTransactionManager(DtmLib::TransactionManager* manager) { _TransactionManager = manager; }
  DtmLib::TransactionManager* GetTransactionManager() const { return _TransactionManager; }

  IXmlObject* GetReadRequestXmlObject() const { return _ReadRequestXmlObject.get(); }
  // The read request template prepared for the read commands, and the decoder
  // of their answers (see PreparedReadRequest.h, ReadAnswerDecoder.h).
  const PreparedReadRequest& GetPreparedReadRequest() const { return _PreparedReadRequest; }
  ReadAnswerDecoder& GetReadAnswerDecoder() { return _ReadAnswerDecoder; }
  // The reply of the read command definition, resolved on first use and kept
  // while the configuration and the converters stay (never null).
  const ReadReplyPlan& GetReadReplyPlan(const DtmLib::CommandDefinition& definition);
  IXmlObject* GetWriteRequestXmlObject() const { return _WriteRequestXmlObject.get(); }

  // The communication reference the DTM object holds, told by the DTM object
  // each time it takes a new one, so that a read request is built without
  // asking the DTM object for a copy on every transaction.
  void SetCommunicationReference(std::wstring_view reference);
  // A caller's copy of the told reference: its text and which telling it is
  // of (numbers are unique in the process, over every source).
  struct ReferenceCopy {
    std::wstring text;
    std::uint64_t told = 0;
  };
  // Brings `copy` up to the told reference: a copy of the latest telling is
  // left as it is, without a lock; false while none was told: the caller
  // asks the DTM object.
  bool CopyCommunicationReference(ReferenceCopy& copy);

 protected:
  FieldbusConfiguration* _Configuration = nullptr;
  DtmLib::ChangeRules* _ChangeRules = nullptr;
  DtmLib::TransactionManager* _TransactionManager = nullptr;
  com::ComPtr<IXmlObject> _ReadRequestXmlObject;
  com::ComPtr<IXmlObject> _WriteRequestXmlObject;
  com::ComPtr<IGlobalInterfaceTable> _GIT;
  DWORD _ReadRequestCookie = 0;
  DWORD _WriteRequestCookie = 0;
  FmsErrorStatusCodes _ErrorStatusCodes;
  // Block-group name -> static-revision item / last revision; used by the device's source.
  std::map<std::wstring, std::wstring> _BlockStaticRevisionItems;
  std::map<std::wstring, std::int32_t> _BlockStaticRevisions;

 private:
  // One write of a change: one command (its items, the bits of one
  // parameter among them) and what became of it.
  struct WriteStep {
    std::unique_ptr<WriteCommand> command;
    DtmLib::ItemValueCollection values;  // the change's values it writes
    std::vector<std::wstring> keys;      // the items whose value it changes (a bit command's parameter too)
    DtmLib::ItemResultCollection results;
    bool sent = false;  // built and sent (whatever the answer)
  };
  // One call's course: its values, its request, the worst status so far and
  // whether the request was stopped.
  struct WriteRun {
    const DtmLib::ItemValueCollection& values;
    DtmLib::DtmWriteRequest* request = nullptr;
    DtmLib::StatusCode worst = 0;
    bool any = false;
    bool stopped = false;
    // What the change puts back where the device refuses part of it: the
    // request's (a download asks for kGroup), the whole change without one.
    DtmLib::ChangeUndo undo = DtmLib::ChangeUndo::kWholeChange;
    // Results of items the change wrote outside its values: a block it could
    // not return to the mode it was found in.
    DtmLib::ItemResultCollection others;
    void Add(DtmLib::StatusCode status);
  };
  // The steps of the values, in the values' order; a value no write command
  // carries gets its result in `unsent`.
  std::vector<WriteStep> MakeWriteSteps(const DtmLib::ItemValueCollection& values, DtmLib::ItemResultCollection& unsent);
  // Builds, sends and reads back the step's command; its items' results go
  // into the step. False when the request was stopped (nothing more is
  // sent), unless `afterCancel`: a value put back goes out all the same.
  bool RunWriteStep(WriteStep& step, WriteRun& run, bool afterCancel = false);
  // The steps as one change, planned from what each needs of the device and
  // run with a journal by the change rules (FieldbusDataSourceChange.cpp,
  // ChangePlan.h): where the device refuses a write, a need cannot be met or
  // the request is cancelled, what was written is put back as `run.undo`
  // says; each step's results say what became of it.
  void WriteChange(std::vector<WriteStep>& steps, WriteRun& run);
  // The device's values of the items, read from the device (never from the
  // value cache, which a download fills with the project's values); an item
  // not read has none.
  std::map<std::wstring, com::Variant> ReadFromDevice(const std::vector<std::wstring>& names);

  DtmLib::StatusCode ReadItems(const DtmLib::ItemCollection& items, DtmLib::ItemValueResultCollection& results,
                               DtmLib::DtmReadRequest* request);
  DtmLib::StatusCode WriteItems(const DtmLib::ItemValueCollection& values, DtmLib::ItemResultCollection& results,
                                DtmLib::DtmWriteRequest* request);
  // Parses a template file into a document object and registers it in the
  // GIT; the parse's result.
  HRESULT PrepareTemplate(const wchar_t* file, const wchar_t* progId, const char* failureText,
                       com::ComPtr<IXmlObject>& object, DWORD& cookie);

  // What a read needs of an item: the definition of the command that reads it,
  // the item's own definition (null when it has none) and the command's reply
  // as resolved for this source (set with both definitions).
  struct ReadItemPlan {
    FieldbusCommandDefinition* command = nullptr;
    const DtmLib::DataItemDefinition* item = nullptr;
    const ReadReplyPlan* reply = nullptr;
  };
  // The configuration and helper objects and their stamps: the definitions
  // they hand out stay theirs while all four are unchanged.
  struct DefinitionStamps {
    const void* configuration = nullptr;
    std::uint64_t treeStamp = 0;
    const void* helper = nullptr;
    std::uint64_t helperStamp = 0;
    bool operator==(const DefinitionStamps&) const = default;
  };
  DefinitionStamps CurrentDefinitionStamps() const;
  // The item's plan: remembered from an earlier read under the same stamps, or
  // looked up now (and remembered when both definitions exist).
  ReadItemPlan ResolveReadItem(const std::wstring& name, const DefinitionStamps& stamps);

  PreparedReadRequest _PreparedReadRequest;
  ReadAnswerDecoder _ReadAnswerDecoder;
  // A read command for the definition: the one kept from an earlier call,
  // made ready as a new one, or a new one (null when none can be made).
  std::unique_ptr<FieldbusCommand> TakeReadCommand(FieldbusCommandDefinition* definition);
  // Keeps the call's plain read commands for later calls of their
  // definitions, each emptied of its request, answer, values and DTM reference.
  void KeepReadCommands(std::vector<std::unique_ptr<FieldbusCommand>>& commands);
  void ClearReadCaches();
  // GetReadReplyPlan with _ReadCacheLock held.
  const ReadReplyPlan& ReadReplyPlanLocked(const DtmLib::CommandDefinition& definition);

  // Read reply plans and idle read commands by definition; plans are never
  // erased while the definitions and converters they point at live (cleared
  // with either).
  std::mutex _ReadCacheLock;
  std::unordered_map<const DtmLib::CommandDefinition*, ReadReplyPlan> _ReadReplyPlans;
  std::unordered_map<const DtmLib::CommandDefinition*, std::unique_ptr<FieldbusCommand>> _IdleReadCommands;
  // Resolved items by name, made under _ReadItemStamps (emptied when they change).
  DtmLib::NameMap<ReadItemPlan> _ReadItemPlans;
  DefinitionStamps _ReadItemStamps;
  // The communication reference told by the DTM object (see SetCommunicationReference).
  // The text is written and copied under the lock; its number (0: none
  // told) is written last, so a reader that finds the number of its own copy
  // needs neither.
  std::mutex _ReferenceLock;
  std::atomic<std::uint64_t> _ReferenceTold{0};
  std::wstring _Reference;
  // The converter objects live as long as the source; the base's tables refer to them.
  DeviceToHostConverterTable _DeviceToHostConverters;
  HostToDeviceConverterTable _HostToDeviceConverters;
};

}  // namespace FieldbusLib
