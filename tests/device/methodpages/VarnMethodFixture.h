// The device method tests' world: the data folder's own configuration (its
// use cases, screens, items and texts) with the device-library names bound to
// libVarnMethodPagesExports.so (page classes by name from this program, the
// device's templates, the device's feature predicates), and fixture use cases
// of generic_pages_fixture.xml added to it; a fake DTM object; and a fake
// container whose synchronous reads and writes reach a small device model:
// values by item, a block's actual mode following its target mode (or not),
// offsets the device accepts but does not keep, and scripted failures. Every
// read and write is recorded in order with the clock time it happened at.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "CoreLib/DtmLib/Configuration/DtmConfigurationHelper.h"
#include "CoreLib/DtmLib/Gui/DtmMethodPage.h"
#include "CoreLib/DtmLib/Gui/DtmMethodWizard.h"
#include "CoreLib/DtmLib/ItemCollection.h"
#include "CoreLib/DtmLib/StatusCode.h"
#include "platform/com/bstr.h"
#include "tests/platform/registry/registry_fixture.h"
#include "tests/support/FakePageHost.h"

namespace varn_method_test {

// The wizard buttons a test presses.
inline constexpr int kNext = DtmLib::DtmMethodPage::kOkButtonId;
inline constexpr int kCancel = DtmLib::DtmMethodPage::kCancelButtonId;

// One read or write that reached the device model.
struct DeviceAccess {
  bool write = false;
  std::wstring item;
  std::wstring value;  // as text (writes only)
  std::int64_t atMs = 0;  // clock time
};

class FakeDevice : public page_test::FakePageGui {
 public:
  using page_test::FakePageGui::ReadItem;
  long ReadItems(std::wstring requestId, DtmLib::ItemCollection& items,
                 DtmLib::ItemValueResultCollection& results) override;
  long WriteItems(DtmLib::ItemValueCollection& values, DtmLib::ItemResultCollection& results) override;
  // One item through ReadItems: its result copied out (a failure without one).
  long ReadItem(DtmLib::Item& item, DtmLib::ItemValueResult& result) override;
  DtmLib::StatusCode ReadDataFromCache(const DtmLib::ItemCollection& items,
                                       DtmLib::ItemValueResultCollection& results) override;
  DtmLib::ItemCollection GetFeatureRelationItems(std::wstring features) override;
  void ShowUserDialog(BSTR icon, BSTR buttons, BSTR defaultButton, BSTR title, BSTR message, BSTR* pressed) override;
  void Close() override { ++closes; }

  void Set(const std::wstring& item, const com::Variant& value) { values[item] = value; }
  // The device's value as text ("" when it has none).
  std::wstring Text(const std::wstring& item) const;
  // A block's target and actual mode (`block` is its item prefix, "tb1").
  void SetMode(const std::wstring& block, BYTE mode);
  // Not write locked, sensor 1 of type `sensor1` and sensor 2 of `sensor2`.
  void SetUnlockedSensors(USHORT sensor1, USHORT sensor2);
  // Answers the pending reads (a page's own read of its bound items), oldest
  // first, with the values of the model; an item without one is left out.
  void AnswerPendingReads();
  // The reads of a closed method withdrawn, as the container does when it closes.
  void DropPendingReads();
  // The model emptied for the next case of a table: reads withdrawn, values,
  // accesses, mode behaviours, scripted statuses and messages forgotten.
  void Forget();
  // "read ITEM" / "write ITEM=VALUE", in order.
  std::vector<std::wstring> Log() const;
  int Reads(const std::wstring& item) const;
  std::vector<std::wstring> Writes() const;

