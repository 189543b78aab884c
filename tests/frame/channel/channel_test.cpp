#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/win/clock.h"
#include "tests/frame/channel/ChannelFixture.h"

using namespace channel_test;
using namespace std::chrono_literals;

namespace {

TEST_F(ChannelTest, ConnectsIdentifiesInitiatesReadsAndWritesWithSchemaValidAnswers) {
  device->SetPdTag(L"TT-101");
  const std::wstring fmsRef = Connect();
  const auto calls = events->Calls();
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].kind, "connect");
  EXPECT_EQ(calls[0].invokeId, L"c1");
  const Answer identify = Parse(calls[1]);
  ASSERT_TRUE(identify.Valid()) << N(identify.Reason());
  EXPECT_EQ(identify.At(L"//c:SmIdentifyResponseEntry/@fdt:tag"), L"TT-101");
  EXPECT_EQ(identify.At(L"//c:SmIdentifyResponseEntry/@ff:devID"), device->Table().Identity().deviceId);
  EXPECT_FALSE(fmsRef.empty());
  EXPECT_EQ(channel->CommunicationReference(), fmsRef);

  // Read a whole object and a member; the bytes travel as hexadecimal text.
  ASSERT_TRUE(Send(L"r1", Read(fmsRef, Index(L"rb_manufac_id"), 0)));
  ASSERT_TRUE(Send(L"r2", Read(fmsRef, Index(L"tb1_mode_blk_actual"), 2)));
  PumpUntil(5);
  const auto reads = events->Calls();
  for (std::size_t i = 3; i < 5; ++i) ASSERT_TRUE(Parse(reads[i]).Valid()) << N(Parse(reads[i]).Reason());
  EXPECT_EQ(Parse(reads[3]).At(L"//fms:FmsReadResponse/fdt:CommunicationData/@byteArray"), L"0000117e");
  EXPECT_EQ(Parse(reads[3]).At(L"//fms:FmsReadResponse/@ff:communicationReference"), fmsRef);
  EXPECT_EQ(Parse(reads[4]).At(L"//fdt:CommunicationData/@byteArray"), L"08");

  // A write: the standard answer, the new value, the block's ST_REV incremented.
  ASSERT_TRUE(Send(L"w1", Write(fmsRef, Index(L"tb1_primary_value_damping1"), 0, L"40200000")));
  PumpUntil(6);
  const Answer written = Parse(Last());
  ASSERT_TRUE(written.Valid()) << N(written.Reason());
  EXPECT_TRUE(written.Has(L"//fms:FmsStandardResponse"));
  EXPECT_FALSE(written.Has(L"//fms:ErrorInfo"));
  EXPECT_EQ(device->ItemNumber(L"tb1_primary_value_damping1"), 2.5);
  EXPECT_EQ(device->ItemNumber(L"tb1_st_rev"), 1);

  // A refused write carries its FMS error class and code.
  ASSERT_TRUE(Send(L"w2", Write(fmsRef, Index(L"rb_manufac_id"), 0, L"00000001")));
  PumpUntil(7);
  const Answer refused = Parse(Last());
  ASSERT_TRUE(refused.Valid()) << N(refused.Reason());
  EXPECT_EQ(refused.At(L"//fms:FmsServiceError/@ff:communicationReference"), fmsRef);
  EXPECT_EQ(refused.At(L"//fms:ErrorInfo/@errorClass"), L"6");
  EXPECT_EQ(refused.At(L"//fms:ErrorInfo/@errorCode"), L"3");
  EXPECT_FALSE(refused.Has(L"//fms:FmsStandardResponse"));

  // Disconnect: answered, the channel refuses transactions afterwards.
  VARIANT_BOOL result = VARIANT_FALSE;
  ASSERT_EQ(channel->DisconnectRequest(com::Bstr(L"d1").get(),
                                       com::Bstr(Request("DisconnectRequest.xml", {})).get(), &result),
            S_OK);
  EXPECT_EQ(result, VARIANT_TRUE);
  PumpUntil(8);
  EXPECT_EQ(Last().kind, "disconnect");
  EXPECT_EQ(Last().invokeId, L"d1");
  EXPECT_TRUE(Parse(Last()).Valid());
  EXPECT_FALSE(channel->IsConnected());
  EXPECT_FALSE(Send(L"r3", Read(fmsRef, Index(L"rb_manufac_id"), 0)));

  const auto counters = device->GetCounters();
  EXPECT_EQ(counters.identifies, 1);
  EXPECT_EQ(counters.initiates, 1);
  EXPECT_EQ(counters.reads, 2);
  EXPECT_EQ(counters.writes, 2);
  EXPECT_EQ(counters.failedServices, 1);
}

