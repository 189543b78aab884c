// Fuzzes the XML DOM's loadXML with arbitrary bytes (read as UTF-8; invalid
// sequences become U+FFFD as everywhere else in the system), then serialises the
// loaded tree and visits every element and attribute of it.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "platform/log.h"
#include "platform/xml/dom.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::SilenceLogging();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::wstring text = platform::Widen(std::string_view(reinterpret_cast<const char*>(data), size));
  xml::Document doc;
  if (!doc.loadXML(text)) {
    // A rejected text leaves an empty document with the reason.
    (void)doc.parseError().reason.size();
    (void)doc.xml();
    return 0;
  }
  const std::wstring serialised = doc.xml();
  for (const xml::Node& element : doc.getElementsByTagName(L"*")) {
    (void)element.nodeName();
    (void)element.namespaceURI();
    for (const xml::Node& attribute : element.attributes()) {
      (void)attribute.nodeName();
      (void)attribute.text();
    }
  }
  // What the DOM wrote must load again.
  xml::Document again;
  if (!again.loadXML(serialised)) {
    // A document that loaded must serialise to well-formed XML; anything else
    // is a fault of the serialiser, reported as a crash.
    std::fprintf(stderr, "serialised document does not load again: %s\n%s\n",
                 platform::Narrow(again.parseError().reason).c_str(), platform::Narrow(serialised).c_str());
    std::abort();
  }
  return 0;
}
