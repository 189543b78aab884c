// Fuzzes loading every control class of the library from a hostile property
// bag and from a hostile property stream, and the round trip after it; a
// chart is then placed on a page and given the values it was loaded with as
// the page framework gives it its items' values.
//
// Input: byte 0 picks the control class, byte 1 the form (even: a property
// bag, odd: a property stream), the rest is the bag's entries or the stream.
// Bag entries: a byte picking the name (one of the names the class reads, or
// now and then one it does not), a byte picking the value's type, then the
// value's bytes (a text: a length byte and that many UTF-16 code units).
//
// Whether or not the control accepts what it is given, what it holds then
// must save in both forms, and every value must survive
// bag -> stream -> bag and stream -> bag -> stream unchanged: the control
// saved to a bag and to a stream gives the same entries, a control loaded
// from either saves them again, bit for bit. A load that fails part way
// leaves the control between its start state and the stored one (the status
// icon keeps a mode it refused, its start state is no state a load gives
// it): then only the saving in both forms is checked.
//
// A chart (gauge, trend, multi-trend, wave form) is then placed on a page at
// its design size, bound without a DTM object and given each value of its
// bag (or decoded stream) in turn as an update of the items it subscribes
// (the multi-trend: as its line's value; the wave form: as its bounds, and
// all of them as its samples), then painted. An update draws the chart at
// most once, so an input costs in proportion to its entries: one that runs
// past the time-out per input is a finding.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "controls/charts/GaugeControls.h"
#include "controls/common/PropertyStream.h"
#include "controls/common/StdFont.h"
#include "controls/display/DisplayControlClasses.h"
#include "controls/display/LaunchControlClasses.h"
#include "controls/entry/EntryControlClasses.h"
#include "fuzz/fuzz_support.h"
#include "platform/log.h"
#include "platform/win/message.h"

namespace {

[[noreturn]] void Fail(const std::string& what, const std::string& text = {}) {
  fuzz::Finding("control bag harness", what, text);
}

std::string HresultText(HRESULT hr) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(hr));
  return text;
}

struct ControlClass {
  std::string name;
  HRESULT (*create)(REFIID riid, void** object);
  // The names the class reads when it loads (letter case as it asks).
  std::vector<std::wstring> names;
  bool chart = false;
};

// A container's bag that answers every read with "none" and keeps the
// names asked for.
class AskedNames : public com::ComObject<IPropertyBag> {
 public:
  HRESULT Read(const wchar_t* name, VARIANT*, IErrorLog*) override {
    if (seen_.insert(name).second) names.emplace_back(name);
    return E_INVALIDARG;
  }
  HRESULT Write(const wchar_t*, const VARIANT*) override { return S_OK; }
  std::vector<std::wstring> names;

 private:
  std::set<std::wstring> seen_;
};

com::ComPtr<IUnknown> Create(const ControlClass& c) {
  com::ComPtr<IUnknown> control;
  if (FAILED(c.create(uuidof<IUnknown>(), control.OutVoid())) || !control) Fail("cannot create " + c.name);
  return control;
}

template <class Interface>
com::ComPtr<Interface> As(IUnknown* control) {
  com::ComPtr<Interface> out;
  if (FAILED(control->QueryInterface(uuidof<Interface>(), out.OutVoid()))) Fail("a control without a persistence interface");
  return out;
}

std::vector<ControlClass>& Classes() {
  static std::vector<ControlClass> classes;
  return classes;
}

void FindClasses() {
  // The charts come last, so that the seeds of the other classes keep picking theirs.
  for (auto creators : {controls::EntryControlCreators(), controls::DisplayControlCreators(),
                        controls::LaunchControlCreators(), controls::ChartControlCreators()}) {
    const bool charts = creators.data() == controls::ChartControlCreators().data();
    for (const auto& creator : creators) {
      ControlClass c{platform::Narrow(creator.name), creator.create, {}, charts};
      auto control = Create(c);
      auto asked = com::MakeObject<AskedNames>();
      As<IPersistPropertyBag>(control.get())->Load(asked.get(), nullptr);
      c.names = asked->names;
      Classes().push_back(std::move(c));
    }
  }
  platform::win::PumpPendingMessages();
}

