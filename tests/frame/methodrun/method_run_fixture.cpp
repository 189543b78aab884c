/*
 * Plays the DTM object for a method under test and drives that method the way a user would. A
 * launched container announces itself through RegisterActiveX. Its reads and writes then go to the
 * request queue, which puts them to the stack at once but posts the results, so they come back
 * through the stored exchange interface from a later window message. Closing takes the same posted
 * route. The fixture's actions therefore end by serving messages, and a test sees the state after
 * these deliveries. Set-up and tear-down order matters, because the objects refer to each other
 * and to the stack.
 */
#include "tests/frame/methodrun/MethodRunFixture.h"

#include <filesystem>
#include <thread>

#include "frame/core/FrameActiveX.h"
#include "interfaces/XmlObject.h"
#include "platform/com/classreg.h"
#include "platform/com/safearray.h"
#include "platform/ui/dialog_template.h"
#include "platform/win/clock.h"
#include "platform/win/message.h"
#include "platform/win/module.h"
#include "platform/xml/dom.h"
#include "xmldocs/generic/DTMFunctionCall.h"
#include "tests/support/Settle.h"
#include "tests/support/StringFile.h"

namespace method_run {

namespace {

// Private to the message window of PostedCalls. It carries no parameters, as the call itself waits
// in the queue.
constexpr UINT kRunPostedCall = WM_APP + 0x31;


// Converts a copy, so the caller's value keeps its type: a VT_UI1 of 0x80 gives 128.0. A value
// that has no number gives -1.
double NumberOf(const com::Variant& value) {
  com::Variant number(value);
  return SUCCEEDED(number.ChangeType(VT_R8)) ? number.raw().dblVal : -1;
}

// The visible page of the method under `parent`: the window that carries the
// page's own Next/Finish button.
HWND FindActivePage(HWND parent) {
  // Searches depth first. A hidden window is skipped with everything below it, so pages the wizard
  // has left are not found.
  for (HWND child : platform::ui::ChildWindows(parent)) {
    if (!IsWindowVisible(child)) continue;
    HWND ok = GetDlgItem(child, DtmLib::DtmMethodPage::kOkButtonId);
    // The button must be a direct child; otherwise a window further out could be taken for the
    // page. The message label tells a step page from other windows with a button of that id.
    if (ok != nullptr && GetParent(ok) == child && GetDlgItem(child, kMessageLabelId) != nullptr) return child;
    if (ok != nullptr && GetDlgItem(child, 7156) != nullptr) return child;  // the lost-device page
    if (HWND page = FindActivePage(child)) return page;
  }
  return nullptr;
}

// A missing window gives "(none)", which keeps it apart from a control whose text is empty. Text
// beyond 511 characters is cut off.
std::wstring TextOf(HWND window) {
  if (window == nullptr) return L"(none)";
  wchar_t text[512] = {};
  GetWindowTextW(window, text, 512);
  return text;
}

}  // namespace

// --- PostedCalls -----------------------------------------------------------------

PostedCalls::PostedCalls() : window_(platform::win::CreateMessageWindow(this)) {}

// Calls still waiting are dropped without being run.
PostedCalls::~PostedCalls() {
  if (window_ != nullptr) DestroyWindow(window_);
}

// The call is stored before its message is posted. Each message runs one call, so calls run in the
// order they were posted.
void PostedCalls::Post(std::function<void()> call) {
  calls_.push_back(std::move(call));
  PostMessageW(window_, kRunPostedCall, 0, 0);
}

LRESULT PostedCalls::OnMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != kRunPostedCall) return DefWindowProcW(hwnd, message, wParam, lParam);
  if (calls_.empty()) return 0;
  // The call leaves the queue before it runs. It may post further calls or serve messages itself,
  // and must not then be found at the front and run a second time.
  std::function<void()> call = std::move(calls_.front());
  calls_.pop_front();
  call();
  return 0;
}

// --- StackRequestQueue -------------------------------------------------------------

