// The DTM-information and device-type documents: the data folder's
// information files read and patched, look-ups by tag and by path, value
// conversions and their errors, and the list shape the DTM relies on.
#include <gtest/gtest.h>

#include "platform/com/oledate.h"
#include "tests/xmldocs/generic2/Generic2Fixture.h"
#include "xmldocs/generic/DeviceType.h"
#include "xmldocs/generic/DtmInformation.h"

namespace {

using namespace generic2_test;

// A small information document: the root in the information namespace, the
// data-type elements written with "fdt".
std::wstring InfoDoc(std::wstring_view inner, std::wstring_view fdtVersion = L"major='1' minor='2'") {
  // The inner text goes in front of FDTVersion, and the version attributes are inserted as given.
  // The device type is fixed, and its deviceTypeId of abc is what the conversion test uses as a
  // value that is not a number.
  return L"<FDT xmlns='x-schema:DTMInformationSchema.xml' xmlns:fdt='x-schema:FDTDataTypesSchema.xml'><DtmInfo>" +
         std::wstring(inner) + L"<FDTVersion " + std::wstring(fdtVersion) +
         L"/><DtmDeviceTypes><fdt:DtmDeviceType deviceTypeInformation='T' readAccess='0' writeAccess='true' "
         L"manufacturerId='12' deviceTypeId='abc' classificationId='c'/></DtmDeviceTypes></DtmInfo></FDT>";
}

class DtmInformationTest : public xmldocs_test::XmlDocsFixture {
 protected:
  // S_OK proves little here, because this class answers S_OK to text that does not load as well. A
  // bad document shows up only when the members are called.
  com::ComPtr<_DtmInformation> Load(std::wstring_view text) {
    object_ = Create(L"GenericVarnP.DtmInformation");
    EXPECT_EQ(Parse(object_, text), S_OK);
    return As<_DtmInformation>(object_);
  }
  com::ComPtr<IXmlObject> object_;
};

TEST_F(DtmInformationTest, ReadsTheDataFolderFileAndPatchesWhatTheDtmAdds) {
  // Both files must give the same answers, so a value changed in one data file has to be changed
  // in the other and in the expectations below.
  for (const char* file : {"DtmInformation.xml", "DtmInformation1_2.xml"}) {
    SCOPED_TRACE(file);
    auto info = Load(xmldocs_test::DataFile(file));
    EXPECT_EQ(GetText(info.get(), &_DtmInformation::get_dtmname).text, L"VarnP FF V03 DTM Varn03h");
    EXPECT_EQ(GetText(info.get(), &_DtmInformation::get_vendorname).text, L"Corvane");
    EXPECT_EQ(GetText(info.get(), &_DtmInformation::get_dtmversion).text, L"3.0.0.1");
    EXPECT_EQ(GetText(info.get(), &_DtmInformation::get_ClassificationId).text, L"temperature");
    EXPECT_EQ(GetText(info.get(), &_DtmInformation::get_DeviceTypeInformation).text, L"VarnP FF Transmitter");
    DATE date = 0;
    ASSERT_EQ(info->get_dtmdate(&date), S_OK);
    // A DATE is a double that counts days from 30 December 1899. A date without a time is a whole
    // number, here 45429, so exact comparison is sound.
    EXPECT_EQ(date, *com::MakeDate({2024, 5, 17}));
    SHORT major = 0, minor = 0;
    EXPECT_EQ(info->get_FdtVersionMajor(&major), S_OK);
    EXPECT_EQ(info->get_FdtVersionMinor(&minor), S_OK);
    // Folds both parts into one number: major 1 and minor 2 give 1 * 10 + 2 = 12.
    EXPECT_EQ(major * 10 + minor, 12);
    LONG manufacturer = 0, deviceType = 0;
    EXPECT_EQ(info->get_ManufacturerId(&manufacturer), S_OK);
    EXPECT_EQ(info->get_deviceTypeId(&deviceType), S_OK);
    EXPECT_EQ(manufacturer, 4478);
    EXPECT_EQ(deviceType, 3);
    VARIANT_BOOL read = VARIANT_FALSE, write = VARIANT_FALSE;
    EXPECT_EQ(info->get_readAccess(&read), S_OK);
    EXPECT_EQ(info->get_writeAccess(&write), S_OK);
    // VARIANT_TRUE is -1, so the result is compared with that constant and not with true or 1.
    EXPECT_EQ(read, VARIANT_TRUE);
    EXPECT_EQ(write, VARIANT_TRUE);

    // What the information answer does before the text goes to the frame.
    com::Bstr icon(L"/opt/dtm/data/images/devicesmall.ico"), release(L"1"), build(L"25");
    com::Bstr typeId(L"E57DD688-BDAD-4543-8371-A0F85E7444D2"), typeVersion(L"1");
    // The icon path can be set only because the data files already have a DeviceIcon element. The
    // small document of the later tests has none, and there the same call fails.
    ASSERT_EQ(info->put_ImagePath(icon.get()), S_OK);
    ASSERT_EQ(info->AddReleaseAndBuildInfo(release.get(), build.get()), S_OK);
    ASSERT_EQ(info->AddDtmDevTypeIdandVersion(typeId.get(), typeVersion.get()), S_OK);
    std::wstring built = Build(object_);
    // The prefixes i and t belong to this query alone. They need not match those in the built
    // text, since only the namespaces count.
    xml::Document doc = LoadBuilt(built, L"xmlns:i='x-schema:DTMInformationSchema.xml' "
                                         L"xmlns:t='x-schema:FDTDataTypesSchema.xml'");
    EXPECT_EQ(AttributeAt(doc, L"i:FDT/i:DtmInfo/i:FDTVersion", L"release"), L"1");
    EXPECT_EQ(AttributeAt(doc, L"i:FDT/i:DtmInfo/i:FDTVersion", L"build"), L"25");
    EXPECT_EQ(AttributeAt(doc, L"//t:DtmDeviceType", L"dtmDevTypeID"), L"E57DD688-BDAD-4543-8371-A0F85E7444D2");
    EXPECT_EQ(AttributeAt(doc, L"//t:DtmDeviceType", L"dtmDevTypeIDVersion"), L"1");
    EXPECT_EQ(AttributeAt(doc, L"//t:DeviceIcon", L"path"), L"/opt/dtm/data/images/devicesmall.ico");

    // The built text parses back to the same members.
    auto again = Load(built);
    // Load has put a new object into object_, while info keeps its own reference to the old one.
    // These checks therefore read what was parsed from the built text, not the patched document in
    // memory.
    EXPECT_EQ(GetText(again.get(), &_DtmInformation::get_ImagePath).text, L"/opt/dtm/data/images/devicesmall.ico");
    // In paths given to the class, fdt stands for the information namespace, the one of FDT,
    // DtmInfo and FDTVersion. In the documents themselves the same prefix is bound to the
    // data-types namespace.
    com::Bstr path(L"fdt:FDT/fdt:DtmInfo/fdt:FDTVersion"), attr(L"build");
    com::Bstr text;
    ASSERT_EQ(again->GetAttribueValue(path.get(), attr.get(), text.Out()), S_OK);
    EXPECT_EQ(text.str(), L"25");
    EXPECT_EQ(GetText(again.get(), &_DtmInformation::get_dtmname).text, L"VarnP FF V03 DTM Varn03h");
  }
}

TEST_F(DtmInformationTest, GoldenBuildOfASmallDocument) {
  auto info = Load(InfoDoc(L"<fdt:VersionInformation name='A' vendor='V' version='1' date='2020-01-02'/>",
                           L"major='1' minor='2' release='0'"));
  com::Bstr name(L"B"), release(L"7"), build(L"8"), typeId(L"ID"), version(L"2");
  ASSERT_EQ(info->put_dtmname(name.get()), S_OK);
  ASSERT_EQ(info->put_FdtVersionMinor(3), S_OK);
  // A negative number is accepted and written as plain text, so manufacturerId changes from 12 to
  // -5.
  ASSERT_EQ(info->put_ManufacturerId(-5), S_OK);
  // Writes True with a capital letter. The golden text has it next to the untouched writeAccess,
  // which keeps the lower-case true of the source.
  ASSERT_EQ(info->put_readAccess(VARIANT_TRUE), S_OK);
  ASSERT_EQ(info->AddReleaseAndBuildInfo(release.get(), build.get()), S_OK);
  ASSERT_EQ(info->AddDtmDevTypeIdandVersion(typeId.get(), version.get()), S_OK);
  // Existing attributes keep their place when they are changed, as release does in going from 0 to
  // 7. New ones, such as build and the two dtmDevTypeID attributes, follow at the end. The source
  // has no XML declaration, and none is added.
  EXPECT_EQ(Build(object_),
            L"<FDT xmlns=\"x-schema:DTMInformationSchema.xml\" xmlns:fdt=\"x-schema:FDTDataTypesSchema.xml\"><DtmInfo>"
            L"<fdt:VersionInformation name=\"B\" vendor=\"V\" version=\"1\" date=\"2020-01-02\"/>"
            L"<FDTVersion major=\"1\" minor=\"3\" release=\"7\" build=\"8\"/><DtmDeviceTypes>"
            L"<fdt:DtmDeviceType deviceTypeInformation=\"T\" readAccess=\"True\" writeAccess=\"true\" "
            L"manufacturerId=\"-5\" deviceTypeId=\"abc\" classificationId=\"c\" dtmDevTypeID=\"ID\" "
            L"dtmDevTypeIDVersion=\"2\"/></DtmDeviceTypes></DtmInfo></FDT>\r\n");
}

TEST_F(DtmInformationTest, LooksUpByQualifiedNameAsWrittenAndByNamespaceInPaths) {
  // Two version elements: the first one is read and written.
  auto info = Load(InfoDoc(L"<fdt:VersionInformation name='first'/><fdt:VersionInformation name='second'/>"));
  com::Bstr changed(L"changed");
  ASSERT_EQ(info->put_dtmname(changed.get()), S_OK);
  EXPECT_EQ(GetText(info.get(), &_DtmInformation::get_dtmname).text, L"changed");
  // The second element still has its old name, so the write above touched only the first match.
  EXPECT_NE(Build(object_).find(L"name=\"second\""), std::wstring::npos);

  // The same element under another prefix is not found by tag ...
  info = Load(L"<FDT xmlns='x-schema:DTMInformationSchema.xml' xmlns:d='x-schema:FDTDataTypesSchema.xml'>"
              L"<DtmInfo><d:VersionInformation name='n'/><FDTVersion major='4' minor='0'/>"
              L"<DtmDeviceTypes><d:DtmDeviceType deviceTypeId='9'/></DtmDeviceTypes></DtmInfo></FDT>");
  TextAnswer name = GetText(info.get(), &_DtmInformation::get_dtmname);
  // Tag look-up compares the name as written, prefix included. The element is in the right
  // namespace, but it is called d:VersionInformation and not fdt:VersionInformation, so it counts
  // as absent.
  EXPECT_EQ(name.hr, kObjectRequired);
  EXPECT_TRUE(name.null);
  // ... while the paths resolve namespaces whatever the document's prefixes.
  LONG deviceType = 0;
  // The device type in this document also uses the prefix d, but this member finds it by path and
  // so by namespace.
  EXPECT_EQ(info->get_deviceTypeId(&deviceType), S_OK);
  EXPECT_EQ(deviceType, 9);
  com::Bstr path(L"fdt:FDT/fdt:DtmInfo/fdt:FDTVersion"), attr(L"major");
  TextAnswer major{};
  {
    // GetText fits getters whose only argument is the result. This look-up also takes a path and
    // an attribute name, so the answer is filled by hand.
    com::Bstr text;
    major.hr = info->GetAttribueValue(path.get(), attr.get(), text.Out());
    major.text = text.str();
  }
  EXPECT_EQ(major.hr, S_OK);
  EXPECT_EQ(major.text, L"4");
}

TEST_F(DtmInformationTest, MissingNodesConversionsAndRejectedValuesFailTheMember) {
  auto info = Load(InfoDoc(L"<fdt:VersionInformation name='n'/>", L"major='70000' minor='x'"));
  SHORT shortValue = 5;
  // 70000 is a number but exceeds the 32767 that a SHORT can hold, hence overflow. The x of minor
  // is no number at all, hence the type mismatch below.
  EXPECT_EQ(info->get_FdtVersionMajor(&shortValue), kOverflow);
  // The variable started as 5, so 0 shows that the member resets its result even when it fails.
  // The LONG and DATE checks below use the same trick.
  EXPECT_EQ(shortValue, 0);
  EXPECT_EQ(info->get_FdtVersionMinor(&shortValue), kTypeMismatch);
  LONG longValue = 5;
  EXPECT_EQ(info->get_deviceTypeId(&longValue), kTypeMismatch);
  EXPECT_EQ(longValue, 0);
  // Absent attributes and elements; lets never create an attribute.
  EXPECT_EQ(GetText(info.get(), &_DtmInformation::get_vendorname).hr, kObjectRequired);
  com::Bstr value(L"v");
  // A let on a missing attribute fails and changes nothing, and the search in the built text
  // confirms that no vendor attribute appeared. Only the Add members create attributes.
  EXPECT_EQ(info->put_vendorname(value.get()), kObjectRequired);
  EXPECT_EQ(Build(object_).find(L"vendor="), std::wstring::npos);
  EXPECT_EQ(info->put_ImagePath(value.get()), kObjectRequired);
  EXPECT_EQ(info->put_DeviceTypeInformationPath(value.get()), kObjectRequired);
  DATE date = 1;
  EXPECT_EQ(info->get_dtmdate(&date), kObjectRequired);
  EXPECT_EQ(date, 0);

  // AddReleaseAndBuildInfo replaces an attribute already there.
  info = Load(InfoDoc(L"", L"major='1' minor='2' release='0'"));
  com::Bstr release(L"3"), build(L"4");
  ASSERT_EQ(info->AddReleaseAndBuildInfo(release.get(), build.get()), S_OK);
  std::wstring built = Build(object_);
  // The whole tag is compared, so a second release attribute or a different order would show.
  // release goes from 0 to 3 in its place, and build is added behind it.
  EXPECT_NE(built.find(L"<FDTVersion major=\"1\" minor=\"2\" release=\"3\" build=\"4\"/>"), std::wstring::npos)
      << platform::Narrow(built);

  // SetAttribueValue answers an empty VARIANT and stores the value unchanged.
  com::Bstr path(L"fdt:FDT/fdt:DtmInfo/fdt:DtmInfo"), attr(L"major");
  VARIANT result;
  // Preset to another type so that VT_EMPTY afterwards proves the member wrote the result. It does
  // so on failure as well as on success.
  result.vt = VT_I4;
  EXPECT_EQ(info->SetAttribueValue(path.get(), attr.get(), com::Variant::I4(1).raw(), &result), kObjectRequired);
  EXPECT_EQ(result.vt, VT_EMPTY);
  com::Bstr versionPath(L"fdt:FDT/fdt:DtmInfo/fdt:FDTVersion");
  result.vt = VT_I4;
  // Stored as an integer VARIANT and read back as a SHORT below, replacing the 1 that the document
  // had.
  EXPECT_EQ(info->SetAttribueValue(versionPath.get(), attr.get(), com::Variant::I4(6).raw(), &result), S_OK);
  EXPECT_EQ(result.vt, VT_EMPTY);
  SHORT major = 0;
  EXPECT_EQ(info->get_FdtVersionMajor(&major), S_OK);
  EXPECT_EQ(major, 6);
}

TEST_F(DtmInformationTest, UnloadableTextLeavesEveryMemberFailing) {
  object_ = Create(L"GenericVarnP.DtmInformation");
  // The caller gets S_OK for a document that was never loaded, and the failures come only from the
  // members called later.
  EXPECT_EQ(Parse(object_, L"<FDT><DtmInfo></FDT>"), S_OK);
  ASSERT_EQ(dtm_->LogCalls().size(), 1u);
  EXPECT_EQ(dtm_->LogCalls()[0].loggerName, L"DtmInformation");
  auto info = As<_DtmInformation>(object_);
  EXPECT_EQ(GetText(info.get(), &_DtmInformation::get_dtmname).hr, kObjectRequired);
  com::Bstr a(L"1"), b(L"2");
  // Unlike the lets, this member can create attributes, but it still needs an FDTVersion element
  // to put them on.
  EXPECT_EQ(info->AddReleaseAndBuildInfo(a.get(), b.get()), kObjectRequired);
  EXPECT_EQ(Build(object_), L"");
}

class DeviceTypeTest : public xmldocs_test::XmlDocsFixture {
 protected:
  // For this class S_OK does prove that the text was loaded, since it answers malformed text with
  // kObjectRequired.
  com::ComPtr<_DeviceType> Load(std::wstring_view text) {
    object_ = Create(L"GenericVarnP.DeviceType");
    EXPECT_EQ(Parse(object_, text), S_OK);
    return As<_DeviceType>(object_);
  }
  com::ComPtr<IXmlObject> object_;
};

TEST_F(DeviceTypeTest, ListsCarryOneEmptyEntryAfterTheirValues) {
  auto types = Load(xmldocs_test::DataFile("DtmInformation.xml"));
  com::SafeArray buses, languages;
  ASSERT_EQ(types->get_BusCategory(buses.Out()), S_OK);
  ASSERT_EQ(types->get_Language(languages.Out()), S_OK);
  // One value gives two entries, at indexes 0 and 1. In general the upper bound equals the number
  // of values, so a loop up to it also meets the empty entry.
  ListAnswer bus = ReadList(buses.get());
  EXPECT_EQ(bus.lower, 0);
  EXPECT_EQ(bus.upper, 1);
  EXPECT_EQ(bus.entries, (std::vector<std::wstring>{L"036D1691-387B-11D4-86E1-00E0987270B9", L"<null>"}));
  ListAnswer language = ReadList(languages.get());
  EXPECT_EQ(language.entries, (std::vector<std::wstring>{L"1033", L"<null>"}));
  // Several values keep their order, the empty entry after the last.
  types = Load(L"<t xmlns:fdt='urn:f'><fdt:LanguageId languageId='1033'/><fdt:LanguageId languageId='1031'/></t>");
  ASSERT_EQ(types->get_Language(languages.Out()), S_OK);
  EXPECT_EQ(ReadList(languages.get()).entries, (std::vector<std::wstring>{L"1033", L"1031", L"<null>"}));

  // A document without such elements: one empty entry.
  types = Load(L"<x:Types xmlns:x='urn:t' xmlns:fdt='urn:f'><fdt:Other/></x:Types>");
  ASSERT_EQ(types->get_BusCategory(buses.Out()), S_OK);
  EXPECT_EQ(ReadList(buses.get()).entries, std::vector<std::wstring>{L"<null>"});
  // An element without its attribute fails the list.
  types = Load(L"<t xmlns:fdt='urn:f'><fdt:BusCategory busCategory='a'/><fdt:BusCategory/></t>");
  // The first element has a good value, but one missing attribute rejects the whole list. No
  // shortened array is returned, and buses no longer holds the earlier one.
  EXPECT_EQ(types->get_BusCategory(buses.Out()), kObjectRequired);
  EXPECT_FALSE(buses);
}

TEST_F(DeviceTypeTest, MoreEntriesThanTheSixteenBitCounterHoldsOverflow) {
  // The two counts lie on either side of the largest signed 16-bit number, 32767. Both documents
  // parse, so the overflow comes from building the list.
  for (long count : {32767L, 32768L}) {
    std::wstring text = L"<t xmlns:fdt='urn:f'>";
    for (long i = 0; i < count; ++i) text += L"<fdt:LanguageId languageId='1'/>";
    text += L"</t>";
    auto types = Load(text);
    com::SafeArray languages;
    HRESULT hr = types->get_Language(languages.Out());
    if (count == 32767) {
      ASSERT_EQ(hr, S_OK);
      // 32767 values plus the empty entry make 32768 entries with a top index of 32767, which just
      // fits. One more value would need index 32768.
      EXPECT_EQ(languages.size(), 32768);
    } else {
      EXPECT_EQ(hr, kOverflow);
      EXPECT_FALSE(languages);
    }
  }
}

}  // namespace
