// Base of the post-processor classes that a page creates by class name after a
// read: it is given the read's results and the page, run once and destroyed.
#pragma once

#include "CoreLib/DtmLib/Configuration/DynamicClass.h"

namespace DtmLib {

class ItemValueResultCollection;
class DtmUIBase;

class DtmPostProcessorBase : public DynamicObject {
  DTM_DECLARE_DYNAMIC_CLASS()

 public:
  virtual void Execute() = 0;

  void SetResults(ItemValueResultCollection* results) { results_ = results; }
  void SetPage(DtmUIBase* page) { page_ = page; }
  ItemValueResultCollection* GetResults() const { return results_; }
  DtmUIBase* GetPage() const { return page_; }

 protected:
  // Neither is owned.
  ItemValueResultCollection* results_ = nullptr;
  DtmUIBase* page_ = nullptr;
};

}  // namespace DtmLib