class Input {
 public:
  Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool More() const { return at_ < size_; }
  std::uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
  std::uint64_t Bits(int bytes) {
    std::uint64_t v = 0;
    for (int i = 0; i < bytes; ++i) v |= static_cast<std::uint64_t>(Byte()) << (8 * i);
    return v;
  }
  // UTF-16 code units as text, the way the stream reads them back: a pair
  // of surrogates is one character.
  std::wstring Text() {
    const std::size_t units = Byte();
    std::wstring text;
    for (std::size_t i = 0; i < units; ++i) {
      const auto unit = static_cast<wchar_t>(Bits(2));
      if (!text.empty() && unit >= 0xDC00 && unit <= 0xDFFF && text.back() >= 0xD800 && text.back() <= 0xDBFF) {
        text.back() = static_cast<wchar_t>(0x10000 + ((text.back() - 0xD800) << 10) + (unit - 0xDC00));
      } else {
        text.push_back(unit);
      }
    }
    return text;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

com::Variant Typed(VARTYPE vt, std::uint64_t bits) {
  VARIANT raw{};
  raw.vt = vt;
  raw.ullVal = bits;
  return com::Variant(raw);
}

// One value of any type a container's bag may hand a control.
com::Variant HostileValue(Input& in) {
  switch (in.Byte() % 20) {
    case 0: return com::Variant();
    case 1: return com::Variant::Null();
    case 2: return com::Variant::I1(static_cast<signed char>(in.Byte()));
    case 3: return com::Variant::UI1(in.Byte());
    case 4: return com::Variant::I2(static_cast<SHORT>(in.Bits(2)));
    case 5: return com::Variant::UI2(static_cast<USHORT>(in.Bits(2)));
    case 6: return com::Variant::I4(static_cast<LONG>(in.Bits(4)));
    case 7: return com::Variant::UI4(static_cast<ULONG>(in.Bits(4)));
    case 8: return Typed(VT_INT, in.Bits(4));
    case 9: return Typed(VT_UINT, in.Bits(4));
    case 10: return Typed(VT_ERROR, in.Bits(4));
    case 11: return Typed(VT_R4, in.Bits(4));
    case 12: return Typed(VT_R8, in.Bits(8));
    case 13: return Typed(VT_DATE, in.Bits(8));
    case 14: return Typed(VT_CY, in.Bits(8));
    case 15: return com::Variant::I8(static_cast<LONGLONG>(in.Bits(8)));
    case 16: return com::Variant::UI8(in.Bits(8));
    case 17: return com::Variant::Bool((in.Byte() & 1) != 0);
    case 18: {
      DtmControls::FontDescription font;
      font.name.clear();
      // Face names are stored as single-byte text of up to 255 characters.
      for (wchar_t ch : in.Text()) font.name.push_back(static_cast<wchar_t>(static_cast<std::uint32_t>(ch) % 255 + 1));
      font.weight = static_cast<std::int16_t>(in.Bits(2));
      font.style = in.Byte();
      font.charset = static_cast<std::int16_t>(in.Bits(2));
      font.sizeTenThousandths = static_cast<std::int32_t>(in.Bits(4));
      auto object = DtmControls::MakeStdFont(font);
      return com::Variant::Unknown(object.get());
    }
    default: return com::Variant::Str(in.Text());
  }
}

std::vector<BYTE> SavedStream(IUnknown* control, const char* when) {
  auto stream = com::CreateMemoryStream();
  const HRESULT hr = As<IPersistStreamInit>(control)->Save(stream.get(), TRUE);
  if (FAILED(hr)) Fail(std::string("the stream save fails ") + when, HresultText(hr));
  std::vector<BYTE> bytes;
  if (FAILED(com::GetMemoryStreamBytes(stream.get(), &bytes))) Fail("the saved stream cannot be read");
  return bytes;
}

com::ComPtr<com::MemoryPropertyBag> SavedBag(IUnknown* control, const char* when) {
  auto bag = com::MakeObject<com::MemoryPropertyBag>();
  const HRESULT hr = As<IPersistPropertyBag>(control)->Save(bag.get(), TRUE, TRUE);
  if (FAILED(hr)) Fail(std::string("the bag save fails ") + when, HresultText(hr));
  return bag;
}

// The entries of a bag as text, for a finding.
std::string Describe(const com::MemoryPropertyBag& bag) {
  std::string text;
  for (const std::wstring& name : bag.Names()) {
    const com::Variant value = *bag.Get(name);
    text += platform::Narrow(name) + " (type " + std::to_string(value.vt()) + ")";
    com::Variant shown(value);
    if (SUCCEEDED(shown.ChangeType(VT_BSTR))) text += " = " + platform::Narrow(com::BstrToWString(shown.raw().bstrVal));
    text += "\n";
  }
  return text;
}

// What `control` holds saves in both forms, the same in each; after a load
// that succeeded, it also survives both round trips.
void CheckRoundTrips(const ControlClass& c, IUnknown* control, bool loaded) {
  const auto bag = SavedBag(control, "after a hostile load");
  const auto stream = SavedStream(control, "after a hostile load");
  std::string difference;
  auto decoded = com::MakeObject<com::MemoryPropertyBag>();
  if (FAILED(DtmControls::DecodePropertyStream(stream, decoded.get(), &difference)))
    Fail(c.name + ": a saved stream is refused", difference);
  if (!DtmControls::SameStoredBag(*bag, *decoded, &difference))
    Fail(c.name + ": the bag and the stream saved differ in " + difference, Describe(*bag) + "--\n" + Describe(*decoded));
  if (!loaded) return;

  // stream -> bag
  auto fromStream = Create(c);
  HRESULT hr = As<IPersistStreamInit>(fromStream.get())->Load(com::CreateMemoryStream(stream).get());
  if (FAILED(hr)) Fail(c.name + ": a saved stream does not load", HresultText(hr));
  const auto bagAgain = SavedBag(fromStream.get(), "after loading a saved stream");
  if (!DtmControls::SameStoredBag(*bag, *bagAgain, &difference))
    Fail(c.name + ": bag -> stream -> bag changes " + difference, Describe(*bag) + "--\n" + Describe(*bagAgain));

  // bag -> stream
  auto fromBag = Create(c);
  hr = As<IPersistPropertyBag>(fromBag.get())->Load(bagAgain.get(), nullptr);
  if (FAILED(hr)) Fail(c.name + ": a saved bag does not load", HresultText(hr));
  const auto streamAgain = SavedStream(fromBag.get(), "after loading a saved bag");
  if (streamAgain != stream) {
    auto again = com::MakeObject<com::MemoryPropertyBag>();
    DtmControls::DecodePropertyStream(streamAgain, again.get());
    Fail(c.name + ": stream -> bag -> stream changes the stream", Describe(*bagAgain) + "--\n" + Describe(*again));
  }
}

// The page window the charts are placed on. It lives as long as the
// process: the window system's records of the thread end before the
// destructors of statics would run.
CWnd& Page() {
  static CWnd* page = [] {
    auto* made = new CWnd;
    made->CreateEx(0, L"FuzzPage", L"", WS_VISIBLE, RECT{0, 0, 760, 520}, nullptr, 0);
    return made;
  }();
  return *page;
}

// The values of a bag, in its order.
std::vector<com::Variant> ValuesOf(const com::MemoryPropertyBag& bag) {
  std::vector<com::Variant> values;
  for (const std::wstring& name : bag.Names()) values.push_back(*bag.Get(name));
  return values;
}

// The item names a subscription control lists (none when it lists none).
std::vector<std::wstring> SubscribedNames(IDtmDataSubscriptionControl* control) {
  std::vector<std::wstring> names;
  SAFEARRAY* items = nullptr;
  if (FAILED(control->get_SubscriptionItems(&items)) || items == nullptr) return names;
  LONG lower = 0, upper = -1;
  SafeArrayGetLBound(items, 1, &lower);
  SafeArrayGetUBound(items, 1, &upper);
  for (LONG i = lower; i <= upper; ++i) {
    BSTR name = nullptr;
    if (SUCCEEDED(SafeArrayGetElement(items, &i, &name))) names.push_back(com::Bstr::Attach(name).str());
  }
  SafeArrayDestroy(items);
  return names;
}

// A one-dimensional array of the values (as VARIANTs).
SAFEARRAY* ArrayOf(const std::vector<com::Variant>& values) {
  SAFEARRAYBOUND bound{static_cast<ULONG>(values.size()), 0};
  SAFEARRAY* array = SafeArrayCreate(VT_VARIANT, 1, &bound);
  for (LONG i = 0; array != nullptr && i < static_cast<LONG>(values.size()); ++i) {
    com::Variant copy = values[static_cast<std::size_t>(i)];
    SafeArrayPutElement(array, &i, copy.get());
  }
  return array;
}

// The chart placed on the page, bound and given the values as the page
// framework gives it its items' values; whatever it is given, it returns.
void UpdateChart(IUnknown* control, const std::vector<com::Variant>& values) {
  RECT place{8, 8, 748, 508};
  As<IOleObject>(control)->DoVerb(OLEIVERB_SHOW, nullptr, nullptr, 0, Page().m_hWnd, &place);
  if (auto bound = com::ComPtr<IUnknown>(control).As<IDtmControl>()) bound->Init(nullptr);
  if (auto subscriber = com::ComPtr<IUnknown>(control).As<IDtmDataSubscriptionControl>()) {
    std::vector<std::wstring> names = SubscribedNames(subscriber.get());
    if (names.empty()) names.emplace_back();
    for (std::size_t i = 0; i < values.size(); ++i) {
      com::Variant value = values[i];
      subscriber->UpdateSubscriptionValues(com::Bstr(names[i % names.size()]).get(), value.raw());
    }
  }
  if (auto trend = com::ComPtr<IUnknown>(control).As<IDtmTrendControl>()) {
    for (const com::Variant& v : values) {
      com::Variant value = v;
      trend->put_ItemValue(value.raw());
    }
  }
  if (auto wave = com::ComPtr<IUnknown>(control).As<IDtmWaveFormControl>()) {
    for (std::size_t i = 0; i + 1 < values.size(); i += 2) {
      com::Variant lower = values[i], upper = values[i + 1];
      wave->SetXLowerValue(lower.raw());
      wave->SetXUpperValue(upper.raw());
    }
    SAFEARRAY* xs = ArrayOf(values);
    SAFEARRAY* ys = ArrayOf(values);
    wave->SetXAxisValues(&xs);
    wave->SetYAxisValues(&ys);
    wave->DrawChart();
    if (xs) SafeArrayDestroy(xs);
    if (ys) SafeArrayDestroy(ys);
  }
  platform::win::PumpPendingMessages();
  As<IOleObject>(control)->Close(OLECLOSE_NOSAVE);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::SilenceLogging();
  FindClasses();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const ControlClass& c = Classes()[data[0] % Classes().size()];
  const bool asStream = (data[1] & 1) != 0;
  {
    auto control = Create(c);
    HRESULT loaded = S_OK;
    std::vector<com::Variant> values;
    if (asStream) {
      const std::vector<BYTE> bytes(data + 2, data + size);
      loaded = As<IPersistStreamInit>(control.get())->Load(com::CreateMemoryStream(bytes).get());
      auto decoded = com::MakeObject<com::MemoryPropertyBag>();
      if (c.chart && SUCCEEDED(DtmControls::DecodePropertyStream(DtmControls::UnwrapPropertyStream(bytes), decoded.get())))
        values = ValuesOf(*decoded);
    } else {
      Input in(data + 2, size - 2);
      auto bag = com::MakeObject<com::MemoryPropertyBag>();
      while (in.More()) {
        const std::uint8_t pick = in.Byte();
        // Mostly a name the class reads; now and then one it does not.
        const std::wstring name = pick < 240 && !c.names.empty() ? c.names[pick % c.names.size()]
                                                                 : L"unread_" + std::to_wstring(pick);
        com::Variant value = HostileValue(in);
        bag->Write(name.c_str(), value.get());
        if (c.chart) values.push_back(value);
      }
      loaded = As<IPersistPropertyBag>(control.get())->Load(bag.get(), nullptr);
    }
    CheckRoundTrips(c, control.get(), SUCCEEDED(loaded));
    if (c.chart) UpdateChart(control.get(), values);
  }
  platform::win::PumpPendingMessages();
  return 0;
}
