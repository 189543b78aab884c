// A change of two items a rule binds together, swept over every rule the
// data folder, the device table and the simulated transmitter hold
// (ChangeRules.h) and every path that sends a change: `write` of the pair in
// both orders, one Apply of both on an online page that offers both, one
// offline Apply of both, two offline Applies (one item each) and the download
// after a device replacement (an upload from a device that holds the chosen
// pair, a download into a new one that holds the pair as found). Each rule
// has a table of moves: for a pair of ends, widen, narrow, wholly below and
// wholly above the old pair, reversed, equal ends, both moved up and both
// moved down; for a block's modes, each box ticked and unticked in both
// orders, Out of Service only and back to Auto (by boxes and by the items),
// Manual added and taken; for a choice list, another choice with an entry of
// its list or the old entry (set again, or held as it is), and another entry
// of the same or another choice's list. The needs of a write are moved with
// what they gate: the write lock locked, unlocked or kept locked with a
// change (of an item any mode takes, and of an item of each block that takes
// it only in some modes, that block found in Auto, Manual, Out of Service
// and held); a block's target with an item it takes only out of service,
// from and to each mode, and held; the resource block's target with such an
// item of a block that follows it Out of Service; an item written only
// where another item's value allows it, with that value set, kept or set
// away. A method step that writes several values (both sensors' diagnostics
// or triggers, a monitoring channel's thresholds, both sensors' type and
// connection) is a path of its own: the step run by `dtmframe method`, its
// block found in each mode, with nothing refused, with one of its values
// refused and with the block's Out of Service refused where the step needs
// it; a refusal puts the whole step back, ends the method with exit 1 and
// its line names the item refused.
//
// What a move must leave follows from the rules alone: a change is one
// change, taken whole when the state it leaves keeps every rule, every value
// is one its item takes and every write can have what it needs of the
// device, refused whole otherwise. Each row starts from a device set up and
// kept by a command of its own; after the change a new command reads the
// pair, and every item of the device as kept then is judged: the pair as
// chosen where the change is taken and as found where it is not (a
// download puts back the refused item's group and what needed it, and keeps
// its other writes: DownloadLeaves), every other item as found (the items the device moves itself aside: its revision
// counts, update events, block errors and actual modes, which follow the
// targets judged). The command says which (exit 0 or 1), and an offline
// path's data set holds what the Applies took, every other item as the upload
// left it.
//
// CI runs a share: one move of each rule, on one path each, the paths taken
// in turn so that every rule and every path has a row, and two moves of each
// method step (one to be taken, one to be refused). DTM_FULL_SWEEP=1 in the
// environment runs every move of every rule on every path. Either way the
// rows run as kShares tests, each every kShares-th row, so that the
// processes of the continuous integration share them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/frame/change/ChangeRules.h"
#include "tests/frame/change/SweepSwitches.h"
#include "tests/frame/core/DeviceState.h"
#include "tests/frame/offline/OfflineSurvey.h"
#include "tests/frame/offline/StoredDataSet.h"

