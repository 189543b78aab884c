// The user-control base as a container drives it: created by class
// identifier from a dialog template with its stored properties, drawn into a
// page picture, saved, bound late by name, firing events, with constituents
// added and removed at run time; and released with its page.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "controls/common/PropertyStream.h"
#include "controls/common/StdFont.h"
#include "controls/common/UserControl.h"
#include "platform/com/classreg.h"
#include "platform/ui/control_host.h"
#include "platform/ui/dialog_template.h"
#include "platform/ui/render.h"
#include "platform/win/message.h"
#include "platform/win/module.h"
#include "tests/controls/host/test_control.h"
#include "tests/platform/registry/registry_fixture.h"

namespace {

using com::Variant;

// Creates the picture directory first, so that a later SavePng has a place to write. A directory
// that already exists is no error.
std::string PicturePath(const std::string& name) {
  std::filesystem::create_directories(DTM_UI_PICTURE_DIR);
  return std::string(DTM_UI_PICTURE_DIR) + "/" + name;
}

// Writes two upper-case digits per byte, high half first, so 0x93 becomes "93". This is the form
// the templates below take after the byte count of a stream entry.
std::string Hex(const std::vector<BYTE>& bytes) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  for (BYTE b : bytes) {
    out.push_back(digits[b >> 4]);
    out.push_back(digits[b & 15]);
  }
  return out;
}

std::string ClsidText(const CLSID& clsid) { return platform::Narrow(com::FormatGuid(clsid)); }

std::vector<BYTE> EncodeBag(const com::MemoryPropertyBag& bag) {
  std::vector<BYTE> bytes;
  // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot stand in a
  // function that returns the bytes. After a failure the caller still gets whatever the encoder
  // left there.
  EXPECT_EQ(DtmControls::EncodePropertyStream(bag, &bytes), S_OK);
  return bytes;
}

// The stored properties of one label, as a dialog record's data (the 32-bit 0
// before the stream).
std::vector<BYTE> LabelRecordData(const std::wstring& caption, LONG back, LONG status,
                                  const DtmControls::FontDescription& font) {
  auto bag = com::MakeObject<com::MemoryPropertyBag>();
  bag->Write(L"_extentx", Variant::I4(7938).get());
  bag->Write(L"_extenty", Variant::I4(661).get());
  bag->Write(L"caption", Variant::Str(caption).get());
  bag->Write(L"backcolor", Variant::I4(back).get());
  bag->Write(L"status", Variant::I4(status).get());
  bag->Write(L"font", Variant::Unknown(DtmControls::MakeStdFont(font).get()).get());
  // The four zero bytes belong to the dialog record, not to the stream. A test that needs the bare
  // stream cuts them off again with begin() + 4.
  std::vector<BYTE> data = {0, 0, 0, 0};
  const auto stream = EncodeBag(*bag);
  data.insert(data.end(), stream.begin(), stream.end());
  return data;
}

// Loads the test control library, registers its classes in the fixture's registry and keeps the
// two counters the library exports. Pages made through CreatePage are remembered and destroyed in
// TearDown, so a test that stops at a failed ASSERT leaves no windows behind.
class ControlHostTest : public registry_test::RegistryFixture {
 protected:
  // The order matters: the registry fixture must be ready before DllRegisterServer writes its
  // keys, and the library must be loaded before its exports can be looked up. A failed ASSERT here
  // keeps the test body from running.
  void SetUp() override {
    RegistryFixture::SetUp();
    platform::win::EnsureMessageQueue();
    library_ = LoadLibraryW(L"ControlsHostTestControl");
    ASSERT_NE(library_, nullptr);
    auto registerServer = reinterpret_cast<DllRegisterServerFunction>(GetProcAddress(library_, "DllRegisterServer"));
    // Without this the class identifiers and the ProgID used in the templates, and the
    // CoCreateInstance call in NewLabel, would find no server.
    ASSERT_EQ(registerServer(), S_OK);
    // The controls live in the library, so their live and terminated counts are read through
    // exported functions.
    alive_ = reinterpret_cast<host_test::HostTestCounter>(GetProcAddress(library_, host_test::kAliveCountExport));
    terminated_ =
        reinterpret_cast<host_test::HostTestCounter>(GetProcAddress(library_, host_test::kTerminatedCountExport));
    ASSERT_NE(alive_, nullptr);
    ASSERT_NE(terminated_, nullptr);
  }
  void TearDown() override {
    // A test may have destroyed its page already, and a page that failed to be created is stored
    // as null. IsWindow filters out both.
    for (HWND w : windows_)
      if (::IsWindow(w)) ::DestroyWindow(w);
    // Messages left over from destroying the pages are handled while the registry fixture is still
    // in place.
    platform::win::PumpPendingMessages();
    RegistryFixture::TearDown();
  }

