// Requests: their initial fields, the id copies, the synchronous completion
// and the hand-over of asynchronous completions to the owner.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CoreLib/DtmLib/Request.h"
#include "RequestFixtures.h"

namespace {

using DtmLib::DtmReadRequest;
using DtmLib::DtmWriteRequest;
using DtmLib::ReadAsyncRequest;
using DtmLib::Request;
using DtmLib::WriteAsyncRequest;

// The four kinds are checked through the base class, so they must all start with the same fields
// apart from the kind.
TEST(Request, FieldsAfterConstruction) {
  std::vector<std::unique_ptr<Request>> kinds;
  kinds.push_back(std::make_unique<DtmReadRequest>());
  kinds.push_back(std::make_unique<DtmWriteRequest>());
  kinds.push_back(std::make_unique<ReadAsyncRequest>());
  kinds.push_back(std::make_unique<WriteAsyncRequest>());
  // Matched to kinds by index. An asynchronous request has the same kind value as its plain
  // counterpart, so the kind alone does not tell them apart.
  const std::vector<LONG> expectedKind = {Request::kRead, Request::kWrite, Request::kRead, Request::kWrite};
  for (std::size_t i = 0; i < kinds.size(); ++i) {
    const Request& r = *kinds[i];
    SCOPED_TRACE(i);
    // Both ids are empty texts, not null.
    ASSERT_NE(r.GetRequestId(), nullptr);
    ASSERT_NE(r.GetInvokeId(), nullptr);
    EXPECT_EQ(SysStringLen(r.GetRequestId()), 0u);
    EXPECT_EQ(SysStringLen(r.GetInvokeId()), 0u);
    EXPECT_EQ(r.GetPriority(), 2);
    EXPECT_FALSE(r.IsSynchronous());
    EXPECT_EQ(r.GetKind(), expectedKind[i]);
    EXPECT_EQ(r.GetState(), Request::kQueued);
    // Compared as a bit pattern: the literal is unsigned, hence the cast.
    EXPECT_EQ(static_cast<std::uint32_t>(r.GetStatusCode()), 0x80000000u);
    EXPECT_EQ(r.GetOwner(), nullptr);
    EXPECT_EQ(r.GetRequester(), nullptr);
    EXPECT_FALSE(r.IsAsyncMarked());
  }
}

TEST(Request, IdsAreCopiesAndNullStaysNull) {
  DtmReadRequest r;
  std::wstring text = L"{1234}";
  r.SetRequestId(text.c_str());
  r.SetInvokeId(L"ui-7");
  // Changes the source buffer to {X234} after the call; a request that kept the pointer would show
  // the X.
  text[1] = L'X';
  EXPECT_EQ(com::BstrToWString(r.GetRequestId()), L"{1234}");
  EXPECT_EQ(com::BstrToWString(r.GetInvokeId()), L"ui-7");
  // Null and empty text are distinct: setting null makes the getter return null, while setting an
  // empty text gives a non-null string of length 0.
  r.SetRequestId(nullptr);
  EXPECT_EQ(r.GetRequestId(), nullptr);
  r.SetInvokeId(L"");
  ASSERT_NE(r.GetInvokeId(), nullptr);
  EXPECT_EQ(SysStringLen(r.GetInvokeId()), 0u);
}

TEST(Request, SynchronousKindsCompleteByState) {
  DtmReadRequest read;
  read.Items().Add(DtmLib::Item(L"TAG"));
  read.SetState(Request::kTaken);
  read.Complete();
  EXPECT_EQ(read.GetState(), Request::kCompleted);
  // GetItems hands out a copy.
  DtmLib::ItemCollection copy = read.GetItems();
  // Items() reaches the request's own collection, so it must still count 1 after the copy has
  // grown to 2.
  copy.Add(DtmLib::Item(L"OTHER"));
  EXPECT_EQ(read.Items().size(), 1u);

  DtmWriteRequest write;
  // Completed straight from the initial queued state, so completion does not depend on the request
  // having been taken.
  write.Complete();
  EXPECT_EQ(write.GetState(), Request::kCompleted);
}

// An owner like the DTM object: records what it saw and deletes the request.
class RecordingOwner : public DtmLib::RequestCompletionHandler {
 public:
  LONG ReadAsyncCallback(DtmReadRequest* request) override {
    Record(request, L"read");
    return 0;
  }
  LONG WriteAsyncCallback(DtmWriteRequest* request) override {
    Record(request, L"write");
    return 0;
  }
  // Holds values rather than the request pointer, since the request is gone once the callback
  // returns.
  struct Seen {
    std::wstring which;
    std::wstring requestId;
    LONG state;
    DtmLib::StatusCode status;
  };
  std::vector<Seen> seen;

