// DtmGui: the container as pages, sheets and wizards see it (data access,
// user dialogs, closing, progress marks, post-processor registry). Only the
// containers implement it; pages hold a plain pointer to the container's
// DtmGui part. Long results are HRESULT values (negative: failure, 1:
// nothing was done).
//
// ScrollHelper: the scroll state of a container window whose hosted window
// is larger than its client area; it drives the window's two scroll bars.
//
// Home thread: the frame's user-interface thread, for both classes.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "CoreLib/DtmLib/ItemCollection.h"
#include "CoreLib/DtmLib/ReadWrite.h"
#include "CoreLib/DtmLib/StatusCode.h"
#include "platform/com/bstr.h"
#include "platform/com/safearray.h"
#include "platform/ui/runtime_class.h"
#include "platform/ui/wnd.h"

namespace DtmLib {

class Callback;

class DtmGui : public IReadWrite {
 public:
  DtmGui() = default;
  ~DtmGui() override = default;

  using IReadWrite::ReadItem;
  using IReadWrite::ReadItems;

  virtual void Close() = 0;
  virtual void Launch() = 0;
  virtual void SetApplyInProgress() { _ApplyInProgress = true; }
  virtual void ResetApplyInProgress() { _ApplyInProgress = false; }
  // Registers the callback under the request id and queues the read; the
  // default does nothing and answers 1 (the callback never completes).
  virtual long Read(SAFEARRAY* items, std::wstring requestId, Callback* callback, int priority) { return 1; }
  virtual long Write(SAFEARRAY* values, std::wstring requestId, Callback* callback, int priority) { return 1; }
  virtual void CancelCallback(std::wstring requestId) = 0;
  // Shows a message; `pressed` receives the key of the pressed button (the caller frees it).
  virtual void ShowUserDialog(BSTR icon, BSTR buttons, BSTR defaultButton, BSTR title, BSTR message,
                              BSTR* pressed) = 0;
  virtual long WriteItemsAsync(ItemValueCollection& values, ItemResultCollection& results,
                               ReadWriteCallbackInterface* callback) = 0;
  virtual long ReadItem(std::wstring requestId, Item& item, ItemValueResult& result) = 0;
  virtual long ReadItem(Item& item, ItemValueResult& result) = 0;
  virtual long ReadItems(std::wstring requestId, ItemCollection& items, ItemValueResultCollection& results) = 0;
  virtual long ReadItems(ItemCollection& items, ItemValueResultCollection& results) = 0;
  virtual long WriteItem(ItemValue& value, ItemResult& result) = 0;
  virtual long WriteItems(ItemValueCollection& values, ItemResultCollection& results) = 0;
  virtual ItemCollection GetFeatureRelationItems(std::vector<std::wstring>& features) = 0;
  virtual ItemCollection GetFeatureRelationItems(std::wstring features) = 0;
  virtual void RegisterPostProcessors() {}
  virtual int CheckConnection() = 0;
  virtual bool IsDeviceConnected() = 0;

  // Stores the class under the name, replacing an earlier entry of that name.
  void AddPostProcessor(std::wstring name, const CRuntimeClass* cls) { _PostProcessorMap[std::move(name)] = cls; }

  bool _ApplyInProgress = false;
  // The container's constructor clears these three as well; they start
  // cleared here so that no path reads an undefined mark.
  bool _WriteInProgress = false;
  bool _ReadInProgress = false;
  bool _ViewCreationInProgress = false;
  int _ReadCounter = 0;
  int _WriteCounter = 0;
  std::map<std::wstring, const CRuntimeClass*> _PostProcessorMap;  // class records are the libraries' own
  bool _Busy = false;
};

class ScrollHelper {
 public:
  // The step of SB_LINELEFT/SB_LINERIGHT (and up/down), in pixels.
  static constexpr int kLineStep = 60;

  void AttachWnd(CWnd* window) { _AttachedWindow = window; }
  void DetachWnd() { _AttachedWindow = nullptr; }
  void SetDisplaySize(int width, int height) { _DisplaySize = SIZE{width, height}; }

  // The client rectangle as it would be without the window's scroll bars.
  void GetClientRectSB(CWnd* window, RECT& rect);
  void OnHScroll(CScrollBar* scrollBar, UINT code);
  void OnVScroll(CScrollBar* scrollBar, UINT code);
  void OnSize();
  void ScrollToOrigin();
  // Recomputes one bar for client extent `clientSize`; `delta` receives how
  // far the content must move back.
  void UpdateScrollBar(int bar, int displaySize, LONG& pageSize, LONG& scrollPos, int clientSize, int& delta);

  CWnd* _AttachedWindow = nullptr;
  SIZE _PageSize;
  SIZE _DisplaySize;
  POINT _ScrollPos;

 private:
  // One step along an axis (SB_HORZ or SB_VERT).
  void Scroll(int bar, CScrollBar* scrollBar, UINT code);
};

}  // namespace DtmLib
