// A project's stream that names a class in an object record: the DTM object
// reads its data set (texts and numbers) and must not create the class, least
// of all its own, whose instance would read the next record the same way.
#include <gtest/gtest.h>

#include "CoreLib/DtmLib/PersistManager.h"
#include "platform/com/persist.h"
#include "tests/CoreLib/DtmLib/dtmimpl/DtmImplFixture.h"

namespace dtmimpl_test {
namespace {

std::vector<BYTE> Bytes(IStream* stream) {
  std::vector<BYTE> bytes;
  EXPECT_EQ(com::GetMemoryStreamBytes(stream, &bytes), S_OK);
  return bytes;
}

// The base data set, as the DTM object writes it.
std::vector<BYTE> DataSet() {
  auto stream = com::CreateMemoryStream();
  DtmLib::PersistManager store(stream.get());
  com::Variant stage = com::Variant::Str(L"default");
  com::Variant state = com::Variant::Str(L"persistent");
  com::Variant language = com::Variant::I4(1033);
  store.Write(L"DtmDataStage", stage.get());
  store.Write(L"DtmStorageState", state.get());
  store.Write(L"LanguageCode", language.get());
  return Bytes(stream.get());
}

TEST_F(DtmImplTest, AnObjectRecordNamingTheDtmsOwnClassIsRefusedWithoutCreatingIt) {
  // The class is creatable by CLSID, as in an installed system.
  ASSERT_EQ(com::RegisterServerLibrary(L"TestDtmServer"), S_OK);

  // Key record "DtmDataStage", then in place of its value an object record of
  // the DTM's class followed by a whole data set for the nested object to read.
  const std::vector<BYTE> dataSet = DataSet();
  const std::size_t keyRecord = 2 + 4 + (std::size(L"DtmDataStage") - 1 + 1) * 2;
  std::vector<BYTE> bytes(dataSet.begin(), dataSet.begin() + static_cast<std::ptrdiff_t>(keyRecord));
  bytes.push_back(VT_UNKNOWN);
  bytes.push_back(0);
  const BYTE* clsid = reinterpret_cast<const BYTE*>(&CLSID_TestDtm);
  bytes.insert(bytes.end(), clsid, clsid + sizeof(CLSID));
  bytes.insert(bytes.end(), dataSet.begin(), dataSet.end());
  bytes.insert(bytes.end(), dataSet.begin(), dataSet.end());

  auto stream = com::CreateMemoryStream(bytes);
  com::ComPtr<IPersistStreamInit> persist = dtm_.As<IPersistStreamInit>();
  EXPECT_EQ(persist->Load(stream.get()), S_FALSE);
  // The load stopped at the object record's tag: nothing read the records
  // after it, so no object was created to read them.
  ULONGLONG position = 0;
  ASSERT_EQ(stream->Seek(0, STREAM_SEEK_CUR, &position), S_OK);
  EXPECT_EQ(position, keyRecord + 2);
  EXPECT_EQ(persist->IsDirty(), S_OK) << "the refused load left the object unloaded";

  // The same object then loads a sound data set.
  auto sound = com::CreateMemoryStream(dataSet);
  EXPECT_EQ(persist->Load(sound.get()), S_OK);
}

}  // namespace
}  // namespace dtmimpl_test
