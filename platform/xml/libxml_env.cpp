/*
 * Puts libxml2 under the DOM's control with one process-wide resource loader that refuses by
 * default and error handlers swapped in per scope. The loader consults a flag of the calling
 * thread, which a LocalFileAccess scope raises and its end puts back, so one thread's permission
 * does not reach another. ErrorCollector saves the handlers it finds and restores them on
 * destruction, so nested collectors must end in reverse order of creation.
 */
#include "platform/xml/libxml_env.h"

#include <cstring>
#include <mutex>

#include <libxml/globals.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>

namespace xml::detail {
namespace {

thread_local bool tlLocalFilesAllowed = false;

void SilentGenericError(void*, const char*, ...) {}

bool IsNetworkAddress(const char* url) {
  if (url == nullptr) return false;
  const char* colon = std::strstr(url, "://");
  if (colon == nullptr) return false;
  return std::strncmp(url, "file://", 7) != 0;
}

// Every external resource libxml2 wants (entity, DTD, schema import, XInclude,
// schema location hint) comes through here.
xmlParserInputPtr GuardedLoader(const char* url, const char* id, xmlParserCtxtPtr ctxt) {
  if (!tlLocalFilesAllowed || IsNetworkAddress(url)) {
    // Reported as an ordinary load failure by the caller.
    return nullptr;
  }
  return xmlNoNetExternalEntityLoader(url, id, ctxt);
}

}  // namespace

void EnsureLibxml() {
  static std::once_flag once;
  std::call_once(once, [] {
    xmlInitParser();
    xmlSetExternalEntityLoader(GuardedLoader);
  });
}

// Restoring the saved value instead of false keeps an outer scope's permission when scopes nest.
LocalFileAccess::LocalFileAccess() : previous_(tlLocalFilesAllowed) { tlLocalFilesAllowed = true; }
LocalFileAccess::~LocalFileAccess() { tlLocalFilesAllowed = previous_; }

ErrorCollector::ErrorCollector()
    : prevStructuredContext_(xmlStructuredErrorContext),
      prevStructured_(xmlStructuredError),
      prevGenericContext_(xmlGenericErrorContext),
      prevGeneric_(xmlGenericError) {
  EnsureLibxml();
  xmlSetStructuredErrorFunc(this, &ErrorCollector::OnStructuredError);
  xmlSetGenericErrorFunc(nullptr, &SilentGenericError);
}

ErrorCollector::~ErrorCollector() {
  xmlSetStructuredErrorFunc(prevStructuredContext_, prevStructured_);
  xmlSetGenericErrorFunc(prevGenericContext_, prevGeneric_);
}

void ErrorCollector::add(int code, std::string message, int line, int column) {
  // Later errors only raise the count; the details stay those of the first.
  if (errors_++ > 0) return;
  code_ = code;
  message_ = std::move(message);
  line_ = line;
  column_ = column;
}

void ErrorCollector::OnStructuredError(void* self, xmlErrorPtr error) {
  auto* collector = static_cast<ErrorCollector*>(self);
  if (collector == nullptr || error == nullptr) return;
  if (error->level < XML_ERR_ERROR) return;  // warnings do not fail anything
  std::string message = error->message ? error->message : "unknown XML error";
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == ' ')) {
    message.pop_back();
  }
  // Must run before add() raises errors_, or the file name would never be stored.
  if (collector->errors_ == 0 && error->file) collector->file_ = error->file;
  collector->add(error->code, std::move(message), error->line, error->int2);
}

}  // namespace xml::detail
