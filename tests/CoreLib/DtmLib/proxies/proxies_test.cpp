// Interface-table proxies of the frame's FDT interfaces and of the DTM
// object's in-house interfaces: a worker's calls run on the owner's thread,
// arguments and results pass both ways, and a proxy queried for another
// interface of the object hands out that interface's proxy.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "CoreLib/DtmLib/Proxies/GenericDtmProxies.h"
#include "platform/com/apartment.h"
#include "platform/com/bstr.h"
#include "platform/com/git.h"
#include "platform/fdt/FdtProxies.h"
#include "platform/win/sync.h"
#include "tests/support/FrameThread.h"
#include "tests/support/FakeFdtContainer.h"
#include "tests/support/FakeGenericDtm.h"

namespace {

// Runs `body` on a worker thread with an apartment of its own and waits for it.
void OnWorker(const std::function<void()>& body) {
  // The apartment lives on the worker's stack around `body`, so interface pointers declared inside
  // `body` are released before it closes. Capturing by reference works because this function
  // doesn't return until the thread has ended. An ASSERT inside `body` leaves just the body.
  platform::win::UniqueHandle worker(platform::win::StartThread([&]() -> DWORD {
    com::ScopedCoInit com;
    body();
    return 0;
  }));
  // This wait dispatches no messages, so the calling thread can't serve calls meanwhile. The
  // object under test must belong to a third thread, the FrameThread; if it belonged to the
  // caller, the worker's call and this wait would block each other.
  WaitForSingleObject(worker.get(), INFINITE);
}

// The frame's communication channel and events, each call recording its thread.
class FrameObject : public com::ComObject<IFdtCommunication, IDtmEvents> {
 public:
  // Set by the call on the frame's thread and read by the worker after that call has returned. The
  // calls are synchronous, so the two accesses don't overlap and need no lock. The worker reads it
  // through the raw object, not through the proxy.
  DWORD lastThread = 0;
  std::wstring lastText;

