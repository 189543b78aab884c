// Fuzzes IXmlParser::Parse of every document class of GenericVarnP and
// FieldbusVarnP, each in its own Parse form, and then the class's members.
//
// Input: the first byte picks the class (modulo the number of classes); the
// rest is the XML text (UTF-8). When the text holds a NUL byte, the part
// before it is parsed first and the part after it parsed into the same object
// afterwards (a second Parse replaces the content; classes that keep state
// between calls must not keep anything of the first document).
//
// After each Parse the class's read members run in a fixed order, then its
// writing members with fixed arguments (what the DTM does with a template),
// then Build. Members answer failures or trap them; the harness only checks
// that nothing crashes, leaks or runs into undefined behaviour.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "fuzz/doc_fuzz_support.h"
#include "platform/com/safearray.h"
#include "platform/com/variant.h"
#include "xmldocs/fieldbus/ChannelParameters.h"
#include "xmldocs/fieldbus/DtmH1Parameter.h"
#include "xmldocs/fieldbus/H1ConnectRequest.h"
#include "xmldocs/fieldbus/H1ConnectResponse.h"
#include "xmldocs/fieldbus/H1DeviceIdentification.h"
#include "xmldocs/fieldbus/H1DisConnectRequest.h"
#include "xmldocs/fieldbus/H1FmsInitiateRequest.h"
#include "xmldocs/fieldbus/H1FmsInitiateResponse.h"
#include "xmldocs/fieldbus/H1ReadRequest.h"
#include "xmldocs/fieldbus/H1ReadResponse.h"
#include "xmldocs/fieldbus/H1SmIdentifyRequest.h"
#include "xmldocs/fieldbus/H1SmIdentifyResponse.h"
#include "xmldocs/fieldbus/H1WriteRequest.h"
#include "xmldocs/fieldbus/H1WriteResponse.h"
#include "xmldocs/generic/AuditTrial.h"
#include "xmldocs/generic/BasicChannelParameters.h"
#include "xmldocs/generic/DTMFunctionCall.h"
#include "xmldocs/generic/DTMGetFunctions.h"
#include "xmldocs/generic/DeviceStatus.h"
#include "xmldocs/generic/DeviceType.h"
#include "xmldocs/generic/DtmDocument.h"
#include "xmldocs/generic/DtmFunctions.h"
#include "xmldocs/generic/DtmInformation.h"
#include "xmldocs/generic/DtmMenu.h"
#include "xmldocs/generic/FDTUserMessage.h"
#include "xmldocs/generic/FrameInformation.h"
#include "xmldocs/generic/OnlineCompare.h"
#include "xmldocs/generic/ParentInformation.h"
#include "xmldocs/generic/SingleDevReadRequest.h"
#include "xmldocs/generic/SingleDevResponse.h"
#include "xmldocs/generic/SingleDevWriteRequest.h"
#include "xmldocs/generic/SingleDeviceData.h"
#include "xmldocs/generic/SystemGuiLabel.h"
#include "xmldocs/generic/UserInformation.h"
#include "xmldocs/generic/XmlDomNode.h"

