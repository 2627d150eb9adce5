// The strength handicap "Skill_Level": below 20 the main thread searches at least four lines
// and finally plays a move picked among them with a random push that grows with the weakness.
// A Skill lives on the stack of one Thread::search call; the generator is one for the program's
// life. Main search thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "board/move.h"
#include "search/rootMove.h"

// The xorshift64* generator: the state advances by three shifts, the output is the low 32 bits
// of the state times 0x2545F4914F6CDD1D. State 0 would stay 0; seeds are never 0.
class XorShift64Star {
  public:
    void seed(uint64_t s) { state_ = s; }
    bool seeded() const { return state_ != 0; }
    uint32_t next() {
        state_ ^= state_ >> 12;
        state_ ^= state_ << 25;
        state_ ^= state_ >> 27;
        return static_cast<uint32_t>(state_ * 2685821657736338717ULL);
    }
    uint64_t state() const { return state_; }

  private:
    uint64_t state_ = 0;
};

// The generator of pick_best; seeded with the steady clock in milliseconds on first use.
extern XorShift64Star SkillRandom;

struct Skill {
    explicit Skill(int level) : skillLevel(level) {}
    bool enabled() const { return skillLevel < 20; }

    // Picks a weaker move among the first `lines` root moves of the main thread, which are
    // sorted best first, and keeps it in chosenMove. Requires: 1 <= lines <= the list size.
    Move pick_best(uint64_t lines);
    // The same over a given list.
    Move pickBestFrom(std::vector<Search::RootMove> const& rootMoves, uint64_t lines);

    int32_t skillLevel;
    Move chosenMove = NoMove;
};
