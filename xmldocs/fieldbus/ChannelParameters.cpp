/*
 * Reads and writes the attributes of a channel document through COM members. Each member finds its
 * element by path or name, uses Required to turn a missing node into a DocError, and then copies
 * values between arguments and attributes. The bodies run inside a trap that logs the error, in
 * most members through Channel, which builds the log text from the member's name. Writes go
 * attribute by attribute into the same document, so those made before an error remain.
 */
#include "xmldocs/fieldbus/ChannelParameters.h"

#include <string>

#include "xmldocs/fieldbus/FieldbusDocument.h"

namespace fieldbusdocs {
namespace {

class ChannelParameters : public FieldbusDocument<_ChannelParameters> {
 public:
  ChannelParameters()
      : FieldbusDocument({.label = L"ChannelParameters", .form = xmldocs::ParseForm::kFixedListTrapped,
                          .selectionNamespaces = kChannelSelection, .parseTrapLabel = L"ChannelParameters::Parse",
                          .validateOnParse = true}) {}

  HRESULT put_VentorInfo(BSTR dtmname, BSTR vendorname, BSTR dtmversion, DATE value) override {
    // Takes the first fdt:VersionInformation found by name, while SetVersionInformation follows a
    // fixed path under x:FDTChannelType. Both end in WriteVersion, which also handles an element
    // that was not found.
    return TrappedWith([&] { WriteVersion(FirstElementByName(L"fdt:VersionInformation"), dtmname, vendorname, dtmversion, value); },
                       [&](const xmldocs::DocError& error) { LogError(L"ChannelParameters", L"VentorInfo " + Numbered(error)); });
  }

  HRESULT SetFDTChannel(BSTR tag, BSTR id, VARIANT_BOOL channelprotected, SHORT number, BSTR datatype,
                        BSTR signalType) override {
    // The lookup belongs inside the body: a missing x:FDTChannel then reaches the trap and is
    // logged with the member's name.
    return Channel(L"SetFDTChannel", [&] {
      xml::Node channel = Required(SelectNode(L"x:FDT/x:FDTChannel"));
      SetText(channel, L"fdt:tag", Text(tag));
      SetText(channel, L"fdt:id", Text(id));
      // Any nonzero flag counts as true, so 1 and VARIANT_TRUE (-1) write the same value.
      Put(channel, L"protectedByChannelAssignment", com::Variant::Bool(channelprotected != VARIANT_FALSE));
      Put(channel, L"number", com::Variant::I2(number));
      SetText(channel, L"dataType", Text(datatype));
      SetText(channel, L"fdt:signalType", Text(signalType));
    });
  }

  HRESULT GetFDTChannel(BSTR* tag, BSTR* id, VARIANT_BOOL* channelprotected, SHORT* number, BSTR* datatype,
                        BSTR* signalType) override {
    // All six pointers are tested before the document is touched. A null one is answered outside
    // the trap, so it leaves no log entry and no partly filled result.
    if (!tag || !id || !channelprotected || !number || !datatype || !signalType) return E_POINTER;
    return Channel(L"GetFDTChannel", [&] {
      xml::Node channel = Required(SelectNode(L"x:FDT/x:FDTChannel"));
      // Results are handed over one at a time. If "number" is missing, tag, id and the protection
      // flag are already new, while number, datatype and signalType still hold what the caller
      // passed.
      ReadText(channel, L"fdt:tag", tag);
      ReadText(channel, L"fdt:id", id);
      *channelprotected = BoolValue(Required(AttributeByName(channel, L"protectedByChannelAssignment"))) ? VARIANT_TRUE
                                                                                                           : VARIANT_FALSE;
      *number = ShortValue(Required(AttributeByName(channel, L"number")));
      ReadText(channel, L"dataType", datatype);
      ReadText(channel, L"fdt:signalType", signalType);
    });
  }

  HRESULT put_BasicChannel(BSTR tag, BSTR value) override {
    return Channel(L"BasicChannel", [&] {
      // This path starts at fdt:FDT, whereas SetFDTChannel starts at x:FDT; the prefixes are part
      // of the match and cannot be swapped freely.
      xml::Node channel = Required(SelectNode(L"fdt:FDT/fdt:FDTBasicChannel"));
      SetText(channel, L"fdt:tag", Text(tag));
      SetText(channel, L"fdt:id", Text(value));
    });
  }

