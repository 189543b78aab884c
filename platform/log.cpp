#include "platform/log.h"

#include <log4cxx/appenderskeleton.h>
#include <log4cxx/logmanager.h>
#include <log4cxx/pattern/loggingeventpatternconverter.h>
#include <log4cxx/patternlayout.h>
#include <log4cxx/spi/loggingevent.h>

#include <algorithm>
#include <cstring>

#include "platform/log_layout.h"

namespace platform {

namespace {

// %F: the source file name of the line's location, appended as it is when it
// is ASCII (as source paths are), else decoded as log4cxx's own converter
// does.
class PlainFileNameConverter final : public log4cxx::pattern::LoggingEventPatternConverter {
 public:
  PlainFileNameConverter() : LoggingEventPatternConverter(LOG4CXX_STR("File Location"), LOG4CXX_STR("file")) {}

  static log4cxx::pattern::PatternConverterPtr NewInstance(const std::vector<log4cxx::LogString>& /*options*/) {
    static const auto* instance =
        new log4cxx::pattern::PatternConverterPtr(std::make_shared<PlainFileNameConverter>());
    return *instance;
  }

  using LoggingEventPatternConverter::format;
  void format(const log4cxx::spi::LoggingEventPtr& event, log4cxx::LogString& toAppendTo,
              log4cxx::helpers::Pool& /*pool*/) const override {
    const char* name = event->getLocationInformation().getFileName();
    if (name == nullptr) return;
    const std::size_t length = std::strlen(name);
    const bool ascii =
        std::all_of(name, name + length, [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (ascii) {
      toAppendTo.append(name, length);
    } else {
      append(toAppendTo, std::string(name, length));
    }
  }
};

class PlainFileNamePatternLayout final : public log4cxx::PatternLayout {
 protected:
  log4cxx::pattern::PatternMap getFormatSpecifiers() override {
    log4cxx::pattern::PatternMap specifiers = PatternLayout::getFormatSpecifiers();
    specifiers[LOG4CXX_STR("F")] = PlainFileNameConverter::NewInstance;
    specifiers[LOG4CXX_STR("file")] = PlainFileNameConverter::NewInstance;
    return specifiers;
  }
};

void UsePlainFileNameLayout(const log4cxx::AppenderPtr& appender) {
  auto skeleton = log4cxx::cast<log4cxx::AppenderSkeleton>(appender);
  if (!skeleton) return;
  auto layout = log4cxx::cast<log4cxx::PatternLayout>(skeleton->getLayout());
  if (!layout || std::dynamic_pointer_cast<PlainFileNamePatternLayout>(layout)) return;
  auto plain = std::make_shared<PlainFileNamePatternLayout>();
  // Setting the pattern builds the converters, through the specifiers above.
  plain->setConversionPattern(layout->getConversionPattern());
  skeleton->setLayout(plain);
}

}  // namespace

void UsePlainFileNameLayouts() {
  log4cxx::LoggerList loggers = log4cxx::LogManager::getCurrentLoggers();
  loggers.push_back(log4cxx::Logger::getRootLogger());
  for (const log4cxx::LoggerPtr& logger : loggers) {
    for (const log4cxx::AppenderPtr& appender : logger->getAllAppenders()) UsePlainFileNameLayout(appender);
  }
}

log4cxx::LoggerPtr& PlatformLogger() {
  // Never destroyed, for threads still ending while the process exits.
  static auto* logger = new log4cxx::LoggerPtr(log4cxx::Logger::getLogger("platform"));
  return *logger;
}

std::string Narrow(std::wstring_view text) {
  // ASCII text (the usual case) converts one to one, in one pass over the
  // text into a buffer of its length; the rest is encoded from the first
  // character that is not ASCII on.
  std::string out(text.size(), '\0');
  std::size_t ascii = 0;
  for (; ascii < text.size(); ++ascii) {
    const auto c = static_cast<char32_t>(text[ascii]);
    if (c >= 0x80) break;
    out[ascii] = static_cast<char>(c);
  }
  if (ascii == text.size()) return out;
  out.resize(ascii);
  for (wchar_t wc : text.substr(ascii)) {
    auto c = static_cast<char32_t>(wc);
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

std::wstring Widen(std::string_view text) {
  // ASCII text (the usual case) converts one to one.
  std::size_t i = 0;
  while (i < text.size() && static_cast<unsigned char>(text[i]) < 0x80) ++i;
  std::wstring out(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(i));
  if (i == text.size()) return out;
  out.reserve(text.size());
  while (i < text.size()) {
    auto b = static_cast<unsigned char>(text[i]);
    char32_t c = 0xFFFD;
    std::size_t n = 1;
    if (b < 0x80) {
      c = b;
    } else if ((b & 0xE0) == 0xC0) {
      n = 2;
      c = b & 0x1F;
    } else if ((b & 0xF0) == 0xE0) {
      n = 3;
      c = b & 0x0F;
    } else if ((b & 0xF8) == 0xF0) {
      n = 4;
      c = b & 0x07;
    } else {
      out += L'\xFFFD';
      ++i;
      continue;
    }
    // The continuation bytes there are; a byte that is none ends the
    // sequence: one U+FFFD for its lead byte, and the byte is read anew.
    const std::size_t available = std::min(n, text.size() - i);
    bool ok = true;
    for (std::size_t k = 1; k < available; ++k) {
      auto cb = static_cast<unsigned char>(text[i + k]);
      if ((cb & 0xC0) != 0x80) {
        ok = false;
        break;
      }
      c = (c << 6) | (cb & 0x3F);
    }
    if (!ok) {
      out += L'\xFFFD';
      ++i;
      continue;
    }
    if (available < n) {  // the text ends inside the sequence
      out += L'\xFFFD';
      break;
    }
    // No overlong form, surrogate or value beyond Unicode: the wide text holds
    // only what Narrow writes back as the same bytes.
    static constexpr char32_t kLeast[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (c < kLeast[n] || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) c = 0xFFFD;
    out += static_cast<wchar_t>(c);
    i += n;
  }
  return out;
}

}  // namespace platform