  // Wraps the given entries in one dialog and creates it as a window. The closing "end" is
  // appended directly, so non-empty items must finish with a line break. Returns null when the
  // text does not parse.
  HWND CreatePage(const std::string& items) {
    const std::string text = "dialog 300 \"Page\" 0 0 260 90\n  style WS_POPUP | WS_CAPTION | WS_VISIBLE\n" + items + "end\n";
    std::string error;
    auto dialogs = platform::ui::ParseDialogTemplates(text, "page.dlg", &error);
    EXPECT_TRUE(dialogs) << error;
    if (!dialogs) return nullptr;
    // The parsed template moves into the fixture and so lives as long as the test. When the outer
    // vector grows, the inner vectors are moved and their elements stay at the same address.
    templates_.push_back(std::move(*dialogs));
    HWND page = platform::ui::CreateDialogFromTemplate(templates_.back().front(), nullptr, nullptr);
    windows_.push_back(page);
    return page;
  }

  // Gives an empty pointer when the host has no control or the control lacks the interface. The
  // result holds a reference of its own, so a test that counts living controls must drop it first.
  com::ComPtr<host_test::IHostTestLabel> LabelOf(HWND host) {
    com::ComPtr<host_test::IHostTestLabel> label;
    IUnknown* unknown = platform::ui::HostedControlUnknown(host);
    if (unknown) unknown->QueryInterface(uuidof<host_test::IHostTestLabel>(), label.OutVoid());
    return label;
  }

  // Creates a label without page or container site. Neither InitNew nor Load has run yet; the test
  // chooses which of them gives the control its state.
  com::ComPtr<host_test::IHostTestLabel> NewLabel() {
    com::ComPtr<host_test::IHostTestLabel> label;
    EXPECT_EQ(CoCreateInstance(host_test::kHostTestLabelClsid, nullptr, CLSCTX_INPROC_SERVER,
                               uuidof<host_test::IHostTestLabel>(), label.OutVoid()),
              S_OK);
    return label;
  }

  // The getter hands over a string that the caller must free. A null BSTR counts as an empty
  // string, and SysFreeString accepts null too.
  std::wstring Caption(host_test::IHostTestLabel* label) {
    BSTR caption = nullptr;
    label->get_Caption(&caption);
    std::wstring text = caption ? caption : L"";
    SysFreeString(caption);
    return text;
  }

  HMODULE library_ = nullptr;
  host_test::HostTestCounter alive_ = nullptr;
  host_test::HostTestCounter terminated_ = nullptr;
  // One entry for each template text parsed by CreatePage, kept until the fixture goes.
  std::vector<std::vector<platform::ui::DialogTemplate>> templates_;
  std::vector<HWND> windows_;
};

