#include "capture/LayoutHitTest.h"
#include <algorithm>
#include "foundation/Check.h"

namespace {

// Asks for the count first: a call with no room answers E_NOT_SUFFICIENT_BUFFER.
template <class Metrics, class Read>
std::vector<Metrics> ReadAll(Read read)
{
    UINT32 count = 0;
    const HRESULT sized = read(nullptr, 0, &count);
    if (FAILED(sized) && sized != E_NOT_SUFFICIENT_BUFFER) {
        CheckHr(sized);
    }
    std::vector<Metrics> all(count);
    if (count > 0) {
        CheckHr(read(all.data(), count, &count));
        all.resize(count);
    }
    return all;
}

}  // namespace

LayoutHitTest::LayoutHitTest(IDWriteTextLayout* layout)
{
    CheckArg(layout != nullptr);
    const std::vector<DWRITE_LINE_METRICS> lineMetrics = ReadAll<DWRITE_LINE_METRICS>(
        [&](DWRITE_LINE_METRICS* m, UINT32 n, UINT32* count) { return layout->GetLineMetrics(m, n, count); });
    const std::vector<DWRITE_CLUSTER_METRICS> clusterMetrics = ReadAll<DWRITE_CLUSTER_METRICS>(
        [&](DWRITE_CLUSTER_METRICS* m, UINT32 n, UINT32* count) { return layout->GetClusterMetrics(m, n, count); });
    UINT32 start = 0;
    FLOAT top = 0;
    for (const DWRITE_LINE_METRICS& line : lineMetrics) {
        lines.push_back(Line{start, line.length, top, line.height});
        start += line.length;
        top += line.height;
    }
    if (lines.empty()) {
        lines.push_back(Line{0, 0, 0, 0});
    }
    start = 0;
    for (const DWRITE_CLUSTER_METRICS& cluster : clusterMetrics) {
        clusters.push_back(Cluster{start, cluster.length, cluster.width, cluster.isNewline != 0});
        start += cluster.length;
    }
}

const LayoutHitTest::Line& LayoutHitTest::LineOf(UINT32 position) const
{
    // The last line starting at or before it: a position after a line break is on the next line.
    const Line* found = &lines.front();
    for (const Line& line : lines) {
        if (line.start <= position) {
            found = &line;
        }
    }
    return *found;
}

FLOAT LayoutHitTest::XOf(const Line& line, UINT32 position) const
{
    FLOAT x = 0;
    for (const Cluster& cluster : clusters) {
        if (cluster.start >= line.start && cluster.start + cluster.length <= position &&
            cluster.start < line.start + line.length) {
            x += cluster.width;
        }
    }
    return x;
}

void LayoutHitTest::Position(UINT32 position, FLOAT& x, FLOAT& top, FLOAT& height) const
{
    const Line& line = LineOf(position);
    x = XOf(line, position);
    top = line.top;
    height = line.height;
}

UINT32 LayoutHitTest::PositionAt(FLOAT x, FLOAT y) const
{
    const Line* line = &lines.back();
    for (const Line& candidate : lines) {
        if (y < candidate.top + candidate.height) {
            line = &candidate;
            break;
        }
    }
    FLOAT left = 0;
    UINT32 end = line->start;
    for (const Cluster& cluster : clusters) {
        if (cluster.start < line->start || cluster.start >= line->start + line->length || cluster.newline) {
            continue;
        }
        if (x < left + cluster.width / 2) {
            return cluster.start;
        }
        left += cluster.width;
        end = cluster.start + cluster.length;
    }
    return end;
}

std::vector<D2D1_RECT_F> LayoutHitTest::Range(UINT32 from, UINT32 to) const
{
    std::vector<D2D1_RECT_F> rects;
    for (const Line& line : lines) {
        const UINT32 lineEnd = line.start + line.length;
        const UINT32 first = std::max(from, line.start);
        const UINT32 last = std::min(to, lineEnd);
        if (first >= last) {
            continue;
        }
        rects.push_back(D2D1_RECT_F{XOf(line, first), line.top, XOf(line, last), line.top + line.height});
    }
    return rects;
}
