/*
 * Gives typed access to the parameter document of a device and adds channel references and
 * exported variables to it. Property members pair a lookup with an attribute name and go through
 * four small helpers that do the conversion and the checks. The variable members build nested
 * elements by chaining helpers, each of which returns the node the next one appends to. Errors
 * become the member's HRESULT, except for the channel reference members, which log them. Additions
 * go straight into the document, so elements appended before an error stay there.
 */
#include "xmldocs/fieldbus/DtmH1Parameter.h"

#include <string>

#include "xmldocs/fieldbus/FieldbusDocument.h"

namespace fieldbusdocs {
namespace {

// Shared by GetExportedVariables and AddDtmVariableNode, so variables are read from the same
// element they are appended to.
constexpr wchar_t kVariables[] = L"x:FDT/x:DtmDevice/x:ExportedVariables/fdt:DtmVariables";

class DtmH1Parameter : public FieldbusDocument<_DtmH1Parameter> {
 public:
  DtmH1Parameter()
      : FieldbusDocument({.label = L"DtmH1Parameter", .form = xmldocs::ParseForm::kFixedList,
                          .selectionNamespaces = kParameterSelection, .validateOnParse = true}) {}

  // ---- properties: a get converts the attribute's typed value, a let needs the attribute ----
  HRESULT get_DeviceID(BSTR* v) override { return GetText(v, [&] { return FirstElementByName(L"fftypes:DeviceId"); }, L"devID"); }
  // The lookup is passed as a lambda so that it runs inside Untrapped; evaluated here as an
  // argument, an error it raised would leave the member as an exception.
  HRESULT put_DeviceID(BSTR v) override { return PutTextProperty(v, [&] { return FirstElementByName(L"fftypes:DeviceId"); }, L"devID"); }
  HRESULT get_DeviceTag(BSTR* v) override { return GetText(v, [&] { return SelectNode(L"//x:DtmDevice"); }, L"fdt:tag"); }
  HRESULT put_DeviceTag(BSTR v) override { return PutTextProperty(v, [&] { return SelectNode(L"//x:DtmDevice"); }, L"fdt:tag"); }
  HRESULT get_PdTag(BSTR* v) override { return GetText(v, [&] { return FirstElementByName(L"fftypes:PdTag"); }, L"fdt:tag"); }
  HRESULT put_PdTag(BSTR v) override { return PutTextProperty(v, [&] { return FirstElementByName(L"fftypes:PdTag"); }, L"fdt:tag"); }
  // Getter and setter must name the same path and attribute, or a value written through one would
  // not be read back through the other.
  HRESULT get_ThisNode(SHORT* v) override { return GetShort(v, L"//ffmanage:DlmeBasicInfo/ffmanage:ThisNode", L"thisNode"); }
  HRESULT put_ThisNode(SHORT v) override { return PutShort(v, L"//ffmanage:DlmeBasicInfo/ffmanage:ThisNode", L"thisNode"); }
  HRESULT get_nodeId(SHORT* v) override { return GetShort(v, L"//ffmanage:H1NmaVfd", L"fftypes:nodeId"); }
  HRESULT put_nodeId(SHORT v) override { return PutShort(v, L"//ffmanage:H1NmaVfd", L"fftypes:nodeId"); }
  HRESULT get_ThisLink(SHORT* v) override { return GetShort(v, L"//ffmanage:DlmeBasicInfo/ffmanage:ThisLink", L"thisLink"); }
  HRESULT put_ThisLink(SHORT v) override { return PutShort(v, L"//ffmanage:DlmeBasicInfo/ffmanage:ThisLink", L"thisLink"); }
  HRESULT get_VfdSelector(SHORT* v) override { return GetShort(v, L"//ffmanage:H1NmaVfd", L"fftypes:selector"); }
  HRESULT put_VfdSelector(SHORT v) override { return PutShort(v, L"//ffmanage:H1NmaVfd", L"fftypes:selector"); }
  HRESULT get_SlaveAddress(SHORT* v) override { return GetShort(v, L"//x:BusInformation/x:SlaveAddress", L"slaveAddress"); }
  HRESULT put_SlaveAddress(SHORT v) override { return PutShort(v, L"//x:BusInformation/x:SlaveAddress", L"slaveAddress"); }
  HRESULT get_StorageState(BSTR* v) override { return GetText(v, [&] { return SelectNode(L"x:FDT"); }, L"fdt:storageState"); }
  HRESULT put_StorageState(BSTR v) override { return PutTextProperty(v, [&] { return SelectNode(L"x:FDT"); }, L"fdt:storageState"); }
  HRESULT get_DataSetState(BSTR* v) override { return GetText(v, [&] { return SelectNode(L"x:FDT"); }, L"fdt:dataSetState"); }
  HRESULT put_DataSetState(BSTR v) override { return PutTextProperty(v, [&] { return SelectNode(L"x:FDT"); }, L"fdt:dataSetState"); }

