// The base of the command objects a data source creates for one item of a
// request: the fieldbus read and write commands and the device's computed
// status commands derive from it. A command carries its name, a fresh invoke
// id (the invoke id of its transaction), the request and response texts and
// the links back to the DTM object, the data source that runs it and the
// configuration.
//
// Commands are made by name through the data source's command registry
// (DataSource::CreateCommand); a command class is therefore a dynamically
// creatable class whose descriptor holds its bare class name.
//
// A command lives for one item of one request and is used by one thread (the
// transaction manager's worker).
#pragma once

#include <string>

#include "CoreLib/DtmLib/Configuration/DynamicClass.h"
#include "CoreLib/DtmLib/StatusCode.h"
#include "interfaces/GenericDtm.h"
#include "platform/com/bstr.h"
#include "platform/com/unknown.h"

namespace DtmLib {

class CommandDefinition;
class DataSource;
class DtmConfigurationHelper;

class Command : public DynamicObject {
  DTM_DECLARE_DYNAMIC_CLASS()

 public:
  // Makes a new invoke id (a GUID in text form without braces).
  Command();
  // Frees the request and response texts and releases the interface.
  ~Command() override;

  Command(const Command&) = delete;
  Command& operator=(const Command&) = delete;

  // Builds the request of the command; returns its status.
  virtual StatusCode Build() = 0;
  // Evaluates an answer text; returns its status.
  virtual StatusCode Parse(BSTR response) = 0;
  // Stores the definition the command was made for (not owned).
  virtual void SetCommandDefinition(CommandDefinition* definition) { definition_ = definition; }

  CommandDefinition* GetCommandDefinition() const { return definition_; }

  // A copy of the name.
  std::wstring GetName() const { return name_; }
  void SetName(std::wstring name) { name_ = std::move(name); }

  // The invoke id of the command's transaction: a counted copy, and the text.
  com::Bstr GetInvokeId() const { return invokeIdBstr_; }
  // The command's own invoke id BSTR, not a copy (valid until the id is renewed).
  BSTR InvokeIdBstr() const { return invokeIdBstr_.get(); }
  // A fresh invoke id, for a command that is used again for a new transaction.
  void RenewInvokeId();
  const std::wstring& GetInvokeIdText() const { return invokeId_; }

  // The request document text ("" after construction).
  BSTR GetRequest() const { return request_.get(); }
  void SetRequest(com::Bstr request) { request_ = std::move(request); }
  // The answer text (null after construction). The command owns it.
  BSTR GetResponse() const { return response_.get(); }
  void SetResponse(com::Bstr response) { response_ = std::move(response); }

  // The DTM object's interface (counted).
  void SetGenericDtm(IGenericDtm* genericDtm) { genericDtm_ = genericDtm; }
  IGenericDtm* GetGenericDtm() const { return genericDtm_.get(); }

  // The data source that runs the command (not owned).
  void SetDataSource(DataSource* dataSource) { dataSource_ = dataSource; }
  DataSource* GetDataSource() const { return dataSource_; }

  // The configuration helper of the data source (not owned).
  void SetConfigurationHelper(DtmConfigurationHelper* helper) { configurationHelper_ = helper; }
  DtmConfigurationHelper* GetConfigurationHelper() const { return configurationHelper_; }

  StatusCode GetStatusCode() const { return status_; }
  void SetStatusCode(StatusCode status) { status_ = status; }

 private:
  CommandDefinition* definition_ = nullptr;
  std::wstring name_;
  std::wstring invokeId_;
  com::Bstr invokeIdBstr_;
  com::Bstr request_{std::wstring_view()};
  com::Bstr response_;
  com::ComPtr<IGenericDtm> genericDtm_;
  DataSource* dataSource_ = nullptr;
  StatusCode status_ = Status::kSuccess;
  DtmConfigurationHelper* configurationHelper_ = nullptr;
};

}  // namespace DtmLib
