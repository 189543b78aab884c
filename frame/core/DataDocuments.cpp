/*
 * Tries to load each document from the data folder and describes those that fail; a document that
 * loads leaves no trace, so an empty result means all were read.
 */
#include "frame/core/DataDocuments.h"

#include "platform/log.h"
#include "platform/xml/dom.h"

namespace frame {

namespace {
constexpr wchar_t kOfflineTemplate[] = L"OffLineDataSourceTemplate.xml";
}  // namespace

const std::vector<std::wstring>& DtmDataDocuments() {
  static const std::vector<std::wstring> documents = {L"DtmConfiguration.xml", kOfflineTemplate,
                                                      L"FieldbusConfiguration.xml"};
  return documents;
}

std::vector<UnreadableDocument> UnreadableDataDocuments(const std::filesystem::path& dataFolder) {
  std::vector<UnreadableDocument> unreadable;
  for (const std::wstring& name : DtmDataDocuments()) {
    const std::filesystem::path path = dataFolder / name;
    xml::Document document;
    if (document.load(path.wstring())) continue;
    const xml::ParseError& error = document.parseError();
    std::string text = path.string() + " cannot be read";
    // Without a line number, the text leaves out the position.
    if (error.line > 0)
      text += " (line " + std::to_string(error.line) + ", column " + std::to_string(error.linePos) + ")";
    text += ": " + (error.reason.empty() ? std::string("it is no XML document") : platform::Narrow(error.reason));
    // Comparing with the same constant that fills the list keeps the flag tied to the template if
    // its name changes.
    unreadable.push_back({name, std::move(text), name == kOfflineTemplate});
  }
  return unreadable;
}

}  // namespace frame
