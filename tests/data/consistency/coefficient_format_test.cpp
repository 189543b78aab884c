// The format the coefficient boxes show their values with (the language text
// "CVD_FORMAT") shows a single-precision value in full: what a box shows reads
// back as the value the device holds, so a value shown and typed back writes
// the same value.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/log.h"
#include "platform/text/checked_format.h"
#include "platform/xml/dom.h"

namespace {

const std::string kDataFolder = DTM_SOURCE_DIR "/data/";

TEST(CoefficientFormat, ShowsEverySinglePrecisionCoefficientSoItReadsBackUnchanged) {
  xml::Document strings;
  strings.setValidateOnParse(false);
  ASSERT_TRUE(strings.load(platform::Widen(kDataFolder + "Languages/1033/string.xml")));
  const xml::Node node = strings.selectSingleNode(L"/configuration/stringSection/string[@name='CVD_FORMAT']");
  ASSERT_TRUE(node);
  const std::wstring format = node.text();
  const float values[] = {3.9083e-3f,  -5.775e-7f,  -4.183e-12f, 100.0f,     1.0f / 3.0f,
                          16777215.0f, -5.8e-7f,    3.40282e38f, 1.17549e-38f, 0.1f,
                          0.00390829f, 99.9999924f};
  for (float value : values) {
    const std::wstring shown = platform::text::CheckedFormat(format, {double{value}});
    const float back = std::wcstof(shown.c_str(), nullptr);
    EXPECT_EQ(back, value) << platform::Narrow(format) << " shows " << value << " as " << platform::Narrow(shown);
  }
}

}  // namespace