namespace {

using change_rules::Catalogue;
using change_rules::Rule;
using change_rules::RuleKind;
using change_rules::State;
using frame_test::CommandResult;
using frame_test::RunCommand;
using offline_survey::Field;
using offline_survey::Kind;
namespace fs = std::filesystem;

using sweep_switches::FullSweep;

std::string Text(double number) {
  std::ostringstream out;
  out.precision(9);
  out << number;
  return out.str();
}

std::string StateText(const State& state) {
  std::string text;
  for (const auto& [item, value] : state) text += (text.empty() ? "" : ", ") + platform::Narrow(item) + "=" + Text(value);
  return text;
}

// ---- the moves --------------------------------------------------------------------

// What the user sets, in the order set: an item, or a box (a bit of one).
struct Setting {
  std::wstring item;
  double value = 0;
};

struct MethodStep;

struct Move {
  std::string name;
  State found;
  State chosen;
  std::vector<Setting> settings;
  bool pagesOnly = false;  // the same items as another move, boxes set in the other order
  // What `write` of the settings leaves where a page's ticks leave `chosen`
  // otherwise: one box of a block's target ticked is one mode on a page, its
  // own bit set on `write` (none: `chosen`).
  std::optional<State> written = std::nullopt;
  // The device around the pair: the modes of the blocks it needs, and the
  // blocks held in their mode.
  change_rules::Surroundings surroundings;
  // A method step's move: the step, and what the device refuses during the
  // command that runs it (none: nothing) and whether that refusal meets a
  // write the step needs.
  const MethodStep* method = nullptr;
  std::vector<std::string> refusal;
  bool refusalMeets = false;
};

// The box (a bit item) of `mask` in `item`, or empty.
std::wstring BoxOf(const Catalogue& catalogue, const std::wstring& item, unsigned mask) {
  for (const auto& [name, facts] : catalogue.folder.items)
    if (facts.storage == item && name != item && facts.bit >= 0 && (1u << facts.bit) == mask) return name;
  return {};
}

std::vector<Move> OrderedMoves(const Rule& rule, const Catalogue& catalogue) {
  const auto [lowA, highA] = catalogue.OwnLimits(rule.first);
  const auto [lowB, highB] = catalogue.OwnLimits(rule.second);
  const double low = std::max(lowA, lowB), high = std::min(highA, highB);
  const bool bounded = low > -1e29 && high < 1e29;
  // Five widths fit within the limits: the pair sits at the third, so that
  // every move stays inside its items' own limits.
  double width = 200, a = 600;
  if (bounded) {
    width = std::floor((high - low) / 5 / 4) * 4;
    a = low + 2 * width;
  } else if (low > -1e29) {
    a = low + 2 * width;
  } else if (high < 1e29) {
    a = high - 3 * width;
  }
  const double b = a + width;
  if (width < 4) return {};
  auto move = [&](const char* name, double lo, double hi) {
    return Move{name, {{rule.first, a}, {rule.second, b}}, {{rule.first, lo}, {rule.second, hi}},
                {{rule.first, lo}, {rule.second, hi}}};
  };
  return {
      move("widen", a - width / 2, b + width / 2),
      move("narrow", a + width / 4, b - width / 4),
      move("wholly below the old pair", a - 2 * width, a - width),
      move("wholly above the old pair", b + width, b + 2 * width),
      move("reversed", b, a),
      move("equal ends", a + width / 2, a + width / 2),
      move("both moved up", a + width / 2, b + width / 2),
      move("both moved down", a - width / 2, b - width / 2),
  };
}

std::vector<Move> ModeMoves(const Rule& rule, const Catalogue& catalogue) {
  const std::wstring& target = rule.first;
  const std::wstring& permitted = rule.second;
  constexpr unsigned kOos = frame::sim::kModeOos, kAuto = frame::sim::kModeAuto, kMan = frame::sim::kModeMan;
  struct Box {
    bool onTarget;
    unsigned mask;
    bool tick;
  };
  // A move by boxes: each box as the user sets it; by the items where the
  // block shows no such box.
  auto byBoxes = [&](const char* name, unsigned t0, unsigned p0, std::vector<Box> boxes, bool pagesOnly = false) {
    Move move{name, {{target, t0}, {permitted, p0}}, {}, {}, pagesOnly};
    unsigned t = t0, p = p0;
    bool allBoxes = true;
    for (const Box& box : boxes) {
      unsigned& value = box.onTarget ? t : p;
      value = box.tick ? (value | box.mask) : (value & ~box.mask);
      const std::wstring item = BoxOf(catalogue, box.onTarget ? target : permitted, box.mask);
      if (item.empty()) allBoxes = false;
      move.settings.push_back({item, box.tick ? 1.0 : 0.0});
    }
    // On a page, one target box ticked makes the target that one mode (a
    // block's target is one mode), whatever else the target held; two ticked
    // are bits. `write` of the box sets its bit.
    std::vector<unsigned> tickedTargets;
    for (const Box& box : boxes)
      if (box.onTarget && box.tick) tickedTargets.push_back(box.mask);
    if (allBoxes && tickedTargets.size() == 1 && t != tickedTargets.front()) {
      move.written = State{{target, t}, {permitted, p}};
      t = tickedTargets.front();
    }
    move.chosen = {{target, t}, {permitted, p}};
    if (!allBoxes) move.settings = {{target, static_cast<double>(t)}, {permitted, static_cast<double>(p)}};
    return move;
  };
  auto byItems = [&](const char* name, unsigned t0, unsigned p0, unsigned t, unsigned p) {
    return Move{name,
                {{target, t0}, {permitted, p0}},
                {{target, t}, {permitted, p}},
                {{target, static_cast<double>(t)}, {permitted, static_cast<double>(p)}}};
  };
  const unsigned both = kOos | kAuto;
  return {
      byBoxes("Out of Service ticked, then Auto unticked", kAuto, both, {{true, kOos, true}, {true, kAuto, false}}),
      byBoxes("Auto unticked, then Out of Service ticked", kAuto, both, {{true, kAuto, false}, {true, kOos, true}},
              true),
      byBoxes("Auto ticked, then Out of Service unticked", kOos, both, {{true, kAuto, true}, {true, kOos, false}}),
      byBoxes("Out of Service unticked, then Auto ticked", kOos, both, {{true, kOos, false}, {true, kAuto, true}},
              true),
      byBoxes("Out of Service ticked alone", kAuto, both, {{true, kOos, true}}),
      byBoxes("Out of Service unticked alone", kOos, both, {{true, kOos, false}}),
      byBoxes("permitted Auto unticked in Auto", kAuto, both, {{false, kAuto, false}}),
      byBoxes("permitted Auto unticked out of service", kOos, both, {{false, kAuto, false}}),
      byBoxes("permitted Out of Service unticked", kAuto, both, {{false, kOos, false}}),
      byBoxes("Out of Service only, by the boxes", kAuto, both,
              {{true, kOos, true}, {true, kAuto, false}, {false, kAuto, false}}),
      byBoxes("back to Auto, by the boxes", kOos, kOos, {{false, kAuto, true}, {true, kAuto, true}, {true, kOos, false}}),
      byItems("Out of Service only", kAuto, both, kOos, kOos),
      byItems("back to Auto", kOos, kOos, kAuto, both),
      byItems("Manual added", kAuto, both, kMan, both),
      byItems("Manual taken", kMan, both | kMan, kAuto, both),
  };
}

std::vector<Move> ChoiceMoves(const Rule& rule, const Catalogue& catalogue) {
  auto initial = catalogue.initial.find(rule.first);
  if (initial == catalogue.initial.end()) return {};
  const long a = static_cast<long>(initial->second);
  auto entries = [&](long choice) {
    std::vector<long> codes;
    if (auto found = rule.entries.find(choice); found != rule.entries.end())
      for (long code : found->second)
        if (catalogue.TakesValue(rule.second, code)) codes.push_back(code);
    return codes;
  };
  const std::vector<long> listA = entries(a);
  auto only = [](const std::vector<long>& list, const std::vector<long>& other) {
    std::vector<long> codes;
    for (long code : list)
      if (std::find(other.begin(), other.end(), code) == other.end()) codes.push_back(code);
    return codes;
  };
  for (const auto& [b, unused] : rule.entries) {
    if (b == a || !catalogue.TakesValue(rule.first, b)) continue;
    const std::vector<long> listB = entries(b);
    const std::vector<long> aOnly = only(listA, listB), bOnly = only(listB, listA);
    if (aOnly.size() < 2 || bOnly.empty()) continue;
    const double a1 = aOnly[0], a2 = aOnly[1], b1 = bOnly[0];
    const double ca = a, cb = b;
    auto move = [&](const char* name, double c0, double d0, double c, double d) {
      return Move{name, {{rule.first, c0}, {rule.second, d0}}, {{rule.first, c}, {rule.second, d}},
                  {{rule.first, c}, {rule.second, d}}};
    };
    return {
        move("another choice with an entry of its list", ca, a1, cb, b1),
        move("another choice keeping the old entry", ca, a1, cb, a1),
        Move{"another choice alone, the old entry held", {{rule.first, ca}, {rule.second, a1}},
             {{rule.first, cb}, {rule.second, a1}}, {{rule.first, cb}}},
        move("back with an entry of its list", cb, b1, ca, a2),
        move("back keeping the other list's entry", cb, b1, ca, b1),
        move("another entry of the same list", ca, a1, ca, a2),
        move("an entry of another choice's list", ca, a1, ca, b1),
    };
  }
  return {};
}

// A value the item takes other than a new device's: the next of its list,
// else one more or one less.
std::optional<double> OtherValue(const std::wstring& item, const Catalogue& catalogue) {
  auto initial = catalogue.initial.find(item);
  if (initial == catalogue.initial.end()) return std::nullopt;
  std::vector<double> candidates;
  if (const frame::sim::ItemSpec* device = catalogue.DeviceItem(item))
    candidates = device->member != nullptr ? device->member->values : device->parameter->values;
  candidates.insert(candidates.end(), {initial->second + 1, initial->second - 1});
  for (double value : candidates)
    if (value != initial->second && catalogue.TakesValue(item, value)) return value;
  return std::nullopt;
}

constexpr double kOutOfService = frame::sim::kModeOos, kAutomatic = frame::sim::kModeAuto, kManual = frame::sim::kModeMan;

// A block found in each mode a change meets it in: Auto, Manual, Out of
// Service, and held (its actual mode never changes) in Auto and in Manual.
struct FoundMode {
  const char* name;
  double target;
  bool held;
};
constexpr FoundMode kFoundModes[] = {{"found in Auto", kAutomatic, false},
                                     {"found in Manual", kManual, false},
                                     {"found Out of Service", kOutOfService, false},
                                     {"held in Auto", kAutomatic, true},
                                     {"held in Manual", kManual, true}};

// The block's target (with Manual among its permitted modes where it is
// found in Manual) and its hold.
void PutBlockIn(Move& move, const std::wstring& block, const FoundMode& mode, const Catalogue& catalogue) {
  move.surroundings.around[catalogue.ModeItem(block, L"TARGET")] = mode.target;
  if (mode.target == kManual) move.surroundings.around[catalogue.ModeItem(block, L"PERMITTED")] = kOutOfService + kAutomatic + kManual;
  if (mode.held) move.surroundings.held.insert(block);
}

// Each move with the block it needs in each mode it may be found in.
std::vector<Move> WithBlockModes(const std::vector<Move>& moves, const std::wstring& block, const Catalogue& catalogue) {
  std::vector<Move> all;
  for (const Move& base : moves) {
    for (const FoundMode& mode : kFoundModes) {
      Move move = base;
      move.name += std::string(", ") + platform::Narrow(block) + " " + mode.name;
      PutBlockIn(move, block, mode, catalogue);
      all.push_back(std::move(move));
    }
  }
  return all;
}

// The write lock moved with an item it bars (an item of a block whose mode
// the item needs: the block in each mode), a block's mode moved with an item
// written only out of service, and the resource block's mode moved with
// such an item of a block that follows it.
std::vector<Move> WriteRuleMoves(const Rule& rule, const Catalogue& catalogue) {
  const std::optional<double> other = OtherValue(rule.second, catalogue);
  auto initial = catalogue.initial.find(rule.second);
  if (!other || initial == catalogue.initial.end()) return {};
  const double x0 = initial->second, x1 = *other;
  auto move = [&](std::string name, double l0, double l, bool change) {
    const double x = change ? x1 : x0;
    return Move{std::move(name), {{rule.first, l0}, {rule.second, x0}}, {{rule.first, l}, {rule.second, x}},
                {{rule.first, l}, {rule.second, x}}};
  };
  if (rule.kind == RuleKind::Lock) {
    auto unlocked = catalogue.initial.find(rule.first);
    if (unlocked == catalogue.initial.end()) return {};
    const double open = unlocked->second, shut = rule.locked;
    const std::vector<Move> moves = {
        move("locked with a change", open, shut, true),
        move("unlocked with a change", shut, open, true),
        move("a change while locked", shut, shut, true),
    };
    return rule.block.empty() ? moves : WithBlockModes(moves, rule.block, catalogue);
  }
  if (rule.kind == RuleKind::ResourceMode) {
    // The resource block's target moved or kept, the block of the item in
    // each mode; a held block only where the resource block is found in
    // Auto (found Out of Service it shows the resource block's mode).
    std::vector<Move> moves;
    for (const FoundMode& mode : kFoundModes) {
      struct Resource {
        const char* name;
        double from, to;
      };
      for (const Resource& resource : {Resource{"the resource block back to Auto with the item", kOutOfService, kAutomatic},
                                       Resource{"the resource block Out of Service with the item", kAutomatic, kOutOfService},
                                       Resource{"the item with the resource block Out of Service", kOutOfService, kOutOfService},
                                       Resource{"the item with the resource block in Auto", kAutomatic, kAutomatic}}) {
        if (mode.held && resource.from == kOutOfService) continue;
        Move m = move(std::string(resource.name) + ", " + platform::Narrow(rule.block) + " " + mode.name,
                      resource.from, resource.to, true);
        PutBlockIn(m, rule.block, mode, catalogue);
        moves.push_back(std::move(m));
      }
    }
    return moves;
  }
  // The block's own target with the item: found and chosen in each of its
  // modes; a held block where it is found in Auto or Manual.
  std::vector<Move> moves = {
      move("out of service with the change", kAutomatic, kOutOfService, true),
      move("back to Auto with the change", kOutOfService, kAutomatic, true),
      move("the change in Auto", kAutomatic, kAutomatic, true),
      move("the change out of service", kOutOfService, kOutOfService, true),
      move("the change in Manual", kManual, kManual, true),
      move("out of service with the change from Manual", kManual, kOutOfService, true),
  };
  const std::wstring permitted = catalogue.ModeItem(rule.block, L"PERMITTED");
  for (Move& m : moves)
    if (m.found.at(rule.first) == kManual) m.surroundings.around[permitted] = kOutOfService + kAutomatic + kManual;
  for (const char* name : {"the change in Auto, the block held", "out of service with the change, the block held"}) {
    Move m = move(name, kAutomatic, name[0] == 'o' ? kOutOfService : kAutomatic, true);
    m.surroundings.held.insert(rule.block);
    moves.push_back(std::move(m));
  }
  Move manual = move("the change in Manual, the block held", kManual, kManual, true);
  manual.surroundings.around[permitted] = kOutOfService + kAutomatic + kManual;
  manual.surroundings.held.insert(rule.block);
  moves.push_back(std::move(manual));
  return moves;
}

// An item written only where another item's value allows it, moved with
// that item: set to a value that allows it, kept at one, kept at one that
// forbids it, and set away to one that forbids it (but does not put the
// item back); the item's block in each mode it may be found in.
std::vector<Move> GateMoves(const Rule& rule, const Catalogue& catalogue) {
  const std::optional<double> other = OtherValue(rule.second, catalogue);
  const auto gateInitial = catalogue.initial.find(rule.first), initial = catalogue.initial.find(rule.second);
  if (!other || gateInitial == catalogue.initial.end() || initial == catalogue.initial.end() || rule.allowing.empty())
    return {};
  const double g0 = gateInitial->second, x0 = initial->second, x1 = *other;
  const double allows = *rule.allowing.begin();
  auto move = [&](std::string name, double from, double to) {
    return Move{std::move(name), {{rule.first, from}, {rule.second, x0}}, {{rule.first, to}, {rule.second, x1}},
                {{rule.first, to}, {rule.second, x1}}};
  };
  std::vector<Move> moves;
  if (!rule.allowing.contains(g0)) {
    moves.push_back(move("the item with a value that allows it", g0, allows));
    moves.push_back(move("the item where the value forbids it", g0, g0));
  }
  moves.push_back(move("the item where the value allows it", allows, allows));
  for (double forbids : rule.forbidding) {
    if (rule.resetting.contains(forbids) || !catalogue.TakesValue(rule.first, forbids)) continue;
    moves.push_back(move("the item with a value that forbids it after", allows, forbids));
    break;
  }
  return rule.block.empty() ? moves : WithBlockModes(moves, rule.block, catalogue);
}

std::vector<Move> MovesFor(const Rule& rule, const Catalogue& catalogue) {
  switch (rule.kind) {
    case RuleKind::Ordered: return OrderedMoves(rule, catalogue);
    case RuleKind::Modes: return ModeMoves(rule, catalogue);
    case RuleKind::Choice: return ChoiceMoves(rule, catalogue);
    case RuleKind::Lock:
    case RuleKind::OutOfServiceOnly:
    case RuleKind::ResourceMode: return WriteRuleMoves(rule, catalogue);
    case RuleKind::ValueGate: return GateMoves(rule, catalogue);
  }
  return {};
}

// ---- method steps ------------------------------------------------------------------

// A step of a method that writes several values as one change: the method,
// the device it runs on beyond the step's items (a thermocouple as each
// sensor, a monitoring channel set up), the user's steps through to the
// step's Next (others where the block is found Out of Service and the
// method has no mode to change), the step's items as found and as the step
// chooses them (an item an earlier step writes as it stands is among them,
// found and chosen alike), the block whose mode the step is found in, the
// item whose write the device refuses in the rows where it refuses one of
// the step's values, and the items the method's earlier steps write with
// the value they leave whether the step is taken or not.
struct MethodStep {
  std::string name;
  int functionId = 0;
  std::vector<std::string> device;
  std::vector<std::string> steps;
  State found, chosen;
  std::wstring block;
  std::wstring refused;
  State earlier = {};
  std::optional<std::vector<std::string>> stepsOutOfService = std::nullopt;
};

std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

std::vector<MethodStep> MethodSteps() {
  using Steps = std::vector<std::string>;
  // Both sensors thermocouples, each diagnostic with its status as the
  // device shows it (Enabled where it is on).
  auto thermocouples = [](bool on) {
    const std::string active = on ? "2" : "1", status = on ? "33" : "32";
    return Steps{"--sim", "tb1_sensor_type_1=134", "--sim", "tb1_sensor_type_2=134",
                 "--sim", "tb1_tc_resistance_snsr1_tc_status=" + status, "--sim",
                 "tb1_tc_resistance_snsr2_tc_status=" + status, "--sim", "tb1_tc_resistance_snsr1_active=" + active,
                 "--sim", "tb1_tc_resistance_snsr2_active=" + active};
  };
  const Steps bothOn = {"--press", "Next", "--press", "Configure both the same", "--press", "Next",
                        "--set",   "tb1_tc_resistance_snsr1_active=2", "--press", "Next"};
  Steps spmSteps;
  for (int second = 0; second < 23; ++second) spmSteps = spmSteps + Steps{"--wait", "1000"};
  // Channel 1 on the sensor transducer block's sensor 1 (as a new device
  // has it), the cycle and bypass as found, learning started.
  spmSteps = spmSteps + Steps{"--press", "3044", "--press", "Next", "--press", "Next", "--press", "Next", "--press",
                              "Next", "--press", "Next", "--press", "Next", "--press", "Next", "--set", "tb3_spm1_mean_lim=5",
                              "--press", "Next", "--set", "tb3_spm1_low_dynamics_lim=-4", "--press", "Next",
                              "--set", "tb3_spm1_high_variation_lim=3", "--press", "Next"};
  return {
      {"both sensors' thermocouple diagnostics switched on together",
       4000,
       thermocouples(false),
       bothOn,
       {{L"tb1_tc_resistance_snsr1_active", 1}, {L"tb1_tc_resistance_snsr2_active", 1}},
       {{L"tb1_tc_resistance_snsr1_active", 2}, {L"tb1_tc_resistance_snsr2_active", 2}},
       L"tb1",
       L"tb1_tc_resistance_snsr2_active"},
      {"both sensors' thermocouple triggers from Off to Trigger now together",
       4000,
       thermocouples(true),
       bothOn + Steps{"--set", "tb1_tc_resistance_snsr1_trigger=1", "--press", "Next"},
       {{L"tb1_tc_resistance_snsr1_active", 2}, {L"tb1_tc_resistance_snsr2_active", 2},
        {L"tb1_tc_resistance_snsr1_trigger", 0}, {L"tb1_tc_resistance_snsr2_trigger", 0}},
       {{L"tb1_tc_resistance_snsr1_active", 2}, {L"tb1_tc_resistance_snsr2_active", 2},
        {L"tb1_tc_resistance_snsr1_trigger", 1}, {L"tb1_tc_resistance_snsr2_trigger", 1}},
       L"tb1",
       L"tb1_tc_resistance_snsr2_trigger"},
      {"the three thresholds of a monitoring channel, on their last page",
       10200,
       {"--sim", "tb3_spm_active=255", "--sim", "tb3_spm1_user_command=3"},
       spmSteps,
       {{L"tb3_spm1_mean_lim", 2}, {L"tb3_spm1_low_dynamics_lim", -10}, {L"tb3_spm1_high_variation_lim", 10}},
       {{L"tb3_spm1_mean_lim", 5}, {L"tb3_spm1_low_dynamics_lim", -4}, {L"tb3_spm1_high_variation_lim", 3}},
       L"tb3",
       L"tb3_spm1_high_variation_lim",
       {{L"tb3_spm1_user_command", 2}}},
      {"both sensors configured the same: their type and connection",
       5000,
       {},
       {"--press", "Configure both the same", "--press", "Next", "--press", "Next", "--wait", "1000", "--set",
        "tb1_sensor_type_1=129", "--press", "Next", "--set", "tb1_sensor_connection_1=2", "--press", "Next"},
       {{L"tb1_sensor_type_1", 128}, {L"tb1_sensor_type_2", 128},
        {L"tb1_sensor_connection_1", 3}, {L"tb1_sensor_connection_2", 3}},
       {{L"tb1_sensor_type_1", 129}, {L"tb1_sensor_type_2", 129},
        {L"tb1_sensor_connection_1", 2}, {L"tb1_sensor_connection_2", 2}},
       L"tb1",
       L"tb1_sensor_type_2",
       {},
       Steps{"--press", "Configure both the same", "--press", "Next", "--set", "tb1_sensor_type_1=129", "--press",
             "Next", "--set", "tb1_sensor_connection_1=2", "--press", "Next"}},
  };
}

// The moves of a method step: its block found in each mode, with nothing
// refused, with one of the step's values refused and, where the step's
// items need a mode the block is not found in, with the write of that mode
// refused.
std::vector<Move> MethodStepMoves(const MethodStep& step, const Catalogue& catalogue) {
  std::vector<Move> moves;
  for (const FoundMode& mode : kFoundModes) {
    Move base{step.name + ", " + platform::Narrow(step.block) + " " + mode.name, step.found, step.chosen, {}};
    base.method = &step;
    PutBlockIn(base, step.block, mode, catalogue);
    const State device = change_rules::FoundDevice(step.found, base.surroundings.around, catalogue);
    const unsigned actual = change_rules::ActualMode(device, step.block, catalogue, catalogue.followers);
    bool needsMode = false;
    for (const auto& [item, value] : step.chosen) {
      const unsigned modes = catalogue.WriteModes(item);
      if (step.found.at(item) != value && modes != 0 && (actual & modes) == 0) needsMode = true;
    }
    moves.push_back(base);
    Move value = base;
    value.name += ", " + platform::Narrow(step.refused) + " refused";
    value.refusal = {"--sim-refuse", platform::Narrow(step.refused)};
    value.refusalMeets = step.found.at(step.refused) != step.chosen.at(step.refused);
    moves.push_back(std::move(value));
    if (needsMode) {
      Move modeRefused = base;
      const std::wstring target = catalogue.ModeItem(step.block, L"TARGET");
      modeRefused.name += ", its Out of Service refused";
      modeRefused.refusal = {"--sim-refuse", platform::Narrow(target) + "=" + Text(kOutOfService)};
      modeRefused.refusalMeets = true;
      moves.push_back(std::move(modeRefused));
    }
  }
  return moves;
}

// ---- the paths --------------------------------------------------------------------

enum class Path { WriteInOrder, WriteReversed, OnlineApply, OfflineApply, TwoOfflineApplies, Download, MethodStep };
constexpr Path kPaths[] = {Path::WriteInOrder,      Path::WriteReversed, Path::OnlineApply, Path::OfflineApply,
                           Path::TwoOfflineApplies, Path::Download,      Path::MethodStep};

const char* PathName(Path path) {
  switch (path) {
    case Path::WriteInOrder: return "write in order";
    case Path::WriteReversed: return "write reversed";
    case Path::OnlineApply: return "online Apply";
    case Path::OfflineApply: return "offline Apply";
    case Path::TwoOfflineApplies: return "two offline Applies";
    case Path::Download: return "download after a replacement";
    case Path::MethodStep: return "a method step";
  }
  return "?";
}

bool IsPagePath(Path path) { return path == Path::OnlineApply || path == Path::OfflineApply || path == Path::TwoOfflineApplies; }

// The settings a page makes of a move: each as the move gives it where the
// page lets the user edit that field; a block's boxes as its item where the
// page offers the item instead, an item as its boxes where the page offers
// those and they say the chosen value. None when the page cannot say it.
std::optional<std::vector<Setting>> PageSettings(const Move& move, const std::vector<const Field*>& fields,
                                                 const Catalogue& catalogue) {
  auto editable = [&](const std::wstring& item, bool box) {
    return std::any_of(fields.begin(), fields.end(), [&](const Field* field) {
      return field->item == item && field->editable && (box ? field->kind == Kind::Check : field->kind != Kind::Check);
    });
  };
  std::vector<Setting> settings;
  std::set<std::wstring> whole;  // items set whole for their boxes
  for (const Setting& setting : move.settings) {
    const auto& facts = catalogue.folder.items.at(setting.item);
    const bool box = facts.storage != setting.item;
    if (editable(setting.item, box)) {
      settings.push_back(setting);
    } else if (box && editable(facts.storage, false)) {
      if (whole.insert(facts.storage).second) settings.push_back({facts.storage, move.chosen.at(facts.storage)});
    } else if (!box) {
      // The item by its boxes: each box that changes, where the boxes say the whole value.
      const auto from = static_cast<unsigned>(move.found.at(setting.item));
      const auto to = static_cast<unsigned>(setting.value);
      unsigned said = 0;
      for (unsigned mask = 1; mask < 256; mask <<= 1) {
        if (((from ^ to) & mask) == 0) continue;
        const std::wstring boxItem = BoxOf(catalogue, setting.item, mask);
        if (boxItem.empty() || !editable(boxItem, true)) return std::nullopt;
        settings.push_back({boxItem, (to & mask) != 0 ? 1.0 : 0.0});
        said |= mask;
      }
      if (said != (from ^ to)) return std::nullopt;
    } else {
      return std::nullopt;
    }
  }
  return settings;
}

// The page that offers every setting of the move, with the settings made
// there; none when no page does.
struct PageChoice {
  std::wstring page;
  std::vector<Setting> settings;
};
std::optional<PageChoice> PageFor(const Move& move, const std::vector<Field>& fields, const Catalogue& catalogue) {
  std::vector<std::wstring> pages;
  for (const Field& field : fields)
    if (field.pageApplies && std::find(pages.begin(), pages.end(), field.page) == pages.end()) pages.push_back(field.page);
  for (const std::wstring& page : pages) {
    std::vector<const Field*> shown;
    for (const Field& field : fields)
      if (field.page == page) shown.push_back(&field);
    if (auto settings = PageSettings(move, shown, catalogue)) return PageChoice{page, *settings};
  }
  return std::nullopt;
}

// The state a setting leaves (a box sets its bit of the item).
void Apply(State& state, const Setting& setting, const Catalogue& catalogue) {
  const auto& facts = catalogue.folder.items.at(setting.item);
  if (facts.storage == setting.item) {
    state[setting.item] = setting.value;
    return;
  }
  const auto mask = 1u << facts.bit;
  auto held = static_cast<unsigned>(state.at(facts.storage));
  state[facts.storage] = setting.value != 0 ? (held | mask) : (held & ~mask);
}

// The settings of the page split in two Applies: by item where two items
// change, else one box each; the first Apply the one a device takes alone
// where only one order has that.
std::pair<std::vector<Setting>, std::vector<Setting>> SplitInTwo(const Move& move, const std::vector<Setting>& settings,
                                                                 const std::vector<Rule>& rules,
                                                                 const Catalogue& catalogue) {
  std::vector<Setting> first, second;
  const std::wstring firstItem = catalogue.folder.items.at(settings.front().item).storage;
  const bool byItem = std::any_of(settings.begin(), settings.end(), [&](const Setting& s) {
    return catalogue.folder.items.at(s.item).storage != firstItem;
  });
  for (std::size_t i = 0; i < settings.size(); ++i) {
    const bool inFirst = byItem ? catalogue.folder.items.at(settings[i].item).storage == firstItem : i == 0;
    (inFirst ? first : second).push_back(settings[i]);
  }
  auto takenAlone = [&](const std::vector<Setting>& part) {
    State state = move.found;
    for (const Setting& s : part) Apply(state, s, catalogue);
    return change_rules::Takes(move.found, state, rules, catalogue, change_rules::Judge::DataSet);
  };
  if (!takenAlone(first) && takenAlone(second)) std::swap(first, second);
  return {first, second};
}

// What the data set holds after the Applies of `parts`, one after another on
// one page: each Apply takes what is typed and not yet applied (a refused
// value stays typed for the next Apply) when the state it leaves is taken.
State AfterApplies(const Move& move, const std::vector<std::vector<Setting>>& parts, const std::vector<Rule>& rules,
                   const Catalogue& catalogue) {
  State state = move.found;
  std::vector<Setting> typed;
  for (const auto& part : parts) {
    typed.insert(typed.end(), part.begin(), part.end());
    State next = state;
    for (const Setting& s : typed) Apply(next, s, catalogue);
    // One box of a block's target ticked makes the target that one mode.
    std::map<std::wstring, std::vector<unsigned>> tickedTargets;
    for (const Setting& s : typed) {
      const auto& facts = catalogue.folder.items.at(s.item);
      if (facts.storage != s.item && s.value != 0 && facts.storage.ends_with(L"_mode_blk_target"))
        tickedTargets[facts.storage].push_back(1u << facts.bit);
    }
    for (const auto& [target, masks] : tickedTargets)
      if (masks.size() == 1) next[target] = masks.front();
    if (change_rules::Takes(state, next, rules, catalogue, change_rules::Judge::DataSet)) {
      state = next;
      typed.clear();
    }
  }
  return state;
}

// ---- reading the device back ----------------------------------------------------------

// The values `read` shows for an item: a number, or the codes of the
// entry it names (an entry's text may stand for several codes).
std::vector<double> ReadBack(const std::string& out, const std::wstring& item, const Catalogue& catalogue) {
  const std::string head = "  " + platform::Narrow(item) + " ";
  const std::size_t line = out.find(head);
  if (line == std::string::npos) return {};
  const std::size_t equals = out.find(" = ", line);
  const std::size_t status = out.find("  (status", line);
  const std::size_t end = out.find('\n', line);
  if (equals == std::string::npos || status == std::string::npos || equals > end || status > end) return {};
  const std::string text = out.substr(equals + 3, status - equals - 3);
  std::vector<double> values;
  if (auto entries = catalogue.entriesOf.find(item); entries != catalogue.entriesOf.end())
    for (const change_rules::EnumEntry& entry : entries->second)
      if (platform::Narrow(entry.label) == text) values.push_back(static_cast<double>(entry.code));
  if (values.empty()) {
    try {
      values.push_back(std::stod(text));
    } catch (...) {
    }
  }
  return values;
}

bool Same(double a, double b) { return std::fabs(a - b) <= 0.006 + 1e-6 * std::fabs(b); }

// "the chosen pair", "the pair as found", "a mix" of the two, or "neither".
std::string Class(const State& held, const State& found, const State& chosen) {
  bool allChosen = true, allFound = true, eachOne = true;
  for (const auto& [item, value] : held) {
    const bool isChosen = Same(value, chosen.at(item)), isFound = Same(value, found.at(item));
    allChosen = allChosen && isChosen;
    allFound = allFound && isFound;
    eachOne = eachOne && (isChosen || isFound);
  }
  if (allChosen) return "the chosen pair";
  if (allFound) return "the pair as found";
  return eachOne ? "a mix" : "neither";
}

// ---- the sweep ------------------------------------------------------------------------

// ---- the whole device and data set --------------------------------------------------

// The items the device moves itself, which no change names: each block's
// count of configuration changes and its update event (every write moves
// them, a put-back too), its block error (it shows the actual mode) and its
// actual mode (the device takes it from the targets, which are judged, and
// the resource block's).
bool MovedByTheDevice(const frame::sim::ItemSpec& item) {
  const std::wstring& name = item.parameter->name;
  if (name == L"ST_REV" || name == L"UPDATE_EVT" || name == L"BLOCK_ERR") return true;
  return name == L"MODE_BLK" && item.member != nullptr && item.member->name == L"ACTUAL";
}

// The device as the commands keep it between them (the project's state
// file), in a simulated transmitter of the same table; none when the file
// does not load.
std::unique_ptr<frame::sim::Transmitter> KeptDevice(const Catalogue& catalogue, const std::string& text) {
  auto device = std::make_unique<frame::sim::Transmitter>(*catalogue.table);
  std::wstring error;
  if (text.empty() || !device->LoadState(text, &error)) return nullptr;
  return device;
}

std::string ValueText(const frame::sim::ItemSpec& item, const frame::sim::Bytes& bytes) {
  if (const std::optional<std::string> number = frame::sim::NumberText(item.type, bytes)) return *number;
  return platform::Narrow(frame::sim::ToHex(bytes));
}

// A text as it reads: the same padded with blanks or with NULs (a new
// device's description holds NULs, the one this DTM writes blanks).
frame::sim::Bytes Unpadded(const frame::sim::ItemSpec& item, frame::sim::Bytes bytes) {
  if (frame::sim::IsNumericType(item.type)) return bytes;
  while (!bytes.empty() && (bytes.back() == 0 || bytes.back() == ' ')) bytes.pop_back();
  return bytes;
}

// Every item of the device after the change that the change did not name
// and that does not read as found ("ITEM: found X, now Y").
std::vector<std::string> OthersMoved(frame::sim::Transmitter& found, frame::sim::Transmitter& after,
                                     const State& named, const Catalogue& catalogue) {
  std::vector<std::string> moved;
  for (const frame::sim::ItemSpec& item : catalogue.table->Items()) {
    if (named.contains(item.name) || MovedByTheDevice(item)) continue;
    const std::optional<frame::sim::Bytes> before = found.ItemBytes(item.name), now = after.ItemBytes(item.name);
    if (before && now && Unpadded(item, *before) != Unpadded(item, *now))
      moved.push_back(platform::Narrow(item.name) + ": found " + ValueText(item, *before) + ", now " +
                      ValueText(item, *now));
  }
  return moved;
}

// Every item of the data set after the Applies that the change did not name
// and that does not hold what it held before them.
std::vector<std::string> StoredOthersMoved(const std::map<std::wstring, std::wstring>& before,
                                           const std::map<std::wstring, std::wstring>& after, const State& named) {
  std::vector<std::string> moved;
  for (const auto& [item, value] : after) {
    if (named.contains(item)) continue;
    auto was = before.find(item);
    if (was == before.end() || was->second != value)
      moved.push_back(platform::Narrow(item) + ": held " + (was == before.end() ? "nothing" : platform::Narrow(was->second)) +
                      ", now " + platform::Narrow(value));
  }
  for (const auto& [item, value] : before)
    if (!after.contains(item) && !named.contains(item)) moved.push_back(platform::Narrow(item) + ": gone");
  return moved;
}

// The items this DTM reads from the same bytes of the device as `item`
// (a record's member and its copies read with the record), by the read
// commands of its protocol configuration; the item itself among them.
std::set<std::wstring> SameBytes(const std::wstring& item, const Catalogue& catalogue) {
  static const std::map<std::wstring, std::pair<std::uint32_t, std::size_t>> where = [&catalogue] {
    std::map<std::wstring, std::pair<std::uint32_t, std::size_t>> places;
    xml::Document protocol;
    EXPECT_TRUE(protocol.load(platform::Widen(DTM_SOURCE_DIR "/data/FieldbusConfiguration.xml")));
    for (const xml::Node& command : protocol.selectNodes(L"//command[@operation='read']")) {
      std::uint32_t index = 0, subIndex = 0;
      try {
        index = static_cast<std::uint32_t>(std::stoul(command.getAttribute(L"index").value_or(L"")));
        subIndex = static_cast<std::uint32_t>(std::stoul(command.getAttribute(L"subIndex").value_or(L"0")));
      } catch (...) {
        continue;
      }
      // Where the command's reply starts in the object.
      std::optional<std::size_t> start = subIndex == 0 ? std::optional<std::size_t>(0) : std::nullopt;
      for (const frame::sim::ItemSpec& spec : catalogue.table->Items())
        if (spec.index == index && static_cast<std::uint32_t>(spec.subIndex) == subIndex) start = spec.position;
      if (!start) continue;
      for (const xml::Node& param : command.selectNodes(L"transaction/reply/param")) {
        try {
          places.emplace(param.getAttribute(L"name").value_or(L""),
                         std::make_pair(index, *start + std::stoul(param.getAttribute(L"position").value_or(L""))));
        } catch (...) {
        }
      }
    }
    return places;
  }();
  std::set<std::wstring> same = {item};
  const auto place = where.find(item);
  if (place == where.end()) return same;
  for (const auto& [other, at] : where)
    if (at == place->second) same.insert(other);
  return same;
}

// ---- the sweep ------------------------------------------------------------------------

struct Row {
  const Rule* rule;  // none for a method step's row
  const Move* move;
  Path path;
  std::optional<PageChoice> page;

