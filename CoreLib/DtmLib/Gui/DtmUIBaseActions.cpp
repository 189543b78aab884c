// DtmUIBase: the page actions the configuration attaches to a screen and to
// its data items: screen and item pre-write actions, post-edit/read/write
// actions, screen post-processors (exports or registered classes) and edit
// formats. Every action is bound by name at each call; once the page is
// closing no bound function is called any more.
#include <memory>
#include <vector>

#include "CoreLib/DtmLib/Binder.h"
#include "CoreLib/DtmLib/BlockEntryLog.h"
#include "CoreLib/DtmLib/Configuration/CallbackDefinitions.h"
#include "CoreLib/DtmLib/Configuration/DataItemDefinition.h"
#include "CoreLib/DtmLib/Configuration/DtmConfigurationHelper.h"
#include "CoreLib/DtmLib/Configuration/DtmPostProcessorBase.h"
#include "CoreLib/DtmLib/Configuration/ScreenDefinition.h"
#include "CoreLib/DtmLib/Gui/DtmGui.h"
#include "CoreLib/DtmLib/Gui/DtmUIBase.h"
#include "CoreLib/DtmLib/Gui/PageExports.h"
#include "CoreLib/DtmLib/Log.h"
#include "CoreLib/DtmLib/ModuleContext.h"
#include "CoreLib/DtmLib/Utilities.h"

