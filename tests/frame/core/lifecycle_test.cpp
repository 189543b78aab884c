// The frame drives a DTM (the test DTM server, created by ProgID through the
// class registry) through its FDT life and keeps its data set: new instance,
// save as stream or property bag, a second object loads it and shows the same
// values; the container's answers reach the DTM; release waits for the DTM's
// report.
#include <gtest/gtest.h>

#include "frame/core/Frame.h"
#include "frame/core/ProjectFile.h"
#include "platform/com/persist.h"
#include "tests/frame/core/FrameCoreFixture.h"

namespace {

namespace fs = std::filesystem;

using frame::FrameEventKind;
using frame::InstanceStep;
using frame::PersistenceKind;
using frame::ProjectEntry;
using frame_test::FrameTest;
using frame_test::kTestDtmProgId;

std::optional<com::Variant> Property(const ProjectEntry& entry, const std::wstring& name) {
  for (const auto& [key, value] : entry.properties)
    if (key == name) return value;
  return std::nullopt;
}

std::wstring Text(const std::optional<com::Variant>& value) {
  if (!value || value->vt() != VT_BSTR) return L"<not a text>";
  return com::BstrToWString(value->raw().bstrVal);
}

TEST_F(FrameTest, NewInstanceSavedAsStreamLoadsIntoASecondObject) {
  frame::DtmInstance* first = NewInstance(L"TT-101", PersistenceKind::Stream);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->Step(), InstanceStep::Configured);
  EXPECT_EQ(first->As<IPersistStreamInit>()->IsDirty(), S_OK);  // a fresh instance is unsaved

  ProjectEntry saved;
  std::string error;
  ASSERT_TRUE(frame_->SaveInstance(*first, &saved, &error)) << error;
  EXPECT_EQ(saved.persistence, PersistenceKind::Stream);
  EXPECT_EQ(saved.progId, kTestDtmProgId);
  EXPECT_FALSE(saved.stream.empty());
  EXPECT_EQ(first->As<IPersistStreamInit>()->IsDirty(), S_FALSE);

  ProjectEntry again = saved;
  again.systemTag = L"TT-102";
  frame::DtmInstance* second = frame_->LoadInstance(again, &error);
  ASSERT_NE(second, nullptr) << error;
  EXPECT_EQ(second->Step(), InstanceStep::Configured);
  EXPECT_EQ(second->As<IPersistStreamInit>()->IsDirty(), S_FALSE);  // the loaded data set was saved
  ProjectEntry resaved;
  ASSERT_TRUE(frame_->SaveInstance(*second, &resaved, &error)) << error;
  EXPECT_EQ(resaved.stream, saved.stream);
  EXPECT_EQ(frame_->Instances().size(), 2u);
}

TEST_F(FrameTest, PropertyBagCarriesTheStoredValuesThroughBothForms) {
  frame::DtmInstance* first = NewInstance(L"TT-201", PersistenceKind::PropertyBag);
  ASSERT_NE(first, nullptr);
  ProjectEntry saved;
  std::string error;
  ASSERT_TRUE(frame_->SaveInstance(*first, &saved, &error)) << error;
  ASSERT_EQ(saved.persistence, PersistenceKind::PropertyBag);
  EXPECT_EQ(Text(Property(saved, L"DtmStorageState")), L"persistent");
  ASSERT_TRUE(Property(saved, L"LanguageCode").has_value());

  // The stored values, changed in the project: the loaded object takes them.
  ProjectEntry changed = saved;
  changed.systemTag = L"TT-202";
  for (auto& [name, value] : changed.properties)
    if (name == L"DtmDataStage") value = com::Variant::Str(L"validModified");
  frame::DtmInstance* second = frame_->LoadInstance(changed, &error);
  ASSERT_NE(second, nullptr) << error;
  ProjectEntry fromBag;
  ASSERT_TRUE(frame_->SaveInstance(*second, &fromBag, &error)) << error;
  EXPECT_EQ(Text(Property(fromBag, L"DtmDataStage")), L"validModified");
  EXPECT_EQ(Text(Property(fromBag, L"DtmStorageState")), L"persistent");
  EXPECT_EQ(Property(fromBag, L"LanguageCode")->raw().lVal, Property(saved, L"LanguageCode")->raw().lVal);

  // The same data set as a stream, loaded by a third object, saved as a bag again.
  ProjectEntry asStream;
  ASSERT_TRUE(frame_->SaveInstance(*second, PersistenceKind::Stream, &asStream, &error)) << error;
  asStream.systemTag = L"TT-203";
  frame::DtmInstance* third = frame_->LoadInstance(asStream, &error);
  ASSERT_NE(third, nullptr) << error;
  ProjectEntry thirdBag;
  ASSERT_TRUE(frame_->SaveInstance(*third, PersistenceKind::PropertyBag, &thirdBag, &error)) << error;
  EXPECT_EQ(Text(Property(thirdBag, L"DtmDataStage")), L"validModified");
  ASSERT_EQ(thirdBag.properties.size(), fromBag.properties.size());
  for (std::size_t i = 0; i < fromBag.properties.size(); ++i)
    EXPECT_EQ(thirdBag.properties[i].first, fromBag.properties[i].first);
}

