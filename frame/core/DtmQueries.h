// What the frame asks a DTM about itself outside its life cycle: its function
// list for an operation phase (IDtm::GetFunctions), read into entries the
// program can print.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "frame/core/Frame.h"

namespace frame {

// One function of an FDT function-list document.
struct DtmFunction {
  int functionId = 0;
  std::wstring applicationId;  // empty for a DTM-specific function
  std::wstring label;
  std::wstring group;  // the element that holds it: "StandardFunctions", "DtmSpecificFunctions", ...
  bool printable = false;  // "printable": the DTM documents it (IDtmDocumentation)
};

// The functions of a function-list document, in document order (each
// "Function" element with a numeric "functionId", at any depth). Nothing when
// the text is not XML.
std::optional<std::vector<DtmFunction>> ReadFunctionList(const std::wstring& document);

// IDtm::GetFunctions for `phase`. False with `error` when the call fails or
// the DTM answers no document (it does so before its environment is set, or
// when it cannot read its function list; its log says why).
bool QueryFunctions(const DtmInstance& instance, const std::wstring& phase, std::wstring* functions,
                    std::string* error);

}  // namespace frame
