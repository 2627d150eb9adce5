// What every test program that holds a Position needs, once: the engine's start-up (attack
// tables, then position keys, each exactly once per program), the one test environment that
// runs it before the first test, a position from SFEN text, and the switch that makes every
// make and unmake recompute the whole position in debug builds. Test threads may call
// positionOf and startEngine at any time; the switch is one shared relaxed atomic.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "board/position.h"

namespace test_support {

// Runs initTable and Position::initZobrist the first time it is called; later calls do nothing.
void startEngine();

// Registers the environment that calls startEngine before the first test. At namespace scope:
//   [[maybe_unused]] auto* const engine = test_support::addEngineEnvironment();
::testing::Environment* addEngineEnvironment();

// The position the SFEN text describes. A text the engine refuses fails the current test and
// throws, so nothing runs on a position that was never set.
Position positionOf(std::string const& sfen);

// While one lives, debug builds recompute the whole position after every make, unmake and null
// move instead of on a sample of them (release builds have no self-check). For the tests that
// play many random moves.
class FullPositionChecks {
  public:
    FullPositionChecks();
    ~FullPositionChecks();
    FullPositionChecks(FullPositionChecks const&) = delete;
    FullPositionChecks& operator=(FullPositionChecks const&) = delete;

  private:
    uint32_t previous_;
};

} // namespace test_support
