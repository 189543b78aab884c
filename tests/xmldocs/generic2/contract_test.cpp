// What every class of this group shares: creation by ProgID in any letter
// case, the contract's interfaces, Build before Parse, and the answer to a
// text that does not load, in each class's Parse form.
#include <gtest/gtest.h>

#include "tests/xmldocs/generic2/Generic2Fixture.h"
#include "xmldocs/generic/DeviceStatus.h"
#include "xmldocs/generic/DeviceType.h"
#include "xmldocs/generic/DtmDocument.h"
#include "xmldocs/generic/DtmInformation.h"
#include "xmldocs/generic/FrameInformation.h"
#include "xmldocs/generic/OnlineCompare.h"
#include "xmldocs/generic/ParentInformation.h"
#include "xmldocs/generic/SystemGuiLabel.h"
#include "xmldocs/generic/UserInformation.h"

namespace {

using namespace generic2_test;

// One row drives both loops over the table, so a class added here is covered by the creation test
// and the malformed-text test alike.
struct ClassCase {
  const wchar_t* progId;
  GUID clsid;
  GUID defaultInterface;
  HRESULT malformedParse;     // Parse of a text that does not load (S_OK, 91, or any failure: E_FAIL)
  const wchar_t* loadLogger;  // the logger name of the load-failure line
};

// The logger name can't be derived from the ProgID: DeviceType and DtmDocument both expect
// DTMFunctionCall, and FrameInformation expects DTMFrameInformation. Each row therefore spells it
// out.
const ClassCase kClasses[] = {
    {L"GenericVarnP.DtmInformation", CLSID_DtmInformation, _DtmInformation::kIID, S_OK, L"DtmInformation"},
    {L"GenericVarnP.DeviceType", CLSID_DeviceType, _DeviceType::kIID, kObjectRequired, L"DTMFunctionCall"},
    {L"GenericVarnP.DtmDocument", CLSID_DtmDocument, _DtmDocument::kIID, S_OK, L"DTMFunctionCall"},
    {L"GenericVarnP.UserInformation", CLSID_UserInformation, _UserInformation::kIID, kObjectRequired,
     L"UserInformation"},
    {L"GenericVarnP.SystemGuiLabel", CLSID_SystemGuiLabel, _SystemGuiLabel::kIID, kObjectRequired,
     L"SystemGuiLabel"},
    {L"GenericVarnP.ParentInformation", CLSID_ParentInformation, _ParentInformation::kIID, S_OK,
     L"ParentInformation"},
    {L"GenericVarnP.FrameInformation", CLSID_FrameInformation, _FrameInformation::kIID, E_FAIL,
     L"DTMFrameInformation"},
    {L"GenericVarnP.DeviceStatus", CLSID_DeviceStatus, _DeviceStatus::kIID, kObjectRequired, L"DeviceStatus"},
    {L"GenericVarnP.OnlineCompare", CLSID_OnlineCompare, _OnlineCompare::kIID, kObjectRequired, L"OnlineCompare"},
};

std::wstring Lower(std::wstring text) {
  for (auto& c : text) c = static_cast<wchar_t>(std::towlower(c));
  return text;
}
std::wstring Upper(std::wstring text) {
  for (auto& c : text) c = static_cast<wchar_t>(std::towupper(c));
  return text;
}

class GenericContractTest : public xmldocs_test::XmlDocsFixture {};

TEST_F(GenericContractTest, ProgIdsResolveInAnyLetterCaseToObjectsWithTheContractInterfaces) {
  for (const ClassCase& c : kClasses) {
    SCOPED_TRACE(platform::Narrow(c.progId));
    // Three spellings per class: as listed, all lower and all upper. The braced list keeps its
    // temporary strings alive for the whole loop.
    for (const std::wstring& name : {std::wstring(c.progId), Lower(c.progId), Upper(c.progId)}) {
      CLSID clsid;
      // An assertion rather than an expectation, because clsid has no initial value and the
      // comparison below means something only after S_OK. A failure ends the whole test, so later
      // rows then go unchecked.
      ASSERT_EQ(CLSIDFromProgID(name.c_str(), &clsid), S_OK) << platform::Narrow(name);
      EXPECT_EQ(clsid, c.clsid);
    }
    // The object is made from the lower-case name, so creation itself, not just the ProgID
    // look-up, has to ignore letter case.
    com::ComPtr<IXmlObject> object = Create(Lower(c.progId).c_str());
    ASSERT_TRUE(object);
    com::ComPtr<IUnknown> unknown;
    // The interface id comes from the table at run time, hence the raw QueryInterface in place of
    // the typed As used for the interfaces known at compile time.
    EXPECT_EQ(object->QueryInterface(c.defaultInterface, unknown.OutVoid()), S_OK);
    EXPECT_TRUE(As<IXmlParser>(object));
    EXPECT_TRUE(As<IXmlBuilder>(object));
    // Build right after Init: the empty document.
    EXPECT_EQ(Build(object), L"");
  }
  // The documentation document also serves the DTM's filling interface.
  com::ComPtr<IXmlObject> document = Create(L"GenericVarnP.DtmDocument");
  EXPECT_TRUE(As<IGenericDtmDocument>(document));
}

TEST_F(GenericContractTest, MalformedTextIsLoggedOnceAndAnsweredInTheClassesForm) {
  for (const ClassCase& c : kClasses) {
    SCOPED_TRACE(platform::Narrow(c.progId));
    // A fresh fake for each row, set before Create, so that the count of one log line below
    // belongs to this class alone and does not add up over the loop.
    dtm_ = com::MakeObject<FakeGenericDtm>();
    com::ComPtr<IXmlObject> object = Create(c.progId);
    ASSERT_TRUE(object);
    // The open element is never closed, so the end tag of the root does not match. The fdt prefix
    // is declared, which leaves this as the only error in the text.
    HRESULT hr = Parse(object, L"<fdt:FDT xmlns:fdt='x-schema:A.xml'><open></fdt:FDT>");
    // E_FAIL in the table is a marker, not an exact code: any failure passes except
    // kObjectRequired, which is the answer of other classes.
    if (c.malformedParse == E_FAIL) {
      EXPECT_TRUE(FAILED(hr));
      EXPECT_NE(hr, kObjectRequired);
    } else {
      EXPECT_EQ(hr, c.malformedParse);
    }
    ASSERT_EQ(dtm_->LogCalls().size(), 1u);
    const auto& line = dtm_->LogCalls()[0];
    EXPECT_EQ(line.level, L"Error");
    EXPECT_EQ(line.loggerName, c.loadLogger);
    // rfind with position 0 can match only at the start, so this is a prefix test. The next check
    // requires some detail after the prefix.
    EXPECT_EQ(line.text.rfind(L"IXmlParser_Parse::", 0), 0u) << platform::Narrow(line.text);
    EXPECT_GT(line.text.size(), std::wstring(L"IXmlParser_Parse::").size());
    // Whatever code Parse answered, Build still succeeds with empty text and gives back no part of
    // the rejected input.
    EXPECT_EQ(Build(object), L"");
  }
}

TEST_F(GenericContractTest, FrameInformationReportsTheParserCodeInItsLineAndAnswer) {
  com::ComPtr<IXmlObject> object = Create(L"GenericVarnP.FrameInformation");
  HRESULT hr = Parse(object, L"<FDT><open></FDT>");
  ASSERT_TRUE(FAILED(hr));
  ASSERT_EQ(dtm_->LogCalls().size(), 1u);
  // The code is expected as a signed decimal, so a failure such as 0x80004005 would read
  // -2147467259. The line must carry the same value that Parse returned, not merely some failure.
  EXPECT_NE(dtm_->LogCalls()[0].text.find(L"parseError = " + std::to_wstring(static_cast<long>(hr)) +
                                          L",Error Code = 0"),
            std::wstring::npos)
      << platform::Narrow(dtm_->LogCalls()[0].text);
}

TEST_F(GenericContractTest, MembersWithoutInitFailWithObjectRequired) {
  com::ComPtr<_SystemGuiLabel> label;
  // CreateInstance is called directly instead of the fixture's Create, so the object exists but
  // has had no Init. Getters and setters must then fail with an error code rather than crash.
  ASSERT_EQ(label.CreateInstance(L"GenericVarnP.SystemGuiLabel"), S_OK);
  EXPECT_EQ(GetText(label.get(), &_SystemGuiLabel::get_GuiLabel).hr, kObjectRequired);
  com::ComPtr<_DeviceStatus> status;
  ASSERT_EQ(status.CreateInstance(L"GenericVarnP.DeviceStatus"), S_OK);
  com::Bstr name(L"n"), value(L"v");
  EXPECT_EQ(status->put_StatusEntry(0, name.get(), value.get()), kObjectRequired);
  EXPECT_EQ(status->put_StatusFlag(value.get()), kObjectRequired);
}

}  // namespace
