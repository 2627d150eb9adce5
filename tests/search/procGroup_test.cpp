// Processor groups: the node list as a pure function of (nodes, cores, logical processors),
// the walk over a processor report, and this platform's answer (no report: no binding).
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "search/procGroup.h"

namespace {

using WinProcGroup::buildNodeList;
using WinProcGroup::countProcessors;

TEST(ProcGroup, NodeListFillsNodesCoreByCoreThenSpreadsTheRest) {
    struct Case {
        int nodes, cores, logical;
        std::vector<int> list;
    } const cases[] = {
        {1, 4, 8, {0, 0, 0, 0, 0, 0, 0, 0}},
        {2, 8, 8, {0, 0, 0, 0, 1, 1, 1, 1}},
        {2, 8, 16, {0, 0, 0, 0, 1, 1, 1, 1, 0, 1, 0, 1, 0, 1, 0, 1}},
        {3, 7, 7, {0, 0, 1, 1, 2, 2}}, // 7 / 3 = 2 per node; the seventh core gets none
        {4, 2, 2, {}},                 // fewer cores than nodes
        {2, 2, 5, {0, 1, 0, 1, 0}},
        {0, 4, 8, {}},           // no node: nothing to spread over (and no division by zero)
        {-1, 4, 8, {}},          // nonsense counts give no binding either
        {1, 4, 2, {0, 0, 0, 0}}, // fewer logical processors than cores
        {1, 0, 0, {}},
    };
    for (Case const& c : cases)
        EXPECT_EQ(buildNodeList(c.nodes, c.cores, c.logical), c.list)
            << c.nodes << " nodes, " << c.cores << " cores, " << c.logical << " logical";
}

// Report records: 32-bit kind, 32-bit size, body (a core's first body byte is its flags).
struct Report {
    std::vector<unsigned char> bytes;
    Report& record(uint32_t kind, uint32_t size, unsigned char flags = 0) {
        size_t const at = bytes.size();
        bytes.resize(at + std::max<size_t>(size, 8)); // a header even where size says less
        std::memcpy(bytes.data() + at, &kind, 4);
        std::memcpy(bytes.data() + at + 4, &size, 4);
        if (size > 8) bytes[at + 8] = flags;
        return *this;
    }
    Report& core(unsigned char flags) { return record(0, 48, flags); }
    Report& node() { return record(1, 80); }
};

TEST(ProcGroup, ReportWalkCountsNodesCoresAndLogicalProcessors) {
    Report r;
    r.node().core(1).core(1).record(2, 32).core(0).record(4, 76).node().core(1);
    WinProcGroup::ProcessorCounts const c = countProcessors(r.bytes.data(), r.bytes.size());
    EXPECT_EQ(c.nodes, 2);
    EXPECT_EQ(c.cores, 4);
    EXPECT_EQ(c.logicalProcessors, 7);
}

TEST(ProcGroup, ARecordThatDoesNotFitEndsTheWalk) {
    struct Case {
        Report report;
        size_t length; // bytes handed to the walk (the report may be longer)
        int nodes, cores, logical;
        char const* why;
    };
    Report full;
    full.node().core(1).core(1);
    Report zeroSize;
    zeroSize.node().record(0, 0).core(1);
    Report tooLong;
    tooLong.node().core(1);
    uint32_t const huge = 1u << 31;
    std::memcpy(tooLong.bytes.data() + 80 + 4, &huge, 4);
    Report shortCore;
    shortCore.node().record(0, 8).core(1);
    Report shortHeader;
    shortHeader.node().record(0, 5);
    Case const cases[] = {
        {full, full.bytes.size(), 1, 2, 4, "whole report"},
        {full, full.bytes.size() - 1, 1, 1, 2, "last record cut by one byte"},
        {full, 80 + 4, 1, 0, 0, "header cut"},
        {full, 0, 0, 0, 0, "empty"},
        {zeroSize, zeroSize.bytes.size(), 1, 0, 0, "size 0"},
        {tooLong, tooLong.bytes.size(), 1, 0, 0, "size beyond the buffer"},
        {shortCore, shortCore.bytes.size(), 1, 0, 0, "core without its flags byte"},
        {shortHeader, shortHeader.bytes.size(), 1, 0, 0, "size below the header"},
    };
    for (Case const& c : cases) {
        WinProcGroup::ProcessorCounts const got = countProcessors(c.report.bytes.data(), c.length);
        EXPECT_EQ(got.nodes, c.nodes) << c.why;
        EXPECT_EQ(got.cores, c.cores) << c.why;
        EXPECT_EQ(got.logicalProcessors, c.logical) << c.why;
    }
}

TEST(ProcGroup, ReportedCountsGiveTheNodeList) {
    Report r;
    r.node();
    for (int i = 0; i < 4; ++i) r.core(1);
    r.node();
    for (int i = 0; i < 4; ++i) r.core(1);
    WinProcGroup::ProcessorCounts const c = countProcessors(r.bytes.data(), r.bytes.size());
    EXPECT_EQ(buildNodeList(c.nodes, c.cores, c.logicalProcessors),
              (std::vector<int>{0, 0, 0, 0, 1, 1, 1, 1, 0, 1, 0, 1, 0, 1, 0, 1}));
}

TEST(ProcGroup, ThisPlatformBindsNoThread) {
    for (size_t idx : {0u, 7u, 8u, 15u, 511u}) {
        EXPECT_EQ(WinProcGroup::get_group(idx), -1) << idx;
        WinProcGroup::bindThisThread(idx); // does nothing, and must not fail
    }
}

} // namespace
