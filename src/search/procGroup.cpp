#include "search/procGroup.h"

#include <cstring>

#include "search/thread.h"

namespace WinProcGroup {

namespace {

// The platform layer. Neither a processor-group report nor a group binding exists here, so
// both say "unavailable"; everything above them is written as for a platform that has them.
bool queryProcessorReport(std::vector<unsigned char>& report) {
    report.clear();
    return false;
}

bool bindCurrentThreadToNode(int /*node*/) { return false; }

uint32_t readWord(unsigned char const* p) {
    uint32_t w;
    std::memcpy(&w, p, sizeof w);
    return w;
}

} // namespace

ProcessorCounts countProcessors(unsigned char const* report, size_t length) {
    ProcessorCounts counts;
    size_t offset = 0;
    while (length - offset >= RecordHeaderBytes) {
        uint32_t const kind = readWord(report + offset);
        size_t const size = readWord(report + offset + 4);
        if (size < RecordHeaderBytes || size > length - offset) break;
        if (kind == RelationNumaNode) {
            ++counts.nodes;
        } else if (kind == RelationProcessorCore) {
            if (size <= CoreFlagsOffset) break;
            ++counts.cores;
            counts.logicalProcessors += report[offset + CoreFlagsOffset] == 1 ? 2 : 1;
        }
        offset += size;
    }
    return counts;
}

std::vector<int> buildNodeList(int nodes, int cores, int logicalProcessors) {
    std::vector<int> list;
    // Without a node nothing can be spread over the nodes (and cores / nodes is undefined).
    if (nodes <= 0) return list;
    for (int n = 0; n < nodes; ++n)
        for (int i = 0; i < cores / nodes; ++i) list.push_back(n);
    for (int t = 0; t < logicalProcessors - cores; ++t) list.push_back(t % nodes);
    return list;
}

int get_group(size_t idx) {
    std::vector<unsigned char> report;
    if (!queryProcessorReport(report)) return -1;
    ProcessorCounts const c = countProcessors(report.data(), report.size());
    std::vector<int> const list = buildNodeList(c.nodes, c.cores, c.logicalProcessors);
    return idx < list.size() ? list[idx] : -1;
}

void bindThisThread(size_t idx) {
    // The new thread is not in the pool yet: threads 0..7 stay unbound.
    if (Threads.size() < 8) return;
    int const node = get_group(idx);
    if (node == -1) return;
    bindCurrentThreadToNode(node); // an unbound thread is not an error
}

} // namespace WinProcGroup
