/*
 * Wraps a document node in a COM object that answers name, XML and attribute queries from the node
 * it holds. MakeNodeObject builds the wrapper and NodeOfObject gets the node back through
 * Handle(), with null passing through in both directions. Late binding is not offered: the
 * IDispatch methods report no type information and refuse name lookup and Invoke.
 */
#include "platform/xml/node_object.h"

#include <optional>
#include <utility>

#include "platform/com/variant.h"

namespace xml {
namespace {

class NodeObject : public com::ComObject<IXMLDOMElement> {
 public:
  explicit NodeObject(xml::Node node) : node_(std::move(node)) {}

  HRESULT get_nodeName(BSTR* name) override {
    if (!name) return E_POINTER;
    *name = com::AllocBstr(node_.nodeName());
    return S_OK;
  }
  HRESULT get_xml(BSTR* xml) override {
    if (!xml) return E_POINTER;
    *xml = com::AllocBstr(node_.xml());
    return S_OK;
  }
  HRESULT getAttribute(BSTR name, VARIANT* value) override {
    if (!value) return E_POINTER;
    VariantInit(value);
    std::optional<std::wstring> text = node_.getAttribute(com::BstrToWString(name));
    // S_FALSE still passes SUCCEEDED, so a caller has to tell a missing attribute from an empty
    // one by vt: VT_NULL here, VT_BSTR below.
    if (!text) {
      value->vt = VT_NULL;
      return S_FALSE;
    }
    value->vt = VT_BSTR;
    value->bstrVal = com::AllocBstr(*text);
    return S_OK;
  }
  xml::Node Handle() override { return node_; }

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

 private:
  xml::Node node_;
};

}  // namespace

com::ComPtr<IXMLDOMElement> MakeNodeObject(const Node& node) {
  if (node.isNull()) return {};
  return com::MakeObject<NodeObject>(node);
}

Node NodeOfObject(IXMLDOMNode* node) { return node ? node->Handle() : Node(); }

}  // namespace xml