TEST_F(ChannelTest, AnswersArePostedOnePerRequestWithTheEchoedInvokeId) {
  const std::wstring fmsRef = Connect();
  const std::size_t before = events->Count();
  // A request sent from inside an answer (as the DTM sends its FMS initiate from the
  // identify answer) is answered later as well.
  bool chained = false;
  events->onCall = [&](const RecordingEvents::Call& call) {
    if (call.invokeId == L"t2" && !chained) {
      chained = true;
      EXPECT_TRUE(Send(L"t-chained", Read(fmsRef, Index(L"rb_dev_type"), 0)));
      EXPECT_EQ(events->Count(), before + 2);  // not answered inside the request
    }
  };
  const std::vector<std::wstring> ids = {L"t1", L"t2", L"t3", L"t4", L"t5"};
  ASSERT_TRUE(Send(ids[0], Read(fmsRef, Index(L"rb_dev_rev"), 0)));
  ASSERT_TRUE(Send(ids[1], Read(fmsRef, 3, 0)));  // no such object: still one answer
  ASSERT_TRUE(Send(ids[2], Write(fmsRef, Index(L"rb_write_lock"), 0, L"0102")));  // wrong length
  ASSERT_TRUE(Send(ids[3], L"<not-a-request/>"));
  ASSERT_TRUE(Send(ids[4], Read(fmsRef, Index(L"rb_manufac_id"), 0)));
  EXPECT_EQ(events->Count(), before);  // nothing answered inside TransactionRequest
  PumpUntil(before + 6);
  platform::win::PumpPendingMessages();
  const auto calls = events->Calls();
  ASSERT_EQ(calls.size(), before + 6);
  std::vector<std::wstring> answered;
  for (std::size_t i = before; i < calls.size(); ++i) {
    answered.push_back(calls[i].invokeId);
    EXPECT_EQ(calls[i].kind, "transaction");
    EXPECT_FALSE(calls[i].insideRequest);
    EXPECT_EQ(calls[i].threadId, channel->FrameThreadId());
    EXPECT_TRUE(Parse(calls[i]).Valid()) << N(Parse(calls[i]).Reason());
  }
  EXPECT_EQ(answered, (std::vector<std::wstring>{L"t1", L"t2", L"t3", L"t4", L"t5", L"t-chained"}));
  EXPECT_EQ(Parse(calls[before + 1]).At(L"//fms:ErrorInfo/@errorCode"), L"7");
  EXPECT_EQ(Parse(calls[before + 2]).At(L"//fms:ErrorInfo/@errorCode"), L"8");
  EXPECT_TRUE(Parse(calls[before + 3]).Has(L"//fdt:CommunicationError"));
  const auto counters = channel->GetCounters();
  EXPECT_EQ(counters.accepted, counters.answered);
}

TEST_F(ChannelTest, RefusesWhatItCannotAnswer) {
  VARIANT_BOOL result = VARIANT_TRUE;
  EXPECT_FALSE(Send(L"early", Read(L"H1-1.VFD-1", 400, 0)));  // no connection yet
  EXPECT_EQ(channel->TransactionRequest(com::Bstr(L"x").get(), com::Bstr(L"<x/>").get(), nullptr), E_POINTER);
  EXPECT_EQ(channel->ConnectRequest(nullptr, com::Bstr(L"c").get(), nullptr, com::Bstr(L"<x/>").get(), &result),
            S_OK);
  EXPECT_EQ(result, VARIANT_FALSE);
  platform::win::PumpPendingMessages();
  EXPECT_EQ(events->Count(), 0u);
  EXPECT_EQ(channel->GetCounters().refused, 2);

  // A connect request that is not one is answered with a communication error.
  ASSERT_EQ(channel->ConnectRequest(events.get(), com::Bstr(L"c2").get(), nullptr,
                                    com::Bstr(Request("DisconnectRequest.xml", {})).get(), &result),
            S_OK);
  PumpUntil(1);
  EXPECT_TRUE(Parse(Last()).Has(L"//fdt:CommunicationError"));
  EXPECT_FALSE(channel->IsConnected());
}

