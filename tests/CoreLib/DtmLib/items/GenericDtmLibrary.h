// Loads the program folder's GenericDtm.tlb (next to the test binary) once per test.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/com/recordinfo.h"
#include "platform/log.h"

namespace dtmlib_test {

// The link /proc/self/exe leads to the running binary, so the folder found does not depend on the
// working directory.
inline std::filesystem::path ProgramFolder() { return std::filesystem::read_symlink("/proc/self/exe").parent_path(); }

class GenericDtmLibrary : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto file = (ProgramFolder() / "GenericDtm.tlb").wstring();
    // A fatal failure in SetUp keeps the test body from running, so tests use lib_ without
    // checking it.
    ASSERT_EQ(LoadTypeLib(file.c_str(), lib_.Out()), S_OK) << "GenericDtm.tlb missing from the program folder";
  }

  com::ComPtr<IRecordInfo> Record(const wchar_t* name) {
    com::ComPtr<IRecordInfo> info;
    // A failed lookup marks the test failed but does not stop it.
    EXPECT_EQ(lib_->GetRecordInfoByName(name, info.Out()), S_OK) << "record " << platform::Narrow(name);
    return info;
  }

  com::ComPtr<ITypeLib> lib_;
};

}  // namespace dtmlib_test
