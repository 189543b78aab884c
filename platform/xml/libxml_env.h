// Process-wide set-up of libxml2 for the DOM: one-time initialisation, an
// external-resource guard and per-call error collection that never prints.
#pragma once

#include <string>

#include <libxml/xmlerror.h>

namespace xml::detail {

// Initialises libxml2 once (thread-safe) and installs the resource guard:
// outside a LocalFileAccess scope, libxml2 may load nothing from outside
// (no external entity, DTD, schema hint, XInclude, network).
void EnsureLibxml();

// While alive on this thread, libxml2 may read local files (schema files and
// their imports/includes); network addresses stay refused.
class LocalFileAccess {
 public:
  LocalFileAccess();
  ~LocalFileAccess();
  LocalFileAccess(const LocalFileAccess&) = delete;
  LocalFileAccess& operator=(const LocalFileAccess&) = delete;

 private:
  bool previous_;
};

// Collects libxml2's messages on this thread while alive (nothing goes to
// stderr). Keeps the first error (or fatal error) and counts errors.
class ErrorCollector {
 public:
  ErrorCollector();
  ~ErrorCollector();
  ErrorCollector(const ErrorCollector&) = delete;
  ErrorCollector& operator=(const ErrorCollector&) = delete;

  bool hasError() const { return errors_ > 0; }
  int code() const { return code_; }
  const std::string& message() const { return message_; }
  const std::string& file() const { return file_; }
  int line() const { return line_; }
  int column() const { return column_; }
  // Records an error found by the caller itself (not reported by libxml2).
  void add(int code, std::string message, int line = 0, int column = 0);

  static void OnStructuredError(void* self, xmlErrorPtr error);

 private:
  void* prevStructuredContext_;
  xmlStructuredErrorFunc prevStructured_;
  void* prevGenericContext_;
  xmlGenericErrorFunc prevGeneric_;
  int errors_ = 0;
  int code_ = 0;
  std::string message_;
  std::string file_;
  int line_ = 0;
  int column_ = 0;
};

}  // namespace xml::detail
