/*
 * Startup, position building and check switching all rest on engine-wide state, so every test
 * reaches the engine through startEngine, and the order in which tests call these helpers does not
 * matter.
 */
#include "support/engineSetup.h"

#include <mutex>
#include <stdexcept>

#include "board/attackTables.h"
#include "board/positionCheck.h"

namespace test_support {

void startEngine() {
    static std::once_flag once;
    std::call_once(once, [] {
        initTable();
        Position::initZobrist();
    });
}

namespace {
struct EngineEnvironment : ::testing::Environment {
    void SetUp() override { startEngine(); }
};
} // namespace

::testing::Environment* addEngineEnvironment() {
    return ::testing::AddGlobalTestEnvironment(new EngineEnvironment);
}

Position positionOf(std::string const& sfen) {
    startEngine();
    Position pos;
    if (!pos.set(sfen, nullptr)) {
        // The recorded failure marks the test even if the exception is caught further up.
        ADD_FAILURE() << "the engine refused the SFEN " << sfen;
        throw std::invalid_argument("refused SFEN: " + sfen);
    }
    return pos;
}

// Nested objects restore correctly because scopes end in reverse order.
FullPositionChecks::FullPositionChecks() : previous_(PositionSelfCheck::setFullCheckInterval(1)) {}
FullPositionChecks::~FullPositionChecks() { PositionSelfCheck::setFullCheckInterval(previous_); }

} // namespace test_support
