// GenericVarnP.BasicChannelParameters: the channel template written and read
// back through every member, the gateway bus category attribute created when
// missing, and failures that reach the caller without a log line.
#include "tests/xmldocs/generic2/Generic2Fixture.h"
#include "xmldocs/generic/BasicChannelParameters.h"

namespace {

using namespace generic2_test;

constexpr wchar_t kProgId[] = L"GenericVarnP.BasicChannelParameters";
constexpr wchar_t kChannelNamespaces[] =
    L"xmlns:x='x-schema:FDTBasicChannelParameterSchema.xml' xmlns:fdt='x-schema:FDTDataTypesSchema.xml'";

class BasicChannelTest : public xmldocs_test::XmlDocsFixture {
 protected:
  com::ComPtr<_BasicChannelParameters> Load(std::wstring_view text) {
    object_ = Create(kProgId);
    EXPECT_EQ(Parse(object_, text), S_OK);
    return As<_BasicChannelParameters>(object_);
  }
  com::ComPtr<IXmlObject> object_;
};

TEST_F(BasicChannelTest, TemplateWrittenAndReadBackThroughEveryMember) {
  auto channel = Load(xmldocs_test::DataFile("BasicChannelParameter.xml"));
  EXPECT_EQ(channel->SetVersionInformation(com::Bstr(L"Varn DTM").get(), com::Bstr(L"Corvane").get(),
                                           com::Bstr(L"3.1").get(), 45000.0),
            S_OK);
  EXPECT_EQ(channel->SetBasicChannel(com::Bstr(L"Sensor 1").get(), com::Bstr(L"M\\C1").get()), S_OK);
  EXPECT_EQ(channel->put_GatewayBusCategory(com::Bstr(L"{bus}").get()), S_OK);

  const xml::Document built = LoadBuilt(Build(object_), kChannelNamespaces);
  EXPECT_EQ(AttributeAt(built, L"x:FDT/x:FDTChannelType/fdt:VersionInformation", L"name"), L"Varn DTM");
  EXPECT_EQ(AttributeAt(built, L"x:FDT/x:FDTChannelType/fdt:VersionInformation", L"date"), L"2023-03-15");
  EXPECT_EQ(AttributeAt(built, L"x:FDT/x:FDTBasicChannel", L"fdt:id"), L"M\\C1");
  EXPECT_EQ(AttributeAt(built, L"x:FDT/x:FDTChannelType", L"gatewayBusCategory"), L"{bus}");

  // The built text parses into a second object that reads every value back.
  auto back = Load(Build(object_));
  com::Bstr name(L"old"), vendor, version, tag, id;
  DATE date = 0;
  EXPECT_EQ(back->GetVersionInformation(name.Out(), vendor.Out(), version.Out(), &date), S_OK);
  EXPECT_EQ(name.str(), L"Varn DTM");
  EXPECT_EQ(vendor.str(), L"Corvane");
  EXPECT_EQ(version.str(), L"3.1");
  EXPECT_EQ(date, 45000.0);
  EXPECT_EQ(back->GetBasicChannel(tag.Out(), id.Out()), S_OK);
  EXPECT_EQ(tag.str(), L"Sensor 1");
  EXPECT_EQ(id.str(), L"M\\C1");
  TextAnswer category = GetText(back.get(), &_BasicChannelParameters::get_GatewayBusCategory);
  EXPECT_EQ(category.hr, S_OK);
  EXPECT_EQ(category.text, L"{bus}");
  EXPECT_TRUE(Logs().empty());
}

TEST_F(BasicChannelTest, FailuresReachTheCallerAndNothingIsLogged) {
  // A template without the gateway bus category: the get fails, the let adds it.
  auto channel = Load(
      L"<FDT xmlns='x-schema:FDTBasicChannelParameterSchema.xml' xmlns:fdt='x-schema:FDTDataTypesSchema.xml'>"
      L"<FDTChannelType><fdt:VersionInformation name='n' vendor='v' version='1'/></FDTChannelType>"
      L"<FDTBasicChannel fdt:tag='t'/></FDT>");
  ASSERT_TRUE(Logs().empty()) << "the template is valid";
  TextAnswer category = GetText(channel.get(), &_BasicChannelParameters::get_GatewayBusCategory);
  EXPECT_EQ(category.hr, kObjectRequired);
  EXPECT_TRUE(category.null);
  EXPECT_EQ(channel->put_GatewayBusCategory(com::Bstr(L"added").get()), S_OK);
  EXPECT_EQ(GetText(channel.get(), &_BasicChannelParameters::get_GatewayBusCategory).text, L"added");

  // No "date": the three texts before it are written, then the member fails.
  EXPECT_EQ(channel->SetVersionInformation(com::Bstr(L"N").get(), com::Bstr(L"V").get(), com::Bstr(L"2").get(), 1.0),
            kObjectRequired);
  // Read back: the texts arrive, the date keeps what the caller passed.
  com::Bstr name, vendor, version;
  DATE date = 7.0;
  EXPECT_EQ(channel->GetVersionInformation(name.Out(), vendor.Out(), version.Out(), &date), kObjectRequired);
  EXPECT_EQ(name.str(), L"N");
  EXPECT_EQ(version.str(), L"2");
  EXPECT_EQ(date, 7.0);
  // No "fdt:id": the tag is read, the id keeps the caller's text.
  com::Bstr tag;
  BSTR id = com::AllocBstr(L"mine");
  EXPECT_EQ(channel->GetBasicChannel(tag.Out(), &id), kObjectRequired);
  EXPECT_EQ(tag.str(), L"t");
  EXPECT_EQ(com::BstrToWString(id), L"mine");
  SysFreeString(id);
  EXPECT_EQ(channel->SetBasicChannel(com::Bstr(L"T").get(), com::Bstr(L"I").get()), kObjectRequired);

  EXPECT_TRUE(Logs().empty());

  // A document without the elements (its load failed and was logged): every
  // member fails with 0x800A005B and adds no line.
  auto empty = Load(L"<FDT xmlns='x-schema:FDTBasicChannelParameterSchema.xml'/>");
  const std::size_t logged = Logs().size();
  EXPECT_EQ(empty->SetBasicChannel(com::Bstr(L"T").get(), com::Bstr(L"I").get()), kObjectRequired);
  EXPECT_EQ(empty->put_GatewayBusCategory(com::Bstr(L"x").get()), kObjectRequired);
  EXPECT_EQ(empty->SetVersionInformation(nullptr, nullptr, nullptr, 0.0), kObjectRequired);
  EXPECT_EQ(empty->GetBasicChannel(nullptr, nullptr), E_POINTER);
  EXPECT_EQ(Logs().size(), logged);
}

TEST_F(BasicChannelTest, TextThatDoesNotLoadIsLoggedAndParseAnswersOk) {
  // Not well-formed, and well-formed but not valid against the schema.
  for (const wchar_t* text : {L"<FDT", L"<FDT xmlns='x-schema:FDTBasicChannelParameterSchema.xml'><Unknown/></FDT>"}) {
    SCOPED_TRACE(platform::Narrow(text));
    dtm_ = com::MakeObject<FakeGenericDtm>();
    auto channel = Load(text);
    ASSERT_EQ(Logs().size(), 1u);
    EXPECT_EQ(Logs()[0].rfind(L"Error|BasicChannelParameters|IXmlParser_Parse::", 0), 0u)
        << platform::Narrow(Logs()[0]);
    EXPECT_EQ(channel->SetBasicChannel(com::Bstr(L"T").get(), com::Bstr(L"I").get()), kObjectRequired);
  }
}

}  // namespace
