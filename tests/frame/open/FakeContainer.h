// The test user interface the frame tests open: a control registered as
// "FrameOpenTest.Container" in the test library libFrameOpenTestContainer.so.
// It behaves as a DTM's user interface toward the frame: Init takes the
// invoke id and the function call and defers its start-up to a posted
// message; the start-up builds three tabbed pages of captions, value boxes
// (the control library's text boxes, named after their items), units, status
// icons and an Apply button; Apply asks the DTM's user (IGenericDtm::
// ShowUserDialog) whether to write and shows the answer and the edited value.
// PrepareToRelease refuses as often as the settings say.
//
// The tests reach the library's settings and records through two exported
// functions (FakeContainerSettingsOf, FakeContainerRecordOf).
#pragma once

#include <string>
#include <vector>

inline constexpr wchar_t kFakeContainerProgId[] = L"FrameOpenTest.Container";
inline constexpr wchar_t kFakeContainerLibrary[] = L"FrameOpenTestContainer";

// Control ids on the pages.
inline constexpr int kFakeApplyButton = 1100;
inline constexpr int kFakeAnswerText = 1101;

struct FakeContainerSettings {
  bool refuseInit = false;     // Init answers VARIANT_FALSE
  int refuseReleases = 0;      // PrepareToRelease answers VARIANT_FALSE this many times
  int pageWidth = 420;         // pixels of the built user interface
  int pageHeight = 260;
  bool askSize = false;        // Init asks the site for pageWidth + 50 by pageHeight + 100
  bool endProcessOnApply = false;  // Apply ends the process (as a method host's forced end does)
};

// What the last container created went through.
struct FakeContainerRecord {
  int created = 0;             // containers created so far
  int alive = 0;               // containers not yet destroyed
  std::wstring invokeId;
  std::wstring functionCall;
  bool gotDtm = false;
  int initCalls = 0;
  bool startedUp = false;      // the deferred start-up ran
  int prepareCalls = 0;
  bool released = false;       // PrepareToRelease answered TRUE
  std::vector<std::wstring> dialogAnswers;
  std::wstring written;        // "ITEM=TEXT" of the edited value Apply took
};

using FakeContainerSettingsFunction = FakeContainerSettings* (*)();
using FakeContainerRecordFunction = FakeContainerRecord* (*)();
