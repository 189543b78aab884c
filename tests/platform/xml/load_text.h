// Loads XML text into a document and fails the running test when it does not parse.
#pragma once

#include <gtest/gtest.h>

#include <string_view>

#include "platform/log.h"
#include "platform/xml/dom.h"

namespace xml_test {

inline xml::Document Load(std::wstring_view text) {
  xml::Document doc;
  EXPECT_TRUE(doc.loadXML(text)) << platform::Narrow(doc.parseError().reason);
  return doc;
}

}  // namespace xml_test
