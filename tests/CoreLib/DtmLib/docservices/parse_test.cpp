// Parse: document objects created by ProgID (any letter case) from the two
// document libraries registered in a temporary registry, initialised with the
// DTM's IGenericDtm and the schema collection, and loaded with the text.
#include <string>
#include <vector>

#include "interfaces/XmlObject.h"
#include "platform/com/bstr.h"
#include "platform/com/classreg.h"
#include "tests/CoreLib/DtmLib/docservices/DocServicesFixture.h"
#include "tests/support/FakeGenericDtm.h"
#include "xmldocs/fieldbus/H1DisConnectRequest.h"
#include "xmldocs/fieldbus/H1ReadRequest.h"
#include "xmldocs/generic/DTMFunctionCall.h"
#include "xmldocs/generic/DeviceType.h"
#include "xmldocs/generic/DtmMenu.h"

namespace docservices_test {
namespace {

// One registry store for the program with both document libraries registered.
class Registry {
 public:
  static void Ensure() { static Registry registry; }
  ~Registry() {
    ::unsetenv("DTM_REGISTRY");
    std::error_code ec;
    fs::remove_all(folder_, ec);
  }

 private:
  Registry() {
    std::string pattern = (fs::temp_directory_path() / "docservices-registry-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    folder_ = pattern;
    ::setenv("DTM_REGISTRY", (folder_ / "registry.ini").c_str(), 1);
    EXPECT_EQ(com::RegisterServerLibrary(L"GenericVarnP"), S_OK);
    EXPECT_EQ(com::RegisterServerLibrary(L"FieldbusVarnP"), S_OK);
  }
  fs::path folder_;
};

// The text "hr = <decimal>" of a log line for hr.
std::string Hr(HRESULT hr) { return std::to_string(hr); }

constexpr HRESULT kMissingNode = MakeHresult(0x800A005Bu);

const wchar_t kDisconnect[] =
    L"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    L"<FDT xmlns=\"x-schema:FdtFFH1CommunicationSchema.xml\" xmlns:fdt=\"x-schema:FDTDataTypesSchema.xml\" "
    L"xmlns:fftypes=\"x-schema:FdtFFDataTypesSchema.xml\">\n"
    L"  <DisconnectRequest fftypes:communicationReference=\"\"/>\n</FDT>\n";

class ParseTest : public DocServicesFixture {
 protected:
  void SetUp() override {
    DocServicesFixture::SetUp();
    Registry::Ensure();
    dtm_ = com::MakeObject<FakeGenericDtm>();
  }

  HRESULT Parse(const wchar_t* progId, const wchar_t* text, com::ComPtr<IXmlObject>& object) {
    com::Bstr id(progId);
    com::Bstr xml(text);
    return services_.Parse(dtm_.get(), id.get(), xml.get(), object.Out());
  }
  // Gives the services the frame's schemas of data/schemas.
  void UseFrameSchemas() {
    com::ComPtr<IUnknown> cache;
    ASSERT_EQ(DtmLib::DocumentServices::CreateSchemaCache(cache.Out()), S_OK);
    ASSERT_EQ(services_.SetSchemaCache(cache.get()), S_OK);
    services_.InitializeSchemaCache((fs::path(DTM_SOURCE_DIR) / "data" / "schemas").wstring());
    ASSERT_FALSE(services_.GetSchemaNamespaces().empty());
  }
  std::vector<std::wstring> ErrorsToDtm() const {
    std::vector<std::wstring> lines;
    for (const auto& call : dtm_->LogCalls())
      if (call.level == L"Error") lines.push_back(call.text);
    return lines;
  }

