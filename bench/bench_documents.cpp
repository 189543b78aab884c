// FF H1 read request and response documents per second.
//
// The documents are made as the DTM makes them: an object created by ProgID
// from FieldbusVarnP (registered in a private registry store), initialised
// with a logger and the schema collection of data/schemas, then parsed.
//
// BM_H1ReadRequestBuild: FieldbusVarnP.H1ReadRequest: Init, Parse of
//   data/ReadRequest.xml, ReadRequest(communication reference, index,
//   sub-index), Build.
// BM_H1ReadResponseParse/N: FieldbusVarnP.H1ReadResponse: Init, Parse of a
//   canned answer carrying N value bytes, CommunicationByteData.
// BM_H1ReadExchange/N: both, one after the other: the document work of one
//   read of N bytes. Counter "exchanges_per_second".
//
// The counters are rates (per second of real time); nothing is asserted.
#include <benchmark/benchmark.h>
#include <log4cxx/level.h>
#include <log4cxx/logger.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "bench/Goals.h"
#include "interfaces/XmlObject.h"
#include "platform/com/bstr.h"
#include "platform/com/classreg.h"
#include "platform/com/safearray.h"
#include "platform/log.h"
#include "platform/xml/dom.h"
#include "tests/support/FakeGenericDtm.h"
#include "xmldocs/common/XmlSchemaCollection.h"
#include "xmldocs/fieldbus/H1ReadRequest.h"
#include "xmldocs/fieldbus/H1ReadResponse.h"

