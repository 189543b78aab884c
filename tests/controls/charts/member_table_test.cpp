// The members of a control's fixed-order default interface and its by-name
// members are written twice: once as the interface's slots and once in the
// class's member table that late-bound callers use. Every class of the
// control library is made through the library's server; for each fixed-order
// default interface it answers, every slot's member is found by name with the
// access the slot has, and every by-name member of the class is a slot of
// it. The interfaces are read from their declarations, so that a member added
// to one side only shows here.
#include <gtest/gtest.h>

#include <fstream>
#include <cwctype>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "controls/charts/GaugeControls.h"
#include "controls/library/ControlClasses.h"
#include "frame/core/Registration.h"
#include "platform/com/classreg.h"
#include "platform/log.h"
#include "tests/platform/registry/registry_fixture.h"

namespace {

enum class Access { Get, Put, PutRef, Call };

struct Slot {
  Access access;
  std::wstring name;  // the member's name, "get_", "put_" or "putref_" taken off
};

struct Declared {
  std::string name;
  std::optional<GUID> iid;
  std::vector<Slot> slots;  // in slot order, those of the base first
};

// The interfaces declared in a header: "struct NAME : BASE {" up to "};",
// with the "kIID{...}" and every "virtual HRESULT member(".
std::map<std::string, Declared> ReadInterfaces(const std::string& path) {
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  const std::string source = text.str();
  std::map<std::string, Declared> declared;
  const std::regex head(R"(struct\s+(\w+)\s*:\s*(\w+)\s*\{)");
  const std::regex member(R"(virtual\s+HRESULT\s+(\w+)\s*\()");
  const std::regex iid(
      R"(kIID\{\s*0x([0-9A-Fa-f]+),\s*0x([0-9A-Fa-f]+),\s*0x([0-9A-Fa-f]+),\s*\{((?:\s*0x[0-9A-Fa-f]+,?){8})\s*\}\s*\})");
  for (auto it = std::sregex_iterator(source.begin(), source.end(), head); it != std::sregex_iterator(); ++it) {
    const std::size_t bodyStart = static_cast<std::size_t>(it->position(0) + it->length(0));
    const std::size_t bodyEnd = source.find("\n};", bodyStart);
    const std::string body = source.substr(bodyStart, bodyEnd - bodyStart);
    Declared d;
    d.name = (*it)[1];
    if (auto base = declared.find((*it)[2]); base != declared.end()) d.slots = base->second.slots;
    std::smatch id;
    if (std::regex_search(body, id, iid)) {
      GUID g{};
      g.Data1 = static_cast<unsigned long>(std::stoul(id[1], nullptr, 16));
      g.Data2 = static_cast<unsigned short>(std::stoul(id[2], nullptr, 16));
      g.Data3 = static_cast<unsigned short>(std::stoul(id[3], nullptr, 16));
      const std::string bytes = id[4];
      const std::regex hex(R"(0x([0-9A-Fa-f]+))");
      int k = 0;
      for (auto b = std::sregex_iterator(bytes.begin(), bytes.end(), hex); b != std::sregex_iterator() && k < 8; ++b)
        g.Data4[k++] = static_cast<unsigned char>(std::stoul((*b)[1], nullptr, 16));
      d.iid = g;
    }
    for (auto m = std::sregex_iterator(body.begin(), body.end(), member); m != std::sregex_iterator(); ++m) {
      std::string name = (*m)[1];
      Access access = Access::Call;
      for (const auto& [prefix, kind] : {std::pair{std::string("putref_"), Access::PutRef},
                                         std::pair{std::string("put_"), Access::Put},
                                         std::pair{std::string("get_"), Access::Get}}) {
        if (name.rfind(prefix, 0) == 0) {
          access = kind;
          name = name.substr(prefix.size());
          break;
        }
      }
      d.slots.push_back(Slot{access, platform::Widen(name)});
    }
    declared[d.name] = d;
  }
  return declared;
}

// The fixed-order default interfaces: the declared interfaces whose name
// starts with "_" (the convention for a class's default interface).
std::vector<Declared> DefaultInterfaces() {
  std::vector<Declared> defaults;
  for (const char* header : {"/interfaces/DtmGaugeControl.h", "/interfaces/DtmControls.h"}) {
    for (auto& [name, d] : ReadInterfaces(std::string(DTM_SOURCE_DIR) + header))
      if (name.rfind('_', 0) == 0 && d.iid) defaults.push_back(d);
  }
  return defaults;
}

// The by-name members of the classes whose table this test can read, by class name.
std::map<std::wstring, std::vector<std::wstring>> KnownTables() {
  auto names = [](const auto& table) {
    std::vector<std::wstring> out;
    for (const auto& m : table.Members()) out.push_back(m.name);
    return out;
  };
  return {{L"DTMDataGuageControl", names(controls::DTMDataGuageControl::Table())},
          {L"DTMDataAngularGuage", names(controls::DTMDataAngularGuage::Table())}};
}

bool SameName(const std::wstring& a, const std::wstring& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::towlower(a[i]) != std::towlower(b[i])) return false;
  return true;
}

