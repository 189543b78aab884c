// FieldbusDataSource: the write of a change. The values of one write request
// (a page's Apply, `write`, a method's step, a download) are one change; the
// device checks every write against what it holds at that moment, so the
// change is planned from what each write needs of the device and run with a
// journal (ChangePlan.h): the device ends with the chosen values or as found,
// and every block in the mode it was found in or the mode the change chose.
// Each item's result says what the device holds after the change, as read
// back, and why; a block or the write lock the change could not leave as
// found or as chosen gets a result of its own.
//
// Threads: the transaction manager's worker, inside one write request.
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "CoreLib/DtmLib/BlockEntryLog.h"
#include "CoreLib/DtmLib/Configuration/DataItemDefinition.h"
#include "CoreLib/DtmLib/Configuration/DtmConfigurationHelper.h"
#include "CoreLib/DtmLib/Log.h"
#include "CoreLib/DtmLib/Request.h"
#include "CoreLib/DtmLib/UploadDownload/DownloadItems.h"
#include "CoreLib/FieldbusLib/ChangePlan.h"
#include "CoreLib/FieldbusLib/FieldbusDataSource.h"
#include "platform/win/sync.h"

namespace FieldbusLib {

std::map<std::wstring, com::Variant> FieldbusDataSource::ReadFromDevice(const std::vector<std::wstring>& names) {
  DtmLib::ItemCollection items;
  for (const std::wstring& name : names) {
    if (name.empty() || items.Contains(name)) continue;
    if (IsInCache(name)) ExpireCache(name);
    items.Add(DtmLib::Item(name));
  }
  std::map<std::wstring, com::Variant> found;
  if (items.empty()) return found;
  DtmLib::ItemValueResultCollection results;
  Read(items, results);
  for (std::size_t i = 0; i < results.size(); ++i) {
    const DtmLib::ItemValueResult& result = results.at(i);
    const VARTYPE type = result.Value().vt;
    if (DtmLib::IsGoodStatus(result.GetStatus()) && type != VT_EMPTY && type != VT_NULL)
      found.insert_or_assign(result.GetName(), com::Variant(result.Value()));
  }
  return found;
}

void FieldbusDataSource::WriteChange(std::vector<WriteStep>& steps, WriteRun& run) {
  DtmLib::BlockEntryLog trace("FieldbusDataSource::WriteChange");

  // The device as the plan sees it: this source's reads and writes.
  class Device final : public ChangeDevice {
   public:
    Device(FieldbusDataSource& source, std::vector<WriteStep>& steps, WriteRun& run)
        : source_(source), steps_(steps), run_(run) {}
    // The held state the change's check read (each value once) is the
    // plan's too; only what the check did not read is read here.
    std::map<std::wstring, com::Variant> Read(const std::vector<std::wstring>& names) override {
      std::map<std::wstring, com::Variant> found;
      std::vector<std::wstring> unread;
      for (const std::wstring& name : names) {
        const auto taken = checked_.find(name);
        if (taken != checked_.end()) found.insert_or_assign(name, taken->second);
        else unread.push_back(name);
      }
      for (auto& [name, value] : source_.ReadFromDevice(unread)) found.insert_or_assign(name, std::move(value));
      return found;
    }
    // The check's reading, used for the plan's first read only: what the
    // plan reads later (a block's mode while it follows, the read-back) is
    // read from the device.
    void TakeChecked(std::map<std::wstring, com::Variant> checked) { checked_ = std::move(checked); }
    void DropChecked() { checked_.clear(); }
    DtmLib::ItemResultCollection Send(std::size_t index) override {
      if (!source_.RunWriteStep(steps_[index], run_)) return {};
      if (steps_[index].results.empty())
        for (const DtmLib::ItemValue& value : steps_[index].values)
          steps_[index].results.Add(DtmLib::ItemResult(value.GetName(), DtmLib::Status::kGeneralFailure));
      return steps_[index].results;
    }
    DtmLib::ItemResult SendOne(const std::wstring& item, const VARIANT& value) override {
      DtmLib::ItemValueCollection values;
      values.Add(DtmLib::ItemValue(item, value));
      DtmLib::ItemResultCollection unsent;
      std::vector<WriteStep> made = source_.MakeWriteSteps(values, unsent);
      if (made.empty())
        return unsent.empty() ? DtmLib::ItemResult(item, DtmLib::Status::kNoWriteCommand) : unsent.at(0);
      WriteRun side{values, run_.request};
      source_.RunWriteStep(made.front(), side, true);
      if (made.front().results.empty()) return DtmLib::ItemResult(item, DtmLib::Status::kGeneralFailure);
      return made.front().results.at(0);
    }
    bool Cancelled() override {
      return run_.request != nullptr && run_.request->GetState() == DtmLib::Request::kCancelled;
    }
    bool PauseUntil(platform::Clock::Duration until) override {
      // Nothing signals the block's mode: the wait ends at its deadline.
      if (!pause_) pause_.Reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
      if (pause_) {
        HANDLE handle = pause_.get();
        platform::win::WaitForObjectsUntil(1, &handle, FALSE, until);
      }
      return !Cancelled();
    }

   private:
    FieldbusDataSource& source_;
    std::vector<WriteStep>& steps_;
    WriteRun& run_;
    platform::win::UniqueHandle pause_;
    std::map<std::wstring, com::Variant> checked_;
  };

  std::vector<ChangeStep> planned;
  planned.reserve(steps.size());
  DtmLib::DtmConfigurationHelper* configuration = GetConfigurationHelper();
  for (const WriteStep& step : steps) {
    // A write that acts each time it is sent goes also where the device holds
    // its value already (the device's rules say which); a command's result
    // is what the device makes of it.
    const bool acts = std::any_of(step.values.begin(), step.values.end(), [this](const DtmLib::ItemValue& v) {
      return _ChangeRules->ActsWhenWritten(v.GetName());
    });
    const bool command =
        configuration != nullptr &&
        std::any_of(step.values.begin(), step.values.end(), [configuration](const DtmLib::ItemValue& v) {
          return DtmLib::IsCommandItem(configuration->GetDataItemDefinition(v.GetName()));
        });
    // The DTM's own values (held in its memory) are not the device's.
    const bool inMemory =
        configuration != nullptr &&
        std::all_of(step.values.begin(), step.values.end(), [configuration](const DtmLib::ItemValue& v) {
          const DtmLib::DataItemDefinition* definition = configuration->GetDataItemDefinition(v.GetName());
          return definition != nullptr && definition->GetSource() == DtmLib::DataItemSource_Application;
        });
    planned.push_back({step.values, step.keys, acts || command, command, inMemory});
  }
  Device device(*this, steps, run);
  std::vector<std::wstring> written;
  for (const WriteStep& step : steps)
    for (const DtmLib::ItemValue& value : step.values) written.push_back(value.GetName());
  device.TakeChecked(TakeChangeReading(written));
  ChangePlan plan(*_ChangeRules, planned, run.undo);
  plan.Build(device);
  device.DropChecked();
  ChangePlan::Outcome outcome = plan.Run(device);

  // The run's status is the worst of what the items and blocks ended as.
  run.worst = 0;
  run.any = false;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    steps[i].results = std::move(outcome.results[i]);
    for (const DtmLib::ItemResult& result : steps[i].results) run.Add(result.GetStatus());
  }
  for (const DtmLib::ItemResult& result : outcome.others) run.Add(result.GetStatus());
  run.others = std::move(outcome.others);
  if (outcome.cancelled) run.stopped = true;
}

}  // namespace FieldbusLib
