/*
 * Reads and edits the single message element of an FDT document, selected afresh by a fixed path
 * on each call. The property methods are thin pairs over two private helpers that get or set one
 * named attribute, while text lines are added as child elements. Failures go through Trapped with
 * the class label and a prefix that tells the operation.
 */
#include "xmldocs/generic/FDTUserMessage.h"

#include "xmldocs/common/XmlDocumentObject.h"

namespace {

constexpr const wchar_t* kFDTUserMessageLabel = L"FDTUserMessage";
constexpr const wchar_t* kMessagePath = L"fdt:FDT/fdt:FDTUserMessage";
constexpr const wchar_t* kMessageNamespace = L"x-schema:FDTUserMessageSchema.xml";

class FDTUserMessage : public xmldocs::XmlDocumentObject<_FDTUserMessage> {
 public:
  FDTUserMessage() : XmlDocumentObject({.label = kFDTUserMessageLabel}) {}

  HRESULT get_ResultMessage(BSTR* value) override { return GetAttributeText(L"resultMessage", value); }
  HRESULT get_MessageType(BSTR* value) override { return GetAttributeText(L"messageType", value); }
  HRESULT put_MessageType(BSTR value) override { return SetAttributeText(L"messageType", value); }
  HRESULT get_MessageButtons(BSTR* value) override { return GetAttributeText(L"messageButtons", value); }
  HRESULT put_MessageButtons(BSTR value) override { return SetAttributeText(L"messageButtons", value); }
  HRESULT get_MessageDefault(BSTR* value) override { return GetAttributeText(L"messageDefault", value); }
  HRESULT put_MessageDefault(BSTR value) override { return SetAttributeText(L"messageDefault", value); }
  HRESULT get_Title(BSTR* value) override { return GetAttributeText(L"title", value); }
  HRESULT put_Title(BSTR value) override { return SetAttributeText(L"title", value); }

  HRESULT AddTextLine(BSTR textLine) override {
    return Trapped(kFDTUserMessageLabel, L"AddTextLine::AddTextLine::", [&] {
      xml::Node message = SelectNode(kMessagePath);
      xml::Node line = CreateElementNS(L"TextLine", kMessageNamespace);
      // The attribute is set inside its own trap so that a failure is logged with this prefix;
      // Check then sees the result before the line is attached to the message.
      HRESULT added = Trapped(kFDTUserMessageLabel, L"GetAttributeText::AddAttribute::",
                              [&] { AddAttributeText(line, L"fdt:string", com::BstrToWString(textLine)); });
      xmldocs::Check(added);
      AppendChild(message, line);
    });
  }

 private:
  // Clears the output before the look-up, so a missing attribute leaves a null BSTR, which COM
  // treats as the empty string.
  HRESULT GetAttributeText(std::wstring_view name, BSTR* value) {
    if (!value) return E_POINTER;
    *value = nullptr;
    return Trapped(kFDTUserMessageLabel, L"GetAttributeText::GetAttributeText::", [&] {
      *value = com::AllocBstr(TextValue(Required(AttributeByName(SelectNode(kMessagePath), name))));
    });
  }

  // Writes only to an attribute that is already there: Required stops the call before PutText when
  // the look-up finds none.
  HRESULT SetAttributeText(std::wstring_view name, BSTR value) {
    return Trapped(kFDTUserMessageLabel, L"SetAttributeText::SetAttributeText::", [&] {
      PutText(Required(AttributeByName(SelectNode(kMessagePath), name)), com::BstrToWString(value));
    });
  }
};

}  // namespace

XMLDOCS_REGISTER_CLASS(FDTUserMessage, L"FDTUserMessage", CLSID_FDTUserMessage)