  // The pair the row's path chooses: `write` sets a box's own bit.
  const State& Chosen() const {
    const bool write = path == Path::WriteInOrder || path == Path::WriteReversed;
    return write && move->written ? *move->written : move->chosen;
  }

  std::string Name() const {
    std::string name = (rule != nullptr ? rule->Name() : "method " + std::to_string(move->method->functionId)) + " | " +
                       move->name + " | " + PathName(path);
    if (page) name += " (page " + platform::Narrow(page->page) + ")";
    return name;
  }
};

class ChangeSweepTest : public offline_survey::OfflineSurveyTest {
 protected:
  void SetUp() override {
    OfflineSurveyTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    // A project kept as a property bag, whose data set the test reads; a new
    // one kept aside for the device replacements.
    project_ = (folder_ / "bag.dtmproj").string();
    pristine_ = (folder_ / "new.dtmproj").string();
    const CommandResult created = RunCommand({"new", pristine_, "--tag", "TT-101", "--persistence", "bag"});
    ASSERT_EQ(created.code, 0) << created.out << created.err;
    fs::copy_file(pristine_, project_, fs::copy_options::overwrite_existing);
  }

  // The device as found, from a new one: the state's items, the items
  // around them, and the blocks' modes they need (FoundDevice).
  std::vector<std::string> DeviceArgs(const State& state, const State& around = {},
                                      const std::vector<std::string>& more = {}) const {
    std::vector<std::string> args = {"--sim-reset"};
    args.insert(args.end(), more.begin(), more.end());
    for (const auto& [item, value] : change_rules::FoundDevice(state, around, catalogue_))
      args.insert(args.end(), {"--sim", platform::Narrow(item) + "=" + Text(value)});
    return args;
  }

