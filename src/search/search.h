// The searches of one thread's position: the quiescence search that settles the leaves, the
// main alpha-beta search of one node (one instance per node type), the draw value they score
// repetitions with, and the preparation of a search's frame array. Iterative deepening
// (Thread::search, iterativeDeepening.cpp) calls search<PrincipalNode> on the root frame; every
// other call comes from the searches themselves.
// Thread rules: a call runs on the thread that owns pos (pos.thread()) and the frames, and
// touches that thread's statistics only. The transposition table and the evaluation hash are
// shared without locks; DrawScore is written only while no search runs.
#pragma once

#include "board/position.h"
#include "search/common.h"
#include "search/history.h"
#include "search/nyugyoku.h"

namespace Search {

// The value of a draw by side to move: [root side] = -contempt, [other] = +contempt.
// Written by the main thread before it starts the helpers; read by every search thread.
extern Score DrawScore[ColorCount];

// The frame of the root in a search's frame array: the first seven frames are zeroed and frames
// 0..3 point their reply scores at `sentinel`, so that the root can look four frames back.
// Requires: frames has StackSize entries.
Stack* prepareFrames(Stack* frames, PieceSquareScores* sentinel);

// The value of pos for the side to move, searched to `depth` plies with the window
// (alpha, beta). The root is the node whose parent frame has plyFromRoot 0; it searches only
// the moves of its thread's rootMoveList[multiPvIndex ..] and writes their scores and PVs.
// Returns 0 at once, storing nothing, once Signals.stopNow is seen after a move is unmade.
// pos is the same on return.
// Requires: -InfiniteScore <= alpha < beta <= InfiniteScore, beta == alpha + 1 for
// NullWindowNode; 1 <= depth < 128; ss lies in a frame array made by prepareFrames with
// plyFromRoot of ss - 1 at most PlyLimit; pos.thread() is the searching thread.
template <NodeType NT>
Score search(Position& pos, Stack* ss, Score alpha, Score beta, Depth depth, bool cutNode,
             bool skipEarlyPruning);

// The quiescence value of pos: captures and pawn promotions (every evasion in check) until the
// position is quiet, with a stand-pat value. InCheck tells whether the side to move is in
// check. Does not look at the stop flag; pos is the same on return.
// Requires: the window as for search; depth <= 0; InCheck == pos.underCheck(); for
// PrincipalNode ss->pv points at a buffer of PlyLimit + 1 moves.
template <NodeType NT, bool InCheck>
Score qsearch(Position& pos, Stack* ss, Score alpha, Score beta, Depth depth);

} // namespace Search
