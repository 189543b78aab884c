// The member table: members by name (any case), inheritance with overrides,
// and the late-bound calls answered from it.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "controls/common/MemberTable.h"

namespace {

using DtmControls::MemberTable;
using DtmControls::RuntimeError;
using DtmControls::Variant;

// Plain state behind the inherited members, with start values that differ from what the tests
// write, so a put that does nothing is noticed.
struct BaseThing {
  std::wstring name = L"first";
  bool enabled = true;
};

// Derives from BaseThing so that the accessors of the base table, which take a BaseThing&, can
// work on it after Inherit.
struct Thing : BaseThing {
  LONG width = 10;
  // Filled only by the overriding Enable setter; an entry here proves that the override ran and
  // not the base's setter, as both change the same flag.
  std::vector<std::wstring> calls;
};

// Built once on first use and shared by all objects. The table holds no object state: each
// accessor receives the object it works on as an argument.
const MemberTable<BaseThing>& BaseTable() {
  static const MemberTable<BaseThing> table =
      MemberTable<BaseThing>()
          .Property(L"IDtmControl_Name", [](BaseThing& t) { return Variant::Text(t.name); },
                    [](BaseThing& t, const Variant& v) { t.name = v.ToText(); })
          .Property(L"IDtmControl_Enable", [](BaseThing& t) { return Variant::Boolean(t.enabled); },
                    [](BaseThing& t, const Variant& v) { t.enabled = v.ToBool(); });
  return table;
}

// Inherit comes first so that the later Property with the same name, whatever its case, finds the
// base's entry and replaces it. Width is given an empty setter, which makes it read-only, and the
// identifier DISPID_VALUE, which marks it as the default member.
const MemberTable<Thing>& ThingTable() {
  static const MemberTable<Thing> table =
      MemberTable<Thing>()
          .Inherit(BaseTable())
          // Overrides the base's member: Enable also records the call.
          .Property(L"idtmcontrol_enable", [](Thing& t) { return Variant::Boolean(t.enabled); },
                    [](Thing& t, const Variant& v) {
                      // The conversion runs before anything is changed. If it raises, the flag
                      // keeps its value and no call is recorded.
                      t.enabled = v.ToBool();
                      t.calls.push_back(L"enable");
                    })
          .Property(L"Width", [](Thing& t) { return Variant::Long(t.width); }, {}, DISPID_VALUE)
          // Clamps its by-reference argument and answers the old width.
          .Method(L"Clamp", [](Thing& t, std::vector<Variant>& args) {
            // The table passes on whatever arguments came in, so the method checks their number
            // itself before it touches args[0].
            if (args.size() != 1) throw RuntimeError(DtmControls::kErrInvalidProcedureCall);
            const LONG old = t.width;
            // Only the upper end is limited: 40000 becomes 32767, while a negative width would
            // pass as it is.
            t.width = std::min<LONG>(args[0].ToLong(), 32767);
            // Writing into the argument list is how a by-reference argument is returned; Invoke
            // carries the new value on to the caller's variable.
            args[0] = Variant::Long(t.width);
            return Variant::Long(old);
          });
  return table;
}

// Runs the action and returns the number of the run-time error it raised, or 0 if it raised none.
// Exceptions of other types pass through and fail the test.
long ErrorOf(auto&& action) {
  try {
    action();
  } catch (const RuntimeError& e) {
    return e.number();
  }
  return 0;
}

// Covers the direct calls Get, Put and Call, which report failures by raising a RuntimeError. Both
// an unknown name and a put to a member without a setter give 438.
TEST(MemberTableTest, MembersByNameInAnyCaseWithInheritedAndOverriddenOnes) {
  Thing thing;
  const auto& table = ThingTable();
  table.Put(thing, L"IDTMCONTROL_NAME", Variant::Text(L"PV"));
  EXPECT_EQ(thing.name, L"PV");
  EXPECT_EQ(table.Get(thing, L"idtmcontrol_name").ToText(), L"PV");

  table.Put(thing, L"IDtmControl_Enable", Variant::Text(L"False"));
  EXPECT_FALSE(thing.enabled);
  // Exactly one entry: the override ran once, and the base's setter was not used in its place.
  EXPECT_EQ(thing.calls, std::vector<std::wstring>{L"enable"});
  // The override kept the inherited member's identifier and its place.
  EXPECT_EQ(table.Find(L"IDtmControl_Enable")->id, BaseTable().Find(L"IDtmControl_Enable")->id);
  // Name is entry 0 and Enable entry 1 in the base table. The override stays at 1 but shows its
  // own lower-case spelling, while Width and Clamp follow behind.
  EXPECT_EQ(table.Members()[1].name, L"idtmcontrol_enable");

  EXPECT_EQ(ErrorOf([&] { table.Get(thing, L"NoSuchMember"); }), 438);
  EXPECT_EQ(ErrorOf([&] { table.Put(thing, L"Width", Variant::Long(3)); }), 438);
  EXPECT_EQ(ErrorOf([&] { table.Put(thing, L"IDtmControl_Enable", Variant::Text(L"maybe")); }), 13);

  std::vector<Variant> args{Variant::Long(40000)};
  // The start width 10 comes back as the result, and the clamped value appears in args.
  EXPECT_EQ(table.Call(thing, L"clamp", args).ToLong(), 10);
  EXPECT_EQ(args[0].ToLong(), 32767);
}

TEST(MemberTableTest, IdentifiersOfNamesAreUniqueAndUnknownNamesAreReported) {
  const auto& table = ThingTable();
  const wchar_t* names[] = {L"width"};
  // A start value that no lookup here returns, so the checks below can tell that the identifier
  // was really written.
  DISPID id = 99;
  EXPECT_EQ(table.GetIDsOfNames(names, 1, &id), S_OK);
  EXPECT_EQ(id, DISPID_VALUE);

  const wchar_t* unknown[] = {L"Height"};
  EXPECT_EQ(table.GetIDsOfNames(unknown, 1, &id), DISP_E_UNKNOWNNAME);
  // The output is set on failure too; otherwise it would still hold DISPID_VALUE from the lookup
  // before and could be taken for Width.
  EXPECT_EQ(id, DISPID_UNKNOWN);

  std::vector<DISPID> ids;
  for (const auto& m : table.Members()) {
    // Compares each member with those already seen, across inherited, overriding and own members.
    // Two members with one identifier would make Invoke ambiguous.
    for (DISPID seen : ids) EXPECT_NE(seen, m.id) << std::string(m.name.begin(), m.name.end());
    ids.push_back(m.id);
  }
}

// The result of Find is dereferenced at once, so the name must be in the table.
DISPID IdOf(const wchar_t* name) { return ThingTable().Find(name)->id; }

// The same members through Invoke, where failures come back as HRESULTs instead of exceptions. The
// steps build on each other: the width is still 10 when Clamp is called, and the put and call
// blocks are used again for the failing calls.
TEST(MemberTableTest, LateBoundGetPutAndMethodCalls) {
  Thing thing;
  const auto& table = ThingTable();

  // Property get.
  com::Variant result;
  DISPPARAMS noArgs{nullptr, nullptr, 0, 0};
  ASSERT_EQ(table.Invoke(thing, DISPID_VALUE, DISPATCH_PROPERTYGET, &noArgs, result.get(), nullptr, nullptr), S_OK);
  EXPECT_EQ(result.vt(), VT_I4);
  EXPECT_EQ(result.raw().lVal, 10);

  // Property put: one argument named DISPID_PROPERTYPUT.
  com::Variant name = com::Variant::Str(L"TT101");
  // Automation marks the new value of a property put by this special name; it is what sets the
  // value apart from an index argument.
  DISPID named = DISPID_PROPERTYPUT;
  DISPPARAMS put{name.get(), &named, 1, 1};
  ASSERT_EQ(table.Invoke(thing, IdOf(L"IDtmControl_Name"), DISPATCH_PROPERTYPUT, &put, nullptr, nullptr, nullptr),
            S_OK);
  EXPECT_EQ(thing.name, L"TT101");
  // The same value without the name: the put cannot find its new value and refuses, although one
  // argument is there.
  DISPPARAMS unnamedPut{name.get(), nullptr, 1, 0};
  EXPECT_EQ(table.Invoke(thing, IdOf(L"IDtmControl_Name"), DISPATCH_PROPERTYPUT, &unnamedPut, nullptr, nullptr,
                         nullptr),
            DISP_E_PARAMNOTFOUND);
  // Width has no setter. Through Put that is error 438, here it is the matching HRESULT.
  EXPECT_EQ(table.Invoke(thing, DISPID_VALUE, DISPATCH_PROPERTYPUT, &put, nullptr, nullptr, nullptr),
            DISP_E_MEMBERNOTFOUND);

  // Method with a by-reference argument: the change is written back.
  LONG value = 40000;
  VARIANT arg;
  VariantInit(&arg);
  // The variant carries the address of value instead of a copy, so the clamped number can reach
  // the local variable: 40000 goes in and 32767 is there after the call.
  arg.vt = VT_BYREF | VT_I4;
  arg.byref = &value;
  DISPPARAMS call{&arg, nullptr, 1, 0};
  ASSERT_EQ(table.Invoke(thing, IdOf(L"Clamp"), DISPATCH_METHOD, &call, result.Out(), nullptr, nullptr), S_OK);
  EXPECT_EQ(value, 32767);
  EXPECT_EQ(result.raw().lVal, 10);

  // A property get called with arguments, and an unknown identifier.
  EXPECT_EQ(table.Invoke(thing, DISPID_VALUE, DISPATCH_PROPERTYGET, &call, nullptr, nullptr, nullptr),
            DISP_E_BADPARAMCOUNT);
  EXPECT_EQ(table.Invoke(thing, 4711, DISPATCH_METHOD, &noArgs, nullptr, nullptr, nullptr), DISP_E_MEMBERNOTFOUND);
}

// A RuntimeError must not leave Invoke as a C++ exception, since a late-bound caller could not
// catch it. It becomes DISP_E_EXCEPTION, with the details in the EXCEPINFO if the caller passed
// one.
TEST(MemberTableTest, LateBoundRuntimeErrorsComeBackAsExceptions) {
  Thing thing;
  com::Variant text = com::Variant::Str(L"maybe");
  DISPID named = DISPID_PROPERTYPUT;
  DISPPARAMS put{text.get(), &named, 1, 1};
  EXCEPINFO info{};
  EXPECT_EQ(ThingTable().Invoke(thing, IdOf(L"IDtmControl_Enable"), DISPATCH_PROPERTYPUT, &put, nullptr, &info,
                                nullptr),
            DISP_E_EXCEPTION);
  // The run-time number sits in the low word: 13 is 0x0D, which gives 0x800A000D.
  EXPECT_EQ(info.scode, MakeHresult(0x800A000Du));
  EXPECT_EQ(com::BstrToWString(info.bstrDescription), L"Type mismatch");
  // The description belongs to the caller of Invoke, who has to free it.
  SysFreeString(info.bstrDescription);
  // The text could not be converted, so the setter ended before its assignment.
  EXPECT_TRUE(thing.enabled);

  // Without exception information the failure still shows.
  DISPPARAMS noArgs{nullptr, nullptr, 0, 0};
  // Clamp raises because it gets no argument. The null EXCEPINFO must be tolerated, and the return
  // value alone has to report the failure.
  EXPECT_EQ(ThingTable().Invoke(thing, IdOf(L"Clamp"), DISPATCH_METHOD, &noArgs, nullptr, nullptr, nullptr),
            DISP_E_EXCEPTION);
}

}  // namespace
