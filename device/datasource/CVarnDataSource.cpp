#include "device/datasource/CVarnDataSource.h"

#include <exception>

#include "CoreLib/DtmLib/BlockEntryLog.h"
#include "CoreLib/DtmLib/Log.h"
#include "CoreLib/DtmLib/Request.h"
#include "device/rules/ComputedStatusCommands.h"

namespace dtmvarn {

CVarnDataSource::CVarnDataSource() {
  _BlockStaticRevisionItems = {
      {L"ResourceBlock", L"rb_st_rev"},
      {L"TB1Block", L"tb1_st_rev"},
      {L"TB2Block", L"tb2_st_rev"},
      {L"TB3Block", L"tb3_st_rev"},
  };
  for (const auto& [block, item] : _BlockStaticRevisionItems) _BlockStaticRevisions[block] = -1;
}

CVarnDataSource::~CVarnDataSource() = default;

DtmLib::StatusCode CVarnDataSource::Initialize() { return FieldbusLib::FieldbusDataSource::Initialize(); }

void CVarnDataSource::InitializeCommandClasses() {
  DtmLib::BlockEntryLog trace("CVarnDataSource::InitializeCommandClasses");
  for (const StatusCommandClass& command : StatusCommandClasses()) RegisterCommand(command.name, command.runtimeClass);
  FieldbusLib::FieldbusDataSource::InitializeCommandClasses();
}

DtmLib::StatusCode CVarnDataSource::Read(DtmLib::DtmReadRequest* request) {
  DtmLib::BlockEntryLog trace("CVarnDataSource::Read");
  const DtmLib::StatusCode status = FieldbusLib::FieldbusDataSource::Read(request);
  if (request != nullptr) {
    // A copy: the watch may expire cache entries while it walks the results.
    const DtmLib::ItemValueResultCollection results = request->Results();
    WatchStaticRevisions(results);
  }
  return status;
}

DtmLib::StatusCode CVarnDataSource::Write(DtmLib::DtmWriteRequest* request) {
  DtmLib::BlockEntryLog trace("CVarnDataSource::Write");
  const DtmLib::StatusCode status = FieldbusLib::FieldbusDataSource::Write(request);
  // The device raises the static revisions of the blocks written; the next
  // revisions seen are the DTM's own doing. A request whose status says that
  // something was not written opens no such window: a revision change seen
  // next then drops the block's cached values, which at worst reads them anew.
  if (DtmLib::IsWrittenStatus(status)) _OwnWriteDone = 1;
  return status;
}

void CVarnDataSource::WatchStaticRevisions(const DtmLib::ItemValueResultCollection& results) {
  for (const auto& [block, item] : _BlockStaticRevisionItems) {
    const DtmLib::ItemValueResult* result = results.Find(item);
    if (result == nullptr) continue;
    if (result->GetStatus() < 0) continue;
    std::int32_t revision = 0;
    try {
      revision = result->GetIntValue();
    } catch (const std::exception& error) {
      // A value that is not a number says nothing about the block: its
      // baseline stays as it is.
      DTM_LOG_ERROR("CVarnDataSource::Read static revision of " << DtmLib::Narrow(block)
                                                                << " is not a number: " << error.what());
      continue;
    }
    std::int32_t& last = _BlockStaticRevisions[block];
    if (_OwnWriteDone != 0 || last == -1) {
      last = revision;
      _RevisionsTaken = 1;
    } else if (revision != last) {
      DTM_LOG_INFO("CVarnDataSource::Read static revision of " << DtmLib::Narrow(block) << " changed from " << last
                                                               << " to " << revision << "; cached values dropped");
      ExpireBlockItemsCache(block);
      last = revision;
    }
  }
  if (_RevisionsTaken != 0) {
    _OwnWriteDone = 0;
    _RevisionsTaken = 0;
  }
}

std::int32_t CVarnDataSource::LastStaticRevision(const std::wstring& blockName) const {
  auto entry = _BlockStaticRevisions.find(blockName);
  return entry == _BlockStaticRevisions.end() ? -1 : entry->second;
}

}  // namespace dtmvarn
