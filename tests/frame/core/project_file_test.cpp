// The project file: every storable VARIANT type and text reads back exactly;
// malformed files are refused with the line that is wrong; a save that cannot
// be completed leaves the existing file as it was.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <optional>
#include <cstring>
#include <limits>

#include "frame/core/AtomicFile.h"
#include "frame/core/Base64.h"
#include "frame/core/ProjectFile.h"
#include "platform/com/safearray.h"
#include "tests/frame/core/FrameCoreFixture.h"

namespace {

namespace fs = std::filesystem;

using frame::PersistenceKind;
using frame::Project;
using frame::ProjectEntry;

// Byte strings of zero to four bytes go through both directions, so each padding length occurs.
// The bytes 00 FF FE 80 give AP/+gA==, which uses both / and +, the two characters beyond letters
// and digits.
TEST(Base64Test, RoundTripsAndRefusesMalformedText) {
  const std::vector<std::pair<std::vector<std::uint8_t>, std::string>> cases = {
      {{}, ""}, {{'f'}, "Zg=="}, {{'f', 'o'}, "Zm8="}, {{'f', 'o', 'o'}, "Zm9v"},
      {{0x00, 0xFF, 0xFE, 0x80}, "AP/+gA=="}};
  for (const auto& [bytes, text] : cases) {
    EXPECT_EQ(frame::EncodeBase64(bytes), text);
    // The decoder returns an optional, so for empty text this demands an empty byte string and not
    // the nullopt that stands for a refusal.
    EXPECT_EQ(frame::DecodeBase64(text), bytes) << text;
  }
  // Each text breaks a different rule: a length that is no multiple of four, a lone digit (six
  // bits, less than a byte), text after padding, a character outside the alphabet, spare bits that
  // are not zero, and padding in front. In Zh== the h is 100001; two of its bits finish the byte
  // and the other four, 0001, should be zero as in Zg==. Accepting it would give one byte string
  // two spellings.
  for (const char* bad : {"Zg=", "Z===", "Zg==Zg==", "Zm9*", "Zh==", "=Zg="}) {
    EXPECT_FALSE(frame::DecodeBase64(bad).has_value()) << bad;
  }
}

com::Variant ByteArray(LONG lower, const std::vector<BYTE>& bytes) {
  SAFEARRAY* array = SafeArrayCreateVector(VT_UI1, lower, static_cast<ULONG>(bytes.size()));
  void* data = nullptr;
  SafeArrayAccessData(array, &data);
  // An empty vector's data() may be null, and memcpy must not be given a null pointer even for
  // zero bytes.
  if (!bytes.empty()) std::memcpy(data, bytes.data(), bytes.size());
  // The access lock has to be released here, as SafeArrayDestroy refuses an array that is still
  // locked.
  SafeArrayUnaccessData(array);
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_ARRAY | VT_UI1;
  v.parray = array;
  return com::Variant::Attach(&v);
}

// Makes values that the typed factories do not offer. All eight bytes of the union are set and vt
// decides how many of them count: Typed(VT_BOOL, 1) holds the 16-bit value 1, where VARIANT_TRUE
// would be 0xFFFF.
com::Variant Typed(VARTYPE vt, LONGLONG bits) {
  VARIANT v;
  VariantInit(&v);
  v.vt = vt;
  v.llVal = bits;
  return com::Variant::Attach(&v);
}

// Exact comparison: type, and value bits or text or bytes.
void ExpectSame(const com::Variant& expected, const com::Variant& actual, const std::wstring& name) {
  SCOPED_TRACE(platform::Narrow(name));
  // The types must agree before anything else is read, since the switch uses the expected type to
  // pick the union member of both values. A failed ASSERT leaves this function only; the caller
  // goes on with the next property.
  ASSERT_EQ(actual.vt(), expected.vt());
  const VARIANT& e = expected.raw();
  const VARIANT& a = actual.raw();
  switch (e.vt) {
    case VT_EMPTY:
    case VT_NULL: return;
    case VT_BSTR:
      // COM treats a null BSTR as empty text, so the pointers are compared as well: a null that
      // came back as "" would otherwise pass as the same text.
      ASSERT_EQ(a.bstrVal == nullptr, e.bstrVal == nullptr);
      EXPECT_EQ(com::BstrToWString(a.bstrVal), com::BstrToWString(e.bstrVal));
      return;
    case VT_ARRAY | VT_UI1: {
      LONG el = 0, al = 0;
      SafeArrayGetLBound(e.parray, 1, &el);
      SafeArrayGetLBound(a.parray, 1, &al);
      EXPECT_EQ(al, el);
      // Stops on a different count, because the memcmp below reads the expected number of bytes
      // from both arrays.
      ASSERT_EQ(a.parray->rgsabound[0].cElements, e.parray->rgsabound[0].cElements);
      EXPECT_EQ(std::memcmp(a.parray->pvData, e.parray->pvData, e.parray->rgsabound[0].cElements), 0);
      return;
    }
    // Bits are compared instead of numbers: == would take -0.0 for 0.0 and would call a NaN
    // different from itself.
    case VT_R4: EXPECT_EQ(std::memcmp(&a.fltVal, &e.fltVal, sizeof(float)), 0); return;
    case VT_R8:
    case VT_DATE: EXPECT_EQ(std::memcmp(&a.dblVal, &e.dblVal, sizeof(double)), 0); return;
    case VT_I1:
    case VT_UI1: EXPECT_EQ(a.bVal, e.bVal); return;
    case VT_I2:
    case VT_UI2:
    // The raw 16 bits are compared, so a VT_BOOL of 1 that came back as 0xFFFF fails although both
    // mean true.
    case VT_BOOL: EXPECT_EQ(a.uiVal, e.uiVal); return;
    case VT_I4:
    case VT_UI4:
    case VT_INT:
    case VT_UINT:
    case VT_ERROR: EXPECT_EQ(a.ulVal, e.ulVal); return;
    // The sample's eight-byte integers and its currency value land here; a type added to the
    // sample without a case of its own is compared by all eight bytes of the union.
    default: EXPECT_EQ(a.ullVal, e.ullVal); return;
  }
}

// One entry of each persistence kind, in an order the tests rely on: they take entries[0] for the
// stream and entries[1] for the property bag.
Project SampleProject() {
  Project project;
  ProjectEntry stream;
  stream.systemTag = L"TT-101";
  stream.progId = L"DTMVarn.DtmBO";
  // Zero bytes and 0xFF show that the stream is treated as bytes, not as text. Seven bytes are no
  // multiple of three, so their base64 needs padding.
  stream.stream = {0x08, 0x00, 0x1A, 0x00, 0x00, 0x00, 0xFF};
  project.entries.push_back(stream);

  ProjectEntry bag;
  // Quotes, semicolons and percent signs also have a meaning in the file's own syntax. The last
  // character is an unpaired surrogate, which valid UTF-8 cannot carry, yet the tag must come back
  // with it.
  bag.systemTag = L"Tag with \"quotes\"; 100% \u00e9\u4e2d\U0001F600 and \xD800";
  bag.progId = L"Other.Dtm";
  bag.persistence = PersistenceKind::PropertyBag;
  // The values sit at the edges of their types. The text %{41} looks like an escape of the file
  // and must come back as those five characters. 0.1f and 1.0 / 3.0 survive only if written with
  // enough digits (9 and 17 significant ones suffice), and the byte array's lower bound of -3 must
  // return along with its bytes.
  bag.properties = {
      {L"DtmDataStage", com::Variant::Str(L"validModified")},
      {L"Empty text", com::Variant::Str(L"")},
      {L"Null text", com::Variant::NullBstr()},
      {L"Odd;name=\"x\"%", com::Variant::Str(L"line1\nline2\t;\"%{41}")},
      {L"LanguageCode", com::Variant::I4(1033)},
      {L"min I4", com::Variant::I4(std::numeric_limits<LONG>::min())},
      {L"I1", com::Variant::I1(-128)},
      {L"I2", com::Variant::I2(-32768)},
      {L"I8", com::Variant::I8(std::numeric_limits<LONGLONG>::min())},
      {L"UI1", com::Variant::UI1(255)},
      {L"UI2", com::Variant::UI2(65535)},
      {L"UI4", com::Variant::UI4(0xFFFFFFFFu)},
      {L"UI8", com::Variant::UI8(std::numeric_limits<ULONGLONG>::max())},
      {L"INT", com::Variant::Int(-5)},
      {L"UINT", com::Variant::Uint(7)},
      {L"BOOL true", com::Variant::Bool(true)},
      {L"BOOL odd", Typed(VT_BOOL, 1)},
      {L"ERROR", Typed(VT_ERROR, static_cast<LONG>(0x80004005u))},
      {L"CY", Typed(VT_CY, -123456789012345LL)},
      {L"R4", com::Variant::R4(0.1f)},
      {L"R8", com::Variant::R8(1.0 / 3.0)},
      {L"R8 tiny", com::Variant::R8(std::numeric_limits<double>::denorm_min())},
      {L"DATE", com::Variant::Date(45432.75)},
      {L"EMPTY", com::Variant()},
      {L"NULL", com::Variant::Null()},
      {L"Bytes", ByteArray(-3, {0, 1, 2, 0xFF})},
      {L"No bytes", ByteArray(0, {})},
  };
  project.entries.push_back(bag);
  return project;
}

TEST(ProjectFileTest, EveryStorableValueReadsBackExactly) {
  const Project project = SampleProject();
  std::string text, error;
  ASSERT_TRUE(frame::FormatProject(project, &text, &error)) << error;
  Project read;
  ASSERT_TRUE(frame::ParseProject(text, &read, &error)) << error << "\n" << text;
  // Sizes are asserted before the loops index into what was read, here and again for the
  // properties. Comparing by index also demands that the order is kept.
  ASSERT_EQ(read.entries.size(), project.entries.size());
  for (std::size_t i = 0; i < project.entries.size(); ++i) {
    const ProjectEntry& e = project.entries[i];
    const ProjectEntry& a = read.entries[i];
    EXPECT_EQ(a.systemTag, e.systemTag);
    EXPECT_EQ(a.progId, e.progId);
    EXPECT_EQ(a.persistence, e.persistence);
    EXPECT_EQ(a.stream, e.stream);
    ASSERT_EQ(a.properties.size(), e.properties.size());
    for (std::size_t k = 0; k < e.properties.size(); ++k) {
      EXPECT_EQ(a.properties[k].first, e.properties[k].first);
      ExpectSame(e.properties[k].second, a.properties[k].second, e.properties[k].first);
    }
  }
  // Plain texts stay readable in the file.
  EXPECT_NE(text.find("Property=\"DtmDataStage\";BSTR;\"validModified\""), std::string::npos) << text;
  EXPECT_NE(text.find("Property=\"LanguageCode\";I4;1033"), std::string::npos) << text;
}

TEST(ProjectFileTest, ValuesThatCannotBeStoredRefuseTheSave) {
  ProjectEntry entry;
  entry.systemTag = L"A";
  entry.progId = L"X.Y";
  entry.persistence = PersistenceKind::PropertyBag;
  // An interface pointer has no stored form, so its type alone makes the save fail, even with a
  // null pointer.
  entry.properties = {{L"Object", com::Variant::Unknown(nullptr)}};
  std::string text, error;
  EXPECT_FALSE(frame::FormatProject(Project{{entry}}, &text, &error));
  EXPECT_NE(error.find("Object"), std::string::npos) << error;

  // Two instances under one tag.
  entry.properties.clear();
  error.clear();
  // With the properties cleared, the shared tag is what is left to refuse. The error was cleared
  // too, so the text found below comes from this call.
  EXPECT_FALSE(frame::FormatProject(Project{{entry, entry}}, &text, &error));
  EXPECT_NE(error.find("system tag"), std::string::npos) << error;
}

TEST(ProjectFileTest, MalformedFilesNameTheLine) {
  // Format 1 is used on purpose: it needs no end line, so each text fails for its own mistake and
  // not for being cut short.
  const std::string head = "[Project]\nFormat=dtmframe-project 1\n";
  const std::string good = "[Instance]\nSystemTag=\"A\"\nProgId=\"X.Y\"\nPersistence=PropertyBag\n";
  struct Case {
    std::string text;
    std::string expected;
  };
  const Case cases[] = {
      {"", "no [Project] Format"},
      {"[Instance]\n", "line 1"},
      {"[Project]\nFormat=dtmframe-project 3\n", "unsupported project format"},
      {head + "[Instance]\nSystemTag=\"A\"\nProgId=\"X.Y\"\n", "no Persistence"},
      {head + "[Instance]\nSystemTag=\"A\"\nProgId=\"X.Y\"\nPersistence=Stream\n", "has no Stream"},
      {head + good + "Stream=AAAA\n", "has a Stream"},
      {head + good + "Colour=blue\n", "line 7: unknown instance key Colour"},
      {head + good + "Property=\"P\";I2;40000\n", "line 7: the value of property P is not a value of type I2"},
      {head + good + "Property=\"P\";UI4;-1\n", "not a value of type UI4"},
      {head + good + "Property=\"P\";VARIANT;1\n", "unknown property type VARIANT"},
      {head + good + "Property=\"P\";BSTR;unquoted\n", "not a value of type BSTR"},
      {head + good + "Property=\"P\";BSTR;\"bad %{zz}\"\n", "not a value of type BSTR"},
      {head + good + "Property=\"P\";I4\n", "needs a name, a type and a value"},
      {head + good + "Property=\"P\";I4;1\nProperty=\"P\";I4;2\n", "given twice"},
      {head + good + "Property=\"P\";UI1[];0:A\n", "not a value of type UI1[]"},
      {head + "[Instance]\nSystemTag=\"A\"\nProgId=\"X.Y\"\nPersistence=Stream\nStream=@@@@\n", "not base64"},
      {head + good + good, "system tag A used twice"},
      {head + "[Instance]\nSystemTag=A\n", "not a quoted text"},
  };
  for (const Case& c : cases) {
    Project project;
    // The output starts with one entry so that a change shows: clearing it would leave none, and
    // appending the parsed instance would leave two.
    project.entries.resize(1);
    std::string error;
    EXPECT_FALSE(frame::ParseProject(c.text, &project, &error)) << c.text;
    EXPECT_NE(error.find(c.expected), std::string::npos) << "error: " << error << "\ntext:\n" << c.text;
    EXPECT_EQ(project.entries.size(), 1u) << "a refused parse changed the output";
  }
}

// A saved file cut short anywhere before its end (in a stream, in a value,
// at a line end, before its last instance) is refused, not read with what
// is left; a file of the format before, which has no end line, still reads.
TEST(ProjectFileTest, AFileCutShortIsRefusedAndOneWrittenBeforeStillReads) {
  std::string text;
  std::string error;
  ASSERT_TRUE(frame::FormatProject(SampleProject(), &text, &error)) << error;
  // The last occurrence is taken, as the end line closes the file.
  const std::size_t end = text.rfind("[End]");
  ASSERT_NE(end, std::string::npos);
  // The 1 steps over the newline, so the shortest cut holds the complete header and none of the
  // first instance.
  const std::size_t firstInstance = text.find("\n[Instance]") + 1;
  // Every length is tried. The marker [End] has five characters, so the longest cut ends in
  // "[End"; at end + 5 the marker is complete and the text is no longer a cut one.
  for (std::size_t length = firstInstance; length < end + 5; ++length) {
    Project project;
    error.clear();
    EXPECT_FALSE(frame::ParseProject(text.substr(0, length), &project, &error)) << "cut at " << length;
    EXPECT_NE(error.find("the file ends before its content does"), std::string::npos) << "cut at " << length << ": "
                                                                                       << error;
  }
  Project whole;
  ASSERT_TRUE(frame::ParseProject(text, &whole, &error)) << error;
  EXPECT_EQ(whole.entries.size(), 2u);
  // Nothing but comments may follow the end line.
  Project project;
  EXPECT_FALSE(frame::ParseProject(text + "[Instance]\n", &project, &error));
  EXPECT_NE(error.find("after the [End] line"), std::string::npos) << error;
  EXPECT_TRUE(frame::ParseProject(text + "# a note\n", &project, &error)) << error;

  // The format before: no end line, and it reads.
  std::string before = text.substr(0, end);
  // 18 is the length of "dtmframe-project 2". The number has to change along with the removed end
  // line, because a format 2 text without that line is refused.
  before.replace(before.find("dtmframe-project 2"), 18, "dtmframe-project 1");
  Project old;
  ASSERT_TRUE(frame::ParseProject(before, &old, &error)) << error;
  ASSERT_EQ(old.entries.size(), 2u);
  EXPECT_EQ(old.entries[0].stream, whole.entries[0].stream);
  EXPECT_EQ(old.entries[1].properties.size(), whole.entries[1].properties.size());
}

class ProjectFileOnDiskTest : public frame_test::FrameFolderTest {};

// A project file on disk that lost its last bytes is refused with its name.
TEST_F(ProjectFileOnDiskTest, AFileCutShortIsRefusedWithItsName) {
  const fs::path path = folder_ / "cut.dtmproj";
  std::string error;
  ASSERT_TRUE(frame::SaveProjectFile(path, SampleProject(), &error)) << error;
  Project project;
  // Loading the whole file first shows that the refusal below comes from the cut.
  ASSERT_TRUE(frame::LoadProjectFile(path, &project, &error)) << error;
  // The first instance's stream loses its last bytes and everything after it.
  const auto text = frame::ReadWholeFile(path);
  ASSERT_TRUE(text.has_value());
  // The search for "Stream=" passes over "Persistence=Stream", which has no = after it. The size
  // kept ends two bytes before that line's newline.
  fs::resize_file(path, text->find("\n", text->find("Stream=")) - 2);
  EXPECT_FALSE(frame::LoadProjectFile(path, &project, &error));
  EXPECT_NE(error.find(path.string()), std::string::npos) << error;
  EXPECT_NE(error.find("cut short"), std::string::npos) << error;
}

// Any name the folder takes is written, up to the longest: the temporary
// file's name is cut to fit. A temporary file of such a name left by a
// process that has ended is removed by the next write, and only that one.
TEST_F(ProjectFileOnDiskTest, TheLongestNamesAreWrittenAndTheirStaleTemporariesRemoved) {
  const std::size_t longest = frame::LongestFileName(folder_);
  // The shortest name leaves 20 bytes for a temporary's suffix, the next leaves 4 and the last
  // none, so the latter two need their temporary's name cut.
  for (const std::size_t length : {longest - 20, longest - 4, longest}) {
    SCOPED_TRACE(length);
    // Letters of two bytes too: a cut name does not end inside one.
    std::string name(length - 6, 'p');
    // Three letters of two bytes make up the 6 taken off above, so the name has exactly length
    // bytes.
    name += "\xC3\xA9\xC3\xA9\xC3\xA9";
    const fs::path path = folder_ / name;
    std::string error;
    ASSERT_TRUE(frame::WriteFileAtomically(path, "first", &error)) << error;
    // Left by a write that crashed (no such process); and another target's.
    const fs::path stale = folder_ / (name.substr(0, longest - 20) + ".tmp.2147483646.0");
    // Same length and suffix as the stale name, with only the first letter different: cleaning up
    // by suffix alone would delete it.
    const fs::path other = folder_ / ("q" + name.substr(1, longest - 21) + ".tmp.2147483646.0");
    std::ofstream(stale) << "half";
    std::ofstream(other) << "kept";
    // The second write does the cleaning; the first ran before the leftovers existed.
    ASSERT_TRUE(frame::WriteFileAtomically(path, "second", &error)) << error;
    EXPECT_EQ(frame::ReadWholeFile(path), std::optional<std::string>("second"));
    EXPECT_FALSE(fs::exists(stale));
    EXPECT_TRUE(fs::exists(other));
    fs::remove(stale);
    // This file survives the write by design, so it is removed by hand; otherwise the scan for
    // .tmp. names after the loop would find it.
    fs::remove(other);
    fs::remove(path);
  }
  for (const auto& file : fs::directory_iterator(folder_))
    EXPECT_EQ(file.path().filename().string().find(".tmp."), std::string::npos) << file.path();
}

TEST_F(ProjectFileOnDiskTest, AFailedSaveLeavesTheOldFileAndNoTemporaryFiles) {
  const fs::path path = folder_ / "project.dtmproj";
  const Project project = SampleProject();
  std::string error;
  ASSERT_TRUE(frame::SaveProjectFile(path, project, &error)) << error;
  const auto before = frame::ReadWholeFile(path);
  ASSERT_TRUE(before.has_value());

  Project bad = project;
  // The unstorable value comes last in the second entry, behind much that can be stored, so a save
  // that wrote as it formatted would already have spoilt the file.
  bad.entries[1].properties.emplace_back(L"Object", com::Variant::Unknown(nullptr));
  EXPECT_FALSE(frame::SaveProjectFile(path, bad, &error));
  EXPECT_EQ(frame::ReadWholeFile(path), before);

  // A folder that does not exist: the write fails cleanly.
  EXPECT_FALSE(frame::SaveProjectFile(folder_ / "missing" / "p.dtmproj", project, &error));
  EXPECT_FALSE(error.empty());

  for (const auto& file : fs::directory_iterator(folder_))
    EXPECT_EQ(file.path().filename().string().find(".tmp."), std::string::npos) << file.path();

  // After both failed saves the project still loads with its two entries.
  Project read;
  ASSERT_TRUE(frame::LoadProjectFile(path, &read, &error)) << error;
  EXPECT_EQ(read.entries.size(), 2u);
  EXPECT_FALSE(frame::LoadProjectFile(folder_ / "none.dtmproj", &read, &error));
  EXPECT_NE(error.find("none.dtmproj"), std::string::npos) << error;
}

}  // namespace
