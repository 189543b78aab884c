#include "xmldocs/fieldbus/H1WriteResponse.h"

#include <string>

#include "xmldocs/fieldbus/FieldbusDocument.h"

namespace fieldbusdocs {
namespace {

class H1WriteResponse : public FieldbusDocument<_H1WriteResponse> {
 public:
  H1WriteResponse() : FieldbusDocument({.label = L"H1WriteResponse", .form = xmldocs::ParseForm::kRootNamespace}) {}

  // From the standard response, else from the service error.
  HRESULT get_CommunicationReference(BSTR* value) override {
    if (!value) return E_POINTER;
    xmldocs::ClearOut(value);
    constexpr wchar_t kLabel[] = L"H1WriteResponse ==> Get CommunicationReference";
    return Trapped(kLabel, L"", [&] {
      xml::Node response = FirstElementByName(L"fms:FmsStandardResponse");
      if (response.isNull()) response = FirstElementByName(L"fms:FmsServiceError");
      if (response.isNull()) {
        LogError(kLabel, NothingFailed(L"ErroCode = "));
        return;
      }
      *value = TextOf(response, L"fftypes:communicationReference");
    });
  }

  HRESULT get_ResponseType(BSTR* value) override {
    if (!value) return E_POINTER;
    xmldocs::ClearOut(value);
    return Trapped(L"H1WriteResponse ==> Get ResponseType", L"", [&] {
      xml::Node response = FirstElementByName(L"fms:FmsStandardResponse");
      *value = response.isNull() ? com::AllocBstr(L"NoStandardResponse") : TextOf(response, L"responseType");
    });
  }

  HRESULT get_ErrorClass(BSTR* value) override {
    return ErrorInfoText(value, L"errorClass", L"H1WriteResponse  ==> Get ErrorClass", L"ErroCode = ");
  }
  HRESULT get_ErrorCode(BSTR* value) override {
    return ErrorInfoText(value, L"errorCode", L"H1WriteResponse  ==> Get ErrorCode", L"ErroCode = ");
  }
  HRESULT get_ErrorDesc(BSTR* value) override {
    return ErrorInfoText(value, L"additionalDescription", L"H1WriteResponse  ==> Get ErrorDesc", L"ErrorDesc = ");
  }

 private:
  // The log text of a member that found nothing but met no failure: number 0, no description.
  static std::wstring NothingFailed(std::wstring_view prefix) { return std::wstring(prefix) + L"0 ,Description = "; }

  // An attribute of the first "fms:ErrorInfo" anywhere in the document. An
  // answer without one (the device's standard answer to a write it took)
  // gives no text and is no failure: nothing is logged for it, or a normal
  // download would log an error line for every item it writes.
  HRESULT ErrorInfoText(BSTR* value, std::wstring_view attribute, std::wstring_view label, std::wstring_view prefix) {
    if (!value) return E_POINTER;
    xmldocs::ClearOut(value);
    return TrappedWith(
        [&] {
          xml::Node info = FindElementByName(L"fms:ErrorInfo");
          if (info.isNull()) return;
          *value = TextOf(info, attribute);
        },
        [&](const xmldocs::DocError& error) {
          LogError(label, std::wstring(prefix) + std::to_wstring(error.Number()) + L" ,Description = " +
                              error.Description());
        });
  }
};

}  // namespace
}  // namespace fieldbusdocs

XMLDOCS_REGISTER_CLASS(fieldbusdocs::H1WriteResponse, L"H1WriteResponse", CLSID_H1WriteResponse)