  com::ComPtr<FakeGenericDtm> dtm_;
};

template <class I>
bool Implements(const com::ComPtr<IXmlObject>& object) {
  com::ComPtr<I> other;
  return object && SUCCEEDED(object.As(&other)) && other;
}

// ProgIDs resolve without regard to letter case; each creates its own class,
// which answers its default interface and holds the text.
TEST_F(ParseTest, ProgIdInAnyLetterCaseCreatesItsClass) {
  struct Case {
    const wchar_t* progId;
    bool (*isClass)(const com::ComPtr<IXmlObject>&);
  };
  const Case cases[] = {
      {L"FieldbusVarnP.H1DisconnectRequest", &Implements<_H1DisConnectRequest>},
      {L"fieldbusvarnp.h1disconnectrequest", &Implements<_H1DisConnectRequest>},
      {L"FIELDBUSVARNP.H1READREQUEST", &Implements<_H1ReadRequest>},
      {L"genericvarnp.dtmfunctioncall", &Implements<_DTMFunctionCall>},
      {L"GenericVarnP.DTMMENU", &Implements<_DtmMenu>},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(platform::Narrow(c.progId));
    com::ComPtr<IXmlObject> object;
    EXPECT_EQ(Parse(c.progId, kDisconnect, object), S_OK);
    ASSERT_TRUE(object);
    EXPECT_TRUE(c.isClass(object));
    for (auto* other : {&Implements<_H1DisConnectRequest>, &Implements<_H1ReadRequest>, &Implements<_DTMFunctionCall>,
                        &Implements<_DtmMenu>, &Implements<_DeviceType>}) {
      if (other != c.isClass) {
        EXPECT_FALSE(other(object));
      }
    }
    com::ComPtr<IXmlBuilder> builder;
    ASSERT_EQ(object.As(&builder), S_OK);
    com::Bstr built;
    ASSERT_EQ(builder->Build(built.Out()), S_OK);
    EXPECT_NE(built.str().find(L"DisconnectRequest fftypes:communicationReference"), std::wstring::npos);
  }
  EXPECT_TRUE(log_.At("ERROR").empty());
  EXPECT_TRUE(ErrorsToDtm().empty());
}

// The object receives the DTM as its logger and the DTM's schema collection:
// a document its schema rejects is reported through the DTM's Error only when
// the collection holds that schema.
TEST_F(ParseTest, ObjectIsInitialisedWithTheDtmAndTheSchemaCollection) {
  const wchar_t invalid[] =
      L"<FDT xmlns=\"x-schema:FdtFFH1CommunicationSchema.xml\"><ConnectRequest busAddress=\"many\"/></FDT>";
  com::ComPtr<IXmlObject> object;
  EXPECT_EQ(Parse(L"FieldbusVarnP.H1DisconnectRequest", invalid, object), S_OK);
  EXPECT_TRUE(ErrorsToDtm().empty());  // no schemas yet: loaded unvalidated

  UseFrameSchemas();
  // Fixed-list form: the failed load is logged and the parse succeeds.
  EXPECT_EQ(Parse(L"FieldbusVarnP.H1DisconnectRequest", invalid, object), S_OK);
  ASSERT_TRUE(object);
  const std::vector<std::wstring> errors = ErrorsToDtm();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].rfind(L"IXmlParser_Parse::", 0), 0u);
  // A valid document still loads.
  EXPECT_EQ(Parse(L"FieldbusVarnP.H1DisconnectRequest", kDisconnect, object), S_OK);
  EXPECT_EQ(ErrorsToDtm().size(), 1u);
}

// A root-namespace class fails to parse text without a root element; the
// failure is returned with the object set.
TEST_F(ParseTest, FailedDocumentParseReturnsItsResultWithTheObject) {
  for (const wchar_t* text : {L"", L"<FDT><unclosed></FDT>"}) {
    SCOPED_TRACE(platform::Narrow(text));
    log_.Clear();
    com::ComPtr<IXmlObject> object;
    EXPECT_EQ(Parse(L"GenericVarnP.DTMFunctionCall", text, object), kMissingNode);
    EXPECT_TRUE(object);
    EXPECT_EQ(log_.At("ERROR", "CDeviceDtmBase::Parse"),
              std::vector<std::string>{"CDeviceDtmBase::Parse XmlParse method failed hr = " + Hr(kMissingNode)});
  }
}

TEST_F(ParseTest, RefusedCallsReturnTheirResultAndLogIt) {
  IXmlObject* const untouched = reinterpret_cast<IXmlObject*>(0x1);
  com::Bstr id(L"GenericVarnP.DTMFunctionCall");
  com::Bstr text(L"<FDT/>");

  // Null ProgID or text: E_FAIL, out-value untouched. An empty text is not null.
  IXmlObject* out = untouched;
  EXPECT_EQ(services_.Parse(dtm_.get(), nullptr, text.get(), &out), E_FAIL);
  EXPECT_EQ(out, untouched);
  EXPECT_EQ(services_.Parse(dtm_.get(), id.get(), nullptr, &out), E_FAIL);
  EXPECT_EQ(out, untouched);
  EXPECT_EQ(log_.At("ERROR", "CDeviceDtmBase::Parse"),
            std::vector<std::string>(2, "CDeviceDtmBase::Parse xmlContent or progID Null"));
  EXPECT_EQ(services_.Parse(dtm_.get(), id.get(), text.get(), nullptr), E_POINTER);

  // ProgIDs that are not registered: the look-up's result, no object.
  for (const wchar_t* progId : {L"GenericVarnP.NoSuchDocument", L"", L"GenericVarnP", L"../libGenericVarnP.so"}) {
    SCOPED_TRACE(platform::Narrow(progId));
    log_.Clear();
    out = nullptr;
    EXPECT_EQ(services_.Parse(dtm_.get(), com::Bstr(progId).get(), text.get(), &out), CO_E_CLASSSTRING);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(log_.At("ERROR", "CDeviceDtmBase::Parse"),
              std::vector<std::string>{"CDeviceDtmBase::Parse CLSIDFromProgID failed for " + platform::Narrow(progId) +
                                       ", hr = " + Hr(CO_E_CLASSSTRING)});
  }
}

TEST_F(ParseTest, ClassWhoseServerCannotBeLoadedIsNotCreatable) {
  com::ServerClass missing{};
  missing.clsid = {0x5d2f0c11, 0x7a34, 0x4c55, {0x9e, 0x01, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77}};
  missing.description = L"A class whose server is gone";
  missing.progId = L"GenericVarnP.Vanished";
  ASSERT_EQ(com::RegisterServerClass(missing, L"libNoSuchServerVarnP.so"), S_OK);

  com::ComPtr<IXmlObject> object;
  const HRESULT hr = Parse(L"genericvarnp.vanished", L"<FDT/>", object);
  com::UnregisterServerClass(missing);
  EXPECT_TRUE(FAILED(hr));
  EXPECT_FALSE(object);
  EXPECT_EQ(log_.At("ERROR", "CDeviceDtmBase::Parse"),
            std::vector<std::string>{"CDeviceDtmBase::Parse CoCreateInstance failed for genericvarnp.vanished, hr = " +
                                     Hr(hr)});
}

}  // namespace
}  // namespace docservices_test