  HRESULT GetTypeInfoCount(UINT* count) override {
    *count = 0;
    lastThread = GetCurrentThreadId();
    return S_OK;
  }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT GetIDsOfNames(REFIID, const wchar_t**, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override { return E_NOTIMPL; }

  HRESULT ConnectRequest(IFdtCommunicationEvents*, BSTR, BSTR, BSTR, VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT TransactionRequest(BSTR invokeId, BSTR request, VARIANT_BOOL* result) override {
    lastThread = GetCurrentThreadId();
    // Joining both arguments with a bar shows a swap or a loss: the test expects "id-1|<read/>" in
    // that order.
    lastText = com::BstrToWString(invokeId) + L"|" + com::BstrToWString(request);
    *result = VARIANT_TRUE;
    return S_OK;
  }
  HRESULT DisconnectRequest(BSTR, BSTR, VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT AbortRequest(BSTR) override { return E_NOTIMPL; }
  HRESULT GetSupportedProtocols(BSTR* protocols) override {
    lastThread = GetCurrentThreadId();
    *protocols = com::AllocBstr(L"FF H1");
    return S_OK;
  }

  HRESULT OnParameterChanged(BSTR, BSTR) override { return E_NOTIMPL; }
  HRESULT OnErrorMessage(BSTR systemTag, BSTR message) override {
    lastThread = GetCurrentThreadId();
    lastText = com::BstrToWString(systemTag) + L"|" + com::BstrToWString(message);
    return S_OK;
  }
  HRESULT OnProgress(BSTR, BSTR, SHORT, VARIANT_BOOL) override { return E_NOTIMPL; }
  HRESULT OnUploadFinished(BSTR, VARIANT_BOOL) override { return E_NOTIMPL; }
  HRESULT OnDownloadFinished(BSTR, VARIANT_BOOL) override { return E_NOTIMPL; }
  // A failure code unlike the E_NOTIMPL of the neighbouring methods, so the test can tell that
  // this very value travelled back through the proxy.
  HRESULT OnFunctionChanged(BSTR) override { return MakeHresult(0x80041234u); }
  HRESULT OnOnlineStateChanged(BSTR, VARIANT_BOOL) override { return E_NOTIMPL; }
  HRESULT OnApplicationClosed(BSTR) override { return E_NOTIMPL; }
  HRESULT OnInvokedFunctionFinished(BSTR, VARIANT_BOOL) override { return E_NOTIMPL; }
  HRESULT OnPreparedToRelease(BSTR) override { return E_NOTIMPL; }
  HRESULT OnPreparedToReleaseCommunication(BSTR) override { return E_NOTIMPL; }
};

TEST(FdtProxies, FrameInterfacesCalledFromAWorkerRunOnTheFrameThread) {
  ASSERT_TRUE(fdt::FrameProxiesRegistered());
  test_support::FrameThread frame;
  auto git = com::GetGlobalInterfaceTable();
  com::ComPtr<FrameObject> object;
  DWORD cookie = 0;
  // Creating and registering the object on the frame's thread makes that thread its owner. The
  // cookie is what the worker uses to get an interface pointer valid in its own apartment.
  frame.Run([&] {
    object = com::MakeObject<FrameObject>();
    EXPECT_EQ(git->RegisterInterfaceInGlobal(static_cast<IFdtCommunication*>(object.get()),
                                             uuidof<IFdtCommunication>(), &cookie),
              S_OK);
  });

  DWORD transactionThread = 0, eventThread = 0, dispatchThread = 0;
  std::wstring transactionText, eventText, protocols;
  VARIANT_BOOL accepted = VARIANT_FALSE;
  HRESULT functionChanged = S_OK;
  OnWorker([&] {
    com::ComPtr<IFdtCommunication> comm;
    ASSERT_EQ(git->GetInterfaceFromGlobal(cookie, uuidof<IFdtCommunication>(), comm.OutVoid()), S_OK);
    // A pointer equal to the object's own would mean there is no proxy, and the calls below would
    // run on the worker.
    EXPECT_NE(comm.get(), static_cast<IFdtCommunication*>(object.get()));
    EXPECT_EQ(comm->TransactionRequest(com::Bstr(L"id-1").get(), com::Bstr(L"<read/>").get(), &accepted), S_OK);
    // Thread and text are copied after each call, because the next call to the object overwrites
    // them.
    transactionThread = object->lastThread;
    transactionText = object->lastText;
    com::Bstr text;
    EXPECT_EQ(comm->GetSupportedProtocols(text.Out()), S_OK);
    protocols = text.str();
    // Starts at a value the object doesn't return, so the 0 below proves that the out parameter
    // was carried back. The call also covers the IDispatch part of the interface.
    UINT count = 5;
    EXPECT_EQ(comm->GetTypeInfoCount(&count), S_OK);
    EXPECT_EQ(count, 0u);
    dispatchThread = object->lastThread;

    com::ComPtr<IDtmEvents> events = comm.As<IDtmEvents>();
    ASSERT_TRUE(events) << "another frame interface, through its own proxy";
    EXPECT_EQ(events->OnErrorMessage(com::Bstr(L"tag").get(), com::Bstr(L"broken").get()), S_OK);
    eventThread = object->lastThread;
    eventText = object->lastText;
    functionChanged = events->OnFunctionChanged(com::Bstr(L"tag").get());
  });
  EXPECT_EQ(accepted, VARIANT_TRUE);
  EXPECT_EQ(transactionText, L"id-1|<read/>");
  EXPECT_EQ(protocols, L"FF H1");
  EXPECT_EQ(eventText, L"tag|broken");
  EXPECT_EQ(functionChanged, MakeHresult(0x80041234u)) << "the frame's HRESULT comes back unchanged";
  for (DWORD thread : {transactionThread, dispatchThread, eventThread}) EXPECT_EQ(thread, frame.Id());
  // Revoking drops the reference held by the table, and Reset then drops the test's own. Both run
  // on the frame's thread, so the object ends where it was made; the worker's proxies are already
  // gone by then.
  frame.Run([&] {
    git->RevokeInterfaceFromGlobal(cookie);
    object.Reset();
  });
}

// The DTM object's in-house interfaces.
class DtmObject : public FakeGenericDtm {
 public:
  DWORD lastThread = 0;
  HRESULT GetSystemTag(BSTR* systemTag) override {
    lastThread = GetCurrentThreadId();
    *systemTag = com::AllocBstr(L"Device 7");
    return S_OK;
  }
  HRESULT GetApplicationData(BSTR key, VARIANT* value, VARIANT_BOOL* found) override {
    // The answer depends on the key while the value doesn't: `found` is true just for "EnableLog",
    // which shows that the key arrived, and 42 shows that the VARIANT came back. The value is set
    // without clearing it first, so callers pass an empty one.
    lastThread = GetCurrentThreadId();
    *found = com::BstrToWString(key) == L"EnableLog" ? VARIANT_TRUE : VARIANT_FALSE;
    value->vt = VT_I4;
    value->lVal = 42;
    return S_OK;
  }
};

TEST(GenericDtmProxies, InHouseInterfacesCalledFromAWorkerRunOnTheDtmThread) {
  DtmLib::RegisterGenericDtmProxies();
  DtmLib::RegisterGenericDtmProxies();  // again: nothing changes
  // All three interfaces need a factory after registration, but the calls below go through
  // IGenericDtm alone. A missing factory ends the test here, before a thread is started.
  ASSERT_TRUE(com::HasProxyFactory(uuidof<IGenericDtm>()));
  ASSERT_TRUE(com::HasProxyFactory(uuidof<ITypeInfoProvider>()));
  ASSERT_TRUE(com::HasProxyFactory(uuidof<IDtmDataExchange>()));

  test_support::FrameThread frame;
  auto git = com::GetGlobalInterfaceTable();
  com::ComPtr<DtmObject> dtm;
  DWORD cookie = 0;
  // The DTM object is made and registered on the thread that is to own it, as in the frame's test;
  // the id of that thread is what both recorded calls are compared with.
  frame.Run([&] {
    dtm = com::MakeObject<DtmObject>();
    EXPECT_EQ(git->RegisterInterfaceInGlobal(static_cast<IGenericDtm*>(dtm.get()), uuidof<IGenericDtm>(), &cookie),
              S_OK);
  });
  std::wstring tag;
  DWORD tagThread = 0, dataThread = 0;
  VARIANT_BOOL found = VARIANT_FALSE;
  LONG data = 0;
  HRESULT notImplemented = S_OK;
  OnWorker([&] {
    com::ComPtr<IGenericDtm> generic;
    ASSERT_EQ(git->GetInterfaceFromGlobal(cookie, uuidof<IGenericDtm>(), generic.OutVoid()), S_OK);
    com::Bstr text;
    EXPECT_EQ(generic->GetSystemTag(text.Out()), S_OK);
    tag = text.str();
    tagThread = dtm->lastThread;
    com::Variant value;
    EXPECT_EQ(generic->GetApplicationData(com::Bstr(L"EnableLog").get(), value.get(), &found), S_OK);
    data = value.get()->lVal;
    dataThread = dtm->lastThread;
    // DtmObject doesn't override SaveRequest, so the base class answers. The variable starts as
    // S_OK, so the E_NOTIMPL checked below can only come from this call, which also passes a null
    // argument through the proxy.
    notImplemented = generic->SaveRequest(nullptr);
  });
  EXPECT_EQ(tag, L"Device 7");
  EXPECT_EQ(found, VARIANT_TRUE);
  EXPECT_EQ(data, 42);
  EXPECT_EQ(notImplemented, E_NOTIMPL);
  EXPECT_EQ(tagThread, frame.Id());
  EXPECT_EQ(dataThread, frame.Id());
  // The reference in the table goes first and the test's own last, both on the owner's thread,
  // after the worker has released its proxy.
  frame.Run([&] {
    git->RevokeInterfaceFromGlobal(cookie);
    dtm.Reset();
  });
}

}  // namespace
