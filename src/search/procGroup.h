// Processor groups: which NUMA node a search thread should run on, on machines with many
// processors. The node list is built from a processor report (NUMA nodes, cores, logical
// processors); the first threads fill node 0 core by core, then node 1, and so on, and
// threads beyond the cores are spread over the nodes in turn.
// This platform offers no processor-group report and no group binding: the platform query
// reports "unavailable", so get_group gives -1 and bindThisThread binds nothing. The report
// walk and the list builder are pure functions, kept and tested for the platforms that have
// one. Keeps no state; any thread may call it (bindThisThread on the thread to bind).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace WinProcGroup {

// The processor report is a run of variable-length records: a 32-bit relationship kind, the
// record's 32-bit size in bytes, then the kind's body; a processor core's body starts with a
// flags byte, 1 when the core has more than one logical processor. Little-endian.
constexpr uint32_t RelationProcessorCore = 0;
constexpr uint32_t RelationNumaNode = 1;
constexpr size_t RecordHeaderBytes = 8;
constexpr size_t CoreFlagsOffset = 8;

struct ProcessorCounts {
    int nodes = 0;
    int cores = 0;
    int logicalProcessors = 0;
};

// Counts the records of a report of `length` bytes. The walk ends at the first record whose
// header or size does not fit what is left of the buffer, whose size is 0 or shorter than its
// header, or a core record too short for its flags byte. Other kinds are skipped.
ProcessorCounts countProcessors(unsigned char const* report, size_t length);

// One node per thread index: node n appears cores / nodes times, n = 0 .. nodes - 1, then
// t % nodes for t = 0 .. logicalProcessors - cores - 1. Empty without any node.
std::vector<int> buildNodeList(int nodes, int cores, int logicalProcessors);

// The node of search thread idx, or -1 for none (no report, or more threads than logical
// processors).
int get_group(size_t idx);

// Binds the calling search thread of index idx to its node, once the pool already holds 8
// threads (so threads 8 and beyond); does nothing where no node or no binding is available.
void bindThisThread(size_t idx);

} // namespace WinProcGroup
