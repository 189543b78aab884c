// A frame-thread fixture for the H1 channel: the test thread is the frame's
// thread; a recording stand-in of the DTM's IFdtCommunicationEvents; requests
// filled from the DTM's templates of the data folder; answers read back and
// validated against the FDT schemas of the data folder.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "frame/channel/H1Channel.h"
#include "frame/sim/Transmitter.h"
#include "platform/com/bstr.h"
#include "platform/win/message.h"
#include "platform/xml/dom.h"
#include "tests/support/DispatchObject.h"

namespace channel_test {

inline std::filesystem::path DataFile(const std::string& name) {
  return std::filesystem::path(DTM_SOURCE_DIR) / "data" / name;
}

// Narrows each wide character to a char on its own, so only ASCII text survives unchanged. That is
// enough for failure messages and for comparing ASCII values.
inline std::string N(const std::wstring& w) { return std::string(w.begin(), w.end()); }

// True while the test is inside a request call of the channel.
inline std::atomic<bool> g_insideRequest{false};

// The four callbacks all end in Record, which appends a Call under the mutex and then runs onCall.
// Tests look at the list through copies, so a later callback cannot change what they hold.
class RecordingEvents : public test_support::DispatchObject<IFdtCommunicationEvents> {
 public:
  struct Call {
    std::string kind;
    std::wstring invokeId;
    std::wstring text;
    DWORD threadId = 0;
    bool insideRequest = false;
  };
  // Runs on the thread that delivers the callback, after the call is already in the list. The
  // mutex does not guard this member, so set it while no callback can arrive.
  std::function<void(const Call&)> onCall;

  // Returns a copy, because a reference would outlive the lock and could dangle once push_back
  // reallocates.
  std::vector<Call> Calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
  }
  std::size_t Count() const {
    std::lock_guard lock(mutex_);
    return calls_.size();
  }

  // An abort has no invoke id. Its communication reference is stored in text, where the other
  // kinds hold their answer document.
  HRESULT OnAbort(BSTR reference) override { return Record("abort", nullptr, reference); }
  HRESULT OnConnectResponse(BSTR id, BSTR text) override { return Record("connect", id, text); }
  HRESULT OnDisconnectResponse(BSTR id, BSTR text) override { return Record("disconnect", id, text); }
  HRESULT OnTransactionResponse(BSTR id, BSTR text) override { return Record("transaction", id, text); }

 private:
  HRESULT Record(const char* kind, BSTR id, BSTR text) {
    // The strings are copied because the BSTRs belong to the caller and may be freed after the
    // callback returns. Thread id and flag are taken here, at delivery, so a test can tell a
    // posted answer from one given inside the request.
    Call call{kind, com::BstrToWString(id), com::BstrToWString(text), GetCurrentThreadId(), g_insideRequest.load()};
    {
      std::lock_guard lock(mutex_);
      calls_.push_back(call);
    }
    // Called outside the lock: std::mutex is not recursive, so a handler that calls Count() or
    // Calls() would deadlock under it. It gets the local call, not the stored element, which a
    // nested callback could move.
    if (onCall) onCall(call);
    return S_OK;
  }
  mutable std::mutex mutex_;
  std::vector<Call> calls_;
};

// A loaded answer with the prefixes c (communication), fms, ff (FF types), fdt.
class Answer {
 public:
  explicit Answer(const std::wstring& text, std::shared_ptr<xml::SchemaCache> schemas) {
    // Schemas and validation have to be set before loadXML, since they act during the parse. A
    // text that is well formed but breaks a schema therefore leaves loaded_ false as well.
    doc_.setSchemas(std::move(schemas));
    doc_.setValidateOnParse(true);
    loaded_ = doc_.loadXML(text);
    doc_.setProperty(L"SelectionNamespaces",
                     L"xmlns:c='x-schema:FdtFFH1CommunicationSchema.xml' xmlns:fms='x-schema:FdtFFFmsSchema.xml' "
                     L"xmlns:ff='x-schema:FdtFFDataTypesSchema.xml' xmlns:fdt='x-schema:FDTDataTypesSchema.xml'");
  }
  bool Valid() const { return loaded_; }
  std::wstring Reason() const { return doc_.parseError().reason; }
  bool Has(const wchar_t* xpath) const { return static_cast<bool>(doc_.selectSingleNode(xpath)); }
  std::wstring At(const wchar_t* xpath) const {
    xml::Node node = doc_.selectSingleNode(xpath);
    // The marker keeps an absent node apart from one that is present with empty text.
    return node ? node.text() : L"<missing>";
  }