HRESULT StackRequestQueue::ReadAsync2(SAFEARRAY* items, BSTR, BSTR requestId, INT) {
  DtmLib::ItemCollection names;
  if (FAILED(DtmLib::ItemCollection::FromSafeArray(items, names))) return E_INVALIDARG;
  std::vector<std::wstring> list;
  for (const DtmLib::Item& item : names) {
    list.push_back(item.GetName());
    dtm_.reads.push_back(item.GetName());
  }
  // The stack has answered by the time this returns; only handing the result to the container is
  // put off.
  const fieldbus_stack::ReadOutcome outcome = dtm_.stack.Read(list);
  PostCompletion(false, DtmLib::ItemValueResultCollection::ToSafeArray(outcome.results, Record(L"DataItemValueResult").get()),
                 requestId, outcome.status);
  return S_OK;
}

HRESULT StackRequestQueue::WriteAsync2(SAFEARRAY* values, BSTR, BSTR requestId, INT) {
  DtmLib::ItemValueCollection collection;
  if (FAILED(DtmLib::ItemValueCollection::FromSafeArray(values, collection))) return E_INVALIDARG;
  std::vector<std::pair<std::wstring, com::Variant>> list;
  for (const DtmLib::ItemValue& value : collection) list.emplace_back(value.GetName(), value.GetValue());
  const fieldbus_stack::WriteOutcome outcome = dtm_.stack.Write(list);
  for (const auto& [name, value] : list) {
    // A write counts as succeeded when the overall status says written and no result for that item
    // says otherwise. If the range unit 1000 is refused by its own result, the entry is {item,
    // 1000, false} even under a good overall status. An item without a result of its own follows
    // the overall status.
    bool succeeded = DtmLib::IsWrittenStatus(outcome.status);
    for (const DtmLib::ItemResult& result : outcome.results)
      if (result.GetName() == name && !DtmLib::IsWrittenStatus(result.GetStatus())) succeeded = false;
    dtm_.writes.push_back({name, NumberOf(value), succeeded});
  }
  PostCompletion(true, DtmLib::ItemResultCollection::ToSafeArray(outcome.results, Record(L"DataItemResult").get()),
                 requestId, outcome.status);
  return S_OK;
}

// Describes the record type from which the result arrays are built.
com::ComPtr<IRecordInfo> StackRequestQueue::Record(const wchar_t* name) const {
  com::ComPtr<IRecordInfo> record;
  dtm_.provider->GetRecordInfo(com::Bstr(name).get(), record.Out());
  return record;
}

// The results reach the container from a window message after the request
// call has returned, as the DTM object's worker hands them over.
void StackRequestQueue::PostCompletion(bool write, SAFEARRAY* results, BSTR requestId, DtmLib::StatusCode status) {
  // Takes over the results array. The request id is copied, because the caller's string need not
  // outlive the request call. The plain pointer to the DTM object holds because the queue of
  // posted calls is its member and goes with it.
  MethodRunDtm* dtm = &dtm_;
  dtm_.posted.Post([dtm, write, results, id = com::BstrToWString(requestId), status] {
    // Checked when the call runs, not when it is posted: the container may have been released in
    // between, and its results are then discarded.
    if (dtm->exchange) {
      const com::Bstr request(id);
      if (write) {
        dtm->exchange->WriteAsyncCallback(results, request.get(), static_cast<ULONG>(status));
      } else {
        dtm->exchange->ReadAsyncCallback(results, request.get(), static_cast<ULONG>(status));
      }
    }
    // Needed on both paths, delivered or discarded, as nothing else here frees the array.
    SafeArrayDestroy(results);
  });
}

// --- MethodRunDtm ----------------------------------------------------------------

MethodRunDtm::MethodRunDtm(DtmLib::DtmConfigurationPtr configuration, fieldbus_stack::FieldbusStack& stackOfDevice)
    : FakePageDtm(std::move(configuration)), stack(stackOfDevice), requests(com::MakeObject<StackRequestQueue>(*this)) {
  strings = test_support::LoadStringFile(platform::Widen(DTM_SOURCE_DIR "/tests/data/methods/Languages/1033/string.xml"));
}

HRESULT MethodRunDtm::GetSystemTag(BSTR* tag) {
  *tag = com::AllocBstr(L"TT-101");
  return S_OK;
}

HRESULT MethodRunDtm::GetUserLevel(BSTR* level) {
  *level = com::AllocBstr(L"maintenance");
  return S_OK;
}

