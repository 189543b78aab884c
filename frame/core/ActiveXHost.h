// The outside method host, the frame's side: the object a DTM creates by the
// ProgID "DTM.ActiveXHost" to run one of its methods in a window of its own.
//
// Init takes the method (invoke id, FDT function-call document, host
// settings, the DTM's IDtm), opens the control the DTM names for the function
// in a new top-level window and hands it that invoke id, so the control knows
// it runs in a method host. Activate shows the window and gives it the focus;
// CloseActiveXHostWindow closes it (0: the control is asked and may refuse;
// non-zero: closed even when it refuses); GetProcessId answers this process
// until the window is closed, and fails afterwards as a host whose process has
// ended does, so the DTM drops it and a new launch starts a new host.
//
// A method's container that has closed itself (its DTM released it) posts
// kMethodHostCloseRequest to its parent window, the host's control window: the
// host then closes the method as CloseActiveXHostWindow(0) does, and with it
// its window.
//
// MethodHosts serves the class: it writes the ProgID's class registration,
// registers the class object with this program, keeps every host it made (so
// the frame can drive and draw the method windows) and closes what is still
// open when it goes.
//
// Home thread: the frame's thread (the hosts' windows belong to it).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "frame/core/ContainerHost.h"
#include "frame/core/FrameEvents.h"
#include "interfaces/ActiveXHost.h"
#include "platform/com/classreg.h"
#include "platform/com/unknown.h"

namespace frame {

// The class of the method host this frame serves.
inline constexpr CLSID kActiveXHostClsid{0x7d3e5b12, 0x4a8c, 0x4f0e, {0xb1, 0x6d, 0x2e, 0x90, 0x5c, 0x37, 0xa4, 0x81}};
inline constexpr wchar_t kActiveXHostProgId[] = L"DTM.ActiveXHost";
// The answer of a host whose window (and so, for the DTM, its process) is gone.
inline constexpr HRESULT kMethodHostGone = static_cast<HRESULT>(0x800706BAu);
// Posted by a method's container to its parent window: "the host is to close
// the user interface".
inline constexpr UINT kMethodHostCloseRequest = 12035;

// Why no method of `systemTag` may run in this process now, in words for the
// user with what to do; empty when it may. A method holds the lock of its tag
// so that no other process runs a method on the same device meanwhile: where
// that lock would stay in this process (the registry store's folder of named
// objects cannot be made), a second process could.
std::string UnsharedMethodLock(const std::wstring& systemTag);

class ActiveXHost : public com::ComObject<IActiveXHost> {
 public:
  explicit ActiveXHost(FrameEventLog& events);
  ~ActiveXHost() override;

  // IDispatch: no type information, no late-bound calls.
  HRESULT GetTypeInfoCount(UINT* count) override;
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT GetIDsOfNames(REFIID, const wchar_t**, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override { return E_NOTIMPL; }

  // IActiveXHost. Init: E_POINTER without a DTM; E_UNEXPECTED when the host
  // runs a method already; E_INVALIDARG for a function call without a function
  // id; E_FAIL when the control cannot be shown or the method's lock cannot be
  // shared (UnsharedMethodLock). The result flag tells the same.
  HRESULT Init(BSTR invokeId, BSTR functionCallXml, BSTR hostSettings, IDtm* dtm, VARIANT_BOOL* result) override;
  HRESULT CloseActiveXHostWindow(LONG flag, VARIANT_BOOL* result) override;
  HRESULT Activate() override;
  HRESULT GetProcessId(LONG* processId) override;

  // What the host holds (for the frame and its tests).
  const std::wstring& InvokeId() const { return invokeId_; }
  const std::wstring& Settings() const { return settings_; }
  int FunctionId() const { return functionId_; }
  int Activations() const { return activations_; }
  // The method's window while it is open, else null.
  const HostedUserInterface* Method() const;
  // Init showed a method (its window may have closed since).
  bool ShowedMethod() const { return initialised_; }
  // Fits the window to what the method shows (after its start-up has run).
  void FitToContent();
  // Close requests of the method's container acted on so far.
  int CloseRequests() const { return closeRequests_; }
  // Why the last Init failed, in words for the user; empty when it did not.
  const std::string& InitFailure() const { return initFailure_; }

  // The host of this process whose method window is `window` (or holds it), or null.
  static const ActiveXHost* Showing(HWND window);

 private:
  class CloseRequestListener;
  void OnCloseRequest();

  // Declared before the windows: it lets go of the control window before
  // the windows' own teardown destroys it.
  std::unique_ptr<CloseRequestListener> listener_;
  ContainerHost windows_;
  std::wstring invokeId_;
  std::wstring settings_;
  int functionId_ = 0;
  int activations_ = 0;
  int closeRequests_ = 0;
  bool initialised_ = false;
  std::string initFailure_;
};

// Writes the method host's class (HKCR "DTM.ActiveXHost" -> kActiveXHostClsid)
// to the registry store, as `register` installs it; a store that holds it
// already is not written. False with `error` when the store cannot be written.
bool WriteMethodHostClass(std::string* error);

class MethodHosts {
 public:
  explicit MethodHosts(FrameEventLog& events);
  ~MethodHosts();  // revokes the class and closes every method window
  MethodHosts(const MethodHosts&) = delete;
  MethodHosts& operator=(const MethodHosts&) = delete;

  // Writes HKCR "DTM.ActiveXHost" -> kActiveXHostClsid and serves the class
  // from this program. False with `error` when the registry cannot be written
  // or another object serves the class already.
  bool Register(std::string* error);
  void Revoke();

  // Every host made so far, in creation order.
  const std::vector<com::ComPtr<ActiveXHost>>& Hosts() const;
  // The host whose method window is open for `invokeId`, or null.
  ActiveXHost* Find(const std::wstring& invokeId) const;

 private:
  class Factory;
  FrameEventLog& events_;
  com::ComPtr<Factory> factory_;
  DWORD cookie_ = 0;
};

}  // namespace frame
