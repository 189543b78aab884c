// The FDT documents the frame gives a DTM: the device type it is created for
// (IDtm::InitNew), the user who works with it (IDtm::Config) and the frame's
// own FDT version (IDtm2::Environment2). Built from the frame's settings;
// attribute values are escaped.
#pragma once

#include <string>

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
// A frame-information document: the frame implements FDT 1.2.1.
std::wstring FrameInformationDocument();

// Text escaped for an XML attribute value in single or double quotes.
std::wstring EscapeXmlAttribute(const std::wstring& text);

}  // namespace frame
