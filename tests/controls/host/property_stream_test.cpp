// The property stream codec, the dialog-initialisation resource and form
// data, and the bag rules by which a control saves only what differs from
// its defaults.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <limits>

#include "controls/common/PropertyStream.h"
#include "controls/common/RuntimeError.h"
#include "controls/common/StdFont.h"
#include "controls/common/UserControlPropertyBag.h"
#include "platform/log.h"
#include "tests/controls/host/logger_capture.h"

namespace {

using com::Variant;

// Encodes property bags to bytes, checks those bytes at hand-counted offsets, decodes them into
// fresh bags, and damages them to see them refused. A stream is an 8-byte header (signature, total
// length) followed by entries of type, name length, name hash, link, lower-case name and value; a
// link is the distance to the next entry, and the last one leads back to the first. Encode builds
// the streams, and U32At and U16At read single fields out of them. Further tests cover the dialog
// resource that wraps such streams and the bag that leaves out values equal to their default.
std::uint32_t U32At(const std::vector<BYTE>& b, std::size_t at) {
  // The top byte is widened to unsigned before the shift, because as a promoted int a byte of 0x80
  // or more would be shifted into the sign bit. at() throws past the end, so a stream that is too
  // short fails the test instead of being read out of bounds.
  return b.at(at) | (b.at(at + 1) << 8) | (b.at(at + 2) << 16) | (static_cast<std::uint32_t>(b.at(at + 3)) << 24);
}
// Low byte first: the bytes 91 8F give 0x8F91.
std::uint16_t U16At(const std::vector<BYTE>& b, std::size_t at) {
  return static_cast<std::uint16_t>(b.at(at) | (b.at(at + 1) << 8));
}

std::vector<BYTE> Encode(const com::MemoryPropertyBag& bag) {
  std::vector<BYTE> bytes;
  std::string error;
  // EXPECT and not ASSERT, because ASSERT macros return without a value and this function returns
  // one. After a failure the caller goes on with whatever bytes there are, and the encoder's own
  // message is in the report.
  EXPECT_EQ(DtmControls::EncodePropertyStream(bag, &bytes, &error), S_OK) << error;
  return bytes;
}

// The embedded status icon's stream of every editable control.
com::ComPtr<com::MemoryPropertyBag> StatusIconBag() {
  // The names go in with capitals and the encoder writes them in lower case. The order of the
  // writes is the order of the entries, and the offsets in the layout and damage tests depend on
  // it.
  auto bag = com::MakeObject<com::MemoryPropertyBag>();
  bag->Write(L"_ExtentX", Variant::I4(661).get());
  bag->Write(L"_ExtentY", Variant::I4(661).get());
  bag->Write(L"IDTMStatusControl_Stretch", Variant::Bool(true).get());
  return bag;
}

// Spellings that differ only in case must give one hash, as the two forms of idtmcontrol_name do.
// The values are fixed because the hash is part of the stored entry: the damage test below shows
// that a stream whose hash does not fit its name is refused.
TEST(PropertyNameHash, MatchesTheStoredHashesForEverySpelling) {
  const struct {
    const wchar_t* name;
    std::uint32_t hash;
  } cases[] = {
      {L"_extentx", 0x4757F20B}, {L"_extenty", 0x4757F20A}, {L"font", 0xBC0DF375},
      {L"idtmcontrol_name", 0xD517494D}, {L"IDtmControl_Name", 0xD517494D}, {L"_ExtentX", 0x4757F20B},
  };
  // The name is narrowed only for the failure message.
  for (const auto& c : cases) EXPECT_EQ(DtmControls::PropertyNameHash(c.name), c.hash) << platform::Narrow(c.name);
}

TEST(PropertyStream, StatusIconFormDataHasTheFixedLayout) {
  const auto stream = Encode(*StatusIconBag());
  ASSERT_EQ(stream.size(), 136u);  // 8 + 32 + 32 + (12 + 2 * 25 + 2)
  EXPECT_EQ(U32At(stream, 0), 0xB293u);
  EXPECT_EQ(U32At(stream, 4), 136u);
  // _extentx: type 3, 8 units, hash, link 32, lower-case name, 661.
  EXPECT_EQ(U16At(stream, 8), VT_I4);
  EXPECT_EQ(U16At(stream, 10), 8);
  EXPECT_EQ(U32At(stream, 12), 0x4757F20Bu);
  EXPECT_EQ(U32At(stream, 16), 32u);
  EXPECT_EQ(U16At(stream, 20), L'_');
  EXPECT_EQ(U16At(stream, 22), L'e');
  EXPECT_EQ(U32At(stream, 36), 661u);
  // The second entry starts at 40, which is 8 for the header plus the first entry's link of 32;
  // its hash sits 4 bytes in, after the type and the name length.
  EXPECT_EQ(U32At(stream, 40 + 4), 0x4757F20Au);
  // The last entry links back to the first: -(72 - 8).
  EXPECT_EQ(U16At(stream, 72), VT_BOOL);
  EXPECT_EQ(U16At(stream, 74), 25);
  EXPECT_EQ(static_cast<std::int32_t>(U32At(stream, 80)), -64);
  EXPECT_EQ(U16At(stream, 84), L'i');
  // True is stored as the 16-bit VARIANT_TRUE, which is -1, right after the 50 bytes of the name.
  // These two bytes, at 134 and 135, are the last of the 136.
  EXPECT_EQ(U16At(stream, 84 + 2 * 25), 0xFFFF);

  const auto form = DtmControls::EncodeFormDataStream(stream);
  // Form data puts the stream's length in front as a 32-bit number and leaves the stream itself
  // unchanged, so everything after the first 4 bytes must equal the input.
  EXPECT_EQ(U32At(form, 0), 136u);
  EXPECT_EQ(std::vector<BYTE>(form.begin() + 4, form.end()), stream);
}

TEST(PropertyStream, TextEntryIsPaddedAndLinked) {
  auto bag = com::MakeObject<com::MemoryPropertyBag>();
  // Eleven name units and twenty-two characters bring this entry to 82 bytes. Entries start on
  // multiples of 4, so the link says 84 and the two bytes between are zero.
  bag->Write(L"ToolTipText", Variant::Str(L"twenty-two characters.").get());
  bag->Write(L"_extentx", Variant::I4(1).get());
  const auto stream = Encode(*bag);
  // 12 + 2 * 11 + 4 + 2 * 22 = 82 bytes, two zero bytes, then the next entry.
  EXPECT_EQ(U32At(stream, 8 + 8), 84u);
  EXPECT_EQ(U16At(stream, 8 + 82), 0);
  // The next entry starts at 8 + 84 = 92. Its name length is 2 bytes in, after the type, and
  // counts the 8 units of _extentx.
  EXPECT_EQ(U16At(stream, 8 + 84 + 2), 8);  // the next entry's name length
}

TEST(PropertyStream, RoundTripKeepsOrderTypesAndFont) {
  DtmControls::FontDescription tahoma;
  tahoma.name = L"Tahoma";
  tahoma.weight = 700;
  auto font = DtmControls::MakeStdFont(tahoma);
  // The bag mixes number widths, a negative number, text, a Boolean and an object, with names in
  // several spellings, so one pass covers both the order of the entries and the type of each
  // value.
  auto bag = com::MakeObject<com::MemoryPropertyBag>();
  bag->Write(L"_extentx", Variant::I4(2646).get());
  bag->Write(L"_extenty", Variant::I4(-1).get());
  bag->Write(L"IDTMDataControl_Value", Variant::I2(0).get());
  bag->Write(L"IDTMDataControl_Name", Variant::Str(L"SENSOR_1_TYPE").get());
  bag->Write(L"idtmdatacontrol_previousvalue", Variant::Str(L"").get());
  bag->Write(L"IDtmControl_Enable", Variant::Bool(false).get());
  bag->Write(L"Font", Variant::Unknown(font.get()).get());

  const auto stream = Encode(*bag);
  auto back = com::MakeObject<com::MemoryPropertyBag>();
  std::string error;
  ASSERT_EQ(DtmControls::DecodePropertyStream(stream, back.get(), &error), S_OK) << error;
  // Decoding yields the stored lower-case names in the order they were written; the original
  // spelling is not kept. Get ignores case, so the lookups below may use either form.
  const std::vector<std::wstring> names = {L"_extentx", L"_extenty", L"idtmdatacontrol_value", L"idtmdatacontrol_name",
                                           L"idtmdatacontrol_previousvalue", L"idtmcontrol_enable", L"font"};
  EXPECT_EQ(back->Names(), names);
  EXPECT_EQ(back->Get(L"_extenty")->raw().lVal, -1);
  auto value = back->Get(L"IDTMDataControl_Value");
  ASSERT_EQ(value->vt(), VT_I2);  // a stored 16-bit 0 stays a number
  EXPECT_EQ(value->raw().iVal, 0);
  // The text comes back as a BSTR, and building a wstring from the bare pointer reads up to the
  // first NUL, which is enough for this name.
  EXPECT_EQ(std::wstring(back->Get(L"idtmdatacontrol_name")->raw().bstrVal), L"SENSOR_1_TYPE");
  EXPECT_EQ(back->Get(L"idtmcontrol_enable")->raw().boolVal, VARIANT_FALSE);
  DtmControls::FontDescription read;
  ASSERT_TRUE(DtmControls::FontOfVariant(back->Get(L"font")->raw(), &read));
  // The decoded font is compared by its description and not by its pointer, since what has to
  // survive is the name, weight and the other fields.
  EXPECT_EQ(read, tahoma);
  // Written again, the decoded bag gives the same bytes.
  EXPECT_EQ(Encode(*back), stream);
}

TEST(PropertyStream, FontRecordLayout) {
  auto bag = com::MakeObject<com::MemoryPropertyBag>();
  bag->Write(L"font", Variant::Unknown(DtmControls::MakeStdFont().get()).get());
  const auto stream = Encode(*bag);
  // That is offset 28: the 8-byte header, the 12 fixed bytes of the entry, and four name units of
  // 2 bytes each.
  const std::size_t value = 8 + 12 + 8;  // after header and the name "font"
  EXPECT_EQ(U32At(stream, value), 0x0BE35203u);
  EXPECT_EQ(U16At(stream, value + 4), 0x8F91);
  // The 16 bytes before the record are the font's class identifier, whose first two fields are
  // checked above. The record itself starts at 44.
  const std::size_t record = value + 16;
  EXPECT_EQ(stream[record], 1);                     // version
  EXPECT_EQ(U16At(stream, record + 1), 0);          // character set
  EXPECT_EQ(stream[record + 3], 0);                 // style
  EXPECT_EQ(U16At(stream, record + 4), 400);        // weight
  // Sizes are held in ten-thousandths of a point, so 8.25 pt is 82500. The field starts at an
  // offset that is not a multiple of 4, because the record is packed without gaps.
  EXPECT_EQ(U32At(stream, record + 6), 82500u);     // 8.25 pt
  // The face name has a single length byte in front and no NUL behind it; its characters take one
  // byte each, unlike the UTF-16 property names.
  EXPECT_EQ(stream[record + 10], 13);               // "MS Sans Serif"
  EXPECT_EQ(std::string(stream.begin() + record + 11, stream.begin() + record + 24), "MS Sans Serif");
}

// A font object given a size its persisted form refuses holds the nearest
// size it takes, so a control that saves it can load what it saved.
TEST(PropertyStream, FontObjectsOfAnySizeSaveWhatLoadsAgain) {
  // Sizes above the maximum are held as the maximum, and zero or less as 1, the smallest size the
  // stored form takes.
  const struct {
    std::int32_t given;
    std::int32_t held;
  } cases[] = {
      {82500, 82500},
      {DtmControls::kMaxFontSizeTenThousandths, DtmControls::kMaxFontSizeTenThousandths},
      {500000000, DtmControls::kMaxFontSizeTenThousandths},  // 50000 pt
      {0, 1},
      {-82500, 1},
  };
  for (const auto& c : cases) {
    // Puts the given size into every failure message of this round, since the assertions below do
    // not name it.
    SCOPED_TRACE(c.given);
    DtmControls::FontDescription font;
    font.sizeTenThousandths = c.given;
    // The two objects reach the same description by different routes, one when it is made and one
    // through SetDescription on a finished font. The limit has to hold on both, or a control could
    // save a font it cannot load. The lambda is called on the spot to give the second object.
    for (const auto& object : {DtmControls::MakeStdFont(font), [&] {
           auto set = DtmControls::MakeStdFont();
           set->SetDescription(font);
           return set;
         }()}) {
      auto bag = com::MakeObject<com::MemoryPropertyBag>();
      bag->Write(L"font", Variant::Unknown(object.get()).get());
      auto back = com::MakeObject<com::MemoryPropertyBag>();
      std::string error;
      ASSERT_EQ(DtmControls::DecodePropertyStream(Encode(*bag), back.get(), &error), S_OK) << error;
      DtmControls::FontDescription read;
      ASSERT_TRUE(DtmControls::FontOfVariant(back->Get(L"font")->raw(), &read));
      EXPECT_EQ(read.sizeTenThousandths, c.held);
    }
  }
}

// A face name ends at its first NUL, whether the font was made with it or
// loaded from a stream that holds one: what the font saves then loads as the
// font it is (the face name the window system is given stops there too).
TEST(PropertyStream, AFaceNameEndsAtItsFirstNul) {
  using namespace std::string_literals;
  DtmControls::FontDescription made;
  // The s suffix keeps the full length of 10 characters. Without it the literal would convert as a
  // plain pointer and end at the NUL, and the test would show nothing.
  made.name = L"Arial\0Bold"s;
  for (const auto& object : {DtmControls::MakeStdFont(made), [&] {
         auto set = DtmControls::MakeStdFont();
         set->SetDescription(made);
         return set;
       }()}) {
    DtmControls::FontDescription held;
    ASSERT_EQ(object->GetDescription(&held), S_OK);
    EXPECT_EQ(held.name, L"Arial");
  }

  // A stream whose face name "Serif!" has a NUL in place of its "i".
  DtmControls::FontDescription serif;
  serif.name = L"Serif!";
  auto bag = com::MakeObject<com::MemoryPropertyBag>();
  bag->Write(L"font", Variant::Unknown(DtmControls::MakeStdFont(serif).get()).get());
  auto stream = Encode(*bag);
  // That comes to 55. The 11 is the part of the font record before the face: version, character
  // set, style, weight, size and the length byte.
  const std::size_t face = 8 + 12 + 8 + 16 + 11;  // header, the name "font", class and fixed part
  // Makes sure the offset really points at the face before a byte is overwritten, so a changed
  // layout stops the test here instead of damaging some other field.
  ASSERT_EQ(std::string(stream.begin() + face, stream.begin() + face + 6), "Serif!");
  // Index 3 is the "i". The length byte still says 6, so the decoder gets six characters with a
  // NUL among them and has to cut the name to "Ser".
  stream[face + 3] = 0;
  auto back = com::MakeObject<com::MemoryPropertyBag>();
  std::string error;
  ASSERT_EQ(DtmControls::DecodePropertyStream(stream, back.get(), &error), S_OK) << error;
  DtmControls::FontDescription read;
  ASSERT_TRUE(DtmControls::FontOfVariant(back->Get(L"font")->raw(), &read));
  EXPECT_EQ(read.name, L"Ser");
  // A second trip through the stream shows that the shortened name is what gets saved: nothing
  // behind the NUL comes back, and the new length fits the new name.
  auto again = com::MakeObject<com::MemoryPropertyBag>();
  ASSERT_EQ(DtmControls::DecodePropertyStream(Encode(*back), again.get(), &error), S_OK) << error;
  ASSERT_TRUE(DtmControls::FontOfVariant(again->Get(L"font")->raw(), &read));
  EXPECT_EQ(read.name, L"Ser");
}

TEST(PropertyStream, EmptyBagIsHeaderOnlyAndDecodes) {
  const auto stream = Encode(com::MemoryPropertyBag());
  // With no entries there is no link to follow, so the header alone is a valid stream, and
  // decoding it without an error string succeeds.
  EXPECT_EQ(stream.size(), 8u);
  com::MemoryPropertyBag back;
  EXPECT_EQ(DtmControls::DecodePropertyStream(stream, &back), S_OK);
  EXPECT_EQ(back.Count(), 0u);
}

// A value a control may hold besides the pages' five types (a device value
// kept as its previous value, a property put by a script) is stored in its
// own type and read back bit for bit.
TEST(PropertyStream, EveryScalarTypeAndWholeTextRoundTrips) {
  VARIANT raw{};
  // Sets the type and the raw bits directly, for values that a typed constructor call could alter,
  // such as a NaN with a particular bit pattern. Narrower types use the low bits of the 64-bit
  // member.
  auto typed = [&raw](VARTYPE vt, ULONGLONG bits) {
    raw = VARIANT{};
    raw.vt = vt;
    raw.ullVal = bits;
    return Variant(raw);
  };
  // The values sit where a wrong conversion would show: -9007199254740993 is one beyond 2 to the
  // 53rd and would be rounded if it passed through a double, and 65535 or 4000000000 would turn
  // negative as signed numbers. The text "12", two NULs, "34" is split into two literals because
  // \034 would be read as one octal escape.
  const struct {
    const char* what;
    Variant value;
  } cases[] = {
      {"empty", Variant()},
      {"null", Variant::Null()},
      {"signed byte", Variant::I1(-7)},
      {"byte", Variant::UI1(200)},
      {"16-bit unsigned", Variant::UI2(65535)},
      {"32-bit unsigned", Variant::UI4(0xFFFFFFF0u)},
      {"int", Variant::Int(-123456)},
      {"unsigned int", Variant::Uint(4000000000u)},
      {"error code", typed(VT_ERROR, 0x80020004u)},
      {"float", Variant::R4(-1.5f)},
      {"float NaN", typed(VT_R4, 0x7FC00001u)},
      {"double", Variant::R8(273.15)},
      {"double minus zero", Variant::R8(-0.0)},
      {"double infinity", Variant::R8(std::numeric_limits<double>::infinity())},
      {"date", Variant::Date(45000.75)},
      {"currency", typed(VT_CY, 0x8000000000000001ull)},
      {"64-bit", Variant::I8(-9007199254740993LL)},
      {"64-bit unsigned", Variant::UI8(0xFFFFFFFFFFFFFFFFull)},
      {"text with NULs", Variant::Str(std::wstring(L"12\0\0" L"34", 6))},
      {"text beyond U+FFFF", Variant::Str(L"a\U0001F600b")},
      {"lone surrogates", Variant::Str(std::wstring{L'\xDC00', L'x', L'\xD800'})},
  };
  for (const auto& c : cases) {
    auto bag = com::MakeObject<com::MemoryPropertyBag>();
    bag->Write(L"IDTMDataControl_PreviousValue", c.value.get());
    const auto stream = Encode(*bag);
    auto back = com::MakeObject<com::MemoryPropertyBag>();
    std::string error;
    ASSERT_EQ(DtmControls::DecodePropertyStream(stream, back.get(), &error), S_OK) << c.what << ": " << error;
    ASSERT_TRUE(back->Get(L"idtmdatacontrol_previousvalue").has_value()) << c.what;
    // The type is checked apart from the value, so that a 16-bit 65535 cannot pass by coming back
    // as a 32-bit one.
    EXPECT_EQ(back->Get(L"idtmdatacontrol_previousvalue")->vt(), c.value.vt()) << c.what;
    EXPECT_TRUE(DtmControls::SameStoredValue(back->Get(L"idtmdatacontrol_previousvalue")->raw(), c.value.raw()))
        << c.what;
    // Comparing the bytes also settles what ordinary comparison cannot: a NaN is unequal to
    // itself, and minus zero equals plus zero.
    EXPECT_EQ(Encode(*back), stream) << c.what;
  }
}

TEST(PropertyStream, TextsAreUtf16WithTheirWholeLength) {
  auto bag = com::MakeObject<com::MemoryPropertyBag>();
  // wchar_t has 32 bits here, so the face, the NUL and the "z" are three characters. The stream
  // counts UTF-16 units instead: U+1F600 minus 0x10000 is 0xF600, which splits into D83D and DE00
  // and makes the length 4. The explicit 3 keeps the text from ending at the NUL.
  bag->Write(L"text", Variant::Str(std::wstring(L"\U0001F600\0z", 3)).get());
  const auto stream = Encode(*bag);
  const std::size_t value = 8 + 12 + 8;  // after header and the name "text"
  EXPECT_EQ(U32At(stream, value), 4u);   // a surrogate pair, the NUL, "z"
  EXPECT_EQ(U16At(stream, value + 4), 0xD83D);
  EXPECT_EQ(U16At(stream, value + 6), 0xDE00);
  EXPECT_EQ(U16At(stream, value + 8), 0);
  EXPECT_EQ(U16At(stream, value + 10), L'z');
}

TEST(PropertyStream, UnstorableValuesAreRefusedByName) {
  // A memory bag stands for an object that has no stored form, unlike the font objects used above.
  auto notPersistable = com::MakeObject<com::MemoryPropertyBag>();
  const struct {
    const char* what;
    Variant value;
  } cases[] = {
      {"an object that cannot save itself", Variant::Unknown(notPersistable.get())},
      {"a character beyond U+10FFFF", Variant::Str(std::wstring(1, static_cast<wchar_t>(0x110000)))},
  };
  for (const auto& c : cases) {
    auto bag = com::MakeObject<com::MemoryPropertyBag>();
    bag->Write(L"ratio", c.value.get());
    std::vector<BYTE> stream;
    std::string error;
    EXPECT_EQ(DtmControls::EncodePropertyStream(*bag, &stream, &error), E_INVALIDARG) << c.what;
    // The message has to name the property, so that whoever reads it can tell which of a control's
    // values could not be saved.
    EXPECT_NE(error.find("ratio"), std::string::npos) << c.what;
  }
}

TEST(PropertyStream, DamagedStreamsAreRefusedAndLeaveTheBagAlone) {
  auto good = StatusIconBag();
  // The font becomes the fourth entry, at 136, which makes the stream 196 bytes long. The Boolean
  // is then no longer the last entry, and the link that leads back is the font's, at 144.
  good->Write(L"font", Variant::Unknown(DtmControls::MakeStdFont().get()).get());
  const auto stream = Encode(*good);
  struct Damage {
    const char* what;
    std::size_t at;
    BYTE value;
  };
  // Each case changes one byte of the valid stream. The first link is 32, or 0x20 at offset 16:
  // 0x21 there breaks the multiple of 4, 0x04 points into the entry itself, and 0x7F at 17 makes
  // it 32544, past the end. The font's link is -128, whose low byte 0x80 becomes 0x84, so it leads
  // to -124 and misses the first entry.
  const Damage damages[] = {
      {"signature", 0, 0x94},
      {"length beyond the bytes", 5, 0x10},
      {"hash", 12, 0x00},
      {"type code", 8, 0x05},
      {"link leaves the stream", 17, 0x7F},
      {"link not a multiple of 4", 16, 0x21},
      {"link inside its entry", 16, 0x04},
      {"last link", 144, 0x84},
      {"font class", 136 + 12 + 8 + 2, 0x00},
      {"font version", 136 + 12 + 8 + 16, 0x02},
      {"font face length", 136 + 12 + 8 + 16 + 10, 0xF0},
      // 82500 becomes 0x03014244 (about 5040 pt), above the 2048 pt a font takes.
      {"font size too large", 136 + 12 + 8 + 16 + 6 + 3, 0x03},
      // 0x80014244: a negative size.
      {"font size negative", 136 + 12 + 8 + 16 + 6 + 3, 0x80},
  };
  for (const auto& d : damages) {
    // A new capture for each case, so the single expected line can only come from this decode.
    controls_host_test::LoggerCapture log("DTMControlsVarnP.PropertyStream");
    auto bytes = stream;
    ASSERT_LT(d.at, bytes.size()) << d.what;
    bytes[d.at] = d.value;
    com::MemoryPropertyBag bag;
    // The bag already holds one entry. A count of 1 afterwards shows that nothing was added, even
    // where the damage sits in the font and three sound entries come before it.
    bag.Write(L"kept", Variant::I4(7).get());
    std::string error;
    EXPECT_EQ(DtmControls::DecodePropertyStream(bytes, &bag, &error), STG_E_READFAULT) << d.what;
    EXPECT_FALSE(error.empty()) << d.what;
    EXPECT_EQ(bag.Count(), 1u) << d.what;
    ASSERT_EQ(log.Lines().size(), 1u) << d.what;
    // The log line carries the same text the caller gets, behind a fixed beginning.
    EXPECT_EQ(log.Lines()[0], "ERROR Property stream refused: " + error) << d.what;
  }
  // Every shortened stream is refused too.
  for (std::size_t size = 0; size < stream.size(); ++size) {
    com::MemoryPropertyBag bag;
    // The header still claims 196 bytes, so even a cut exactly between two entries is noticed.
    // Sizes below 8 do not hold a whole header.
    EXPECT_EQ(DtmControls::DecodePropertyStream(std::span(stream.data(), size), &bag), STG_E_READFAULT) << size;
  }
}

TEST(PropertyStream, UnwrapsBareDialogAndFormData) {
  const auto stream = Encode(*StatusIconBag());
  // Dialog data puts a 32-bit zero in front of the stream, where form data has the length.
  std::vector<BYTE> dialog = {0, 0, 0, 0};
  dialog.insert(dialog.end(), stream.begin(), stream.end());
  const auto form = DtmControls::EncodeFormDataStream(stream);
  // The list type is spelled out because dialog is not const while the other two are, so the
  // braces alone would give no common pointer type.
  for (const std::vector<BYTE>* bytes : std::initializer_list<const std::vector<BYTE>*>{&stream, &dialog, &form}) {
    auto inner = DtmControls::UnwrapPropertyStream(*bytes);
    EXPECT_EQ(std::vector<BYTE>(inner.begin(), inner.end()), stream);
  }
  std::vector<BYTE> wrongLead = form;
  // The leading number was 136 and is now 1, which is neither the zero of dialog data, nor the
  // length of what follows, nor the stream's signature.
  wrongLead[0] = 1;
  EXPECT_TRUE(DtmControls::UnwrapPropertyStream(wrongLead).empty());
  // Three bytes cannot even hold the leading number; the answer is an empty range, not an error.
  EXPECT_TRUE(DtmControls::UnwrapPropertyStream(std::vector<BYTE>{1, 2, 3}).empty());
}

TEST(DialogInitResource, RecordsRoundTripAndEndWithZero) {
  const auto status = Encode(*StatusIconBag());
  const std::vector<DtmControls::DialogInitRecord> records = {{1001, status}, {1002, Encode(com::MemoryPropertyBag())}};
  const auto resource = DtmControls::EncodeDialogInitResource(records);
  EXPECT_EQ(U16At(resource, 0), 1001);
  EXPECT_EQ(U16At(resource, 2), 0x0376);
  // The record's length counts the zero word in front of the stream as well, so it is 136 + 4 =
  // 140.
  EXPECT_EQ(U32At(resource, 4), status.size() + 4);
  EXPECT_EQ(U32At(resource, 8), 0u);
  EXPECT_EQ(U32At(resource, 12), 0xB293u);
  // The second record starts at 148: 2 bytes of control number, 2 of message, 4 of length, then
  // the 140 bytes counted by that length.
  const std::size_t second = 8 + status.size() + 4;
  EXPECT_EQ(U16At(resource, second), 1002);
  // The second record holds an empty bag: 8 bytes of record header, then the zero word and the
  // 8-byte stream header. The closing zero takes 2 more, for 170 in all.
  ASSERT_EQ(resource.size(), second + 8 + 12 + 2);
  EXPECT_EQ(U16At(resource, resource.size() - 2), 0);

  auto back = DtmControls::DecodeDialogInitResource(resource);
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, records);
}

