/*
 * Builds an audit trail by appending event elements to the root of a parsed template. Parsing
 * first drops the template's sample event; after that, each call adds one new AuditTrailEvent
 * holding either a variable change or a function call. Events stay in call order because they are
 * only ever appended. Failures in both calls go to the same trap logger.
 */
#include "xmldocs/generic/AuditTrial.h"

#include "xmldocs/common/XmlDocumentObject.h"

namespace {

constexpr const wchar_t* kAuditTrialLabel = L"AuditTrial";
// Passed for every element added here, so that the new elements belong to the audit schema and not
// to the namespace of their parent.
constexpr const wchar_t* kAuditNamespace = L"x-schema:DTMAuditTrailSchema.xml";

class AuditTrial : public xmldocs::XmlDocumentObject<_AuditTrial> {
 public:
  AuditTrial() : XmlDocumentObject({.label = kAuditTrialLabel}) {}

  HRESULT VariableEvent(BSTR name, BSTR oldvalue, BSTR newvalue) override {
    // The event is built directly in the document, and nothing here takes it back: a failure while
    // adding ChangedTo leaves an event that has only ChangedFrom.
    return TrappedWith(
        [&] {
          xml::Node root = SelectNode(L"fdt:FDT");
          if (root.isNull()) LogError(L"AuditTrial::VariableEvent::", L"VariableEvent fdt:FDT is null");
          xml::Node event = Append(root, L"AuditTrailVariableEvent");
          AddAttributeText(event, L"fdt:name", com::BstrToWString(name));
          AppendValue(event, L"ChangedFrom", oldvalue);
          AppendValue(event, L"ChangedTo", newvalue);
        },
        [&](const xmldocs::DocError& error) { LogTrap(error); });
  }

  HRESULT FunctionEvent(BSTR name) override {
    return TrappedWith(
        [&] {
          xml::Node root = SelectNode(L"fdt:FDT");
          if (root.isNull()) LogError(kAuditTrialLabel, L"FunctionEvent::nodeFDT is NULL");
          xml::Node event = Append(root, L"AuditTrailFunctionEvent");
          AddAttributeText(event, L"fdt:display", com::BstrToWString(name));
        },
        [&](const xmldocs::DocError& error) { LogTrap(error); });
  }

 protected:
  // An example event of the template does not reach the frame; a template
  // without one is normal, so nothing here is logged.
  void OnParsed() override {
    // Only DocError is swallowed; an exception of another type still leaves this method.
    try {
      RemoveNode(SelectNode(L"fdt:FDT/fdt:AuditTrailEvent"));
    } catch (const xmldocs::DocError&) {
    }
  }

 private:
  // root/AuditTrailEvent/<kind>; returns the <kind> element.
  xml::Node Append(const xml::Node& root, std::wstring_view kind) {
    // A fresh AuditTrailEvent is made on each call, so two changes give two sibling events and not
    // one event with two children.
    xml::Node event = AppendElementNS(root, L"AuditTrailEvent", kAuditNamespace);
    return AppendElementNS(event, kind, kAuditNamespace);
  }
  // A change from "10" to "12" calls this twice and gives ChangedFrom/AuditTrailVariable with
  // fdt:display "10", then ChangedTo/AuditTrailVariable with "12".
  void AppendValue(const xml::Node& event, std::wstring_view change, BSTR value) {
    xml::Node variable = AppendElementNS(AppendElementNS(event, change, kAuditNamespace), L"AuditTrailVariable",
                                         kAuditNamespace);
    AddAttributeText(variable, L"fdt:display", com::BstrToWString(value));
  }
  // Writes two lines for one failure: the document's parse error reason, then the trapped error
  // itself.
  void LogTrap(const xmldocs::DocError& error) {
    LogError(kAuditTrialLabel, L"VariableEvent::" + Doc().parseError().reason);
    LogError(kAuditTrialLabel, L"VariableEvent::IDtmInstanceManager_Parse::" + xmldocs::TrapText(error));
  }
};

}  // namespace

XMLDOCS_REGISTER_CLASS(AuditTrial, L"AuditTrial", CLSID_AuditTrial)
