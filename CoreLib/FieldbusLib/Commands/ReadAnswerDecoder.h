// The value bytes of FMS read answers, read without a document object.
//
// The read response document object gives the bytes of the answer's first
// "fdt:CommunicationData" element: its "byteArray" attribute, typed bin.hex by
// the schema collection. The decoder reads answers of the plain form the
// channel sends - elements, attributes and white space only, every character
// printable ASCII, nothing to expand - in one pass over the text, checking
// that the text is well-formed (names, nesting, quoting, unique attributes,
// declared namespace prefixes), and answers the same bytes. Anything outside
// that form (a comment, a reference, a document type, text content, another
// character, a value that is not plain hexadecimal, no such element) it
// leaves to the document object, which reads or reports it.
//
// The attribute's type comes from the DTM's schema collection, so the decoder
// only answers once it has been shown an answer the document object decoded
// to the same bytes (Confirm), and only for answers that bind "fdt" to the
// namespace of that answer.
//
// Threads: one decoder per data source; its calls are serialised by a lock
// (the worker is its only user in practice).
#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/com/bstr.h"
#include "platform/win/types.h"

namespace FieldbusLib {

class ReadAnswerDecoder {
 public:
  // The answer's bytes, or nothing when the document object must read it
  // (also before the first Confirm).
  std::optional<std::vector<BYTE>> Decode(BSTR response);
  // The document object read `response` as `bytes`: when this decoder reads
  // the same, it answers from now on.
  void Confirm(BSTR response, const std::vector<BYTE>& bytes);

  struct Found {
    std::wstring namespaceUri;  // of the fdt prefix on the element
    std::vector<BYTE> bytes;
  };
  // The answer read in the plain form; nothing when it is not of that form.
  static std::optional<Found> Read(std::wstring_view answer);

 private:
  std::mutex lock_;
  bool confirmed_ = false;
  std::wstring confirmedNamespace_;
};

}  // namespace FieldbusLib
