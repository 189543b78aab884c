// CDeviceDtmBase: user dialogs. The DTM opens no message box of its own; it
// asks the frame to show one through IFdtDialog with an FDT user-message
// document and reads the pressed button from the frame's answer document.
// The message keys (types, button sets, buttons) pass through unchanged.
//
// Threads: the frame's thread only (the dialog interface is kept directly);
// a call returns when the frame's user has closed the dialog. Worker threads
// use the page framework's relay window instead.
#include "CoreLib/DtmLib/BlockEntryLog.h"
#include "CoreLib/DtmLib/DeviceDtm/CDeviceDtmBase.h"
#include "CoreLib/DtmLib/Log.h"
#include "xmldocs/generic/FDTUserMessage.h"

namespace DtmLib {
namespace {

constexpr wchar_t kUserMessageProgId[] = L"GenericVarnP.FDTUserMessage";
constexpr wchar_t kUserMessageTemplate[] = L"FDtUserMessageTemplate.xml";

}  // namespace

HRESULT CDeviceDtmBase::UserDialog(BSTR userMessageXml, BSTR* resultXml) {
  if (!_FdtDialog) return E_FAIL;
  HRESULT hr = _FdtDialog->UserDialog(_SystemTag.get(), userMessageXml, resultXml);
  if (FAILED(hr)) DTM_LOG_ERROR("CDeviceDtmBase::UserDialog Failed");
  return hr;
}

HRESULT CDeviceDtmBase::ShowUserDialog(BSTR messageType, BSTR buttons, BSTR defaultButton, BSTR title, BSTR text,
                                       BSTR* pressedButton) {
  BlockEntryLog trace("CDeviceDtmBase::ShowUserDialog");
  com::Bstr templateText;
  GetFileContent(kUserMessageTemplate, templateText.Out());

  com::ComPtr<IXmlObject> object;
  HRESULT hr = Parse(com::Bstr(kUserMessageProgId).get(), templateText.get(), object.Out());
  com::ComPtr<_FDTUserMessage> message;
  if (SUCCEEDED(hr) && object) hr = object->QueryInterface(uuidof<_FDTUserMessage>(), message.OutVoid());
  com::ComPtr<IXmlBuilder> builder;
  if (SUCCEEDED(hr) && message) hr = object->QueryInterface(uuidof<IXmlBuilder>(), builder.OutVoid());
  if (FAILED(hr) || !message || !builder) {
    DTM_LOG_ERROR("CDeviceDtmBase::ShowUserDialog 4 arguments : Parse Failed");
    // No document object means no dialog: never a success.
    return FAILED(hr) ? hr : E_FAIL;
  }

  message->put_MessageType(messageType);
  message->put_MessageButtons(buttons);
  message->put_MessageDefault(defaultButton);
  // The frame's label for this DTM leads every title.
  const std::wstring givenTitle = com::BstrToWString(title);
  const std::wstring fullTitle = _GuiLabel.empty() ? givenTitle : _GuiLabel + L" " + givenTitle;
  message->put_Title(com::Bstr(fullTitle).get());
  message->AddTextLine(text);

  com::Bstr document;
  builder->Build(document.Out());
  hr = UserDialogResult(document.get(), pressedButton);
  if (hr != S_OK) DTM_LOG_ERROR("CDeviceDtmBase::ShowUserDialog 4 arguments : Failed");
  return hr;
}

HRESULT CDeviceDtmBase::UserDialogResult(BSTR userMessageXml, BSTR* pressedButton) {
  com::Bstr answer;
  HRESULT hr = UserDialog(userMessageXml, answer.Out());
  if (FAILED(hr)) return hr;

  com::ComPtr<IXmlObject> object;
  hr = Parse(com::Bstr(kUserMessageProgId).get(), answer.get(), object.Out());
  if (FAILED(hr)) return hr;
  com::ComPtr<_FDTUserMessage> message;
  if (object) hr = object->QueryInterface(uuidof<_FDTUserMessage>(), message.OutVoid());
  // An answer that gives no document names no button: not a success.
  if (!message) return FAILED(hr) ? hr : E_FAIL;

  com::Bstr pressed;
  message->get_ResultMessage(pressed.Out());
  if (pressedButton != nullptr) *pressedButton = pressed.is_null() ? com::AllocBstr(L"") : pressed.Detach();
  return S_OK;
}

}  // namespace DtmLib