HRESULT MethodRunDtm::GetUseCaseNameByID(BSTR functionId, BSTR* name) {
  // Only function 60, the one method the tests launch, has a name; any other id fails.
  if (com::BstrToWString(functionId) != std::to_wstring(kTransmitterCheckFunction)) return E_FAIL;
  *name = com::AllocBstr(L"TransmitterCheck");
  return S_OK;
}

HRESULT MethodRunDtm::GetFrameApplication(IUnknown** frame) {
  *frame = static_cast<IFdtContainer*>(frameApplication.get());
  (*frame)->AddRef();
  return S_OK;
}

HRESULT MethodRunDtm::Parse(BSTR, BSTR xml, IXmlObject** object) {
  // The function id comes from the XML alone; the ProgID is ignored.
  const std::optional<int> functionId = frame::ReadFunctionCall(com::BstrToWString(xml));
  if (!functionId) return E_INVALIDARG;
  auto call = com::MakeObject<test_support::FakeFunctionCall>(static_cast<SHORT>(*functionId));
  *object = static_cast<IXmlObject*>(call.get());
  (*object)->AddRef();
  return S_OK;
}

HRESULT MethodRunDtm::RegisterActiveX(IDispatch* container, BSTR invokeId) {
  registered.push_back(com::BstrToWString(invokeId));
  // One container is served at a time: a new registration replaces the previous one, and a null
  // container leaves none.
  exchange.Reset();
  if (container != nullptr) container->QueryInterface(uuidof<IDtmDataExchange>(), exchange.OutVoid());
  return S_OK;
}

HRESULT MethodRunDtm::ReleaseActiveX(BSTR invokeId) {
  released.push_back(com::BstrToWString(invokeId));
  // From here on, completions still queued find no container. The id is recorded but not compared
  // with the registered one.
  exchange.Reset();
  return S_OK;
}

// As the DTM object does: the close runs from a window message after this
// call has returned; a method in an outside host is closed by its host.
HRESULT MethodRunDtm::CloseActiveXByInvokeID(BSTR invokeId) {
  const std::wstring id = com::BstrToWString(invokeId);
  // Recorded before the failure check, so a test also sees a request that was refused.
  closeRequests.push_back(id);
  if (FAILED(closeResult)) return closeResult;
  MethodRunDtm* self = this;
  posted.Post([self, id] {
    // Looks up the host when the message is served, by the id it registered under. If no
    // registration matches, nothing is closed.
    for (const auto& registration : self->external->registrations) {
      if (registration.invokeId != id) continue;
      if (auto host = registration.host.As<IActiveXHost>()) {
        VARIANT_BOOL closed = VARIANT_FALSE;
        host->CloseActiveXHostWindow(0, &closed);
      }
    }
  });
  return S_OK;
}

HRESULT MethodRunDtm::SetApplicationData(BSTR key, VARIANT value, VARIANT_BOOL* result) {
  SetValue(com::BstrToWString(key), com::Variant(value));
  if (result != nullptr) *result = VARIANT_TRUE;
  return S_OK;
}

HRESULT MethodRunDtm::GetApplicationData(BSTR key, VARIANT* value, VARIANT_BOOL* found) {
  // Only the connection state is answered live from the stack; every other key goes to the stored
  // values of the base class.
  if (com::BstrToWString(key) != L"PARAM_GET_CONNECTION_STATUS") return FakePageDtm::GetApplicationData(key, value, found);
  if (value == nullptr || found == nullptr) return E_POINTER;
  const bool connected = Connected();
  // Releases what the caller's variant held before it is overwritten, so the caller must pass an
  // initialised one. A lost device still answers S_OK, with value 0 and found false.
  VariantClear(value);
  value->vt = VT_I4;
  value->lVal = connected ? 1 : 0;
  *found = connected ? VARIANT_TRUE : VARIANT_FALSE;
  return S_OK;
}

bool MethodRunDtm::Connected() const {
  return stack.Manager().GetCommunicationStatus() == DtmLib::CommunicationStatus_Connected;
}

