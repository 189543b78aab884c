// The FDT DTM parameter document of the FF H1 device: tags, bus address, storage and data-set state,
// channel references and exported variables.
#pragma once

#include "platform/com/bstr.h"
#include "platform/com/dispatch.h"
#include "platform/com/safearray.h"
#include "platform/com/unknown.h"

// The default interface; its members start at slot 7 in this order.
struct _DtmH1Parameter : IDispatch {
  // By COM's rule this id stands for the exact slot order and signatures below, so a changed
  // layout needs a new id.
  static constexpr GUID kIID{0x920ad9bc, 0x97ea, 0x45fe, {0x88, 0x5d, 0x69, 0xe6, 0xf6, 0x3d, 0xe3, 0xc8}};
  using BaseInterface = IDispatch;

  // IUnknown fills slots 0 to 2 and IDispatch 3 to 6, which puts this member at slot 7, byte
  // offset 56 with 8-byte pointers. A member inserted here would shift all the later ones and
  // break callers built against the old table. By COM convention the caller frees a returned BSTR,
  // while one passed in stays the caller's.
  virtual HRESULT get_DeviceID(BSTR* value) = 0;  // 7
  virtual HRESULT put_DeviceID(BSTR value) = 0;  // 8
  virtual HRESULT get_DeviceTag(BSTR* value) = 0;  // 9
  virtual HRESULT put_DeviceTag(BSTR value) = 0;  // 10
  virtual HRESULT get_PdTag(BSTR* value) = 0;  // 11
  virtual HRESULT put_PdTag(BSTR value) = 0;  // 12
  // SHORT is signed and 16 bits wide: 32767 is the largest value, and 40000 narrowed to it arrives
  // as -25536.
  virtual HRESULT get_ThisNode(SHORT* value) = 0;  // 13
  virtual HRESULT put_ThisNode(SHORT value) = 0;  // 14
  virtual HRESULT get_nodeId(SHORT* value) = 0;  // 15
  virtual HRESULT put_nodeId(SHORT value) = 0;  // 16
  virtual HRESULT get_ThisLink(SHORT* value) = 0;  // 17
  virtual HRESULT put_ThisLink(SHORT value) = 0;  // 18
  virtual HRESULT get_VfdSelector(SHORT* value) = 0;  // 19
  virtual HRESULT put_VfdSelector(SHORT value) = 0;  // 20
  virtual HRESULT get_SlaveAddress(SHORT* value) = 0;  // 21
  virtual HRESULT put_SlaveAddress(SHORT value) = 0;  // 22
  virtual HRESULT get_StorageState(BSTR* value) = 0;  // 23
  virtual HRESULT put_StorageState(BSTR value) = 0;  // 24
  virtual HRESULT get_DataSetState(BSTR* value) = 0;  // 25
  virtual HRESULT put_DataSetState(BSTR value) = 0;  // 26
  virtual HRESULT AddChannelReference(BSTR channelName, BSTR busCategory, BSTR channelMode) = 0;  // 27
  virtual HRESULT AddChannelReferenceOld(BSTR channelName) = 0;  // 28
  // By COM convention the caller owns the returned array and destroys it.
  virtual HRESULT GetExportedVariables(SAFEARRAY** exportedVariables) = 0;  // 29
  virtual HRESULT AddDtmVariableDisplayNode(BSTR Name, BSTR str) = 0;  // 30
  virtual HRESULT AddDtmVariableVariantStringDataNode(BSTR Name, BSTR datatype, BSTR str) = 0;  // 31
  virtual HRESULT AddDtmVariableVariantNumberDataNode(BSTR Name, BSTR datatype, BSTR number) = 0;  // 32
  virtual HRESULT AddDtmVariableVariantTimeDataNode(BSTR Name, BSTR datatype, BSTR time) = 0;  // 33
  virtual HRESULT AddDtmVariableVariantEnumeratorVariableNode(BSTR Name, BSTR datatype, BSTR index, BSTR nameStr) = 0;  // 34
  virtual HRESULT AddDtmVariableVariantBitEnumeratorVariableNode(BSTR Name, BSTR datatype, BSTR index, BSTR nameStr) = 0;  // 35
  virtual HRESULT AddDtmVariableVariantBinaryVariableNode(BSTR Name, BSTR datatype, BSTR binData) = 0;  // 36
  virtual HRESULT AddDtmVariableVariantStructuredVariableNode(BSTR Name, BSTR datatype, BSTR binData, BSTR bitLength, BSTR str, BSTR reference) = 0;  // 37
  // VARIANT_TRUE is -1, not 1, so pass the named constants.
  virtual HRESULT AddModifiedInDevice(VARIANT_BOOL modifiedInDevice) = 0;  // 38
  virtual HRESULT AddDtmDevTypeIdandVersion(BSTR dtmDevTypeID, BSTR dtmDevTypeIDVersion) = 0;  // 39
  // The setter comes before the getter here, unlike the pairs above. Keep that order, or a read
  // through slot 41 would reach the setter.
  virtual HRESULT put_modifiedInDevice(VARIANT_BOOL value) = 0;  // 40
  virtual HRESULT get_modifiedInDevice(VARIANT_BOOL* value) = 0;  // 41
};

// Names the class to create, while kIID names the interface to ask it for.
inline constexpr CLSID CLSID_DtmH1Parameter{0x6f1b5a0a, 0xf308, 0x4ea8, {0x8b, 0x85, 0x20, 0x40, 0x49, 0x41, 0x01, 0x83}};
