// XmlDocumentObject: the base of every document class of GenericVarnP and
// FieldbusVarnP. It implements IXmlObject (Init), IXmlParser (Parse),
// IXmlBuilder (Build), IUnknown and a type-less IDispatch for the class's
// default interface, on one xml::Document (DocumentCore.h).
//
// How a class is declared
// -----------------------
// 1. The class's header (xmldocs/<library>/<Class>.h) is its public contract:
//    the default interface, named after the class with a leading underscore,
//    derived from IDispatch, its own members from slot 7 in the order the
//    document's description lists them (callers use the vtable), and the
//    class's fixed CLSID:
//
//      struct _DTMFunctionCall : IDispatch {
//        static constexpr GUID kIID{...};
//        using BaseInterface = IDispatch;
//        virtual HRESULT get_functionID(SHORT* value) = 0;  // 7
//        virtual HRESULT put_functionID(SHORT value) = 0;   // 8
//      };
//      inline constexpr CLSID CLSID_DTMFunctionCall{...};
//
//    Property gets are get_<Name>(T* result), lets put_<Name>(T value),
//    methods <Name>(args..., T* result) when they answer a value.
//
// 2. The class's .cpp derives from XmlDocumentObject<_Interface [, more
//    interfaces]>, gives its DocumentTraits (label, Parse form, fixed
//    selection namespaces ...) to the constructor, implements the members
//    with the DocumentCore routines, and registers itself:
//
//      class DTMFunctionCall : public xmldocs::XmlDocumentObject<_DTMFunctionCall> {
//       public:
//        DTMFunctionCall() : XmlDocumentObject({.label = L"DTMFunctionCall"}) {}
//        HRESULT get_functionID(SHORT* value) override {
//          if (!value) return E_POINTER;
//          *value = 0;
//          return Untrapped([&] {
//            xml::Node call = Required(SelectNode(L"fdt:FDT/fdt:FDTFunctionCall"));
//            *value = ShortValue(Required(AttributeByName(call, L"func:functionId")));
//          });
//        }
//        ...
//      };
//      XMLDOCS_REGISTER_CLASS(DTMFunctionCall, L"DTMFunctionCall", CLSID_DTMFunctionCall)
//
//    The library's ProgID prefix comes from its one XMLDOCS_DEFINE_SERVER
//    file (xmldocs/generic/GenericVarnP.cpp, xmldocs/fieldbus/FieldbusVarnP.cpp);
//    every .cpp of the library folder is compiled into the library.
//
// Error answers: an untrapped member runs its body in Untrapped(...): any
// failure (a DocError thrown by the routines: 0x800A005B for a missing node
// through Required, a DOM call's HRESULT, 0x800A0006/0x800A000D from
// conversions, 0x800A0009 for an index) becomes its HRESULT. A trapped member
// runs it in Trapped(label, prefix, ...) (logs prefix + "ErroCode = <n>
// ,Description = <d>" under label with IGenericDtm::Error and answers S_OK)
// or TrappedWith(body, handler) for its own text. Out-values are set to
// their empty value before the body runs.
//
// Parse: the traits' form does the contract's steps; override OnParsed for
// the class's own steps after them, or override ParseDocument/InitDocument
// for a class whose Parse or Init departs further.
#pragma once

#include "interfaces/XmlObject.h"
#include "platform/com/unknown.h"
#include "xmldocs/common/DocumentCore.h"
#include "xmldocs/common/ServerModule.h"

namespace xmldocs {

template <class DefaultInterface, class... MoreInterfaces>
class XmlDocumentObject
    : public com::ComObject<DefaultInterface, IXmlObject, IXmlParser, IXmlBuilder, MoreInterfaces...>,
      public DocumentCore {
 public:
  explicit XmlDocumentObject(DocumentTraits traits) : DocumentCore(std::move(traits)) {}

  // IXmlObject / IXmlParser / IXmlBuilder
  HRESULT Init(IGenericDtm* dtmLog, IUnknown* schemaCollection) override {
    return InitDocument(dtmLog, schemaCollection);
  }
  HRESULT Parse(BSTR xmlData) override { return ParseDocument(xmlData); }
  HRESULT Build(BSTR* xml) override { return BuildDocument(xml); }

  // IDispatch: the classes are called early-bound; no type information.
  HRESULT GetTypeInfoCount(UINT* count) override {
    if (!count) return E_POINTER;
    *count = 0;
    return S_OK;
  }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo** info) override {
    if (info) *info = nullptr;
    return E_NOTIMPL;
  }
  HRESULT GetIDsOfNames(REFIID, const wchar_t**, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
    return E_NOTIMPL;
  }
};

// Sets a BSTR out-value to an empty text before a member's body runs
// (members answer "" rather than null when they fail).
inline void ClearOut(BSTR* out) {
  if (out) *out = nullptr;
}

}  // namespace xmldocs