TEST_F(FrameTest, DataSetsTheDtmCannotReadAreRefusedAndNothingStaysOpen) {
  frame::DtmInstance* first = NewInstance(L"TT-301", PersistenceKind::Stream);
  ASSERT_NE(first, nullptr);
  ProjectEntry saved;
  std::string error;
  ASSERT_TRUE(frame_->SaveInstance(*first, &saved, &error)) << error;

  ProjectEntry truncated = saved;
  truncated.systemTag = L"TT-302";
  truncated.stream.resize(saved.stream.size() / 2);
  EXPECT_EQ(frame_->LoadInstance(truncated, &error), nullptr);
  EXPECT_NE(error.find("IPersistStreamInit::Load"), std::string::npos) << error;

  ProjectEntry bag;
  bag.systemTag = L"TT-303";
  bag.progId = kTestDtmProgId;
  bag.persistence = PersistenceKind::PropertyBag;
  bag.properties = {{L"DtmDataStage", com::Variant::Str(L"default")}};  // the other keys are missing
  EXPECT_EQ(frame_->LoadInstance(bag, &error), nullptr);
  EXPECT_NE(error.find("IPersistPropertyBag::Load"), std::string::npos) << error;
  // A data set the DTM does not take (S_FALSE, no error code) is told as such, not as a failure code.
  EXPECT_EQ(error.find("HRESULT 0x00000001"), std::string::npos) << error;

  ProjectEntry unknown = saved;
  unknown.systemTag = L"TT-304";
  unknown.progId = L"NoSuch.Dtm";
  EXPECT_EQ(frame_->LoadInstance(unknown, &error), nullptr);
  EXPECT_NE(error.find("not registered"), std::string::npos) << error;

  // A tag already in use is refused before anything is created.
  EXPECT_EQ(frame_->CreateNew(kTestDtmProgId, L"TT-301", PersistenceKind::Stream, &error), nullptr);
  EXPECT_NE(error.find("already used"), std::string::npos) << error;

  ASSERT_EQ(frame_->Instances().size(), 1u);
  EXPECT_EQ(frame_->Instances()[0]->SystemTag(), L"TT-301");
}

TEST_F(FrameTest, TheContainersAnswersReachTheDtm) {
  frame::DtmInstance* instance = NewInstance(L"TT-401", PersistenceKind::Stream);
  ASSERT_NE(instance, nullptr);
  auto parameters = instance->As<IDtmParameter>();
  ASSERT_TRUE(parameters);
  auto& container = frame_->Container();
  auto& events = container.Events();
  com::Bstr path(L""), document(L"<parameters/>");
  std::string error;
  ProjectEntry saved;

  // A refused lock: the DTM does not change its parameters.
  container.SetAnswers({frame::Answer::Refuse, frame::Answer::Grant, frame::Answer::Grant});
  VARIANT_BOOL changed = VARIANT_TRUE;
  ASSERT_EQ(parameters->SetParameters(path.get(), document.get(), &changed), S_OK);
  EXPECT_EQ(changed, VARIANT_FALSE);
  EXPECT_EQ(events.Count(FrameEventKind::LockDataSet, L"TT-401"), 1u);
  EXPECT_FALSE(container.IsDataSetLocked(L"TT-401"));

  // Granted: the DTM holds the lock until it is saved.
  container.SetAnswers({frame::Answer::Grant, frame::Answer::Refuse, frame::Answer::Grant});
  ASSERT_EQ(parameters->SetParameters(path.get(), document.get(), &changed), S_OK);
  EXPECT_EQ(changed, VARIANT_TRUE);
  EXPECT_TRUE(container.IsDataSetLocked(L"TT-401"));

  // The save asks to unlock; refused, the DTM tells its user through the frame
  // and the save still succeeds.
  ASSERT_TRUE(frame_->SaveInstance(*instance, &saved, &error)) << error;
  EXPECT_EQ(events.Count(FrameEventKind::ParameterChanged, L"TT-401"), 1u);
  const auto messages = events.Of(FrameEventKind::ErrorMessage, L"TT-401");
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].text, L"Unlock dataSet Failed;Cleanup database");
  EXPECT_TRUE(container.IsDataSetLocked(L"TT-401"));

  // Granted now: the next save ends the lock without a message.
  container.SetAnswers({});
  ASSERT_TRUE(frame_->SaveInstance(*instance, &saved, &error)) << error;
  EXPECT_FALSE(container.IsDataSetLocked(L"TT-401"));
  EXPECT_EQ(events.Count(FrameEventKind::ErrorMessage, L"TT-401"), 1u);
}