TEST_F(ChannelTest, RequestsOfAnotherConnectionOrNodeAreRefusedByTheDevice) {
  const std::wstring fmsRef = Connect();
  const std::size_t before = events->Count();
  ASSERT_TRUE(Send(L"a", Read(L"someone else", Index(L"rb_manufac_id"), 0)));
  ASSERT_TRUE(Send(L"b", Request("FFH1SmIdentifyRequest.xml",
                                 {{L"//c:SmIdentifyRequest/@ff:communicationReference", fmsRef},
                                  {L"//ff:DataLinkAddress/@nodeId", std::to_wstring(device->NodeAddress() + 1)}})));
  ASSERT_TRUE(Send(L"c", Request("FmsInitiateRequest.xml",
                                 {{L"//fms:FmsInitiateRequest/@ff:communicationReference", L"stale"}})));
  PumpUntil(before + 3);
  const auto calls = events->Calls();
  ASSERT_EQ(calls.size(), before + 3);
  EXPECT_EQ(Parse(calls[before]).At(L"//fms:ErrorInfo/@errorClass"), L"2");
  EXPECT_EQ(Parse(calls[before]).At(L"//fms:ErrorInfo/@errorCode"), L"1");
  EXPECT_TRUE(Parse(calls[before + 1]).Has(L"//fdt:CommunicationError"));
  EXPECT_FALSE(Parse(calls[before + 1]).Has(L"//c:SmIdentifyResponseEntry"));
  EXPECT_TRUE(Parse(calls[before + 2]).Has(L"//fdt:CommunicationError"));
  EXPECT_FALSE(Parse(calls[before + 2]).Has(L"//fms:FmsInitiateResponse"));
}

TEST_F(ChannelTest, InjectedFaultsShapeTheAnswers) {
  const std::wstring fmsRef = Connect();
  std::size_t expected = events->Count();
  const std::uint32_t manufacturer = Index(L"rb_manufac_id");

  // No answer: accepted, never answered; the next request is answered normally.
  device->Bus().DropNextAnswers(1);
  ASSERT_TRUE(Send(L"lost", Read(fmsRef, manufacturer, 0)));
  ASSERT_TRUE(Send(L"next", Read(fmsRef, manufacturer, 0)));
  PumpUntil(++expected);
  platform::win::PumpPendingMessages();
  EXPECT_EQ(events->Count(), expected);
  EXPECT_EQ(Last().invokeId, L"next");

  // An error class and code for an index, and data cut short.
  device->InjectError(manufacturer, frame::sim::FmsError{6, 2, L"hardware fault"}, 1);
  ASSERT_TRUE(Send(L"err", Read(fmsRef, manufacturer, 0)));
  PumpUntil(++expected);
  EXPECT_EQ(Parse(Last()).At(L"//fms:ErrorInfo/@errorClass"), L"6");
  EXPECT_EQ(Parse(Last()).At(L"//fms:ErrorInfo/@errorCode"), L"2");
  EXPECT_EQ(Parse(Last()).At(L"//fms:ErrorInfo/@additionalDescription"), L"hardware fault");
  device->InjectTruncatedData(manufacturer, 1, 1);
  ASSERT_TRUE(Send(L"short", Read(fmsRef, manufacturer, 0)));
  PumpUntil(++expected);
  EXPECT_EQ(Parse(Last()).At(L"//fdt:CommunicationData/@byteArray"), L"00");

  // Bus latency and a late answer, on the clock: nothing before it is due.
  device->Bus().SetLatency(200ms);
  device->Bus().DelayNextAnswers(5s, 1);
  ASSERT_TRUE(Send(L"late", Read(fmsRef, manufacturer, 0)));
  ASSERT_TRUE(Send(L"timely", Read(fmsRef, manufacturer, 0)));
  platform::win::PumpPendingMessages();
  EXPECT_EQ(events->Count(), expected);
  platform::Clock::Advance(250ms);
  PumpUntil(expected + 1);
  EXPECT_EQ(events->Count(), expected + 1);
  EXPECT_EQ(Last().invokeId, L"timely");
  platform::Clock::Advance(5s);
  PumpUntil(expected + 2);
  EXPECT_EQ(Last().invokeId, L"late");
  expected += 2;
  device->Bus().SetLatency(0ms);

  // A lost connection: the frame aborts it, answers nothing more, refuses until a new connect.
  device->Bus().LoseConnectionAtNextTransaction();
  ASSERT_TRUE(Send(L"breaks", Read(fmsRef, manufacturer, 0)));
  PumpUntil(++expected);
  EXPECT_EQ(Last().kind, "abort");
  EXPECT_EQ(Last().text, fmsRef);
  EXPECT_FALSE(channel->IsConnected());
  EXPECT_FALSE(Send(L"after", Read(fmsRef, manufacturer, 0)));
  const std::wstring again = Connect();
  EXPECT_NE(again, fmsRef);
  ASSERT_TRUE(Send(L"back", Read(again, manufacturer, 0)));
  PumpUntil(expected + 4);
  EXPECT_EQ(Last().invokeId, L"back");
  EXPECT_EQ(Parse(Last()).At(L"//fdt:CommunicationData/@byteArray"), L"0000117e");
  EXPECT_EQ(channel->GetCounters().dropped, 2);
  EXPECT_EQ(channel->GetCounters().aborts, 1);
}

