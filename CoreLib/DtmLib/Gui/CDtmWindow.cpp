#include "CoreLib/DtmLib/Gui/CDtmWindow.h"

#include "CoreLib/DtmLib/Gui/DtmGui.h"
#include "CoreLib/DtmLib/ModuleContext.h"
#include "interfaces/DtmContainerControl.h"
#include "interfaces/GenericDtm.h"

namespace DtmLib {

// The members the container fills ((container) in the interface) are set by
// it before any call; they start null here so that a missing link shows as
// null rather than as an indeterminate pointer.
CDtmWindow::CDtmWindow() : _DtmGui(nullptr), _NotTabUseCase(0), _UseCase(nullptr), _ConfigurationHelper(nullptr) {}

CDtmWindow::~CDtmWindow() = default;

void CDtmWindow::SetApplicationPath(std::wstring path) {
  ModuleContextScope context;
  _ApplicationPath = std::move(path);
}

void CDtmWindow::Close() {
  if (_DtmGui != nullptr) _DtmGui->Close();
}

void CDtmWindow::SetGenericDtm(IGenericDtm* genericDtm) {
  ModuleContextScope context;
  if (_GenericDtm.get() == genericDtm) return;
  _GenericDtm = genericDtm;
}

void CDtmWindow::SetDtmContainer(IDtmContainerControl* container) {
  ModuleContextScope context;
  if (_DtmContainer.get() == container) return;
  _DtmContainer = container;
}

CDtmWindow* DtmWindowOf(CObject* object) {
  CWnd* wnd = DYNAMIC_DOWNCAST(CWnd, object);
  return wnd != nullptr ? dynamic_cast<CDtmWindow*>(wnd) : nullptr;
}

}  // namespace DtmLib