// Puts two controls of the same class on one page, one with a stored stream and one without, so
// that restored state and start state can be compared. Then it checks the drawn page, and last
// that destroying the page releases both controls.
TEST_F(ControlHostTest, TemplateControlIsRestoredDrawnAndReleasedWithItsPage) {
  DtmControls::FontDescription tahoma;
  tahoma.name = L"Tahoma";
  tahoma.weight = 700;
  // The size is counted in ten-thousandths, so 100000 is a size of 10.
  tahoma.sizeTenThousandths = 100000;
  const auto data = LabelRecordData(L"Sensor 1 Temperature", RGB(255, 255, 180), 105, tahoma);
  // Both counters are read first and later compared by difference, so the test does not depend on
  // them starting at zero.
  const LONG aliveBefore = alive_();
  const LONG terminatedBefore = terminated_();
  // The stream line belongs to the activex entry above it and carries the byte count followed by
  // the hex digits. Control 1011 has no such line.
  HWND page = CreatePage("  static 1001 \"Stored label:\" 6 8 60 10\n"
                         "  activex 1010 \"" + ClsidText(host_test::kHostTestLabelClsid) + "\" 6 24 150 16\n"
                         "    stream " + std::to_string(data.size()) + " " + Hex(data) + "\n"
                         "  activex 1011 \"" + ClsidText(host_test::kHostTestLabelClsid) + "\" 6 48 150 16\n");
  ASSERT_NE(page, nullptr);
  HWND host = ::GetDlgItem(page, 1010);
  ASSERT_NE(host, nullptr);
  auto stored = LabelOf(host);
  ASSERT_TRUE(stored);
  EXPECT_EQ(Caption(stored.get()), L"Sensor 1 Temperature");
  LONG status = 0;
  stored->get_Status(&status);
  EXPECT_EQ(status, 105);
  BSTR face = nullptr;
  stored->GetFontName(&face);
  EXPECT_STREQ(face, L"Tahoma");
  SysFreeString(face);
  // The second control had no stream: a new instance with its start state.
  auto fresh = LabelOf(::GetDlgItem(page, 1011));
  ASSERT_TRUE(fresh);
  EXPECT_EQ(Caption(fresh.get()), L"Label1");
  LONG resize = 0, enter = 0, exit = 0, inits = 0;
  fresh->GetCounts(&resize, &enter, &exit, &inits);
  // A control gets its state either from InitNew or from a stored stream, not from both: the fresh
  // label counts one initialization and the restored one counts none.
  EXPECT_EQ(inits, 1);
  stored->GetCounts(&resize, &enter, &exit, &inits);
  EXPECT_EQ(inits, 0);
  EXPECT_GE(resize, 1);  // placed in its host's client area
  // The control's window fills its host.
  RECT hostClient, controlRect;
  ::GetClientRect(host, &hostClient);
  ::GetClientRect(stored->GetWindow(), &controlRect);
  EXPECT_EQ(controlRect.Width(), hostClient.Width());
  // The control's window is a direct child of the host window, which is the one that carries the
  // dialog's control identifier.
  EXPECT_EQ(::GetParent(stored->GetWindow()), host);

  const platform::ui::Picture picture = platform::ui::RenderWindow(page);
  ASSERT_TRUE(picture.SavePng(PicturePath("stored_label_page.png")));
  // The picture starts at the page's window corner, caption and border included, not at its client
  // area. Both points are therefore taken in screen coordinates and subtracted to find the control
  // inside the picture.
  POINT origin{0, 0};
  ::ClientToScreen(stored->GetWindow(), &origin);
  RECT pageRect;
  ::GetWindowRect(page, &pageRect);
  const int x0 = origin.x - pageRect.left, y0 = origin.y - pageRect.top;
  // The stored back colour behind the caption, the question mark of status 105 in dark blue.
  EXPECT_EQ(picture.Pixel(x0 + hostClient.Width() - 3, y0 + 2), RGB(255, 255, 180));
  // Searches a square of 16 by 16 pixels for a single match instead of fixing one pixel of the
  // icon. The yellow background cannot pass, as its red part is 255 and the limit is below 40.
  bool darkBlue = false;
  for (int y = 2; y < 18; ++y)
    for (int x = 2; x < 18; ++x) {
      const COLORREF c = picture.Pixel(x0 + x, y0 + y);
      if (GetBValue(c) >= 100 && GetRValue(c) < 40 && GetGValue(c) < 40) darkBlue = true;
    }
  EXPECT_TRUE(darkBlue);
  bool caption = false;
  // The recorded draw calls show that the text was drawn by the control's own window, which pixels
  // alone could not tell.
  for (const auto& call : picture.Calls())
    if (call.op == DrawCall::Op::DrawText && call.text == L"Sensor 1 Temperature" && call.window == stored->GetWindow())
      caption = true;
  EXPECT_TRUE(caption);

  // The test's own references must go first, or the labels would outlive the page and the count
  // would not fall. The next check shows that both are still alive, now held by the page alone.
  stored = nullptr;
  fresh = nullptr;
  EXPECT_EQ(alive_(), aliveBefore + 2);
  ::DestroyWindow(page);
  platform::win::PumpPendingMessages();
  EXPECT_EQ(alive_(), aliveBefore);
  // Two more terminations for two controls: the terminate routine ran for both, and not twice for
  // either.
  EXPECT_EQ(terminated_(), terminatedBefore + 2);
}

// Lists two entries that must fail before one that must work, so the last one shows that building
// the page goes on after a failure.
TEST_F(ControlHostTest, BadStreamsAndUnknownClassesLeaveOnlyThatControlOut) {
  // The last four bytes give a length of 0x40, which is 64, and nothing follows them.
  const std::vector<BYTE> broken = {0, 0, 0, 0, 0x93, 0xB2, 0, 0, 0x40, 0, 0, 0};  // length beyond the bytes
  HWND page = CreatePage("  activex 1020 \"" + ClsidText(host_test::kHostTestLabelClsid) + "\" 6 8 150 16\n"
                         "    stream " + std::to_string(broken.size()) + " " + Hex(broken) + "\n"
                         "  activex 1021 \"{0F0E0D0C-0B0A-0908-0706-050403020100}\" 6 28 150 16\n"
                         "  activex 1022 \"" + ClsidText(host_test::kHostTestLabelClsid) + "\" 6 48 150 16\n");
  ASSERT_NE(page, nullptr);
  // A control that fails leaves no host window behind, so looking up its identifier gives null.
  EXPECT_EQ(::GetDlgItem(page, 1020), nullptr);
  EXPECT_EQ(::GetDlgItem(page, 1021), nullptr);
  EXPECT_NE(::GetDlgItem(page, 1022), nullptr);
  EXPECT_TRUE(Logged("(id 1020) cannot load its properties"));
  EXPECT_TRUE(Logged("(id 1021) cannot be created"));
}