bool MethodRunDtm::QueryExtraInterface(REFIID riid, void** object) {
  // The queue and the external services are separate objects, reached through this one as if they
  // were its own interfaces.
  if (riid == uuidof<IGenericDtm2>()) {
    *object = static_cast<IGenericDtm2*>(requests.get());
    return true;
  }
  if (riid == uuidof<IGenericDtmExternal>()) {
    *object = static_cast<IGenericDtmExternal*>(external.get());
    return true;
  }
  // Not offered until SetUp has linked the FDT side, nor after TearDown has cut the link.
  if (riid == uuidof<IDtm>() && fdt != nullptr) {
    *object = fdt;
    return true;
  }
  return FakePageDtm::QueryExtraInterface(riid, object);
}

// --- MethodRunTest ---------------------------------------------------------------

void MethodRunTest::SetUp() {
  platform::win::EnsureMessageQueue();
  // Both handlers capture this fixture, so the previous ones are kept and TearDown must put them
  // back.
  previousExit_ = platform::win::SetProcessExitHandler([this](UINT code) { exits_.push_back(code); });
  previousAnswerer_ = platform::ui::SetMessageBoxAnswerer([this](const platform::ui::MessageBoxRequest& request) {
    boxes_.push_back(request);
    // Prepared answers are used up in order; a box without one gets its default button.
    if (boxAnswers_.empty()) return request.defaultButton;
    const int answer = boxAnswers_.front();
    boxAnswers_.pop_front();
    return answer;
  });

  // The data folder's own configurations: the items the method writes are the device's.
  fieldbus_stack::StackOptions options;
  options.dtmConfiguration = fieldbus_stack::SourcePath("data/DtmConfiguration.xml");
  options.fieldbusConfiguration = fieldbus_stack::SourcePath("data/FieldbusConfiguration.xml");
  stack_ = std::make_unique<fieldbus_stack::FieldbusStack>(options);
  // A new target mode takes 3 s of clock time to become the actual mode.
  stack_->Device().SetModeDelay(std::chrono::seconds(3));
  // Connected before any launch, since the DTM object reports the stack's state as the device's.
  stack_->Connect();

  // The stack's registry store is this program's: the container and control
  // libraries and the method host's class are registered there.
  ASSERT_EQ(com::RegisterServerLibrary(kMethodRunContainerLibrary), S_OK);
  ASSERT_EQ(com::RegisterServerLibrary(L"DTMControlsVarnP"), S_OK);
  // The method's pages take their templates from the library that provides
  // their classes (the method's library), not from this program.
  containerLibrary_ = LoadLibraryW(kMethodRunContainerLibrary);
  ASSERT_NE(containerLibrary_, nullptr);
  hosts_ = std::make_unique<frame::MethodHosts>(events_);
  std::string error;
  ASSERT_TRUE(hosts_->Register(&error)) << error;

  configuration_ = std::make_shared<DtmLib::DtmConfiguration>();
  configuration_->InitializeElementMap();
  ASSERT_EQ(configuration_->LoadConfiguration(
                platform::Widen(DTM_SOURCE_DIR "/tests/data/methods/transmitter/DtmConfiguration.xml")),
            S_OK);
  dtm_ = com::MakeObject<MethodRunDtm>(configuration_, *stack_);
  // The tests take their expected page messages from these texts, so an empty table must stop the
  // set-up.
  ASSERT_FALSE(dtm_->strings.empty());
  fdt_ = com::MakeObject<MethodRunFdtDtm>();
  fdt_->services = dtm_;
  // A plain pointer, because the FDT side already holds a reference to this object; a counted one
  // would make a cycle that keeps both alive.
  dtm_->fdt = fdt_.get();
  helper_ = std::make_unique<DtmLib::DtmConfigurationHelper>();
  helper_->SetGenericDtm(com::ComPtr<IGenericDtm>(dtm_.get()));
  helper_->SetConfiguration(configuration_);
}

