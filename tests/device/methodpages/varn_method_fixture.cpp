/*
 * Runs the device's method wizards in a test against an in-memory transmitter. Tests fill the fake
 * device's value map and fault tables; the wizard's reads and writes go through that map, and each
 * such access is logged with its clock time for later checks. The fixture loads a patched copy of
 * the shipped configuration, then opens a wizard on a bare container window and drives its active
 * page through window messages and control interfaces. SetUp must have built the configuration,
 * DTM and helper before Open uses them. Time is the platform clock, which the tests move forward
 * themselves.
 */
#include "tests/device/methodpages/VarnMethodFixture.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "CoreLib/DtmLib/Binder.h"
#include "CoreLib/DtmLib/StatusCode.h"
#include "CoreLib/DtmLib/Utilities.h"
#include "platform/com/classreg.h"
#include "platform/ui/control_host.h"
#include "platform/ui/controls.h"
#include "platform/ui/render.h"
#include "platform/win/clock.h"
#include "platform/win/message.h"
#include "platform/win/module.h"
#include "tests/support/Settle.h"
#include "tests/support/StringFile.h"

namespace varn_method_test {
namespace {

std::wstring ValueText(const com::Variant& value) {
  // ChangeType converts in place, so it works on a copy and the stored value keeps its type. A UI1
  // of 132 gives "132"; a value with no text form gives "?".
  com::Variant text = value;
  if (FAILED(text.ChangeType(VT_BSTR))) return L"?";
  return com::BstrToWString(text.raw().bstrVal);
}

// Block prefix up to the first underscore: "tb2_mode_blk_actual" gives "tb2". An item without an
// underscore is returned whole, since find then yields npos.
std::wstring PrefixOf(const std::wstring& item) { return item.substr(0, item.find(L'_')); }

std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
  // The search resumes behind the inserted text, so a replacement that contains the searched text
  // is not replaced again. The searched text must not be empty.
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

// The data folder's configuration, its device-library names bound to the test
// library, with the fixture's screens and use cases added.
std::string TestConfiguration() {
  std::string text = ReadFile(DTM_SOURCE_DIR "/data/DtmConfiguration.xml");
  ReplaceAll(text, "\"DTMVarn.", "\"VarnMethodPagesExports.");
  // Depends on the replacement above: the class lookup already carries the test library's name by
  // now, and only its function name still has to change to the one this library exports.
  ReplaceAll(text, "VarnMethodPagesExports.GetDtmRuntimeClass", "VarnMethodPagesExports.VarnMethodPageClass");
  const std::string fixture = ReadFile(DTM_SOURCE_DIR "/tests/device/methodpages/generic_pages_fixture.xml");
  // Returns what stands between a section's opening and closing tags, without the tags. The
  // fixture file must hold both, with the opening tag free of attributes, as it is searched for
  // literally.
  auto part = [&](const char* tag) {
    const std::string open = std::string("<") + tag + ">";
    const std::string close = std::string("</") + tag + ">";
    const std::size_t from = fixture.find(open) + open.size();
    return fixture.substr(from, fixture.find(close) - from);
  };
  for (const char* section : {"screenSection", "useCaseSection"}) {
    const std::string close = std::string("</") + section + ">";
    // Inserting before the closing tag puts the fixture's entries after the shipped ones, inside
    // the same section.
    text.insert(text.find(close), part(section));
  }
  return text;
}

}  // namespace

// ---- FakeDevice ----

long FakeDevice::ReadItems(std::wstring requestId, DtmLib::ItemCollection& items,
                           DtmLib::ItemValueResultCollection& results) {
  syncRequestIds.push_back(requestId);
  for (const DtmLib::Item& item : items) {
    accesses.push_back({false, item.GetName(), L"", static_cast<std::int64_t>(platform::Clock::NowMs())});
    const std::wstring prefix = PrefixOf(item.GetName());
    // A delayed mode change is counted in reads of the block's actual mode. With a count of 2, two
    // reads still give the old mode and the third gives the new one, because the pending value is
    // stored here before the lookup below.
    if (item.GetName() == prefix + L"_mode_blk_actual" && pendingActual.count(prefix)) {
      if (readsBeforeFollow[prefix] == 0) {
        values[item.GetName()] = pendingActual[prefix];
        pendingActual.erase(prefix);
      } else {
        --readsBeforeFollow[prefix];
      }
    }
    auto status = readStatus.find(item.GetName());
    // A negative status comes without a value; a warning comes with it.
    if (status != readStatus.end() && status->second < 0) {
      results.Add(DtmLib::ItemValueResult(item.GetName(), status->second));
      continue;
    }
    auto value = values.find(item.GetName());
    // An item the test never gave a value fails by itself; the other items are still answered and
    // the call as a whole returns S_OK.
    if (value == values.end()) {
      results.Add(DtmLib::ItemValueResult(item.GetName(), DtmLib::Status::kGeneralFailure));
      continue;
    }
    results.Add(DtmLib::ItemValueResult(item.GetName(), value->second.raw(),
                                        status != readStatus.end() ? status->second : 0));
  }
  return S_OK;
}

// Goes through ReadItems, so a single read is logged, counts towards a delayed mode change and
// leaves an empty request id in syncRequestIds. The return value is that of the request; the
// item's own status is in the result.
long FakeDevice::ReadItem(DtmLib::Item& item, DtmLib::ItemValueResult& result) {
  DtmLib::ItemCollection items;
  items.Add(item);
  DtmLib::ItemValueResultCollection results;
  const long status = ReadItems(L"", items, results);
  const DtmLib::ItemValueResult* found = results.Find(item.GetName());
  if (found == nullptr) {
    result = DtmLib::ItemValueResult(item.GetName(), DtmLib::Status::kGeneralFailure);
    return DtmLib::Status::kGeneralFailure;
  }
  result = *found;
  return status;
}

long FakeDevice::WriteItems(DtmLib::ItemValueCollection& written, DtmLib::ItemResultCollection& results) {
  // One entry for each call, so a test can tell items written together from items written one
  // after another.
  writeRequests.emplace_back();
  for (const DtmLib::ItemValue& value : written) writeRequests.back().push_back(value.GetName());
  for (const DtmLib::ItemValue& value : written) {
    const std::wstring& item = value.GetName();
    // Logged before the outcome is decided, so refused writes appear in Log and Writes too.
    accesses.push_back({true, item, ValueText(value.GetValue()), static_cast<std::int64_t>(platform::Clock::NowMs())});
    auto status = writeStatus.find(item);
    DtmLib::StatusCode result = status != writeStatus.end() ? status->second : 0;
    bool taken = DtmLib::IsWrittenStatus(result);
    // The device takes the value although the answer reports the given status. The entry is used
    // up by one write; the next write of the item is answered from writeStatus again.
    if (auto lost = takenUnanswered.find(item); lost != takenUnanswered.end()) {
      result = lost->second;
      taken = true;
      takenUnanswered.erase(lost);
    }
    results.Add(DtmLib::ItemResult(item, result));
    // A notKept item is answered as usual, but its value stays as it was and no mode follows it.
    if (!taken || notKept.count(item)) continue;
    values[item] = value.GetValue();
    const std::wstring suffix = L"_mode_blk_target";
    // Writing 128 to "tb1_mode_blk_target" also sets "tb1_mode_blk_actual" to 128, at once or
    // after the reads set for tb1. A stuck block keeps its old actual mode while its target
    // changes.
    if (item.size() > suffix.size() && item.ends_with(suffix) && !stuckBlocks.count(PrefixOf(item))) {
      auto after = followAfterReads.find(PrefixOf(item));
      if (after != followAfterReads.end()) {
        // A second target write before the block has followed replaces the pending mode and starts
        // the count afresh.
        pendingActual[PrefixOf(item)] = value.GetValue();
        readsBeforeFollow[PrefixOf(item)] = after->second;
      } else {
        values[PrefixOf(item) + L"_mode_blk_actual"] = value.GetValue();
      }
    }
  }
  return S_OK;
}

// Answers from the same values but logs no access, ignores readStatus and does not move a delayed
// mode on. One missing item makes the overall status kNotInCache, while the items found still get
// their values.
DtmLib::StatusCode FakeDevice::ReadDataFromCache(const DtmLib::ItemCollection& items,
                                                 DtmLib::ItemValueResultCollection& results) {
  DtmLib::StatusCode status = 0;
  for (const DtmLib::Item& item : items) {
    auto value = values.find(item.GetName());
    if (value == values.end()) {
      results.Add(DtmLib::ItemValueResult(item.GetName(), DtmLib::Status::kNotInCache));
      status = DtmLib::Status::kNotInCache;
    } else {
      results.Add(DtmLib::ItemValueResult(item.GetName(), value->second.raw(), 0));
    }
  }
  return status;
}

DtmLib::ItemCollection FakeDevice::GetFeatureRelationItems(std::wstring features) {
  DtmLib::ItemCollection items;
  if (features == L"IsWriteLock") items.Add(DtmLib::Item(L"rb_write_lock"));
  return items;
}

// Keeps only the message for the test to check; the output argument is left untouched.
void FakeDevice::ShowUserDialog(BSTR, BSTR, BSTR, BSTR, BSTR message, BSTR*) {
  boxes.push_back(com::BstrToWString(message));
}

std::wstring FakeDevice::Text(const std::wstring& item) const {
  auto value = values.find(item);
  return value == values.end() ? std::wstring() : ValueText(value->second);
}

std::vector<std::wstring> FakeDevice::Log() const {
  std::vector<std::wstring> lines;
  for (const DeviceAccess& access : accesses)
    lines.push_back(access.write ? L"write " + access.item + L"=" + access.value : L"read " + access.item);
  return lines;
}

int FakeDevice::Reads(const std::wstring& item) const {
  int reads = 0;
  for (const DeviceAccess& access : accesses) reads += !access.write && access.item == item;
  return reads;
}

std::vector<std::wstring> FakeDevice::Writes() const {
  std::vector<std::wstring> lines;
  for (const DeviceAccess& access : accesses)
    if (access.write) lines.push_back(access.item + L"=" + access.value);
  return lines;
}

void FakeDevice::SetMode(const std::wstring& block, BYTE mode) {
  Set(block + L"_mode_blk_target", com::Variant::UI1(mode));
  Set(block + L"_mode_blk_actual", com::Variant::UI1(mode));
}

void FakeDevice::SetUnlockedSensors(USHORT sensor1, USHORT sensor2) {
  Set(L"rb_write_lock", com::Variant::UI1(1));  // not locked
  Set(L"tb1_sensor_type_1", com::Variant::UI2(sensor1));
  Set(L"tb1_sensor_type_2", com::Variant::UI2(sensor2));
}

void FakeDevice::AnswerPendingReads() {
  // The queue is tested again after each completion, so a read queued by a callback is answered in
  // the same call.
  while (!pending.empty()) {
    DtmLib::ItemValueResultCollection results;
    for (const DtmLib::Item& item : pending.front().items) {
      auto value = values.find(item.GetName());
      // An item without a value is left out of the answer instead of being reported as failed, and
      // an item asked for twice is answered once.
      if (value != values.end() && !results.Contains(item.GetName()))
        results.Add(DtmLib::ItemValueResult(item.GetName(), value->second.raw(), 0));
    }
    CompleteOldest(results);
  }
}

void FakeDevice::DropPendingReads() {
  // Queued callbacks belong to the fake device: they are deleted here without being called.
  for (PendingRead& read : pending) delete read.callback;
  pending.clear();
}

void FakeDevice::Forget() {
  // Clearing the queue alone would leak the callbacks it holds.
  DropPendingReads();
  values.clear();
  accesses.clear();
  stuckBlocks.clear();
  followAfterReads.clear();
  readsBeforeFollow.clear();
  pendingActual.clear();
  readStatus.clear();
  writeStatus.clear();
  takenUnanswered.clear();
  boxes.clear();
}

HRESULT VarnMethodDtm::GetProtocolErrorDescription(LONG code, BSTR* text) {
  wchar_t buffer[64];
  // The cast prints negative codes as their 32-bit pattern: -1 reads "Device error 0xFFFFFFFF".
  std::swprintf(buffer, 64, L"Device error 0x%08X", static_cast<unsigned>(code));
  *text = com::AllocBstr(buffer);
  return S_OK;
}

// ---- VarnMethodTest ----

void VarnMethodTest::SetUp() {
  platform::win::EnsureMessageQueue();
  // Comes before DllRegisterServer, which enters the controls' classes in the registry.
  registry_.SetUp();
  HMODULE controls = LoadLibraryW(L"DTMControlsVarnP");
  ASSERT_NE(controls, nullptr);
  auto registerServer = reinterpret_cast<DllRegisterServerFunction>(GetProcAddress(controls, "DllRegisterServer"));
  ASSERT_NE(registerServer, nullptr);
  ASSERT_EQ(registerServer(), S_OK);

  // The process id keeps test programs running at the same time from sharing the file.
  const std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("varn_method_" + std::to_string(::getpid()) + ".xml");
  {
    // The enclosing block closes the stream, so the whole text is on disk before it is loaded.
    std::ofstream out(file);
    out << TestConfiguration();
  }
  configuration_ = std::make_shared<DtmLib::DtmConfiguration>();
  configuration_->InitializeElementMap();
  const HRESULT loaded = configuration_->LoadConfiguration(platform::Widen(file.string()));
  // Removed before the result is checked, so a failed load leaves no file behind.
  std::filesystem::remove(file);
  ASSERT_EQ(loaded, S_OK);
  dtm_ = com::MakeObject<VarnMethodDtm>(configuration_);
  dtm_->strings = test_support::LoadStringFile(platform::Widen(DTM_SOURCE_DIR "/data/Languages/1033/string.xml"));
  ASSERT_FALSE(dtm_->strings.empty());
  helper_ = std::make_unique<DtmLib::DtmConfigurationHelper>();
  helper_->SetGenericDtm(com::ComPtr<IGenericDtm>(dtm_.get()));
  helper_->SetConfiguration(configuration_);
}

void VarnMethodTest::TearDown() {
  // The windows go first, while the registry their controls were registered in is still set up.
  Close();
  registry_.TearDown();
}

void VarnMethodTest::Close() {
  // The wizard is destroyed before the container that is its parent window. Both may be empty, so
  // Open can call this on a fresh fixture.
  wizard_.reset();
  container_.reset();
  platform::win::PumpPendingMessages();
}

void VarnMethodTest::Open(const std::wstring& useCase, const CRuntimeClass* wizardClass) {
  Close();
  container_ = std::make_unique<CWnd>();
  container_->CreateEx(0, L"Static", L"container", WS_POPUP | WS_VISIBLE, RECT{0, 0, 560, 380}, nullptr, 0);
  std::unique_ptr<CObject> object(wizardClass->CreateObject());
  DtmLib::CDtmWindow* window = DtmLib::DtmWindowOf(object.get());
  ASSERT_NE(window, nullptr);
  // Ownership moves to the wizard only once the object has proved to be a DTM window; until then
  // the local pointer deletes it on an early return.
  wizard_.reset(static_cast<DtmLib::DtmMethodWizard*>(object.release()));
  // The window gets its device, use case, DTM and helper before Initialize and Create run.
  window->_DtmGui = &device_;
  window->_UseCase = helper_->GetUseCaseDefinition(useCase);
  ASSERT_NE(window->_UseCase, nullptr);
  window->SetGenericDtm(dtm_.get());
  window->_ConfigurationHelper = helper_.get();
  window->_NotTabUseCase = 1;
  window->_UserLevel = L"maintenance";
  window->SetApplicationPath(platform::GetProgramFolder());
  window->Initialize();
  ASSERT_TRUE(window->Create(container_.get()));
  platform::win::PumpPendingMessages();
}

DtmLib::DtmMethodPage* VarnMethodTest::Active() const {
  // Null without a wizard, and also when the active page is of another class.
  return wizard_ ? dynamic_cast<DtmLib::DtmMethodPage*>(wizard_->GetActivePage()) : nullptr;
}

std::wstring VarnMethodTest::ActiveName() const {
  DtmLib::DtmMethodPage* page = Active();
  return page != nullptr ? page->_ScreenName : L"(none)";
}

// Sends the click notification straight to the page, so the button's enabled state is not
// consulted; a test that cares asks ButtonEnabled first.
void VarnMethodTest::Press(int id) {
  DtmLib::DtmMethodPage* page = Active();
  ASSERT_NE(page, nullptr);
  ::SendMessageW(page->m_hWnd, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), BN_CLICKED),
                 reinterpret_cast<LPARAM>(::GetDlgItem(page->m_hWnd, id)));
  platform::win::PumpPendingMessages();
}