namespace {

using docfuzz::As;
using Members = std::function<void(const com::ComPtr<IXmlObject>&)>;

// A row pairs the ProgID that docfuzz::Create instantiates with the calls made on the object after
// a Parse. The ProgID is looked up at run time, so a misspelt one still compiles and aborts in
// Create once an input selects that row.
struct DocumentClass {
  const wchar_t* progId;
  // Runs once or twice per input, on the same object. The result of Parse is discarded, so the
  // function must cope with an object whose document was refused as well as with a parsed one.
  Members members;
};

// Fixed argument texts.
const com::Bstr kName(L"PV");
// Numeric text, so that members taking a value get something that converts to a number, while
// kOther serves as text that does not. These strings are shared by all inputs and passed as
// borrowed pointers; their holders stay the owners.
const com::Bstr kValue(L"12.5");
const com::Bstr kOther(L"fuzz");
const com::Bstr kEmpty(L"");

// Borrows the node; the caller keeps the reference. The null check covers a getter that answers
// S_OK without handing out a node.
void VisitNode(IXMLDOMNode* node) {
  if (!node) return;
  com::Bstr text;
  (void)node->get_nodeName(text.Out());
  (void)node->get_xml(text.Out());
  // getAttribute answers a VARIANT instead of a BSTR, hence the separate holder. The attribute is
  // asked for whatever the node is, so a node without it is exercised too.
  com::Variant value;
  (void)node->getAttribute(com::Bstr(L"major").get(), value.Out());
}

template <class I>
void VersionMembers(const com::ComPtr<IXmlObject>& object) {
  // As aborts the process when the interface is missing, so doc needs no null check here or in the
  // other member functions.
  auto doc = As<I>(object);
  SHORT number = 0;
  (void)doc->get_MajorVersion(&number);
  (void)doc->get_MinorVersion(&number);
  (void)doc->get_ReleaseVersion(&number);
  (void)doc->get_BuildVersion(&number);
  // Holds the reference that GetFdtVersionNode hands out until the function ends, which covers the
  // whole of VisitNode. Any answer other than S_OK, a success code such as S_FALSE included, skips
  // the visit.
  com::ComPtr<IXMLDOMNode> node;
  if (doc->GetFdtVersionNode(node.Out()) == S_OK) VisitNode(node.get());
}

// Used directly as the row function of DeviceStatus and called as the first step of OnlineCompare,
// so a call added here runs for both classes.
template <class I>
void StatusMembers(const com::ComPtr<IXmlObject>& object) {
  auto doc = As<I>(object);
  (void)doc->put_StatusFlag(kOther.get());
  (void)doc->put_DeviceInitiatedCommunication(kOther.get());
  (void)doc->put_StatusEntry(3, kName.get(), kValue.get());
}

// Adds one item in each of the three forms: with a value, with a communication error and with a
// plain error. The ids 1, 2 and 3 differ within a run, but an input with two documents adds the
// same ids again after the second Parse.
template <class I>
void SingleDevResponseMembers(const com::ComPtr<IXmlObject>& object) {
  auto doc = As<I>(object);
  // Needed by all three calls, so it is a named holder. The com::Bstr temporaries written inside
  // an argument list live until the end of their statement, which is long enough for a single
  // call.
  const com::Bstr stamp(L"2024-01-01T00:00:00");
  (void)doc->AddDtmItemInfo(1, stamp.get(), kOther.get(), com::Bstr(L"float").get(), kValue.get());
  (void)doc->AddDtmItemInfoWithComError(2, stamp.get(), kOther.get(), kOther.get(), kName.get());
  (void)doc->AddDtmItemInfoWithError(3, stamp.get(), kOther.get(), kOther.get());
}

// The position of a row is part of the input format, because the first input byte selects by
// index: 0 is DTMFunctionCall, 31 is H1ReadResponse. Inserting, removing or reordering rows makes
// stored inputs run a different class. Generic lambdas and instantiated function templates both
// fit, since Members is a std::function.
const DocumentClass kClasses[] = {
    // ---- GenericVarnP ----
    {L"GenericVarnP.DTMFunctionCall",
     [](const auto& object) {
       // The id is read before it is written; the other way round the getter would meet the 7 just
       // stored instead of the value from the parsed text.
       auto doc = As<_DTMFunctionCall>(object);
       SHORT id = 0;
       (void)doc->get_functionID(&id);
       (void)doc->put_functionID(7);
     }},
    {L"GenericVarnP.DTMGetFunctions",
     [](const auto& object) {
       com::Bstr phase;
       (void)As<_DTMGetFunctions>(object)->get_OperationPhase(phase.Out());
     }},
    {L"GenericVarnP.DtmMenu",
     [](const auto& object) {
       // VARIANT_BOOL is COM's 16-bit boolean, with -1 for true, so a C++ bool cannot take its
       // place as the out argument.
       VARIANT_BOOL enabled = VARIANT_FALSE;
       auto doc = As<_DtmMenu>(object);
       (void)doc->IsPrintIsEnabled(com::Bstr(L"1").get(), &enabled);
       (void)doc->IsPrintIsEnabled(kEmpty.get(), &enabled);
     }},
    {L"GenericVarnP.UserInformation",
     [](const auto& object) {
       auto doc = As<_UserInformation>(object);
       com::Bstr text;
       VARIANT_BOOL flag = VARIANT_FALSE;
       (void)doc->get_ProjectName(text.Out());
       (void)doc->get_UserName(text.Out());
       (void)doc->get_UserLevel(text.Out());
       (void)doc->get_LoginLocation(text.Out());
       (void)doc->get_SessionDescription(text.Out());
       (void)doc->get_Administrator(&flag);
       (void)doc->get_OEMService(&flag);
     }},
    {L"GenericVarnP.DeviceType",
     [](const auto& object) {
       auto doc = As<_DeviceType>(object);
       // The two lists have separate holders, so the first array is still alive while the second
       // is fetched.
       com::SafeArray list;
       (void)doc->get_BusCategory(list.Out());
       com::SafeArray languages;
       (void)doc->get_Language(languages.Out());
     }},
    {L"GenericVarnP.AuditTrial",
     [](const auto& object) {
       auto doc = As<_AuditTrial>(object);
       (void)doc->VariableEvent(kName.get(), kValue.get(), kOther.get());
       (void)doc->FunctionEvent(kName.get());
     }},
    {L"GenericVarnP.DeviceStatus", StatusMembers<_DeviceStatus>},
    {L"GenericVarnP.OnlineCompare",
     [](const auto& object) {
       // The shared status calls come first, so put_communicationError works on a document that
       // already received a status entry.
       StatusMembers<_OnlineCompare>(object);
       (void)As<_OnlineCompare>(object)->put_communicationError(kOther.get(), kName.get());
     }},
    {L"GenericVarnP.DtmFunctions",
     [](const auto& object) {
       (void)As<_DtmFunctions>(object)->put_AddDocument(kName.get(), com::Bstr(L"text/html").get(), kOther.get(),
                                                        kValue.get());
     }},
    {L"GenericVarnP.FDTUserMessage",
     [](const auto& object) {
       // The getters precede the putters so that they work on the parsed content. After the
       // putters, type, buttons, default and title would no longer come from the input.
       auto doc = As<_FDTUserMessage>(object);
       com::Bstr text;
       (void)doc->get_ResultMessage(text.Out());
       (void)doc->get_MessageType(text.Out());
       (void)doc->get_MessageButtons(text.Out());
       (void)doc->get_MessageDefault(text.Out());
       (void)doc->get_Title(text.Out());
       (void)doc->put_MessageType(kOther.get());
       (void)doc->put_MessageButtons(kOther.get());
       (void)doc->put_MessageDefault(kOther.get());
       (void)doc->put_Title(kOther.get());
       (void)doc->AddTextLine(kValue.get());
     }},
    {L"GenericVarnP.DtmInformation",
     [](const auto& object) {
       // Reads run first, against the parsed text, and the writes follow. On an input with two
       // documents the reads run again after the second Parse, when this object has already been
       // through the writes once.
       auto doc = As<_DtmInformation>(object);
       com::Bstr text;
       SHORT number = 0;
       LONG id = 0;
       // A DATE is a double that counts days, with the time of day as its fraction: the 45000.5
       // written below is noon of day 45000, so the conversion has to handle a time as well as a
       // day.
       DATE date = 0;
       VARIANT_BOOL flag = VARIANT_FALSE;
       (void)doc->get_ImagePath(text.Out());
       (void)doc->get_dtmname(text.Out());
       (void)doc->get_vendorname(text.Out());
       (void)doc->get_dtmversion(text.Out());
       (void)doc->get_dtmdate(&date);
       (void)doc->get_FdtVersionMajor(&number);
       (void)doc->get_FdtVersionMinor(&number);
       (void)doc->get_DeviceTypeInformation(text.Out());
       (void)doc->get_readAccess(&flag);
       (void)doc->get_ManufacturerId(&id);
       (void)doc->get_deviceTypeId(&id);
       (void)doc->get_ClassificationId(text.Out());
       (void)doc->get_writeAccess(&flag);
       (void)doc->GetAttribueValue(com::Bstr(L"fdt:FDT/fdt:DtmInfo/fdt:FDTVersion").get(), com::Bstr(L"major").get(),
                                   text.Out());
       (void)doc->put_dtmname(kOther.get());
       (void)doc->put_dtmdate(45000.5);
       (void)doc->put_FdtVersionMajor(1);
       (void)doc->put_ManufacturerId(26);
       (void)doc->put_readAccess(VARIANT_TRUE);
       (void)doc->put_DeviceTypeInformationPath(kOther.get());
       (void)doc->AddReleaseAndBuildInfo(com::Bstr(L"2").get(), com::Bstr(L"30").get());
       (void)doc->AddDtmDevTypeIdandVersion(kOther.get(), com::Bstr(L"1.0").get());
     }},
    {L"GenericVarnP.FrameInformation", VersionMembers<_FrameInformation>},
    {L"GenericVarnP.ParentInformation", VersionMembers<_ParentInformation>},
    {L"GenericVarnP.SystemGuiLabel",
     [](const auto& object) {
       com::Bstr label;
       (void)As<_SystemGuiLabel>(object)->get_GuiLabel(label.Out());
     }},
    {L"GenericVarnP.SingleDevReadRequest",
     [](const auto& object) {
       com::SafeArray ids;
       (void)As<_SingleDevReadRequest>(object)->GetDtmItemSelectionList(ids.Out());
     }},
    {L"GenericVarnP.SingleDevWriteRequest",
     [](const auto& object) {
       // The members below address items by position, so ParseRequestData runs before the list is
       // sized. Its result is ignored, which means the size is also asked for after a failed
       // parse.
       auto doc = As<_SingleDevWriteRequest>(object);
       (void)doc->ParseRequestData();
       // The loop below visits at most the indices 0 to 64. A count of 3 gives 0, 1, 2 and 3, the
       // last one past the end; a count of 100 stops at 64, still inside the list; a negative
       // count gives no pass. The cap bounds the work per input.
       SHORT count = 0;
       // Leaves only this lambda, so the negative index is not tried either, while the harness
       // goes on to the second document, if there is one, and to Build.
       if (doc->GetItemListSize(&count) != S_OK) return;
       // One past the end as well: the index check must hold.
       for (SHORT i = 0; i <= std::min<SHORT>(count, 64); ++i) {
         // The item members take the index by pointer. Passing a copy keeps the loop counter out
         // of their reach, so a member that wrote to its argument could not upset the loop.
         SHORT index = i;
         SHORT id = 0;
         (void)doc->GetItemID(&index, &id);
         // Declared inside the loop, so each item's value arrives in a fresh holder and the
         // previous one is gone by then.
         com::Variant value;
         (void)doc->GetItemValue(&index, value.Out());
       }
       // Checks the lower bound, which the loop never reaches because it starts at 0. It needs a
       // variable of its own since the index is passed by address.
       SHORT negative = -1;
       SHORT id = 0;
       (void)doc->GetItemID(&negative, &id);
     }},
    {L"GenericVarnP.SingleDevReadResponse", SingleDevResponseMembers<_SingleDevReadResponse>},
    {L"GenericVarnP.SingleDevWriteResponse", SingleDevResponseMembers<_SingleDevWriteResponse>},
    {L"GenericVarnP.SingleDeviceData",
     [](const auto& object) {
       (void)As<_SingleDeviceData>(object)->AddDtmItemInfo(4, kName.get(), com::Bstr(L"float").get(), kOther.get(),
                                                           kName.get(), 1, 0, kOther.get(), kOther.get(), kOther.get());
     }},
    {L"GenericVarnP.DtmDocument",
     [](const auto& object) {
       // The order matters for the last calls: AddGroup gets "PV" before any variable is added.
       // Three of the four variable calls also pass "PV" first, whereas AddVariableWithRange
       // passes "fuzz", a name that AddGroup was not given here.
       auto doc = As<_DtmDocument>(object);
       (void)doc->IGenericDtmDocument_SetTitle(kOther.get());
       (void)doc->IGenericDtmDocument_SetManufacturerId(kOther.get());
       (void)doc->IGenericDtmDocument_SetClassificationId(kOther.get());
       (void)doc->IGenericDtmDocument_SetDeviceTypeId(kOther.get());
       (void)doc->IGenericDtmDocument_SetDeviceTypeInformation(kOther.get());
       (void)doc->IGenericDtmDocument_SetDeviceDescriptor(kOther.get());
       (void)doc->IGenericDtmDocument_SetDate(kOther.get());
       (void)doc->IGenericDtmDocument_SetDeviceName(kOther.get());
       (void)doc->IGenericDtmDocument_SetVendorName(kOther.get());
       (void)doc->IGenericDtmDocument_SetVersion(kOther.get());
       (void)doc->IGenericDtmDocument_SetDeviceDate(kOther.get());
       (void)doc->IGenericDtmDocument_SetMainGroupTitle(kOther.get());
       (void)doc->IGenericDtmDocument_SetMainGroupImage(kOther.get(), kOther.get());
       (void)doc->IGenericDtmDocument_AddGroup(kName.get());
       (void)doc->IGenericDtmDocument_AddVariable(kName.get(), kName.get(), kValue.get(), kOther.get(), kOther.get());
       (void)doc->IGenericDtmDocument_AddVariableWithRange(kOther.get(), kName.get(), kValue.get(), kOther.get(),
                                                           kEmpty.get(), kValue.get(), kOther.get());
       (void)doc->IGenericDtmDocument_AddVariableWithUnit(kName.get(), kName.get(), kValue.get(), kOther.get(),
                                                          kOther.get(), kOther.get(), kOther.get());
       (void)doc->IGenericDtmDocument_AddVariableWithUnitAndRange(kName.get(), kName.get(), kValue.get(), kOther.get(),
                                                                  kOther.get(), kOther.get(), kEmpty.get(),
                                                                  kValue.get(), kOther.get());
     }},
    // ---- FieldbusVarnP ----
    {L"FieldbusVarnP.DtmH1Parameter",
     [](const auto& object) {
       // Getters come first so that they see the parsed parameters. At the end AddModifiedInDevice
       // passes true and put_modifiedInDevice then passes false, so the second call meets whatever
       // the first one left in the document.
       auto doc = As<_DtmH1Parameter>(object);
       com::Bstr text;
       SHORT number = 0;
       VARIANT_BOOL flag = VARIANT_FALSE;
       (void)doc->get_DeviceID(text.Out());
       (void)doc->get_DeviceTag(text.Out());
       (void)doc->get_PdTag(text.Out());
       (void)doc->get_ThisNode(&number);
       (void)doc->get_nodeId(&number);
       (void)doc->get_ThisLink(&number);
       (void)doc->get_VfdSelector(&number);
       (void)doc->get_SlaveAddress(&number);
       (void)doc->get_StorageState(text.Out());
       (void)doc->get_DataSetState(text.Out());
       com::SafeArray exported;
       (void)doc->GetExportedVariables(exported.Out());
       (void)doc->get_modifiedInDevice(&flag);
       (void)doc->put_DeviceTag(kOther.get());
       (void)doc->put_nodeId(20);
       (void)doc->AddChannelReference(kName.get(), kOther.get(), kOther.get());
       (void)doc->AddChannelReferenceOld(kName.get());
       (void)doc->AddDtmVariableDisplayNode(kName.get(), kOther.get());
       (void)doc->AddDtmVariableVariantNumberDataNode(kName.get(), com::Bstr(L"float").get(), kValue.get());
       (void)doc->AddModifiedInDevice(VARIANT_TRUE);
       (void)doc->put_modifiedInDevice(VARIANT_FALSE);
     }},
    {L"FieldbusVarnP.ChannelParameters",
     [](const auto& object) {
       auto doc = As<_ChannelParameters>(object);
       // GetFDTChannel and GetVersionInformation fill several strings in one call, so each out
       // argument needs its own holder. Reusing one, as the single-string getters do, would hand
       // the same address to several arguments.
       com::Bstr tag, id, type, signal, name, vendor, version;
       VARIANT_BOOL flag = VARIANT_FALSE;
       SHORT number = 0;
       DATE date = 0;
       (void)doc->GetFDTChannel(tag.Out(), id.Out(), &flag, &number, type.Out(), signal.Out());
       (void)doc->GetVersionInformation(name.Out(), vendor.Out(), version.Out(), &date);
       (void)doc->SetFDTChannel(kName.get(), kOther.get(), VARIANT_TRUE, 2, kOther.get(), kOther.get());
       (void)doc->put_BasicChannel(kName.get(), kValue.get());
       (void)doc->SetParameterAddress(kOther.get(), 1000, 3);
       (void)doc->SetSemanticInformation(kOther.get(), kOther.get());
       (void)doc->SetVersionInformation(kOther.get(), kOther.get(), kOther.get(), 45000.0);
     }},
    {L"FieldbusVarnP.H1DeviceIdentification",
     [](const auto& object) {
       // The harness drops Parse's own result, so this member is asked whether or not the text
       // parsed, which covers both of its outcomes.
       VARIANT_BOOL flag = VARIANT_FALSE;
       (void)As<_H1DeviceIdentification>(object)->IsParseError(&flag);
     }},
    {L"FieldbusVarnP.H1ConnectRequest",
     [](const auto& object) {
       auto doc = As<_H1ConnectRequest>(object);
       (void)doc->put_api(1);
       (void)doc->put_BusAddress(17);
     }},
    {L"FieldbusVarnP.H1ConnectResponse",
     [](const auto& object) {
       auto doc = As<_H1ConnectResponse>(object);
       com::Bstr text;
       VARIANT_BOOL flag = VARIANT_FALSE;
       (void)doc->get_CommunicationReference(text.Out());
       (void)doc->get_IsCommunicationError(&flag);
     }},
    {L"FieldbusVarnP.H1DisConnectRequest",
     [](const auto& object) { (void)As<_H1DisConnectRequest>(object)->put_CommunicationReference(kOther.get()); }},
    {L"FieldbusVarnP.H1SmIdentifyRequest",
     [](const auto& object) {
       (void)As<_H1SmIdentifyRequest>(object)->SmIdentifyRequest(kOther.get(), 4096, 33, 2);
     }},
    {L"FieldbusVarnP.H1SmIdentifyResponse",
     [](const auto& object) {
       auto doc = As<_H1SmIdentifyResponse>(object);
       com::Bstr text;
       VARIANT_BOOL flag = VARIANT_FALSE;
       (void)doc->get_CommunicationReference(text.Out());
       (void)doc->get_ResponseEntryTag(text.Out());
       (void)doc->get_DeviceID(text.Out());
       (void)doc->get_IsCommunicationError(&flag);
     }},
    {L"FieldbusVarnP.H1FmsInitiateRequest",
     [](const auto& object) {
       auto doc = As<_H1FmsInitiateRequest>(object);
       (void)doc->FmsInitiateRequest(kOther.get(), kOther.get(), kName.get());
       (void)doc->DataLinkAddress(4096, 33, 2);
       (void)doc->vfdTag(kOther.get());
     }},
    {L"FieldbusVarnP.H1FmsInitiateResponse",
     [](const auto& object) {
       auto doc = As<_H1FmsInitiateResponse>(object);
       com::Bstr text;
       SHORT number = 0;
       (void)doc->get_CommunicationReference(text.Out());
       (void)doc->get_VersionOd(&number);
       (void)doc->get_ProfileNumberCalled(&number);
     }},
    {L"FieldbusVarnP.H1ReadRequest",
     [](const auto& object) {
       // Two requests go into the same object, differing only in the last argument, 3 and then 0.
       // The second call therefore works on a document that the first has already filled in.
       auto doc = As<_H1ReadRequest>(object);
       (void)doc->ReadRequest(kOther.get(), 1042, 3);
       (void)doc->ReadRequest(kOther.get(), 1042, 0);
     }},
    {L"FieldbusVarnP.H1ReadResponse",
     [](const auto& object) {
       auto doc = As<_H1ReadResponse>(object);
       com::Bstr text;
       (void)doc->get_CommunicationReference(text.Out());
       // Only fetching and releasing the array is exercised here; its elements are not read and a
       // missing array is not reported.
       com::SafeArray bytes;
       (void)doc->get_CommunicationByteData(bytes.Out());
     }},
    {L"FieldbusVarnP.H1WriteRequest",
     [](const auto& object) {
       // Three byte elements with lower bound 0. Their contents are not set, because nothing here
       // compares what the request writes.
       com::SafeArray data(SafeArrayCreateVector(VT_UI1, 0, 3));
       // WriteRequest takes the address of a SAFEARRAY pointer. It gets the address of this copy,
       // so data keeps its own pointer and remains the owner even if the callee changes raw.
       SAFEARRAY* raw = data.get();
       (void)As<_H1WriteRequest>(object)->WriteRequest(kOther.get(), 7, 2, &raw);
     }},
    {L"FieldbusVarnP.H1WriteResponse",
     [](const auto& object) {
       auto doc = As<_H1WriteResponse>(object);
       com::Bstr text;
       (void)doc->get_CommunicationReference(text.Out());
       (void)doc->get_ResponseType(text.Out());
       (void)doc->get_ErrorClass(text.Out());
       (void)doc->get_ErrorCode(text.Out());
       (void)doc->get_ErrorDesc(text.Out());
     }},
    // Appended last: the first bytes of the seeds keep naming their classes.
    {L"GenericVarnP.BasicChannelParameters",
     [](const auto& object) {
       // As the last row this has index 34, so the first bytes 34, 69, 104 and so on select it.
       // The reads precede the Set calls, which would otherwise replace the parsed version and
       // channel.
       auto doc = As<_BasicChannelParameters>(object);
       com::Bstr name, vendor, version, tag, id, category;
       DATE date = 0;
       (void)doc->GetVersionInformation(name.Out(), vendor.Out(), version.Out(), &date);
       (void)doc->GetBasicChannel(tag.Out(), id.Out());
       (void)doc->get_GatewayBusCategory(category.Out());
       (void)doc->SetVersionInformation(kOther.get(), kName.get(), kValue.get(), 45000.5);
       (void)doc->SetBasicChannel(kName.get(), kOther.get());
       (void)doc->put_GatewayBusCategory(kOther.get());
     }},
};

// Follows the table by itself, but it is also the modulus, so a new row at the end still moves
// first bytes at or above the old count. With 35 rows byte 40 selects index 5; with 36 it would
// select index 4.
constexpr std::size_t kClassCount = sizeof(kClasses) / sizeof(kClasses[0]);

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Registers the libraries and loads the schemas before the first input, so a set-up failure
  // aborts at start-up and is not blamed on an input. Later Create calls reuse the same schema
  // collection.
  docfuzz::Initialize();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The selector byte must exist before data[0] is read. An input of one byte passes this check
  // and parses an empty text.
  if (size == 0) return 0;
  // The modulo keeps the index within the table for every byte value: 255 % 35 is 10,
  // DtmInformation. The reference stays valid because the table lives as long as the process.
  const DocumentClass& documentClass = kClasses[data[0] % kClassCount];
  const std::uint8_t* text = data + 1;
  const std::size_t length = size - 1;
  // Points at the first NUL, or at the end of the text when there is none. Only the first NUL
  // separates; later ones stay in the second document's text.
  const std::uint8_t* split = std::find(text, text + length, std::uint8_t{0});

