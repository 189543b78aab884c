#include "CoreLib/FieldbusLib/FieldbusDataSource.h"

#include <algorithm>
#include <array>
#include <exception>
#include <memory>
#include <optional>
#include <typeinfo>
#include <vector>

#include "CoreLib/DtmLib/BlockEntryLog.h"
#include "CoreLib/DtmLib/Configuration/DataItemDefinition.h"
#include "CoreLib/DtmLib/Configuration/DtmConfigurationHelper.h"
#include "CoreLib/DtmLib/Configuration/PrintBlockDefinition.h"
#include "CoreLib/DtmLib/Log.h"
#include "CoreLib/DtmLib/Request.h"
#include "CoreLib/DtmLib/TransactionManager.h"
#include "CoreLib/FieldbusLib/Commands/BitwiseApplicationReadCommand.h"
#include "CoreLib/FieldbusLib/Commands/BitwiseApplicationWriteCommand.h"
#include "CoreLib/FieldbusLib/Commands/CommandSupport.h"
#include "CoreLib/FieldbusLib/Commands/ReadCommand.h"
#include "CoreLib/FieldbusLib/Commands/StaticValueCommands.h"
#include "CoreLib/FieldbusLib/Commands/WriteCommand.h"
#include "platform/com/bstr_view.h"
#include "platform/com/classreg.h"
#include "platform/win/clock.h"

namespace FieldbusLib {

using DtmLib::StatusCode;
namespace Status = DtmLib::Status;
using CommandSupport::Unsigned;

namespace {

// How bad a status is, for the status of a call: success, a good status
// other than 0 (a command that needed no transaction), a warning, a failure.
int Severity(StatusCode status) {
  if (status == Status::kSuccess) return 0;
  if (status < 0) return 3;
  if (status == Status::kNoTransactionNeeded || !DtmLib::IsWarningStatus(status)) return 1;
  return 2;
}

// The worst status of a call's commands so far; of equally bad ones the first.
class WorstStatus {
 public:
  void Add(StatusCode status) {
    if (!any_ || Severity(status) > Severity(worst_)) worst_ = status;
    any_ = true;
  }
  StatusCode Get() const { return worst_; }

 private:
  StatusCode worst_ = Status::kSuccess;
  bool any_ = false;
};

// Runs one step of a command. A command raises a COM or standard error for a
// missing interface; the error becomes the step's status, so that one command
// cannot take the results of the call's other commands with it.
template <class Step>
StatusCode Guarded(const char* operation, const DtmLib::Command& command, Step&& step) {
  try {
    return step();
  } catch (const com::ComError& error) {
    DTM_LOG_ERROR(operation << " : command " << DtmLib::Narrow(command.GetName()) << " raised " << error.what());
    return FAILED(error.Error()) ? static_cast<StatusCode>(error.Error()) : Status::kGeneralFailure;
  } catch (const std::exception& error) {
    DTM_LOG_ERROR(operation << " : command " << DtmLib::Narrow(command.GetName()) << " raised " << error.what());
    return Status::kGeneralFailure;
  }
}

// The commands of one call, in order of creation: one command per definition
// name (each command holds the definition it was made for).
template <class CommandClass>
struct CallCommands {
  std::vector<std::unique_ptr<CommandClass>> list;

