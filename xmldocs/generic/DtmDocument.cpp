/*
 * Fills in a parsed documentation template and grows it with groups and variables. Parse has to
 * run first: OnParsed stores the three elements the header setters write to, and until then those
 * setters do nothing and return S_OK, while AddGroup fails. A group must be added before its
 * variables, because each variable call looks its group up by name in the document. The prefixed
 * members forward to the unprefixed ones, so both interfaces share one behaviour and one set of
 * stored nodes. The routines that take an IXMLDOMElement work on the element the caller passes and
 * do not use the stored nodes.
 */
#include "xmldocs/generic/DtmDocument.h"

#include <string>

#include "xmldocs/common/XmlDocumentObject.h"

namespace {

constexpr const wchar_t* kDocumentationNamespace = L"x-schema:DTMDocumentationSchema.xml";
// Used to create groups and, compared with nodeName, to find them again; a template element with a
// prefix is not taken for a group.
constexpr const wchar_t* kGroupName = L"DocumentVariables";
constexpr const wchar_t* kVariableName = L"DocumentVariable";

std::wstring Text(BSTR value) { return com::BstrToWString(value); }

class DtmDocument : public xmldocs::XmlDocumentObject<_DtmDocument, IGenericDtmDocument> {
 public:
  DtmDocument()
      : XmlDocumentObject({.label = L"DtmDocument",
                           .form = xmldocs::ParseForm::kPreparedAfterLoad,
                           .loadFailureLabel = L"DTMFunctionCall"}) {}

  // ---- Parse: the three template elements ----
  HRESULT ParseDocument(BSTR xmlData) override {
    // Dropped before loading, so that after a failed load the setters see null nodes instead of
    // writing into the previous document.
    root_ = device_ = mainGroup_ = xml::Node();
    return XmlDocumentObject::ParseDocument(xmlData);
  }

  // ---- header (IGenericDtmDocument) ----
  HRESULT SetTitle(BSTR title) override { return PutHeader(root_, L"title", title); }
  HRESULT SetManufacturerId(BSTR id) override { return PutHeader(root_, L"fdt:manufacturerId", id); }
  HRESULT SetClassificationId(BSTR id) override { return PutHeader(root_, L"fdt:classificationId", id); }
  HRESULT SetDeviceTypeId(BSTR deviceTypeId) override { return PutHeader(root_, L"fdt:deviceTypeId", deviceTypeId); }
  HRESULT SetDeviceTypeInformation(BSTR deviceTypeInfo) override {
    return PutHeader(root_, L"dtmi:deviceTypeInformation", deviceTypeInfo);
  }
  HRESULT SetDeviceDescriptor(BSTR deviceDescriptor) override {
    // Tests the root element, then writes the device element.
    if (root_.isNull()) return S_OK;
    // With a root but no first child, Required fails here, whereas SetDeviceName and the other
    // device setters return S_OK in the same state.
    return Untrapped([&] { PutAttribute(Required(device_), L"descriptor", deviceDescriptor); });
  }
  HRESULT SetDate(BSTR dtmdate) override { return PutHeader(root_, L"fdt:date", dtmdate); }
  HRESULT SetDeviceName(BSTR deviceName) override { return PutHeader(device_, L"name", deviceName); }
  HRESULT SetVendorName(BSTR vendorname) override { return PutHeader(device_, L"vendor", vendorname); }
  HRESULT SetVersion(BSTR version) override { return PutHeader(device_, L"version", version); }
  HRESULT SetDeviceDate(BSTR deviceDate) override { return PutHeader(device_, L"date", deviceDate); }
  HRESULT SetMainGroupTitle(BSTR sectionTitle) override { return PutHeader(mainGroup_, L"fdt:name", sectionTitle); }
  HRESULT SetMainGroupImage(BSTR title, BSTR path) override {
    if (mainGroup_.isNull()) return S_OK;
    // The image is found by position, as the first child of the main group. Groups are appended
    // after it, so the call works before and after AddGroup; a main group without children makes
    // it a successful no-op.
    xml::Node image = mainGroup_.firstChild();
    if (image.isNull()) return S_OK;
    return Untrapped([&] {
      // The title is written first: if the path attribute is missing, the call fails with the new
      // title already in place.
      PutAttribute(image, L"title", title);
      PutAttribute(image, L"path", path);
    });
  }

