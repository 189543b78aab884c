#include "frame/channel/H1Documents.h"

#include <charconv>
#include <string>

namespace frame::channel {
namespace {

// The prefixes this code selects with; the sender's own prefixes do not matter.
constexpr wchar_t kSelectionNamespaces[] =
    L"xmlns:c='x-schema:FdtFFH1CommunicationSchema.xml' xmlns:fms='x-schema:FdtFFFmsSchema.xml' "
    L"xmlns:ff='x-schema:FdtFFDataTypesSchema.xml' xmlns:fdt='x-schema:FDTDataTypesSchema.xml'";

// The answer skeleton: the root with the prefixes the answers are written with.
constexpr wchar_t kAnswerRoot[] =
    L"<FDT xmlns=\"x-schema:FdtFFH1CommunicationSchema.xml\" xmlns:fdt=\"x-schema:FDTDataTypesSchema.xml\" "
    L"xmlns:fftypes=\"x-schema:FdtFFDataTypesSchema.xml\" xmlns:fms=\"x-schema:FdtFFFmsSchema.xml\"/>";

std::optional<long long> ToInteger(const std::optional<std::wstring>& text) {
  if (!text || text->empty()) return std::nullopt;
  std::string s(text->begin(), text->end());
  long long value = 0;
  auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  if (ec != std::errc() || ptr != s.data() + s.size()) return std::nullopt;
  return value;
}

std::optional<std::wstring> AttributeAt(const xml::Node& from, std::wstring_view xpath) {
  xml::Node node = from.selectSingleNode(xpath);
  if (!node) return std::nullopt;
  return node.text();
}

class Answer {
 public:
  Answer() {
    doc_.setValidateOnParse(false);
    doc_.loadXML(kAnswerRoot);
  }
  // A child element in the namespace its prefix stands for in the answers.
  xml::Node Add(xml::Node parent, std::wstring_view name) {
    std::wstring_view ns = kCommunicationNamespace;
    if (name.starts_with(L"fms:")) ns = kFmsNamespace;
    if (name.starts_with(L"fdt:")) ns = kFdtTypesNamespace;
    if (name.starts_with(L"fftypes:")) ns = kFfTypesNamespace;
    return parent.appendChild(doc_.createNode(xml::NodeType::Element, name, ns));
  }
  xml::Node Root() const { return doc_.documentElement(); }
  std::wstring Text() const { return doc_.documentElement().xml(); }