  // The call's command for the definition's name; null when none yet. (A
  // call has a few commands: a look along them costs less than an index.)
  CommandClass* Find(const FieldbusCommandDefinition* definition) const {
    for (const std::unique_ptr<CommandClass>& command : list) {
      const DtmLib::CommandDefinition* made = command->GetCommandDefinition();
      if (made == definition || (made && made->GetName() == definition->GetName())) return command.get();
    }
    return nullptr;
  }
  void Add(std::unique_ptr<CommandClass> command) { list.push_back(std::move(command)); }
};

// A new command of the definition's class, named after the definition and
// pointing back at the source; null when the class is unknown or is not of
// CommandClass.
template <class CommandClass>
std::unique_ptr<CommandClass> MakeCommand(DtmLib::DataSource& source, FieldbusCommandDefinition* definition) {
  std::unique_ptr<DtmLib::Command> command = source.CreateCommand(definition);
  if (!command || !command->IsKindOf(&CommandClass::kClass)) return nullptr;
  command->SetName(definition->GetName());
  command->SetDataSource(&source);
  return std::unique_ptr<CommandClass>(static_cast<CommandClass*>(command.release()));
}

// Sends the command's request through the transaction manager; the answer
// goes into `response`.
StatusCode Transact(DtmLib::TransactionManager* manager, DtmLib::Command& command, com::Bstr& response) {
  if (!manager) {
    DTM_LOG_ERROR("FieldbusDataSource : no transaction manager for command " << DtmLib::Narrow(command.GetName()));
    return Status::kGeneralFailure;
  }
  // A command that built no request (no request parameters) has nothing to send.
  if (SysStringLen(command.GetRequest()) == 0) {
    DTM_LOG_ERROR("FieldbusDataSource : command " << DtmLib::Narrow(command.GetName()) << " built no request");
    return Status::kRequestDocumentFailed;
  }
  const StatusCode status = manager->ExecuteCommand(command.InvokeIdBstr(), command.GetRequest(), response.Out());
  if (DtmLib::IsGoodStatus(status) && response.is_null()) return Status::kGeneralFailure;
  return status;
}

}  // namespace

FieldbusDataSource::FieldbusDataSource() = default;

FieldbusDataSource::~FieldbusDataSource() {
  if (_GIT) {
    if (_ReadRequestCookie != 0) _GIT->RevokeInterfaceFromGlobal(_ReadRequestCookie);
    if (_WriteRequestCookie != 0) _GIT->RevokeInterfaceFromGlobal(_WriteRequestCookie);
  }
  _ReadRequestXmlObject.Reset();
  _WriteRequestXmlObject.Reset();
  _GIT.Reset();
}

StatusCode FieldbusDataSource::Initialize() {
  DtmLib::BlockEntryLog trace("FieldbusDataSource::Initialize");
  ClearReadCaches();  // the command classes and converters are entered anew
  InitializeDeviceToHostConverters();
  InitializeHostToDeviceConverters();
  InitializeCommandClasses();
  InitializeProtocolErrorCodes();

  IGenericDtm* dtm = GetGenericDtm();
  if (!dtm) DTM_LOG_ERROR("FieldbusDataSource::Initialize _GenericDtmPtr is NULL");

  const HRESULT hr = CoCreateInstance(CLSID_StdGlobalInterfaceTable, nullptr, CLSCTX_INPROC_SERVER,
                                      uuidof<IGlobalInterfaceTable>(), _GIT.OutVoid());
  if (FAILED(hr)) {
    DTM_LOG_ERROR("FieldbusDataSource::Initialize CoCreateInstance of Global Interface Table failed, hr = " << hr);
  }
  if (!dtm) throw com::ComError(E_POINTER);

  const HRESULT readParsed = PrepareTemplate(
      L"ReadRequest.xml", L"FieldbusVarnP.H1ReadRequest",
      "FieldbusDataSource::Initialize failed to create Quorvex.ReadRequest hr = ", _ReadRequestXmlObject,
      _ReadRequestCookie);
  PrepareTemplate(L"WriteRequest.xml", L"FieldbusVarnP.H1WriteRequest",
                  "FieldbusDataSource::Initialize failed to create Quorvex.WriteRequest, hr = ",
                  _WriteRequestXmlObject, _WriteRequestCookie);
  // The read commands build their requests from the same template, prepared
  // once here (a template that did not parse leaves them on their own path,
  // which reports it).
  _PreparedReadRequest.Reset();
  if (SUCCEEDED(readParsed) && _ReadRequestXmlObject) {
    com::Bstr text = CommandSupport::ReadTemplate(dtm, L"ReadRequest.xml");
    _PreparedReadRequest.Prepare(dtm, L"FieldbusVarnP.H1ReadRequest", text.get());
  }
  return Status::kSuccess;
}

HRESULT FieldbusDataSource::PrepareTemplate(const wchar_t* file, const wchar_t* progId, const char* failureText,
                                            com::ComPtr<IXmlObject>& object, DWORD& cookie) {
  IGenericDtm* dtm = GetGenericDtm();
  com::Bstr text = CommandSupport::ReadTemplate(dtm, file);
  object.Reset();
  const HRESULT hr = CommandSupport::ParseDocument(dtm, progId, text.get(), object);
  if (FAILED(hr) && !object) DTM_LOG_ERROR(failureText << hr);
  if (!_GIT) return hr;
  if (_GIT && cookie != 0) {
    _GIT->RevokeInterfaceFromGlobal(cookie);
    cookie = 0;
  }
  const HRESULT registered = _GIT->RegisterInterfaceInGlobal(object.get(), uuidof<IXmlObject>(), &cookie);
  if (FAILED(registered)) {
    cookie = 0;
    DTM_LOG_ERROR("FieldbusDataSource::Initialize : Environment RegisterInterfaceInGlobal fialed for FdtContainer, hr = "
                  << registered);
  }
  return hr;
}

void FieldbusDataSource::InitializeCommandClasses() {
  RegisterCommand(L"ReadCommand", &ReadCommand::kClass);
  RegisterCommand(L"WriteCommand", &WriteCommand::kClass);
  RegisterCommand(L"BitwiseApplicationReadCommand", &BitwiseApplicationReadCommand::kClass);
  RegisterCommand(L"BitwiseApplicationWriteCommand", &BitwiseApplicationWriteCommand::kClass);
  RegisterCommand(L"StaticValueReadCommand", &StaticValueReadCommand::kClass);
  RegisterCommand(L"StaticValueWriteCommand", &StaticValueWriteCommand::kClass);
  RegisterCommand(L"BitStringBitwiseApplicationReadCommand", &BitStringBitwiseApplicationReadCommand::kClass);
  RegisterCommand(L"BitStringBitwiseApplicationWriteCommand", &BitStringBitwiseApplicationWriteCommand::kClass);
}

void FieldbusDataSource::SetConfiguration(FieldbusConfiguration* configuration) {
  ClearReadCaches();
  _Configuration = configuration;
}

void FieldbusDataSource::ClearReadCaches() {
  std::unordered_map<const DtmLib::CommandDefinition*, ReadReplyPlan> plans;
  std::unordered_map<const DtmLib::CommandDefinition*, std::unique_ptr<FieldbusCommand>> commands;
  {
    std::lock_guard lock(_ReadCacheLock);
    plans.swap(_ReadReplyPlans);
    commands.swap(_IdleReadCommands);
    _ReadItemPlans.clear();
  }
}

FieldbusDataSource::DefinitionStamps FieldbusDataSource::CurrentDefinitionStamps() const {
  DefinitionStamps stamps;
  stamps.configuration = _Configuration;
  stamps.treeStamp = _Configuration ? _Configuration->GetTreeStamp() : 0;
  const DtmLib::DtmConfigurationHelper* helper = GetConfigurationHelper();
  stamps.helper = helper;
  stamps.helperStamp = helper ? helper->GetDefinitionStamp() : 0;
  return stamps;
}

FieldbusDataSource::ReadItemPlan FieldbusDataSource::ResolveReadItem(const std::wstring& name,
                                                                     const DefinitionStamps& stamps) {
  {
    std::lock_guard lock(_ReadCacheLock);
    if (!(_ReadItemStamps == stamps)) {
      _ReadItemPlans.clear();
      _ReadItemStamps = stamps;
    }
    if (auto found = _ReadItemPlans.find(name); found != _ReadItemPlans.end()) return found->second;
  }
  // Looked up as every read did before it was remembered: a missing
  // definition is logged by the caller on every read.
  ReadItemPlan plan;
  plan.command = _Configuration ? _Configuration->GetReadCommandDefinition(name) : nullptr;
  if (!plan.command) return plan;
  plan.item = GetItemDefinition(name);
  if (!plan.item) return plan;
  std::lock_guard lock(_ReadCacheLock);
  plan.reply = &ReadReplyPlanLocked(*plan.command);
  if (_ReadItemStamps == stamps) _ReadItemPlans.try_emplace(name, plan);
  return plan;
}

std::unique_ptr<FieldbusCommand> FieldbusDataSource::TakeReadCommand(FieldbusCommandDefinition* definition) {
  std::unique_ptr<FieldbusCommand> command;
  {
    std::lock_guard lock(_ReadCacheLock);
    if (auto found = _IdleReadCommands.find(definition); found != _IdleReadCommands.end()) {
      command = std::move(found->second);
    }
  }
  if (!command) return MakeCommand<FieldbusCommand>(*this, definition);
  // What CreateCommand and MakeCommand give a new command, and a new invoke id.
  command->RenewInvokeId();
  command->SetGenericDtm(GetGenericDtm());
  command->SetConfigurationHelper(GetConfigurationHelper());
  command->SetDataSource(this);
  return command;
}

void FieldbusDataSource::KeepReadCommands(std::vector<std::unique_ptr<FieldbusCommand>>& commands) {
  for (std::unique_ptr<FieldbusCommand>& command : commands) {
    // Only the plain read command: it holds nothing but what is cleared here
    // and its last request, whose room the next request of the same length
    // is written into (a request is always built before it is sent).
    if (!command) continue;
    const FieldbusCommand& object = *command;
    if (typeid(object) != typeid(ReadCommand)) continue;
    const DtmLib::CommandDefinition* definition = command->GetFieldbusCommandDefinition();
    if (!definition) continue;
    command->ClearResults();
    command->SetReplyPlan(nullptr);
    command->SetResponse(com::Bstr());
    command->SetStatusCode(Status::kSuccess);
    command->SetGenericDtm(nullptr);  // an idle command keeps the DTM object alive no longer
    std::lock_guard lock(_ReadCacheLock);
    std::unique_ptr<FieldbusCommand>& idle = _IdleReadCommands[definition];
    if (!idle) idle = std::move(command);
  }
}

const ReadReplyPlan& FieldbusDataSource::GetReadReplyPlan(const DtmLib::CommandDefinition& definition) {
  std::lock_guard lock(_ReadCacheLock);
  return ReadReplyPlanLocked(definition);
}

const ReadReplyPlan& FieldbusDataSource::ReadReplyPlanLocked(const DtmLib::CommandDefinition& definition) {
  auto [entry, made] = _ReadReplyPlans.try_emplace(&definition);
  ReadReplyPlan& plan = entry->second;
  if (!made) return plan;
  const DtmLib::ConfigurationElementList* replies = definition.GetReplyParameters();
  plan.hasReply = replies != nullptr;
  if (!replies) return plan;
  plan.fields.reserve(replies->size());
  for (const DtmLib::ConfigurationElementDefinition* element : *replies) {
    ReadReplyField field;
    field.parameter = CommandSupport::AsParameter(element);
    if (field.parameter) {
      field.application = field.parameter->GetSource() == L"Application";
      field.converter = GetDeviceToHostConverter(field.parameter->GetDataType());
    }
    plan.fields.push_back(field);
  }
  return plan;
}

void FieldbusDataSource::SetCommunicationReference(std::wstring_view reference) {
  // Every telling of every source gets its own number: a copy's number names
  // one source's one text.
  static std::atomic<std::uint64_t> tellings{0};
  std::lock_guard lock(_ReferenceLock);
  _Reference.assign(reference);
  _ReferenceTold.store(tellings.fetch_add(1, std::memory_order_relaxed) + 1, std::memory_order_release);
}

bool FieldbusDataSource::CopyCommunicationReference(ReferenceCopy& copy) {
  const std::uint64_t told = _ReferenceTold.load(std::memory_order_acquire);
  if (told == 0) return false;
  if (told == copy.told) return true;
  std::lock_guard lock(_ReferenceLock);
  copy.text = _Reference;
  copy.told = _ReferenceTold.load(std::memory_order_relaxed);
  return true;
}

void FieldbusDataSource::InitializeDeviceToHostConverters() {
  ClearReadCaches();
  _DeviceToHostConverters = CreateDeviceToHostConverters();
  for (auto& [name, converter] : _DeviceToHostConverters) RegisterDeviceToHostConverter(name, converter.get());
}

void FieldbusDataSource::InitializeHostToDeviceConverters() {
  _HostToDeviceConverters = CreateHostToDeviceConverters();
  for (auto& [name, converter] : _HostToDeviceConverters) RegisterHostToDeviceConverter(name, converter.get());
}

void FieldbusDataSource::InitializeProtocolErrorCodes() {
  _ErrorStatusCodes.clear();
  FillFmsErrorStatusCodes(_ErrorStatusCodes);
}

StatusCode FieldbusDataSource::GetErrorStatusCode(LONG errorKey) {
  return LookupFmsErrorStatusCode(_ErrorStatusCodes, static_cast<std::uint32_t>(errorKey));
}

void FieldbusDataSource::ExpireBlockItemsCache(const std::wstring& blockName) {
  DtmLib::BlockEntryLog trace("FieldbusDataSource::ExpireBlockItemsCache");
  DtmLib::DtmConfigurationHelper* helper = GetConfigurationHelper();
  DtmLib::BlockDefinition* block = helper ? helper->GetBlockDefinition(blockName) : nullptr;
  if (!block) return;
  // Only what is cached has anything to expire: the block's dynamic items,
  // never cached, are passed over without an error for each.
  for (const DtmLib::ConfigurationElementDefinition* item : block->GetBlockItemCollection()) {
    if (item && IsInCache(item->GetName())) ExpireCache(item->GetName());
  }
}

// ---------------------------------------------------------------------------
// Read
// ---------------------------------------------------------------------------

StatusCode FieldbusDataSource::Read(const DtmLib::ItemCollection& items, DtmLib::ItemValueResultCollection& results) {
  DtmLib::BlockEntryLog trace("FieldbusDataSource::Read");
  return ReadItems(items, results, nullptr);
}

StatusCode FieldbusDataSource::Read(DtmLib::DtmReadRequest* request) {
  DtmLib::BlockEntryLog trace("FieldbusDataSource::Read");
  if (!request) {
    DTM_LOG_ERROR("FieldbusDataSource::Read ReadRequest Null");
    return Status::kGeneralFailure;
  }
  // The request's own items: the worker has taken the request, nobody else
  // changes it until it completes.
  const DtmLib::ItemCollection& items = request->Items();
  DtmLib::ItemValueResultCollection results;
  const StatusCode status = ReadItems(items, results, request);
  request->Results() = std::move(results);
  request->SetStatusCode(status);
  request->SetState(DtmLib::Request::kCompleted);
  return status;
}

StatusCode FieldbusDataSource::ReadItems(const DtmLib::ItemCollection& items,
                                         DtmLib::ItemValueResultCollection& results,
                                         DtmLib::DtmReadRequest* request) {
  if (items.empty()) DTM_LOG_ERROR("FieldbusDataSource::Read : Items to read is 0");
  CallCommands<FieldbusCommand> commands;
  // The command list keeps its room on the thread from one call to the next
  // (a call made on the thread while another is under way has a list of its own).
  thread_local std::vector<std::unique_ptr<FieldbusCommand>> spareList;
  thread_local bool spareTaken = false;
  const bool spare = !spareTaken;
  if (spare) {
    spareTaken = true;
    commands.list.swap(spareList);
  }
  // However the call ends, its plain read commands are kept for later calls;
  // the others end with the call.
  struct KeepCommands {
    FieldbusDataSource& source;
    std::vector<std::unique_ptr<FieldbusCommand>>& list;
    bool spare;
    ~KeepCommands() {
      try {
        source.KeepReadCommands(list);
      } catch (...) {
        // Out of memory: the commands are freed with the call instead.
      }
      list.clear();
      if (spare) {
        list.swap(spareList);
        spareTaken = false;
      }
    }
  } keep{*this, commands.list, spare};
  // The item definitions the grouping finds, for the cache updates of the
  // results: a look along this short list replaces a look-up by name.
  constexpr std::size_t kKnownItems = 8;
  std::array<std::pair<const std::wstring*, const DtmLib::DataItemDefinition*>, kKnownItems> known{};
  std::size_t knownCount = 0;

  // Grouping: one command per distinct command definition.
  const DefinitionStamps stamps = CurrentDefinitionStamps();
  for (const DtmLib::Item& item : items) {
    const std::wstring& name = item.GetName();
    const ReadItemPlan plan = ResolveReadItem(name, stamps);
    FieldbusCommandDefinition* definition = plan.command;
    if (!definition) {
      DTM_LOG_ERROR("FieldbusDataSource::Read : Read Command Not found for Item " << DtmLib::Narrow(name));
      results.Add(DtmLib::ItemValueResult(name, *com::Variant().get(), Status::kNoReadCommand));
      continue;
    }
    const DtmLib::DataItemDefinition* itemDefinition = plan.item;
    if (!itemDefinition) {
      DTM_LOG_ERROR("FieldbusDataSource::Read : dataItemDefinition null for item " << DtmLib::Narrow(name));
      continue;
    }
    if (knownCount < kKnownItems) known[knownCount++] = {&name, itemDefinition};
    if (itemDefinition->IsCachable()) {
      if (std::optional<com::Variant> cached = GetFreshCachedValue(name, itemDefinition->GetCacheExpiry())) {
        if (!request) {
          DTM_LOG_DEBUG("  <===> FieldbusDataSource::Read : Reading data from Cache  " << DtmLib::Narrow(name)
                                                                                      << " <===>");
        }
        results.Add(DtmLib::ItemValueResult(name, cached->raw(), Status::kSuccess));
        continue;
      }
      // Only for the log: no cache look-up while debug lines are off.
      if (log4cxx::Logger::isDebugEnabledFor(DtmLib::Logger()) && IsInCache(name)) {
        DTM_LOG_DEBUG(" <===> FieldbusDataSource::Read : Cache Expired for an item  " << DtmLib::Narrow(name)
                                                                                      << " <===>");
      }
    } else {
      DTM_LOG_DEBUG("  <===> FieldbusDataSource::Read : Data Item is not cachable " << DtmLib::Narrow(name)
                                                                                   << " <===>");
    }
    DTM_LOG_DEBUG("  <===> FieldbusDataSource::Read : Reading data from Device " << DtmLib::Narrow(name) << " <===>");

    if (commands.Find(definition) != nullptr) continue;
    std::unique_ptr<FieldbusCommand> command = TakeReadCommand(definition);
    if (!command) {
      DTM_LOG_ERROR((request ? "ReadOperationContext::Read : commandToBuild Null "
                             : "FieldbusDataSource::Read : commandToBuild Null ")
                    << DtmLib::Narrow(definition->GetName()));
      continue;
    }
    // The reply its answer is read by, as resolved with the item.
    if (command->GetCommandDefinition() == definition) command->SetReplyPlan(plan.reply);
    commands.Add(std::move(command));
  }

  // The requested items among a command's values, with their status; cachable
  // ones refresh the cache with the command's time. A name in the grouping's
  // list is requested; when that list holds every requested item, no other
  // name is, and the collection is not asked.
  const bool knowsAll = knownCount == items.size();
  auto findKnown = [&](const std::wstring& name) -> const DtmLib::DataItemDefinition* {
    for (std::size_t i = 0; i < knownCount; ++i) {
      if (*known[i].first == name) return known[i].second;
    }
    return nullptr;
  };
  auto appendValues = [&](FieldbusCommand& command, StatusCode status) {
    for (const auto& [name, value] : command.GetResultValues()) {
      const DtmLib::DataItemDefinition* itemDefinition = findKnown(name);
      if (!itemDefinition && (knowsAll || !items.Contains(name))) continue;
      results.Add(DtmLib::ItemValueResult(name, value.raw(), status));
      if (!itemDefinition) itemDefinition = GetItemDefinition(name);
      if (itemDefinition && itemDefinition->IsCachable()) {
        UpdateCacheValue(itemDefinition, name, command.GetTransactionTime(), value.raw());
      }
    }
  };

  // After a failure: every requested reply parameter without a result so far
  // gets a VT_INT 0 with the failure, so no requested item is left without one.
  auto appendFailures = [&](FieldbusCommand& command, StatusCode status) {
    const DtmLib::CommandDefinition* definition = command.GetCommandDefinition();
    const DtmLib::ConfigurationElementList* replies = definition ? definition->GetReplyParameters() : nullptr;
    if (!replies) return;
    for (const DtmLib::ConfigurationElementDefinition* parameter : *replies) {
      if (!parameter) {
        DTM_LOG_ERROR("FieldbusDataSource::Parse paramDef null");
        continue;
      }
      const std::wstring& name = parameter->GetName();
      if (items.Contains(name) && !results.Contains(name)) {
        results.Add(DtmLib::ItemValueResult(name, *com::Variant::Int(0).get(), status));
      }
    }
  };

  WorstStatus worst;
  for (const std::unique_ptr<FieldbusCommand>& command : commands.list) {
    if (request && request->GetState() == DtmLib::Request::kCancelled) {
      DTM_LOG_ERROR("FieldbusDataSource::Read Request stopped returning ... ");
      return Status::kRequestStopped;
    }
    const StatusCode built = Guarded("FieldbusDataSource::Read", *command, [&] { return command->Build(); });

    if (built == Status::kNoTransactionNeeded) {
      command->SetReplyPlan(nullptr);  // no answer to read: the command reads its values its own way
      const StatusCode parsed =
          Guarded("FieldbusDataSource::Read", *command, [&] { return command->Parse(com::Bstr(L"").get()); });
      command->SetTransactionTime(platform::Clock::Now());
      if (parsed == Status::kNotConnected) return Status::kNotConnected;
      appendValues(*command, parsed);
      if (DtmLib::IsFailedStatus(parsed)) appendFailures(*command, parsed);
      // A command that needed no transaction counts as 1, unless it failed.
      worst.Add(DtmLib::IsFailedStatus(parsed) ? parsed : 1);
      continue;
    }

    StatusCode status = built;
    com::Bstr response;
    if (DtmLib::IsGoodStatus(built)) {
      DTM_LOG_DEBUG("<-----------> FieldbusDataSource::Read Request XML <----------->  "
                    << DtmLib::Narrow(com::BstrView(command->GetRequest())));
      status = Transact(_TransactionManager, *command, response);
    } else {
      DTM_LOG_ERROR("FieldbusDataSource::Read : Command build failed for command " << DtmLib::Narrow(command->GetName())
                                                                                  << ", StatusCode = " << Unsigned(built));
    }

    if (DtmLib::IsGoodStatus(status) && !response.is_null()) {
      command->SetResponse(std::move(response));
      // The definition is one of the configuration's: its reply is resolved once per source.
      if (command->GetReplyPlan() == nullptr) {
        if (const DtmLib::CommandDefinition* definition = command->GetCommandDefinition()) {
          command->SetReplyPlan(&GetReadReplyPlan(*definition));
        }
      }
      status = Guarded("FieldbusDataSource::Read", *command, [&] { return command->Parse(command->GetResponse()); });
      command->SetTransactionTime(platform::Clock::Now());
      appendValues(*command, status);
      if (DtmLib::IsFailedStatus(status)) appendFailures(*command, status);
      // Every value of the answer is the device's as read now: an open
      // change reading keeps it (a block's whole mode from one read).
      else if (ChangeReadingOpen())
        for (const auto& [name, value] : command->GetResultValues()) NoteChangeRead(name, value.raw());
    } else {
      DTM_LOG_ERROR(" FieldbusDataSource::Read ExecuteCommand failed for Command " << DtmLib::Narrow(command->GetName())
                                                                                   << ", StatusCode = " << Unsigned(status));
      appendFailures(*command, status);
    }
    worst.Add(status);
  }
  return worst.Get();
}

// ---------------------------------------------------------------------------
// Write
// ---------------------------------------------------------------------------

StatusCode FieldbusDataSource::Write(const DtmLib::ItemValueCollection& values, DtmLib::ItemResultCollection& results) {
  DtmLib::BlockEntryLog trace("FieldbusDataSource::Write");
  return WriteItems(values, results, nullptr);
}

StatusCode FieldbusDataSource::Write(DtmLib::DtmWriteRequest* request) {
  DtmLib::BlockEntryLog trace("FieldbusDataSource::Write");
  if (IGenericDtm* dtm = GetGenericDtm()) {
    VARIANT_BOOL stored = VARIANT_FALSE;
    com::Bstr key(L"DTM_WRITE_FROM_DTM");
    dtm->SetApplicationData(key.get(), *com::Variant::I4(1).get(), &stored);
  }
  if (!request) {
    DTM_LOG_ERROR("FieldbusDataSource::Write WriteRequest Null");
    return Status::kGeneralFailure;
  }
  const DtmLib::ItemValueCollection values = request->Values();
  DtmLib::ItemResultCollection results;
  const StatusCode status = WriteItems(values, results, request);
  request->Results() = std::move(results);
  request->SetStatusCode(status);
  request->SetState(DtmLib::Request::kCompleted);
  return status;
}

void FieldbusDataSource::WriteRun::Add(StatusCode status) {
  if (!any || Severity(status) > Severity(worst)) worst = status;
  any = true;
}

StatusCode FieldbusDataSource::WriteItems(const DtmLib::ItemValueCollection& values,
                                          DtmLib::ItemResultCollection& results, DtmLib::DtmWriteRequest* request) {
  DTM_LOG_DEBUG("FieldbusDataSource::Write Start");
  if (values.empty()) DTM_LOG_ERROR("FieldbusDataSource::Write : Items to write is 0");
  std::vector<WriteStep> steps = MakeWriteSteps(values, results);
  WriteRun run{values, request};
  if (request != nullptr) run.undo = request->Undo();
  if (_ChangeRules != nullptr && !steps.empty()) {
    WriteChange(steps, run);
  } else {
    for (WriteStep& step : steps) {
      if (!RunWriteStep(step, run)) break;
    }
  }
  for (const WriteStep& step : steps) {
    for (const DtmLib::ItemResult& result : step.results) results.Add(result);
  }
  for (const DtmLib::ItemResult& result : run.others) results.Add(result);
  if (run.stopped) return Status::kRequestStopped;
  return run.worst;
}

std::vector<FieldbusDataSource::WriteStep> FieldbusDataSource::MakeWriteSteps(
    const DtmLib::ItemValueCollection& values, DtmLib::ItemResultCollection& unsent) {
  std::vector<WriteStep> steps;
  for (const DtmLib::ItemValue& value : values) {
    const std::wstring& name = value.GetName();
    FieldbusCommandDefinition* definition = _Configuration ? _Configuration->GetWriteCommandDefinition(name) : nullptr;
    if (!definition) {
      DTM_LOG_ERROR("FieldbusDataSource::Write : Write Command Not found for Item " << DtmLib::Narrow(name));
      unsent.Add(DtmLib::ItemResult(name, Status::kNoWriteCommand));
      continue;
    }
    // One step per command definition: the items of one command (the bits of
    // one parameter) go out in one write.
    WriteStep* step = nullptr;
    for (WriteStep& made : steps) {
      const DtmLib::CommandDefinition* madeFor = made.command->GetCommandDefinition();
      if (madeFor == definition || (madeFor && madeFor->GetName() == definition->GetName())) step = &made;
    }
    if (step == nullptr) {
      std::unique_ptr<WriteCommand> made = MakeCommand<WriteCommand>(*this, definition);
      if (!made) {
        // Not a write class (a read command's request lists the item, say): the
        // item cannot be written through it.
        DTM_LOG_ERROR("FieldbusDataSource::Write : commandToBuild Null or not a write command for Item "
                      << DtmLib::Narrow(name));
        unsent.Add(DtmLib::ItemResult(name, Status::kNoWriteCommand));
        continue;
      }
      steps.emplace_back();
      step = &steps.back();
      step->command = std::move(made);
      // A command that writes bits changes its parameter.
      if (const std::wstring& process = definition->GetProcessItemName(); !process.empty())
        step->keys.push_back(process);
    }
    step->command->SetValue(name, value.Value());
    step->values.Add(value);
    if (std::find(step->keys.begin(), step->keys.end(), name) == step->keys.end()) step->keys.push_back(name);
  }
  return steps;
}

bool FieldbusDataSource::RunWriteStep(WriteStep& step, WriteRun& run, bool afterCancel) {
  WriteCommand& command = *step.command;
  DtmLib::DtmWriteRequest* request = run.request;
  const char* separator = request ? ", StatusCode = " : "StatusCode = ";
  const StatusCode built = Guarded("FieldbusDataSource::Write", command, [&] { return command.Build(); });
  if (request && !afterCancel && request->GetState() == DtmLib::Request::kCancelled) {
    DTM_LOG_ERROR("FieldbusDataSource::Write Request stopped returning ... ");
    run.stopped = true;
    return false;
  }
  step.sent = true;

  if (built == Status::kNoTransactionNeeded) {
    Guarded("FieldbusDataSource::Write", command, [&] { return command.Parse(com::Bstr(L"").get()); });
    const DtmLib::ItemResult result = command.GetResult();
    step.results.Add(result);
    // Values written into the configuration: a cached read of them is stale.
    for (const auto& [name, written] : command.GetResultValues()) {
      if (IsInCache(name)) ExpireCache(name);
    }
    run.Add(DtmLib::IsFailedStatus(result.GetStatus()) && result.GetStatus() != Status::kNoTransactionNeeded
                ? result.GetStatus()
                : Status::kNoTransactionNeeded);
    return true;
  }

  StatusCode status = built;
  com::Bstr response;
  if (DtmLib::IsGoodStatus(built)) {
    status = Transact(_TransactionManager, command, response);
  } else {
    DTM_LOG_ERROR("FieldbusDataSource::Write : Command build failed for command " << DtmLib::Narrow(command.GetName())
                                                                                << separator << Unsigned(built));
  }

  com::Bstr message;
  if (DtmLib::IsGoodStatus(status) && !response.is_null()) {
    if (!request) DTM_LOG_ERROR("-----------------RESPONSE XML--------- " << DtmLib::Narrow(response.str()));
    command.SetResponse(std::move(response));
    // The device's answer decides the command's status (kept in the command).
    const StatusCode parsed = Guarded("FieldbusDataSource::Write", command, [&] {
      return request ? command.Parse(command.GetResponse(), message.Out()) : command.Parse(command.GetResponse());
    });
    if (parsed != command.GetStatusCode() && DtmLib::IsFailedStatus(parsed)) command.SetStatusCode(parsed);
  } else {
    DTM_LOG_ERROR(" FieldbusDataSource::Write ExecuteCommand failed for Command " << DtmLib::Narrow(command.GetName())
                                                                                  << separator << Unsigned(status));
    command.SetStatusCode(status);
  }
  // Results and cache expiry for the written items of the command.
  for (const auto& [name, written] : command.GetResultValues()) {
    if (!step.values.Contains(name)) continue;
    step.results.Add(DtmLib::ItemResult(name, command.GetStatusCode(), message.get()));
    const DtmLib::DataItemDefinition* itemDefinition = GetItemDefinition(name);
    if (!itemDefinition) {
      DTM_LOG_ERROR("FieldbusDataSource::Write : dataItemDefinition null for item " << DtmLib::Narrow(name));
      continue;
    }
    if (itemDefinition->IsCachable()) ExpireCache(name);
    ExpireRefreshItemsCache(itemDefinition);
  }
  // The parameter a bit command wrote is stale too.
  for (const std::wstring& key : step.keys) {
    if (!step.values.Contains(key) && IsInCache(key)) ExpireCache(key);
  }
  run.Add(command.GetStatusCode());
  return true;
}

}  // namespace FieldbusLib