TEST_F(FrameTest, ReleaseWaitsForTheDtmsReport) {
  ASSERT_NE(NewInstance(L"TT-501", PersistenceKind::Stream), nullptr);
  ASSERT_NE(NewInstance(L"TT-502", PersistenceKind::PropertyBag), nullptr);
  auto& events = frame_->Container().Events();
  EXPECT_EQ(events.Count(FrameEventKind::PreparedToRelease), 0u);

  std::string error;
  ASSERT_TRUE(frame_->ReleaseInstance(*frame_->Find(L"TT-501"), &error)) << error;
  EXPECT_EQ(events.Count(FrameEventKind::PreparedToRelease, L"TT-501"), 1u);
  EXPECT_EQ(frame_->Find(L"TT-501"), nullptr);
  ASSERT_NE(frame_->Find(L"TT-502"), nullptr);

  ASSERT_TRUE(frame_->ReleaseAll(&error)) << error;
  EXPECT_EQ(events.Count(FrameEventKind::PreparedToRelease, L"TT-502"), 1u);
  EXPECT_TRUE(frame_->Instances().empty());
}

TEST_F(FrameTest, ProjectSavedAndOpenedAgainAndSaveRequestsServiced) {
  ASSERT_NE(NewInstance(L"A-1", PersistenceKind::Stream), nullptr);
  ASSERT_NE(NewInstance(L"B-2", PersistenceKind::PropertyBag), nullptr);
  const fs::path path = folder_ / "plant.dtmproj";
  std::string error;
  // Nothing asked: nothing to do, even without a file.
  EXPECT_TRUE(frame_->ServiceSaveRequests(&error));
  ASSERT_TRUE(frame_->SaveProject(path, &error)) << error;
  ASSERT_TRUE(frame_->ReleaseAll(&error)) << error;

  ASSERT_TRUE(frame_->OpenProject(path, &error)) << error;
  ASSERT_EQ(frame_->Instances().size(), 2u);
  EXPECT_EQ(frame_->Instances()[0]->SystemTag(), L"A-1");
  EXPECT_EQ(frame_->Instances()[0]->Persistence(), PersistenceKind::Stream);
  EXPECT_EQ(frame_->Instances()[1]->SystemTag(), L"B-2");
  EXPECT_EQ(frame_->Instances()[1]->Persistence(), PersistenceKind::PropertyBag);
  for (const auto& instance : frame_->Instances()) {
    const frame::InstanceReport report = frame_->Describe(*instance);
    EXPECT_EQ(report.step, InstanceStep::Configured);
    EXPECT_EQ(report.dirty, std::optional<bool>(false));
    EXPECT_FALSE(report.clsid.empty());
  }

  // A DTM asks to be saved: the frame writes the project afterwards, not inside the call.
  fs::remove(path);
  VARIANT_BOOL granted = VARIANT_FALSE;
  frame_->ContainerInterface()->SaveRequest(com::Bstr(L"B-2").get(), &granted);
  EXPECT_EQ(granted, VARIANT_TRUE);
  EXPECT_FALSE(fs::exists(path));
  ASSERT_TRUE(frame_->ServiceSaveRequests(&error)) << error;
  frame::Project project;
  ASSERT_TRUE(frame::LoadProjectFile(path, &project, &error)) << error;
  EXPECT_EQ(project.entries.size(), 2u);
}

}  // namespace
