/*
 * Reads and writes attributes of a DTM information document. No node is kept between calls: each
 * property finds its element again, either as the first with a given tag name or by a path, and
 * then its attribute. The search runs inside Untrapped, since a missing element raises, and the
 * Get and Put helpers convert between the attribute and the property's type. Getters clear their
 * result before searching, so a failed call leaves no old value behind. Setters change attributes
 * that already exist, while the two Add methods can create theirs.
 */
#include "xmldocs/generic/DtmInformation.h"

#include <string>

#include "xmldocs/common/XmlDocumentObject.h"

namespace {

constexpr const wchar_t* kVersionInformation = L"fdt:VersionInformation";
constexpr const wchar_t* kDeviceIcon = L"fdt:DeviceIcon";
// Names the same kind of element as the end of kDeviceTypePath, but with a literal fdt: prefix,
// since a tag-name search takes the qualified name as written; the path search goes by namespace
// and uses x:.
constexpr const wchar_t* kDeviceTypeByTag = L"fdt:DtmDeviceType";
constexpr const wchar_t* kFdtVersionPath = L"fdt:FDT/fdt:DtmInfo/fdt:FDTVersion";
constexpr const wchar_t* kDeviceTypePath = L"fdt:FDT/fdt:DtmInfo/fdt:DtmDeviceTypes/x:DtmDeviceType";

class DtmInformation : public xmldocs::XmlDocumentObject<_DtmInformation> {
 public:
  // Binds the prefixes for path searches: kFdtVersionPath needs fdt, kDeviceTypePath needs both.
  // Paths passed to GetAttribueValue and SetAttribueValue have to use these prefixes too.
  DtmInformation()
      : XmlDocumentObject({.label = L"DtmInformation",
                           .form = xmldocs::ParseForm::kFixedListSetFirst,
                           .selectionNamespaces = L"xmlns:fdt='x-schema:DTMInformationSchema.xml' "
                                                  L"xmlns:x='x-schema:FDTDataTypesSchema.xml'"}) {}

  HRESULT get_ImagePath(BSTR* value) override { return GetText(value, [&] { return ByTag(kDeviceIcon, L"path"); }); }
  HRESULT put_ImagePath(BSTR value) override { return PutTextOf(value, [&] { return ByTag(kDeviceIcon, L"path"); }); }
  // Finds its element by tag name, whereas the other device type properties go by kDeviceTypePath.
  HRESULT put_DeviceTypeInformationPath(BSTR value) override {
    return PutTextOf(value, [&] { return ByTag(kDeviceTypeByTag, L"deviceTypeInformationPath"); });
  }

  HRESULT get_dtmname(BSTR* value) override { return GetText(value, [&] { return Version(L"name"); }); }
  HRESULT put_dtmname(BSTR value) override { return PutTextOf(value, [&] { return Version(L"name"); }); }
  HRESULT get_vendorname(BSTR* value) override { return GetText(value, [&] { return Version(L"vendor"); }); }
  HRESULT put_vendorname(BSTR value) override { return PutTextOf(value, [&] { return Version(L"vendor"); }); }
  HRESULT get_dtmversion(BSTR* value) override { return GetText(value, [&] { return Version(L"version"); }); }
  HRESULT put_dtmversion(BSTR value) override { return PutTextOf(value, [&] { return Version(L"version"); }); }

  HRESULT get_dtmdate(DATE* value) override {
    // The 0 stored next is itself a valid DATE, so after a failure only the HRESULT tells that
    // nothing was read.
    if (!value) return E_POINTER;
    *value = 0;
    return Untrapped([&] {
      com::Variant typed = TypedValue(Required(Version(L"date")));
      // The date member of the raw variant may be read only once its type is VT_DATE, so the
      // conversion has to come first.
      ConvertValue(typed, VT_DATE);
      *value = typed.raw().date;
    });
  }
  HRESULT put_dtmdate(DATE value) override {
    return Untrapped([&] { PutTypedValue(Required(Version(L"date")), com::Variant::Date(value).raw()); });
  }

  HRESULT get_FdtVersionMajor(SHORT* value) override { return GetShort(value, L"major"); }
  HRESULT get_FdtVersionMinor(SHORT* value) override { return GetShort(value, L"minor"); }
  HRESULT put_FdtVersionMajor(SHORT value) override { return PutShort(value, L"major"); }
  HRESULT put_FdtVersionMinor(SHORT value) override { return PutShort(value, L"minor"); }

  HRESULT get_DeviceTypeInformation(BSTR* value) override {
    return GetText(value, [&] { return DeviceType(L"deviceTypeInformation"); });
  }
  HRESULT put_DeviceTypeInformation(BSTR value) override {
    return PutTextOf(value, [&] { return DeviceType(L"deviceTypeInformation"); });
  }
  HRESULT get_readAccess(VARIANT_BOOL* value) override { return GetBool(value, L"readAccess"); }
  HRESULT put_readAccess(VARIANT_BOOL value) override { return PutBool(value, L"readAccess"); }
  HRESULT get_ManufacturerId(LONG* value) override { return GetLong(value, L"manufacturerId"); }
  HRESULT put_ManufacturerId(LONG value) override { return PutLongOf(value, L"manufacturerId"); }
  HRESULT get_deviceTypeId(LONG* value) override { return GetLong(value, L"deviceTypeId"); }
  HRESULT put_deviceTypeId(LONG value) override { return PutLongOf(value, L"deviceTypeId"); }
  // Handled as text, unlike the numeric manufacturerId and deviceTypeId on the same element.
  HRESULT get_ClassificationId(BSTR* value) override {
    return GetText(value, [&] { return DeviceType(L"classificationId"); });
  }
  HRESULT put_ClassificationId(BSTR value) override {
    return PutTextOf(value, [&] { return DeviceType(L"classificationId"); });
  }
  HRESULT get_writeAccess(VARIANT_BOOL* value) override { return GetBool(value, L"writeAccess"); }
  HRESULT put_writeAccess(VARIANT_BOOL value) override { return PutBool(value, L"writeAccess"); }

