// TransferDtm: what an upload or download worker asks of the DTM object
// directly on its own thread (not through the Global Interface Table): the
// item reads and writes, the frame facts the item lists depend on, texts, and
// the end of the transfer. CDeviceDtmBase answers it with DeviceTransferDtm;
// the worker tests answer it with a fake.
//
// Every operation may be called from the worker's thread while the DTM
// object's own thread runs; implementations are safe for that.
#pragma once

#include <string>
#include <vector>

#include "CoreLib/DtmLib/Configuration/DataItemDefinition.h"
#include "CoreLib/DtmLib/DeviceDtm/ChangeRules.h"
#include "CoreLib/DtmLib/Item.h"
#include "CoreLib/DtmLib/ItemCollection.h"
#include "CoreLib/DtmLib/ItemValueCompare.h"
#include "CoreLib/DtmLib/StatusCode.h"
#include "CoreLib/DtmLib/UploadDownload/ReadBatch.h"
#include "platform/win/types.h"

namespace DtmLib {

// An item of a transfer and what became of it, in words ("refused by the
// device: value out of range (status 0x80000064)").
struct TransferItemNote {
  std::wstring name;
  std::wstring reason;
  // A refusal of the value itself (its type, its text, its range or
  // validators), whatever the other values are.
  bool ofValue = false;
  bool operator==(const TransferItemNote&) const = default;
};

class TransferDtm {
 public:
  virtual ~TransferDtm() = default;

  // One item from the device, waiting without a message loop.
  virtual StatusCode ReadItemWithoutMessageQueue(const Item& item, ItemValueResult& result) = 0;
  // The items from the device one after the other, each read as by
  // ReadItemWithoutMessageQueue, the observer told before and after each
  // (see ReadBatchObserver) and the batch ended where it says so. The status
  // of the batch as a whole: success when it ran to its end or the observer
  // ended it; otherwise why it stopped (the DTM object released, the wait
  // given up). This form reads on the calling thread; the DTM object hands
  // the whole batch to its transaction worker instead.
  virtual StatusCode ReadItemsInBatch(const ItemCollection& items, ReadBatchObserver& observer) {
    for (std::size_t i = 0; i < items.size(); ++i) {
      if (!observer.BeforeItem(i)) break;
      ItemValueResult result;
      const StatusCode status = ReadItemWithoutMessageQueue(items.at(i), result);
      if (!observer.AfterItem(i, status, result)) break;
    }
    return Status::kSuccess;
  }
  // One item from the device itself, never a value the DTM object holds in
  // its cache (before a download the cache holds the project's values).
  virtual StatusCode ReadDeviceItem(const Item& item, ItemValueResult& result) {
    return ReadItemWithoutMessageQueue(item, result);
  }
  // One item from the offline data set.
  virtual StatusCode ReadOffLineItem(const Item& item, ItemValueResult& result) = 0;
  // Why the device would refuse the value, checked against the offline data
  // set (CDeviceDtmBase::ValueRefusal); empty when it takes it.
  virtual std::wstring ValueRefusal(const ItemValue& /*value*/) { return {}; }
  // The values as one change judged against the device they go to
  // (CDeviceDtmBase::ChangeRefusals, the device's values read for the items
  // the change does not hold): one note per refused value, in the change's
  // order. Here each value alone through ValueRefusal.
  virtual std::vector<TransferItemNote> ChangeRefusals(const ItemValueCollection& change) {
    std::vector<TransferItemNote> refused;
    for (const ItemValue& value : change)
      if (std::wstring why = ValueRefusal(value); !why.empty()) refused.push_back({value.GetName(), std::move(why)});
    return refused;
  }
  // The values the device holds (an upload's), judged as the state the
  // device holds, as ChangeRefusals judges a change. Here as ChangeRefusals.
  virtual std::vector<TransferItemNote> HeldStateRefusals(const ItemValueCollection& held) {
    return ChangeRefusals(held);
  }
  // Opens the device's reading for the change (the values the check reads
  // and the write's plan takes, each read once), and closes it where no
  // write takes it; nothing here.
  virtual void OpenChangeReading(const ItemValueCollection& /*change*/) {}
  virtual void CloseChangeReading() {}
  // The items a rule between items binds to the item (ChangeRules): a value
  // the check refuses keeps them all from the device; none here.
  virtual std::vector<std::wstring> RelatedItems(const std::wstring& /*itemName*/) { return {}; }
  // The device's write lock item and whether a value of it locks the device
  // (ChangeRules); no lock here.
  virtual std::wstring WriteLockItem() { return {}; }
  virtual bool LocksWrites(const VARIANT& /*value*/) { return false; }
  // The text the DTM's online compare compares of a value of the type
  // (CDeviceDtmBase::ComparedText: a date as the date it names), so that the
  // download finds the project's and the device's values alike exactly where
  // compare does.
  virtual std::wstring ComparedText(DataItemType type, const ItemValue& value) { return CompareText(value, type); }
  // True when the offline data set holds no value for the item (a new
  // project's item that only the device knows): a download leaves it alone.
  virtual bool OffLineItemHoldsNoValue(const std::wstring& name) = 0;
  // True when the item's value in the offline data set was changed offline
  // since the project was made or last uploaded (so it is the user's, not
  // what the project was given).
  virtual bool OffLineItemChanged(const std::wstring& name) = 0;
  // The offline data set's values of these items are the device's (an
  // upload put them there), not changes made offline.
  virtual void MarkOffLineItemsAsDeviceValues(const std::vector<std::wstring>& names) = 0;
  // Values to the device in one synchronous transfer / one value.
  virtual StatusCode WriteItems(const ItemValueCollection& values, ItemResultCollection& results) = 0;
  // Values to the device as one change that puts back, where the device
  // refuses part of it, what `undo` says (see ChangeUndo); here as WriteItems.
  virtual StatusCode WriteChange(const ItemValueCollection& values, ItemResultCollection& results,
                                 ChangeUndo /*undo*/) {
    return WriteItems(values, results);
  }
  virtual StatusCode WriteItem(const ItemValue& value, ItemResult& result) = 0;