 private:
  xml::Document doc_;
};

}  // namespace

H1Request ParseRequest(std::wstring_view text, const std::shared_ptr<xml::SchemaCache>& schemas) {
  H1Request request;
  xml::Document doc;
  doc.setSchemas(schemas);
  doc.setValidateOnParse(schemas != nullptr);
  if (!doc.loadXML(text)) {
    request.problem = L"request does not load: " + doc.parseError().reason;
    return request;
  }
  doc.setProperty(L"SelectionNamespaces", kSelectionNamespaces);
  const xml::Node root = doc.documentElement();
  if (root.namespaceURI() != kCommunicationNamespace || root.baseName() != L"FDT") {
    request.problem = L"request root is not an FF H1 communication document";
    return request;
  }
  struct Service {
    const wchar_t* xpath;
    RequestKind kind;
  };
  static const Service services[] = {
      {L"c:ConnectRequest", RequestKind::Connect},       {L"c:DisconnectRequest", RequestKind::Disconnect},
      {L"c:SmIdentifyRequest", RequestKind::SmIdentify}, {L"fms:FmsInitiateRequest", RequestKind::FmsInitiate},
      {L"fms:FmsReadRequest", RequestKind::FmsRead},     {L"fms:FmsWriteRequest", RequestKind::FmsWrite},
  };
  xml::Node service;
  for (const auto& s : services) {
    service = root.selectSingleNode(s.xpath);
    if (service) {
      request.kind = s.kind;
      break;
    }
  }
  if (!service) {
    request.problem = L"request names no known service";
    return request;
  }
  request.communicationReference = AttributeAt(service, L"@ff:communicationReference").value_or(L"");

  switch (request.kind) {
    case RequestKind::Connect:
    case RequestKind::Disconnect:
    case RequestKind::Unknown:
      break;
    case RequestKind::SmIdentify:
    case RequestKind::FmsInitiate: {
      auto node = ToInteger(AttributeAt(service, L"ff:DataLinkAddress/@nodeId"));
      if (!node || *node < 0 || *node > 0xFFFF) {
        request.problem = L"request without a valid data-link address";
        break;
      }
      request.nodeId = static_cast<int>(*node);
      if (request.kind == RequestKind::FmsInitiate) {
        request.vfdTag = AttributeAt(service, L"ff:VfdTag/@vfdTag").value_or(L"");
        request.tag = AttributeAt(service, L"@fdt:tag").value_or(L"");
      }
      break;
    }
    case RequestKind::FmsRead:
    case RequestKind::FmsWrite: {
      auto index = ToInteger(AttributeAt(service, L"fms:AccessSpecificationVar/ff:Index/@fdt:index"));
      if (!index || *index < 0 || *index > 0xFFFF) {
        request.problem = L"request without a valid object index";
        break;
      }
      request.index = static_cast<std::uint32_t>(*index);
      // No sub-index element addresses the whole object.
      if (service.selectSingleNode(L"ff:SubIndex")) {
        auto sub = ToInteger(AttributeAt(service, L"ff:SubIndex/@subIndex"));
        if (!sub || *sub < 0 || *sub > 0xFF) {
          request.problem = L"request with a malformed sub-index";
          break;
        }
        request.subIndex = static_cast<std::uint32_t>(*sub);
      }
      if (request.kind == RequestKind::FmsWrite) {
        auto hex = AttributeAt(service, L"fdt:CommunicationData/@byteArray");
        auto bytes = hex ? frame::sim::FromHex(*hex) : std::nullopt;
        if (!bytes) {
          request.problem = L"write request without valid communication data";
          break;
        }
        request.data = std::move(*bytes);
      }
      break;
    }
  }
  return request;
}

std::wstring BuildConnectResponse(std::wstring_view communicationReference) {
  Answer answer;
  answer.Add(answer.Root(), L"ConnectResponse").setAttribute(L"fftypes:communicationReference", communicationReference);
  return answer.Text();
}

std::wstring BuildDisconnectResponse(std::wstring_view communicationReference) {
  Answer answer;
  answer.Add(answer.Root(), L"DisconnectResponse")
      .setAttribute(L"fftypes:communicationReference", communicationReference);
  return answer.Text();
}

std::wstring BuildSmIdentifyResponse(std::wstring_view communicationReference, std::wstring_view pdTag,
                                     std::wstring_view deviceId) {
  Answer answer;
  xml::Node response = answer.Add(answer.Root(), L"SmIdentifyResponse");
  response.setAttribute(L"fftypes:communicationReference", communicationReference);
  xml::Node entry = answer.Add(response, L"SmIdentifyResponseEntry");
  entry.setAttribute(L"fdt:tag", pdTag);
  entry.setAttribute(L"fftypes:devID", deviceId);
  return answer.Text();
}

std::wstring BuildFmsInitiateResponse(std::wstring_view communicationReference) {
  Answer answer;
  xml::Node response = answer.Add(answer.Root(), L"fms:FmsInitiateResponse");
  response.setAttribute(L"fftypes:communicationReference", communicationReference);
  response.setAttribute(L"fftypes:versionOd", L"1");
  response.setAttribute(L"profileNumberCalled", L"0");
  return answer.Text();
}

std::wstring BuildFmsReadResponse(std::wstring_view communicationReference, const frame::sim::Bytes& data) {
  Answer answer;
  xml::Node response = answer.Add(answer.Root(), L"fms:FmsReadResponse");
  response.setAttribute(L"fftypes:communicationReference", communicationReference);
  answer.Add(response, L"fdt:CommunicationData").setAttribute(L"byteArray", frame::sim::ToHex(data));
  return answer.Text();
}

std::wstring BuildFmsWriteResponse(std::wstring_view communicationReference) {
  Answer answer;
  xml::Node response = answer.Add(answer.Root(), L"fms:FmsStandardResponse");
  response.setAttribute(L"fftypes:communicationReference", communicationReference);
  response.setAttribute(L"responseType", L"FmsWriteResponse");
  return answer.Text();
}

std::wstring BuildFmsServiceError(std::wstring_view communicationReference, const frame::sim::FmsError& error) {
  Answer answer;
  xml::Node response = answer.Add(answer.Root(), L"fms:FmsServiceError");
  response.setAttribute(L"fftypes:communicationReference", communicationReference);
  xml::Node info = answer.Add(response, L"fms:ErrorInfo");
  info.setAttribute(L"errorClass", std::to_wstring(error.errorClass));
  info.setAttribute(L"errorCode", std::to_wstring(error.errorCode));
  info.setAttribute(L"additionalDescription", error.description);
  return answer.Text();
}

std::wstring BuildCommunicationError(std::wstring_view communicationReference, std::wstring_view description) {
  Answer answer;
  xml::Node error = answer.Add(answer.Root(), L"fdt:CommunicationError");
  error.setAttribute(L"communicationError", L"error");
  error.setAttribute(L"description", description);
  error.setAttribute(L"tag", communicationReference);
  return answer.Text();
}

}  // namespace frame::channel
