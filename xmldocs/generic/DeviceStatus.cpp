/*
 * Edits a parsed device-status template: two setters overwrite attributes it already has, and a
 * third adds status entries. The attribute setters pass failures to the caller, while the entry
 * setter traps and logs them.
 */
#include "xmldocs/generic/DeviceStatus.h"

#include "xmldocs/generic/StatusDocument.h"

namespace {

constexpr const wchar_t* kStatusPath = L"fdt:FDT/fdt:DtmDeviceStatus";
constexpr const wchar_t* kStatusInformationPath = L"fdt:FDT/fdt:DtmDeviceStatus/fdt:StatusInformation";

class DeviceStatus : public generic_docs::StatusDocument<_DeviceStatus> {
 public:
  DeviceStatus() : StatusDocument({.label = L"DeviceStatus"}) {}

  HRESULT put_StatusFlag(BSTR value) override {
    return Untrapped([&] { PutExistingAttribute(kStatusPath, L"fdt:statusFlag", value); });
  }
  HRESULT put_DeviceInitiatedCommunication(BSTR value) override {
    return Untrapped([&] { PutExistingAttribute(kStatusPath, L"deviceInitiatedCommunication", value); });
  }

  HRESULT put_StatusEntry(SHORT index, BSTR name, BSTR value) override {
    return TrappedWith(
        [&] {
          // A null node is allowed here and selects the creating branch; only the parent is
          // Required. The first call on a template without the element creates it and later calls
          // find it, so two calls give one fdt:StatusInformation with two entries.
          xml::Node information = SelectNode(kStatusInformationPath);
          if (information.isNull())
            information = AppendFdtElement(Required(SelectNode(kStatusPath)), L"fdt:StatusInformation");
          AppendStatusEntry(information, index, name, value);
        },
        [&](const xmldocs::DocError& error) {
          LogEntryFailure(L"VariableEvent::", L"IDtmInstanceManager_Parse::", error);
        });
  }
};

}  // namespace

XMLDOCS_REGISTER_CLASS(DeviceStatus, L"DeviceStatus", CLSID_DeviceStatus)
