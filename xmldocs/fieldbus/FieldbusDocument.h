// Shared pieces of the FF H1 document classes: the selection namespaces they
// bind and the document base with the FMS request steps and the refusing trap.
#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "platform/com/bstr.h"
#include "xmldocs/common/XmlDocumentObject.h"

namespace fieldbusdocs {

// Read and write requests and the read response.
inline constexpr wchar_t kFmsSelection[] =
    L"xmlns='x-schema:FdtFFH1CommunicationSchema.xml' xmlns:fdt='x-schema:FDTDataTypesSchema.xml' "
    L"xmlns:fftypes='x-schema:FdtFFDataTypesSchema.xml' xmlns:fms='x-schema:FdtFFFmsSchema.xml'";
// SM identify and FMS initiate documents.
inline constexpr wchar_t kIdentifySelection[] =
    L"xmlns='x-schema:FdtFFH1CommunicationSchema.xml' xmlns:fdt='x-schema:FDTDataTypesSchema.xml' "
    L"xmlns:fftypes='x-schema:FdtFFDataTypesSchema.xml'";
// The connect response (set before its text is loaded).
inline constexpr wchar_t kConnectResponseSelection[] =
    L"xmlns:fdt='x-schema:FDTDataTypesSchema.xml' xmlns='x-schema:FdtFFH1CommunicationSchema.xml' "
    L"xmlns:fms='x-schema:FdtFFFmsSchema.xml' xmlns:fftypes='x-schema:FdtFFDataTypesSchema.xml'";
// The disconnect request.
inline constexpr wchar_t kDisconnectSelection[] =
    L"xmlns:x='x-schema:FdtFFH1CommunicationSchema.xml' xmlns:fdt='x-schema:FDTDataTypesSchema.xml'";
// The DTM parameter document.
inline constexpr wchar_t kParameterSelection[] =
    L"xmlns:x='x-schema:DTMParameterSchema.xml' xmlns:fdt='x-schema:FDTDataTypesSchema.xml' "
    L"xmlns:fftypes='x-schema:FdtFFDataTypesSchema.xml' xmlns:ffmanage='x-schema:FdtFFH1ManagementSchema.xml'";
// The FF H1 channel parameter document.
inline constexpr wchar_t kChannelSelection[] =
    L"xmlns:x='x-schema:FdtFFChannelParameterSchema.xml' xmlns:fdt='x-schema:FDTDataTypesSchema.xml' "
    L"xmlns:fftypes='x-schema:FdtFFDataTypesSchema.xml'";
// The device identification document.
inline constexpr wchar_t kIdentificationSelection[] =
    L"xmlns:x='x-schema:FDTFieldbusDeviceTypeIdentSchema.xml' "
    L"xmlns:fieldbusident='x-schema:FDTFieldbusIdentSchema.xml' xmlns:fdt='x-schema:FDTDataTypesSchema.xml'";

inline std::wstring Text(BSTR value) { return com::BstrToWString(value); }

template <class DefaultInterface>
class FieldbusDocument : public xmldocs::XmlDocumentObject<DefaultInterface> {
 protected:
  using Base = xmldocs::XmlDocumentObject<DefaultInterface>;
  using Base::Base;

  // A trap that logs "ErroCode = <n> ,Description = <d>" under label and,
  // unlike the plain trap, answers the failure: the caller must not take a
  // half-built request or a missing value for a success.
  template <class Body>
  HRESULT Refusing(std::wstring_view label, Body&& body) {
    HRESULT failure = S_OK;
    HRESULT hr = this->TrappedWith(std::forward<Body>(body), [&](const xmldocs::DocError& error) {
      failure = error.Hr();
      this->LogError(label, xmldocs::TrapText(error));
    });
    return FAILED(hr) ? hr : failure;
  }

  // The common steps of the FMS read and write requests on the first element
  // named requestName: communication reference, object index and sub-index.
  // A sub-index of 0 removes the "fftypes:SubIndex" element (a template
  // without one already says "no sub-index"). Returns the request element.
  xml::Node WriteObjectAddress(std::wstring_view requestName, BSTR comRef, LONG index, LONG subIndex) {
    xml::Node request = this->Required(this->FirstElementByName(requestName));
    this->PutText(this->Required(this->AttributeByName(request, L"fftypes:communicationReference")), Text(comRef));
    xml::Node indexElement = this->Required(this->SelectNode(request, L"fms:AccessSpecificationVar/fftypes:Index"));
    this->PutLong(this->Required(this->AttributeByName(indexElement, L"fdt:index")), index);
    xml::Node sub = this->SelectNode(request, L"fftypes:SubIndex");
    if (subIndex != 0) {
      this->PutLong(this->Required(this->AttributeByName(this->Required(sub), L"subIndex")), subIndex);
    } else if (!sub.isNull()) {
      this->RemoveNode(sub);
    }
    return request;
  }

  // The attribute's value as a new BSTR (typed value converted to text).
  static BSTR TextOf(const xml::Node& element, std::wstring_view attribute) {
    return com::AllocBstr(Base::TextValue(Base::Required(Base::AttributeByName(element, attribute))));
  }
  // Sets an existing attribute's typed value from a text / a 32-bit integer.
  static void SetText(const xml::Node& element, std::wstring_view attribute, std::wstring_view value) {
    Base::PutText(Base::Required(Base::AttributeByName(element, attribute)), value);
  }
  static void SetLong(const xml::Node& element, std::wstring_view attribute, LONG value) {
    Base::PutLong(Base::Required(Base::AttributeByName(element, attribute)), value);
  }
};

}  // namespace fieldbusdocs
