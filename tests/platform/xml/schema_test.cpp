/*
 * Checks how schemas give XML nodes data types, how node text converts to and from VARIANTs of
 * those types, and when validation fails. The fixture writes a schema to a temporary file and puts
 * it in a cache; a document must be given that cache before it loads text, since validation
 * happens during the load. The typed-value tests then read or write attributes and elements of one
 * small valid document. One test works without a cache and takes its types from a dt attribute or
 * from setDataType. The last two cover validation errors and the files a cache refuses.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/com/safearray.h"
#include "platform/log.h"
#include "platform/xml/dom.h"
#include "tests/platform/xml/temp_dir.h"

namespace {

using xml::Document;
using xml::Node;

// The id attribute is declared at the top level and used by ref, so documents must write it with
// the prefix, as fdt:id. The attributes declared inside the types stay unprefixed, because
// elementFormDefault covers elements only.
constexpr char kTypesXsd[] = R"(<?xml version="1.0"?>
<xs:schema xmlns:xs="http://www.w3.org/2001/XMLSchema" xmlns:fdt="x-schema:Types.xml"
           targetNamespace="x-schema:Types.xml" elementFormDefault="qualified">
  <xs:simpleType name="binary"><xs:restriction base="xs:hexBinary"/></xs:simpleType>
  <xs:attribute name="id" type="xs:unsignedInt"/>
  <xs:complexType name="VariantType">
    <xs:attribute name="dataType" type="xs:string"/>
    <xs:attribute name="byteArray" type="fdt:binary"/>
  </xs:complexType>
  <xs:element name="FDT">
    <xs:complexType>
      <xs:sequence>
        <xs:element name="Variant" type="fdt:VariantType" minOccurs="0" maxOccurs="unbounded"/>
        <xs:element name="Count" type="xs:int" minOccurs="0"/>
      </xs:sequence>
      <xs:attribute ref="fdt:id"/>
      <xs:attribute name="printable" type="xs:boolean"/>
      <xs:attribute name="number" type="xs:short"/>
      <xs:attribute name="created" type="xs:date"/>
    </xs:complexType>
  </xs:element>
</xs:schema>
)";

// There is no blank text between the elements, so firstChild is Variant and lastChild is Count, as
// the tests below expect. The id 4000000000 is above the signed 32-bit maximum of 2147483647 and
// fits only an unsigned type.
constexpr wchar_t kValidDoc[] =
    L"<fdt:FDT xmlns:fdt='x-schema:Types.xml' fdt:id='4000000000' printable='true' number='-12' created='2024-02-29'>"
    L"<fdt:Variant dataType='byte' byteArray='00ff10'/><fdt:Count>12</fdt:Count></fdt:FDT>";

struct SchemaFixture : ::testing::Test {
  // Declared before the cache, so it is destroyed after it and the schema file exists for as long
  // as the cache does.
  TempDir dir;
  std::shared_ptr<xml::SchemaCache> cache = std::make_shared<xml::SchemaCache>();
  void SetUp() override {
    std::wstring reason;
    ASSERT_EQ(cache->add(L"x-schema:Types.xml", dir.Write("Types.xml", kTypesXsd).wstring(), &reason), S_OK)
        << platform::Narrow(reason);
  }
  // Loads text with the fixture's schemas set first. A failed load is reported with EXPECT_TRUE
  // because ASSERT_TRUE cannot be used in a function that returns a value; the document is
  // returned either way.
  Document Typed(std::wstring_view text) {
    Document doc;
    doc.setSchemas(cache);
    EXPECT_TRUE(doc.loadXML(text)) << platform::Narrow(doc.parseError().reason);
    return doc;
  }
};

// Copies a one-dimensional byte array with lower bound 0 out of a variant. Any other variant type
// gives an empty vector, so a wrong type shows up as a failed comparison in the caller.
std::vector<BYTE> Bytes(const com::Variant& v) {
  std::vector<BYTE> out;
  if (v.vt() != (VT_ARRAY | VT_UI1)) return out;
  SAFEARRAY* a = v.raw().parray;
  for (LONG i = 0; i < static_cast<LONG>(a->rgsabound[0].cElements); ++i) {
    BYTE b = 0;
    SafeArrayGetElement(a, &i, &b);
    out.push_back(b);
  }
  return out;
}

TEST_F(SchemaFixture, SchemaDeclaredTypesGiveTypedValues) {
  Document doc = Typed(kValidDoc);
  Node root = doc.documentElement();
  struct Case {
    const wchar_t* attr;
    const wchar_t* type;
    VARTYPE vt;
  };
  for (const Case& c : {Case{L"fdt:id", L"ui4", VT_UI4}, Case{L"printable", L"boolean", VT_BOOL},
                        Case{L"number", L"i2", VT_I2}, Case{L"created", L"date", VT_DATE}}) {
    Node a = root.getAttributeNode(c.attr);
    EXPECT_EQ(a.dataType(), std::wstring(c.type)) << platform::Narrow(c.attr);
    com::Variant v;
    ASSERT_EQ(a.getTypedValue(&v), S_OK) << platform::Narrow(c.attr);
    EXPECT_EQ(v.vt(), c.vt) << platform::Narrow(c.attr);
  }
  com::Variant v;
  root.getAttributeNode(L"fdt:id").getTypedValue(&v);
  // Read as a signed number, these 32 bits would be -294967296, so this proves the unsigned field
  // is filled.
  EXPECT_EQ(v.raw().ulVal, 4000000000u);
  root.getAttributeNode(L"printable").getTypedValue(&v);
  EXPECT_EQ(v.raw().boolVal, VARIANT_TRUE);
  root.getAttributeNode(L"number").getTypedValue(&v);
  EXPECT_EQ(v.raw().iVal, -12);
  root.getAttributeNode(L"created").getTypedValue(&v);
  // Automation dates count days from 1899-12-30; a date without a time is a whole number.
  EXPECT_DOUBLE_EQ(v.raw().date, 45351.0);  // 2024-02-29

  // A restriction of hexBinary, declared in a named complex type: bytes.
  Node variant = root.firstChild();
  Node bytes = variant.getAttributeNode(L"byteArray");
  EXPECT_EQ(bytes.dataType(), std::wstring(L"bin.hex"));
  ASSERT_EQ(bytes.getTypedValue(&v), S_OK);
  EXPECT_EQ(Bytes(v), (std::vector<BYTE>{0x00, 0xff, 0x10}));
  EXPECT_FALSE(variant.getAttributeNode(L"dataType").dataType().has_value()) << "strings are untyped";
  EXPECT_EQ(root.lastChild().dataType(), std::wstring(L"i4")) << "element text type";
  root.lastChild().getTypedValue(&v);
  EXPECT_EQ(v.vt(), VT_I4);
  EXPECT_EQ(v.raw().lVal, 12);
}

TEST_F(SchemaFixture, PuttingTypedValuesWritesTheTypesText) {
  Document doc = Typed(kValidDoc);
  Node root = doc.documentElement();
  Node bytes = root.firstChild().getAttributeNode(L"byteArray");
  com::SafeArray array(SafeArrayCreateVector(VT_UI1, 0, 4));
  BYTE data[] = {0xDE, 0xAD, 0x00, 0x7F};
  for (LONG i = 0; i < 4; ++i) SafeArrayPutElement(array.get(), &i, &data[i]);
  // A plain VARIANT that points at the array held by `array`. It must not be passed to
  // VariantClear, which would destroy that array while `array` still holds it.
  VARIANT in;
  VariantInit(&in);
  in.vt = VT_ARRAY | VT_UI1;
  in.parray = array.get();
  ASSERT_EQ(bytes.putTypedValue(in), S_OK);
  // Two lower-case digits per byte, without separators: 0xDE gives "de" and 0x00 gives "00".
  EXPECT_EQ(bytes.text(), L"dead007f");
  com::Variant back;
  ASSERT_EQ(bytes.getTypedValue(&back), S_OK);
  EXPECT_EQ(Bytes(back), (std::vector<BYTE>(data, data + 4)));

  struct Case {
    const wchar_t* attr;
    com::Variant value;
    HRESULT hr;
    const wchar_t* text;
  };
  // The rows run in order on one document, so a refused value must leave the text of the row
  // before it: "maybe" leaves "1", 40000 (above the xs:short maximum of 32767) leaves "2". For the
  // date, 45352.75 is 18:00 on 2024-03-01 and the time of day is dropped.
  const Case cases[] = {
      {L"printable", com::Variant::Bool(false), S_OK, L"0"},
      {L"printable", com::Variant::Str(L"TRUE"), S_OK, L"1"},
      {L"printable", com::Variant::Str(L"maybe"), xml::XML_E_BAD_TYPED_VALUE, nullptr},
      {L"number", com::Variant::I4(300), S_OK, L"300"},
      {L"number", com::Variant::R8(2.5), S_OK, L"2"},  // halves to even
      {L"number", com::Variant::I4(40000), DISP_E_OVERFLOW, nullptr},
      {L"number", com::Variant::Str(L"17"), S_OK, L"17"},
      {L"number", com::Variant::Str(L"1x"), xml::XML_E_BAD_TYPED_VALUE, nullptr},
      {L"created", com::Variant::Date(45352.75), S_OK, L"2024-03-01"},
      {L"fdt:id", com::Variant::I4(-1), DISP_E_OVERFLOW, nullptr},
  };
  for (const Case& c : cases) {
    Node a = root.getAttributeNode(c.attr);
    std::wstring before = a.text();
    EXPECT_EQ(a.putTypedValue(c.value.raw()), c.hr) << platform::Narrow(c.attr);
    EXPECT_EQ(a.text(), c.text ? std::wstring(c.text) : before) << platform::Narrow(c.attr);
  }
  // The accepted values together must still satisfy the schema, for instance "1" as a boolean and
  // 17 as a short.
  EXPECT_TRUE(doc.validate() == S_OK) << platform::Narrow(doc.parseError().reason);
}

TEST(XmlTypedValues, SetDataTypeAndDtAttributeTypeUntypedNodes) {
  Document doc;
  ASSERT_TRUE(doc.loadXML(L"<r xmlns:dt='urn:schemas-microsoft-com:datatypes'><h dt:dt='bin.hex'>0A0b</h>"
                          L"<d>2001-02-03T04:05:06</d><n>5</n></r>"));
  Node h = doc.documentElement().firstChild();
  EXPECT_EQ(h.dataType(), std::wstring(L"bin.hex"));
  com::Variant v;
  ASSERT_EQ(h.getTypedValue(&v), S_OK);
  EXPECT_EQ(Bytes(v), (std::vector<BYTE>{0x0a, 0x0b}));

  Node d = h.nextSibling();
  EXPECT_FALSE(d.dataType().has_value());
  ASSERT_EQ(d.getTypedValue(&v), S_OK);
  EXPECT_EQ(v.vt(), VT_BSTR) << "untyped values are text";
  ASSERT_EQ(d.setDataType(L"dateTime"), S_OK);
  ASSERT_EQ(d.getTypedValue(&v), S_OK);
  ASSERT_EQ(v.vt(), VT_DATE);
  // 36925 is the day 2001-02-03, and the time adds 14706 of 86400 seconds, about 0.1702. The
  // tolerance of 1e-9 days is under a tenth of a millisecond.
  EXPECT_NEAR(v.raw().date, 36925.0 + (4 * 3600 + 5 * 60 + 6) / 86400.0, 1e-9);
  EXPECT_EQ(d.putTypedValue(v.raw()), S_OK);
  EXPECT_EQ(d.text(), L"2001-02-03T04:05:06");

  Node n = d.nextSibling();
  EXPECT_EQ(n.setDataType(L"no.such.type"), E_INVALIDARG);
  ASSERT_EQ(n.setDataType(L"i4"), S_OK);
  // Setting text does not check it against the data type; the mismatch between 12.5 and i4 appears
  // only when the typed value is read.
  n.setText(L"12.5");
  EXPECT_EQ(n.getTypedValue(&v), xml::XML_E_BAD_TYPED_VALUE);
  ASSERT_EQ(n.setDataType(L""), S_OK);
  EXPECT_FALSE(n.dataType().has_value());
  EXPECT_EQ(n.putTypedValue(com::Variant::I4(-3).raw()), S_OK);
  EXPECT_EQ(n.text(), L"-3");
  ASSERT_EQ(n.setDataType(L"bin.hex"), S_OK);
  // An integer is the wrong kind of variant for bin.hex, which gives a type mismatch and not the
  // bad-value error that unparsable text gives.
  EXPECT_EQ(n.putTypedValue(com::Variant::I4(1).raw()), DISP_E_TYPEMISMATCH);
}

TEST_F(SchemaFixture, ValidationOnLoadAndOnRequestGivesTheReason) {
  Document ok = Typed(kValidDoc);
  EXPECT_EQ(ok.validate(), S_OK);

  Document bad;
  bad.setSchemas(cache);
  EXPECT_FALSE(bad.loadXML(L"<fdt:FDT xmlns:fdt='x-schema:Types.xml' number='big'/>"));
  EXPECT_LT(bad.parseError().errorCode, 0);
  EXPECT_NE(bad.parseError().reason.find(L"number"), std::wstring::npos) << platform::Narrow(bad.parseError().reason);
  // A load that fails validation leaves no tree behind, only the parse error.
  EXPECT_TRUE(bad.documentElement().isNull());

  // Not validated on load when switched off; validate() then reports.
  bad.setValidateOnParse(false);
  ASSERT_TRUE(bad.loadXML(L"<fdt:FDT xmlns:fdt='x-schema:Types.xml'><fdt:Unknown/></fdt:FDT>"));
  EXPECT_LT(bad.validate(), 0);
  EXPECT_NE(bad.parseError().reason.find(L"Unknown"), std::wstring::npos) << platform::Narrow(bad.parseError().reason);

  // A document of a namespace the cache does not hold loads unvalidated; validate() says why not.
  Document foreign;
  foreign.setSchemas(cache);
  ASSERT_TRUE(foreign.loadXML(L"<a xmlns='urn:other'><b/></a>"));
  EXPECT_LT(foreign.validate(), 0);
  EXPECT_NE(foreign.parseError().reason.find(L"urn:other"), std::wstring::npos);

  // After the namespace is removed, the same bad text loads.
  EXPECT_EQ(cache->remove(L"x-schema:Types.xml"), S_OK);
  // Removing a namespace the cache no longer holds is an error, not a silent success.
  EXPECT_EQ(cache->remove(L"x-schema:Types.xml"), E_INVALIDARG);
  Document after;
  after.setSchemas(cache);
  EXPECT_TRUE(after.loadXML(L"<fdt:FDT xmlns:fdt='x-schema:Types.xml' number='big'/>"));
}

TEST_F(SchemaFixture, AddRejectsNonSchemasAndOtherNamespacesWithAReason) {
  struct Case {
    const char* file;
    const char* content;
    const wchar_t* ns;
  };
  // Three ways to be refused: well-formed XML that is not a schema, a start tag that never closes,
  // and a good schema whose target namespace, x-schema:Types.xml, differs from the one passed to
  // add.
  const Case cases[] = {
      {"plain.xml", "<notASchema/>", L"x-schema:plain.xml"},
      {"broken.xml", "<xs:schema xmlns:xs='http://www.w3.org/2001/XMLSchema'", L"x-schema:broken.xml"},
      {"other.xml", kTypesXsd, L"x-schema:other.xml"},
  };
  for (const Case& c : cases) {
    std::wstring reason;
    EXPECT_LT(cache->add(c.ns, dir.Write(c.file, c.content).wstring(), &reason), 0) << c.file;
    EXPECT_FALSE(reason.empty()) << c.file;
  }
  std::wstring reason;
  EXPECT_LT(cache->add(L"x-schema:none.xml", (dir.path() / "none.xml").wstring(), &reason), 0);
  // Failed adds leave no entry, so only the schema from SetUp is listed.
  EXPECT_EQ(cache->namespaces(), (std::vector<std::wstring>{L"x-schema:Types.xml"}));

  // A schema that imports another document over the network is not fetched.
  std::string importing =
      "<xs:schema xmlns:xs='http://www.w3.org/2001/XMLSchema' targetNamespace='urn:i'>"
      "<xs:import namespace='urn:net' schemaLocation='http://127.0.0.1:9/net.xsd'/>"
      "<xs:element name='a' type='xs:string'/></xs:schema>";
  // The return value is not checked; what counts is that the load below succeeds. Element a uses a
  // built-in type, so it needs nothing from the import.
  cache->add(L"urn:i", dir.Write("importing.xsd", importing).wstring(), &reason);
  Document doc;
  doc.setSchemas(cache);
  EXPECT_TRUE(doc.loadXML(L"<a xmlns='urn:i'>x</a>")) << platform::Narrow(doc.parseError().reason);
}

}  // namespace
