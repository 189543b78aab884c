// The user information: reading the frame's user document and the level test.
#include <gtest/gtest.h>

#include "CoreLib/DtmLib/DtmUser.h"
#include "platform/com/bstr.h"
#include "tests/support/DtmLogCapture.h"
#include "xmldocs/generic/UserInformation.h"

namespace {

// A parsed user document: the texts and flags it answers, and one property
// that can be made to fail.
class FakeUserDocument : public com::ComObject<IXmlObject, _UserInformation> {
 public:
  // The getters below pick their text by position: 0 project, 1 user, 2 level, 3 location, 4
  // session. Reordering the list changes which property returns which text.
  std::wstring texts[5] = {L"Plant A", L"maria", L"Observer", L"Control room", L"Night shift"};
  bool nullLocation = false;
  VARIANT_BOOL administrator = VARIANT_TRUE;
  // VARIANT_TRUE is -1, so 1 is non-zero yet not equal to it. That separates a reader comparing
  // with VARIANT_TRUE from one that only tests for non-zero.
  VARIANT_BOOL oemService = 1;  // not VARIANT_TRUE
  // Any failing code set here is returned by get_UserLevel in place of the text, and the out
  // parameter is then left unwritten.
  HRESULT failUserLevel = S_OK;

  HRESULT GetTypeInfoCount(UINT* count) override {
    *count = 0;
    return S_OK;
  }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT GetIDsOfNames(REFIID, const wchar_t**, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override { return E_NOTIMPL; }
  HRESULT Init(IGenericDtm*, IUnknown*) override { return S_OK; }

  HRESULT get_ProjectName(BSTR* v) override { return Text(0, v); }
  HRESULT get_UserName(BSTR* v) override { return Text(1, v); }
  HRESULT get_UserLevel(BSTR* v) override { return FAILED(failUserLevel) ? failUserLevel : Text(2, v); }
  HRESULT get_LoginLocation(BSTR* v) override {
    // Success with a null BSTR is a different case from a failed call: the reader gets S_OK and
    // must cope with the null itself.
    if (nullLocation) {
      *v = nullptr;
      return S_OK;
    }
    return Text(3, v);
  }
  HRESULT get_SessionDescription(BSTR* v) override { return Text(4, v); }
  HRESULT get_Administrator(VARIANT_BOOL* v) override {
    *v = administrator;
    return S_OK;
  }
  HRESULT get_OEMService(VARIANT_BOOL* v) override {
    *v = oemService;
    return S_OK;
  }

 private:
  // Allocates a new BSTR on each call, which the caller owns by COM convention. The index is not
  // checked and must be 0 to 4.
  HRESULT Text(int i, BSTR* v) {
    *v = com::AllocBstr(texts[i]);
    return S_OK;
  }
};

// A document of another kind.
class OtherDocument : public com::ComObject<IXmlObject> {
 public:
  HRESULT GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT GetIDsOfNames(REFIID, const wchar_t**, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override { return E_NOTIMPL; }
  HRESULT Init(IGenericDtm*, IUnknown*) override { return S_OK; }
};

TEST(DtmUser, ReadsEveryFieldOfTheUserDocument) {
  auto doc = com::MakeObject<FakeUserDocument>();
  // Set before the user is constructed, because the constructor does the reading.
  doc->nullLocation = true;
  DtmLib::DtmUser user(static_cast<IXmlObject*>(doc.get()));
  EXPECT_EQ(user.ProjectName, L"Plant A");
  EXPECT_EQ(user.UserName, L"maria");
  EXPECT_EQ(user.UserLevel, L"Observer");
  EXPECT_EQ(user.LoginLocation, L"") << "a null text reads as empty";
  EXPECT_EQ(user.SessionDescription, L"Night shift");
  EXPECT_TRUE(user.Administrator);
  EXPECT_FALSE(user.OEMService) << "only VARIANT_TRUE counts as true";
}

TEST(DtmUser, AnUnreadableDocumentGivesAnEmptyUserOrAnError) {
  DtmLogCapture log;
  DtmLib::DtmUser none(nullptr);
  // The temporary document pointer is released at the end of this statement, so the checks below
  // rely on fields filled during construction.
  DtmLib::DtmUser other(static_cast<IXmlObject*>(com::MakeObject<OtherDocument>().get()));
  for (const auto* user : {&none, &other}) {
    EXPECT_EQ(user->UserLevel, L"");
    EXPECT_FALSE(user->Administrator);
    EXPECT_TRUE(user->IsUserLevel(L"observer")) << "an empty level matches every name";
  }
  // Exactly two equal entries: the null pointer and the foreign document each log this error once,
  // and the IsUserLevel calls add none.
  EXPECT_EQ(log.At("ERROR"), std::vector<std::string>(2, "DtmUser::DtmUser : _UserInformationPtr query interface failed!"));

  auto failing = com::MakeObject<FakeUserDocument>();
  // The top bit of the code is set, so FAILED holds and the getter returns it.
  failing->failUserLevel = MakeHresult(0x800A005Bu);
  try {
    DtmLib::DtmUser user(static_cast<IXmlObject*>(failing.get()));
    // Reached only if the constructor returns normally.
    ADD_FAILURE() << "a failing property read must raise";
  } catch (const com::ComError& e) {
    EXPECT_EQ(e.Error(), MakeHresult(0x800A005Bu));
  }
}

// The direction matters: the stored level must be a prefix of the asked name. Stored "obs" matches
// "observer", but stored "Operator" does not match "Op", being longer than it.
TEST(DtmUser, IsUserLevelComparesTheStoredLevelAsAPrefixIgnoringCase) {
  struct Case {
    const wchar_t* stored;
    const wchar_t* asked;
    bool expected;
  } cases[] = {
      {L"Observer", L"observer", true}, {L"obs", L"observer", true},       {L"", L"observer", true},
      {L"observers", L"observer", false}, {L"operator", L"observer", false}, {L"OPERATOR", L"Operator", true},
      {L"Operator", L"Op", false},
  };
  for (const auto& c : cases) {
    DtmLib::DtmUser user;
    user.UserLevel = c.stored;
    EXPECT_EQ(user.IsUserLevel(c.asked), c.expected) << platform::Narrow(c.stored) << " / " << platform::Narrow(c.asked);
  }
}

}  // namespace
