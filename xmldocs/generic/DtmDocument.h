// GenericVarnP.DtmDocument: the documentation document the DTM answers to
// IDtmDocumentation::GetDocumentation. The DTM loads its template, fills the
// header and appends groups of documented variables through
// IGenericDtmDocument (interfaces/GenericDtmDocument.h), then takes the text
// with Build.
//
// Parse stores three elements of the template: the root "fdt:FDT", its first
// child node (the device element) and its second child node (the main group
// element); both children must be elements. Header members write attributes
// the template already has; the body grows by appending:
//   main group / DocumentVariables (fdt:name)
//     / DocumentVariable (fdt:name, fdt:display, fdt:descriptor, fdt:statusFlag)
//       / fdt:Unit / fdt:EnumeratorVariable / fdt:Variable / fdt:EnumeratorEntry (index "1", name, descriptor)
//       / fdt:Ranges / fdt:Range / fdt:LowerRange|fdt:UpperRange / fdt:NumberData (number)
// "DocumentVariables" and "DocumentVariable" are in the namespace
// "x-schema:DTMDocumentationSchema.xml"; the fdt: elements are created by
// qualified name without a namespace. A variable whose group does not exist
// is dropped; no member traps its failures.
#pragma once

#include "interfaces/GenericDtmDocument.h"
#include "interfaces/XmlObject.h"
#include "platform/com/dispatch.h"
#include "xmldocs/generic/XmlDomNode.h"

// The default interface: IGenericDtmDocument's members under prefixed names,
// the contract's three operations, then the building routines.
struct _DtmDocument : IDispatch {
  static constexpr GUID kIID{0x51d8929e, 0xeb67, 0x47ac, {0xad, 0xb4, 0x60, 0xe5, 0x67, 0x01, 0x26, 0xdf}};
  using BaseInterface = IDispatch;

  virtual HRESULT IGenericDtmDocument_AddGroup(BSTR groupName) = 0;  // 7
  virtual HRESULT IGenericDtmDocument_AddVariable(BSTR groupName, BSTR variableName, BSTR value, BSTR description,
                                                  BSTR status) = 0;  // 8
  virtual HRESULT IGenericDtmDocument_AddVariableWithRange(BSTR groupName, BSTR variableName, BSTR value,
                                                           BSTR description, BSTR lowerRange, BSTR upperRange,
                                                           BSTR status) = 0;  // 9
  virtual HRESULT IGenericDtmDocument_AddVariableWithUnit(BSTR groupName, BSTR variableName, BSTR value,
                                                          BSTR description, BSTR unitValue, BSTR unitDescription,
                                                          BSTR status) = 0;  // 10
  virtual HRESULT IGenericDtmDocument_AddVariableWithUnitAndRange(BSTR groupName, BSTR variableName, BSTR value,
                                                                  BSTR description, BSTR unitValue,
                                                                  BSTR unitDescription, BSTR lowerRange,
                                                                  BSTR upperRange, BSTR status) = 0;  // 11
  virtual HRESULT IGenericDtmDocument_SetDate(BSTR dtmdate) = 0;                      // 12
  virtual HRESULT IGenericDtmDocument_SetDeviceDate(BSTR deviceDate) = 0;             // 13
  virtual HRESULT IGenericDtmDocument_SetDeviceDescriptor(BSTR deviceDescriptor) = 0; // 14
  virtual HRESULT IGenericDtmDocument_SetDeviceName(BSTR deviceName) = 0;             // 15
  virtual HRESULT IGenericDtmDocument_SetDeviceTypeId(BSTR deviceTypeId) = 0;         // 16
  virtual HRESULT IGenericDtmDocument_SetDeviceTypeInformation(BSTR deviceTypeInfo) = 0;  // 17
  virtual HRESULT IGenericDtmDocument_SetMainGroupImage(BSTR title, BSTR path) = 0;   // 18
  virtual HRESULT IGenericDtmDocument_SetMainGroupTitle(BSTR sectionTitle) = 0;       // 19
  virtual HRESULT IGenericDtmDocument_SetManufacturerId(BSTR id) = 0;                 // 20
  virtual HRESULT IGenericDtmDocument_SetClassificationId(BSTR id) = 0;               // 21
  virtual HRESULT IGenericDtmDocument_SetTitle(BSTR title) = 0;                       // 22
  virtual HRESULT IGenericDtmDocument_SetVendorName(BSTR vendorname) = 0;             // 23
  virtual HRESULT IGenericDtmDocument_SetVersion(BSTR version) = 0;                   // 24
  virtual HRESULT IXmlBuilder_Build(BSTR* xml) = 0;                                   // 25
  virtual HRESULT IXmlObject_Init(IGenericDtm* dtmLog, IUnknown* schemaCollection) = 0;  // 26
  virtual HRESULT IXmlParser_Parse(BSTR xmlData) = 0;                                 // 27
  // An element named elementName in "x-schema:DTMDocumentationSchema.xml",
  // appended to parentElement.
  virtual HRESULT CreateElementWithNameSpace(IXMLDOMElement* parentElement, BSTR elementName,
                                             IXMLDOMElement** element) = 0;  // 28
  // An element by qualified name without a namespace, appended to parentElement.
  virtual HRESULT CreateElement(IXMLDOMElement* parentElement, BSTR elementName, IXMLDOMElement** element) = 0;  // 29
  // Sets (replacing) the attribute attrbuteName of *nodeElement to value.
  virtual HRESULT AddAttribute(IXMLDOMElement** nodeElement, BSTR attrbuteName, BSTR value) = 0;  // 30
  // Builds the unit under *variableElement; answers its "fdt:Variable" element.
  virtual HRESULT AddVariableWithUnit(IXMLDOMElement** variableElement, BSTR unitValue, BSTR unitDescription,
                                      IXMLDOMElement** variable) = 0;  // 31
  // Builds the range under *variableElement; answers *variableElement.
  virtual HRESULT AddVariableWithRange(IXMLDOMElement** variableElement, BSTR lowerRange, BSTR upperRange,
                                       IXMLDOMElement** element) = 0;  // 32
};

inline constexpr CLSID CLSID_DtmDocument{0x10070257, 0x4024, 0x45b9, {0xb6, 0x20, 0xab, 0x53, 0xc8, 0x36, 0x20, 0x80}};
