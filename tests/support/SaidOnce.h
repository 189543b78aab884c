// The lines of a command's output or a box's text that tell one of a
// change's outcome words twice ("not sent (not sent: ...)", "put back as the
// device held it (written, then put back as the device held it: ...)"): a
// report says what the device holds once, then why.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "CoreLib/DtmLib/ChangeOutcome.h"

namespace said_once {

inline std::vector<std::string> LinesSayingAWordTwice(const std::string& text) {
  std::vector<std::string> found;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    for (const std::wstring& wide : DtmLib::OutcomeWords()) {
      const std::string word(wide.begin(), wide.end());
      const std::size_t first = line.find(word);
      if (first != std::string::npos && line.find(word, first + word.size()) != std::string::npos) {
        found.push_back(line);
        break;
      }
    }
  }
  return found;
}

}  // namespace said_once
