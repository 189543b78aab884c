// The frame's own reading and writing of the FDT FF H1 communication
// documents: the requests a DTM sends (connect, SM identify, FMS initiate,
// FMS read and write, disconnect) and the answers the frame returns. Written
// on the DOM directly, independent of the DTM's document objects, so that
// each side checks the other.
//
// Requests are read by namespace, whatever prefixes the sender chose.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "frame/sim/FfEncoding.h"
#include "frame/sim/FmsError.h"
#include "platform/xml/dom.h"

namespace frame::channel {

inline constexpr wchar_t kCommunicationNamespace[] = L"x-schema:FdtFFH1CommunicationSchema.xml";
inline constexpr wchar_t kFmsNamespace[] = L"x-schema:FdtFFFmsSchema.xml";
inline constexpr wchar_t kFfTypesNamespace[] = L"x-schema:FdtFFDataTypesSchema.xml";
inline constexpr wchar_t kFdtTypesNamespace[] = L"x-schema:FDTDataTypesSchema.xml";

enum class RequestKind { Unknown, Connect, Disconnect, SmIdentify, FmsInitiate, FmsRead, FmsWrite };

struct H1Request {
  RequestKind kind = RequestKind::Unknown;
  std::wstring communicationReference;
  int nodeId = 0;                 // SM identify, FMS initiate
  std::wstring vfdTag;            // FMS initiate
  std::wstring tag;               // FMS initiate (the device tag the DTM expects)
  std::uint32_t index = 0;        // read, write
  std::uint32_t subIndex = 0;     // read, write (0 when the request has no sub-index)
  frame::sim::Bytes data;         // write
  std::wstring problem;           // why the request is unusable; empty when it is fine
};

// Reads a request text. `schemas` (may be null) validates the document on load.
// kind Unknown with `problem` set when the text does not load or names no known service;
// a known kind with `problem` set when a field it needs is missing or malformed.
H1Request ParseRequest(std::wstring_view text, const std::shared_ptr<xml::SchemaCache>& schemas = nullptr);

// Answers.
std::wstring BuildConnectResponse(std::wstring_view communicationReference);
std::wstring BuildDisconnectResponse(std::wstring_view communicationReference);
std::wstring BuildSmIdentifyResponse(std::wstring_view communicationReference, std::wstring_view pdTag,
                                     std::wstring_view deviceId);
std::wstring BuildFmsInitiateResponse(std::wstring_view communicationReference);
std::wstring BuildFmsReadResponse(std::wstring_view communicationReference, const frame::sim::Bytes& data);
std::wstring BuildFmsWriteResponse(std::wstring_view communicationReference);
std::wstring BuildFmsServiceError(std::wstring_view communicationReference, const frame::sim::FmsError& error);
// A communication error (connect, SM identify and FMS initiate failures).
std::wstring BuildCommunicationError(std::wstring_view communicationReference, std::wstring_view description);

}  // namespace frame::channel
