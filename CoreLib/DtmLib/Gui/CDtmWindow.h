// CDtmWindow: the interface, and the small common state, of every window a
// user-interface container shows in its client area (the property sheet of
// a "Tab" use case, a method wizard). A container knows only this interface:
// it creates the window object by run-time class, reaches this interface by
// a checked cast (CObject -> CWnd -> CDtmWindow), fills the members, then
// calls SetApplicationPath, Initialize and Create, in this order.
//
// A window class derives from an MFC window class first and from this class
// second. The members the container fills are public, as the container sets
// them directly. The container's objects behind the plain pointers are not
// owned; the two reference-counted members are released by the destructor.
//
// Home thread: the frame's user-interface thread.
#pragma once

#include <string>

#include "platform/com/unknown.h"
#include "platform/ui/wnd.h"

struct IGenericDtm;
struct IDtmContainerControl;
struct IDtmControl;

namespace DtmLib {

class DtmGui;
class UseCaseDefinition;
class DtmConfigurationHelper;
class ItemCollection;

class CDtmWindow {
 public:
  CDtmWindow();
  virtual ~CDtmWindow();
  CDtmWindow(const CDtmWindow&) = delete;
  CDtmWindow& operator=(const CDtmWindow&) = delete;

  virtual void SetApplicationPath(std::wstring path);
  // Asks the container to close this user interface (DtmGui::Close).
  virtual void Close();
  virtual void ApplyAll() {}
  virtual int Notify(int code) { return 0; }
  virtual int NotifyPage(int code, std::wstring pageName, int flag) { return 0; }
  virtual void StopSubscription() {}
  // Marks the window closing and stops its pages; every window class decides.
  virtual bool PrepareToRelease() = 0;
  virtual int HasDirtyPage() { return 0; }
  virtual BOOL Create(CWnd* parent) { return TRUE; }
  virtual void Initialize() {}
  // BOOL, like CWnd::DestroyWindow, so that one override in a window class
  // serves both bases; the default destroys nothing and answers FALSE.
  virtual BOOL DestroyWindow() { return FALSE; }
  virtual bool HasHotPage() { return false; }
  virtual int UserValueChanged(IDtmControl* control) { return 0; }
  virtual void RefreshItems(ItemCollection& items) {}
  virtual bool HasPage(std::wstring& screenName) { return false; }
  virtual void ActivatePage(std::wstring& screenName) {}
  virtual void SetClosing() { _Closing = true; }
  virtual int GetWaitCursor() { return _WaitCursor; }
  virtual void SetWaitCursor(int on) { _WaitCursor = on; }
  // The container tells the window of each item of a synchronous read or
  // write the device refused or did not answer (a method notes it in how it
  // went); the other windows pass it over.
  virtual void NoteFailedAccess(const std::wstring& item) {}

  // Replace the held reference (nothing happens when it is the same object).
  void SetGenericDtm(IGenericDtm* genericDtm);
  void SetDtmContainer(IDtmContainerControl* container);

  int _WaitCursor = 0;
  DtmGui* _DtmGui;
  int _NotTabUseCase;
  UseCaseDefinition* _UseCase;
  com::ComPtr<IGenericDtm> _GenericDtm;
  std::wstring _ApplicationPath;
  bool _Closing = false;
  std::wstring _UserLevel;
  com::ComPtr<IDtmContainerControl> _DtmContainer;
  DtmConfigurationHelper* _ConfigurationHelper;
};

// The CDtmWindow of a window object made by run-time class: the checked
// casts CObject -> CWnd -> CDtmWindow; null when either does not hold.
CDtmWindow* DtmWindowOf(CObject* object);

}  // namespace DtmLib
