/*
 * Turns FF H1 request texts into H1Request values and builds the texts of the answers. A request
 * is loaded into a DOM, its service element is picked from a table, and the fields that service
 * needs are looked up by paths of namespace and local name. Bad input is reported through the
 * request's problem text, so a caller has to look at that before using the fields. Going out, a
 * builder fills a fresh answer document and returns its root as text, except that a read answer is
 * joined directly from strings when its reference needs no escaping. Calls share nothing but
 * constants.
 */
#include "frame/channel/H1Documents.h"

#include <charconv>
#include <span>
#include <string>

namespace frame::channel {
namespace {

// The answer skeleton: the root with the prefixes the answers are written
// with, up to the end of its start tag's attributes.
constexpr wchar_t kAnswerRootStart[] =
    L"<FDT xmlns=\"x-schema:FdtFFH1CommunicationSchema.xml\" xmlns:fdt=\"x-schema:FDTDataTypesSchema.xml\" "
    L"xmlns:fftypes=\"x-schema:FdtFFDataTypesSchema.xml\" xmlns:fms=\"x-schema:FdtFFFmsSchema.xml\"";

// Accepts a decimal number only if it fills the whole text: "12" gives 12, while "12x", " 12" and
// "+12" give nothing, as does a number too large for long long. "-1" does parse, so callers check
// the lower bound themselves.
std::optional<long long> ToInteger(const std::optional<std::wstring>& text) {
  if (!text || text->empty()) return std::nullopt;
  std::string s(text->begin(), text->end());
  long long value = 0;
  auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  if (ec != std::errc() || ptr != s.data() + s.size()) return std::nullopt;
  return value;
}

// One step of a path through a request: an element or an attribute named
// by its namespace and local name. The namespace decides, not the prefix the
// sender chose; an attribute without a prefix has no namespace.
struct Name {
  // Both members are views and own no text. The names built here point at string literals and the
  // namespace constants, which outlive every lookup.
  std::wstring_view ns;
  std::wstring_view local;
};

bool Named(const xml::Node& node, const Name& name) {
  return node.baseName() == name.local && node.namespaceURI() == name.ns;
}

// The first child element of `parent` with the name, in document order.
xml::Node ChildElement(const xml::Node& parent, const Name& name) {
  // Siblings that are not elements, such as text or comments, are passed over. A null node comes
  // back when nothing matches, and callers test for that.
  for (xml::Node child = parent.firstChild(); child; child = child.nextSibling()) {
    if (child.nodeType() == xml::NodeType::Element && Named(child, name)) return child;
  }
  return xml::Node();
}

// The value of the attribute `attribute` of the first element reached along
// `elements` from `from` (child elements, each step in document order) that
// has it; none when no such element has it.
std::optional<std::wstring> AttributeAlong(const xml::Node& from, std::span<const Name> elements,
                                           const Name& attribute) {
  // The end of the path: the attribute is looked for on the node reached. With an empty path from
  // the start, that is the starting node itself, which is how attributes of the service element
  // are read.
  if (elements.empty()) {
    for (const xml::Node& candidate : from.attributes()) {
      if (Named(candidate, attribute)) return candidate.text();
    }
    return std::nullopt;
  }
  const Name& step = elements.front();
  const std::span<const Name> rest = elements.subspan(1);
  for (xml::Node child = from.firstChild(); child; child = child.nextSibling()) {
    if (child.nodeType() != xml::NodeType::Element || !Named(child, step)) continue;
    // A matching child that lacks the attribute further down does not end the search. With the
    // path AccessSpecificationVar, Index, a first AccessSpecificationVar without a usable Index is
    // left and the next one is tried. An attribute that is present but empty does end it, because
    // an empty string is still a value.
    if (auto value = AttributeAlong(child, rest, attribute)) return value;
  }
  return std::nullopt;
}

std::optional<std::wstring> AttributeAt(const xml::Node& from, std::initializer_list<Name> elements,
                                        const Name& attribute) {
  // The span points into the caller's braced list, which lives until the call returns. The result
  // is a string of its own, so nothing refers to the list afterwards.
  return AttributeAlong(from, std::span<const Name>(elements.begin(), elements.size()), attribute);
}

// For attributes written without a prefix: the default namespace of a document applies to its
// elements, not to its attributes.
constexpr Name Plain(std::wstring_view local) { return {L"", local}; }
constexpr Name Communication(std::wstring_view local) { return {kCommunicationNamespace, local}; }
constexpr Name Fms(std::wstring_view local) { return {kFmsNamespace, local}; }
constexpr Name FfTypes(std::wstring_view local) { return {kFfTypesNamespace, local}; }
constexpr Name FdtTypes(std::wstring_view local) { return {kFdtTypesNamespace, local}; }

// One answer document under construction. The root declares every prefix the builders use, so a
// builder adds elements below Root, sets attributes by prefixed name and takes Text last.
class Answer {
 public:
  Answer() {
    doc_.setValidateOnParse(false);
    doc_.loadXML(std::wstring(kAnswerRootStart) + L"/>");
  }
  // A child element in the namespace its prefix stands for in the answers.
  xml::Node Add(xml::Node parent, std::wstring_view name) {
    // A name without one of the prefixes below stays in the communication namespace, the default
    // one on the root. The namespace given here has to agree with the root's declaration for that
    // prefix.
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
  // Without schemas, validation is switched off and the text only has to be well formed.
  doc.setValidateOnParse(schemas != nullptr);
  if (!doc.loadXML(text)) {
    request.problem = L"request does not load: " + doc.parseError().reason;
    return request;
  }
  const xml::Node root = doc.documentElement();
  if (root.namespaceURI() != kCommunicationNamespace || root.baseName() != L"FDT") {
    request.problem = L"request root is not an FF H1 communication document";
    return request;
  }
  struct Service {
    Name name;
    RequestKind kind;
  };
  // The order here decides, not the order in the document: if a root held both a read and a
  // connect element, the request would be taken as a connect.
  static constexpr Service services[] = {
      {Communication(L"ConnectRequest"), RequestKind::Connect},
      {Communication(L"DisconnectRequest"), RequestKind::Disconnect},
      {Communication(L"SmIdentifyRequest"), RequestKind::SmIdentify},
      {Fms(L"FmsInitiateRequest"), RequestKind::FmsInitiate},
      {Fms(L"FmsReadRequest"), RequestKind::FmsRead},
      {Fms(L"FmsWriteRequest"), RequestKind::FmsWrite},
  };
  xml::Node service;
  for (const auto& s : services) {
    service = ChildElement(root, s.name);
    if (service) {
      request.kind = s.kind;
      break;
    }
  }
  if (!service) {
    request.problem = L"request names no known service";
    return request;
  }
  // A missing reference is no problem at this level; it is left empty for the caller to judge.
  request.communicationReference = AttributeAt(service, {}, FfTypes(L"communicationReference")).value_or(L"");

  switch (request.kind) {
    case RequestKind::Connect:
    case RequestKind::Disconnect:
    case RequestKind::Unknown:
      break;
    case RequestKind::SmIdentify:
    case RequestKind::FmsInitiate: {
      auto node = ToInteger(AttributeAt(service, {FfTypes(L"DataLinkAddress")}, Plain(L"nodeId")));
      // The range is checked on the wide integer before the cast, so 65535 passes and 65536 is
      // refused instead of being cut down. The kind is already set by now, so a refused request
      // still tells which service it was.
      if (!node || *node < 0 || *node > 0xFFFF) {
        request.problem = L"request without a valid data-link address";
        break;
      }
      request.nodeId = static_cast<int>(*node);
      if (request.kind == RequestKind::FmsInitiate) {
        request.vfdTag = AttributeAt(service, {FfTypes(L"VfdTag")}, Plain(L"vfdTag")).value_or(L"");
        request.tag = AttributeAt(service, {}, FdtTypes(L"tag")).value_or(L"");
      }
      break;
    }
    case RequestKind::FmsRead:
    case RequestKind::FmsWrite: {
      auto index = ToInteger(AttributeAt(service, {Fms(L"AccessSpecificationVar"), FfTypes(L"Index")}, FdtTypes(L"index")));
      if (!index || *index < 0 || *index > 0xFFFF) {
        request.problem = L"request without a valid object index";
        break;
      }
      request.index = static_cast<std::uint32_t>(*index);
      // No sub-index element addresses the whole object.
      if (ChildElement(service, FfTypes(L"SubIndex"))) {
        // Once the element is there, its value must be valid: a SubIndex without a number from 0
        // to 255 makes the request unusable and does not fall back to the whole object.
        auto sub = ToInteger(AttributeAt(service, {FfTypes(L"SubIndex")}, Plain(L"subIndex")));
        if (!sub || *sub < 0 || *sub > 0xFF) {
          request.problem = L"request with a malformed sub-index";
          break;
        }
        request.subIndex = static_cast<std::uint32_t>(*sub);
      }
      if (request.kind == RequestKind::FmsWrite) {
        auto hex = AttributeAt(service, {FdtTypes(L"CommunicationData")}, Plain(L"byteArray"));
        // A missing attribute and text that FromHex rejects end in the same problem, and data then
        // stays empty.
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
  // Tab and line breaks are in the list because an XML reader turns them into spaces when they
  // stand raw in an attribute value. The text built here and the document built below must stay
  // alike, so a change to one belongs in the other.
  if (communicationReference.find_first_of(L"&<>\"'\t\n\r") == std::wstring_view::npos) {
    // The answer of every read: written straight, as the document below
    // writes it, when the reference needs no escaping (those the channel
    // hands out never do).
    const std::wstring hex = frame::sim::ToHex(data);
    std::wstring text;
    // The 160 covers the fixed markup appended below, about 120 characters, so the text grows
    // without a second allocation.
    text.reserve(std::size(kAnswerRootStart) + communicationReference.size() + hex.size() + 160);
    text.append(kAnswerRootStart)
        .append(L"><fms:FmsReadResponse fftypes:communicationReference=\"")
        .append(communicationReference)
        .append(L"\"><fdt:CommunicationData byteArray=\"")
        .append(hex)
        .append(L"\"/></fms:FmsReadResponse></FDT>");
    return text;
  }
  Answer answer;
  xml::Node response = answer.Add(answer.Root(), L"fms:FmsReadResponse");
  response.setAttribute(L"fftypes:communicationReference", communicationReference);
  answer.Add(response, L"fdt:CommunicationData").setAttribute(L"byteArray", frame::sim::ToHex(data));
  return answer.Text();
}

std::wstring BuildFmsWriteResponse(std::wstring_view communicationReference) {
  Answer answer;
  // Writes are answered with the general response element; responseType says which service it
  // answers.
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
  // Class and code are written as decimal numbers.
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
  // Unlike the other answers, this one carries the reference in the tag attribute. The
  // communicationError value is the same for every failure, so the description alone tells them
  // apart.
  error.setAttribute(L"tag", communicationReference);
  return answer.Text();
}

}  // namespace frame::channel