TEST(DialogInitResource, DamagedResourcesAreRefused) {
  const auto resource = DtmControls::EncodeDialogInitResource({{1001, Encode(*StatusIconBag())}});
  struct Damage {
    const char* what;
    std::size_t at;
    BYTE value;
  };
  // The length is 140, or 0x8C. 0x8D makes it one too long, and a 1 at offset 6 adds 65536, far
  // past the end of the resource.
  const Damage damages[] = {{"message", 2, 0x77}, {"length", 4, 0x8D}, {"leading word", 8, 1}, {"length beyond", 6, 1}};
  for (const auto& d : damages) {
    auto bytes = resource;
    bytes[d.at] = d.value;
    std::string error;
    EXPECT_FALSE(DtmControls::DecodeDialogInitResource(bytes, &error)) << d.what;
    EXPECT_FALSE(error.empty()) << d.what;
  }
  // Without the final zero word the list has no end mark, so it is refused although its one record
  // is whole.
  EXPECT_FALSE(DtmControls::DecodeDialogInitResource(std::span(resource.data(), resource.size() - 2)));
}

TEST(UserControlPropertyBag, WritesOnlyWhatDiffersFromTheDefault) {
  using RV = DtmControls::Variant;
  auto font = DtmControls::MakeStdFont();
  const RV fontValue(Variant::Unknown(font.get()));
  // Numbers compare by value whatever their width, and text compares exactly, case and characters
  // after a NUL included. An empty value equals 0, empty text and a missing object. A font object
  // is stored even if the default is that same object.
  const struct {
    const char* what;
    RV value;
    // nullopt is a write without a default, which stores even a 16-bit 0. It differs from RV(), an
    // empty default that an empty value matches.
    std::optional<RV> defaultValue;
    bool stored;
  } cases[] = {
      {"32-bit 1, 16-bit default 1", RV::Long(1), RV::Integer(1), false},
      {"32-bit 0, 16-bit default 1", RV::Long(0), RV::Integer(1), true},
      {"true, default true", RV::Boolean(true), RV::Boolean(true), false},
      {"false, default true", RV::Boolean(false), RV::Boolean(true), true},
      {"16-bit 0, text default", RV::Integer(0), RV::Text(L"Check1"), true},
      {"same text", RV::Text(L"Text1"), RV::Text(L"Text1"), false},
      {"text in other case", RV::Text(L"text1"), RV::Text(L"Text1"), true},
      {"no default", RV::Integer(0), std::nullopt, true},
      {"font object", fontValue, fontValue, true},
      {"no picture, default none", RV(), RV(), false},
      {"null object, default none", RV(Variant::Unknown(nullptr)), RV(), false},
      {"font object, default none", fontValue, RV(), true},
      {"empty, empty text default", RV(), RV::Text(L""), false},
      {"empty, default 0", RV(), RV::Long(0), false},
      {"empty, text default", RV(), RV::Text(L"101"), true},
      {"text going on after a NUL, empty default", RV::Text(std::wstring(L"\0x", 2)), RV::Text(L""), true},
      {"text going on after a NUL, default its start", RV::Text(std::wstring(L"ab\0c", 4)), RV::Text(L"ab"), true},
      {"empty, default a NUL", RV(), RV::Text(std::wstring(1, L'\0')), true},
  };
  for (const auto& c : cases) {
    DtmControls::PropertyBag bag;
    bag.WriteProperty(L"Prop", c.value, c.defaultValue);
    // Looked up in lower case although written as "Prop".
    EXPECT_EQ(bag.Memory()->Contains(L"prop"), c.stored) << c.what;
  }
}