  // ---- channel references (trapped) ----
  HRESULT AddChannelReference(BSTR channelName, BSTR busCategory, BSTR channelMode) override {
    // Builds ChannelReference, below it ChannelInformation, and below that BusCategories with one
    // BusCategory and ChannelModes with one ChannelMode. Each AppendElement result is kept or
    // passed on because it is the parent of the next level.
    return ChannelTrap([&] {
      xml::Node reference = AppendChannelReference(channelName);
      xml::Node information = AppendElement(reference, L"fdt:ChannelInformation");
      xml::Node categories = AppendElement(information, L"fdt:BusCategories");
      AddAttributeText(AppendElement(categories, L"fdt:BusCategory"), L"busCategory", Text(busCategory));
      xml::Node modes = AppendElement(information, L"fdt:ChannelModes");
      AddAttributeText(AppendElement(modes, L"fdt:ChannelMode"), L"channelMode", Text(channelMode));
    });
  }
  HRESULT AddChannelReferenceOld(BSTR channelName) override {
    // Adds the reference with its idref only, without the ChannelInformation branch.
    return ChannelTrap([&] { AppendChannelReference(channelName); });
  }

  // ---- exported variables ----
  HRESULT GetExportedVariables(SAFEARRAY** exportedVariables) override {
    if (!exportedVariables) return E_POINTER;
    return Untrapped([&] {
      xml::Node variables = SelectNode(kVariables);
      // With no variables the member succeeds and leaves the caller's array as it was, so a caller
      // that passed null gets null back, not an empty array.
      if (variables.isNull() || !variables.hasChildNodes()) return;
      xml::NodeList children = variables.childNodes();
      // One slot per child node, with indexes starting at 1: three children give 1 to 3. The new
      // array is created before the old one is destroyed, so the caller keeps the old one if
      // memory runs out.
      SAFEARRAY* array = SafeArrayCreateVector(VT_VARIANT, 1, static_cast<ULONG>(children.length()));
      if (!array) xmldocs::Raise(E_OUTOFMEMORY);
      // The argument is in/out: it must hold null or a valid array, which is replaced. From here
      // on the caller owns the new array, even if a later child raises; slots not yet filled are
      // then empty variants.
      if (*exportedVariables) SafeArrayDestroy(*exportedVariables);
      *exportedVariables = array;
      LONG k = 1;
      for (const xml::Node& child : children) {
        // Child 32767 is still stored; child 32768 raises the overflow error.
        if (k > 32767) xmldocs::Raise(xmldocs::kErrOverflow);
        // Each child must contain fdt:Value/fdt:Variant and a dataType attribute; one that lacks
        // either ends the loop with an error, whereas an unlisted dataType only leaves its slot
        // empty.
        xml::Node variant = Required(SelectNode(child, L"fdt:Value/fdt:Variant"));
        std::wstring dataType = TextValue(Required(AttributeByName(variant, L"dataType")));
        xml::Node attribute;
        // The data type selects both the element and the attribute to read: "float" takes "number"
        // from fdt:NumberData, "packedAscii" takes "string" from fdt:StringData.
        if (dataType == L"ascii" || dataType == L"packedAscii") {
          attribute = AttributeByName(Required(SelectNode(variant, L"fdt:StringData")), L"string");
        } else if (dataType == L"int" || dataType == L"byte" || dataType == L"float") {
          attribute = AttributeByName(Required(SelectNode(variant, L"fdt:NumberData")), L"number");
        } else if (dataType == L"date" || dataType == L"time") {
          attribute = AttributeByName(Required(SelectNode(variant, L"fdt:TimeData")), L"time");
        } else {
          // Counting the skipped child keeps index and position in step: for "int", "enumerator",
          // "ascii" the values land in slots 1 and 3, and slot 2 stays empty.
          ++k;  // a kind this document does not carry: the entry stays empty
          continue;
        }
        com::Variant value = TypedValue(Required(attribute));
        LONG index = k;
        // SafeArrayPutElement stores its own copy of the variant, so the local value can be
        // released at the end of each pass.
        xmldocs::Check(SafeArrayPutElement(array, &index, const_cast<VARIANT*>(&value.raw())));
        ++k;
      }
    });
  }