  HRESULT SetVersionInformation(BSTR dtmname, BSTR vendorname, BSTR dtmversion, DATE dtmdate) override {
    return Channel(L"SetVersionInformation", [&] {
      // The node is passed on unchecked because WriteVersion applies Required to it.
      WriteVersion(SelectNode(L"x:FDT/x:FDTChannelType/fdt:VersionInformation"), dtmname, vendorname, dtmversion, dtmdate);
    });
  }

  HRESULT SetParameterAddress(BSTR CommunicationReference, SHORT index, SHORT subIndex) override {
    return Channel(L"SetParameterAddress", [&] {
      xml::Node address = Required(SelectNode(L"x:FDT/x:FDTChannel/x:ParameterAddress"));
      SetText(address, L"fftypes:communicationReference", Text(CommunicationReference));
      Put(address, L"index", com::Variant::I2(index));
      Put(address, L"subIndex", com::Variant::I2(subIndex));
    });
  }

  HRESULT GetVersionInformation(BSTR* dtmname, BSTR* vendorname, BSTR* dtmversion, DATE* dtmdate) override {
    if (!dtmname || !vendorname || !dtmversion || !dtmdate) return E_POINTER;
    return TrappedWith(
        [&] {
          xml::Node version = Required(SelectNode(L"x:FDT/x:FDTChannelType/fdt:VersionInformation"));
          ReadText(version, L"name", dtmname);
          ReadText(version, L"vendor", vendorname);
          ReadText(version, L"version", dtmversion);
          com::Variant date = TypedValue(Required(AttributeByName(version, L"date")));
          // The conversion must come before the date member of the variant is read: that member is
          // only meaningful once the type is VT_DATE.
          ConvertValue(date, VT_DATE);
          *dtmdate = date.raw().date;
        },
        [&](const xmldocs::DocError& error) {
          // Logs under the label "GetVersionInformation", not the "ChannelParameters" label that
          // Channel uses, which is why this member has a handler of its own.
          LogError(L"GetVersionInformation", L"FDTChannel GetVersionInformation " + Numbered(error));
        });
  }

  HRESULT SetSemanticInformation(BSTR applicationDomain, BSTR semanticId) override {
    return Channel(L"SetSemanticInformation", [&] {
      xml::Node semantic = Required(SelectNode(L"x:FDT/x:FDTChannel/fdt:SemanticInformation"));
      SetText(semantic, L"applicationDomain", Text(applicationDomain));
      SetText(semantic, L"semanticId", Text(semanticId));
    });
  }

 private:
  static std::wstring Numbered(const xmldocs::DocError& error) {
    // Number and description are joined by two spaces: 91 and "missing" give "91  missing".
    return std::to_wstring(error.Number()) + L"  " + error.Description();
  }

  // The trap of the channel members: "FDTChannel <member> <n>  <d>" under "ChannelParameters".
  template <class Body>
  HRESULT Channel(std::wstring_view member, Body&& body) {
    // The handler refers to member by reference, which holds because it is used only during this
    // call.
    return TrappedWith(std::forward<Body>(body), [&](const xmldocs::DocError& error) {
      LogError(L"ChannelParameters", L"FDTChannel " + std::wstring(member) + L" " + Numbered(error));
    });
  }

  static void Put(const xml::Node& element, std::wstring_view attribute, const com::Variant& value) {
    // The attribute must already exist; a missing one raises instead of being created.
    PutTypedValue(Required(AttributeByName(element, attribute)), value.raw());
  }

  // Reads into an in/out text: the caller's old text is freed only once the new one is there.
  static void ReadText(const xml::Node& element, std::wstring_view attribute, BSTR* out) {
    // Reading comes first: if TextOf raises, the caller's text has not been freed. The caller must
    // pass in either null, which SysFreeString ignores, or a valid BSTR, since an uninitialised
    // pointer would be freed here.
    BSTR text = TextOf(element, attribute);
    SysFreeString(*out);
    *out = text;
  }

  void WriteVersion(const xml::Node& found, BSTR name, BSTR vendor, BSTR version, DATE date) {
    // One check serves both callers and comes before any write, so a missing element leaves the
    // document unchanged.
    const xml::Node& element = Required(found);
    SetText(element, L"name", Text(name));
    SetText(element, L"vendor", Text(vendor));
    SetText(element, L"version", Text(version));
    Put(element, L"date", com::Variant::Date(date));
  }
};

}  // namespace
}  // namespace fieldbusdocs

// The class sits in an unnamed namespace, so it can be registered only from this source file.
XMLDOCS_REGISTER_CLASS(fieldbusdocs::ChannelParameters, L"ChannelParameters", CLSID_ChannelParameters)