void VarnMethodTest::Pick(int radioId) {
  DtmLib::DtmMethodPage* page = Active();
  ASSERT_NE(page, nullptr);
  HWND radio = ::GetDlgItem(page->m_hWnd, radioId);
  ASSERT_NE(radio, nullptr);
  platform::ui::ClickControl(radio);
  platform::win::PumpPendingMessages();
}

void VarnMethodTest::Type(int id, const std::wstring& text) {
  DtmLib::DtmMethodPage* page = Active();
  ASSERT_NE(page, nullptr);
  com::ComPtr<IDTMDataControl> control = page->GetDtmDataControlFromID(id);
  ASSERT_TRUE(control) << "no data control " << id;
  com::Variant value = com::Variant::Str(text);
  // The text goes in through the control's interface as a user's value, not as keystrokes.
  ASSERT_EQ(control->SetUserValue(value.get()), S_OK);
  platform::win::PumpPendingMessages();
}

bool VarnMethodTest::ButtonEnabled(int id) const {
  DtmLib::DtmMethodPage* page = Active();
  HWND button = page != nullptr ? ::GetDlgItem(page->m_hWnd, id) : nullptr;
  // False also when there is no page or no such button.
  return button != nullptr && ::IsWindowEnabled(button);
}

std::wstring VarnMethodTest::ButtonText(int id) const {
  DtmLib::DtmMethodPage* page = Active();
  HWND button = page != nullptr ? ::GetDlgItem(page->m_hWnd, id) : nullptr;
  if (button == nullptr) return L"(none)";
  wchar_t text[64] = {};
  ::GetWindowTextW(button, text, 64);
  return text;
}