// Names the class by ProgID instead of identifier and gives the properties as single text entries
// instead of a stream.
TEST_F(ControlHostTest, PropertyBagTemplateEntriesGoThroughTheReadRoutine) {
  HWND page = CreatePage("  activex 1030 \"" + platform::Narrow(host_test::kHostTestLabelProgId) + "\" 6 8 150 16\n"
                         "    property Caption \"From the bag\"\n"
                         "    property Status \"104\"\n");
  ASSERT_NE(page, nullptr);
  auto label = LabelOf(::GetDlgItem(page, 1030));
  ASSERT_TRUE(label);
  EXPECT_EQ(Caption(label.get()), L"From the bag");
  LONG status = 0;
  label->get_Status(&status);
  // The template holds the text "104"; the control ends up with the number 104.
  EXPECT_EQ(status, 104);
}

TEST_F(ControlHostTest, SaveStoresExtentsAndOnlyChangedProperties) {
  auto label = NewLabel();
  auto persist = label.As<IPersistStreamInit>();
  auto ole = label.As<IOleObject>();
  ASSERT_TRUE(persist && ole);
  // A new control needs InitNew or Load before it is saved; here InitNew sets the defaults that
  // Save compares with.
  ASSERT_EQ(persist->InitNew(), S_OK);
  SIZEL extent{2646, 582};
  ole->SetExtent(DVASPECT_CONTENT, &extent);

  // Saves, decodes the result and returns the property names in stored order, so the comparisons
  // below also fix that order. The raw bytes go to the caller, who loads a second control from
  // them.
  auto saveNames = [&](std::vector<BYTE>* bytes) {
    auto stream = com::CreateMemoryStream();
    // TRUE asks Save to clear the changed mark, which is why IsDirty answers S_FALSE right after
    // the first save.
    EXPECT_EQ(persist->Save(stream.get(), TRUE), S_OK);
    com::GetMemoryStreamBytes(stream.get(), bytes);
    com::MemoryPropertyBag bag;
    EXPECT_EQ(DtmControls::DecodePropertyStream(*bytes, &bag), S_OK);
    return bag.Names();
  };
  std::vector<BYTE> bytes;
  // The font is stored always; everything else is at its default.
  EXPECT_EQ(saveNames(&bytes), (std::vector<std::wstring>{L"_extentx", L"_extenty", L"font"}));
  EXPECT_EQ(persist->IsDirty(), S_FALSE);

  label->put_Caption(const_cast<BSTR>(L"Changed"));
  label->put_Status(102);
  EXPECT_EQ(persist->IsDirty(), S_OK);
  // The two changed properties now appear, and they stand before the font although the font was
  // there first: the order is that of the write routine, not of the changes.
  EXPECT_EQ(saveNames(&bytes), (std::vector<std::wstring>{L"_extentx", L"_extenty", L"caption", L"status", L"font"}));

  // A second control loaded from that stream has the same properties and extent.
  auto copy = NewLabel();
  // Load takes the place of InitNew for this instance.
  ASSERT_EQ(copy.As<IPersistStreamInit>()->Load(com::CreateMemoryStream(bytes).get()), S_OK);
  EXPECT_EQ(Caption(copy.get()), L"Changed");
  LONG status = 0;
  copy->get_Status(&status);
  EXPECT_EQ(status, 102);
  SIZEL seen{};
  copy.As<IOleObject>()->GetExtent(DVASPECT_CONTENT, &seen);
  EXPECT_EQ(seen.cx, 2646);
  EXPECT_EQ(seen.cy, 582);

  // A stream the control refuses to read leaves a failure, not a half-read control.
  auto bad = NewLabel();
  auto badStream = com::CreateMemoryStream({1, 2, 3, 4, 5, 6, 7, 8});
  EXPECT_EQ(bad.As<IPersistStreamInit>()->Load(badStream.get()), STG_E_READFAULT);
}

// A control class without a font: one text property with its default.
class PlainControl : public DtmControls::UserControlObject<IDispatch> {
 public:
  // The null second identifier means that the control has no event interface.
  PlainControl() : UserControlObject(GUID{0x11, 0x22, 0x33, {}}, GUID_NULL) {}
  std::wstring text = L"Text1";

 protected:
  // The default given here must match the one in WriteProperties. A text equal to "Text1" is not
  // stored, so it comes back only through this default; with two different defaults it would
  // change on a save and load.
  void ReadProperties(DtmControls::PropertyBag& bag) override {
    text = bag.ReadProperty(L"Text", DtmControls::Variant::Text(L"Text1")).ToText();
  }
  void WriteProperties(DtmControls::PropertyBag& bag) override {
    bag.WriteProperty(L"Text", DtmControls::Variant::Text(text), DtmControls::Variant::Text(L"Text1"));
  }
};