// Answers come at the latency asked for, also below the 10 ms minimum of a
// window timer. The clock runs at a hundredth of real time here, so the
// clock time at which the answer arrives shows its due time and not how busy
// the machine is: 2 ms of latency are 200 ms of real time, and a 10 ms timer
// tick would deliver at 10 ms of clock time at the earliest. The bus takes
// no time of its own here, so that the latency alone is seen.
TEST_F(ChannelTest, AnswersComeAtALatencyBelowTheWindowTimerMinimum) {
  const std::wstring fmsRef = Connect();
  const std::uint32_t manufacturer = Index(L"rb_manufac_id");
  device->Bus().SetTransactionTime(0ms);
  for (const auto latency : {1ms, 2ms, 5ms}) {
    SCOPED_TRACE(latency.count());
    const platform::ScopedClockRate slow(0.01);
    device->Bus().SetLatency(latency);
    const std::size_t before = events->Count();
    const platform::Clock::Duration sent = platform::Clock::Now();
    ASSERT_TRUE(Send(L"fast", Read(fmsRef, manufacturer, 0)));
    const auto giveUp = std::chrono::steady_clock::now() + 30s;
    while (events->Count() == before && std::chrono::steady_clock::now() < giveUp) {
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
      platform::win::PumpPendingMessages();
    }
    const platform::Clock::Duration answered = platform::Clock::Now();
    ASSERT_EQ(events->Count(), before + 1);
    EXPECT_EQ(Last().invokeId, L"fast");
    EXPECT_GE(answered - sent, latency);
    EXPECT_LT(answered - sent, latency + 2ms);
  }
  device->Bus().SetLatency(0ms);
}

