// A test double of a data source (DtmLib::DataSource) with a scriptable
// command.
//
// Values live in a table. A collection read answers from the table (status 0,
// or 0x8000002D for an unknown name) and stores cachable values in the value
// cache; a collection write stores the values and, as the fieldbus data source
// does, expires the written item and its refresh relations.
//
// With a command runner set, a request is served the way the fieldbus data
// source serves it: per item a FakeCommand is made through the command
// factory (class "FakeCommand"), built ("<read item=NAME/>" or
// "<write item=NAME/>"), run through the runner (normally the transaction
// manager's ExecuteCommand) and parsed: the answer text becomes the item's
// value. The request's status is the first failing transaction status, 0 when
// all succeeded.
//
// A hook runs at the start of every request's Process (on the worker) - for
// tests that act while a request is being served. Every served request is
// recorded by request id, in order.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "CoreLib/DtmLib/Command.h"
#include "CoreLib/DtmLib/Configuration/CommandDefinition.h"
#include "CoreLib/DtmLib/DataSource.h"
#include "CoreLib/DtmLib/Request.h"
#include "platform/com/bstr.h"
#include "platform/com/variant.h"
#include "platform/win/clock.h"
#include "platform/xml/dom.h"

// A command whose request names its item and whose answer text is the value.
class FakeCommand : public DtmLib::Command {
  DTM_DECLARE_DYNAMIC_CLASS()

 public:
  void SetItem(std::wstring item, bool write) {
    item_ = std::move(item);
    write_ = write;
  }
  DtmLib::StatusCode Build() override {
    SetRequest(com::Bstr((write_ ? L"<write item=" : L"<read item=") + item_ + L"/>"));
    return DtmLib::Status::kSuccess;
  }
  DtmLib::StatusCode Parse(BSTR response) override {
    SetResponse(com::Bstr::Attach(SysAllocStringLen(response, SysStringLen(response))));
    return DtmLib::Status::kSuccess;
  }

 private:
  std::wstring item_;
  bool write_ = false;
};

inline const DtmLib::DynamicClass FakeCommand::kClass{
    "FakeCommand", &DtmLib::Command::kClass,
    []() -> std::unique_ptr<DtmLib::DynamicObject> { return std::make_unique<FakeCommand>(); }};

class FakeDataSource : public DtmLib::DataSource {
 public:
  using Runner = std::function<DtmLib::StatusCode(BSTR invokeId, BSTR request, BSTR* response)>;
  using Hook = std::function<void(DtmLib::Request& request)>;

  explicit FakeDataSource(std::wstring name = L"fake") : name_(std::move(name)) {
    xml::Document document;
    document.loadXML(L"<command name=\"ANY\" type=\"FakeCommand\" operation=\"read\"/>");
    commandDefinition_ = std::make_unique<DtmLib::CommandDefinition>();
    commandDefinition_->ParseXML(document.documentElement());
  }

  const std::wstring& Name() const { return name_; }
  void SetValue(const std::wstring& item, com::Variant value) {
    std::lock_guard lock(mutex_);
    values_[item] = std::move(value);
  }
  com::Variant Value(const std::wstring& item) const {
    std::lock_guard lock(mutex_);
    auto entry = values_.find(item);
    return entry == values_.end() ? com::Variant() : entry->second;
  }
  void SetRunner(Runner runner) {
    std::lock_guard lock(mutex_);
    runner_ = std::move(runner);
  }
  void SetHook(Hook hook) {
    std::lock_guard lock(mutex_);
    hook_ = std::move(hook);
  }
  // Request ids of the served requests, in order.
  std::vector<std::wstring> Served() const {
    std::lock_guard lock(mutex_);
    return served_;
  }

  DtmLib::StatusCode Initialize() override {
    RegisterCommand(L"FakeCommand", &FakeCommand::kClass);
    return DtmLib::Status::kSuccess;
  }

  DtmLib::StatusCode Process(DtmLib::Request* request) override {
    Hook hook;
    {
      std::lock_guard lock(mutex_);
      hook = hook_;
      if (request) served_.push_back(com::BstrToWString(request->GetRequestId()));
    }
    if (hook && request) hook(*request);
    return DataSource::Process(request);
  }