// A container's bag that refuses every entry.
class RefusingBag : public com::ComObject<IPropertyBag> {
 public:
  // The two methods fail with different codes, so the code in the raised error can be traced to
  // Write.
  HRESULT Read(const wchar_t*, VARIANT*, IErrorLog*) override { return E_INVALIDARG; }
  HRESULT Write(const wchar_t*, const VARIANT*) override { return STG_E_MEDIUMFULL; }
};

TEST(UserControlPropertyBag, RefusedWriteRaisesAndReadFallsBackToTheDefault) {
  auto refusing = com::MakeObject<RefusingBag>();
  DtmControls::PropertyBag bag(refusing.get());
  try {
    // No default is given, so the value cannot be skipped and the write must reach the refusing
    // bag.
    bag.WriteProperty(L"Caption", DtmControls::Variant::Text(L"x"));
    // Reached only if nothing was thrown; without it, a write that swallowed the failure would
    // pass.
    ADD_FAILURE() << "no error raised";
  } catch (const DtmControls::RuntimeError& error) {
    EXPECT_EQ(error.ToHresult(), STG_E_MEDIUMFULL);
  }
  // A failed read raises nothing: the caller gets its default.
  EXPECT_EQ(bag.ReadProperty(L"Caption", DtmControls::Variant::Text(L"dflt")).ToText(), L"dflt");
}