  HRESULT AddDtmVariableDisplayNode(BSTR Name, BSTR str) override {
    // AddDtmVariableNode returns the new fdt:Value, so fdt:Display goes directly below it, with no
    // fdt:Variant in between.
    return Untrapped([&] { AppendWithText(AddDtmVariableNode(Name), L"fdt:Display", L"string", str); });
  }
  HRESULT AddDtmVariableVariantStringDataNode(BSTR Name, BSTR datatype, BSTR str) override {
    // Here the parent is the new fdt:Variant, one level deeper than for the display text. The
    // datatype is stored as passed and not checked against fdt:StringData, so the caller has to
    // choose a matching one.
    return Untrapped([&] { AppendWithText(AddDtmVariableVariantNode(Name, datatype), L"fdt:StringData", L"string", str); });
  }
  HRESULT AddDtmVariableVariantNumberDataNode(BSTR Name, BSTR datatype, BSTR number) override {
    return Untrapped([&] { AppendWithText(AddDtmVariableVariantNode(Name, datatype), L"fdt:NumberData", L"number", number); });
  }
  HRESULT AddDtmVariableVariantTimeDataNode(BSTR Name, BSTR datatype, BSTR time) override {
    return Untrapped([&] { AppendWithText(AddDtmVariableVariantNode(Name, datatype), L"fdt:TimeData", L"time", time); });
  }
  HRESULT AddDtmVariableVariantEnumeratorVariableNode(BSTR Name, BSTR datatype, BSTR index, BSTR nameStr) override {
    return Untrapped([&] { AppendEnumerator(Name, datatype, L"fdt:EnumeratorVariable", L"fdt:Variable", index, nameStr); });
  }
  HRESULT AddDtmVariableVariantBitEnumeratorVariableNode(BSTR Name, BSTR datatype, BSTR index, BSTR nameStr) override {
    // Differs from the plain enumerator only in its two element names; the entry below them has
    // the same form.
    return Untrapped(
        [&] { AppendEnumerator(Name, datatype, L"fdt:BitEnumeratorVariable", L"fdt:BitVariable", index, nameStr); });
  }
  HRESULT AddDtmVariableVariantBinaryVariableNode(BSTR Name, BSTR datatype, BSTR binData) override {
    return Untrapped(
        [&] { AppendWithText(AddDtmVariableVariantNode(Name, datatype), L"fdt:BinaryVariable", L"binData", binData); });
  }
  HRESULT AddDtmVariableVariantStructuredVariableNode(BSTR Name, BSTR datatype, BSTR binData, BSTR bitLength, BSTR str,
                                                      BSTR reference) override {
    return Untrapped([&] {
      xml::Node structured = AppendElement(AddDtmVariableVariantNode(Name, datatype), L"fdt:StructuredVariable");
      // The result is dropped because fdt:BinaryVariable gets no children. The element below is
      // kept, as it is the parent of both fdt:Display and fdt:DtmVariableReference.
      AppendWithText(structured, L"fdt:BinaryVariable", L"binData", binData);
      xml::Node elements = AppendElement(structured, L"fdt:StructuredElements");
      xml::Node element = AppendWithText(elements, L"fdt:StructuredElement", L"bitLength", bitLength);
      AppendWithText(element, L"fdt:Display", L"string", str);
      AppendWithText(element, L"fdt:DtmVariableReference", L"reference", reference);
    });
  }

