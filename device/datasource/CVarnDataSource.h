// CVarnDataSource: the transmitter's online data source. The fieldbus data
// source with two additions:
//   - the device's own command classes are entered into the command-class
//     table (before the fieldbus layer's generic ones);
//   - the static-revision watch: every read that returns a block's static
//     revision (ST_REV, which the device increments whenever a static
//     parameter of the block changes) compares it with the last one taken;
//     a change that did not follow a write of the DTM's own drops the cached
//     values of every item of that block, so the next reads fetch them from
//     the device. After a successful own write, the revisions of the next
//     read that returns any of them are taken as the new baselines without
//     dropping anything.
//
// Threads: Read and Write run on the transaction manager's worker, one
// request at a time; the watch state is touched only there.
#pragma once

#include <cstdint>
#include <string>

#include "CoreLib/FieldbusLib/FieldbusDataSource.h"

namespace dtmvarn {

class CVarnDataSource : public FieldbusLib::FieldbusDataSource {
 public:
  // Fills the block tables: ResourceBlock rb_st_rev, TB1Block tb1_st_rev,
  // TB2Block tb2_st_rev, TB3Block tb3_st_rev, each with no revision taken (-1).
  CVarnDataSource();
  ~CVarnDataSource() override;

  DtmLib::StatusCode Initialize() override;

  using FieldbusLib::FieldbusDataSource::Read;
  using FieldbusLib::FieldbusDataSource::Write;
  // The base read, then the static-revision watch over the request's
  // results; returns the base read's status unchanged.
  DtmLib::StatusCode Read(DtmLib::DtmReadRequest* request) override;
  // The base write; a status that is not negative opens the own-write
  // window. Returns the base write's status unchanged.
  DtmLib::StatusCode Write(DtmLib::DtmWriteRequest* request) override;

  void InitializeCommandClasses() override;

  // The watch over one read's results (the second half of Read).
  void WatchStaticRevisions(const DtmLib::ItemValueResultCollection& results);

  // The watch state, for diagnosis and tests.
  bool OwnWriteDone() const { return _OwnWriteDone != 0; }
  bool RevisionsTaken() const { return _RevisionsTaken != 0; }
  // The last revision taken for a block group; -1 when none (or unknown group).
  std::int32_t LastStaticRevision(const std::wstring& blockName) const;

 private:
  int _OwnWriteDone = 1;
  int _RevisionsTaken = 0;
};

}  // namespace dtmvarn
