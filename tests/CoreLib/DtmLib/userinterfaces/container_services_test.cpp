// The container services of the DTM object: exported functions by name (one
// fixed signature), data files through the cache or not, and the accessors.
#include <gtest/gtest.h>

#include "platform/win/module.h"
#include "tests/CoreLib/DtmLib/userinterfaces/UiFixture.h"

namespace ui_test {
namespace {

template <class F>
F Export(const char* name) {
  HMODULE module = LoadLibraryW(L"UiTestExports");
  EXPECT_NE(module, nullptr);
  return reinterpret_cast<F>(GetProcAddress(module, name));
}

TEST_F(UiTest, DtmFunctionCallRunsTheExportWithTheFixedArgumentsOnly) {
  UiDtm& dtm = CreateUiDtm();
  auto calls = Export<int (*)()>("RecordedCalls");
  ASSERT_NE(calls, nullptr);
  const int before = calls();
  EXPECT_EQ(dtm.DtmFunctionCall(com::Bstr(L"UiTestExports").get(), com::Bstr(L"RecordFunctionCall").get(),
                                com::Bstr(L"button data").get()),
            S_OK);
  EXPECT_EQ(calls(), before + 1);
  EXPECT_EQ(Export<IGenericDtm* (*)()>("RecordedGenericDtm")(), static_cast<IGenericDtm*>(shim_.get()));
  EXPECT_TRUE(Export<bool (*)()>("RecordedReservedNull")());
  EXPECT_TRUE(Export<bool (*)()>("RecordedTextEmptyNotNull")());
  EXPECT_EQ(Export<VARTYPE (*)()>("RecordedResultType")(), VT_EMPTY);

  struct Case {
    const wchar_t* module;
    const wchar_t* function;
    const char* logged;
  };
  const Case failures[] = {
      {L"UiTestExports", L"NoSuchFunction",
       "CDeviceDtmBase::DtmFunctionCall DtmFunction Null for ModuleName : UiTestExports FunctionName NoSuchFunction"},
      {L"NoSuchModule", L"RecordFunctionCall",
       "CDeviceDtmBase::DtmFunctionCall DtmFunction Null for ModuleName : NoSuchModule FunctionName RecordFunctionCall"},
      {L"..\\UiTestExports", L"RecordFunctionCall", "CDeviceDtmBase::DtmFunctionCall DtmFunction Null for ModuleName"},
      {L"UiTestExports", L"ThrowingFunctionCall", "Exception occured in CDeviceDtmBase::DtmFunctionCall "},
  };
  for (const Case& c : failures) {
    SCOPED_TRACE(c.logged);
    DtmLogCapture log;
    EXPECT_EQ(dtm.DtmFunctionCall(com::Bstr(c.module).get(), com::Bstr(c.function).get(), nullptr), S_OK);
    EXPECT_EQ(log.At("ERROR", c.logged).size(), 1u);
  }
  EXPECT_EQ(calls(), before + 1);
}

TEST_F(UiTest, DataFilesAreCachedOnceWhenAskedAndReadAgainOtherwise) {
  UiDtm& dtm = CreateUiDtm();
  const fs::path file = folder_ / "data" / "Sample.xml";
  std::ofstream(file) << "<first/>";
  auto read = [&](VARIANT_BOOL useCache) {
    com::Bstr text;
    EXPECT_EQ(dtm.GetFileContentAsBSTR(com::Bstr(L"Sample.xml").get(), text.Out(), useCache), S_OK);
    return text.str();
  };
  EXPECT_EQ(read(VARIANT_TRUE), L"<first/>");
  std::ofstream(file) << "<second/>";
  EXPECT_EQ(read(VARIANT_TRUE), L"<first/>");  // never refreshed
  EXPECT_EQ(read(1), L"<second/>");            // 1 is not VARIANT_TRUE: read from disk
  EXPECT_EQ(read(VARIANT_FALSE), L"<second/>");

  // A missing file: false at the first cached read, then the cached empty text.
  com::Bstr text;
  EXPECT_FALSE(dtm.GetFileContent(L"Missing.xml", text.Out()));
  EXPECT_EQ(text.length(), 0u);
  std::ofstream(folder_ / "data" / "Missing.xml") << "<late/>";
  com::Bstr again;
  EXPECT_TRUE(dtm.GetFileContent(L"Missing.xml", again.Out()));
  EXPECT_EQ(again.length(), 0u);
}

TEST_F(UiTest, AccessorsCopyWhatTheDtmHoldsAndReportMissingPieces) {
  UiDtm& dtm = CreateUiDtm();
  com::Bstr tag;
  EXPECT_EQ(dtm.GetSystemTag(tag.Out()), S_OK);
  EXPECT_EQ(tag.str(), L"Tag1");
  com::Bstr dataPath;
  EXPECT_EQ(dtm.GetAppDataPath(dataPath.Out()), S_OK);
  EXPECT_EQ(dataPath.str().rfind((folder_ / "data").wstring(), 0), 0u) << platform::Narrow(dataPath.str());
  com::Bstr reference;
  EXPECT_EQ(dtm.GetCommunicationReference(reference.Out()), S_OK);

  com::ComPtr<IUnknown> frame;
  EXPECT_EQ(dtm.GetFrameApplication(frame.Out()), S_OK);
  com::ComPtr<IUnknown> frameIdentity;
  frame_->QueryInterface(uuidof<IUnknown>(), frameIdentity.OutVoid());
  EXPECT_EQ(frame.get(), frameIdentity.get());

  DtmLogCapture log;
  IUnknown* untouched = reinterpret_cast<IUnknown*>(0x1);
  EXPECT_EQ(dtm.GetDtmInstanceManager(&untouched), S_FALSE);
  EXPECT_EQ(untouched, reinterpret_cast<IUnknown*>(0x1));
  // No communication set: the table has no such cookie.
  IUnknown* communication = nullptr;
  EXPECT_EQ(dtm.GetCommunicationDtm(&communication), S_FALSE);
  EXPECT_EQ(communication, nullptr);
  EXPECT_EQ(log.At("ERROR", "CDeviceDtmBase::GetCommunicationDtm Query interface failed").size(), 1u);
}

}  // namespace
}  // namespace ui_test
