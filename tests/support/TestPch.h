// The headers nearly every test program includes, compiled once into a
// precompiled header that the test programs share (batched builds only; see
// tests/CMakeLists.txt). Only system headers belong here: a test still has to
// include what it uses, and the unbatched build checks that it does.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>