 private:
  xml::Document doc_;
  bool loaded_ = false;
};

class ChannelTest : public ::testing::Test {
 protected:
  ChannelTest() {
    std::wstring error;
    auto table = frame::sim::ParameterTable::Load(DataFile("DeviceParameterTable.xml").wstring(), &error);
    // Throws because the fatal ASSERT macros of GoogleTest cannot be used in a constructor.
    if (!table) throw std::runtime_error("table: " + N(error));
    device = std::make_shared<frame::sim::Transmitter>(std::move(*table));
    schemas = std::make_shared<xml::SchemaCache>();
    for (const char* name : {"FdtFFH1CommunicationSchema.xml", "FdtFFFmsSchema.xml", "FdtFFDataTypesSchema.xml",
                             "FDTDataTypesSchema.xml"}) {
      // The key must equal the namespace URI the documents use, for example
      // x-schema:FDTDataTypesSchema.xml.
      const std::wstring ns = L"x-schema:" + std::wstring(name, name + std::char_traits<char>::length(name));
      if (FAILED(schemas->add(ns, (std::filesystem::path(DTM_SOURCE_DIR) / "data" / "schemas" / name).wstring())))
        throw std::runtime_error(std::string("schema ") + name);
    }
    channel = com::MakeObject<frame::channel::H1Channel>(device);
    channel->SetSchemas(schemas);
    events = com::MakeObject<RecordingEvents>();
  }

  // A request from the DTM's template with attributes set by XPath (c, fms, ff, fdt prefixes).
  static std::wstring Request(const std::string& templateName,
                              const std::vector<std::pair<std::wstring, std::wstring>>& attributes,
                              bool withoutSubIndex = false) {
    xml::Document doc;
    doc.setValidateOnParse(false);
    if (!doc.load(DataFile(templateName).wstring())) throw std::runtime_error("template " + templateName);
    doc.setProperty(L"SelectionNamespaces",
                    L"xmlns:c='x-schema:FdtFFH1CommunicationSchema.xml' xmlns:fms='x-schema:FdtFFFmsSchema.xml' "
                    L"xmlns:ff='x-schema:FdtFFDataTypesSchema.xml' xmlns:fdt='x-schema:FDTDataTypesSchema.xml'");
    for (const auto& [xpath, value] : attributes) {
      xml::Node attribute = doc.selectSingleNode(xpath);
      // A path that matches nothing stops the test; otherwise the request would go out with the
      // template's own value.
      if (!attribute) throw std::runtime_error("no node " + N(xpath));
      attribute.setNodeValue(value);
    }
    // Removal comes after the attribute loop: Read and Write also pass a value for
    // SubIndex/@subIndex, and that lookup would throw if the element were already gone.
    if (withoutSubIndex) {
      xml::Node sub = doc.selectSingleNode(L"//ff:SubIndex");
      sub.parentNode().removeChild(sub);
    }
    return doc.xml();
  }
  // Sub-index 0 means the whole object and is expressed by leaving the SubIndex element out; 2
  // keeps the element with subIndex="2".
  static std::wstring Read(const std::wstring& reference, std::uint32_t index, std::uint32_t subIndex) {
    return Request("ReadRequest.xml",
                   {{L"//fms:FmsReadRequest/@ff:communicationReference", reference},
                    {L"//ff:Index/@fdt:index", std::to_wstring(index)},
                    {L"//ff:SubIndex/@subIndex", std::to_wstring(subIndex)}},
                   subIndex == 0);
  }
  // The hex text has two digits per byte in big-endian order: 40200000 is the four-byte float 2.5.
  static std::wstring Write(const std::wstring& reference, std::uint32_t index, std::uint32_t subIndex,
                            const std::wstring& hex) {
    return Request("WriteRequest.xml",
                   {{L"//fms:FmsWriteRequest/@ff:communicationReference", reference},
                    {L"//ff:Index/@fdt:index", std::to_wstring(index)},
                    {L"//ff:SubIndex/@subIndex", std::to_wstring(subIndex)},
                    {L"//fdt:CommunicationData/@byteArray", hex}},
                   subIndex == 0);
  }