 private:
  void Record(Request* request, const wchar_t* which) {
    // The fields have to be read before the delete below.
    seen.push_back({which, com::BstrToWString(request->GetRequestId()), request->GetState(),
                    request->GetStatusCode()});
    // The handler takes ownership, so any request given this owner must come from new; one on the
    // stack would be destroyed twice.
    delete request;
  }
};

TEST(Request, AsynchronousKindsHandThemselvesToTheOwnerWithoutChangingState) {
  RecordingOwner owner;
  // A raw pointer, because a smart pointer would delete the request again after the owner has. It
  // must not be used after Complete.
  auto* read = new ReadAsyncRequest;
  read->SetOwner(&owner);
  read->SetRequestId(L"r1");
  read->SetState(Request::kTaken);
  read->SetStatusCode(0);
  read->Complete();  // deleted by the owner

  auto* write = new WriteAsyncRequest;
  write->SetOwner(&owner);
  write->SetRequestId(L"w1");
  write->SetState(Request::kTaken);
  // Differs from the read's status of 0, so the checks show that each callback saw its own
  // request's status.
  write->SetStatusCode(DtmLib::Status::kTimeout);
  write->Complete();

  ASSERT_EQ(owner.seen.size(), 2u);
  EXPECT_EQ(owner.seen[0].which, L"read");
  EXPECT_EQ(owner.seen[0].requestId, L"r1");
  // Still kTaken inside the callback: with an owner set, Complete leaves the state as it was,
  // unlike the plain kinds, which move to kCompleted.
  EXPECT_EQ(owner.seen[0].state, Request::kTaken);
  EXPECT_EQ(owner.seen[0].status, 0);
  EXPECT_EQ(owner.seen[1].which, L"write");
  EXPECT_EQ(owner.seen[1].requestId, L"w1");
  EXPECT_EQ(owner.seen[1].state, Request::kTaken);
  EXPECT_EQ(owner.seen[1].status, DtmLib::Status::kTimeout);
}

TEST(Request, AsynchronousRequestWithoutOwnerIsMarkedCompleted) {
  // May live on the stack, since without an owner nobody deletes it and its state can still be
  // read after Complete.
  ReadAsyncRequest read;
  read.Complete();
  EXPECT_EQ(read.GetState(), Request::kCompleted);
  WriteAsyncRequest write;
  write.Complete();
  EXPECT_EQ(write.GetState(), Request::kCompleted);
}

TEST(Request, RequesterIsCountedAndReleasedWithTheRequest) {
  com::ComPtr<requests_test::FakeDataExchange> exchange = com::MakeObject<requests_test::FakeDataExchange>();
  // The baseline is the single reference held by the test's own pointer; the request's share is
  // measured against it.
  ASSERT_EQ(exchange->RefCount(), 1u);
  {
    ReadAsyncRequest r;
    // Adds the request's own reference, taking the count from 1 to 2. Leaving the block destroys
    // the request and must bring it back to 1.
    r.SetRequester(exchange.get());
    EXPECT_EQ(r.GetRequester(), exchange.get());
    EXPECT_EQ(exchange->RefCount(), 2u);
  }
  EXPECT_EQ(exchange->RefCount(), 1u);
}

}  // namespace