  // ---- body (IGenericDtmDocument) ----
  HRESULT AddGroup(BSTR groupName) override {
    // A group of the same name is not looked for: a second one is appended, and later variables go
    // to it, since FindDocumentVariables answers the last match.
    return Untrapped([&] {
      xml::Node group = AppendElementNS(Required(mainGroup_), kGroupName, kDocumentationNamespace);
      AddAttributeText(group, L"fdt:name", Text(groupName));
    });
  }
  HRESULT AddVariable(BSTR groupName, BSTR variableName, BSTR value, BSTR description, BSTR status) override {
    return Untrapped([&] { AddDocumentVariable(groupName, variableName, value, description, status); });
  }
  HRESULT AddVariableWithUnit(BSTR groupName, BSTR variableName, BSTR value, BSTR description, BSTR unitValue,
                              BSTR unitDescription, BSTR status) override {
    return Untrapped([&] {
      xml::Node variable = AddDocumentVariable(groupName, variableName, value, description, status);
      // Null means the group was not found; without the test BuildUnit would be asked to append to
      // a null node.
      if (!variable.isNull()) BuildUnit(variable, unitValue, unitDescription);
    });
  }
  HRESULT AddVariableWithUnitAndRange(BSTR groupName, BSTR variableName, BSTR value, BSTR description,
                                      BSTR unitValue, BSTR unitDescription, BSTR lowerRange, BSTR upperRange,
                                      BSTR status) override {
    return Untrapped([&] {
      xml::Node variable = AddDocumentVariable(groupName, variableName, value, description, status);
      if (variable.isNull()) return;
      // BuildUnit answers its inner fdt:Variable, which is ignored here: the range belongs to the
      // documented variable itself, so fdt:Ranges becomes a sibling after fdt:Unit.
      BuildUnit(variable, unitValue, unitDescription);
      BuildRange(variable, lowerRange, upperRange);
    });
  }
  HRESULT AddVariableWithRange(BSTR groupName, BSTR variableName, BSTR value, BSTR description, BSTR lowerRange,
                               BSTR upperRange, BSTR status) override {
    return Untrapped([&] {
      xml::Node variable = AddDocumentVariable(groupName, variableName, value, description, status);
      if (!variable.isNull()) BuildRange(variable, lowerRange, upperRange);
    });
  }

  // ---- _DtmDocument: the same members under their prefixed names ----
  HRESULT IGenericDtmDocument_AddGroup(BSTR groupName) override { return AddGroup(groupName); }
  HRESULT IGenericDtmDocument_AddVariable(BSTR groupName, BSTR variableName, BSTR value, BSTR description,
                                          BSTR status) override {
    return AddVariable(groupName, variableName, value, description, status);
  }
  HRESULT IGenericDtmDocument_AddVariableWithRange(BSTR groupName, BSTR variableName, BSTR value, BSTR description,
                                                   BSTR lowerRange, BSTR upperRange, BSTR status) override {
    return AddVariableWithRange(groupName, variableName, value, description, lowerRange, upperRange, status);
  }
  HRESULT IGenericDtmDocument_AddVariableWithUnit(BSTR groupName, BSTR variableName, BSTR value, BSTR description,
                                                  BSTR unitValue, BSTR unitDescription, BSTR status) override {
    // Seven arguments select the overload that takes a group name, not the four-argument one that
    // works on a given element.
    return AddVariableWithUnit(groupName, variableName, value, description, unitValue, unitDescription, status);
  }
  HRESULT IGenericDtmDocument_AddVariableWithUnitAndRange(BSTR groupName, BSTR variableName, BSTR value,
                                                          BSTR description, BSTR unitValue, BSTR unitDescription,
                                                          BSTR lowerRange, BSTR upperRange, BSTR status) override {
    return AddVariableWithUnitAndRange(groupName, variableName, value, description, unitValue, unitDescription,
                                       lowerRange, upperRange, status);
  }
  HRESULT IGenericDtmDocument_SetDate(BSTR dtmdate) override { return SetDate(dtmdate); }
  HRESULT IGenericDtmDocument_SetDeviceDate(BSTR deviceDate) override { return SetDeviceDate(deviceDate); }
  HRESULT IGenericDtmDocument_SetDeviceDescriptor(BSTR deviceDescriptor) override {
    return SetDeviceDescriptor(deviceDescriptor);
  }
  HRESULT IGenericDtmDocument_SetDeviceName(BSTR deviceName) override { return SetDeviceName(deviceName); }
  HRESULT IGenericDtmDocument_SetDeviceTypeId(BSTR deviceTypeId) override { return SetDeviceTypeId(deviceTypeId); }
  HRESULT IGenericDtmDocument_SetDeviceTypeInformation(BSTR deviceTypeInfo) override {
    return SetDeviceTypeInformation(deviceTypeInfo);
  }
  HRESULT IGenericDtmDocument_SetMainGroupImage(BSTR title, BSTR path) override {
    return SetMainGroupImage(title, path);
  }
  HRESULT IGenericDtmDocument_SetMainGroupTitle(BSTR sectionTitle) override { return SetMainGroupTitle(sectionTitle); }
  HRESULT IGenericDtmDocument_SetManufacturerId(BSTR id) override { return SetManufacturerId(id); }
  HRESULT IGenericDtmDocument_SetClassificationId(BSTR id) override { return SetClassificationId(id); }
  HRESULT IGenericDtmDocument_SetTitle(BSTR title) override { return SetTitle(title); }
  HRESULT IGenericDtmDocument_SetVendorName(BSTR vendorname) override { return SetVendorName(vendorname); }
  HRESULT IGenericDtmDocument_SetVersion(BSTR version) override { return SetVersion(version); }
  HRESULT IXmlBuilder_Build(BSTR* xml) override { return Build(xml); }
  HRESULT IXmlObject_Init(IGenericDtm* dtmLog, IUnknown* schemaCollection) override {
    return Init(dtmLog, schemaCollection);
  }
  HRESULT IXmlParser_Parse(BSTR xmlData) override { return Parse(xmlData); }

