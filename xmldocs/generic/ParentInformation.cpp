/*
 * Reads the FDT version of a parent component by handing VersionDocument a label, a parse form,
 * prefix declarations and a path; the reading itself is inherited.
 */
#include "xmldocs/generic/ParentInformation.h"

#include "xmldocs/generic/VersionDocument.h"

namespace {

class ParentInformation : public generic_docs::VersionDocument<_ParentInformation> {
 public:
  // The prefixes used in the path, x and dtmInfo, must be declared in selectionNamespaces, or the
  // query cannot resolve them.
  ParentInformation()
      : VersionDocument({.label = L"ParentInformation",
                         .form = xmldocs::ParseForm::kNoSelectionLanguage,
                         .selectionNamespaces = L"xmlns:x='x-schema:FDTConnectResponseSchema.xml' "
                                                L"xmlns:dtmInfo='x-schema:DTMInformationSchema.xml' "
                                                L"xmlns:fdt='x-schema:FDTDataTypesSchema.xml'"},
                        L"x:FDT/x:ParentVersion/dtmInfo:FDTVersion") {}
};

}  // namespace

XMLDOCS_REGISTER_CLASS(ParentInformation, L"ParentInformation", CLSID_ParentInformation)