namespace DtmLib {

// Runs the screen's pre-write actions in configuration order on one shared collection, so each
// action sees what the earlier ones changed in it. No answer is taken from them: an action
// influences the write only through the collection itself, unlike the item actions, which can have
// their item dropped by ApplyPreWriteActions.
void DtmUIBase::ApplyScreenPreWriteActions(ItemValueCollection& values) {
  BlockEntryLog trace("DtmUIBase::ApplyScreenPreWriteActions");
  ModuleContextScope context;
  // With nothing to write no action is called, so an action cannot be relied on to add values to
  // an empty write.
  if (values.empty()) {
    DTM_LOG_DEBUG("DtmUIBase::ApplyScreenPreWriteActions : itemsToWrite Null");
    return;
  }
  if (_ScreenDefinition == nullptr) {
    DTM_LOG_ERROR("DtmUIBase::ApplyScreenPreWriteActions : ScreenDefinition Null");
    return;
  }
  const ConfigurationElementList* actions = _ScreenDefinition->GetScreenPreWriteActions();
  if (actions == nullptr) return;
  for (ConfigurationElementDefinition* element : *actions) {
    // Tested for each element, because an action may read synchronously through the page and pump
    // messages, and the page may begin to close meanwhile.
    if (_ClosingWindow) return;
    auto* action = dynamic_cast<ScreenPreWriteActionDefinition*>(element);
    // An element of another type yields a null function here, so it takes the same path as an
    // export that cannot be bound: logged and skipped, with the remaining actions still run.
    auto function = action == nullptr ? nullptr
                                      : reinterpret_cast<ScreenPreWriteActionFunction>(
                                            GetCallbackFunction(ApplicationPath(), action->GetModule()));
    if (function == nullptr) {
      DTM_LOG_ERROR("DtmUIBase::ApplyScreenPreWriteActions : preWriteAction Function not found ");
      continue;
    }
    if (!_ClosingWindow) function(&values, _GenericDtm.get(), this);
  }
}

// Works in two passes: every item's actions run first, and the refused items are taken out
// afterwards. With A, B and C to write and B refused, the actions of C still find B's value in the
// collection; only then is B removed.
void DtmUIBase::ApplyPreWriteActions(ItemValueCollection& values) {
  std::vector<std::wstring> refused;
  // A copy of the names: an action may change the collection.
  std::vector<std::wstring> names;
  for (const ItemValue& value : values) names.push_back(value.GetName());
  for (const std::wstring& name : names) {
    // Only 0 refuses an item; other answers keep it.
    if (ApplyPreWriteAction(name, values) == 0) refused.push_back(name);
  }
  for (const std::wstring& name : refused) values.Remove(name);
}

// Answers 1 when no action was called (no definition, no actions, nothing bound), so an item
// without working actions is written as it is. Otherwise the answer is that of the last action
// called. The actions get the whole collection, not just this item's value, and may change other
// items too.
int DtmUIBase::ApplyPreWriteAction(std::wstring itemName, ItemValueCollection& values) {
  BlockEntryLog trace("DtmUIBase::ApplyPreWriteAction");
  ModuleContextScope context;
  int result = 1;
  DataItemDefinition* definition = _ConfigurationHelper->GetDataItemDefinition(itemName);
  if (definition == nullptr) {
    DTM_LOG_ERROR("DtmUIBase::ApplyPreWriteAction DataItemDefinition null for an item : " << WStringToString(itemName));
    return result;
  }
  const ConfigurationElementList* actions = definition->GetPreWriteActions();
  if (actions == nullptr) return result;
  for (ConfigurationElementDefinition* element : *actions) {
    // Here the element only names a module definition, which in turn gives the export to bind;
    // screen actions carry their module themselves.
    ModuleDefinition* module = _ConfigurationHelper->GetModuleDefinition(element->GetName());
    if (module == nullptr) {
      DTM_LOG_ERROR(" DtmUIBase::ApplyPreWriteAction : Module Definition null");
      // A missing module definition ends the whole list and leaves the answer reached so far,
      // whereas an export that cannot be bound skips just that one action.
      break;
    }
    auto function =
        reinterpret_cast<ItemPreWriteActionFunction>(GetCallbackFunction(ApplicationPath(), module->GetModule()));
    // The closing page shares this branch, so the message below is also logged for an action whose
    // function was found.
    if (function == nullptr || _ClosingWindow) {
      DTM_LOG_ERROR("DtmUIBase::ApplyPreWriteAction : preAction Function not found ");
      continue;
    }
    result = function(_GenericDtm.get(), this, &values);
  }
  return result;
}

// Common loop of the post-edit, post-read and post-write actions. The caller chooses the list by a
// pointer to the definition's getter and passes its own log texts, so that an error still names
// the operation it came from.
void DtmUIBase::ApplyItemPostActions(const std::wstring& itemName,
                                     const ConfigurationElementList* (DataItemDefinition::*list)() const,
                                     const char* missingItem, const char* missingModule, const char* missingFunction) {
  ModuleContextScope context;
  DataItemDefinition* definition = _ConfigurationHelper->GetDataItemDefinition(itemName);
  if (definition == nullptr) {
    DTM_LOG_ERROR(missingItem << WStringToString(itemName));
    return;
  }
  const ConfigurationElementList* actions = (definition->*list)();
  if (actions == nullptr) return;
  for (ConfigurationElementDefinition* element : *actions) {
    ModuleDefinition* module = _ConfigurationHelper->GetModuleDefinition(element->GetName());
    if (module == nullptr) {
      DTM_LOG_ERROR(missingModule);
      // As with the pre-write actions, a missing module definition drops the rest of the list too.
      return;
    }
    auto function = reinterpret_cast<ItemPostActionFunction>(GetCallbackFunction(ApplicationPath(), module->GetModule()));
    if (function == nullptr || _ClosingWindow) {
      DTM_LOG_ERROR(missingFunction);
      continue;
    }
    // The action is told neither the item nor its value; it has to get what it needs through the
    // DTM object or the page.
    function(_GenericDtm.get(), this);
  }
}

void DtmUIBase::ApplyPostEditAction(std::wstring itemName) {
  BlockEntryLog trace("DtmUIBase::ApplyPostEditAction");
  ApplyItemPostActions(itemName, &DataItemDefinition::GetPostEditActions,
                       "DtmUIBase::ApplyPostEditAction DataItemDefinition null for an item : ",
                       " DtmUIBase::ApplyPostEditAction : Module Definition null",
                       "DtmUIBase::ApplyPostEditAction : postAction Function not found ");
}

void DtmUIBase::ApplyPostReadAction(std::wstring itemName) {
  BlockEntryLog trace("DtmUIBase::ApplyPostReadAction");
  ApplyItemPostActions(itemName, &DataItemDefinition::GetPostReadActions,
                       "DtmUIBase::ApplyPostReadAction DataItemDefinition null for an item : ",
                       " DtmUIBase::ApplyPostReadAction : Module Definition null",
                       "DtmUIBase::ApplyPostReadAction : postAction Function not found ");
}

void DtmUIBase::ApplyPostWriteAction(std::wstring itemName) {
  BlockEntryLog trace("DtmUIBase::ApplyPostWriteAction");
  ApplyItemPostActions(itemName, &DataItemDefinition::GetPostWriteActions,
                       "DtmUIBase::ApplyPostWriteAction DataItemDefinition null for an item : ",
                       " DtmUIBase::ApplyPostWriteAction : Module Definition null",
                       "DtmUIBase::ApplyPostWriteAction : postProcessor Function not found ");
}

// Runs the screen's post-processors in configuration order on the same results, so a later one
// works on what an earlier one left. Each element passes its "includeIf" condition first, then
// runs as an export or, failing that, as a registered class.
void DtmUIBase::ApplyPostProcessors(ItemValueResultCollection& results) {
  BlockEntryLog trace("DtmUIBase::ApplyPostProcessors");
  ModuleContextScope context;
  if (results.empty()) {
    DTM_LOG_ERROR("DtmUIBase::ApplyPostProcessors : valueResultCollection Null");
    return;
  }
  if (_ScreenDefinition == nullptr) {
    DTM_LOG_ERROR("DtmUIBase::ApplyPostProcessors : ScreenDefinition Null");
    return;
  }
  const ConfigurationElementList* processors = _ScreenDefinition->GetScreenPostProcessors();
  if (processors == nullptr) return;
  for (ConfigurationElementDefinition* element : *processors) {
    if (_ClosingWindow) return;
    auto* processor = dynamic_cast<ScreenPostprocessorDefinition*>(element);
    if (processor == nullptr) {
      DTM_LOG_ERROR("DtmUIBase::ApplyPostProcessors : screenPostProcessor Null");
      continue;
    }
    const std::wstring& includeIf = processor->GetIncludeIf();
    if (!includeIf.empty()) {
      FeatureDefinition* feature = _ConfigurationHelper->GetFeatureDefinition(includeIf);
      if (feature == nullptr) {
        DTM_LOG_ERROR("DtmUIBase::ApplyPostProcessors : featureDef is NULL for item = " << WStringToString(includeIf));
        continue;
      }
      bool bound = false;
      // The predicate is called anew on each run, without _FeatureCache, so the condition follows
      // the device's current state. Its 0 can also mean that no function was found, which is why
      // `bound` is looked at before the answer.
      const int present = CallFeaturePredicate(feature, bound);
      if (!bound) {
        DTM_LOG_ERROR("DtmUIBase::ApplyPostProcessors: postProcessor Function not found ");
        continue;
      }
      if (present == 0) continue;
    }
    auto function =
        reinterpret_cast<ScreenPostProcessorFunction>(GetCallbackFunction(ApplicationPath(), processor->GetModule()));
    if (function != nullptr && !_ClosingWindow) {
      function(&results, this);
      continue;
    }
    // No export (or the page is closing): the class the container registered
    // under the element's name, made for one run.
    if (_DtmGui == nullptr) continue;
    auto registered = _DtmGui->_PostProcessorMap.find(processor->GetName());
    // An element with neither an export nor a registered class is passed over without a log entry.
    if (registered == _DtmGui->_PostProcessorMap.end() || registered->second == nullptr) continue;
    // The object is deleted at the end of this pass, so a post-processor class cannot keep state
    // in its members from one response to the next.
    std::unique_ptr<CObject> object(registered->second->CreateObject());
    // The cast of a null pointer is null, so a class that could not be created is reported here as
    // well.
    auto* postProcessor = dynamic_cast<DtmPostProcessorBase*>(object.get());
    if (postProcessor == nullptr) {
      DTM_LOG_ERROR("DtmUIBase::ApplyPostProcessors : registered class is no post-processor: "
                    << WStringToString(processor->GetName()));
      continue;
    }
    // Execute takes no arguments, so the results and the page must be set before it.
    postProcessor->SetResults(&results);
    postProcessor->SetPage(this);
    postProcessor->Execute();
  }
}

// Sets the format a control uses for editing, either computed by a configured formatter export or
// taken as fixed text from the definition.
void DtmUIBase::ApplyEditFormat(DataItemDefinition* definition, IDTMDataControl* control) {
  BlockEntryLog trace("DtmUIBase::ApplyEditFormat");
  ModuleContextScope context;
  if (definition == nullptr || control == nullptr) return;
  std::wstring format;
  if (!definition->GetEditFormatter().empty()) {
    auto formatter =
        reinterpret_cast<EditFormatterFunction>(GetCallbackFunction(ApplicationPath(), definition->GetEditFormatter()));
    // The formatter sees the page's last read values, so the format can depend on other items.
    // When it cannot be bound the format stays empty; the definition's fixed format is not used in
    // its place.
    if (formatter != nullptr && !_ClosingWindow) format = formatter(&_LastReadValues);
  } else {
    format = definition->GetEditFormat();
  }
  // An empty format means "leave the control as it is", not "clear its format".
  if (format.empty()) return;
  com::ComPtr<IDTMControlFormatter> formatter;
  // Controls without the formatter interface are passed over silently, since not every data
  // control has an edit format.
  if (FAILED(control->QueryInterface(uuidof<IDTMControlFormatter>(), formatter.OutVoid())) || !formatter) return;
  formatter->put_EditFormat(com::Bstr(format).get());
}

}  // namespace DtmLib