TEST_F(ControlHostTest, ControlWithOnlyDefaultsSavesOnlyItsExtents) {
  com::ComPtr<IPersistStreamInit> persist;
  // Creates the control straight from its C++ type, so the class needs no registration.
  ASSERT_EQ(DtmControls::CreateUserControl<PlainControl>(uuidof<IPersistStreamInit>(), persist.OutVoid()), S_OK);
  ASSERT_EQ(persist->InitNew(), S_OK);
  auto stream = com::CreateMemoryStream();
  ASSERT_EQ(persist->Save(stream.get(), TRUE), S_OK);
  std::vector<BYTE> bytes;
  com::GetMemoryStreamBytes(stream.get(), &bytes);
  com::MemoryPropertyBag bag;
  ASSERT_EQ(DtmControls::DecodePropertyStream(bytes, &bag), S_OK);
  EXPECT_EQ(bag.Names(), (std::vector<std::wstring>{L"_extentx", L"_extenty"}));
  // It has no event interface: only property notifications connect.
  com::ComPtr<IConnectionPoint> point;
  EXPECT_EQ(persist.As<IConnectionPointContainer>()->FindConnectionPoint(GUID_NULL, point.Out()), CONNECT_E_NOCONNECTION);
}

// A control that embeds a test label restored from its form data.
class OuterControl : public DtmControls::UserControlObject<IDispatch> {
 public:
  OuterControl() : UserControlObject(GUID{0x44, 0x55, 0x66, {}}, GUID_NULL) {}
  // Static because Initialize reads it while the object is being created, before the test has an
  // instance to hand it to. It must be set before CreateUserControl is called.
  static inline std::vector<BYTE> formData;
  // Stays null when the constituent could not be added, as the second half of the test checks.
  DtmControls::Constituent* inner = nullptr;

 protected:
  void Initialize() override {
    inner = AddControlConstituent(L"Inner", host_test::kHostTestLabelProgId, RECT{0, 0, 120, 20}, formData);
  }
};

TEST_F(ControlHostTest, EmbeddedControlIsRestoredFromItsFormData) {
  const auto record = LabelRecordData(L"Inner caption", RGB(0, 128, 0), 106, DtmControls::FontDescription{});
  // Drops the four zero bytes of the dialog record. Form data has framing of its own, which
  // EncodeFormDataStream adds.
  const std::vector<BYTE> stream(record.begin() + 4, record.end());
  OuterControl::formData = DtmControls::EncodeFormDataStream(stream);
  com::ComPtr<IUnknown> outer;
  ASSERT_EQ(DtmControls::CreateUserControl<OuterControl>(uuidof<IUnknown>(), outer.OutVoid()), S_OK);
  // Goes through IDispatch, the interface the control class derives from, and then down to the
  // class itself. The pointer holds no reference; outer is what keeps the object alive.
  auto* control = static_cast<OuterControl*>(static_cast<IDispatch*>(outer.As<IDispatch>().get()));
  ASSERT_NE(control->inner, nullptr);
  com::ComPtr<host_test::IHostTestLabel> label;
  ASSERT_EQ(control->inner->Control()->QueryInterface(uuidof<host_test::IHostTestLabel>(), label.OutVoid()), S_OK);
  EXPECT_EQ(Caption(label.get()), L"Inner caption");
  EXPECT_EQ(::GetParent(control->inner->Window()), control->hWnd());
  // The rectangle passed to AddControlConstituent is in pixels, while the constituent reports its
  // width in twips.
  EXPECT_EQ(control->inner->Width(), 120 * DtmControls::kTwipsPerPixel);
  // The label reference would keep the embedded control alive past its owner, and control would
  // dangle once outer is released, so both are cleared beforehand.
  label = nullptr;
  control = nullptr;
  const LONG alive = alive_();
  outer = nullptr;  // the embedded control goes with its owner
  // Falls by one, not two: the counter belongs to the test library, and the outer control is
  // defined here.
  EXPECT_EQ(alive_(), alive - 1);

  // Form data whose length does not match its stream is not a stream.
  OuterControl::formData[0] ^= 4;
  ASSERT_EQ(DtmControls::CreateUserControl<OuterControl>(uuidof<IUnknown>(), outer.OutVoid()), S_OK);
  control = static_cast<OuterControl*>(static_cast<IDispatch*>(outer.As<IDispatch>().get()));
  // The refused form data costs the outer control its constituent, but not its own creation.
  EXPECT_EQ(control->inner, nullptr);
  EXPECT_EQ(control->Constituents().size(), 0u);
}

