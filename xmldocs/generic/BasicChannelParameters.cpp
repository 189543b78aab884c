/*
 * Edits and reads a channel parameter document through three fixed paths, one each for the channel
 * type, its version information and the channel. Every member selects its element again on the
 * parsed document, so no node is held between calls. Setters write attribute by attribute with no
 * rollback, and getters fill their arguments in the same stepwise way. A failure part-way
 * therefore leaves the earlier steps in effect.
 */
#include "xmldocs/generic/BasicChannelParameters.h"

#include <string>

#include "platform/com/variant.h"
#include "xmldocs/common/XmlDocumentObject.h"

namespace {

// The paths below depend on these prefixes. XPath has no default namespace, so elements of the
// channel schema need the x prefix even if the document writes them without one; a prefix changed
// here must change in the paths too.
constexpr wchar_t kBasicChannelSelection[] =
    L"xmlns:x='x-schema:FDTBasicChannelParameterSchema.xml' xmlns:fdt='x-schema:FDTDataTypesSchema.xml'";
constexpr wchar_t kBasicChannelTypePath[] = L"x:FDT/x:FDTChannelType";
constexpr wchar_t kBasicChannelVersionPath[] = L"x:FDT/x:FDTChannelType/fdt:VersionInformation";
constexpr wchar_t kBasicChannelPath[] = L"x:FDT/x:FDTBasicChannel";

class BasicChannelParameters : public xmldocs::XmlDocumentObject<_BasicChannelParameters> {
 public:
  BasicChannelParameters()
      : XmlDocumentObject({.label = L"BasicChannelParameters", .form = xmldocs::ParseForm::kFixedList,
                           .selectionNamespaces = kBasicChannelSelection, .validateOnParse = true}) {}

  HRESULT SetVersionInformation(BSTR dtmname, BSTR vendorname, BSTR dtmversion, DATE dtmdate) override {
    return Untrapped([&] {
      const xml::Node version = Required(SelectNode(kBasicChannelVersionPath));
      PutAttributeText(version, L"name", dtmname);
      PutAttributeText(version, L"vendor", vendorname);
      PutAttributeText(version, L"version", dtmversion);
      // The date goes in as a typed DATE and not as text, so no date format is chosen here. A DATE
      // counts days from 30 December 1899: 36526.0 is 1 January 2000.
      PutTypedValue(Required(AttributeByName(version, L"date")), com::Variant::Date(dtmdate).raw());
    });
  }

  HRESULT GetVersionInformation(BSTR* dtmname, BSTR* vendorname, BSTR* dtmversion, DATE* dtmdate) override {
    // All four pointers are checked before the first read, so a null one is refused with none of
    // the caller's texts replaced.
    if (!dtmname || !vendorname || !dtmversion || !dtmdate) return E_POINTER;
    return Untrapped([&] {
      const xml::Node version = Required(SelectNode(kBasicChannelVersionPath));
      ReadAttributeText(version, L"name", dtmname);
      ReadAttributeText(version, L"vendor", vendorname);
      ReadAttributeText(version, L"version", dtmversion);
      com::Variant date = TypedValue(Required(AttributeByName(version, L"date")));
      // The variant must hold VT_DATE before its date member is read; with another type in it, the
      // union's bits would be taken for a date. If the conversion fails, *dtmdate keeps its old
      // value, but the three texts have already been replaced.
      ConvertValue(date, VT_DATE);
      *dtmdate = date.raw().date;
    });
  }

  HRESULT SetBasicChannel(BSTR tag, BSTR id) override {
    return Untrapped([&] {
      const xml::Node channel = Required(SelectNode(kBasicChannelPath));
      PutAttributeText(channel, L"fdt:tag", tag);
      PutAttributeText(channel, L"fdt:id", id);
    });
  }

  HRESULT GetBasicChannel(BSTR* tag, BSTR* id) override {
    if (!tag || !id) return E_POINTER;
    return Untrapped([&] {
      const xml::Node channel = Required(SelectNode(kBasicChannelPath));
      ReadAttributeText(channel, L"fdt:tag", tag);
      ReadAttributeText(channel, L"fdt:id", id);
    });
  }

  HRESULT get_GatewayBusCategory(BSTR* result) override {
    if (!result) return E_POINTER;
    xmldocs::ClearOut(result);
    return Untrapped([&] {
      const xml::Node type = Required(SelectNode(kBasicChannelTypePath));
      *result = com::AllocBstr(TextValue(Required(AttributeByName(type, L"gatewayBusCategory"))));
    });
  }

  HRESULT put_GatewayBusCategory(BSTR value) override {
    return Untrapped([&] {
      // Only the element is Required here, unlike in the other setters, which also demand the
      // attribute.
      AddAttributeText(Required(SelectNode(kBasicChannelTypePath)), L"gatewayBusCategory", com::BstrToWString(value));
    });
  }

 private:
  // Stores the text as the typed value of an attribute the template carries.
  static void PutAttributeText(const xml::Node& element, std::wstring_view attribute, BSTR text) {
    PutText(Required(AttributeByName(element, attribute)), com::BstrToWString(text));
  }

  // Reads into an in/out text: the caller's old text is freed only once the new one is there.
  static void ReadAttributeText(const xml::Node& element, std::wstring_view attribute, BSTR* out) {
    // *out must be null or a BSTR the caller owns, because it is freed below; an uninitialised
    // pointer would be passed to SysFreeString. If the attribute is missing, the failure comes
    // before the free and the old text survives.
    BSTR text = com::AllocBstr(TextValue(Required(AttributeByName(element, attribute))));
    SysFreeString(*out);
    *out = text;
  }
};

}  // namespace

XMLDOCS_REGISTER_CLASS(BasicChannelParameters, L"BasicChannelParameters", CLSID_BasicChannelParameters)