  // ---- root flags and device type ----
  HRESULT AddModifiedInDevice(VARIANT_BOOL modifiedInDevice) override {
    return Untrapped([&] {
      xml::Node root = SelectNode(L"x:FDT");
      // Without an x:FDT root nothing is written and the member still succeeds;
      // get_modifiedInDevice answers an error in that case.
      if (root.isNull()) return;
      AddAttributeText(root, L"fdt:modifiedInDevice", modifiedInDevice == VARIANT_TRUE ? L"1" : L"0");
    });
  }
  HRESULT AddDtmDevTypeIdandVersion(BSTR dtmDevTypeID, BSTR dtmDevTypeIDVersion) override {
    return Untrapped([&] {
      // The device type element has to be in the document already; it is not created here, and
      // without it neither attribute is written.
      xml::Node type = Required(SelectNode(L"x:FDT/fdt:DtmDeviceType"));
      AddAttributeText(type, L"dtmDevTypeID", Text(dtmDevTypeID));
      AddAttributeText(type, L"dtmDevTypeIDVersion", Text(dtmDevTypeIDVersion));
    });
  }
  HRESULT put_modifiedInDevice(VARIANT_BOOL value) override {
    return Untrapped([&] {
      xml::Node root = SelectNode(L"x:FDT");
      if (root.isNull()) return;
      // A missing root is passed over above, but a root without this attribute raises. Any nonzero
      // value is written as true.
      PutTypedValue(Required(AttributeByName(root, L"fdt:modifiedInDevice")), com::Variant::Bool(value != VARIANT_FALSE).raw());
    });
  }
  HRESULT get_modifiedInDevice(VARIANT_BOOL* value) override {
    if (!value) return E_POINTER;
    *value = VARIANT_FALSE;
    // The result is set to false beforehand, so a missing root or attribute gives a failure code
    // together with a defined value.
    return Untrapped([&] {
      xml::Node root = Required(SelectNode(L"x:FDT"));
      *value = BoolValue(Required(AttributeByName(root, L"fdt:modifiedInDevice"))) ? VARIANT_TRUE : VARIANT_FALSE;
    });
  }

 private:
  template <class Find>
  HRESULT GetText(BSTR* value, Find&& find, std::wstring_view attribute) {
    if (!value) return E_POINTER;
    // Sets the pointer to null without freeing it, so a text the caller still owns must be
    // released before the call. On an error the result stays null.
    xmldocs::ClearOut(value);
    return Untrapped([&] { *value = TextOf(Required(find()), attribute); });
  }
  template <class Find>
  HRESULT PutTextProperty(BSTR value, Find&& find, std::wstring_view attribute) {
    // The find call and the Required check both run within Untrapped, so a missing element becomes
    // an HRESULT and nothing is written.
    return Untrapped([&] { SetText(Required(find()), attribute, Text(value)); });
  }
  HRESULT GetShort(SHORT* value, std::wstring_view xpath, std::wstring_view attribute) {
    if (!value) return E_POINTER;
    *value = 0;
    // Two checks are needed, one for the element and one for the attribute, since either can be
    // absent. For get_ThisLink, a missing ffmanage:ThisLink element and a missing "thisLink"
    // attribute both end in the same kind of error, with 0 left in the result.
    return Untrapped([&] { *value = ShortValue(Required(AttributeByName(Required(SelectNode(xpath)), attribute))); });
  }
  HRESULT PutShort(SHORT value, std::wstring_view xpath, std::wstring_view attribute) {
    return Untrapped([&] {
      // Writes a typed 16-bit value, not text, into an attribute that must already exist.
      PutTypedValue(Required(AttributeByName(Required(SelectNode(xpath)), attribute)), com::Variant::I2(value).raw());
    });
  }