TEST_F(ControlHostTest, ReadRoutineFailureIsTheLoadFailure) {
  auto bag = com::MakeObject<com::MemoryPropertyBag>();
  bag->Write(L"status", Variant::I4(107).get());  // no icon of that number: the put fails
  auto label = NewLabel();
  // The error of the failing property put comes out of Load unchanged, not replaced by a general
  // load error.
  EXPECT_EQ(label.As<IPersistPropertyBag>()->Load(bag.get(), nullptr), E_INVALIDARG);
  // Starts at -1 so that the 0 below must come from the getter, which shows that the refused 107
  // was not kept.
  LONG status = -1;
  label->get_Status(&status);
  EXPECT_EQ(status, 0);
}

// Records the identifiers of changed properties in the order they are reported, so a test can
// check both the number and the order of notifications.
class NotifySink : public com::ComObject<DtmControls::IPropertyNotifySink> {
 public:
  HRESULT OnChanged(DISPID id) override {
    changed.push_back(id);
    return S_OK;
  }
  // S_OK permits the change.
  HRESULT OnRequestEdit(DISPID) override { return S_OK; }
  std::vector<DISPID> changed;
};

TEST_F(ControlHostTest, LateBoundMembersAndPropertyChangeNotifications) {
  auto label = NewLabel();
  com::ComPtr<IDispatch> dispatch = label.As<IDispatch>();
  ASSERT_TRUE(dispatch);
  auto points = label.As<IConnectionPointContainer>();
  com::ComPtr<IConnectionPoint> point;
  ASSERT_EQ(points->FindConnectionPoint(uuidof<DtmControls::IPropertyNotifySink>(), point.Out()), S_OK);
  auto sink = com::MakeObject<NotifySink>();
  DWORD cookie = 0;
  // The cookie identifies this connection and is needed again for Unadvise.
  ASSERT_EQ(point->Advise(static_cast<DtmControls::IPropertyNotifySink*>(sink.get()), &cookie), S_OK);

  // Written in capitals on purpose: the lookup by name ignores case.
  const wchar_t* name = L"CAPTION";
  DISPID id = 0;
  ASSERT_EQ(dispatch->GetIDsOfNames(GUID{}, &name, 1, 0, &id), S_OK);
  EXPECT_EQ(id, host_test::kDispidCaption);
  Variant value = Variant::Str(L"By name");
  // A property put by Invoke passes the new value as a named argument with this reserved
  // identifier, hence one argument and one named argument in the next line.
  DISPID putId = DISPID_PROPERTYPUT;
  DISPPARAMS put{value.get(), &putId, 1, 1};
  ASSERT_EQ(dispatch->Invoke(id, GUID{}, 0, DISPATCH_PROPERTYPUT, &put, nullptr, nullptr, nullptr), S_OK);
  EXPECT_EQ(Caption(label.get()), L"By name");
  DISPPARAMS none{nullptr, nullptr, 0, 0};
  Variant got;
  ASSERT_EQ(dispatch->Invoke(id, GUID{}, 0, DISPATCH_PROPERTYGET, &none, got.get(), nullptr, nullptr), S_OK);
  EXPECT_STREQ(got.raw().bstrVal, L"By name");
  label->put_Status(106);
  // The late-bound put and the direct put_Status call both notify, once each and in order of the
  // calls.
  EXPECT_EQ(sink->changed, (std::vector<DISPID>{host_test::kDispidCaption, host_test::kDispidStatus}));

  const wchar_t* unknown = L"NoSuchMember";
  EXPECT_EQ(dispatch->GetIDsOfNames(GUID{}, &unknown, 1, 0, &id), DISP_E_UNKNOWNNAME);
  EXPECT_EQ(dispatch->Invoke(77, GUID{}, 0, DISPATCH_METHOD, &none, nullptr, nullptr, nullptr), DISP_E_MEMBERNOTFOUND);
  EXPECT_EQ(point->Unadvise(cookie), S_OK);
  label->put_Caption(const_cast<BSTR>(L"unheard"));
  // Still two entries: the caption change after Unadvise did not reach the sink.
  EXPECT_EQ(sink->changed.size(), 2u);
  com::ComPtr<IConnectionPoint> none2;
  EXPECT_EQ(points->FindConnectionPoint(GUID{1, 2, 3, {}}, none2.Out()), CONNECT_E_NOCONNECTION);
}