  // The frame's XML schema folder as the frame gave it.
  virtual std::wstring XmlSchemaPath() = 0;
  // The item names chosen for download through the application data, in order.
  virtual std::vector<std::wstring> DownloadItems() = 0;
  // The frame's FDT release number (non-zero: an FDT 1.2.1 frame).
  virtual SHORT FrameReleaseVersion() = 0;
  // True under the dtminspector test frame.
  virtual bool IsDtmInspectorFrame() = 0;
  // The localised text of a key (the key itself when the table has none).
  virtual std::wstring GetLocalizedString(const std::wstring& key) = 0;

  // The worker has come to the end of its transfer and takes the DTM object's
  // running flag down. The flag is the hand-over between the worker's end and
  // the frame's cancel: whichever takes it down first ends the transfer. True
  // when the worker took it: the transfer ends as the worker found it, and a
  // cancel from now on is refused. False when a cancel the DTM object
  // accepted took it first: the worker then ends as a cancelled transfer,
  // whether or not it has seen the cancel event yet.
  virtual bool TransferEnded() = 0;
  // The names the upload read from the device, handed over before the
  // upload reports its end; the DTM object's copy of the value cache into the
  // offline data set takes only these.
  virtual void SetUploadedItems(std::vector<std::wstring> names) = 0;
  // The names of the values the upload read that the offline data set could
  // not keep (a value that does not convert to its item's type), as the DTM
  // object's copy of the value cache found them at the upload's end; taken
  // once (the list is empty afterwards).
  virtual std::vector<std::wstring> TakeItemsNotKept() = 0;
  // The download's items that were not written (refused, not sent, missing
  // from the offline data set, or put back as the device held them), each
  // with why, in the list's order, handed over before the download reports
  // its end; the DTM object tells the frame which items they are, where the
  // user's message gives only their labels.
  virtual void SetItemsNotWritten(std::vector<TransferItemNote> items) = 0;
  // The download's items it left as the device holds them where the device's
  // value differs from the project's (the device's own, such as a sensor's
  // trim, that the project never changed), each with why, handed over with
  // the items not written.
  virtual void SetItemsLeft(std::vector<TransferItemNote> items) = 0;
  // What else the transfer has to tell of items, handed over before it
  // reports its end: the values an upload kept that a rule of the DTM
  // refuses; a download's blocks the device would not take Out of Service.
  virtual void SetTransferNotes(std::vector<TransferItemNote> /*items*/) {}
};

}  // namespace DtmLib