  // Declared before object, so it is destroyed after it, and the document never outlives the
  // logger it was initialised with. Both are new for each input, so no document state carries over
  // between inputs.
  com::ComPtr<FakeGenericDtm> logger = com::MakeObject<FakeGenericDtm>();
  com::ComPtr<IXmlObject> object = docfuzz::Create(documentClass.progId, logger.get());
  (void)docfuzz::Parse(object, docfuzz::Text(text, static_cast<std::size_t>(split - text)));
  // Runs even when Parse failed, since a refused document must leave the object in a state its
  // members can handle.
  documentClass.members(object);
  // For the bytes "AB", NUL, "C" after the selector, length is 4 and split is at offset 2: the
  // first text has 2 bytes and the second 4 - 2 - 1 = 1. A trailing NUL gives an empty second
  // text, which is still parsed.
  if (split != text + length) {
    (void)docfuzz::Parse(object, docfuzz::Text(split + 1, static_cast<std::size_t>(text + length - split - 1)));
    // The same calls run again on the reused object. Build follows once, after the last round, so
    // with two documents it serialises only the final state.
    documentClass.members(object);
  }
  (void)docfuzz::Build(object);
  // 0 is libFuzzer's normal answer and lets the input join the corpus, whether or not its text
  // parsed.
  return 0;
}
