#include "PendrelFeatureList.h"

#include <algorithm>
#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace orvale
{
namespace
{
// Ten minutes of frames (60,000 x 320 floats, 77 MB of address space): the first step,
// so that a song of usual length never moves its features. Only the pages the frames
// are written to are ever backed by memory, so a short analysis costs no more.
constexpr std::size_t firstCapacity = 60000 * 320;

// Asks for huge pages on the part of [begin, end) that whole huge pages cover. Advice
// only: the kernel may ignore it, and nothing is touched or moved.
void adviseHugePages(float* begin, float* end) noexcept
{
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    constexpr std::uintptr_t hugePage = std::uintptr_t{2} << 20;
    const auto first = (reinterpret_cast<std::uintptr_t>(begin) + hugePage - 1) & ~(hugePage - 1);
    const auto last = reinterpret_cast<std::uintptr_t>(end) & ~(hugePage - 1);
    if (last > first)
        madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#else
    (void)begin;
    (void)end;
#endif
}
} // namespace

void reserveFeatureValues(std::vector<float>& features, std::size_t count)
{
    const std::size_t needed = features.size() + count;
    if (needed <= features.capacity())
        return;

    // The new storage gets its advice before the old values are copied into it, so that
    // the copy already lands in huge pages.
    std::vector<float> grown;
    grown.reserve(std::max({needed, 2 * features.capacity(), firstCapacity}));
    adviseHugePages(grown.data(), grown.data() + grown.capacity());
    grown.assign(features.begin(), features.end());
    features.swap(grown);
}

} // namespace orvale