void MethodRunTest::TearDown() {
  // The host closes what is still open (forced), then the DTM object lets go.
  hosts_.reset();
  // Runs what closing has posted while the DTM object and the stack still exist.
  Settle();
  // Null when an assertion ended SetUp early; tear-down runs all the same.
  if (dtm_) {
    dtm_->external->registrations.clear();
    dtm_->exchange.Reset();
    dtm_->fdt = nullptr;
  }
  if (fdt_) fdt_->services.Reset();
  helper_.reset();
  Settle();
  dtm_.Reset();
  fdt_.Reset();
  // After the DTM object, which keeps a reference to the stack.
  stack_.reset();
  // Comes after the hosts and DTM objects have let go, as the container's code lives in this
  // library.
  if (containerLibrary_ != nullptr) FreeLibrary(containerLibrary_);
  platform::ui::SetMessageBoxAnswerer(previousAnswerer_);
  platform::win::SetProcessExitHandler(previousExit_);
}

void MethodRunTest::Launch() {
  DtmLib::MethodLaunchContainer container;
  container.userLevel = L"maintenance";
  container.invokeId = L"{0F0F0F0F-1111-2222-3333-444444444444}";
  container.systemTag = L"TT-101";
  container.genericDtm = dtm_.get();
  container.configurationHelper = helper_.get();
  EXPECT_EQ(DtmLib::LaunchMethod(container, kTransmitterCheckFunction), S_OK);
  Settle();
  // Fits the window once the first page is there, then serves the messages that resizing causes.
  if (Host() != nullptr) {
    Host()->FitToContent();
    Settle();
  }
}

frame::ActiveXHost* MethodRunTest::Host() const {
  const auto& hosts = hosts_->Hosts();
  // The latest host, as one test launches several times. A closed host can still be listed, with
  // no method in it.
  return hosts.empty() ? nullptr : hosts.back().get();
}

HWND MethodRunTest::ActivePage() const {
  frame::ActiveXHost* host = Host();
  if (host == nullptr || host->Method() == nullptr) return nullptr;
  return FindActivePage(host->Method()->window);
}

std::wstring MethodRunTest::Message() const { return Label(kMessageLabelId); }

void MethodRunTest::Press(int id) {
  HWND page = ActivePage();
  ASSERT_NE(page, nullptr);
  // Sends the click's notification straight to the page, so it works on a disabled button too;
  // tests check ButtonEnabled themselves. Posted results and closes follow in Settle.
  SendMessageW(page, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), BN_CLICKED),
               reinterpret_cast<LPARAM>(GetDlgItem(page, id)));
  Settle();
}

std::wstring MethodRunTest::ButtonText(int id) const {
  HWND page = ActivePage();
  return page != nullptr && GetDlgItem(page, id) != nullptr ? TextOf(GetDlgItem(page, id)) : L"(none)";
}

bool MethodRunTest::ButtonEnabled(int id) const {
  HWND page = ActivePage();
  return page != nullptr && GetDlgItem(page, id) != nullptr && IsWindowEnabled(GetDlgItem(page, id));
}

std::wstring MethodRunTest::Label(int id) const {
  HWND page = ActivePage();
  return page != nullptr && GetDlgItem(page, id) != nullptr ? TextOf(GetDlgItem(page, id)) : L"(none)";
}

void MethodRunTest::LetTimePass(std::chrono::milliseconds time) {
  // The clock jumps in one step. After 4500 ms the settling page's 5000 ms delay is still running;
  // 600 ms more makes 5100, and its Next is pressed while messages are served.
  platform::Clock::Advance(time);
  Settle();
}

void MethodRunTest::Settle() {
  dtm_test::Settle();
}

void MethodRunTest::LoseTheTransmitter() {
  stack_->Frame().Run([&] { stack_->Channel().LoseConnection(); });
  // The stack may notice the loss later than the channel does, so wait until the DTM object would
  // report it.
  ASSERT_TRUE(fieldbus_stack::WaitUntil([&] { return !dtm_->Connected(); }));
}

std::string MethodRunTest::PicturePath(const std::string& name) const {
  std::filesystem::create_directories(DTM_METHOD_RUN_PICTURE_DIR);
  return std::string(DTM_METHOD_RUN_PICTURE_DIR) + "/" + name;
}

double MethodRunTest::DeviceNumber(const wchar_t* item) {
  // An item without a number on the device gives -1.
  return stack_->Device().ItemNumber(item).value_or(-1);
}

}  // namespace method_run
