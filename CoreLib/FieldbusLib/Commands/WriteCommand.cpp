/*
 * Turns the values entered for a command into an FMS write request, and the answer to that request
 * into a status. SetValue collects values by name, so it has to run before Build, which encodes
 * them in the definition's parameter order into one run of bytes and places that run in an XML
 * request document. A value nobody entered is read through the data source first. After the
 * exchange, either Parse overload hands the answer to ParseAnswer, which looks for an error class
 * and code and otherwise checks the response type.
 */
#include "CoreLib/FieldbusLib/Commands/WriteCommand.h"

#include <vector>

#include "CoreLib/DtmLib/BlockEntryLog.h"
#include "CoreLib/DtmLib/DataSource.h"
#include "CoreLib/DtmLib/ItemCollection.h"
#include "CoreLib/DtmLib/Log.h"
#include "CoreLib/FieldbusLib/Commands/CommandSupport.h"
#include "CoreLib/FieldbusLib/Converters/HostToDeviceConverter.h"
#include "platform/com/bstr_view.h"
#include "platform/com/safearray.h"
#include "xmldocs/fieldbus/H1WriteRequest.h"
#include "xmldocs/fieldbus/H1WriteResponse.h"

namespace FieldbusLib {

DTM_IMPLEMENT_DYNCREATE(WriteCommand, FieldbusCommand);

using DtmLib::StatusCode;
namespace Status = DtmLib::Status;
namespace support = CommandSupport;

WriteCommand::WriteCommand() : _result(std::wstring(), Status::kGeneralFailure) {}

void WriteCommand::SetValue(const std::wstring& name, const VARIANT& value) { _values[name] = com::Variant(value); }

// Works in two stages: the loop encodes the parameters into one run of bytes, then the template
// document is filled with it and turned into text. SetRequest comes last, so a call that returns a
// failure has not set a new request text.
StatusCode WriteCommand::Build() {
  DtmLib::BlockEntryLog trace("WriteCommand::Build");
  const DtmLib::ConfigurationElementList* parameters =
      GetCommandDefinition() ? GetCommandDefinition()->GetRequestParameters() : nullptr;
  // Without a parameter list the call ends here and sets no request text. A list whose parameters
  // are all skipped goes on instead and builds a request with an empty data array.
  if (!parameters) return Status::kSuccess;

  std::vector<BYTE> bytes;
  for (const DtmLib::ConfigurationElementDefinition* element : *parameters) {
    const DtmLib::ParameterDefinition* parameter = support::AsParameter(element);
    if (!parameter) {
      DTM_LOG_ERROR("WriteCommand::Build paramDef null");
      continue;
    }
    if (parameter->GetSource() == L"Application") continue;
    // Fetched inside the loop, so a command whose parameters all come from the application needs
    // no data source.
    DtmLib::DataSource* dataSource = GetDataSource();
    if (!dataSource) {
      DTM_LOG_ERROR("WriteCommand::Build fieldbus dataSource null");
      return Status::kGeneralFailure;
    }
    DtmLib::HostToDeviceConverter* converter = dataSource->GetHostToDeviceConverter(parameter->GetDataType());
    if (!converter) {
      DTM_LOG_ERROR("WriteCommand::Build : HostToDeviceConverter failed for datatype"
                    << DtmLib::Narrow(parameter->GetDataType()));
      return Status::kWriteConversionFailed;
    }

    com::Variant value;
    const std::wstring& name = parameter->GetName();
    // Looked up with find, not operator[], because an entry created by the lookup would count as a
    // supplied value in the next Build.
    if (auto supplied = _values.find(name); supplied != _values.end()) {
      value = supplied->second;
    } else {
      // The object is written as a whole: a field the request does not change
      // keeps its current value, read first (from the cache when it is there).
      DtmLib::ItemCollection items;
      items.Add(DtmLib::Item(name));
      DtmLib::ItemValueResultCollection results;
      const StatusCode readStatus = dataSource->Read(items, results);
      // Reading result 0 below needs at least one entry. A read that reports success but returns
      // no entry must still end as a failure, hence the substitute status.
      if (results.empty()) {
        DTM_LOG_ERROR("WriteCommand::Build resultCollection null");
        return DtmLib::IsFailedStatus(readStatus) ? readStatus : Status::kGeneralFailure;
      }
      // One item was asked for, so its result is the first. Its own status decides here; the
      // status of the read as a whole is used only when there are no results.
      const DtmLib::ItemValueResult& current = results.at(0);
      // Without the current value the write would put a made-up value into
      // the device's other field: nothing is sent.
      if (DtmLib::IsFailedStatus(current.GetStatus())) {
        DTM_LOG_ERROR("WriteCommand::Build reading the current value of " << DtmLib::Narrow(name)
                                                                          << " failed, StatusCode = "
                                                                          << support::Unsigned(current.GetStatus()));
        return current.GetStatus();
      }
      value = current.GetValue();
    }

    // The length belongs to this parameter and has to be set before Convert, since the converter
    // is fetched by data type alone and two parameters of one type can differ in length.
    converter->SetLength(parameter->GetLength());
    std::vector<BYTE> encoded;
    // A refused value writes no bytes, which would shift every following
    // field of the object: the write fails instead.
    if (converter->Convert(value, &encoded) == 0) {
      DTM_LOG_ERROR("WriteCommand::Build HostToDevice Conversion failed for item " << DtmLib::Narrow(name));
      return Status::kWriteConversionFailed;
    }
    // The fields carry no names or offsets, so their place in the object follows from the order of
    // the parameter list. A 2-byte field followed by a 1-byte field gives 3 bytes, with the second
    // field at offset 2.
    bytes.insert(bytes.end(), encoded.begin(), encoded.end());
  }

  IGenericDtm* dtm = GetGenericDtm();
  if (!dtm) throw com::ComError(E_POINTER);
  com::Bstr text = support::ReadTemplate(dtm, L"WriteRequest.xml");
  com::ComPtr<IXmlObject> object;
  const HRESULT hr = support::ParseDocument(dtm, L"FieldbusVarnP.H1WriteRequest", text.get(), object);
  // A failing result is tolerated as long as an object came back; only a missing object ends the
  // command.
  if (FAILED(hr) && !object) DTM_LOG_ERROR("WriteCommand::Build failed to create Quorvex.WriteRequest, hr = " << hr);
  if (!object) {
    DTM_LOG_ERROR(" WriteCommand::Build  _RequestXmlObject Null");
    return Status::kDocumentObjectFailed;
  }

  com::Bstr reference;  // a copy handed out by the DTM object: freed here
  dtm->GetCommunicationReference(reference.Out());
  DTM_LOG_DEBUG(" WriteCommand::Build : Communication Reference" << DtmLib::Narrow(reference.str()));

  // A one-dimensional byte array with lower bound 0, so the loop can use the same index for the
  // array and the vector. SafeArrayPutElement copies each byte.
  com::SafeArray array(SafeArrayCreateVector(VT_UI1, 0, static_cast<ULONG>(bytes.size())));
  if (!array) return Status::kGeneralFailure;
  for (LONG i = 0; i < static_cast<LONG>(bytes.size()); ++i) {
    SafeArrayPutElement(array.get(), &i, &bytes[static_cast<std::size_t>(i)]);
  }

  com::ComPtr<_H1WriteRequest> request = support::QueryDocument<_H1WriteRequest>(object);
  if (!request) throw com::ComError(E_NOINTERFACE);
  // Without a fieldbus definition, index and sub-index both go into the request as 0.
  const FieldbusCommandDefinition* definition = _fieldbusCommandDefinition;
  SAFEARRAY* raw = array.get();
  // A request the document object could not complete (no index, sub-index or
  // data element in the template) is not sent.
  if (const HRESULT requestHr = request->WriteRequest(reference.get(), definition ? definition->GetIndex() : 0,
                                                      definition ? definition->GetSubIndex() : 0, &raw);
      FAILED(requestHr)) {
    DTM_LOG_ERROR("WriteCommand::Build WriteRequest failed hr = " << requestHr);
    return Status::kRequestDocumentFailed;
  }

  // The same document object under another interface: the request has to be filled through the
  // first one before this one turns it into text.
  com::ComPtr<IXmlBuilder> builder = support::QueryDocument<IXmlBuilder>(object);
  if (!builder) throw com::ComError(E_NOINTERFACE);
  com::Bstr xml;
  const HRESULT buildHr = builder->Build(xml.Out());
  DTM_LOG_DEBUG("WriteCommand::Build Communication Data : " << DtmLib::Narrow(xml.str()));
  if (FAILED(buildHr)) {
    DTM_LOG_ERROR(" WriteCommand::Build :  Quorvex.WriteRequest Build XML Failed ");
    return Status::kRequestDocumentFailed;
  }
  SetRequest(std::move(xml));
  return Status::kSuccess;
}

StatusCode WriteCommand::Parse(BSTR response) {
  DtmLib::BlockEntryLog trace("WriteCommand::Parse");
  return ParseAnswer(response, nullptr);
}

StatusCode WriteCommand::Parse(BSTR response, BSTR* errorText) {
  DtmLib::BlockEntryLog trace("WriteCommand::Parse");
  // Cleared first, so that the early returns leave the caller with null instead of an undefined
  // pointer.
  if (errorText) *errorText = nullptr;
  return ParseAnswer(response, errorText);
}

// A null errorText means that the description is not fetched; the status is found the same way for
// both callers.
StatusCode WriteCommand::ParseAnswer(BSTR response, BSTR* errorText) {
  const std::string answerText = DtmLib::Narrow(com::BstrView(response));
  DTM_LOG_DEBUG("WriteCommand::Parse WriteResponse Data: " << answerText);
  IGenericDtm* dtm = GetGenericDtm();
  if (!dtm) {
    DTM_LOG_ERROR(" WriteCommand::Parse :  Generic Dtm Null ");
    return Status::kGeneralFailure;
  }
  com::ComPtr<IXmlObject> object;
  const HRESULT hr = support::ParseDocument(dtm, L"FieldbusVarnP.H1WriteResponse", response, object);
  // Stricter than Build: any result other than S_OK, even another success code, rejects the answer
  // although an object may exist.
  if (hr != S_OK || !object) {
    DTM_LOG_ERROR(" WriteCommand::Parse :  Quorvex.WriteResponse Parse XML Failed ");
    DTM_LOG_INFO(answerText);
    SetStatusCode(Status::kDocumentObjectFailed);
    return Status::kDocumentObjectFailed;
  }
  com::ComPtr<_H1WriteResponse> answer = support::QueryDocument<_H1WriteResponse>(object);
  if (!answer) throw com::ComError(E_POINTER);

  com::Bstr errorClass;
  com::Bstr errorCode;
  // A failing getter is only logged here. What decides below is whether the two strings are null.
  if (const HRESULT classHr = answer->get_ErrorClass(errorClass.Out()); FAILED(classHr)) {
    DTM_LOG_ERROR(" WriteCommand::Parse :  get_ErrorClass Failed " << classHr);
  }
  if (const HRESULT codeHr = answer->get_ErrorCode(errorCode.Out()); FAILED(codeHr)) {
    DTM_LOG_ERROR(" WriteCommand::Parse :  get_ErrorCode Failed " << codeHr);
  }
  if (errorText && FAILED(answer->get_ErrorDesc(errorText))) {
    DTM_LOG_ERROR("WriteCommand::Writer GetErrorDesc is NULL");
  }

  StatusCode status = Status::kSuccess;
  // Both parts are needed to form a table key; with only one of them the answer is judged by its
  // response type.
  if (!errorClass.is_null() && !errorCode.is_null()) {
    // The class goes into the high byte and the code into the low byte: class 6 and code 3 give 6
    // * 256 + 3 = 1539. The masks keep each part within its byte, so a code of 258 counts as 2 and
    // cannot change the class.
    const LONG key = static_cast<LONG>((static_cast<std::uint32_t>(support::ParseDecimal(errorClass.get())) & 0xFFu) * 256u +
                                       (static_cast<std::uint32_t>(support::ParseDecimal(errorCode.get())) & 0xFFu));
    DtmLib::DataSource* dataSource = GetDataSource();
    // The error table is reached through the data source, so without one the device's error
    // becomes the general failure.
    status = dataSource ? dataSource->GetErrorStatusCode(key) : Status::kGeneralFailure;
  } else {
    // Only the device's FMS write response is a successful write; an answer
    // without one (a communication error, an answer of another service) is not.
    com::Bstr responseType;
    const HRESULT typeHr = answer->get_ResponseType(responseType.Out());
    // (The document object answers "NoStandardResponse" when the answer has
    // no standard response; it fails only for one without a response type.)
    if (SUCCEEDED(typeHr) && responseType.str() == L"NoStandardResponse") {
      DTM_LOG_ERROR(" WriteCommand::Parse : answer is not an FMS write response");
      status = Status::kCommunicationError;
    }
  }
  // Kept for service errors and successes alike, so the command's stored status matches the
  // returned one.
  SetStatusCode(status);
  DTM_LOG_DEBUG("WriteCommand::Parse ErrorCode : " << DtmLib::Narrow(errorCode.str()));
  return status;
}

}  // namespace FieldbusLib
