#include "xmldocs/generic/BasicChannelParameters.h"

#include <string>

#include "platform/com/variant.h"
#include "xmldocs/common/XmlDocumentObject.h"

namespace {

constexpr wchar_t kSelection[] =
    L"xmlns:x='x-schema:FDTBasicChannelParameterSchema.xml' xmlns:fdt='x-schema:FDTDataTypesSchema.xml'";

class BasicChannelParameters : public xmldocs::XmlDocumentObject<_BasicChannelParameters> {
 public:
  BasicChannelParameters()
      : XmlDocumentObject({.label = L"BasicChannelParameters", .form = xmldocs::ParseForm::kFixedListSetFirst,
                           .selectionNamespaces = kSelection}) {}

  HRESULT SetVersionInformation(BSTR name, BSTR vendor, BSTR version, DATE date) override {
    return Member(L"SetVersionInformation ", [&] {
      xml::Node element = Required(SelectNode(L"x:FDT/x:FDTChannelType/fdt:VersionInformation"));
      Put(element, L"name", com::BstrToWString(name));
      Put(element, L"vendor", com::BstrToWString(vendor));
      Put(element, L"version", com::BstrToWString(version));
      PutTypedValue(Required(AttributeByName(element, L"date")), com::Variant::Date(date).raw());
    });
  }

  HRESULT SetBasicChannel(BSTR tag, BSTR id) override {
    return Member(L"SetBasicChannel ", [&] {
      xml::Node channel = Required(SelectNode(L"x:FDT/x:FDTBasicChannel"));
      Put(channel, L"fdt:tag", com::BstrToWString(tag));
      Put(channel, L"fdt:id", com::BstrToWString(id));
    });
  }

 private:
  static void Put(const xml::Node& element, std::wstring_view attribute, const std::wstring& text) {
    PutText(Required(AttributeByName(element, attribute)), text);
  }

  template <class Body>
  HRESULT Member(const wchar_t* prefix, Body&& body) {
    return TrappedWith(std::forward<Body>(body), [&](const xmldocs::DocError& error) {
      LogError(Label(), std::wstring(prefix) + xmldocs::TrapText(error));
    });
  }
};

}  // namespace

XMLDOCS_REGISTER_CLASS(BasicChannelParameters, L"BasicChannelParameters", CLSID_BasicChannelParameters)