  // ---- _DtmDocument: building routines ----
  HRESULT CreateElementWithNameSpace(IXMLDOMElement* parentElement, BSTR elementName,
                                     IXMLDOMElement** element) override {
    return Answer(element, [&] {
      return AppendElementNS(Required(generic_docs::NodeOf(parentElement)), Text(elementName),
                             kDocumentationNamespace);
    });
  }
  HRESULT CreateElement(IXMLDOMElement* parentElement, BSTR elementName, IXMLDOMElement** element) override {
    return Answer(element, [&] {
      return AppendElement(Required(generic_docs::NodeOf(parentElement)), Text(elementName));
    });
  }
  HRESULT AddAttribute(IXMLDOMElement** nodeElement, BSTR attrbuteName, BSTR value) override {
    // The outer pointer is tested here, the node behind it by Required. Unlike the header setters,
    // this member can add an attribute the element lacks.
    if (!nodeElement) return E_POINTER;
    return Untrapped([&] {
      AddAttributeText(Required(generic_docs::NodeOf(*nodeElement)), Text(attrbuteName), Text(value));
    });
  }
  HRESULT AddVariableWithUnit(IXMLDOMElement** variableElement, BSTR unitValue, BSTR unitDescription,
                              IXMLDOMElement** variable) override {
    // Both pointers are tested before anything is built: variableElement here, the out pointer in
    // Answer.
    if (!variableElement) return E_POINTER;
    return Answer(variable, [&] {
      return BuildUnit(Required(generic_docs::NodeOf(*variableElement)), unitValue, unitDescription);
    });
  }
  HRESULT AddVariableWithRange(IXMLDOMElement** variableElement, BSTR lowerRange, BSTR upperRange,
                               IXMLDOMElement** element) override {
    if (!variableElement) return E_POINTER;
    return Answer(element, [&] {
      return BuildRange(Required(generic_docs::NodeOf(*variableElement)), lowerRange, upperRange);
    });
  }

 protected:
  // The root, its first and its second child node; each must be an element
  // (type mismatch otherwise, the elements stored before staying stored).
  void OnParsed() override {
    root_ = SelectNode(L"fdt:FDT");
    // A document without this root is accepted: all three nodes stay null and the header setters
    // become no-ops.
    if (root_.isNull()) return;
    xml::NodeList children = root_.childNodes();
    // Position decides the role, not the name. With a single child, item(1) is null, so the device
    // setters work, the main group setters do nothing and AddGroup fails. A comment node in first
    // place raises before mainGroup_ is set, leaving both child nodes null.
    device_ = AsElement(children.item(0));
    mainGroup_ = AsElement(children.item(1));
  }

 private:
  static xml::Node AsElement(const xml::Node& node) {
    if (!node.isNull() && node.nodeType() != xml::NodeType::Element) xmldocs::Raise(xmldocs::kErrTypeMismatch);
    return node;
  }

  // Sets an attribute the element already has, by its typed value.
  void PutAttribute(const xml::Node& element, const wchar_t* attribute, BSTR value) {
    // Required makes an attribute missing from the element an error, so a setter can change the
    // template's attributes but not add one.
    PutText(Required(AttributeByName(element, attribute)), Text(value));
  }
  // A header member: nothing to do without its element.
  HRESULT PutHeader(const xml::Node& element, const wchar_t* attribute, BSTR value) {
    if (element.isNull()) return S_OK;
    return Untrapped([&] { PutAttribute(element, attribute, value); });
  }

