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
// Answers of one channel differ in their bytes only, so the decoder keeps the
// layout of the last answer it read: the text before the bytes' hexadecimal
// digits and the text after them. An answer made of exactly that text around
// a non-empty, even number of hexadecimal digits is read by comparing the two
// texts and converting the digits: such an answer reads, in the one pass
// above, exactly as the answer the layout came from does, with these bytes
// (digits are value characters and end at the same quote). Any other answer
// takes the pass, which then gives the layout.
//
// Threads: one decoder per data source; its calls are serialised by a lock
// (the worker is its only user in practice).
#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/com/bstr.h"
#include "platform/win/types.h"

namespace FieldbusLib {

class ReadAnswerDecoder {
 public:
  // The answer's bytes, or nothing when the document object must read it
  // (also before the first Confirm).
  std::optional<std::vector<BYTE>> Decode(BSTR response);
  // Decode into `bytes` (its room reused); false when the document object
  // must read the answer (`bytes` is then unspecified).
  bool DecodeInto(BSTR response, std::vector<BYTE>& bytes);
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
  // The text around the bytes of the last answer read in the plain form.
  struct Layout {
    bool ready = false;
    std::wstring head;  // up to the first digit
    std::wstring tail;  // from the closing quote on
    void Learn(std::wstring_view answer, std::size_t valueOffset, std::size_t valueLength);
    // The answer is head + digits + tail: true with the digits' bytes.
    bool Matches(std::wstring_view answer, std::vector<BYTE>& bytes) const;
  };

  std::mutex lock_;
  bool confirmed_ = false;
  std::wstring confirmedNamespace_;
  Layout layout_;
};

}  // namespace FieldbusLib