namespace {

std::filesystem::path SourcePath(const std::string& relative) { return std::filesystem::path(DTM_SOURCE_DIR) / relative; }

std::wstring DataFile(const std::string& name) {
  std::ifstream in(SourcePath("data/" + name), std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return platform::Widen(bytes.str());
}

// The registry store with FieldbusVarnP registered, the schemas and the logger.
class Environment {
 public:
  static Environment& Instance() {
    static Environment environment;
    return environment;
  }
  ~Environment() {
    schemas_ = nullptr;
    ::unsetenv("DTM_REGISTRY");
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  bool Ready() const { return ready_; }
  IUnknown* Schemas() const { return schemas_.get(); }
  IGenericDtm* Logger() const { return logger_.get(); }

 private:
  Environment() {
    log4cxx::Logger::getRootLogger()->setLevel(log4cxx::Level::getOff());
    std::string pattern = (std::filesystem::temp_directory_path() / "dtm-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) return;
    folder_ = pattern;
    ::setenv("DTM_REGISTRY", (folder_ / "registry.ini").c_str(), 1);
    if (com::RegisterServerLibrary(L"FieldbusVarnP") != S_OK) return;
    auto cache = std::make_shared<xml::SchemaCache>();
    for (const auto& entry : std::filesystem::directory_iterator(SourcePath("data/schemas"))) {
      if (cache->add(L"x-schema:" + entry.path().filename().wstring(), entry.path().wstring()) != S_OK) return;
    }
    schemas_ = xmldocs::MakeSchemaCollection(cache);
    logger_ = com::MakeObject<FakeGenericDtm>();
    ready_ = true;
  }

  std::filesystem::path folder_;
  com::ComPtr<xmldocs::IXmlSchemaCollection> schemas_;
  com::ComPtr<FakeGenericDtm> logger_;
  bool ready_ = false;
};

// A read response answer with `count` value bytes.
std::wstring ReadAnswer(int count) {
  static constexpr wchar_t kDigits[] = L"0123456789abcdef";
  std::wstring hex;
  for (int i = 0; i < count; ++i) {
    hex += kDigits[(i * 37 + 11) >> 4 & 15];
    hex += kDigits[(i * 37 + 11) & 15];
  }
  return L"<FDT xmlns=\"x-schema:FdtFFH1CommunicationSchema.xml\" xmlns:fdt=\"x-schema:FDTDataTypesSchema.xml\" "
         L"xmlns:fftypes=\"x-schema:FdtFFDataTypesSchema.xml\" xmlns:fms=\"x-schema:FdtFFFmsSchema.xml\">"
         L"<fms:FmsReadResponse fftypes:communicationReference=\"CR-7\"><fdt:CommunicationData byteArray=\"" +
         hex + L"\"/></fms:FmsReadResponse></FDT>";
}

template <class I>
com::ComPtr<I> Load(const wchar_t* progId, BSTR text) {
  Environment& env = Environment::Instance();
  com::ComPtr<IXmlObject> object;
  if (object.CreateInstance(progId) != S_OK) return {};
  if (object->Init(env.Logger(), env.Schemas()) != S_OK) return {};
  com::ComPtr<IXmlParser> parser;
  if (object.As(&parser) != S_OK || parser->Parse(text) != S_OK) return {};
  com::ComPtr<I> result;
  object.As(&result);
  return result;
}

// One read request built; false on any failure.
bool BuildReadRequest(BSTR templateText, BSTR reference, LONG index, com::Bstr* built) {
  com::ComPtr<_H1ReadRequest> request = Load<_H1ReadRequest>(L"FieldbusVarnP.H1ReadRequest", templateText);
  if (!request || request->ReadRequest(reference, index, 3) != S_OK) return false;
  com::ComPtr<IXmlBuilder> builder;
  return request.As(&builder) == S_OK && builder->Build(built->Out()) == S_OK && built->get() != nullptr;
}

// One read response parsed and its bytes taken; the number of bytes, -1 on failure.
long ParseReadResponse(BSTR answer) {
  com::ComPtr<_H1ReadResponse> response = Load<_H1ReadResponse>(L"FieldbusVarnP.H1ReadResponse", answer);
  if (!response) return -1;
  com::SafeArray bytes;
  if (response->get_CommunicationByteData(bytes.Out()) != S_OK || !bytes.get()) return -1;
  return bytes.size();
}

void BM_H1ReadRequestBuild(benchmark::State& state) {
  if (!Environment::Instance().Ready()) return state.SkipWithError("document library not registered");
  const com::Bstr templateText(DataFile("ReadRequest.xml"));
  const com::Bstr reference(L"CR-7");
  LONG index = 1000;
  for (auto _ : state) {
    com::Bstr built;
    if (!BuildReadRequest(templateText.get(), reference.get(), index++, &built)) {
      return state.SkipWithError("read request not built");
    }
    benchmark::DoNotOptimize(built.get());
  }
  state.counters["requests_per_second"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_H1ReadRequestBuild)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_H1ReadResponseParse(benchmark::State& state) {
  if (!Environment::Instance().Ready()) return state.SkipWithError("document library not registered");
  const com::Bstr answer(ReadAnswer(static_cast<int>(state.range(0))));
  for (auto _ : state) {
    long count = ParseReadResponse(answer.get());
    if (count != state.range(0)) return state.SkipWithError("read response bytes not read");
    benchmark::DoNotOptimize(count);
  }
  state.counters["responses_per_second"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_H1ReadResponseParse)->Arg(4)->Arg(240)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_H1ReadExchange(benchmark::State& state) {
  if (!Environment::Instance().Ready()) return state.SkipWithError("document library not registered");
  const com::Bstr templateText(DataFile("ReadRequest.xml"));
  const com::Bstr reference(L"CR-7");
  const com::Bstr answer(ReadAnswer(static_cast<int>(state.range(0))));
  LONG index = 1000;
  for (auto _ : state) {
    com::Bstr built;
    if (!BuildReadRequest(templateText.get(), reference.get(), index++, &built)) {
      return state.SkipWithError("read request not built");
    }
    long count = ParseReadResponse(answer.get());
    if (count != state.range(0)) return state.SkipWithError("read response bytes not read");
    benchmark::DoNotOptimize(built.get());
  }
  state.counters["exchanges_per_second"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_H1ReadExchange)->Arg(4)->Arg(240)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) { return bench_goals::Main(argc, argv); }
