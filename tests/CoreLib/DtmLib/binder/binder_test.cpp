#include "CoreLib/DtmLib/Binder.h"

#include <gtest/gtest.h>
#include <log4cxx/appenderskeleton.h>
#include <log4cxx/spi/loggingevent.h>

#include <memory>
#include <string>
#include <vector>

#include "CoreLib/DtmLib/BlockEntryLog.h"
#include "CoreLib/DtmLib/Log.h"

namespace {

using Int32Function = std::int32_t (*)();

class CaptureAppender : public log4cxx::AppenderSkeleton {
 public:
  void append(const log4cxx::spi::LoggingEventPtr& event, log4cxx::helpers::Pool&) override {
    messages.push_back(event->getRenderedMessage());
  }
  void close() override {}
  bool requiresLayout() const override { return false; }
  std::vector<std::string> messages;
};

class Binder : public ::testing::Test {
 protected:
  void SetUp() override {
    capture_ = std::make_shared<CaptureAppender>();
    DtmLib::Logger()->addAppender(capture_);
    previousLevel_ = DtmLib::Logger()->getLevel();
    DtmLib::Logger()->setLevel(log4cxx::Level::getDebug());
  }
  void TearDown() override {
    DtmLib::Logger()->removeAppender(capture_);
    DtmLib::Logger()->setLevel(previousLevel_);
  }
  std::vector<std::string> ErrorLines() const {
    std::vector<std::string> lines;
    for (const auto& line : capture_->messages)
      if (line.find("Entering") == std::string::npos && line.find("Exiting") == std::string::npos)
        lines.push_back(line);
    return lines;
  }
  static std::int32_t Call(FARPROC function) { return reinterpret_cast<Int32Function>(function)(); }

  const std::wstring folder_ = platform::GetProgramFolder();
  std::shared_ptr<CaptureAppender> capture_;
  log4cxx::LevelPtr previousLevel_;
};

TEST_F(Binder, BindsExportsByQualifiedName) {
  struct Case {
    const wchar_t* name;
    std::int32_t result;
  } cases[] = {
      {L"BinderTestExports.FeaturePresent", 7},
      // Everything after the first full stop is the export's name.
      {L"BinderTestExports.Feature.Dotted", 8},
      // No full stop: the whole name is module and export.
      {L"BinderTestExports", 9},
      // The module name may carry the extension of the original platform.
      {L"BinderTestExports.dll.FeaturePresent", -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(platform::Narrow(c.name));
    FARPROC function = DtmLib::GetCallbackFunction(folder_, c.name);
    if (c.result < 0) {
      // "BinderTestExports" is the module; "dll.FeaturePresent" is not an export.
      EXPECT_EQ(function, nullptr);
      continue;
    }
    ASSERT_NE(function, nullptr);
    EXPECT_EQ(Call(function), c.result);
    EXPECT_EQ(DtmLib::GetQualifiedFunction(folder_, c.name), function);
  }
  EXPECT_TRUE(ErrorLines().empty());
  // Module and function named separately.
  FARPROC function = DtmLib::GetModuleFunction(folder_, L"BinderTestExports", L"Feature.Dotted");
  ASSERT_NE(function, nullptr);
  EXPECT_EQ(Call(function), 8);
  EXPECT_EQ(DtmLib::GetFunction(folder_, L"BinderTestExports.dll", L"FeaturePresent"),
            DtmLib::GetCallbackFunction(folder_, L"BinderTestExports.FeaturePresent"));
}

TEST_F(Binder, FindsALoadedModuleAgainAndKeepsItLoaded) {
  FARPROC first = DtmLib::GetCallbackFunction(folder_, L"BinderTestExports.NextCount");
  ASSERT_NE(first, nullptr);
  HMODULE loaded = GetModuleHandleW((folder_ + L"BinderTestExports").c_str());
  ASSERT_NE(loaded, nullptr);
  const std::int32_t before = Call(first);
  FARPROC again = DtmLib::GetCallbackFunction(folder_, L"BinderTestExports.NextCount");
  EXPECT_EQ(again, first);
  EXPECT_EQ(GetModuleHandleW((folder_ + L"BinderTestExports").c_str()), loaded);
  // Same module instance: its state carries on.
  EXPECT_EQ(Call(again), before + 1);
}

TEST_F(Binder, AMissingExportIsNullWithoutALogLine) {
  ASSERT_NE(DtmLib::GetCallbackFunction(folder_, L"BinderTestExports.FeaturePresent"), nullptr);
  for (const wchar_t* name : {L"BinderTestExports.NoSuchFunction", L"BinderTestExports.", L"BinderTestExports.featurepresent"}) {
    SCOPED_TRACE(platform::Narrow(name));
    EXPECT_EQ(DtmLib::GetCallbackFunction(folder_, name), nullptr);
  }
  EXPECT_TRUE(ErrorLines().empty());
}

TEST_F(Binder, AModuleThatCannotBeLoadedIsNullAndLogged) {
  struct Case {
    std::wstring name;
    std::wstring loggedPath;
  } cases[] = {
      {L"NoSuchModule.Function", folder_ + L"NoSuchModule"},
      // Without a full stop the folder and the whole name are joined.
      {L"NoSuchModule", folder_ + L"NoSuchModule"},
      // A module name with a folder is refused: modules load only from the program folder.
      // ".." never reaches the module part: the first full stop ends it (here an empty module name).
      {L"../bin/BinderTestExports.FeaturePresent", folder_},
      {L"sub/BinderTestExports.FeaturePresent", folder_ + L"sub/BinderTestExports"},
      {L"\\tmp\\BinderTestExports.FeaturePresent", folder_ + L"\\tmp\\BinderTestExports"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(platform::Narrow(c.name));
    capture_->messages.clear();
    EXPECT_EQ(DtmLib::GetCallbackFunction(folder_, c.name), nullptr);
    EXPECT_EQ(ErrorLines(), std::vector<std::string>{"DtmLib::GetFunction GetProcAddress failed Unable to load module " +
                                                     platform::Narrow(c.loggedPath)});
  }
  // A folder other than the program folder is refused as well.
  capture_->messages.clear();
  EXPECT_EQ(DtmLib::GetFunction(L"/tmp/", L"BinderTestExports", L"FeaturePresent"), nullptr);
  EXPECT_EQ(ErrorLines().size(), 1u);
}

TEST_F(Binder, ClassProviderAnswersKnownNamesAndNullForOthers) {
  DtmLib::SetFunctionTraceEnabled(true);
  FARPROC bound = DtmLib::GetRuntimeClassIDInfo(folder_, L"BinderTestExports.GetDtmRuntimeClass");
  ASSERT_NE(bound, nullptr);
  // The binding is traced under its own name.
  bool entered = false;
  for (const auto& line : capture_->messages)
    entered = entered || line.find("DtmLib::GetRuntimeClassIDInfo") != std::string::npos;
  EXPECT_TRUE(entered);

  auto provider = reinterpret_cast<DtmLib::ClassProviderFunction>(bound);
  DtmLib::RuntimeClassIDInfo* page = provider(L"CStartPage");
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->templateId, 101);
  DtmLib::RuntimeClassIDInfo* sheet = provider(L"CProcessSheet");
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(sheet->templateId, -1);
  EXPECT_EQ(provider(L"CUnknownPage"), nullptr);
  // The provider keeps answering with the same records.
  EXPECT_EQ(provider(L"CStartPage"), page);
  EXPECT_EQ(DtmLib::GetRuntimeClassIDInfo(folder_, L"BinderTestExports.NoProvider"), nullptr);
}

}  // namespace