  std::map<std::wstring, com::Variant> values;
  // Block prefixes whose actual mode does not follow a written target mode.
  std::set<std::wstring> stuckBlocks;
  // Block prefixes whose actual mode follows a written target only after that
  // many reads of the actual mode (the next read shows it).
  std::map<std::wstring, int> followAfterReads;
  std::map<std::wstring, int> readsBeforeFollow;
  std::map<std::wstring, com::Variant> pendingActual;
  // Items whose writes succeed but whose value the device does not keep.
  std::set<std::wstring> notKept;
  std::map<std::wstring, DtmLib::StatusCode> readStatus;
  std::map<std::wstring, DtmLib::StatusCode> writeStatus;
  // Items whose next write the device takes while its answer is lost on the
  // way back: that write ends with this status (a time-out, ...), once.
  std::map<std::wstring, DtmLib::StatusCode> takenUnanswered;
  std::vector<DeviceAccess> accesses;
  // The items of each write request, in order (one entry per WriteItems call).
  std::vector<std::vector<std::wstring>> writeRequests;
  std::vector<std::wstring> boxes;  // messages of user dialogs
  int closes = 0;
};

// The DTM object: language texts, and a status text for any status.
class VarnMethodDtm : public page_test::FakePageDtm {
 public:
  using FakePageDtm::FakePageDtm;
  HRESULT GetProtocolErrorDescription(LONG code, BSTR* text) override;
  // The DTM object's check of a page's change takes every change but one
  // holding an item of `refusedItems` (a page writes only what the check
  // took): those items are refused with their reason. What the device model
  // refuses is refused by its write.
  HRESULT ValidateChange(SAFEARRAY* change, SAFEARRAY** refusals, VARIANT_BOOL* ok) override {
    if (refusals != nullptr) *refusals = nullptr;
    if (FAILED(checkFails)) return checkFails;  // no verdict at all
    DtmLib::ItemValueCollection values;
    if (change != nullptr) DtmLib::ItemValueCollection::FromSafeArray(change, values);
    DtmLib::ItemResultCollection refused;
    for (const DtmLib::ItemValue& value : values) {
      const auto reason = refusedItems.find(value.GetName());
      if (reason != refusedItems.end())
        refused.Add(DtmLib::ItemResult(value.GetName(), DtmLib::Status::kValueRefused, com::Bstr(reason->second).get()));
    }
    if (ok != nullptr) *ok = refused.empty() ? VARIANT_TRUE : VARIANT_FALSE;
    if (!refused.empty() && refusals != nullptr) {
      com::ComPtr<IRecordInfo> record;
      provider->GetRecordInfo(com::Bstr(L"DataItemResult").get(), record.Out());
      *refusals = DtmLib::ItemResultCollection::ToSafeArray(refused, record.get());
    }
    return S_OK;
  }
  std::map<std::wstring, std::wstring> refusedItems;  // item -> the reason the check gives
  HRESULT checkFails = S_OK;  // a failure the check answers every change with
};

class VarnMethodTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Builds and opens the wizard of a use case as a container does.
  void Open(const std::wstring& useCase, const CRuntimeClass* wizardClass);
  void Close();

  DtmLib::DtmMethodPage* Active() const;
  std::wstring ActiveName() const;
  void Press(int id);
  // The user picks a radio button of the active page.
  void Pick(int radioId);
  // The user types a text into the data control `id` of the active page.
  void Type(int id, const std::wstring& text);
  bool ButtonEnabled(int id) const;
  std::wstring ButtonText(int id) const;
  // What a static label of the active page shows.
  std::wstring LabelText(int id) const;
  void LetTimePass(std::chrono::milliseconds time);
  // Clock time in slices, so that every timer fires when it is due.
  void Pass(long ms, long slice = 500);
  // The active page's own read of its bound items, answered from the device model.
  void AnswerPageReads() { device_.AnswerPendingReads(); }
  std::vector<std::wstring> AbortList() const;
  std::wstring Text(const std::wstring& key) const;
  // Draws the active page of the wizard to a picture.
  void Draw(const std::string& name);

  class Registry : public registry_test::RegistryFixture {
   public:
    void SetUp() override { RegistryFixture::SetUp(); }
    void TearDown() override { RegistryFixture::TearDown(); }
    void TestBody() override {}
  } registry_;

  DtmLib::DtmConfigurationPtr configuration_;
  com::ComPtr<VarnMethodDtm> dtm_;
  std::unique_ptr<DtmLib::DtmConfigurationHelper> helper_;
  FakeDevice device_;
  std::unique_ptr<CWnd> container_;
  std::unique_ptr<DtmLib::DtmMethodWizard> wizard_;
};

}  // namespace varn_method_test