  template <class Body>
  HRESULT ChannelTrap(Body&& body) {
    // Both channel reference members share this handler, so their log entries read alike and do
    // not tell which of the two failed.
    return TrappedWith(std::forward<Body>(body), [&](const xmldocs::DocError& error) {
      LogError(L"DtmParameter",
               L"Error in AddChannelReference: " + std::to_wstring(error.Number()) + L"  " + error.Description());
    });
  }

  // Finds or creates the "fdt:ChannelReferences" element (held for the
  // object's life) and appends one "fdt:ChannelReference" with its idref.
  xml::Node AppendChannelReference(BSTR channelName) {
    // An existing element is looked for first, so that references are added to it and a second
    // container is not created. Once the member is set, later calls skip the search.
    if (channelReferences_.isNull()) channelReferences_ = SelectNode(L"x:FDT/x:DtmDevice/fdt:ChannelReferences");
    if (channelReferences_.isNull()) {
      xml::Node device = Required(SelectNode(L"x:FDT/x:DtmDevice"));
      channelReferences_ = Doc().createElement(L"fdt:ChannelReferences");
      HRESULT hr = S_OK;
      // Places the container ahead of the device's present children; AppendElement would put it
      // after them. The HRESULT comes back through the last argument, so it has to be checked
      // separately.
      xml::Node placed = device.insertBefore(channelReferences_, device.firstChild(), &hr);
      xmldocs::Check(hr);
      channelReferences_ = placed;
    }
    xml::Node reference = AppendElement(channelReferences_, L"fdt:ChannelReference");
    AddAttributeText(reference, L"idref", Text(channelName));
    return reference;
  }

  // A new "fdt:DtmVariable" with its name at the end of the variables; its "fdt:Value".
  xml::Node AddDtmVariableNode(BSTR name) {
    // The variables container must already be in the document; unlike the channel reference
    // container, it is not created when absent.
    xml::Node variables = Required(SelectNode(kVariables));
    xml::Node variable = AppendElement(variables, L"fdt:DtmVariable");
    AddAttributeText(variable, L"name", Text(name));
    // Returning fdt:Value and not the variable lets callers hang the content directly on it.
    return AppendElement(variable, L"fdt:Value");
  }
  xml::Node AddDtmVariableVariantNode(BSTR name, BSTR dataType) {
    // Yields DtmVariable, Value and Variant nested in that order and returns the innermost, ready
    // for the data element.
    return AppendWithText(AddDtmVariableNode(name), L"fdt:Variant", L"dataType", dataType);
  }
  xml::Node AppendWithText(const xml::Node& parent, std::wstring_view element, std::wstring_view attribute, BSTR value) {
    xml::Node added = AppendElement(parent, element);
    AddAttributeText(added, attribute, Text(value));
    // The new element is returned so that calls can be nested; callers that add a leaf ignore it.
    return added;
  }
  void AppendEnumerator(BSTR name, BSTR dataType, std::wstring_view kind, std::wstring_view variableName, BSTR index,
                        BSTR entryName) {
    // Read from the inside out: the variant is created first, then kind below it, then
    // variableName below that. For a bit enumerator this gives fdt:Variant,
    // fdt:BitEnumeratorVariable, fdt:BitVariable, with the entry added last.
    xml::Node variable = AppendElement(AppendElement(AddDtmVariableVariantNode(name, dataType), kind), variableName);
    xml::Node entry = AppendWithText(variable, L"fdt:EnumeratorEntry", L"index", index);
    // The entry carries two attributes, so the second is added to the node AppendWithText
    // returned. This name belongs to the entry; the variable's own name was set in
    // AddDtmVariableNode.
    AddAttributeText(entry, L"name", Text(entryName));
  }

  // Null until the first channel reference is added.
  xml::Node channelReferences_;
};

}  // namespace
}  // namespace fieldbusdocs

// Puts the class into the library's table during static initialisation, so that its CLSID can be
// found.
XMLDOCS_REGISTER_CLASS(fieldbusdocs::DtmH1Parameter, L"DtmH1Parameter", CLSID_DtmH1Parameter)