  HRESULT GetAttribueValue(BSTR path, BSTR attr, BSTR* result) override {
    return GetText(result, [&] { return AttributeAt(path, attr); });
  }

  HRESULT SetAttribueValue(BSTR path, BSTR attr, VARIANT value, VARIANT* result) override {
    // The optional result is only set to empty. VariantInit does not free earlier contents, so the
    // caller must pass a variant that holds none.
    if (result) VariantInit(result);
    return Untrapped([&] { PutTypedValue(Required(AttributeAt(path, attr)), value); });
  }

  HRESULT AddReleaseAndBuildInfo(BSTR release, BSTR build) override {
    return Untrapped([&] {
      // The element must exist, the attributes need not: AddAttributeText adds or replaces them.
      // An error on build leaves release already written.
      xml::Node version = Required(SelectNode(kFdtVersionPath));
      AddAttributeText(version, L"release", com::BstrToWString(release));
      AddAttributeText(version, L"build", com::BstrToWString(build));
    });
  }

  HRESULT AddDtmDevTypeIdandVersion(BSTR dtmDevTypeID, BSTR dtmDevTypeIDVersion) override {
    return Untrapped([&] {
      xml::Node deviceType = Required(SelectNode(kDeviceTypePath));
      AddAttributeText(deviceType, L"dtmDevTypeID", com::BstrToWString(dtmDevTypeID));
      AddAttributeText(deviceType, L"dtmDevTypeIDVersion", com::BstrToWString(dtmDevTypeIDVersion));
    });
  }

 private:
  // The attribute of the first element of that qualified name (null when absent).
  xml::Node ByTag(const wchar_t* element, const wchar_t* attribute) {
    // A missing element raises here, but a missing attribute comes back null and is caught by the
    // Required around each use.
    return AttributeByName(Required(FirstElementByName(element)), attribute);
  }
  xml::Node Version(const wchar_t* attribute) { return ByTag(kVersionInformation, attribute); }
  xml::Node FdtVersion(const wchar_t* attribute) {
    return AttributeByName(Required(SelectNode(kFdtVersionPath)), attribute);
  }
  xml::Node DeviceType(const wchar_t* attribute) {
    return AttributeByName(Required(SelectNode(kDeviceTypePath)), attribute);
  }
  xml::Node AttributeAt(BSTR path, BSTR attr) {
    return AttributeByName(Required(SelectNode(com::BstrToWString(path))), com::BstrToWString(attr));
  }

  template <class Find>
  HRESULT GetText(BSTR* value, Find&& find) {
    if (!value) return E_POINTER;
    xmldocs::ClearOut(value);
    return Untrapped([&] {
      // The search is passed in as find and run here because it can raise; done by the caller
      // beforehand, it would fall outside Untrapped.
      std::wstring text = TextValue(Required(find()));
      *value = com::AllocBstr(text);
    });
  }
  template <class Find>
  HRESULT PutTextOf(BSTR value, Find&& find) {
    return Untrapped([&] { PutText(Required(find()), com::BstrToWString(value)); });
  }

  HRESULT GetShort(SHORT* value, const wchar_t* attribute) {
    if (!value) return E_POINTER;
    *value = 0;
    return Untrapped([&] { *value = ShortValue(Required(FdtVersion(attribute))); });
  }
  HRESULT PutShort(SHORT value, const wchar_t* attribute) {
    return Untrapped([&] { PutTypedValue(Required(FdtVersion(attribute)), com::Variant::I2(value).raw()); });
  }
  HRESULT GetLong(LONG* value, const wchar_t* attribute) {
    if (!value) return E_POINTER;
    *value = 0;
    return Untrapped([&] { *value = LongValue(Required(DeviceType(attribute))); });
  }
  HRESULT PutLongOf(LONG value, const wchar_t* attribute) {
    return Untrapped([&] { PutLong(Required(DeviceType(attribute)), value); });
  }
  HRESULT GetBool(VARIANT_BOOL* value, const wchar_t* attribute) {
    if (!value) return E_POINTER;
    *value = VARIANT_FALSE;
    // VARIANT_TRUE is -1, not 1, so the bool is mapped explicitly; assigning it directly would
    // give 1.
    return Untrapped([&] { *value = BoolValue(Required(DeviceType(attribute))) ? VARIANT_TRUE : VARIANT_FALSE; });
  }
  HRESULT PutBool(VARIANT_BOOL value, const wchar_t* attribute) {
    return Untrapped([&] {
      // Any nonzero value counts as true: both -1 and 1 write true, 0 writes false.
      PutTypedValue(Required(DeviceType(attribute)), com::Variant::Bool(value != VARIANT_FALSE).raw());
    });
  }
};

}  // namespace

XMLDOCS_REGISTER_CLASS(DtmInformation, L"DtmInformation", CLSID_DtmInformation)
