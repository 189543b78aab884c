// The in-house interfaces are called by table slot: each one's own methods must
// follow IDispatch directly, in the documented order. Slot numbers here count as
// the callers do (IUnknown 0-2, IDispatch 3-6, own methods from 7).
#include <cstddef>
#include <cstdint>
#include <cstring>

#include <gtest/gtest.h>

#include "tests/support/InterfaceSlots.h"

#include "interfaces/GenericDtm.h"
#include "interfaces/XmlObject.h"
#include "tests/support/FakeGenericDtm.h"

namespace {

// A caller that goes by slot number would reach the wrong method after a shift, with no error from
// the compiler, so adding, removing or reordering virtual methods has to be caught here.
TEST(InHouseInterfacesTest, MethodsSitAtTheirSlots) {
// A shorthand for this table only; it is undefined again right after it.
#define SLOT(method, n) DTM_SLOT_ROW(method, n)
  // Not every method is listed, but a listed one also guards those before it. An extra method
  // between Validate (16) and GetCommunicationReference (20), for example, would push the latter
  // to 21 and fail its row. IGenericDtm1 and IGenericDtm2 start again at 7, so they are separate
  // tables on top of IDispatch and do not continue IGenericDtm, whose own methods reach at least
  // slot 61.
  const test_support::SlotRow rows[] = {
      SLOT(IGenericDtm::GetFrameApplication, 7),
      SLOT(IGenericDtm::OpenActiveXControl, 8),
      SLOT(IGenericDtm::RegisterActiveX, 11),
      SLOT(IGenericDtm::DtmFunctionCall, 15),
      SLOT(IGenericDtm::Validate, 16),
      SLOT(IGenericDtm::GetCommunicationReference, 20),
      SLOT(IGenericDtm::GetAppDataPath, 22),
      SLOT(IGenericDtm::GetFileContentAsBSTR, 23),
      SLOT(IGenericDtm::Parse, 25),
      SLOT(IGenericDtm::ReadAsync, 26),
      SLOT(IGenericDtm::GetModifiedOffLineItems, 31),
      SLOT(IGenericDtm::SetAllDataLoaded, 36),
      SLOT(IGenericDtm::NotifyPage, 39),
      SLOT(IGenericDtm::GetApplicationData, 40),
      SLOT(IGenericDtm::SetApplicationData, 41),
      SLOT(IGenericDtm::GetMenuItem, 44),
      SLOT(IGenericDtm::GetDtmDataExchangeCallback, 48),
      SLOT(IGenericDtm::GetString, 50),
      SLOT(IGenericDtm::Fatal, 51),
      SLOT(IGenericDtm::Error, 52),
      SLOT(IGenericDtm::Debug, 53),
      SLOT(IGenericDtm::Info, 54),
      SLOT(IGenericDtm::GetConfigurationChildXml, 55),
      SLOT(IGenericDtm::GetConfigurationXml, 56),
      SLOT(IGenericDtm::GetUseCaseNameByID, 57),
      SLOT(IGenericDtm::NotifyPreparedToRelease, 58),
      SLOT(IGenericDtm::EvaluateExpression, 59),
      SLOT(IGenericDtm::GetProtocolErrorDescription, 60),
      SLOT(IGenericDtm::ValidateChange, 61),
      SLOT(IGenericDtm1::ReadDataFromCache, 7),
      SLOT(IGenericDtm2::RemoveRequestFromQueueByRequestID, 7),
      SLOT(IGenericDtm2::IsLanguageSupported, 10),
      SLOT(IGenericDtm2::WriteAsync2, 11),
      SLOT(IGenericDtm2::ReadAsync2, 12),
      SLOT(IGenericDtm2::LockDataSet, 13),
      SLOT(IGenericDtm2::IsDataSetLocked, 15),
      SLOT(IGenericAuditTrail::StartAuditSequence, 7),
      SLOT(IGenericAuditTrail::AuditTrailEvent, 9),
      SLOT(ITypeInfoProvider::GetRecordInfo, 7),
      SLOT(IDtmDataExchange::ReadAsyncCallback, 7),
      SLOT(IDtmDataExchange::WriteAsyncCallback, 8),
      SLOT(IGenericDtmExternal::GetFunctionCallDocument, 7),
      SLOT(IGenericDtmExternal::RegisterMethodHost, 9),
      SLOT(IGenericDtmExternal::GetMethodHostByFunctionId, 11),
      SLOT(IGenericDtmExternal::IsPrivateDialogEnabled, 12),
      SLOT(IXmlObject::Init, 7),
      SLOT(IXmlParser::Parse, 7),
      SLOT(IXmlBuilder::Build, 7),
  };
#undef SLOT
  test_support::ExpectSlots(rows);
}

TEST(InHouseInterfacesTest, IdentifiersAreDistinctAndAnsweredByQueryInterface) {
  // The library's identifier and the two base interfaces are included, so that an in-house
  // identifier cannot collide with those either.
  const GUID ids[] = {IGenericDtm::kIID,      IGenericDtm1::kIID,     IGenericDtm2::kIID,
                      IGenericAuditTrail::kIID, ITypeInfoProvider::kIID, IDtmDataExchange::kIID,
                      IGenericDtmExternal::kIID, IXmlObject::kIID,      IXmlParser::kIID,
                      IXmlBuilder::kIID,      LIBID_GenericDtm,       IDispatch::kIID,
                      IUnknown::kIID};
  // Each pair is compared once, as j starts after i: 13 identifiers give 78 comparisons. Two equal
  // ones would let QueryInterface return a pointer to the wrong method table.
  for (std::size_t i = 0; i < std::size(ids); ++i) {
    for (std::size_t j = i + 1; j < std::size(ids); ++j) EXPECT_FALSE(ids[i] == ids[j]) << i << " " << j;
  }

  com::ComPtr<FakeGenericDtm> dtm = com::MakeObject<FakeGenericDtm>();
  // As asks the object for another interface and yields an empty pointer when it is refused.
  EXPECT_TRUE(dtm.As<IGenericDtm>());
  EXPECT_TRUE(dtm.As<IDispatch>());
  // Supporting IGenericDtm does not imply IGenericDtm2; callers have to query for it and handle a
  // refusal, which this fake object lets them exercise.
  EXPECT_FALSE(dtm.As<IGenericDtm2>());
}

}  // namespace
