// GenericVarnP.DtmFunctions: a function list to which help documents are added.
#pragma once

#include "platform/com/dispatch.h"
#include "xmldocs/generic/XmlDomNode.h"

struct _DtmFunctions : IDispatch {
  static constexpr GUID kIID{0xdff4e44c, 0x0657, 0x4829, {0xa3, 0x9b, 0x2d, 0xa2, 0x1e, 0xf0, 0x00, 0x46}};
  using BaseInterface = IDispatch;

  // Sets attribute attrbuteName (no namespace) = value on *nodeElement,
  // replacing one of the same name.
  virtual HRESULT AddAttribute(IXMLDOMElement** nodeElement, BSTR attrbuteName, BSTR value) = 0;  // 7
  // A new element elementName in the functions namespace, appended to parentElement.
  virtual HRESULT CreateElementWithNameSpace(IXMLDOMElement* parentElement, BSTR elementName,
                                             IXMLDOMElement** element) = 0;  // 8
  // Appends Document{label, help, path} holding MimeType{mime-type} to the list element.
  virtual HRESULT put_AddDocument(BSTR labelName, BSTR mimeType, BSTR helpText, BSTR value) = 0;  // 9
};

inline constexpr CLSID CLSID_DtmFunctions{0x63663c11, 0x0185, 0x498a, {0xae, 0x9a, 0xe7, 0xef, 0xb6, 0x16, 0xea, 0xe2}};
