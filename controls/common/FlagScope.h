// A flag set for the length of a scope: set when the scope object is made,
// cleared when it goes, on every way out (a return or an exception). The
// controls use it for their "the program itself is changing this" marks, so
// that an error in the middle does not leave the mark set and the control
// deaf to the user from then on.
#pragma once

namespace controls {

class FlagScope {
 public:
  explicit FlagScope(bool& flag) : flag_(flag) { flag_ = true; }
  ~FlagScope() { flag_ = false; }
  FlagScope(const FlagScope&) = delete;
  FlagScope& operator=(const FlagScope&) = delete;

 private:
  bool& flag_;
};

}  // namespace controls