TEST(UserControlPropertyBag, ReadsIgnoringCaseInTheStoredType) {
  auto stored = com::MakeObject<com::MemoryPropertyBag>();
  stored->Write(L"idtmdatacontrol_value", Variant::I2(0).get());
  DtmControls::PropertyBag bag(stored.get());
  auto value = bag.ReadProperty(L"IDTMDataControl_Value", DtmControls::Variant::Text(L"Check1"));
  // The stored 16-bit 0 must win over the text default and keep its type. If zero were taken for a
  // missing value, the control would show "Check1".
  ASSERT_EQ(value.Type(), VT_I2);
  EXPECT_EQ(value.raw().iVal, 0);
  auto missing = bag.ReadProperty(L"IDTMDataControl_Name", DtmControls::Variant::Text(L"dflt"));
  ASSERT_EQ(missing.Type(), VT_BSTR);
  EXPECT_EQ(missing.ToText(), L"dflt");
}

// A text box's stream written by hand from the stored layout (the fuzz seed):
// every entry reads back, and writing the entries again gives the same bytes.
TEST(PropertyStream, HandWrittenTextBoxStreamReadsAndWritesBack) {
  std::ifstream file(std::string(DTM_SOURCE_DIR) + "/fuzz/corpus/property_stream/text_box", std::ios::binary);
  const std::vector<BYTE> stream((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  // A missing or unreadable file leaves the vector empty, so the test stops here with a clear
  // cause.
  ASSERT_FALSE(stream.empty());
  com::MemoryPropertyBag bag;
  std::string error;
  ASSERT_EQ(DtmControls::DecodePropertyStream(stream, &bag, &error), S_OK) << error;
  EXPECT_EQ(bag.Names(), (std::vector<std::wstring>{L"_extentx", L"_extenty", L"idtmcontrol_enable", L"idtmdatacontrol_name",
                                                    L"idtmdatacontrol_value", L"alignment", L"font", L"texttype"}));
  EXPECT_EQ(bag.Get(L"alignment")->vt(), VT_I2);
  EXPECT_EQ(bag.Get(L"texttype")->vt(), VT_I4);
  EXPECT_EQ(std::wstring(bag.Get(L"idtmdatacontrol_value")->raw().bstrVal), L"");
  DtmControls::FontDescription font;
  ASSERT_TRUE(DtmControls::FontOfVariant(bag.Get(L"font")->raw(), &font));
  EXPECT_EQ(font, DtmControls::FontDescription{});
  // Equal bytes mean that the encoder agrees with a stream it did not write, including order,
  // links and padding.
  EXPECT_EQ(Encode(bag), stream);
}

}  // namespace