  // The blocks held in their mode, for the command that makes the change.
  static std::vector<std::string> HoldArgs(const Move& move) {
    std::vector<std::string> args;
    for (const std::wstring& block : move.surroundings.held) args.insert(args.end(), {"--sim-mode-hold", platform::Narrow(block)});
    return args;
  }

  std::string KeptText() const {
    std::ifstream file(project_ + ".sim", std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
  }

  static std::vector<std::string> SetSteps(const std::vector<Setting>& settings) {
    std::vector<std::string> steps;
    for (const Setting& s : settings) steps.insert(steps.end(), {"--set", platform::Narrow(s.item) + "=" + Text(s.value)});
    return steps;
  }

  static void Append(std::vector<std::string>& args, const std::vector<std::string>& more) {
    args.insert(args.end(), more.begin(), more.end());
  }

  // What a row must leave: the device holds `acceptable` (the chosen pair
  // where the change is taken, the pair as found where it is not), every
  // other item as found; the command that changes the device ends with
  // `exitCode` where it is known; an offline path's data set holds `stored`
  // and every other item as the upload left it.
  struct Outcome {
    State acceptable;
    std::optional<State> stored;
    std::optional<int> exitCode;
    change_rules::Verdict verdict = change_rules::Verdict::Taken;
    std::string named;  // the item the command names as the one refused (empty: none asked)
  };
  struct Run {
    State held;                            // the pair as the device keeps it
    State read;                            // the pair as a new command's `read` shows it (NAN: not shown)
    std::vector<std::string> othersMoved;  // the device's other items not as found, as it keeps them
    std::vector<std::string> othersRead;   // the same, as a new command reads every item
    std::optional<State> stored;
    std::vector<std::string> storedOthersMoved;
    std::string log;
    std::optional<int> exitCode;
    std::string said;  // what the command that made the change printed
    bool complete = true;
    bool offered = true;  // the page took every setting in the device's state
    std::string setUpFault;  // the row could not be set up or read back
  };

  Outcome Expect(const Row& row) const {
    using change_rules::Judge;
    using change_rules::Verdict;
    const Move& move = *row.move;
    Outcome outcome;
    switch (row.path) {
      case Path::WriteInOrder:
      case Path::WriteReversed:
      case Path::OnlineApply:
      case Path::Download: {
        const Judge judge = row.path == Path::Download ? Judge::Download : Judge::Device;
        outcome.verdict = change_rules::Judged(move.found, row.Chosen(), rules_, catalogue_, judge, move.surroundings);
        outcome.acceptable = outcome.verdict == Verdict::Taken ? row.Chosen() : move.found;
        if (row.path == Path::Download)
          outcome.acceptable =
              change_rules::DownloadLeaves(move.found, move.chosen, rules_, catalogue_, move.surroundings);
        if (row.path != Path::OnlineApply) outcome.exitCode = outcome.verdict == Verdict::Taken ? 0 : 1;
        break;
      }
      case Path::MethodStep: {
        // One change, judged as a `write` of its values is; refused whole
        // where the device refuses one of its writes.
        const Verdict judged =
            change_rules::Judged(move.found, move.chosen, rules_, catalogue_, Judge::Device, move.surroundings);
        outcome.verdict = move.refusalMeets ? Verdict::Refused : judged;
        outcome.acceptable = outcome.verdict == Verdict::Taken ? move.chosen : move.found;
        outcome.exitCode = outcome.verdict == Verdict::Taken ? 0 : 1;
        // Where the device's refusal is what ends the method (a change it
        // would take otherwise), its line names the item refused.
        if (move.refusalMeets && judged == Verdict::Taken)
          outcome.named = move.refusal.back().substr(0, move.refusal.back().find('='));
        break;
      }
      case Path::OfflineApply:
      case Path::TwoOfflineApplies: {
        // The data set after the Applies, then the download of it into the
        // device as found.
        std::vector<std::vector<Setting>> parts = {row.page->settings};
        if (row.path == Path::TwoOfflineApplies) {
          const auto [first, second] = SplitInTwo(move, row.page->settings, rules_, catalogue_);
          parts = {first, second};
        }
        const State stored = AfterApplies(move, parts, rules_, catalogue_);
        outcome.stored = stored;
        outcome.verdict = stored == move.found ? Verdict::Refused
                                               : change_rules::Judged(move.found, stored, rules_, catalogue_,
                                                                      Judge::Download, move.surroundings);
        outcome.acceptable = outcome.verdict == Verdict::Taken
                                 ? stored
                                 : change_rules::DownloadLeaves(move.found, stored, rules_, catalogue_, move.surroundings);
        if (stored != move.found) outcome.exitCode = outcome.verdict == Verdict::Taken ? 0 : 1;
        break;
      }
    }
    return outcome;
  }

  // `read` of the items the change names.
  std::vector<std::string> ReadArgs(const Move& move) const {
    std::vector<std::string> args = {"read", project_};
    for (const auto& [item, unused] : move.found) args.push_back(platform::Narrow(item));
    return args;
  }

  // The items the device moves itself once a change is taken: the read-only
  // members of a record whose value the change moves (a diagnostic's status
  // and its baseline follow its on/off member).
  std::set<std::wstring> FollowingTakenChange(const Move& move) const {
    std::set<std::wstring> following;
    for (const auto& [item, value] : move.chosen) {
      const frame::sim::ItemSpec* spec = catalogue_.DeviceItem(item);
      if (spec == nullptr || spec->member == nullptr || Same(move.found.at(item), value)) continue;
      for (const frame::sim::MemberSpec& member : spec->parameter->members)
        if (member.access == frame::sim::Access::Read) following.insert(spec->parameter->ItemName(member.subIndex));
    }
    return following;
  }

  Run RunRow(const Row& row) {
    const Move& move = *row.move;
    Run run;
    auto log = [&run](const std::string& what, const CommandResult& result) {
      run.log += "--- " + what + " (exit " + std::to_string(result.code) + ")\n" + result.out + result.err;
    };
    const State& around = move.surroundings.around;
    // The device as found, kept by a command that only reads it.
    std::string foundDevice;
    std::map<std::string, std::string> foundRead;  // every item as a new command reads it
    auto setUp = [&](const State& state) {
      std::vector<std::string> args = ReadArgs(move);
      Append(args, DeviceArgs(state, around, move.method != nullptr ? move.method->device : std::vector<std::string>{}));
      const CommandResult read = RunCommand(args);
      log("the device as found", read);
      foundDevice = KeptText();
      foundRead = frame_test::DeviceState(project_);
      return read.code == 0;
    };
    std::vector<std::string> settings;
    for (const Setting& s : move.settings) settings.push_back(platform::Narrow(s.item) + "=" + Text(s.value));
    std::map<std::wstring, std::wstring> storedBefore;
    switch (row.path) {
      case Path::WriteInOrder:
      case Path::WriteReversed: {
        if (!setUp(move.found)) return (run.setUpFault = "the device as found could not be set up"), run;
        if (row.path == Path::WriteReversed) std::reverse(settings.begin(), settings.end());
        std::vector<std::string> args = {"write", project_};
        Append(args, settings);
        Append(args, HoldArgs(move));
        const CommandResult write = RunCommand(args);
        log("write", write);
        run.exitCode = write.code;
        break;
      }
      case Path::OnlineApply: {
        if (!setUp(move.found)) return (run.setUpFault = "the device as found could not be set up"), run;
        std::vector<std::string> args = {"open", project_, "100"};
        Append(args, HoldArgs(move));
        Append(args, {"--nav", platform::Narrow(row.page->page)});
        Append(args, SetSteps(row.page->settings));
        Append(args, {"--press", "Apply", "--wait", "5000", "--answer", "not applied=buttonNo"});
        const CommandResult open = RunCommand(args);
        log("open online", open);
        run.offered = !frame_test::Contains(open.out + open.err, "takes no input (disabled)");
        break;
      }
      case Path::OfflineApply:
      case Path::TwoOfflineApplies: {
        std::vector<std::string> upload = {"upload", project_};
        Append(upload, DeviceArgs(move.found, around));
        const CommandResult uploaded = RunCommand(upload);
        log("upload", uploaded);
        if (uploaded.code != 0) return (run.setUpFault = "the upload from the device as found failed"), run;
        foundDevice = KeptText();
        foundRead = frame_test::DeviceState(project_);
        storedBefore = stored_data_set::StoredValues(project_);
        std::vector<std::string> args = {"open", project_, "101", "--nav", platform::Narrow(row.page->page)};
        if (row.path == Path::OfflineApply) {
          Append(args, SetSteps(row.page->settings));
          Append(args, {"--press", "Apply"});
        } else {
          const auto [first, second] = SplitInTwo(move, row.page->settings, rules_, catalogue_);
          Append(args, SetSteps(first));
          Append(args, {"--press", "Apply"});
          Append(args, SetSteps(second));
          Append(args, {"--press", "Apply"});
        }
        Append(args, {"--answer", "not applied=buttonNo"});
        const CommandResult open = RunCommand(args);
        log("open offline", open);
        run.offered = !frame_test::Contains(open.out + open.err, "takes no input (disabled)");
        const auto values = stored_data_set::StoredValues(project_);
        State stored;
        for (const auto& [item, unused] : move.found) {
          try {
            stored[item] = std::stod(values.at(item));
          } catch (...) {
            stored[item] = NAN;
          }
        }
        run.stored = stored;
        run.storedOthersMoved = StoredOthersMoved(storedBefore, values, move.found);
        std::vector<std::string> download = {"download", project_};
        Append(download, HoldArgs(move));
        const CommandResult downloaded = RunCommand(download);
        log("download", downloaded);
        run.exitCode = downloaded.code;
        break;
      }
      case Path::Download: {
        fs::copy_file(pristine_, project_, fs::copy_options::overwrite_existing);
        std::vector<std::string> upload = {"upload", project_};
        Append(upload, DeviceArgs(move.chosen, around));
        const CommandResult uploaded = RunCommand(upload);
        log("upload from a device that holds the chosen pair", uploaded);
        if (uploaded.code != 0) {
          // A device state the project does not keep: nothing to download.
          run.exitCode = uploaded.code;
          run.complete = false;
          return run;
        }
        if (!setUp(move.found)) return (run.setUpFault = "the device as found could not be set up"), run;
        std::vector<std::string> download = {"download", project_};
        Append(download, HoldArgs(move));
        const CommandResult downloaded = RunCommand(download);
        log("download into a new device", downloaded);
        run.exitCode = downloaded.code;
        break;
      }
      case Path::MethodStep: {
        if (!setUp(move.found)) return (run.setUpFault = "the device as found could not be set up"), run;
        std::vector<std::string> args = {"method", project_, std::to_string(move.method->functionId)};
        const State device = change_rules::FoundDevice(move.found, around, catalogue_);
        const bool outOfService = change_rules::ActualMode(device, move.method->block, catalogue_,
                                                           catalogue_.followers) == frame::sim::kModeOos;
        Append(args, outOfService && move.method->stepsOutOfService ? *move.method->stepsOutOfService
                                                                     : move.method->steps);
        Append(args, HoldArgs(move));
        Append(args, move.refusal);
        const CommandResult method = RunCommand(args);
        log("method", method);
        run.exitCode = method.code;
        run.said = method.out + method.err;
        break;
      }
    }
    // A new command reads the pair; the device it leaves is read back whole.
    const CommandResult read = RunCommand(ReadArgs(move));
    log("read", read);
    const std::unique_ptr<frame::sim::Transmitter> found = KeptDevice(catalogue_, foundDevice);
    const std::unique_ptr<frame::sim::Transmitter> after = KeptDevice(catalogue_, KeptText());
    if (!found || !after) return (run.setUpFault = "the device's kept state does not load"), run;
    for (const auto& [item, unused] : move.found) {
      run.held[item] = after->ItemNumber(item).value_or(NAN);
      const std::vector<double> values = ReadBack(read.out, item, catalogue_);
      const double kept = run.held[item];
      const auto shown = std::find_if(values.begin(), values.end(), [&](double v) { return Same(v, kept); });
      run.read[item] = shown != values.end() ? *shown : (values.empty() ? NAN : values.front());
    }
    // The items the change names, and those the device moves itself where
    // it is taken.
    State moved = move.found;
    std::set<std::wstring> named;
    if (Expect(row).verdict == change_rules::Verdict::Taken) {
      for (const std::wstring& item : FollowingTakenChange(move)) {
        moved[item] = 0;
        named.insert(item);
      }
    }
    if (move.method != nullptr) {
      for (const auto& [item, value] : move.method->earlier) {
        moved[item] = value;
        named.insert(item);
        const std::optional<double> left = after->ItemNumber(item);
        if (!left || !Same(*left, value))
          run.othersMoved.push_back(platform::Narrow(item) + ": the method's earlier step leaves " + Text(value) +
                                    ", now " + (left ? Text(*left) : std::string("nothing")));
      }
    }
    for (std::string& other : OthersMoved(*found, *after, moved, catalogue_)) run.othersMoved.push_back(std::move(other));
    // Every item as a new command reads it, but those the change names (a
    // mode box shows a bit of its item).
    for (const auto& [item, unused] : move.found) named.merge(SameBytes(item, catalogue_));
    for (const std::string& differs : frame_test::Differences(foundRead, frame_test::DeviceState(project_))) {
      const std::wstring item = platform::Widen(differs.substr(0, differs.find(':')));
      const auto facts = catalogue_.folder.items.find(item);
      if (named.contains(item) || (facts != catalogue_.folder.items.end() && named.contains(facts->second.storage)))
        continue;
      run.othersRead.push_back(differs);
    }
    return run;
  }

  void Sweep(std::size_t share, std::size_t shares);

  Catalogue catalogue_;
  std::vector<Rule> rules_;
  std::string pristine_;
};

void ChangeSweepTest::Sweep(std::size_t share, std::size_t shares) {
  catalogue_ = Catalogue::Load();
  ASSERT_TRUE(catalogue_.table.has_value());
  rules_ = change_rules::FindRules(catalogue_);

  // The pages of the offline parameterization, after an upload from a
  // device whose blocks are out of service where the rules' items are
  // written only then; and of the online one, with the device so.
  std::vector<std::string> outOfService = {"--sim-reset"};
  {
    std::set<std::wstring> blocks;
    for (const Rule& rule : rules_) {
      if (!rule.notMovable.empty()) continue;
      std::vector<std::wstring> items = rule.bound;
      items.insert(items.end(), {rule.first, rule.second});
      for (const std::wstring& item : items)
        if (const std::wstring block = catalogue_.OutOfServiceBlock(item); !block.empty()) blocks.insert(block);
    }
    for (const std::wstring& block : blocks)
      for (const char* member : {"_mode_blk_target=128", "_mode_blk_actual=128"})
        Append(outOfService, {"--sim", platform::Narrow(block) + member});
  }
  std::vector<std::string> upload = {"upload", project_};
  Append(upload, outOfService);
  const CommandResult uploaded = RunCommand(upload);
  ASSERT_EQ(uploaded.code, 0) << uploaded.out << uploaded.err;
  std::vector<std::string> first = {"--survey", "first"};
  offline_survey::g_pages.clear();
  ASSERT_EQ(Open(first).code, 0);
  const std::vector<Field> offlineFields = SurveyAllPages(catalogue_.folder);
  offline_survey::g_pages.clear();
  std::vector<std::string> firstOnline = outOfService;
  Append(firstOnline, first);
  const CommandResult online = Open(firstOnline, project_, "100");
  ASSERT_EQ(online.code, 0) << online.out << online.err;
  const std::vector<Field> onlineFields = SurveyAllPages(catalogue_.folder, project_, "100", outOfService);
  ASSERT_FALSE(offlineFields.empty());
  ASSERT_FALSE(onlineFields.empty());

  // The item moved with a write rule: one a page shows beside the rule's
  // own item (or its boxes), else the first it binds.
  std::vector<Field> allFields = offlineFields;
  allFields.insert(allFields.end(), onlineFields.begin(), onlineFields.end());
  for (Rule& rule : rules_) {
    if (!rule.second.empty() || !rule.notMovable.empty()) continue;
    std::set<std::wstring> pagesOfFirst;
    for (const Field& field : allFields)
      if (field.item == rule.first || catalogue_.folder.items.at(field.item).storage == rule.first)
        pagesOfFirst.insert(field.page);
    for (const std::wstring& item : rule.bound) {
      if (!catalogue_.WhyNotSettable(item).empty() || !OtherValue(item, catalogue_)) continue;
      if (rule.second.empty()) rule.second = item;
      if (std::any_of(allFields.begin(), allFields.end(), [&](const Field& field) {
            return field.item == item && field.editable && pagesOfFirst.contains(field.page);
          })) {
        rule.second = item;
        break;
      }
    }
    if (rule.second.empty()) rule.notMovable = "no item it binds takes another value";
  }

  // The rules and their moves.
  std::map<std::string, int> bySource;
  std::map<std::string, int> notMovable;  // by why
  std::vector<std::pair<const Rule*, std::vector<Move>>> movable;
  for (const Rule& rule : rules_) {
    for (const std::string& source : rule.sources) ++bySource[source];
    if (!rule.notMovable.empty()) {
      // By why, without the item's name.
      const std::string& why = rule.notMovable;
      const std::size_t space = why.find(' ');
      ++notMovable[space != std::string::npos && why.substr(0, space).find('_') != std::string::npos
                       ? why.substr(space + 1)
                       : why];
      continue;
    }
    std::vector<Move> moves = MovesFor(rule, catalogue_);
    if (moves.empty()) {
      ++notMovable["no moves fit its items"];
      continue;
    }
    movable.emplace_back(&rule, std::move(moves));
  }
  // Every kind of rule the device and this DTM hold is found.
  for (const RuleKind kind : change_rules::kRuleKinds)
    EXPECT_TRUE(std::any_of(movable.begin(), movable.end(), [kind](const auto& m) { return m.first->kind == kind; }))
        << "no movable rule of kind " << change_rules::KindName(kind);
  ASSERT_FALSE(movable.empty());

  // The rows: every move on every path it has (a page path only where a
  // page offers the move's items); CI's share below.
  std::vector<std::vector<Row>> rowsOfRule;
  for (const auto& [rule, moves] : movable) {
    std::vector<Row> rows;
    for (const Move& move : moves) {
      for (const Path path : kPaths) {
        Row row{rule, &move, path, std::nullopt};
        const bool offlinePath = path == Path::OfflineApply || path == Path::TwoOfflineApplies || path == Path::Download;
        if (offlinePath && !(catalogue_.Downloaded(rule->first) && catalogue_.Downloaded(rule->second))) continue;
        // A download leaves such an item as the device holds it unless it was
        // changed offline: a replacement's download is no change of it.
        if (path == Path::Download &&
            (catalogue_.keepsDeviceValue.contains(rule->first) || catalogue_.keepsDeviceValue.contains(rule->second)))
          continue;
        if (path == Path::MethodStep) continue;  // a method step's rows are its own, below
        if ((path == Path::WriteInOrder || path == Path::WriteReversed) && move.pagesOnly) continue;
        if (path == Path::WriteReversed && move.settings.size() < 2) continue;
        if (path == Path::Download && move.pagesOnly) continue;
        if (IsPagePath(path)) {
          row.page = PageFor(move, path == Path::OnlineApply ? onlineFields : offlineFields, catalogue_);
          if (!row.page) continue;
          if (path == Path::TwoOfflineApplies && row.page->settings.size() < 2) continue;
        }
        rows.push_back(row);
      }
    }
    rowsOfRule.push_back(std::move(rows));
  }
  std::vector<Row> rows;
  if (FullSweep()) {
    for (const auto& ruleRows : rowsOfRule) rows.insert(rows.end(), ruleRows.begin(), ruleRows.end());
  } else {
    // One row of each rule: the paths taken in turn, so that the share
    // holds every rule and every path, and a move to be taken and one to be
    // refused in turn, each of the rule's moves on that path in turn.
    std::size_t turn = 0;
    for (const auto& ruleRows : rowsOfRule) {
      if (ruleRows.empty()) continue;
      std::optional<Row> picked;
      const bool toBeTaken = turn % 2 == 0;
      for (std::size_t tries = 0; tries < std::size(kPaths) && !picked; ++tries) {
        const Path path = kPaths[(turn + tries) % std::size(kPaths)];
        std::vector<const Row*> onPath, wanted;
        for (const Row& row : ruleRows) {
          if (row.path != path) continue;
          onPath.push_back(&row);
          if (change_rules::Takes(row.move->found, row.move->chosen, rules_, catalogue_, change_rules::Judge::Device,
                                  row.move->surroundings) == toBeTaken)
            wanted.push_back(&row);
        }
        const std::vector<const Row*>& from = wanted.empty() ? onPath : wanted;
        if (!from.empty()) picked = *from[(turn / 2) % from.size()];
      }
      if (picked) {
        rows.push_back(*picked);
        ++turn;
      }
    }
  }
  // A method step's rows: each of its moves, on its own path. CI's share
  // holds two of each step: one to be taken and one to be refused, the
  // block's found mode and the refusal taken in turn from step to step.
  const std::vector<MethodStep> methodSteps = MethodSteps();
  std::vector<std::vector<Move>> methodMoves;
  for (const MethodStep& step : methodSteps) methodMoves.push_back(MethodStepMoves(step, catalogue_));
  for (std::size_t k = 0; k < methodMoves.size(); ++k) {
    std::vector<Row> stepRows, toBeTaken, toBeRefused;
    for (const Move& move : methodMoves[k]) {
      const Row row{nullptr, &move, Path::MethodStep, std::nullopt};
      stepRows.push_back(row);
      (Expect(row).verdict == change_rules::Verdict::Taken ? toBeTaken : toBeRefused).push_back(row);
    }
    EXPECT_FALSE(toBeTaken.empty()) << methodSteps[k].name << ": no move to be taken";
    EXPECT_FALSE(toBeRefused.empty()) << methodSteps[k].name << ": no move to be refused";
    if (FullSweep()) {
      rows.insert(rows.end(), stepRows.begin(), stepRows.end());
    } else {
      if (!toBeTaken.empty()) rows.push_back(toBeTaken[k % toBeTaken.size()]);
      if (!toBeRefused.empty()) rows.push_back(toBeRefused[k % toBeRefused.size()]);
    }
  }
  // DTM_SWEEP_SHARD=K/N: a share of the rows, for a full sweep run in several processes side by side.
  sweep_switches::KeepShard(rows);
  // Every path has a row (the guard of the CI share: the paths are taken in
  // turn); this test runs every kShares-th row from its own.
  std::map<Path, int> rowsPerPath;
  for (const Row& row : rows) ++rowsPerPath[row.path];
  if (!FullSweep()) {
    for (const Path path : kPaths) EXPECT_GT(rowsPerPath[path], 0) << "the share has no row on " << PathName(path);
  }
  // DTM_SWEEP_PATH=<path's name> keeps the rows of one path (a full sweep
  // re-run where one path changed).
  if (const char* only = std::getenv("DTM_SWEEP_PATH")) {
    std::erase_if(rows, [only](const Row& row) { return PathName(row.path) != std::string(only); });
  }
  {
    std::size_t i = 0;
    std::erase_if(rows, [&](const Row&) { return i++ % shares != share; });
  }
  rowsPerPath.clear();
  for (const Row& row : rows) ++rowsPerPath[row.path];

  // Each row, from the device as found to what the device holds.
  int taken = 0, refused = 0, passed = 0, neither = 0, byGroups = 0, notOffered = 0;
  std::vector<std::string> failures;
  std::vector<std::string> notOfferedRows;
  for (const Row& row : rows) {
    const Outcome outcome = Expect(row);
    const Run run = RunRow(row);
    if (!run.offered) {
      // The page shows a field of the move disabled in the state the device
      // was found in (a locked device): the move is not the page's.
      ++notOffered;
      notOfferedRows.push_back(row.Name());
      continue;
    }
    const bool toBeTaken = outcome.verdict == change_rules::Verdict::Taken;
    ++(toBeTaken ? taken : refused);
    const Move& move = *row.move;
    const std::string what = row.Name();
    auto holds = [](const State& held, const State& expected) {
      return held.size() == expected.size() && std::all_of(expected.begin(), expected.end(), [&](const auto& e) {
               return held.contains(e.first) && Same(held.at(e.first), e.second);
             });
    };
    std::vector<std::string> faults;
    if (!run.setUpFault.empty()) {
      faults.push_back(run.setUpFault);
    } else if (!run.complete) {
      // The upload kept no state the device holds: only right for a state
      // the DTM does not take.
      if (toBeTaken) faults.push_back("the upload from a device that holds a state it takes failed");
    } else {
      const std::string held = Class(run.held, move.found, row.Chosen());
      const bool pairAsExpected = holds(run.held, outcome.acceptable);
      if (!pairAsExpected)
        faults.push_back("the device holds " + held + " (" + StateText(run.held) + "), not " +
                         Class(outcome.acceptable, move.found, row.Chosen()) + " (" + StateText(outcome.acceptable) +
                         ")");
      if (!run.othersMoved.empty()) {
        std::string moved;
        for (const std::string& item : run.othersMoved) moved += (moved.empty() ? "" : "; ") + item;
        faults.push_back("items the change did not name do not read as found: " + moved);
      }
      if (!run.othersRead.empty()) {
        std::string moved;
        for (const std::string& item : run.othersRead) moved += (moved.empty() ? "" : "; ") + item;
        faults.push_back("a new command reads items the change did not name otherwise than found: " + moved);
      }
      const bool asFoundOrChosen = held == "the chosen pair" || held == "the pair as found";
      if ((!asFoundOrChosen && !pairAsExpected) || !run.othersMoved.empty() || !run.othersRead.empty()) ++neither;
      if (!asFoundOrChosen && pairAsExpected) ++byGroups;
      for (const auto& [item, kept] : run.held)
        if (!Same(run.read.at(item), kept))
          faults.push_back("a new command reads " + platform::Narrow(item) + " as " + Text(run.read.at(item)) +
                           " where the device holds " + Text(kept));
      if (!outcome.named.empty() && !frame_test::Contains(run.said, "(" + outcome.named + ")"))
        faults.push_back("the command does not name " + outcome.named + ", whose write the device refused");
      if (outcome.exitCode && run.exitCode && *run.exitCode != *outcome.exitCode)
        faults.push_back("the command ended with " + std::to_string(*run.exitCode) + ", not " +
                         std::to_string(*outcome.exitCode));
      if (outcome.stored && run.stored && !holds(*run.stored, *outcome.stored))
        faults.push_back("the data set holds " + Class(*run.stored, move.found, move.chosen) + " (" +
                         StateText(*run.stored) + "), not " + StateText(*outcome.stored));
      if (!run.storedOthersMoved.empty()) {
        std::string moved;
        for (const std::string& item : run.storedOthersMoved) moved += (moved.empty() ? "" : "; ") + item;
        faults.push_back("items of the data set the Applies did not name changed: " + moved);
      }
    }
    if (FullSweep())
      std::cout << "[ change ] row: " << what << (toBeTaken ? " | to be taken" : " | to be refused")
                << (faults.empty() ? " | passed" : " | failed") << std::endl;
    if (faults.empty()) {
      ++passed;
      continue;
    }
    std::string fault = what + " | from " + StateText(move.found) + " to " + StateText(row.Chosen()) +
                        (toBeTaken ? " (taken)" : " (refused)");
    if (!move.surroundings.around.empty()) fault += " | around: " + StateText(move.surroundings.around);
    for (const std::wstring& block : move.surroundings.held) fault += " | held: " + platform::Narrow(block);
    for (const std::string& f : faults) fault += " | " + f;
    failures.push_back(fault);
    ADD_FAILURE() << fault << "\n" << run.log;
  }

  int moveCount = 0;
  for (const auto& [rule, moves] : movable) moveCount += static_cast<int>(moves.size());
  std::cout << "[ change ] " << rules_.size() << " rules found:";
  for (const auto& [source, count] : bySource) std::cout << " " << count << " from " << source << ";";
  std::cout << " " << movable.size() << " movable with " << moveCount << " moves; not movable:";
  for (const auto& [why, count] : notMovable) std::cout << " " << count << " (" << why << ")";
  for (const auto& [rule, moves] : movable) {
    std::cout << "\n[ change ] movable: " << rule->Name() << " (";
    for (const std::string& source : rule->sources) std::cout << (source == *rule->sources.begin() ? "" : "; ") << source;
    std::cout << "), " << moves.size() << " moves";
  }
  for (const Rule& rule : rules_)
    if (!rule.notMovable.empty() && rule.kind != RuleKind::Ordered && rule.kind != RuleKind::Modes)
      std::cout << "\n[ change ] not movable: " << rule.Name() << " (" << rule.notMovable << ")";
  std::cout << "\n[ change ] " << (FullSweep() ? "full sweep" : "CI share") << ", " << rows.size() << " rows:";
  for (const Path path : kPaths) std::cout << " " << rowsPerPath[path] << " " << PathName(path) << ";";
  std::cout << " " << taken << " to be taken, " << refused << " to be refused; " << notOffered
            << " not offered by the page in the state found; " << passed << " passed, " << failures.size()
            << " failed; " << neither << " ended neither as found nor as chosen; " << byGroups
            << " downloads kept one group and put back another\n";
  for (const std::string& row : notOfferedRows) std::cout << "[ change ] not offered: " << row << "\n";
  for (const std::string& failure : failures) std::cout << "[ change ] failed: " << failure << "\n";
}

constexpr int kShares = 4;

class ChangeSweepShareTest : public ChangeSweepTest, public ::testing::WithParamInterface<int> {};

TEST_P(ChangeSweepShareTest, EveryChangeOfAPairIsTakenWholeOrRefusedWholeOnEveryPath) {
  Sweep(static_cast<std::size_t>(GetParam()), kShares);
}

INSTANTIATE_TEST_SUITE_P(Shares, ChangeSweepShareTest, ::testing::Range(0, kShares));

// A change whose way back has to be planned: a failure after the change
// opened the lock or took blocks Out of Service, a download whose project
// holds a block's target Out of Service, a block found in a mode it could
// not go back to, a trim point the calibration method restores, a put-back
// the device refuses. Each row fails (exit 1), and a new command reads every
// item of the device back: each as found, but those the download's other
// groups wrote (as chosen) and a put-back the device refused (left changed,
// and the command's lines say so).
TEST_F(ChangeSweepTest, AChangeThatFailsEndsAsFoundOrAsChosenAfterItsWayBack) {
  struct WayBackRow {
    std::string name;
    // A download's project: uploaded from a device set so (--sim ITEM=VALUE); none for a `write`.
    std::vector<std::string> chosenDevice;
    std::vector<std::string> foundDevice;  // the device as found (--sim ITEM=VALUE)
    std::vector<std::string> command;      // the write's values and the command's options
    std::set<std::string> chosen;          // the items that end as chosen (a download's other groups)
    std::set<std::string> leftChanged;     // the items that end changed, named "left changed"
  };
  const std::vector<std::string> refuseAlertKey = {"--sim-refuse", "tb2_alert_key=7"};
  const std::vector<WayBackRow> rows = {
      {"the lock opened with items of two blocks, one refused", {}, {"rb_write_lock=2"},
       {"rb_write_lock=1", "tb1_transient_filter=0", "tb2_alert_key=7", "--sim-refuse", "tb2_alert_key=7"}},
      {"the lock opened with an item of an AI block, another refused", {}, {"rb_write_lock=2"},
       {"rb_write_lock=1", "ai1_channel_enum_AI=2", "tb2_alert_key=7", "--sim-refuse", "tb2_alert_key=7"}},
      {"the lock opened with items of two AI blocks, another refused", {}, {"rb_write_lock=2"},
       {"rb_write_lock=1", "ai1_channel_enum_AI=2", "ai2_channel_enum_AI=2", "tb2_alert_key=7", "--sim-refuse",
        "tb2_alert_key=7"}},
      {"the lock opened, a resource block item refused", {}, {"rb_write_lock=2"},
       {"rb_write_lock=1", "tb1_transient_filter=0", "rb_alert_key=7", "--sim-refuse", "rb_alert_key=7"}},
      {"the lock opened, a block held in its mode", {}, {"rb_write_lock=2"},
       {"rb_write_lock=1", "tb1_transient_filter=0", "tb2_alert_key=7", "--sim-mode-hold", "tb1"}},
      {"a download whose project holds the block Out of Service, one item refused",
       {"tb1_primary_value_range_1_eu_0_r_1=-100", "tb1_mode_blk_target=128", "tb1_sensor_config_1_c0_coeff=1e-12",
        "tb1_transient_filter=0"},
       {},
       {"--sim-refuse", "tb1_primary_value_range_1_eu_0_r_1"},
       {"tb1_sensor_config_1_c0_coeff", "tb1_transient_filter"}},
      {"a download into a block found in no mode", {"ai1_mode_blk_target=0", "ai1_channel_enum_AI=2"},
       {"ai1_mode_blk_target=0"}, {}},
      {"a download into a block found in a mode it does not permit",
       {"tb1_mode_blk_target=16", "tb1_mode_blk_permitted=136", "tb1_transient_filter=0"},
       {"tb1_mode_blk_target=16", "tb1_mode_blk_permitted=136"}, {}},
      {"a trim point with the factory calibration method", {}, {"tb1_sensor_cal_method_1=104"},
       {"tb1_cal_point_lo_1=5", "tb1_sensor_cal_method_1=103"}},
      {"a put-back the device refuses", {}, {},
       {"tb1_transient_filter=0", "tb2_alert_key=7", "--sim-refuse", "tb2_alert_key=7", "--sim-refuse",
        "tb1_transient_filter=1"},
       {},
       {"tb1_transient_filter"}},
  };
  auto simArgs = [](const std::vector<std::string>& device) {
    std::vector<std::string> args = {"--sim-reset"};
    for (const std::string& value : device) args.insert(args.end(), {"--sim", value});
    return args;
  };
  int asFound = 0, byGroups = 0, leftChangedAndTold = 0, neither = 0;
  for (const WayBackRow& row : rows) {
    SCOPED_TRACE(row.name);
    const bool download = !row.chosenDevice.empty();
    std::map<std::string, std::string> chosenRead;
    if (download) {
      fs::copy_file(pristine_, project_, fs::copy_options::overwrite_existing);
      std::vector<std::string> upload = {"upload", project_};
      Append(upload, simArgs(row.chosenDevice));
      const CommandResult uploaded = RunCommand(upload);
      ASSERT_EQ(uploaded.code, 0) << uploaded.out << uploaded.err;
      chosenRead = frame_test::DeviceState(project_);
    }
    std::vector<std::string> setUp = {"read", project_, "rb_write_lock"};
    Append(setUp, simArgs(row.foundDevice));
    const CommandResult set = RunCommand(setUp);
    ASSERT_EQ(set.code, 0) << set.out << set.err;
    const std::map<std::string, std::string> found = frame_test::DeviceState(project_);

    std::vector<std::string> args = {download ? "download" : "write", project_};
    Append(args, row.command);
    const CommandResult changed = RunCommand(args);
    EXPECT_EQ(changed.code, 1) << changed.out << changed.err;
    const std::map<std::string, std::string> after = frame_test::DeviceState(project_);

    bool rowNeither = false;
    for (const std::string& differs : frame_test::Differences(found, after)) {
      const std::string item = differs.substr(0, differs.find(':'));
      if (row.chosen.contains(item) && after.at(item) == chosenRead[item]) continue;
      if (row.leftChanged.contains(item)) {
        EXPECT_TRUE(frame_test::Contains(changed.out, "  " + item + ": left changed")) << changed.out;
        continue;
      }
      rowNeither = true;
      ADD_FAILURE() << "neither as found nor as chosen: " << differs << "\n" << changed.out << changed.err;
    }
    for (const std::string& item : row.chosen)
      EXPECT_EQ(after.at(item), chosenRead[item]) << item << "\n" << changed.out << changed.err;
    for (const std::string& item : row.leftChanged)
      EXPECT_NE(after.at(item), found.at(item)) << item << ": the put-back the device refused was taken";
    if (rowNeither) {
      ++neither;
    } else if (!row.leftChanged.empty()) {
      ++leftChangedAndTold;
    } else if (!row.chosen.empty()) {
      ++byGroups;
    } else {
      ++asFound;
    }
  }
  std::cout << "[ change ] way back: " << rows.size() << " rows: " << asFound << " as found, " << byGroups
            << " downloads kept their other groups, " << leftChangedAndTold << " left changed and told, " << neither
            << " ended neither as found nor as chosen\n";
}

}  // namespace