class MemberTableTest : public registry_test::RegistryFixture {};

TEST_F(MemberTableTest, EveryDefaultInterfaceSlotIsFoundByNameAndEveryNameIsASlot) {
  const std::vector<Declared> defaults = DefaultInterfaces();
  // The two gauges' default interfaces are read from their declarations.
  ASSERT_EQ(defaults.size(), 2u);
  for (const Declared& d : defaults) ASSERT_FALSE(d.slots.empty()) << d.name;
  for (const auto& result : frame::RegisterLibraries({L"DTMControlsVarnP"}))
    ASSERT_EQ(result.status, frame::LibraryStatus::Registered);
  const auto tables = KnownTables();
  std::set<std::wstring> withDefault;
  for (const DtmControls::ControlClassId& cls : DtmControls::kControlClassIds) {
    const std::string what = platform::Narrow(cls.name);
    com::ComPtr<IDispatch> object;
    if (CoCreateInstance(cls.clsid, nullptr, CLSCTX_INPROC_SERVER, uuidof<IDispatch>(), object.OutVoid()) != S_OK)
      continue;  // a class the library does not build
    for (const Declared& d : defaults) {
      com::ComPtr<IUnknown> answered;
      if (object->QueryInterface(*d.iid, answered.OutVoid()) != S_OK) continue;
      withDefault.insert(cls.name);
      // Each slot's member by name, with the access the slot gives.
      for (const Slot& slot : d.slots) {
        const wchar_t* names[] = {slot.name.c_str()};
        DISPID id = DISPID_UNKNOWN;
        EXPECT_EQ(object->GetIDsOfNames(GUID_NULL, names, 1, 0, &id), S_OK)
            << what << " lacks " << platform::Narrow(slot.name) << " by name";
        if (slot.access != Access::Get || id == DISPID_UNKNOWN) continue;
        com::Variant result;
        DISPPARAMS none{};
        EXPECT_NE(object->Invoke(id, GUID_NULL, 0, DISPATCH_PROPERTYGET, &none, result.get(), nullptr, nullptr),
                  DISP_E_MEMBERNOTFOUND)
            << what << " has no get of " << platform::Narrow(slot.name) << " by name";
      }
      // Each by-name member is one of the interface's slots.
      const auto table = tables.find(cls.name);
      ASSERT_NE(table, tables.end()) << what << " answers " << d.name << ": its member table belongs here";
      for (const std::wstring& name : table->second) {
        bool found = false;
        for (const Slot& slot : d.slots) found = found || SameName(slot.name, name);
        EXPECT_TRUE(found) << what << ": " << platform::Narrow(name) << " is by name only, not on " << d.name;
      }
    }
  }
  EXPECT_TRUE(withDefault.count(L"DTMDataGuageControl") && withDefault.count(L"DTMDataAngularGuage"));
  frame::UnregisterLibraries({L"DTMControlsVarnP"});
}

}  // namespace