TEST_F(ControlHostTest, EventsReachTheContainerWithByReferenceArguments) {
  HWND page = CreatePage("  activex 1040 \"" + ClsidText(host_test::kHostTestLabelClsid) + "\" 6 8 150 16\n");
  HWND host = ::GetDlgItem(page, 1040);
  ASSERT_NE(host, nullptr);
  std::vector<DISPID> seen;
  // The handler receives the event's identifier and its argument block and may write into that
  // block. It is connected after the page exists, so it sees events from then on.
  ASSERT_EQ(platform::ui::AdviseControlEvents(host, host_test::kHostTestEvents,
                                              [&seen](DISPID id, DISPPARAMS* params) {
                                                seen.push_back(id);
                                                // The container changes the key, as a key filter does.
                                                if (id == 2 && params->cArgs == 1) params->rgvarg[0].iVal = 'B';
                                              }),
            S_OK);
  SHORT after = 0;
  // RaiseKey fires events 1 and 2 in this order. The key goes in as 'a', the handler overwrites it
  // with 'B' in event 2, and the control hands the changed value back through after.
  ASSERT_EQ(LabelOf(host)->RaiseKey('a', &after), S_OK);
  EXPECT_EQ(seen, (std::vector<DISPID>{1, 2}));
  EXPECT_EQ(after, 'B');
}

TEST_F(ControlHostTest, ConstituentsAddRemoveAndTheirExtender) {
  HWND page = CreatePage("  activex 1050 \"" + ClsidText(host_test::kHostTestLabelClsid) + "\" 6 8 240 16\n");
  auto label = LabelOf(::GetDlgItem(page, 1050));
  ASSERT_TRUE(label);
  HWND control = label->GetWindow();
  // Window counts are compared with this starting value, so constituents the control already has
  // do not matter.
  const std::size_t before = platform::ui::ChildWindows(control).size();
  ASSERT_EQ(label->AddBadge(const_cast<BSTR>(L"Badge1")), S_OK);
  EXPECT_EQ(platform::ui::ChildWindows(control).size(), before + 1);
  EXPECT_EQ(label->AddBadge(const_cast<BSTR>(L"badge1")), E_INVALIDARG);  // names ignore case
  // The refused duplicate must not leave a window behind.
  EXPECT_EQ(platform::ui::ChildWindows(control).size(), before + 1);

  VARIANT_BOOL visible = VARIANT_FALSE;
  LONG width = 0;
  ASSERT_EQ(label->GetExtender(const_cast<BSTR>(L"Badge1"), &visible, &width), S_OK);
  EXPECT_EQ(visible, VARIANT_TRUE);
  // The badge is 56 pixels wide, and the extender reports widths in twips.
  EXPECT_EQ(width, 56 * DtmControls::kTwipsPerPixel);
  ASSERT_EQ(label->SetExtender(const_cast<BSTR>(L"Badge1"), VARIANT_FALSE, 900), S_OK);
  label->GetExtender(const_cast<BSTR>(L"Badge1"), &visible, &width);
  EXPECT_EQ(visible, VARIANT_FALSE);
  EXPECT_EQ(width, 900);
  // A negative width is refused with an error rather than cut to zero.
  EXPECT_EQ(label->SetExtender(const_cast<BSTR>(L"Badge1"), VARIANT_TRUE, -15), E_INVALIDARG);

  // The status icon is sized by the control's Resize: 16 pixels of a 26-pixel-high control.
  ASSERT_EQ(label->GetExtender(const_cast<BSTR>(L"StatusIcon"), &visible, &width), S_OK);
  EXPECT_EQ(width, 16 * DtmControls::kTwipsPerPixel);

  // Removing also ignores case. The second removal below fails because the name is gone by then.
  ASSERT_EQ(label->RemoveBadge(const_cast<BSTR>(L"BADGE1")), S_OK);
  EXPECT_EQ(platform::ui::ChildWindows(control).size(), before);
  EXPECT_EQ(label->RemoveBadge(const_cast<BSTR>(L"Badge1")), E_INVALIDARG);
}

TEST_F(ControlHostTest, ResizeAndFocusRunTheSiteRoutines) {
  HWND page = CreatePage("  activex 1060 \"" + ClsidText(host_test::kHostTestLabelClsid) + "\" 6 8 150 16\n"
                         "  edit 1061 \"\" 6 40 60 12\n");
  HWND host = ::GetDlgItem(page, 1060);
  auto label = LabelOf(host);
  ASSERT_TRUE(label);
  LONG resize0 = 0, enter = 0, exit = 0, inits = 0;
  label->GetCounts(&resize0, &enter, &exit, &inits);
  ::MoveWindow(host, 9, 12, 300, 10, TRUE);
  LONG resize1 = 0;
  label->GetCounts(&resize1, &enter, &exit, &inits);
  // Compared with "greater than", not with an exact number, since one move may run the resize
  // routine more than once.
  EXPECT_GT(resize1, resize0);
  VARIANT_BOOL visible;
  LONG width = 0;
  label->GetExtender(const_cast<BSTR>(L"StatusIcon"), &visible, &width);
  EXPECT_EQ(width, 10 * DtmControls::kTwipsPerPixel);  // as high as the control

  // Focus into the control, on to one of its constituents (still inside),
  // then out to the page's edit field.
  ASSERT_EQ(label->AddBadge(const_cast<BSTR>(L"Badge")), S_OK);
  HWND badge = nullptr;
  // Badge windows are found by control identifier; the one just added has 100.
  for (HWND child : platform::ui::ChildWindows(label->GetWindow()))
    if (::GetDlgCtrlID(child) == 100) badge = child;
  ASSERT_NE(badge, nullptr);
  ::SetFocus(label->GetWindow());
  ::SetFocus(badge);
  label->GetCounts(&resize1, &enter, &exit, &inits);
  // Moving the focus from the control's window to its badge stays inside the control, so it adds
  // neither an exit nor a second enter.
  EXPECT_EQ(enter, 1);
  EXPECT_EQ(exit, 0);
  ::SetFocus(::GetDlgItem(page, 1061));
  label->GetCounts(&resize1, &enter, &exit, &inits);
  EXPECT_EQ(enter, 1);
  EXPECT_EQ(exit, 1);
  // Straight onto the constituent from outside is entering the control too.
  ::SetFocus(badge);
  label->GetCounts(&resize1, &enter, &exit, &inits);
  EXPECT_EQ(enter, 2);
}

