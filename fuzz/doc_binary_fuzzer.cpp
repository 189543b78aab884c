// Fuzzes the FF H1 documents that carry binary and numeric device data: the
// FMS read response (a bin.hex byte array), the FMS write response (error
// class, code and text) and the FMS initiate response (16-bit numbers), and
// the write request's byte array on the way out.
//
// Input: the first byte s selects what runs.
//   s % 4 == 0, 1, 2: the read, write or initiate response. With bit 0x80 of
//     s the rest is the whole XML text; without it the rest is split at NUL
//     bytes into field values that fill the response's attributes (escaped),
//     so that the mutations go to the values the class converts. Bit 0x40
//     picks the write response's standard-response form.
//   s % 4 == 3: the rest is a byte array. It goes out through the write
//     request and comes back through a read response; both must carry exactly
//     these bytes (two lower-case hex digits per byte), else the harness aborts.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "fuzz/doc_fuzz_support.h"
#include "platform/com/safearray.h"
#include "xmldocs/fieldbus/H1FmsInitiateResponse.h"
#include "xmldocs/fieldbus/H1ReadResponse.h"
#include "xmldocs/fieldbus/H1WriteRequest.h"
#include "xmldocs/fieldbus/H1WriteResponse.h"

namespace {

const std::wstring kNamespaces =
    L"xmlns=\"x-schema:FdtFFH1CommunicationSchema.xml\" xmlns:fdt=\"x-schema:FDTDataTypesSchema.xml\" "
    L"xmlns:fftypes=\"x-schema:FdtFFDataTypesSchema.xml\" xmlns:fms=\"x-schema:FdtFFFmsSchema.xml\"";

// The text of the input split at NUL bytes, each part escaped for an attribute value.
std::vector<std::wstring> Fields(const std::uint8_t* data, std::size_t size, std::size_t count) {
  std::vector<std::wstring> fields(count);
  std::size_t field = 0;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= size && field < count; ++i) {
    if (i < size && data[i] != 0) continue;
    for (wchar_t c : docfuzz::Text(data + start, i - start)) {
      switch (c) {
        case L'&': fields[field] += L"&amp;"; break;
        case L'<': fields[field] += L"&lt;"; break;
        case L'"': fields[field] += L"&quot;"; break;
        default: fields[field] += c;
      }
    }
    ++field;
    start = i + 1;
  }
  return fields;
}

std::vector<BYTE> BytesOf(SAFEARRAY* array) {
  std::vector<BYTE> bytes;
  if (!array) return bytes;
  LONG lower = 0, upper = -1;
  if (SafeArrayGetLBound(array, 1, &lower) != S_OK || SafeArrayGetUBound(array, 1, &upper) != S_OK) std::abort();
  for (LONG i = lower; i <= upper; ++i) {
    BYTE b = 0;
    if (SafeArrayGetElement(array, &i, &b) != S_OK) std::abort();
    bytes.push_back(b);
  }
  return bytes;
}

std::wstring Hex(const std::vector<BYTE>& bytes) {
  static constexpr wchar_t kDigits[] = L"0123456789abcdef";
  std::wstring text;
  for (BYTE b : bytes) {
    text += kDigits[b >> 4];
    text += kDigits[b & 15];
  }
  return text;
}

