// Which sanitizer the test program was built with. Tests that walk every
// screen of the device are long single-thread runs of the user-interface
// thread: the threading tests cover the thread hand-overs they would repeat,
// so the ThreadSanitizer build leaves the walks out.
#pragma once

namespace dtm_test {

#if defined(__SANITIZE_THREAD__)
inline constexpr bool kThreadSanitizerBuild = true;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
inline constexpr bool kThreadSanitizerBuild = true;
#else
inline constexpr bool kThreadSanitizerBuild = false;
#endif
#else
inline constexpr bool kThreadSanitizerBuild = false;
#endif

}  // namespace dtm_test
