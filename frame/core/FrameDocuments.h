// The FDT documents the frame gives a DTM: the device type it is created for
// (IDtm::InitNew), the user who works with it (IDtm::Config) and the frame's
// own FDT version (IDtm2::Environment2), and the operation phase whose
// functions it asks for (IDtm::GetFunctions). Built from the frame's settings;
// attribute values are escaped.
#pragma once

#include <compare>
#include <optional>
#include <string>

#include "platform/xml/dom.h"

namespace frame {

// The FF H1 protocol (bus category) identifier.
inline constexpr wchar_t kFfH1ProtocolId[] = L"036D1691-387B-11D4-86E1-00E0987270B9";

struct FrameUser {
  std::wstring projectName = L"dtmframe";
  std::wstring userName = L"engineer";
  // FDT user levels: observer, operator, maintenance, planningEngineer, administrator, OEMService.
  std::wstring userLevel = L"planningEngineer";
  std::wstring loginLocation = L"dtmframe";
  std::wstring sessionDescription;
  bool administrator = false;
  bool oemService = false;
};

// A device-type document naming one bus category.
std::wstring DeviceTypeDocument(const std::wstring& protocolId);
// A user-information document.
std::wstring UserInformationDocument(const FrameUser& user);
// An FDT version: major.minor.release.build.
struct FdtVersion {
  int major = 1;
  int minor = 2;
  int release = 0;
  int build = 0;

  friend bool operator==(const FdtVersion&, const FdtVersion&) = default;
  friend auto operator<=>(const FdtVersion&, const FdtVersion&) = default;
};
// The first FDT version whose frames pass their own version to the DTM
// (IDtm2::Environment2).
inline constexpr FdtVersion kFdt121{1, 2, 1, 0};
// "1.2", "1.2.1" or "1.2.1.0" (each number 0 to 32767); nothing for any other text.
std::optional<FdtVersion> ParseFdtVersion(const std::string& text);
// "1.2.1.0".
std::string FormatFdtVersion(const FdtVersion& version);

// A frame-information document naming the frame's FDT version.
std::wstring FrameInformationDocument(const FdtVersion& version = kFdt121);

// The FDT operation phases a frame asks a DTM's function list for.
inline constexpr wchar_t kEngineeringPhase[] = L"engineering";
// An operation-state document (IDtm::GetFunctions) for one operation phase.
std::wstring OperationPhaseDocument(const std::wstring& phase);

// Text escaped for an XML attribute value in single or double quotes.
std::wstring EscapeXmlAttribute(const std::wstring& text);

// Documents coming back from a DTM carry their elements and attributes under
// prefixes of its choice: look them up by local name. Empty node / text when
// there is none.
xml::Node ChildByLocalName(const xml::Node& parent, const wchar_t* localName);
std::wstring AttributeByLocalName(const xml::Node& element, const wchar_t* localName);

}  // namespace frame
