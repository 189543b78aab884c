/*
 * Edits a comparison result document in place: flags on the result element, status entries below
 * it, or a communication error that takes its place. Successive status entries share one element
 * kept in a member, which InitDocument and ParseDocument both reset. Flags and entries need the
 * result element, so they belong before a communication error is set.
 */
#include "xmldocs/generic/OnlineCompare.h"

#include "xmldocs/generic/StatusDocument.h"

namespace {

constexpr const wchar_t* kRootPath = L"fdt:FDT";
constexpr const wchar_t* kResultPath = L"fdt:FDT/fdt:CompareResult";

class OnlineCompare : public generic_docs::StatusDocument<_OnlineCompare> {
 public:
  OnlineCompare() : StatusDocument({.label = L"OnlineCompare"}) {}

  HRESULT put_StatusFlag(BSTR value) override {
    return Untrapped([&] { PutExistingAttribute(kResultPath, L"statusFlag", value); });
  }
  HRESULT put_DeviceInitiatedCommunication(BSTR value) override {
    return Untrapped([&] { PutExistingAttribute(kResultPath, L"deviceInitiatedCommunication", value); });
  }

  HRESULT put_StatusEntry(SHORT index, BSTR name, BSTR value) override {
    return TrappedWith(
        [&] {
          // The object's own StatusInformation element, created on first use;
          // one the template may carry is not used.
          if (statusInformation_.isNull())
            statusInformation_ = AppendFdtElement(Required(SelectNode(kResultPath)), L"fdt:StatusInformation");
          AppendStatusEntry(statusInformation_, index, name, value);
        },
        [&](const xmldocs::DocError& error) { LogEntryFailure(L"StatusEntry::", L"StatusEntry::", error); });
  }

  HRESULT put_communicationError(BSTR errorMgs, BSTR value) override {
    return TrappedWith(
        [&] {
          // The root is looked up first, so a document without one fails before anything changes.
          xml::Node root = Required(SelectNode(kRootPath));
          xml::Node error = AppendFdtElement(root, L"fdt:CommunicationError");
          AddAttributeText(error, L"communicationError", com::BstrToWString(errorMgs));
          AddAttributeText(error, L"tag", com::BstrToWString(value));
          // The new element is added before the old one goes. A second call finds no
          // CompareResult, skips the removal and adds another CommunicationError.
          xml::Node result = SelectNode(kResultPath);
          if (!result.isNull()) RemoveNode(result);
        },
        [&](const xmldocs::DocError& error) {
          LogEntryFailure(L"CommunicationError::", L"CommunicationError::", error);
        });
  }

  // The kept element belongs to the document's previous content: a new
  // document starts without one.
  HRESULT InitDocument(IGenericDtm* dtmLog, IUnknown* schemaCollection) override {
    statusInformation_ = xml::Node();
    return StatusDocument::InitDocument(dtmLog, schemaCollection);
  }
  HRESULT ParseDocument(BSTR xmlData) override {
    statusInformation_ = xml::Node();
    return StatusDocument::ParseDocument(xmlData);
  }

 private:
  // Null until the first StatusEntry; later entries reuse it, so three calls give one
  // StatusInformation with three entries.
  xml::Node statusInformation_;
};

}  // namespace

XMLDOCS_REGISTER_CLASS(OnlineCompare, L"OnlineCompare", CLSID_OnlineCompare)
