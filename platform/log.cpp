#include "platform/log.h"

#include <log4cxx/appenderskeleton.h>
#include <log4cxx/helpers/transcoder.h>
#include <log4cxx/logmanager.h>
#include <log4cxx/pattern/loggingeventpatternconverter.h>
#include <log4cxx/patternlayout.h>
#include <log4cxx/spi/loggingevent.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/log_layout.h"

namespace platform {

namespace {

void AppendFileName(const char* name, log4cxx::LogString& toAppendTo) {
  if (name == nullptr) return;
  const std::size_t length = std::strlen(name);
  const bool ascii = std::all_of(name, name + length, [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  if (ascii) {
    toAppendTo.append(name, length);
  } else {
    log4cxx::helpers::Transcoder::decode(std::string(name, length), toAppendTo);
  }
}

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
    AppendFileName(event->getLocationInformation().getFileName(), toAppendTo);
  }
};

// The parts of a conversion pattern that a line can be written from directly:
// literal text, the date with milliseconds in the shipped form, the level
// (plain or padded to five), the thread, the file, the line, the message and
// the line end. A pattern with any other part is left to log4cxx.
struct DirectPart {
  enum Kind { Literal, Date, Level, PaddedLevel, Thread, File, Line, Message, LineEnd } kind;
  std::string text;  // Literal only
};

std::optional<std::vector<DirectPart>> DirectParts(const std::string& pattern) {
  static constexpr std::string_view kDate = "d{yyyy-MM-dd HH:mm:ss,SSS}";
  static constexpr std::pair<std::string_view, DirectPart::Kind> kConversions[] = {
      {kDate, DirectPart::Date},   {"-5p", DirectPart::PaddedLevel}, {"p", DirectPart::Level},
      {"t", DirectPart::Thread},   {"F", DirectPart::File},          {"L", DirectPart::Line},
      {"m", DirectPart::Message},  {"n", DirectPart::LineEnd},
  };
  std::vector<DirectPart> parts;
  auto literal = [&](std::string_view text) {
    if (parts.empty() || parts.back().kind != DirectPart::Literal) parts.push_back({DirectPart::Literal, {}});
    parts.back().text.append(text);
  };
  std::string_view rest = pattern;
  while (!rest.empty()) {
    const std::size_t percent = rest.find('%');
    if (percent != 0) {
      literal(rest.substr(0, percent));
      if (percent == std::string_view::npos) break;
      rest.remove_prefix(percent);
    }
    rest.remove_prefix(1);
    if (rest.starts_with('%')) {
      literal("%");
      rest.remove_prefix(1);
      continue;
    }
    const auto* match = std::find_if(std::begin(kConversions), std::end(kConversions), [&](const auto& c) {
      // A conversion name is matched whole: %p, not the start of %pid (the
      // date ends with its own brace).
      if (!rest.starts_with(c.first)) return false;
      const std::string_view after = rest.substr(c.first.size());
      return c.first.back() == '}' || after.empty() || !std::isalpha(static_cast<unsigned char>(after.front()));
    });
    if (match == std::end(kConversions)) return std::nullopt;
    // An option after it ("%m{...}", a time zone after the date) is not one of these.
    if (rest.substr(match->first.size()).starts_with('{')) return std::nullopt;
    parts.push_back({match->second, {}});
    rest.remove_prefix(match->first.size());
  }
  return parts;
}

// The shipped pattern layout with the source file name appended as it is
// (the converter above); for a pattern of only the parts above, each line is
// written in one pass, as log4cxx's own converters write it.
class PlainFileNamePatternLayout final : public log4cxx::PatternLayout {
 public:
  void UseDirectPartsOf(const log4cxx::LogString& pattern) {
    direct_ = DirectParts(pattern);
    literalSize_ = 0;
    if (direct_)
      for (const DirectPart& part : *direct_) literalSize_ += part.text.size();
  }