  // The last group of that name (exact text) under the root's second child; null when none.
  xml::Node FindDocumentVariables(BSTR groupName) {
    std::wstring wanted = Text(groupName);
    // Searched from the document each time instead of using mainGroup_, so a missing root or
    // second child raises, while an unknown group only gives null.
    xml::Node root = Required(SelectNode(L"fdt:FDT"));
    xml::Node groups = Required(root.childNodes().item(1));
    xml::Node found;
    // The loop runs to the end so that the last match wins: with groups A, B, A, the name A gives
    // the third. Children with other names are passed over before their attributes are read.
    for (const xml::Node& child : groups.childNodes()) {
      if (child.nodeName() != kGroupName) continue;
      // Each group must carry fdt:name; one without it raises, even if the wanted group was
      // already found. The comparison is exact, so case and spaces count.
      if (TextValue(Required(AttributeByName(child, L"fdt:name"))) == wanted) found = child;
    }
    return found;
  }

  // Returns null for an unknown group, which the callers use to skip unit and range. The element
  // is appended before its attributes are set, so an error on a later attribute leaves a partly
  // filled variable in the document.
  xml::Node AddDocumentVariable(BSTR groupName, BSTR variableName, BSTR value, BSTR description, BSTR status) {
    xml::Node group = FindDocumentVariables(groupName);
    if (group.isNull()) return {};
    xml::Node variable = AppendElementNS(group, kVariableName, kDocumentationNamespace);
    AddAttributeText(variable, L"fdt:name", Text(variableName));
    AddAttributeText(variable, L"fdt:display", Text(value));
    AddAttributeText(variable, L"fdt:descriptor", Text(description));
    AddAttributeText(variable, L"fdt:statusFlag", Text(status));
    return variable;
  }

  // fdt:Unit / fdt:EnumeratorVariable / fdt:Variable / fdt:EnumeratorEntry; answers fdt:Variable.
  xml::Node BuildUnit(const xml::Node& variableElement, BSTR unitValue, BSTR unitDescription) {
    xml::Node unit = AppendElement(variableElement, L"fdt:Unit");
    xml::Node enumerator = AppendElement(unit, L"fdt:EnumeratorVariable");
    xml::Node variable = AppendElement(enumerator, L"fdt:Variable");
    xml::Node entry = AppendElement(variable, L"fdt:EnumeratorEntry");
    // The unit is an enumeration with a single entry, so the index is fixed. For unitValue "mm"
    // and unitDescription "millimetre" the entry gets index 1, name mm and descriptor millimetre.
    AddAttributeText(entry, L"index", L"1");
    AddAttributeText(entry, L"name", Text(unitValue));
    AddAttributeText(entry, L"descriptor", Text(unitDescription));
    return variable;
  }

  // fdt:Ranges / fdt:Range / (fdt:LowerRange, fdt:UpperRange) / fdt:NumberData; answers variableElement.
  xml::Node BuildRange(const xml::Node& variableElement, BSTR lowerRange, BSTR upperRange) {
    // Both bounds hang under one fdt:Range, each in its own fdt:NumberData: lowerRange 0 and
    // upperRange 100 give number 0 and number 100. They are stored as text in the order passed.
    xml::Node ranges = AppendElement(variableElement, L"fdt:Ranges");
    xml::Node range = AppendElement(ranges, L"fdt:Range");
    xml::Node lower = AppendElement(AppendElement(range, L"fdt:LowerRange"), L"fdt:NumberData");
    AddAttributeText(lower, L"number", Text(lowerRange));
    xml::Node upper = AppendElement(AppendElement(range, L"fdt:UpperRange"), L"fdt:NumberData");
    AddAttributeText(upper, L"number", Text(upperRange));
    return variableElement;
  }

  // Runs build and answers its node as an element object.
  template <class BuildNode>
  HRESULT Answer(IXMLDOMElement** result, BuildNode&& build) {
    // Tested before build runs, because build changes the document: a null result pointer returns
    // with nothing appended. The pointer is then cleared, so a failing build leaves the caller a
    // null element.
    if (!result) return E_POINTER;
    *result = nullptr;
    // Detach gives up the wrapper's reference, so the caller owns the element object and must
    // release it.
    return Untrapped([&] { *result = generic_docs::MakeDomNode(build()).Detach(); });
  }

  xml::Node root_;
  xml::Node device_;
  // Second child of the root and parent of the groups AddGroup appends; FindDocumentVariables
  // reaches that position by its own search.
  xml::Node mainGroup_;
};

}  // namespace

XMLDOCS_REGISTER_CLASS(DtmDocument, L"DtmDocument", CLSID_DtmDocument)