std::wstring VarnMethodTest::LabelText(int id) const {
  // A static label shows the language text of the key it is given, or the
  // given text itself when it is no key.
  DtmLib::DtmMethodPage* page = Active();
  if (page == nullptr) return L"(no page)";
  com::ComPtr<IDtmControl> label = page->GetDtmControlFromID(id);
  if (!label) return L"(no control)";
  com::Bstr name;
  label->get_Name(name.Out());
  return Text(name.str());
}

void VarnMethodTest::LetTimePass(std::chrono::milliseconds time) {
  // The clock moves first, then Settle lets the work that became due finish.
  platform::Clock::Advance(time);
  dtm_test::Settle();
}

void VarnMethodTest::Pass(long ms, long slice) {
  // The last slice is cut to fit: 1200 ms in slices of 500 pass as 500, 500 and 200. The slice
  // must be above zero, or the loop would not end.
  for (long passed = 0; passed < ms; passed += slice)
    LetTimePass(std::chrono::milliseconds(std::min(slice, ms - passed)));
}

std::vector<std::wstring> VarnMethodTest::AbortList() const {
  std::vector<std::wstring> names;
  // Needs an open wizard; the names come in the order the wizard holds them.
  for (const auto& method : wizard_->_AbortMethods) names.push_back(method._Name);
  return names;
}

std::wstring VarnMethodTest::Text(const std::wstring& key) const {
  auto text = dtm_->strings.find(key);
  // An unknown key is returned unchanged, which lets LabelText show literal text.
  return text != dtm_->strings.end() ? text->second : key;
}

void VarnMethodTest::Draw(const std::string& name) {
  std::filesystem::create_directories(DTM_VARN_METHOD_PICTURE_DIR);
  ASSERT_NE(wizard_, nullptr);
  ASSERT_TRUE(platform::ui::RenderWindowToPng(wizard_->m_hWnd, std::string(DTM_VARN_METHOD_PICTURE_DIR) + "/" + name));
}

}  // namespace varn_method_test
