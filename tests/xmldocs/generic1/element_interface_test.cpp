// The element interface of GenericVarnP is one interface: an element that one
// class hands out is taken by the element members of every other class.
#include <gtest/gtest.h>

#include "platform/com/variant.h"
#include "tests/xmldocs/common/XmlDocsFixture.h"
#include "xmldocs/generic/DtmFunctions.h"
#include "xmldocs/generic/FrameInformation.h"

namespace {

using ElementInterfaceTest = xmldocs_test::XmlDocsFixture;

TEST_F(ElementInterfaceTest, FunctionListElementMembersTakeAndAnswerDomElements) {
  auto frame = Create(L"GenericVarnP.FrameInformation");
  ASSERT_EQ(Parse(frame, L"<FDT xmlns='x-schema:DTMEnvironmentSchema.xml' xmlns:v='x-schema:DTMInformationSchema.xml'>"
                         L"<FrameVersion><v:FDTVersion major='1' minor='2'/></FrameVersion></FDT>"),
            S_OK);
  com::ComPtr<IXMLDOMNode> version;
  ASSERT_EQ(As<_FrameInformation>(frame)->GetFdtVersionNode(version.Out()), S_OK);
  com::ComPtr<IXMLDOMElement> parent;
  ASSERT_EQ(version.As(&parent), S_OK);

  auto functions = Create(L"GenericVarnP.DtmFunctions");
  ASSERT_EQ(Parse(functions, L"<FDT xmlns='x-schema:DTMFunctionsSchema.xml'><List/></FDT>"), S_OK);
  auto members = As<_DtmFunctions>(functions);
  com::ComPtr<IXMLDOMElement> created;
  ASSERT_EQ(members->CreateElementWithNameSpace(parent.get(), com::Bstr(L"Extra").get(), created.Out()), S_OK);
  ASSERT_TRUE(created);
  IXMLDOMElement* target = created.get();
  ASSERT_EQ(members->AddAttribute(&target, com::Bstr(L"note").get(), com::Bstr(L"added").get()), S_OK);

  // The answered element is a DOM node like the other classes' elements.
  com::Bstr name;
  ASSERT_EQ(created->get_nodeName(name.Out()), S_OK);
  EXPECT_EQ(name.str(), L"Extra");
  com::Variant note;
  EXPECT_EQ(created->getAttribute(com::Bstr(L"note").get(), note.Out()), S_OK);
  ASSERT_EQ(note.get()->vt, VT_BSTR);
  EXPECT_EQ(com::BstrToWString(note.get()->bstrVal), L"added");
  // And it sits under the element it was given.
  com::Bstr text;
  ASSERT_EQ(version->get_xml(text.Out()), S_OK);
  EXPECT_NE(text.str().find(L"<Extra xmlns=\"x-schema:DTMFunctionsSchema.xml\" note=\"added\"/>"), std::wstring::npos)
      << platform::Narrow(text.str());
  EXPECT_TRUE(dtm_->LogCalls().empty());
}

}  // namespace
