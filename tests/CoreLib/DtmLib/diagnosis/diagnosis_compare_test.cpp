// IDtmDiagnosis: the verify dialog and the compare with another DTM instance,
// whose answer comes from the compare marker file of the data folder.
#include "CoreLib/DtmLib/Utilities.h"
#include "DiagnosisFixture.h"

namespace diagnosis_test {
namespace {

// The answer starts at VARIANT_TRUE, so a VARIANT_FALSE can only have been written by the DTM. A
// refused initialisation is still S_OK; the refusal is in the answer alone.
VARIANT_BOOL InitCompare(DiagnosisDtm& dtm, const wchar_t* tag) {
  VARIANT_BOOL answer = VARIANT_TRUE;
  EXPECT_EQ(dtm.InitCompare(com::Bstr(tag).get(), &answer), S_OK);
  return answer;
}

// Starts from VARIANT_FALSE, so VARIANT_TRUE proves that the DTM wrote it, while VARIANT_FALSE may
// also be the untouched start value.
VARIANT_BOOL Compare(DiagnosisDtm& dtm) {
  VARIANT_BOOL answer = VARIANT_FALSE;
  EXPECT_EQ(dtm.DiagnosisCompare(&answer), S_OK);
  return answer;
}

VARIANT_BOOL ReleaseCompare(DiagnosisDtm& dtm) {
  VARIANT_BOOL answer = VARIANT_TRUE;
  EXPECT_EQ(dtm.ReleaseCompare(&answer), S_OK);
  return answer;
}

std::wstring FlagFileText(DiagnosisDtm& dtm) {
  std::wstring text;
  if (!DtmLib::ReadFileToString(dtm.FlagFile(), text)) return L"<none>";
  return text;
}

// `tagKept` is separate from `answer` because an initialisation can fail after the system tag was
// stored.
struct InitCase {
  const char* name;
  std::function<void(DiagnosisDtm&, DiagnosisFrame&)> arrange;
  VARIANT_BOOL answer;
  bool tagKept;
};

// The tag is stored once the frame has lent the other DTM and stays even if its parameters then
// fail. The initialised flag is set only when the parameters arrive with S_OK: S_FALSE counts as a
// refusal although it is a COM success code.
TEST_F(DiagnosisTest, InitCompareNeedsTheOtherDtmAndItsParameters) {
  const InitCase cases[] = {
      {"other DTM delivers its parameters", [](auto&, auto&) {}, VARIANT_TRUE, true},
      {"prepared for deletion", [](DiagnosisDtm& d, auto&) { d.SetState(DtmLib::DtmStatePreparedToDelete); },
       VARIANT_FALSE, false},
      {"frame without project tree", [](auto&, DiagnosisFrame& f) { f.topology = nullptr; }, VARIANT_FALSE, false},
      {"no such DTM", [](auto&, DiagnosisFrame& f) { f.topology->other = nullptr; }, VARIANT_FALSE, false},
      {"no parameter document",
       [](auto&, DiagnosisFrame& f) { f.topology->other->document.reset(); }, VARIANT_FALSE, true},
      {"parameters refused", [](auto&, DiagnosisFrame& f) { f.topology->other->result = S_FALSE; }, VARIANT_FALSE,
       true},
  };
  for (const InitCase& c : cases) {
    SCOPED_TRACE(c.name);
    diagnosisFrame_->topology = com::MakeObject<Topology>();
    DiagnosisDtm& dtm = ConfiguredDiagnosis();
    // Keeps its own reference, because `arrange` may take the topology away from the frame and the
    // checks below still read its call records.
    com::ComPtr<Topology> topology = diagnosisFrame_->topology;
    c.arrange(dtm, *diagnosisFrame_);
    EXPECT_EQ(InitCompare(dtm, L"Other"), c.answer);
    EXPECT_EQ(dtm.CompareInitialized(), c.answer == VARIANT_TRUE ? 1 : 0);
    EXPECT_EQ(dtm.CompareSystemTag(), c.tagKept ? L"Other" : L"");
    // A DTM prepared for deletion has to refuse before it asks the frame to lend anything.
    if (dtm.State() == DtmLib::DtmStatePreparedToDelete) {
      EXPECT_TRUE(topology->lent.empty());
      dtm.SetState(DtmLib::DtmStateConfigured);
    }
    if (c.answer == VARIANT_TRUE) {
      EXPECT_EQ(topology->other->paths, std::vector<std::wstring>{L"FDT"});
    }
  }
}

// A compare needs both a successful InitCompare and a marker file that reads "F"; either one alone
// answers VARIANT_FALSE.
TEST_F(DiagnosisTest, CompareAnswersFromTheMarkerFileAndTheInitialisation) {
  diagnosisFrame_->topology = com::MakeObject<Topology>();
  DiagnosisDtm& dtm = ConfiguredDiagnosis();
  fs::remove(dtm.FlagFile());

  EXPECT_EQ(Compare(dtm), VARIANT_FALSE) << "before any InitCompare";
  DtmLib::WriteStringToFile(dtm.FlagFile(), L"FALSE");
  EXPECT_EQ(Compare(dtm), VARIANT_FALSE) << "still not initialised, whatever the file holds";

  ASSERT_EQ(InitCompare(dtm, L"Other"), VARIANT_TRUE);
  EXPECT_EQ(ReleaseCompare(dtm), VARIANT_TRUE);
  EXPECT_EQ(diagnosisFrame_->topology->released, std::vector<std::wstring>{L"Other"});
  EXPECT_EQ(FlagFileText(dtm), L"F");
  EXPECT_EQ(Compare(dtm), VARIANT_TRUE);

  // The function list marks the file again: no compare until the next release.
  com::Bstr functions;
  // InitCompare is not repeated after this call, so the VARIANT_TRUE at the end shows that
  // ReleaseCompare leaves the initialisation in place and only turns the marker from "T" to "F".
  dtm.GetFunctions(com::Bstr(L"").get(), functions.Out());
  EXPECT_EQ(FlagFileText(dtm), L"T");
  EXPECT_EQ(Compare(dtm), VARIANT_FALSE);
  EXPECT_EQ(ReleaseCompare(dtm), VARIANT_TRUE);
  EXPECT_EQ(Compare(dtm), VARIANT_TRUE);
}

// The marker is seeded with "TRUE" and turns to "F" only when the frame's release call succeeds;
// otherwise it reads back as "T" and a compare stays blocked.
TEST_F(DiagnosisTest, ReleaseCompareThatTheFrameRefusesLeavesTheMarker) {
  struct Case {
    const char* name;
    bool withTopology;
    HRESULT frameResult;
    VARIANT_BOOL answer;
    const wchar_t* file;
  };
  const Case cases[] = {
      {"frame gives the DTM back", true, S_OK, VARIANT_TRUE, L"F"},
      {"frame fails", true, E_FAIL, VARIANT_FALSE, L"T"},
      {"frame without project tree", false, S_OK, VARIANT_FALSE, L"T"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    diagnosisFrame_->topology = c.withTopology ? com::MakeObject<Topology>() : nullptr;
    DiagnosisDtm& dtm = ConfiguredDiagnosis();
    if (c.withTopology) diagnosisFrame_->topology->releaseResult = c.frameResult;
    DtmLib::WriteStringToFile(dtm.FlagFile(), L"TRUE");
    EXPECT_EQ(ReleaseCompare(dtm), c.answer);
    EXPECT_EQ(FlagFileText(dtm), c.file);
  }
}

// The user sees the same message in both cases and the call returns S_OK. Only the answer differs,
// and it depends on the frame's schema path: the one with "DtmInspector" in it gives
// VARIANT_FALSE.
TEST_F(DiagnosisTest, VerifyTellsTheUserAndRefusesOnlyAtTheTestFrame) {
  struct Case {
    const wchar_t* schemaPath;
    VARIANT_BOOL answer;
  };
  for (const Case c : {Case{L"C:\\Frame\\Schemas\\", VARIANT_TRUE}, Case{L"C:\\DtmInspector\\Schemas\\", VARIANT_FALSE}}) {
    diagnosisFrame_->schemaPath = c.schemaPath;
    DiagnosisDtm& dtm = ConfiguredDiagnosis();
    dtm.answers.push_back(L"buttonOk");
    VARIANT_BOOL answer = VARIANT_TRUE;
    EXPECT_EQ(dtm.Verify(&answer), S_OK);
    EXPECT_EQ(answer, c.answer);
    EXPECT_EQ(dtm.questions, std::vector<std::wstring>{L"buttonsOk|DTM does not implement this feature."});
  }
}

}  // namespace
}  // namespace diagnosis_test
