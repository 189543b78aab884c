/*
 * Asks a DTM for its function list and turns such a document into a flat list of entries. The two
 * steps are separate: QueryFunctions hands back the document's text, and ReadFunctionList parses
 * it by walking the element tree.
 */
#include "frame/core/DtmQueries.h"

#include <cstdint>
#include <cstdio>

#include "frame/core/FrameDocuments.h"
#include "frame/core/FrameLog.h"
#include "platform/xml/dom.h"

namespace frame {
namespace {

// The whole text must be a number in int range: "12" gives 12, while "12a" stops after two of
// three characters and gives nothing. Empty or far too large text makes stol throw, which also
// gives nothing.
std::optional<int> Integer(const std::wstring& text) {
  try {
    std::size_t used = 0;
    const long value = std::stol(text, &used, 10);
    if (used != text.size() || value < INT32_MIN || value > INT32_MAX) return std::nullopt;
    return static_cast<int>(value);
  } catch (...) {
    return std::nullopt;
  }
}

void Collect(const xml::Node& element, std::vector<DtmFunction>* functions) {
  for (const xml::Node& child : element.childNodes()) {
    if (child.nodeType() != xml::NodeType::Element) continue;
    if (child.baseName() == L"Function") {
      if (auto id = Integer(child.getAttribute(L"functionId").value_or(L""))) {
        const std::wstring printable = child.getAttribute(L"printable").value_or(L"");
        functions->push_back({*id, child.getAttribute(L"applicationId").value_or(L""),
                              child.getAttribute(L"label").value_or(L""), element.baseName(),
                              printable == L"true" || printable == L"1"});
      }
    }
    // The descent also enters elements that are no Function, and a Function whose id was rejected,
    // so entries nested in them are still found.
    Collect(child, functions);
  }
}

}  // namespace

std::optional<std::vector<DtmFunction>> ReadFunctionList(const std::wstring& document) {
  xml::Document dom;
  if (!dom.loadXML(document)) return std::nullopt;
  std::vector<DtmFunction> functions;
  // XML without a usable Function gives an empty list, which differs from the nullopt for text
  // that does not parse.
  if (xml::Node root = dom.documentElement()) Collect(root, &functions);
  return functions;
}

bool QueryFunctions(const DtmInstance& instance, const std::wstring& phase, std::wstring* functions,
                    std::string* error) {
  std::string tag = "\"";
  tag += platform::Narrow(instance.SystemTag());
  tag += '"';
  auto fail = [&](const std::string& text) {
    FRAME_LOG_ERROR(text);
    if (error) *error = text;
    return false;
  };
  if (!instance.Dtm()) return fail("the instance " + tag + " is released");
  com::Bstr request(OperationPhaseDocument(phase));
  com::Bstr answer;
  const HRESULT hr = instance.Dtm()->GetFunctions(request.get(), answer.Out());
  if (FAILED(hr)) return fail("IDtm::GetFunctions of " + tag + " failed, HRESULT " + HexCode(hr));
  // The call can succeed and still bring no document; the caller's text is left untouched on this
  // and the other failures.
  if (answer.is_null() || answer.length() == 0)
    return fail("the DTM " + tag + " gave no function list (step " + InstanceStepName(instance.Step()) +
                "; see the DTM's log)");
  *functions = answer.str();
  return true;
}

}  // namespace frame