// Every transaction takes an H1 bus's time on the clock: N transactions move
// it on by N times the transaction time, at once, with the answers ready at
// the next turn of the message loop (nobody waits for a bus that is
// simulated). The clock all but stands still here, so what moves it is the
// bus and not the machine's pace. A request the channel refuses never
// reached the bus and takes no time; connect and disconnect requests are the
// frame's own and take none either.
// Clock time in milliseconds.
double Ms(platform::Clock::Duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

TEST_F(ChannelTest, EachTransactionMovesTheClockOnByTheBusTime) {
  const platform::ScopedClockRate almostStopped(1e-9);
  EXPECT_EQ(device->Bus().TransactionTime(), frame::sim::BusConditions::kH1TransactionTime);
  EXPECT_EQ(frame::sim::BusConditions::kH1TransactionTime, 20ms);
  const platform::Clock::Duration beforeConnect = platform::Clock::Now();
  const std::wstring fmsRef = Connect();
  // The SM identify and the FMS initiate are transactions; the connect request is not.
  EXPECT_NEAR(Ms(platform::Clock::Now() - beforeConnect), 40.0, 0.5);
  const std::uint32_t manufacturer = Index(L"rb_manufac_id");
  const std::uint32_t damping = Index(L"tb1_primary_value_damping1");
  for (const int n : {1, 7, 60}) {
    SCOPED_TRACE(n);
    const std::size_t answered = events->Count();
    const platform::Clock::Duration start = platform::Clock::Now();
    for (int i = 0; i < n; ++i) {
      ASSERT_TRUE(i % 2 == 0 ? Send(L"r", Read(fmsRef, manufacturer, 0))
                             : Send(L"w", Write(fmsRef, damping, 0, L"40200000")));
      EXPECT_NEAR(Ms(platform::Clock::Now() - start), 20.0 * (i + 1),
                  0.5);
    }
    PumpUntil(answered + n);
    EXPECT_EQ(events->Count(), answered + n);
    // Delivering the answers took no further bus time.
    EXPECT_NEAR(Ms(platform::Clock::Now() - start), 20.0 * n, 0.5);
  }

  // Another transaction time: the bus takes that.
  device->Bus().SetTransactionTime(35ms);
  platform::Clock::Duration start = platform::Clock::Now();
  ASSERT_TRUE(Send(L"slower", Read(fmsRef, manufacturer, 0)));
  EXPECT_NEAR(Ms(platform::Clock::Now() - start), 35.0, 0.5);
  device->Bus().SetTransactionTime(frame::sim::BusConditions::kH1TransactionTime);

  // Disconnected: the disconnect and the refused request take no bus time.
  start = platform::Clock::Now();
  VARIANT_BOOL result = VARIANT_FALSE;
  ASSERT_EQ(channel->DisconnectRequest(com::Bstr(L"d").get(), com::Bstr(Request("DisconnectRequest.xml", {})).get(),
                                       &result),
            S_OK);
  PumpUntil(events->Count() + 1);
  EXPECT_FALSE(Send(L"refused", Read(fmsRef, manufacturer, 0)));
  EXPECT_LT(platform::Clock::Now() - start, 1ms);
}

// The latency is the part of a transaction's time that the frame waits for
// as the clock runs; the bus moves the clock over the rest at once, and a
// latency longer than the transaction time makes the transaction that long.
// Clock at a hundredth of real time, as above.
TEST_F(ChannelTest, TheLatencyIsThePartOfTheBusTimeThatIsWaitedFor) {
  const std::wstring fmsRef = Connect();
  const std::uint32_t manufacturer = Index(L"rb_manufac_id");
  struct Case {
    std::chrono::milliseconds time, latency;
    std::chrono::milliseconds atOnce;    // the clock moved on inside the request
    std::chrono::milliseconds answered;  // from the request to its answer
  };
  const Case cases[] = {
      {4ms, 1ms, 3ms, 4ms},  // three of four milliseconds moved over, one waited for
      {4ms, 4ms, 0ms, 4ms},  // all of it waited for
      {4ms, 6ms, 0ms, 6ms},  // the latency is longer: the transaction takes it
      {4ms, 0ms, 4ms, 4ms},  // none waited for
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.time.count()) + " ms bus, " + std::to_string(c.latency.count()) + " ms latency");
    const platform::ScopedClockRate slow(0.01);
    device->Bus().SetTransactionTime(c.time);
    device->Bus().SetLatency(c.latency);
    const std::size_t before = events->Count();
    const platform::Clock::Duration sent = platform::Clock::Now();
    ASSERT_TRUE(Send(L"timed", Read(fmsRef, manufacturer, 0)));
    const platform::Clock::Duration returned = platform::Clock::Now();
    EXPECT_GE(returned - sent, c.atOnce);
    EXPECT_LT(returned - sent, c.atOnce + 1ms);
    const auto giveUp = std::chrono::steady_clock::now() + 30s;
    while (events->Count() == before && std::chrono::steady_clock::now() < giveUp) {
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
      platform::win::PumpPendingMessages();
    }
    ASSERT_EQ(events->Count(), before + 1);
    const platform::Clock::Duration answered = platform::Clock::Now();
    EXPECT_GE(answered - sent, c.answered);
    EXPECT_LT(answered - sent, c.answered + 2ms);
  }
  device->Bus().SetLatency(0ms);
  device->Bus().SetTransactionTime(frame::sim::BusConditions::kH1TransactionTime);
}

