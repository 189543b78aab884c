// The in-house interface through which the DTM fills its documentation
// document (GenericVarnP.DtmDocument): the header values, the groups and the
// documented variables. Dual; its own methods start at slot 7 in declaration
// order, every argument is a BSTR and every method answers only its HRESULT.
#pragma once

#include "platform/com/dispatch.h"
#include "platform/com/unknown.h"

// Callers reach these methods by slot number, so the declaration order is part of the contract
// along with the IID. IUnknown takes slots 0 to 2 and IDispatch 3 to 6, which puts the first
// method here at 7; AddGroup, the fourteenth, lands at 7 + 13 = 20. Inserting, removing or
// reordering a method shifts every slot after it and breaks callers built against the old layout.
struct IGenericDtmDocument : IDispatch {
  static constexpr GUID kIID{0x0794205f, 0x81a6, 0x48f6, {0xb9, 0xcc, 0x53, 0xa5, 0xa9, 0x10, 0x24, 0x4f}};
  using BaseInterface = IDispatch;

  virtual HRESULT SetTitle(BSTR title) = 0;                                    // 7
  virtual HRESULT SetManufacturerId(BSTR id) = 0;                              // 8
  virtual HRESULT SetClassificationId(BSTR id) = 0;                            // 9
  virtual HRESULT SetDeviceTypeId(BSTR deviceTypeId) = 0;                      // 10
  virtual HRESULT SetDeviceTypeInformation(BSTR deviceTypeInfo) = 0;           // 11
  virtual HRESULT SetDeviceDescriptor(BSTR deviceDescriptor) = 0;              // 12
  virtual HRESULT SetDate(BSTR dtmdate) = 0;                                   // 13
  virtual HRESULT SetDeviceName(BSTR deviceName) = 0;                          // 14
  virtual HRESULT SetVendorName(BSTR vendorname) = 0;                          // 15
  virtual HRESULT SetVersion(BSTR version) = 0;                                // 16
  virtual HRESULT SetDeviceDate(BSTR deviceDate) = 0;                          // 17
  virtual HRESULT SetMainGroupTitle(BSTR sectionTitle) = 0;                    // 18
  virtual HRESULT SetMainGroupImage(BSTR title, BSTR path) = 0;                // 19
  virtual HRESULT AddGroup(BSTR groupName) = 0;                                // 20
  // A variable names its group by text, not by a handle or index. All arguments share the type
  // BSTR, so the compiler accepts swapped ones without a warning; check the order at each call.
  virtual HRESULT AddVariable(BSTR groupName, BSTR variableName, BSTR value, BSTR description,
                              BSTR status) = 0;                                // 21
  // The unit pair goes between description and status, so status stays the last argument in all
  // four variants.
  virtual HRESULT AddVariableWithUnit(BSTR groupName, BSTR variableName, BSTR value, BSTR description,
                                      BSTR unitValue, BSTR unitDescription, BSTR status) = 0;  // 22
  virtual HRESULT AddVariableWithUnitAndRange(BSTR groupName, BSTR variableName, BSTR value, BSTR description,
                                              BSTR unitValue, BSTR unitDescription, BSTR lowerRange,
                                              BSTR upperRange, BSTR status) = 0;               // 23
  // Has the range but no unit, so its fifth argument is lowerRange where slots 22 and 23 take
  // unitValue.
  virtual HRESULT AddVariableWithRange(BSTR groupName, BSTR variableName, BSTR value, BSTR description,
                                       BSTR lowerRange, BSTR upperRange, BSTR status) = 0;     // 24
};
