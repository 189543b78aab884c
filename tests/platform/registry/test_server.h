// The class the test server library serves, and its registration names.
#pragma once

#include "platform/com/unknown.h"

namespace test_server {

struct IAnswer : IUnknown {
  static constexpr GUID kIID{0x5b1e0a31, 0x6c2d, 0x4e8f, {0x9a, 0x10, 0x2b, 0x3c, 0x4d, 0x5e, 0x6f, 0x70}};
  virtual int Answer() = 0;
};

constexpr CLSID kClsid{0x7d2c8e41, 0x1a3b, 0x4c5d, {0x8e, 0x9f, 0x01, 0x12, 0x23, 0x34, 0x45, 0x56}};
constexpr GUID kCategory{0x0c1d2e3f, 0x4a5b, 0x6c7d, {0x8e, 0x9f, 0xa0, 0xb1, 0xc2, 0xd3, 0xe4, 0xf5}};
constexpr int kAnswer = 42;
constexpr int kOtherAnswer = 7;  // libTestServerOther: the same class and names, another server
inline constexpr const wchar_t* kProgId = L"DtmTest.Server";
inline constexpr const wchar_t* kVersionedProgId = L"DtmTest.Server.1";

}  // namespace test_server