// A file of the data folder (UTF-8), read once per template.
std::wstring DataFile(const char* name) {
  std::ifstream in(std::filesystem::path(DTM_SOURCE_DIR) / "data" / name, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  if (!in) std::abort();
  return platform::Widen(bytes.str());
}

[[noreturn]] void Mismatch(const char* what, const std::wstring& detail) {
  std::fprintf(stderr, "%s\n%s\n", what, platform::Narrow(detail).c_str());
  std::abort();
}

void ReadResponse(IGenericDtm* logger, const std::wstring& text) {
  auto object = docfuzz::Create(L"FieldbusVarnP.H1ReadResponse", logger);
  (void)docfuzz::Parse(object, text);
  auto response = docfuzz::As<_H1ReadResponse>(object);
  com::Bstr reference;
  (void)response->get_CommunicationReference(reference.Out());
  com::SafeArray bytes;
  // Trapped: an array (possibly empty) in every case.
  (void)response->get_CommunicationByteData(bytes.Out());
  if (!bytes.get()) Mismatch("read response answered no byte array", text);
  (void)BytesOf(bytes.get());
  (void)docfuzz::Build(object);
}

void WriteResponse(IGenericDtm* logger, const std::wstring& text) {
  auto object = docfuzz::Create(L"FieldbusVarnP.H1WriteResponse", logger);
  (void)docfuzz::Parse(object, text);
  auto response = docfuzz::As<_H1WriteResponse>(object);
  com::Bstr value;
  (void)response->get_CommunicationReference(value.Out());
  (void)response->get_ResponseType(value.Out());
  (void)response->get_ErrorClass(value.Out());
  (void)response->get_ErrorCode(value.Out());
  (void)response->get_ErrorDesc(value.Out());
  (void)docfuzz::Build(object);
}

void InitiateResponse(IGenericDtm* logger, const std::wstring& text) {
  auto object = docfuzz::Create(L"FieldbusVarnP.H1FmsInitiateResponse", logger);
  (void)docfuzz::Parse(object, text);
  auto response = docfuzz::As<_H1FmsInitiateResponse>(object);
  com::Bstr reference;
  HRESULT hr = response->get_CommunicationReference(reference.Out());
  // A refused initiate answers no reference; an accepted one a non-empty one.
  if (FAILED(hr) && reference.get()) Mismatch("refused initiate answered a reference", text);
  if (SUCCEEDED(hr) && reference.str().empty()) Mismatch("accepted initiate without a reference", text);
  SHORT number = 0;
  (void)response->get_VersionOd(&number);
  (void)response->get_ProfileNumberCalled(&number);
  (void)docfuzz::Build(object);
}

// The bytes out through the write request and back through a read response.
void RoundTrip(IGenericDtm* logger, const std::uint8_t* data, std::size_t size) {
  const std::vector<BYTE> bytes(data, data + size);
  const std::wstring hex = Hex(bytes);

  auto request = docfuzz::Create(L"FieldbusVarnP.H1WriteRequest", logger);
  static const std::wstring kTemplate = DataFile("WriteRequest.xml");
  if (docfuzz::Parse(request, kTemplate) != S_OK) Mismatch("write request template does not parse", kTemplate);
  com::SafeArray array(SafeArrayCreateVector(VT_UI1, 0, static_cast<ULONG>(bytes.size())));
  for (LONG i = 0; i < static_cast<LONG>(bytes.size()); ++i) {
    BYTE b = bytes[static_cast<std::size_t>(i)];
    if (SafeArrayPutElement(array.get(), &i, &b) != S_OK) std::abort();
  }
  SAFEARRAY* raw = array.get();
  if (docfuzz::As<_H1WriteRequest>(request)->WriteRequest(com::Bstr(L"CR-1").get(), 7, 0, &raw) != S_OK) {
    Mismatch("write request refused its byte array", hex);
  }
  const std::wstring built = docfuzz::Build(request);
  if (built.find(L"byteArray=\"" + hex + L"\"") == std::wstring::npos) Mismatch("write request lost its bytes", built);

  auto object = docfuzz::Create(L"FieldbusVarnP.H1ReadResponse", logger);
  const std::wstring answer = L"<FDT " + kNamespaces +
                              L"><fms:FmsReadResponse fftypes:communicationReference=\"CR-1\">"
                              L"<fdt:CommunicationData byteArray=\"" + hex + L"\"/></fms:FmsReadResponse></FDT>";
  if (docfuzz::Parse(object, answer) != S_OK) Mismatch("read response does not parse", answer);
  com::SafeArray back;
  (void)docfuzz::As<_H1ReadResponse>(object)->get_CommunicationByteData(back.Out());
  if (BytesOf(back.get()) != bytes) Mismatch("read response bytes differ", answer);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  docfuzz::Initialize();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t selector = data[0];
  const std::uint8_t* rest = data + 1;
  const std::size_t length = size - 1;
  com::ComPtr<FakeGenericDtm> logger = com::MakeObject<FakeGenericDtm>();

  if (selector % 4 == 3) {
    RoundTrip(logger.get(), rest, length);
    return 0;
  }
  std::wstring text;
  if (selector & 0x80) {
    text = docfuzz::Text(rest, length);
  } else {
    const std::vector<std::wstring> f = Fields(rest, length, 4);
    switch (selector % 4) {
      case 0:
        text = L"<FDT " + kNamespaces + L"><fms:FmsReadResponse fftypes:communicationReference=\"" + f[0] +
               L"\"><fdt:CommunicationData byteArray=\"" + f[1] + L"\"/></fms:FmsReadResponse></FDT>";
        break;
      case 1:
        text = (selector & 0x40)
                   ? L"<FDT " + kNamespaces + L"><fms:FmsWriteResponse><fms:FmsStandardResponse "
                         L"fftypes:communicationReference=\"" + f[0] + L"\" responseType=\"" + f[1] +
                         L"\"/></fms:FmsWriteResponse></FDT>"
                   : L"<FDT " + kNamespaces + L"><fms:FmsWriteResponse><fms:FmsServiceError "
                         L"fftypes:communicationReference=\"" + f[0] + L"\"><fms:ErrorInfo errorClass=\"" + f[1] +
                         L"\" errorCode=\"" + f[2] + L"\" additionalDescription=\"" + f[3] +
                         L"\"/></fms:FmsServiceError></fms:FmsWriteResponse></FDT>";
        break;
      default:
        text = L"<FDT " + kNamespaces + L"><fms:FmsInitiateResponse fftypes:communicationReference=\"" + f[0] +
               L"\" fftypes:versionOd=\"" + f[1] + L"\" profileNumberCalled=\"" + f[2] + L"\"/></FDT>";
        break;
    }
  }
  switch (selector % 4) {
    case 0: ReadResponse(logger.get(), text); break;
    case 1: WriteResponse(logger.get(), text); break;
    default: InitiateResponse(logger.get(), text); break;
  }
  return 0;
}