  void format(log4cxx::LogString& output, const log4cxx::spi::LoggingEventPtr& event,
              log4cxx::helpers::Pool& pool) const override {
    if (!direct_) {
      PatternLayout::format(output, event, pool);
      return;
    }
    // One allocation for the line: the message, the thread and the file name
    // are its long parts; the rest is short.
    const char* file = event->getLocationInformation().getFileName();
    output.reserve(output.size() + literalSize_ + 48 + event->getRenderedMessage().size() +
                   event->getThreadName().size() + (file != nullptr ? std::strlen(file) : 0));
    for (const DirectPart& part : *direct_) {
      switch (part.kind) {
        case DirectPart::Literal:
          output.append(part.text);
          break;
        case DirectPart::Date:
          AppendDate(event->getTimeStamp(), output);
          break;
        case DirectPart::Level:
        case DirectPart::PaddedLevel: {
          const log4cxx::LogString level = event->getLevel()->toString();
          output.append(level);
          if (part.kind == DirectPart::PaddedLevel && level.size() < 5) output.append(5 - level.size(), ' ');
          break;
        }
        case DirectPart::Thread:
          output.append(event->getThreadName());
          break;
        case DirectPart::File:
          AppendFileName(file, output);
          break;
        case DirectPart::Line:
          output.append(std::to_string(event->getLocationInformation().getLineNumber()));
          break;
        case DirectPart::Message:
          output.append(event->getRenderedMessage());
          break;
        case DirectPart::LineEnd:
          output.append(LOG4CXX_EOL);
          break;
      }
    }
  }

 protected:
  log4cxx::pattern::PatternMap getFormatSpecifiers() override {
    log4cxx::pattern::PatternMap specifiers = PatternLayout::getFormatSpecifiers();
    specifiers[LOG4CXX_STR("F")] = PlainFileNameConverter::NewInstance;
    specifiers[LOG4CXX_STR("file")] = PlainFileNameConverter::NewInstance;
    return specifiers;
  }

 private:
  // "yyyy-MM-dd HH:mm:ss,SSS" in local time, as log4cxx writes it; the text
  // up to the second is kept per thread while the second lasts.
  static void AppendDate(log4cxx::log4cxx_time_t microseconds, log4cxx::LogString& output) {
    struct Second {
      std::int64_t at = std::numeric_limits<std::int64_t>::min();
      char text[32] = {};
      std::size_t length = 0;
    };
    thread_local Second second;
    std::int64_t seconds = microseconds / 1000000;
    std::int64_t micros = microseconds % 1000000;
    if (micros < 0) {
      micros += 1000000;
      --seconds;
    }
    if (seconds != second.at) {
      const auto t = static_cast<std::time_t>(seconds);
      std::tm local{};
      localtime_r(&t, &local);
      second.length = std::strftime(second.text, sizeof second.text, "%Y-%m-%d %H:%M:%S", &local);
      second.at = seconds;
    }
    output.append(second.text, second.length);
    const int millis = static_cast<int>(micros / 1000);
    const char fraction[4] = {',', static_cast<char>('0' + millis / 100), static_cast<char>('0' + millis / 10 % 10),
                              static_cast<char>('0' + millis % 10)};
    output.append(fraction, 4);
  }

  std::optional<std::vector<DirectPart>> direct_;
  std::size_t literalSize_ = 0;
};

void UsePlainFileNameLayout(const log4cxx::AppenderPtr& appender) {
  auto skeleton = log4cxx::cast<log4cxx::AppenderSkeleton>(appender);
  if (!skeleton) return;
  auto layout = log4cxx::cast<log4cxx::PatternLayout>(skeleton->getLayout());
  if (!layout || std::dynamic_pointer_cast<PlainFileNamePatternLayout>(layout)) return;
  auto plain = std::make_shared<PlainFileNamePatternLayout>();
  // Setting the pattern builds the converters, through the specifiers above.
  plain->setConversionPattern(layout->getConversionPattern());
  plain->UseDirectPartsOf(layout->getConversionPattern());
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