TEST_F(ChannelTest, RequestsFromAnotherThreadAreAnsweredOnTheFrameThread) {
  const std::wstring fmsRef = Connect();
  const std::size_t before = events->Count();
  std::thread worker([&] {
    for (int i = 0; i < 20; ++i) {
      VARIANT_BOOL result = VARIANT_FALSE;
      channel->TransactionRequest(com::Bstr(L"w" + std::to_wstring(i)).get(),
                                  com::Bstr(Read(fmsRef, Index(L"tb1_primary_value_1_value"), 2)).get(), &result);
      EXPECT_EQ(result, VARIANT_TRUE);
    }
  });
  worker.join();
  PumpUntil(before + 20);
  const auto calls = events->Calls();
  ASSERT_EQ(calls.size(), before + 20);
  for (std::size_t i = before; i < calls.size(); ++i) {
    EXPECT_EQ(calls[i].threadId, channel->FrameThreadId());
    EXPECT_EQ(calls[i].invokeId, L"w" + std::to_wstring(i - before));
  }
}

// A request the channel read before is not read again, but its answer is
// still the device's value at the time, and a change of the schemas reads
// every request anew: one that the new schemas refuse is refused.
TEST_F(ChannelTest, ARequestSentAgainIsAnsweredFromTheDeviceAsItIsNow) {
  const std::wstring fmsRef = Connect();
  const std::wstring damping = Read(fmsRef, Index(L"tb1_primary_value_damping1"), 0);
  std::size_t expected = events->Count();
  for (const wchar_t* value : {L"2.5", L"4"}) {
    SCOPED_TRACE(N(value));
    ASSERT_TRUE(device->SetItem(L"tb1_primary_value_damping1", value));
    ASSERT_TRUE(Send(L"again", damping));
    PumpUntil(++expected);
    EXPECT_EQ(Parse(Last()).At(L"//fdt:CommunicationData/@byteArray"),
              std::wstring(value) == L"2.5" ? L"40200000" : L"40800000");
  }

  // Not valid against the schemas: an attribute the read request does not have.
  std::wstring stray = damping;
  const std::size_t at = stray.find(L"<fms:FmsReadRequest ");
  ASSERT_NE(at, std::wstring::npos);
  stray.insert(at + 20, L"unknownAttribute=\"1\" ");
  channel->SetSchemas(nullptr);
  ASSERT_TRUE(Send(L"unchecked", stray));
  PumpUntil(++expected);
  EXPECT_EQ(Parse(Last()).At(L"//fdt:CommunicationData/@byteArray"), L"40800000");
  channel->SetSchemas(schemas);
  ASSERT_TRUE(Send(L"checked", stray));
  PumpUntil(++expected);
  EXPECT_EQ(Last().invokeId, L"checked");
  EXPECT_TRUE(Parse(Last()).Has(L"//fdt:CommunicationError"));
}

// The channel keeps the readings of the request texts used most recently: a
// full list gives up the one used least recently, not all of them at once.
TEST_F(ChannelTest, AFullListOfKeptRequestsGivesUpTheLeastRecentlyUsedOne) {
  Connect();
  // Texts that differ in their communication reference only (the device
  // refuses them; they are read all the same).
  const std::wstring model = Read(L"R000", Index(L"tb1_primary_value_damping1"), 0);
  const std::size_t at = model.find(L"R000");
  ASSERT_NE(at, std::wstring::npos);
  auto text = [&](std::size_t i) { return std::wstring(model).replace(at, 4, L"R" + std::to_wstring(1000 + i)); };
  const int before = channel->GetCounters().requestsRead;
  auto readSince = [&] { return channel->GetCounters().requestsRead - before; };
  const std::size_t kept = frame::channel::H1Channel::kKeptRequests;

  for (std::size_t i = 0; i < kept; ++i) ASSERT_TRUE(Send(L"fill", text(i)));
  EXPECT_EQ(readSince(), static_cast<int>(kept));
  ASSERT_TRUE(Send(L"again", text(0)));  // kept, and now the most recently used
  EXPECT_EQ(readSince(), static_cast<int>(kept));
  ASSERT_TRUE(Send(L"new", text(kept)));  // takes the place of text(1)
  EXPECT_EQ(readSince(), static_cast<int>(kept) + 1);
  for (std::size_t i : {std::size_t{0}, std::size_t{2}, kept - 1, kept}) {
    SCOPED_TRACE(i);
    ASSERT_TRUE(Send(L"kept", text(i)));
    EXPECT_EQ(readSince(), static_cast<int>(kept) + 1);
  }
  ASSERT_TRUE(Send(L"dropped", text(1)));
  EXPECT_EQ(readSince(), static_cast<int>(kept) + 2);
  PumpUntil(events->Count() + kept + 7);
}

}  // namespace
