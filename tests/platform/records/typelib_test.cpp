/*
 * Checks the loader for text-form type libraries and the objects it yields: records described
 * field by field, and interfaces whose methods can be called from their description. A test writes
 * a library into its own temporary directory, loads it with LoadTypeLib and asks it for an
 * IRecordInfo or ITypeInfo. The record tests apply that description to the C++ struct Sample, so
 * the struct and the library text must agree on field order and types. The last test passes
 * VARIANT arguments through ITypeInfo::Invoke to a real object and follows who owns what comes
 * back.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "platform/com/dispatch.h"
#include "platform/com/recordinfo.h"
#include "platform/com/safearray.h"
#include "platform/log.h"
#include "tests/platform/records/counted_object.h"

namespace {

namespace fs = std::filesystem;

using records_test::Counted;
using records_test::Refs;

// The C++ form of the "Sample" record below: natural alignment, fields in order.
struct Sample {
  // With 8-byte pointers and a 24-byte VARIANT the offsets are 0, 8, 16, 40, 48 and 56, and the
  // size is 64. Six bytes of padding follow this field so that the pointer after it is aligned.
  SHORT small;
  BSTR text;
  VARIANT any;
  LONG pair[2];
  IUnknown* ref;
  double real;
};

// The same identifier as record Sample in the text below. The last two groups of the text, 4444
// and 555555555555, are the eight array bytes in order.
constexpr GUID kSampleGuid{0x11111111, 0x2222, 0x3333, {0x44, 0x44, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55}};

// The accepted forms of the format in one text: comments on their own line and after a statement,
// a blank line, and identifiers with and without braces. A change to the fields of Sample has to
// be made in the struct as well.
const char kLibrary[] =
    "# a test library\n"
    "typelib 1\n"
    "library TestLib {A1B2C3D4-0001-0002-0003-000000000004} 2.3\n"
    "\n"
    "record Sample 11111111-2222-3333-4444-555555555555   # unbraced GUID\n"
    "  I2 small\n"
    "  BSTR text\n"
    "  VARIANT any\n"
    "  I4 pair[2]\n"
    "  UNKNOWN ref\n"
    "  R8 real\n"
    "end\n"
    "record Tiny {11111111-2222-3333-4444-555555555556}\n"
    "  UI1 b\n"
    "end\n";

// Gives a test a directory of its own, named after the process and the test, so that tests running
// at the same time do not overwrite each other's files. It is removed with its content afterwards.
class TypeLibTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("records_test_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::wstring Write(const std::string& name, const std::string& content) {
    fs::path p = dir_ / name;
    // Binary mode keeps the bytes as given, including a NUL. The temporary stream closes at the
    // end of this statement, so the file is complete before its path is returned.
    std::ofstream(p, std::ios::binary) << content;
    return platform::Widen(p.string());
  }

  // Returns null when loading fails, as ASSERT cannot be used in a function with a result; callers
  // check the pointer themselves. The library pointer is released on return, so the record
  // description has to stay usable without it.
  com::ComPtr<IRecordInfo> LoadSample() {
    com::ComPtr<ITypeLib> lib;
    // The temporary path string lives until the end of the full expression, which keeps the c_str
    // pointer valid during the call.
    EXPECT_EQ(LoadTypeLib(Write("ok.tlb", kLibrary).c_str(), lib.Out()), S_OK);
    com::ComPtr<IRecordInfo> info;
    if (lib) {
      EXPECT_EQ(lib->GetRecordInfoByName(L"Sample", info.Out()), S_OK);
    }
    return info;
  }

  fs::path dir_;
};

TEST_F(TypeLibTest, MissingFileFailsToLoad) {
  ITypeLib* lib = reinterpret_cast<ITypeLib*>(this);  // must be reset to null
  EXPECT_EQ(LoadTypeLib((platform::Widen((dir_ / "absent.tlb").string())).c_str(), &lib), TYPE_E_CANTLOADLIBRARY);
  EXPECT_EQ(lib, nullptr);
  // A null path is a bad argument, told apart from a path that names no file.
  EXPECT_EQ(LoadTypeLib(nullptr, &lib), E_INVALIDARG);
}

TEST_F(TypeLibTest, MalformedFilesFailToLoad) {
  // A valid beginning, so that a case fails because of what is appended to it. It starts with the
  // ten characters of "typelib 1" and its line break; substr(10) cuts them off to get a second
  // library statement alone.
  const std::string head = "typelib 1\nlibrary L {A1B2C3D4-0001-0002-0003-000000000004} 1.0\n";
  const std::string rec = "record R {11111111-2222-3333-4444-555555555555}\n";
  const std::string iface = "interface I {11111111-2222-3333-4444-555555555557}\n";
  // The text is a std::string so that the binary case can begin with a NUL byte and still keep its
  // full length.
  const struct {
    const char* what;
    std::string text;
  } cases[] = {
      {"empty", ""},
      {"comments only", "# nothing\n"},
      {"no header", "library L {A1B2C3D4-0001-0002-0003-000000000004} 1.0\n"},
      {"future format", "typelib 2\n"},
      {"no library", "typelib 1\n"},
      {"record before library", "typelib 1\n" + rec + "BSTR a\nend\n"},
      {"bad library GUID", "typelib 1\nlibrary L {not-a-guid} 1.0\n"},
      {"bad version", "typelib 1\nlibrary L {A1B2C3D4-0001-0002-0003-000000000004} one\n"},
      {"two libraries", head + head.substr(10)},
      {"bad record GUID", head + "record R 1234\nBSTR a\nend\n"},
      {"unknown type", head + rec + "STRING a\nend\n"},
      {"unclosed record", head + rec + "BSTR a\n"},
      {"record without fields", head + rec + "end\n"},
      {"duplicate field", head + rec + "BSTR a\nI4 a\nend\n"},
      {"zero array", head + rec + "I4 a[0]\nend\n"},
      {"huge array", head + rec + "I4 a[999999999]\nend\n"},
      {"bad field name", head + rec + "I4 9a\nend\n"},
      {"extra words", head + rec + "I4 a b\nend\n"},
      {"duplicate record", head + rec + "I4 a\nend\n" + rec + "I4 a\nend\n"},
      {"unknown statement", head + "module M {11111111-2222-3333-4444-555555555555}\nend\n"},
      {"record over the size limit", head + rec + [] {
         std::string fields;
         // 4096 VARIANTs of 24 bytes make 98,304 bytes per field, and 11 such fields make
         // 1,081,344.
         for (int i = 0; i < 11; ++i) fields += "VARIANT v" + std::to_string(i) + "[4096]\n";
         return fields + "end\n";
       }()},
      // 43,691 fields of 98,304 bytes add up to just over 4 GiB: a 32-bit sum wraps to a small size.
      {"record size past 32 bits", head + rec + [] {
         std::string fields;
         // The exact sum is 4,295,000,064, which is 32,768 more than 2^32. Kept in 32 bits it
         // would look like a record of 32,768 bytes and slip under a size limit.
         for (int i = 0; i < 43691; ++i) fields += "VARIANT x" + std::to_string(i) + "[4096]\n";
         return fields + "end\n";
       }()},
      {"method without parentheses", head + iface + "Go\nend\n"},
      {"text after a method", head + iface + "Go() x\nend\n"},
      {"retval before another parameter", head + iface + "Go(retval BSTR a, BSTR b)\nend\n"},
      {"parameter without a name", head + iface + "Go(BSTR)\nend\n"},
      {"unknown parameter type", head + iface + "Go(IMissing a)\nend\n"},
      {"duplicate method", head + iface + "Go()\nGo()\nend\n"},
      {"duplicate parameter", head + iface + "Go(BSTR a, I4 a)\nend\n"},
      {"unclosed interface", head + iface + "Go()\n"},
      {"record and interface of one name", head + "record I {11111111-2222-3333-4444-555555555556}\nI4 a\nend\n" + iface + "end\n"},
      {"binary", std::string("\x00\x01\x02typelib 1", 12)},
      // A library that would be good but for its size: the file is refused past 1 MiB.
      {"over the file size limit", head + "#" + std::string(1u << 20, 'x') + "\n"},
  };
  for (const auto& c : cases) {
    com::ComPtr<ITypeLib> lib;
    // The cases share one file name, so a pass replaces the file of the pass before and the loader
    // must read it anew. A file that exists but is malformed gives this code, unlike a missing
    // one.
    EXPECT_EQ(LoadTypeLib(Write("bad.tlb", c.text).c_str(), lib.Out()), TYPE_E_INVDATAREAD) << c.what;
    EXPECT_FALSE(lib) << c.what;
  }
}

TEST_F(TypeLibTest, LibraryAnswersItsRecordsByNameAndGuid) {
  com::ComPtr<ITypeLib> lib;
  ASSERT_EQ(LoadTypeLib(Write("ok.tlb", kLibrary).c_str(), lib.Out()), S_OK);
  GUID guid;
  ASSERT_EQ(lib->GetLibraryGuid(&guid), S_OK);
  EXPECT_EQ(com::FormatGuid(guid), L"{A1B2C3D4-0001-0002-0003-000000000004}");
  WORD major = 0, minor = 0;
  ASSERT_EQ(lib->GetVersion(&major, &minor), S_OK);
  EXPECT_EQ(major, 2);
  EXPECT_EQ(minor, 3);
  com::Bstr name;
  ASSERT_EQ(lib->GetLibraryName(name.Out()), S_OK);
  EXPECT_EQ(name.str(), L"TestLib");

  // Three ways to the same record: by name, by identifier, and through its ITypeInfo. They are
  // compared with IsMatchingType because the calls need not return the same object.
  com::ComPtr<IRecordInfo> byName, byGuid, viaTypeInfo;
  ASSERT_EQ(lib->GetRecordInfoByName(L"Sample", byName.Out()), S_OK);
  ASSERT_EQ(lib->GetRecordInfoOfGuid(kSampleGuid, byGuid.Out()), S_OK);
  com::ComPtr<ITypeInfo> typeInfo;
  ASSERT_EQ(lib->GetTypeInfoOfGuid(kSampleGuid, typeInfo.Out()), S_OK);
  // Starts as a different kind, so the check below fails if the call leaves it unset.
  TYPEKIND kind = TKIND_ENUM;
  EXPECT_EQ(typeInfo->GetTypeKind(&kind), S_OK);
  EXPECT_EQ(kind, TKIND_RECORD);
  ASSERT_EQ(GetRecordInfoFromTypeInfo(typeInfo.get(), viaTypeInfo.Out()), S_OK);
  EXPECT_TRUE(byName->IsMatchingType(byGuid.get()));
  EXPECT_TRUE(byName->IsMatchingType(viaTypeInfo.get()));
  ASSERT_EQ(byName->GetName(name.Out()), S_OK);
  EXPECT_EQ(name.str(), L"Sample");

  com::ComPtr<IRecordInfo> tiny;
  ASSERT_EQ(lib->GetRecordInfoByName(L"Tiny", tiny.Out()), S_OK);
  EXPECT_FALSE(byName->IsMatchingType(tiny.get()));

  com::ComPtr<IRecordInfo> none;
  EXPECT_EQ(lib->GetRecordInfoByName(L"sample", none.Out()), TYPE_E_ELEMENTNOTFOUND);  // case-sensitive
  EXPECT_EQ(lib->GetRecordInfoOfGuid(GUID_NULL, none.Out()), TYPE_E_ELEMENTNOTFOUND);
  com::ComPtr<ITypeInfo> noType;
  EXPECT_EQ(lib->GetTypeInfoOfGuid(GUID_NULL, noType.Out()), TYPE_E_ELEMENTNOTFOUND);
  EXPECT_FALSE(none);
}

TEST_F(TypeLibTest, LayoutFollowsFieldOrderWithNaturalAlignment) {
  auto info = LoadSample();
  ASSERT_TRUE(info);
  ULONG size = 0;
  ASSERT_EQ(info->GetSize(&size), S_OK);
  EXPECT_EQ(size, sizeof(Sample));

  const struct {
    const wchar_t* name;
    VARTYPE vt;
    std::size_t offset;
    ULONG count;
  } fields[] = {
      {L"small", VT_I2, offsetof(Sample, small), 1}, {L"text", VT_BSTR, offsetof(Sample, text), 1},
      {L"any", VT_VARIANT, offsetof(Sample, any), 1}, {L"pair", VT_I4, offsetof(Sample, pair), 2},
      {L"ref", VT_UNKNOWN, offsetof(Sample, ref), 1}, {L"real", VT_R8, offsetof(Sample, real), 1},
  };
  ULONG count = 0;
  // A null array asks for the number of fields alone; the second call then fills an array of that
  // size.
  ASSERT_EQ(info->GetFieldNames(&count, nullptr), S_OK);
  // Has to stop the test on a mismatch, because both names and fields are indexed up to count
  // below.
  ASSERT_EQ(count, std::size(fields));
  BSTR names[std::size(fields)] = {};
  ASSERT_EQ(info->GetFieldNames(&count, names), S_OK);
  for (ULONG i = 0; i < count; ++i) {
    // The names are handed over to the caller, and Attach makes this Bstr free the one it takes.
    com::Bstr owned = com::Bstr::Attach(names[i]);
    EXPECT_EQ(owned.str(), fields[i].name);
    VARTYPE vt = 0;
    ULONG offset = 0, n = 0;
    // The last output is the number of elements: 1 for a plain field, 2 for pair.
    ASSERT_EQ(info->GetFieldLayout(fields[i].name, &vt, &offset, &n), S_OK);
    EXPECT_EQ(vt, fields[i].vt) << i;
    EXPECT_EQ(offset, fields[i].offset) << i;
    EXPECT_EQ(n, fields[i].count) << i;
  }
  EXPECT_EQ(info->GetFieldLayout(L"missing", nullptr, nullptr, nullptr), DISP_E_UNKNOWNNAME);
}

TEST_F(TypeLibTest, CopyAndClearOwnTheirFields) {
  auto info = LoadSample();
  ASSERT_TRUE(info);
  auto object = com::MakeObject<Counted>();

  Sample a{};
  a.small = -5;
  a.text = SysAllocString(L"text");
  // Detach gives the string to the record; otherwise the temporary Variant would free it at the
  // end of this line.
  a.any = com::Variant::Str(L"in a variant").Detach();
  a.pair[0] = 1;
  a.pair[1] = 2;
  a.ref = object.get();
  // Storing a raw pointer does not count as a reference, so the record's own one is added by hand.
  // RecordClear gives it back later.
  a.ref->AddRef();
  a.real = 2.5;
  EXPECT_EQ(Refs(object.get()), 2u);

  // The target must start zeroed, because RecordCopy first frees what the target holds and would
  // take leftover bytes for pointers.
  Sample b{};
  ASSERT_EQ(info->RecordCopy(&a, &b), S_OK);
  EXPECT_EQ(b.small, -5);
  EXPECT_NE(b.text, a.text);
  EXPECT_EQ(com::BstrToWString(b.text), L"text");
  ASSERT_EQ(b.any.vt, VT_BSTR);
  EXPECT_NE(b.any.bstrVal, a.any.bstrVal);
  EXPECT_EQ(com::BstrToWString(b.any.bstrVal), L"in a variant");
  EXPECT_EQ(b.pair[1], 2);
  EXPECT_EQ(b.ref, object.get());
  EXPECT_EQ(b.real, 2.5);
  // One reference each for the test, a and b.
  EXPECT_EQ(Refs(object.get()), 3u);

  // Copying over a filled record frees what it held first (no leak under the sanitizer).
  ASSERT_EQ(info->RecordCopy(&a, &b), S_OK);
  // Still 3: the reference b already held is released and a new one is taken.
  EXPECT_EQ(Refs(object.get()), 3u);

  ASSERT_EQ(info->RecordClear(&a), S_OK);
  EXPECT_EQ(a.text, nullptr);
  EXPECT_EQ(a.any.vt, VT_EMPTY);
  EXPECT_EQ(a.ref, nullptr);
  // Plain numbers are zeroed along with the owned fields, so a cleared record can be filled or
  // copied into again.
  EXPECT_EQ(a.small, 0);
  EXPECT_EQ(Refs(object.get()), 2u);
  EXPECT_EQ(com::BstrToWString(b.text), L"text");  // the copy is independent

  // Copying into this record at once relies on RecordCreate returning it zeroed, as for b above.
  void* created = info->RecordCreate();
  ASSERT_NE(created, nullptr);
  ASSERT_EQ(info->RecordCopy(&b, created), S_OK);
  // Frees the fields as well as the memory. The count goes from 3 to 2 here and to 1 once b is
  // cleared.
  EXPECT_EQ(info->RecordDestroy(created), S_OK);
  EXPECT_EQ(info->RecordClear(&b), S_OK);
  EXPECT_EQ(Refs(object.get()), 1u);
}

TEST_F(TypeLibTest, FieldsReadAndWrittenThroughVariants) {
  auto info = LoadSample();
  ASSERT_TRUE(info);
  Sample s{};
  ASSERT_EQ(info->PutField(&s, L"small", com::Variant::I4(300).get()), S_OK);  // converted to I2
  EXPECT_EQ(s.small, 300);
  // 70000 is above 32767, the largest I2. The conversion fails before the field is touched.
  EXPECT_EQ(info->PutField(&s, L"small", com::Variant::I4(70000).get()), DISP_E_OVERFLOW);
  EXPECT_EQ(s.small, 300);  // unchanged after a failed conversion
  ASSERT_EQ(info->PutField(&s, L"text", com::Variant::Str(L"abc").get()), S_OK);
  ASSERT_EQ(info->PutField(&s, L"text", com::Variant::I4(12).get()), S_OK);  // replaces and converts
  EXPECT_EQ(com::BstrToWString(s.text), L"12");
  // A VARIANT field takes the value with its own type: it is still VT_R8 when read back below.
  ASSERT_EQ(info->PutField(&s, L"any", com::Variant::R8(1.25).get()), S_OK);
  EXPECT_EQ(info->PutField(&s, L"nope", com::Variant::R8(1.25).get()), DISP_E_UNKNOWNNAME);
  s.pair[0] = 7;
  s.pair[1] = -8;

  com::Variant v;
  ASSERT_EQ(info->GetField(&s, L"text", v.get()), S_OK);
  ASSERT_EQ(v.vt(), VT_BSTR);
  EXPECT_NE(v.raw().bstrVal, s.text);
  EXPECT_EQ(com::BstrToWString(v.raw().bstrVal), L"12");
  ASSERT_EQ(info->GetField(&s, L"any", v.get()), S_OK);
  ASSERT_EQ(v.vt(), VT_R8);
  EXPECT_EQ(v.raw().dblVal, 1.25);
  ASSERT_EQ(info->GetField(&s, L"small", v.get()), S_OK);
  ASSERT_EQ(v.vt(), VT_I2);
  EXPECT_EQ(v.raw().iVal, 300);
  ASSERT_EQ(info->GetField(&s, L"pair", v.get()), S_OK);
  // A field with more than one element comes back as an array, here two LONGs, which v then owns.
  ASSERT_EQ(v.vt(), VT_ARRAY | VT_I4);
  ASSERT_EQ(v.raw().parray->rgsabound[0].cElements, 2u);
  EXPECT_EQ(static_cast<LONG*>(v.raw().parray->pvData)[1], -8);
  // The struct has no destructor, so the string put into it has to be freed through the
  // description.
  info->RecordClear(&s);
}

TEST_F(TypeLibTest, ArraysOfRecordsCopyDeeply) {
  auto info = LoadSample();
  ASSERT_TRUE(info);
  const ULONG before = Refs(info.get());
  // Two elements starting at index 10, so 10 and 11 are valid and 12 is the first index past the
  // end.
  SAFEARRAYBOUND bound{2, 10};
  SAFEARRAY* array = SafeArrayCreateEx(VT_RECORD, 1, &bound, info.get());
  ASSERT_NE(array, nullptr);
  EXPECT_EQ(Refs(info.get()), before + 1);  // the array keeps the description
  EXPECT_EQ(SafeArrayGetElemsize(array), sizeof(Sample));
  com::ComPtr<IRecordInfo> fromArray;
  ASSERT_EQ(SafeArrayGetRecordInfo(array, fromArray.Out()), S_OK);
  EXPECT_EQ(fromArray.get(), info.get());
  // Drops the reference that SafeArrayGetRecordInfo added; otherwise the counts below would be one
  // too high.
  fromArray.Reset();

  Sample in{};
  in.text = SysAllocString(L"first");
  in.any = com::Variant::Str(L"value").Detach();
  in.small = 4;
  LONG i = 11;
  ASSERT_EQ(SafeArrayPutElement(array, &i, &in), S_OK);
  info->RecordClear(&in);  // the array holds its own copy
  // Clearing reset the whole record, so this one carries a text and an empty VARIANT. The element
  // read back below has VT_EMPTY in any, which shows that the old record was replaced and not
  // merged.
  in.text = SysAllocString(L"again");
  ASSERT_EQ(SafeArrayPutElement(array, &i, &in), S_OK);  // replaces the record (old fields freed)
  info->RecordClear(&in);
  LONG bad = 12;
  EXPECT_EQ(SafeArrayPutElement(array, &bad, &in), DISP_E_BADINDEX);

  Sample out{};
  ASSERT_EQ(SafeArrayGetElement(array, &i, &out), S_OK);
  EXPECT_EQ(com::BstrToWString(out.text), L"again");
  EXPECT_EQ(out.any.vt, VT_EMPTY);
  auto* stored = static_cast<Sample*>(array->pvData);
  // Index 11 minus the lower bound 10 is position 1 in the raw data.
  EXPECT_NE(out.text, stored[1].text);
  EXPECT_EQ(stored[0].text, nullptr);  // the untouched element is zeroed
  info->RecordClear(&out);

  SAFEARRAY* copy = nullptr;
  ASSERT_EQ(SafeArrayCopy(array, &copy), S_OK);
  auto* copied = static_cast<Sample*>(copy->pvData);
  EXPECT_NE(copied[1].text, stored[1].text);
  EXPECT_EQ(com::BstrToWString(copied[1].text), L"again");
  // The array and its copy hold one reference each to the description.
  EXPECT_EQ(Refs(info.get()), before + 2);

  EXPECT_EQ(SafeArrayDestroy(array), S_OK);  // RecordClear on every element (no leak under the sanitizer)
  // The source array is gone by now, so this text must belong to the copy.
  EXPECT_EQ(com::BstrToWString(copied[1].text), L"again");
  EXPECT_EQ(SafeArrayDestroy(copy), S_OK);
  EXPECT_EQ(Refs(info.get()), before);
}

// An interface described in a test library and called late-bound through its
// type information.
struct ISample : IDispatch {
  // The same identifier as in the library text below; the test uses it to look up the type
  // information.
  static constexpr GUID kIID{0x5A3B1C00, 0x0001, 0x0002, {0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A}};
  // The trailing numbers are the slots in the table of virtual functions: IUnknown takes 0 to 2
  // and IDispatch 3 to 6. The methods must stand in the same order as in the library text, or a
  // described call would reach the wrong one.
  virtual HRESULT Join(BSTR text, LONG number, VARIANT_BOOL flag, VARIANT any, BSTR* joined) = 0;  // 7
  virtual HRESULT Split(BSTR text, BSTR* first, SAFEARRAY** parts, ULONG* count) = 0;              // 8
  virtual HRESULT Echo(IUnknown* value, IUnknown** same) = 0;                                      // 9
  virtual HRESULT Fail(INT code) = 0;                                                              // 10
};

// Methods get the identifiers 1 to 4 in the order written here. An out or retval parameter is a
// pointer in the C++ signature, and the retval one is delivered through Invoke's result instead of
// an argument.
const char kInterfaceLibrary[] =
    "typelib 1\n"
    "library CallLib {A1B2C3D4-0001-0002-0003-000000000005} 1.0\n"
    "interface ISample {5A3B1C00-0001-0002-0304-05060708090A}\n"
    "  Join(BSTR text, I4 number, BOOL flag, VARIANT any, retval BSTR joined)\n"
    "  Split(BSTR text, out BSTR first, out SAFEARRAY parts, retval UI4 count)\n"
    "  Echo(UNKNOWN value, retval UNKNOWN same)\n"
    "  Fail(INT code)\n"
    "end\n";

// The object's own IDispatch methods refuse to work, so a call that succeeds must have reached the
// method through the type information and not through SampleObject::Invoke.
class SampleObject : public com::ComObject<ISample> {
 public:
  HRESULT GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT GetIDsOfNames(REFIID, const wchar_t**, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override { return E_NOTIMPL; }

  HRESULT Join(BSTR text, LONG number, VARIANT_BOOL flag, VARIANT any, BSTR* joined) override {
    VARIANT asText;
    // VariantChangeType frees the old content of its target, so the target has to be a valid empty
    // VARIANT first.
    VariantInit(&asText);
    VariantChangeType(&asText, &any, 0, VT_BSTR);
    std::wstring all = com::BstrToWString(text) + L"/" + std::to_wstring(number) + L"/" +
                       (flag == VARIANT_TRUE ? L"yes" : L"no") + L"/" + com::BstrToWString(asText.bstrVal);
    // Frees the converted text once it has been copied into the result. The parameters stay the
    // caller's and are not freed here.
    VariantClear(&asText);
    *joined = com::AllocBstr(all);
    return S_OK;
  }
  // For "abc" it gives the first letter "a", an array of three strings left null, and the count 3.
  HRESULT Split(BSTR text, BSTR* first, SAFEARRAY** parts, ULONG* count) override {
    const std::wstring all = com::BstrToWString(text);
    *first = com::AllocBstr(all.substr(0, 1));
    *parts = SafeArrayCreateVector(VT_BSTR, 0, static_cast<ULONG>(all.size()));
    *count = static_cast<ULONG>(all.size());
    // A success code other than S_OK; the test expects Invoke to deliver the outputs and report
    // S_OK.
    return S_FALSE;
  }
  HRESULT Echo(IUnknown* value, IUnknown** same) override {
    // A returned interface pointer carries its own reference, which the receiver releases.
    if (value) value->AddRef();
    *same = value;
    return S_OK;
  }
  // The code is merged into the low bits: 7 gives 0x80040007.
  HRESULT Fail(INT code) override { return MakeHresult(0x80040000u | static_cast<unsigned>(code)); }
};

// Sets the type alone; the caller has to fill in the matching value before use. The values it
// fills in are borrowed from other variables, so these VARIANTs are not cleared afterwards.
VARIANT Arg(VARTYPE vt) {
  VARIANT v;
  VariantInit(&v);
  v.vt = vt;
  return v;
}

TEST_F(TypeLibTest, InterfaceTypesCallMethodsByTheirDescription) {
  com::ComPtr<ITypeLib> lib;
  ASSERT_EQ(LoadTypeLib(Write("calls.tlb", kInterfaceLibrary).c_str(), lib.Out()), S_OK);
  com::ComPtr<ITypeInfo> info;
  ASSERT_EQ(lib->GetTypeInfoOfGuid(ISample::kIID, info.Out()), S_OK);
  TYPEKIND kind = TKIND_RECORD;
  ASSERT_EQ(info->GetTypeKind(&kind), S_OK);
  EXPECT_EQ(kind, TKIND_DISPATCH);
  auto object = com::MakeObject<SampleObject>();
  ISample* sample = object.get();

  // The first name is the method and the next one its parameter, matched without regard to case,
  // unlike record names. Split is the second method, hence 2; parts is parameter 2 counted from 0,
  // after text and first.
  const wchar_t* names[] = {L"split", L"PARTS"};
  DISPID ids[2] = {0, 0};
  ASSERT_EQ(info->GetIDsOfNames(names, 2, ids), S_OK);
  EXPECT_EQ(ids[0], 2);
  EXPECT_EQ(ids[1], 2);

  // Join: arguments in reverse order, each converted to its parameter's type.
  com::Bstr text(L"abc");
  com::Bstr number(L"42");
  // The last parameter comes first: join[0] is any and join[3] is text. The number is passed as
  // the string "42" and has to become an I4 before the call.
  VARIANT join[4] = {Arg(VT_R8), Arg(VT_BOOL), Arg(VT_BSTR), Arg(VT_BSTR)};
  join[0].dblVal = 2.5;
  join[1].boolVal = VARIANT_TRUE;
  join[2].bstrVal = number.get();
  join[3].bstrVal = text.get();
  DISPPARAMS joinParams{join, nullptr, 4, 0};
  VARIANT result;
  VariantInit(&result);
  ASSERT_EQ(info->Invoke(sample, 1, DISPATCH_METHOD, &joinParams, &result, nullptr, nullptr), S_OK);
  ASSERT_EQ(result.vt, VT_BSTR);
  // The R8 in the VARIANT parameter arrives unconverted, and Join itself turns it into "2.5".
  EXPECT_EQ(com::BstrToWString(result.bstrVal), L"abc/42/yes/2.5");
  VariantClear(&result);

  // Split: a by-reference BSTR, an array into a by-reference VARIANT, the count as
  // the result; the old content of the BSTR is freed. S_FALSE is a success.
  BSTR first = SysAllocString(L"old");
  VARIANT parts;
  VariantInit(&parts);
  // Three arguments for four parameters, since the retval count has none. In reverse order they
  // are parts, first and text.
  VARIANT split[3] = {Arg(VT_BYREF | VT_VARIANT), Arg(VT_BYREF | VT_BSTR), Arg(VT_BSTR)};
  split[0].pvarVal = &parts;
  split[1].byref = &first;
  split[2].bstrVal = text.get();
  DISPPARAMS splitParams{split, nullptr, 3, 0};
  ASSERT_EQ(info->Invoke(sample, 2, DISPATCH_METHOD, &splitParams, &result, nullptr, nullptr), S_OK);
  EXPECT_EQ(com::BstrToWString(first), L"a");
  ASSERT_EQ(parts.vt, VT_ARRAY | VT_BSTR);
  EXPECT_EQ(parts.parray->rgsabound[0].cElements, 3u);
  EXPECT_EQ(result.vt, VT_UI4);
  EXPECT_EQ(result.ulVal, 3u);
  // The new string belongs to the test, because the by-reference argument pointed at its own
  // variable.
  SysFreeString(first);
  VariantClear(&parts);

  // Echo: an interface in and out, with its references counted.
  auto counted = com::MakeObject<Counted>();
  const ULONG before = Refs(counted.get());
  VARIANT echo[1] = {Arg(VT_UNKNOWN)};
  echo[0].punkVal = counted.get();
  DISPPARAMS echoParams{echo, nullptr, 1, 0};
  ASSERT_EQ(info->Invoke(sample, 3, DISPATCH_METHOD, &echoParams, &result, nullptr, nullptr), S_OK);
  ASSERT_EQ(result.vt, VT_UNKNOWN);
  EXPECT_EQ(result.punkVal, static_cast<IUnknown*>(counted.get()));
  // The extra reference belongs to result; the argument merely borrowed the pointer. Clearing
  // result brings the count back.
  EXPECT_EQ(Refs(counted.get()), before + 1);
  VariantClear(&result);
  EXPECT_EQ(Refs(counted.get()), before);

  // Fail: the method's failure comes back as an exception with its HRESULT.
  VARIANT fail[1] = {Arg(VT_I4)};
  fail[0].lVal = 7;
  DISPPARAMS failParams{fail, nullptr, 1, 0};
  EXCEPINFO exception{};
  // The method's own code is not returned directly: the caller gets DISP_E_EXCEPTION and finds
  // 0x80040007 in scode.
  EXPECT_EQ(info->Invoke(sample, 4, DISPATCH_METHOD, &failParams, &result, &exception, nullptr), DISP_E_EXCEPTION);
  EXPECT_EQ(exception.scode, MakeHresult(0x80040007u));

  // Out arguments that cannot take the value are refused before the call.
  VARIANT wrongOut[3] = {Arg(VT_BYREF | VT_VARIANT), Arg(VT_BYREF | VT_I4), Arg(VT_BSTR)};
  LONG notAText = 0;
  // Still a fitting target after it was cleared, so the LONG given for first is the one mismatch.
  wrongOut[0].pvarVal = &parts;
  wrongOut[1].byref = &notAText;
  wrongOut[2].bstrVal = text.get();
  DISPPARAMS wrongParams{wrongOut, nullptr, 3, 0};
  UINT argError = 99;
  EXPECT_EQ(info->Invoke(sample, 2, DISPATCH_METHOD, &wrongParams, &result, nullptr, &argError), DISP_E_TYPEMISMATCH);
  // The position in the argument array, where wrongOut[1] is the by-reference LONG. The preset 99
  // would show an index that was not set.
  EXPECT_EQ(argError, 1u);

  // Records are no interfaces.
  com::ComPtr<ITypeLib> records;
  ASSERT_EQ(LoadTypeLib(Write("ok.tlb", kLibrary).c_str(), records.Out()), S_OK);
  com::ComPtr<ITypeInfo> record;
  ASSERT_EQ(records->GetTypeInfoOfGuid(kSampleGuid, record.Out()), S_OK);
  // The arguments are those that worked for Join, so the refusal comes from the kind of type and
  // not from them.
  EXPECT_EQ(record->Invoke(sample, 1, DISPATCH_METHOD, &joinParams, &result, nullptr, nullptr), TYPE_E_WRONGTYPEKIND);
}

}  // namespace