  using DataSource::Read;
  using DataSource::Write;

  DtmLib::StatusCode Read(DtmLib::DtmReadRequest* request) override {
    DtmLib::ItemValueResultCollection results;
    const DtmLib::StatusCode status = RunnerSet() ? ReadThroughCommands(request->GetItems(), results)
                                                  : Read(request->GetItems(), results);
    request->Results() = results;
    request->SetStatusCode(status);
    return status;
  }
  DtmLib::StatusCode Read(const DtmLib::ItemCollection& items, DtmLib::ItemValueResultCollection& results) override {
    bool any = false;
    for (const DtmLib::Item& item : items) {
      com::Variant value;
      bool found = false;
      {
        std::lock_guard lock(mutex_);
        auto entry = values_.find(item.GetName());
        if (entry != values_.end()) {
          value = entry->second;
          found = true;
        }
      }
      if (!found) {
        results.Add(DtmLib::ItemValueResult(item.GetName(), DtmLib::Status::kNotInOfflineDataSet));
        continue;
      }
      any = true;
      results.Add(DtmLib::ItemValueResult(item.GetName(), *value.get(), DtmLib::Status::kSuccess));
      if (IsCachable(item.GetName())) UpdateCacheValue(item.GetName(), platform::Clock::Now(), *value.get());
    }
    return any ? DtmLib::Status::kSuccess : DtmLib::Status::kGeneralFailure;
  }

  DtmLib::StatusCode Write(DtmLib::DtmWriteRequest* request) override {
    DtmLib::ItemResultCollection results;
    const DtmLib::StatusCode status = Write(request->Values(), results);
    request->Results() = results;
    request->SetStatusCode(status);
    return status;
  }
  DtmLib::StatusCode Write(const DtmLib::ItemValueCollection& values, DtmLib::ItemResultCollection& results) override {
    for (const DtmLib::ItemValue& value : values) {
      SetValue(value.GetName(), value.GetValue());
      results.Add(DtmLib::ItemResult(value.GetName(), DtmLib::Status::kSuccess));
      ExpireCache(value.GetName());
      ExpireRefreshItemsCache(GetItemDefinition(value.GetName()));
    }
    return DtmLib::Status::kSuccess;
  }

 private:
  bool RunnerSet() const {
    std::lock_guard lock(mutex_);
    return static_cast<bool>(runner_);
  }

  DtmLib::StatusCode ReadThroughCommands(const DtmLib::ItemCollection& items,
                                         DtmLib::ItemValueResultCollection& results) {
    Runner runner;
    {
      std::lock_guard lock(mutex_);
      runner = runner_;
    }
    DtmLib::StatusCode overall = DtmLib::Status::kSuccess;
    for (const DtmLib::Item& item : items) {
      std::unique_ptr<DtmLib::Command> made = CreateCommand(commandDefinition_.get());
      auto* command = static_cast<FakeCommand*>(made.get());
      if (!command) {
        results.Add(DtmLib::ItemValueResult(item.GetName(), DtmLib::Status::kNoReadCommand));
        if (overall == DtmLib::Status::kSuccess) overall = DtmLib::Status::kNoReadCommand;
        continue;
      }
      command->SetDataSource(this);
      command->SetItem(item.GetName(), false);
      command->Build();
      com::Bstr response;
      const DtmLib::StatusCode status = runner(command->GetInvokeId().get(), command->GetRequest(), response.Out());
      if (status == DtmLib::Status::kSuccess) {
        command->Parse(response.get());
        com::Variant value = com::Variant::Str(com::BstrToWString(command->GetResponse()));
        results.Add(DtmLib::ItemValueResult(item.GetName(), *value.get(), status));
      } else {
        results.Add(DtmLib::ItemValueResult(item.GetName(), status));
        if (overall == DtmLib::Status::kSuccess) overall = status;
      }
    }
    return overall;
  }

  std::wstring name_;
  mutable std::mutex mutex_;
  std::map<std::wstring, com::Variant> values_;
  Runner runner_;
  Hook hook_;
  std::vector<std::wstring> served_;
  std::unique_ptr<DtmLib::CommandDefinition> commandDefinition_;  // type "FakeCommand"
};
