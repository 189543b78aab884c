#include "CoreLib/FieldbusLib/Commands/ReadCommand.h"

#include <optional>
#include <string_view>
#include <utility>

#include "CoreLib/DtmLib/BlockEntryLog.h"
#include "CoreLib/DtmLib/DataSource.h"
#include "CoreLib/DtmLib/Log.h"
#include "CoreLib/FieldbusLib/Commands/CommandSupport.h"
#include "CoreLib/FieldbusLib/Converters/DeviceToHostConverter.h"
#include "CoreLib/FieldbusLib/FieldbusDataSource.h"
#include "platform/com/bstr_view.h"
#include "platform/com/safearray.h"
#include "xmldocs/fieldbus/H1ReadRequest.h"
#include "xmldocs/fieldbus/H1ReadResponse.h"

namespace FieldbusLib {

DTM_IMPLEMENT_DYNCREATE(ReadCommand, FieldbusCommand);

using DtmLib::StatusCode;
namespace Status = DtmLib::Status;
namespace support = CommandSupport;

FieldbusDataSource* ReadCommand::GetFieldbusDataSource() {
  DtmLib::DataSource* source = GetDataSource();
  if (!source) return nullptr;
  if (const std::type_info& type = typeid(*source); &type != _sourceType) {
    _sourceIsFieldbus = dynamic_cast<FieldbusDataSource*>(source) != nullptr;
    _sourceType = &type;
  }
  // FieldbusDataSource is a plain (non-virtual, single) base of that type.
  return _sourceIsFieldbus ? static_cast<FieldbusDataSource*>(source) : nullptr;
}

StatusCode ReadCommand::Build() {
  DtmLib::BlockEntryLog trace("ReadCommand::Build");
  if (!GetDataSource()) {
    DTM_LOG_ERROR("ReadCommand::Build fieldbusDataSource is NULL");
    return Status::kGeneralFailure;
  }
  IGenericDtm* dtm = GetGenericDtm();
  if (!dtm) throw com::ComError(E_POINTER);

  // The template the source prepared when it started (the DTM object keeps
  // a file's content from its first read on, so it is the template a fetch
  // would give now): the request is its prepared text with the values; for
  // values it cannot take, and without a prepared template, the document
  // object builds it from the template.
  const FieldbusCommandDefinition* definition = _fieldbusCommandDefinition;
  const LONG index = definition ? definition->GetIndex() : 0;
  const LONG subIndex = definition ? definition->GetSubIndex() : 0;
  com::Bstr reference;  // a copy handed out by the DTM object: freed here
  bool referenceTaken = false;
  const BSTR last = GetRequest();
  const bool builtBefore = _built.text != nullptr && _built.text == last;
  _built.text = nullptr;
  if (FieldbusDataSource* source = GetFieldbusDataSource(); source && source->GetPreparedReadRequest().IsPrepared()) {
    const PreparedReadRequest& prepared = source->GetPreparedReadRequest();
    // The reference the DTM object told the source, else a copy from the DTM object.
    thread_local FieldbusDataSource::ReferenceCopy told;
    std::wstring_view referenceText;
    if (source->CopyCommunicationReference(told)) {
      referenceText = told.text;
    } else {
      dtm->GetCommunicationReference(reference.Out());
      referenceTaken = true;
      referenceText = std::wstring_view(reference.get() ? reference.get() : L"", reference.length());
    }
    // A command used again for the same values sends its last request again.
    if (builtBefore && _built.stamp == prepared.Stamp() && _built.index == index && _built.subIndex == subIndex &&
        _built.reference == referenceText) {
      _built.text = last;
      return Status::kSuccess;
    }
    // A command used again for another object writes over its last request
    // where that has the length of the new one.
    if (com::Bstr made; prepared.BuildText(referenceText, index, subIndex, last, made)) {
      if (!made.is_null()) SetRequest(std::move(made));
      _built.stamp = prepared.Stamp();
      _built.reference.assign(referenceText);
      _built.index = index;
      _built.subIndex = subIndex;
      _built.text = GetRequest();
      return Status::kSuccess;
    }
  }

  com::Bstr text = support::ReadTemplate(dtm, L"ReadRequest.xml");
  com::ComPtr<IXmlObject> object;
  const HRESULT hr = support::ParseDocument(dtm, L"FieldbusVarnP.H1ReadRequest", text.get(), object);
  if (FAILED(hr) && !object) DTM_LOG_ERROR("ReadCommand::Build failed to create Quorvex.ReadRequest hr = " << hr);
  if (!object) {
    DTM_LOG_ERROR("ReadCommand::Build GenericDtm NULL ");
    return Status::kGeneralFailure;
  }
  com::ComPtr<_H1ReadRequest> request = support::QueryDocument<_H1ReadRequest>(object);
  if (!request) {
    DTM_LOG_ERROR("ReadCommand::Build reqObj query insterface failed");
    return Status::kDocumentObjectFailed;
  }

  if (!referenceTaken) dtm->GetCommunicationReference(reference.Out());  // the document object's own copy
  // A request the document object could not complete (no index or sub-index
  // element in the template) is not sent: it would address another object.
  if (const HRESULT requestHr = request->ReadRequest(reference.get(), index, subIndex); FAILED(requestHr)) {
    DTM_LOG_ERROR("ReadCommand::Build ReadRequest failed hr = " << requestHr);
    return Status::kRequestDocumentFailed;
  }

  com::ComPtr<IXmlBuilder> builder = support::QueryDocument<IXmlBuilder>(object);
  if (!builder) {
    DTM_LOG_ERROR("ReadCommand::Build xmlBuilder query insterface failed");
    return Status::kDocumentObjectFailed;
  }
  com::Bstr xml;
  if (FAILED(builder->Build(xml.Out()))) {
    DTM_LOG_ERROR(" ReadCommand::Build :  Quorvex.ReadRequest Build XML Failed ");
    return Status::kRequestDocumentFailed;
  }
  SetRequest(std::move(xml));
  return Status::kSuccess;
}

StatusCode ReadCommand::ReadAnswerBytes(BSTR response, std::vector<BYTE>& bytes) {
  IGenericDtm* dtm = GetGenericDtm();
  if (!dtm) throw com::ComError(E_POINTER);

  // A plain answer is read by the source's decoder; the document object reads
  // the others (and the first, which shows the decoder what it reads).
  ReadAnswerDecoder* decoder = nullptr;
  if (FieldbusDataSource* source = GetFieldbusDataSource()) decoder = &source->GetReadAnswerDecoder();
  if (decoder) {
    if (decoder->DecodeInto(response, bytes) && !bytes.empty()) {
      DTM_LOG_DEBUG("ReadCommand::Parse Communication Byte Data ( " << DtmLib::Narrow(GetName())
                                                                    << " ) : " << support::HexBytes(bytes));
      return Status::kSuccess;
    }
  }

  com::ComPtr<IXmlObject> object;
  const HRESULT hr = support::ParseDocument(dtm, L"FieldbusVarnP.H1ReadResponse", response, object);
  if (FAILED(hr) || !object) {
    DTM_LOG_ERROR("ReadCommand::Parse failed to create Quorvex.ReadResponse");
    return Status::kDocumentObjectFailed;
  }
  com::ComPtr<_H1ReadResponse> answer = support::QueryDocument<_H1ReadResponse>(object);
  if (!answer) {
    DTM_LOG_ERROR("ReadCommand::Parse _ReadResponsePtr query insterface failed");
    return Status::kDocumentObjectFailed;
  }
  com::SafeArray array;
  com::ThrowIfFailed(answer->get_CommunicationByteData(array.Out()));
  // An answer without communication data (an error answer) gives no array
  // or, from the document library, an empty one: no read answer is empty.
  if (!array || array.size() == 0) {
    DTM_LOG_ERROR("ReadCommand::Parse Communication Error");
    return Status::kCommunicationError;
  }
  LONG lower = 0;
  SafeArrayGetLBound(array.get(), 1, &lower);
  bytes.resize(static_cast<std::size_t>(array.size()));
  for (LONG i = 0; i < array.size(); ++i) {
    LONG at = lower + i;
    SafeArrayGetElement(array.get(), &at, &bytes[static_cast<std::size_t>(i)]);
  }
  if (decoder) decoder->Confirm(response, bytes);
  DTM_LOG_DEBUG("ReadCommand::Parse Communication Byte Data ( " << DtmLib::Narrow(GetName())
                                                                << " ) : " << support::HexBytes(bytes));
  return Status::kSuccess;
}

namespace {

// The parameter's bytes of the answer into `slice`: all of them when its
// length covers the answer, else position .. position + length - 1 (unsigned,
// without overflow), each masked with the parameter's bit mask. False when
// the answer is too short for them.
bool CutParameterBytes(const DtmLib::ParameterDefinition& parameter, const std::vector<BYTE>& bytes,
                       std::vector<BYTE>& slice) {
  const std::uint64_t size = bytes.size();
  const std::uint64_t length = static_cast<std::uint32_t>(parameter.GetLength());
  if (length >= size) {
    slice.assign(bytes.begin(), bytes.end());
  } else {
    const std::uint64_t position = static_cast<std::uint32_t>(parameter.GetPosition());
    const std::uint64_t end = position + length;
    if (end > size) return false;
    slice.assign(bytes.begin() + static_cast<std::ptrdiff_t>(position), bytes.begin() + static_cast<std::ptrdiff_t>(end));
  }
  if (const std::int32_t mask = parameter.GetBitMask(); mask != 0) {
    for (BYTE& b : slice) b &= static_cast<BYTE>(mask & 0xFF);
  }
  return true;
}

}  // namespace

StatusCode ReadCommand::Parse(BSTR response) {
  DtmLib::BlockEntryLog trace("ReadCommand::Parse");
  // The answer's bytes and each parameter's share of them, in buffers the
  // worker keeps for their room.
  thread_local std::vector<BYTE> bytes;
  thread_local std::vector<BYTE> slice;
  if (const StatusCode status = ReadAnswerBytes(response, bytes); status != Status::kSuccess) return status;

  if (!GetCommandDefinition()) return Status::kSuccess;
  // The reply as the source resolved it for the call that runs the command.
  const ReadReplyPlan* resolved = GetReplyPlan();
  if (!resolved || !GetDataSource()) return ParseParameters(response, bytes, slice);
  const ReadReplyPlan& plan = *resolved;
  if (!plan.hasReply) return Status::kSuccess;

  com::Variant value;  // every conversion fills it; each value is moved on
  for (const ReadReplyField& field : plan.fields) {
    if (!field.parameter) {
      DTM_LOG_ERROR("ReadCommand::Parse paramDef null");
      continue;
    }
    if (field.application) continue;
    const DtmLib::ParameterDefinition& parameter = *field.parameter;
    if (!field.converter) {
      DTM_LOG_ERROR("ReadCommand::Parse Device To Host Convertor not found for data type"
                    << DtmLib::Narrow(parameter.GetDataType()));
      return Status::kNoReadConverter;
    }
    if (!CutParameterBytes(parameter, bytes, slice)) {
      DTM_LOG_ERROR("ReadCommand::Parse Invalid Response for item" << DtmLib::Narrow(parameter.GetName()));
      DTM_LOG_ERROR("ReadCommand::Parse Invalid Response; Rsponse Got is : " << DtmLib::Narrow(com::BstrView(response)));
      return Status::kInvalidReadAnswer;
    }
    if (field.converter->Convert(slice, value.get(), 0) == 0) {
      DTM_LOG_ERROR("ReadCommand::Parse DeviceToHost Conversion failed");
      return Status::kReadConversionFailed;
    }
    StoreValue(parameter.GetName(), std::move(value));
  }
  return Status::kSuccess;
}

StatusCode ReadCommand::ParseParameters(BSTR response, const std::vector<BYTE>& bytes, std::vector<BYTE>& slice) {
  const DtmLib::ConfigurationElementList* parameters =
      GetCommandDefinition() ? GetCommandDefinition()->GetReplyParameters() : nullptr;
  if (!parameters) return Status::kSuccess;

  static constexpr std::wstring_view kApplication = L"Application";
  com::Variant value;  // every conversion overwrites it
  for (const DtmLib::ConfigurationElementDefinition* element : *parameters) {
    const DtmLib::ParameterDefinition* parameter = support::AsParameter(element);
    if (!parameter) {
      DTM_LOG_ERROR("ReadCommand::Parse paramDef null");
      continue;
    }
    if (parameter->GetSource() == kApplication) continue;
    DtmLib::DataSource* dataSource = GetDataSource();
    if (!dataSource) {
      DTM_LOG_ERROR("ReadCommand::Parse fieldbus dataSource null");
      return Status::kGeneralFailure;
    }
    DtmLib::DeviceToHostConverter* converter = dataSource->GetDeviceToHostConverter(parameter->GetDataType());
    if (!converter) {
      DTM_LOG_ERROR("ReadCommand::Parse Device To Host Convertor not found for data type"
                    << DtmLib::Narrow(parameter->GetDataType()));
      return Status::kNoReadConverter;
    }
    if (!CutParameterBytes(*parameter, bytes, slice)) {
      DTM_LOG_ERROR("ReadCommand::Parse Invalid Response for item" << DtmLib::Narrow(parameter->GetName()));
      DTM_LOG_ERROR("ReadCommand::Parse Invalid Response; Rsponse Got is : " << DtmLib::Narrow(com::BstrView(response)));
      return Status::kInvalidReadAnswer;
    }
    if (converter->Convert(slice, value.get(), 0) == 0) {
      DTM_LOG_ERROR("ReadCommand::Parse DeviceToHost Conversion failed");
      return Status::kReadConversionFailed;
    }
    StoreValue(parameter->GetName(), std::move(value));
  }
  return Status::kSuccess;
}

com::Variant ReadCommand::GetValue(const std::wstring& name) { return _values[name]; }

}  // namespace FieldbusLib