  // Returns whether the channel accepted the request, not how it was answered. A refusal still
  // gives S_OK and shows only in the result, so both are checked separately.
  bool Send(const std::wstring& invokeId, const std::wstring& text) {
    VARIANT_BOOL result = VARIANT_FALSE;
    g_insideRequest = true;
    const HRESULT hr = channel->TransactionRequest(com::Bstr(invokeId).get(), com::Bstr(text).get(), &result);
    g_insideRequest = false;
    EXPECT_EQ(hr, S_OK);
    return result == VARIANT_TRUE;
  }
  // Pumps the frame thread's queue until `count` calls arrived (or nothing more comes).
  void PumpUntil(std::size_t count) {
    // The count is the total since the fixture was built, not an increment. The wait is bounded at
    // 200 turns with about 1 ms of sleep each and gives up silently, so callers check what
    // arrived. If the count is already reached, nothing is pumped.
    for (int i = 0; i < 200 && events->Count() < count; ++i) {
      platform::win::PumpPendingMessages();
      if (events->Count() < count) Sleep(1);
    }
  }
  // Needs at least one recorded call, as back() on an empty vector is undefined.
  RecordingEvents::Call Last() { return events->Calls().back(); }
  Answer Parse(const RecordingEvents::Call& call) { return Answer(call.text, schemas); }
  // The item must exist in the device's table, since the lookup is dereferenced unchecked.
  std::uint32_t Index(const wchar_t* item) { return device->Table().Item(item)->index; }

  // Connect, SM identify and FMS initiate; returns the FMS communication reference.
  std::wstring Connect() {
    VARIANT_BOOL result = VARIANT_FALSE;
    const std::wstring connectText = Request("ConnectRequest.xml", {});
    g_insideRequest = true;
    EXPECT_EQ(channel->ConnectRequest(events.get(), com::Bstr(L"c1").get(), com::Bstr(L"FF").get(),
                                      com::Bstr(connectText).get(), &result),
              S_OK);
    g_insideRequest = false;
    EXPECT_EQ(result, VARIANT_TRUE);
    // Relative to the calls so far, so that connecting again in the same test works: a fresh
    // fixture waits for 1, 2 and 3, a later connect for the next three. Counting after the request
    // relies on the answer being posted rather than given inside it.
    std::size_t expected = events->Count() + 1;
    PumpUntil(expected);
    // Identify and initiate both carry this reference, so the connect answer must have arrived
    // before either is built.
    const std::wstring connectRef = Parse(Last()).At(L"//c:ConnectResponse/@ff:communicationReference");
    EXPECT_TRUE(Send(L"id1", Request("FFH1SmIdentifyRequest.xml",
                                     {{L"//c:SmIdentifyRequest/@ff:communicationReference", connectRef}})));
    PumpUntil(++expected);
    EXPECT_TRUE(Send(L"init1", Request("FmsInitiateRequest.xml",
                                       {{L"//fms:FmsInitiateRequest/@ff:communicationReference", connectRef},
                                        {L"//ff:VfdTag/@vfdTag", L"FB VFD"}})));
    PumpUntil(++expected);
    return Parse(Last()).At(L"//fms:FmsInitiateResponse/@ff:communicationReference");
  }

  // Shared with the channel: values, faults and bus timing that a test sets here take effect in
  // the channel's later answers.
  std::shared_ptr<frame::sim::Transmitter> device;
  std::shared_ptr<xml::SchemaCache> schemas;
  com::ComPtr<frame::channel::H1Channel> channel;
  com::ComPtr<RecordingEvents> events;
};

}  // namespace channel_test