// A minimal container site that supplies one ambient property, the font. Other property requests
// get DISP_E_MEMBERNOTFOUND, and the site calls a label might make are answered with plain success
// or refusal.
class FontSite : public com::ComObject<IOleClientSite, IDispatch> {
 public:
  HRESULT SaveObject() override { return S_OK; }
  HRESULT GetMoniker(DWORD, DWORD, IMoniker**) override { return E_NOTIMPL; }
  HRESULT GetContainer(IOleContainer**) override { return E_NOINTERFACE; }
  HRESULT ShowObject() override { return S_OK; }
  HRESULT OnShowWindow(BOOL) override { return S_OK; }
  HRESULT RequestNewObjectLayout() override { return E_NOTIMPL; }
  HRESULT GetTypeInfoCount(UINT* count) override {
    *count = 0;
    return S_OK;
  }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT GetIDsOfNames(REFIID, const wchar_t**, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS*, VARIANT* result, EXCEPINFO*, UINT*) override {
    // The identifier alone decides the answer; the call flags and arguments are ignored.
    if (id != DtmControls::DISPID_AMBIENT_FONT) return DISP_E_MEMBERNOTFOUND;
    DtmControls::FontDescription font;
    font.name = L"Verdana";
    *result = Variant::Unknown(DtmControls::MakeStdFont(font).get()).Detach();
    return S_OK;
  }
};

TEST_F(ControlHostTest, AmbientFontComesFromTheContainerOrTheStandardFont) {
  auto plain = NewLabel();
  // Without a site there is no ambient font to ask for, so the new label takes the standard one.
  plain.As<IPersistStreamInit>()->InitNew();
  BSTR face = nullptr;
  plain->GetFontName(&face);
  EXPECT_STREQ(face, L"MS Sans Serif");
  SysFreeString(face);

  auto sited = NewLabel();
  auto site = com::MakeObject<FontSite>();
  // The site must be set before InitNew, so that the container can be asked for its font while the
  // label sets up its new state.
  sited.As<IOleObject>()->SetClientSite(static_cast<IOleClientSite*>(site.get()));
  sited.As<IPersistStreamInit>()->InitNew();
  sited->GetFontName(&face);
  EXPECT_STREQ(face, L"Verdana");
  SysFreeString(face);
  // Ends the link between label and site before the two local references are released.
  sited.As<IOleObject>()->SetClientSite(nullptr);
}

TEST_F(ControlHostTest, WindowSystemMovesAWindowUnderAnotherParent) {
  // A page without entries, so the child found in it later can only have come from the other page.
  HWND first = CreatePage("");
  HWND second = CreatePage("  static 1 \"x\" 0 0 10 10\n");
  HWND child = ::GetDlgItem(second, 1);
  ASSERT_NE(child, nullptr);
  // SetParent returns the former parent on success and null on refusal.
  EXPECT_EQ(::SetParent(child, first), second);
  EXPECT_EQ(::GetParent(child), first);
  // Lookup by identifier follows the new parent at once, and the old page no longer finds the
  // window.
  EXPECT_EQ(::GetDlgItem(first, 1), child);
  EXPECT_EQ(::GetDlgItem(second, 1), nullptr);
  // Not under itself or its own child.
  EXPECT_EQ(::SetParent(first, child), nullptr);
  // The refused call left the page where it was, with no parent.
  EXPECT_EQ(::GetParent(first), nullptr);
  ::DestroyWindow(first);
  // The child dies with the page it was moved to, although the other page created it.
  EXPECT_FALSE(::IsWindow(child));
}

}  // namespace
