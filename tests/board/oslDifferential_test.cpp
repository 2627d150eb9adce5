// A second, independent oracle: the legal-move generator of OpenShogiLib (Debian libosl-dev).
// Built only where the build links the library and defines VORTAINE_WITH_OSL; elsewhere the
// test reports itself skipped.
#include <gtest/gtest.h>

#if defined(VORTAINE_WITH_OSL) && __has_include(<osl/numEffectState.h>)
#define VORTAINE_OSL_AVAILABLE 1
#include <osl/numEffectState.h>
#include <osl/usi.h>
#endif

#include <algorithm>
#include <set>
#include <string>

#include "support/engineLists.h"
#include "support/referenceRules.h"
#include "usi/moveParse.h"

namespace {

#if defined(VORTAINE_OSL_AVAILABLE)

std::set<std::string> oslLegalMoves(const std::string& sfen) {
    osl::NumEffectState state;
    osl::usi::parse("sfen " + sfen, state);
    osl::MoveVector moves;
    state.generateWithFullUnpromotions(moves);
    std::set<std::string> out;
    for (const osl::Move& m : moves) out.insert(osl::usi::show(m));
    return out;
}

TEST(OslDifferential, LegalListsAgreeWithOpenShogiLib) {
    engine_lists::initEngine();
    const std::vector<std::string> sfens =
        engine_lists::randomPlayouts(engine_lists::playoutStarts(), 80, 31337);
    for (const std::string& sfen : sfens) {
        const std::set<std::string> osl = oslLegalMoves(sfen);
        const Position pos = engine_lists::positionFromSfen(sfen);
        const reference::Board b = reference::Board::fromSfen(sfen);
        // Every move the library calls legal is legal text for the engine, and the legal list
        // holds it unless it is one of the in-check omissions.
        std::set<std::string> expected;
        for (const std::string& text : osl) {
            const Move m = usiToMoveBody(pos, text);
            EXPECT_NE(m, NoMove) << sfen << " " << text;
            if (!pos.underCheck() || !engine_lists::omittedFromEvasions(b, m.value()))
                expected.insert(text);
        }
        std::set<std::string> got;
        for (const std::string& text : engine_lists::usi(engine_lists::generate<AllLegal>(pos)))
            got.insert(text);
        EXPECT_EQ(got, expected) << sfen;
    }
}

#else

TEST(OslDifferential, LegalListsAgreeWithOpenShogiLib) {
    GTEST_SKIP() << "OpenShogiLib is not linked into this build: differential test skipped";
}

#endif

} // namespace
