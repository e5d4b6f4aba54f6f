// Every bit-reversal permutation family of the three builds against a scalar
// reversal, for 4-, 8- and 16-byte elements at every 4-byte alignment: in
// place and copying, by table and by swap list, applied once and twice.

#include "FftLibraryRoutines.h"
#include "FftSharedTables.h"
#include "SimdFftTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace simdffttest;

namespace
{
using InPlace = void (*)(void*, int64_t, const int32_t*);
using Copy = void (*)(const void*, void*, int64_t, const int32_t*);

// Decides which index argument the test builds for a member, bitReverseTable or swapList, and the
// smallest order it runs: 3 for a table, 2 for a list.
enum class Method
{
    table,
    list
};

// apply() branches on inPlace alone, so copy has to be set whenever inPlace is null.
struct Family
{
    std::string name;
    const char* build;
    int bytes;
    Method method;
    InPlace inPlace; // null for a copying member
    Copy copy;       // null for an in-place member
};

// T is deduced from the member's own signature, so the void pointer gets the right cast without
// the family list naming an element type.
template <typename T>
void invoke(void (*f)(T*, int64_t, const int32_t*), void* data, int64_t n, const int32_t* t)
{
    f(static_cast<T*>(data), n, t);
}

template <typename T>
void invoke(void (*f)(const T*, T*, int64_t, const int32_t*), const void* src, void* dst, int64_t n,
            const int32_t* t)
{
    f(static_cast<const T*>(src), static_cast<T*>(dst), n, t);
}

/** Each member through one signature, whatever its element type. */
template <auto f>
void inPlace(void* data, int64_t n, const int32_t* t)
{
    invoke(f, data, n, t);
}

// Because f is a template argument, each member gets a real wrapper function of type Copy. Casting
// the member's pointer to Copy instead and calling through it would be undefined behaviour.
template <auto f>
void copying(const void* src, void* dst, int64_t n, const int32_t* t)
{
    invoke(f, src, dst, n, t);
}

// The text of f becomes the test name. When f comes from ORV_SSE_FAMILIES, the suffix is pasted on
// before this macro expands, so #f yields the full name, such as fftBitReverseInPlaceRealSse41.
#define ORV_IN_PLACE(f, build, bytes, method)                                                      \
    {                                                                                              \
#f, build, bytes, method, inPlace < f>, nullptr                                            \
    }
#define ORV_COPY(f, build, bytes, method)                                                          \
    {                                                                                              \
#f, build, bytes, method, nullptr, copying < f>                                            \
    }
#define ORV_SSE_FAMILIES(suffix)                                                                   \
    ORV_IN_PLACE(fftBitReverseInPlaceReal##suffix, #suffix, 4, Method::table),                     \
        ORV_COPY(fftBitReverseCopyReal##suffix, #suffix, 4, Method::table),                        \
        ORV_IN_PLACE(fftBitReverseInPlaceDouble##suffix, #suffix, 8, Method::table),               \
        ORV_COPY(fftBitReverseCopyDouble##suffix, #suffix, 8, Method::table),                      \
        ORV_IN_PLACE(fftBitReverseInPlaceComplexDouble##suffix, #suffix, 16, Method::table),       \
        ORV_COPY(fftBitReverseCopyComplexDouble##suffix, #suffix, 16, Method::table),              \
        ORV_IN_PLACE(fftBitReverseBySwapListReal##suffix, #suffix, 4, Method::list),               \
        ORV_IN_PLACE(fftBitReverseBySwapListNarrow##suffix, #suffix, 8, Method::list),             \
        ORV_IN_PLACE(fftBitReverseBySwapListUnaligned##suffix, #suffix, 8, Method::list),          \
        ORV_IN_PLACE(fftBitReverseBySwapListComplexDouble##suffix, #suffix, 16, Method::list),     \
        ORV_COPY(fftBitReverseCopyBySwapListReal##suffix, #suffix, 4, Method::list),               \
        ORV_COPY(fftBitReverseCopyBySwapList##suffix, #suffix, 8, Method::list)

const std::vector<Family>& families()
{
    static const std::vector<Family> all = []
    {
        const std::vector<Family> every = {
            ORV_SSE_FAMILIES(Sse41),
            ORV_SSE_FAMILIES(Sse3),
            ORV_IN_PLACE(bitReverseInPlaceF32Avx, "Avx", 4, Method::table),
            ORV_COPY(bitReverseCopyF32Avx, "Avx", 4, Method::table),
            ORV_IN_PLACE(bitReverseInPlaceC32Avx, "Avx", 8, Method::table),
            ORV_COPY(bitReverseCopyC32Avx, "Avx", 8, Method::table),
            ORV_IN_PLACE(bitReverseInPlaceF64Avx, "Avx", 8, Method::table),
            ORV_COPY(bitReverseCopyF64Avx, "Avx", 8, Method::table),
            ORV_IN_PLACE(bitReverseInPlaceC64Avx, "Avx", 16, Method::table),
            ORV_COPY(bitReverseCopyC64Avx, "Avx", 16, Method::table),
            ORV_IN_PLACE(bitReverseByListInPlaceF32Avx, "Avx", 4, Method::list),
            ORV_IN_PLACE(bitReverseByListInPlaceS32Avx, "Avx", 4, Method::list),
            ORV_COPY(bitReverseByListCopyS32Avx, "Avx", 4, Method::list),
            ORV_IN_PLACE(bitReverseByListInPlaceCS32Avx, "Avx", 8, Method::list),
            ORV_COPY(bitReverseByListCopyCS32Avx, "Avx", 8, Method::list),
            ORV_IN_PLACE(bitReverseByListInPlaceC32Avx, "Avx", 8, Method::list),
            ORV_IN_PLACE(bitReverseByListInPlaceC64Avx, "Avx", 16, Method::list),
        };
        std::vector<Family> usable;
        // Only members of builds that findBuild returns are kept, so the others are neither
        // registered as tests nor called.
        for (const Family& f : every)
            if (findBuild(f.build) != nullptr)
                usable.push_back(f);
        return usable;
    }();
    return all;
}

size_t reverseBits(size_t v, int bits)
{
    // Bit b moves to bits - 1 - b: with three bits, 3 (011) becomes 6 (110). Bits of v above the
    // width are dropped, and a width of 0 gives 0.
    size_t r = 0;
    for (int b = 0; b < bits; ++b)
        r |= ((v >> b) & 1) << (bits - 1 - b);
    return r;
}

/** The swap list of order K, built the plain way: pairs (4i, 4j) of middle
    indices i < j = rev(K-2, i) ascending in i, a 0, the self-reversed
    middle indices from 1 up in decreasing order, a 0. */
std::vector<int32_t> swapList(int k)
{
    // For k = 5 the middle indices are 0 to 7; 1 pairs with 4 and 3 with 6, while 2, 5 and 7
    // reverse to themselves, so the list is 4, 16, 12, 24, 0, 28, 20, 8, 0. For k = 2 the loop
    // does not run and the list is 0, 0.
    std::vector<int32_t> list;
    std::vector<int32_t> self;
    const size_t m = size_t(1) << (k - 2);
    // Index 0 is its own reversal too, but its entry would be 0 and could not be told from the 0
    // that closes each part.
    for (size_t i = 1; i < m; ++i)
    {
        const size_t j = reverseBits(i, k - 2);
        // An i above j matches neither branch: its pair was stored when i was the smaller one, and
        // swapping it a second time would undo the exchange.
        if (i < j)
        {
            list.push_back(int32_t(4 * i));
            list.push_back(int32_t(4 * j));
        }
        else if (i == j)
            self.insert(self.begin(), int32_t(4 * i));
    }
    list.push_back(0);
    list.insert(list.end(), self.begin(), self.end());
    list.push_back(0);
    return list;
}

std::vector<int32_t> bitReverseTable(int k)
{
    std::vector<int32_t> table((size_t(1) << k) / 4 + 16);
    // The builder writes through a bare pointer, so the vector must have its full size first: a
    // quarter of the elements plus 16 entries, 18 for k = 3.
    orvale::simd::fft::buildBitReverseTable(k, table.data());
    return table;
}

/** n distinct elements of the given size: every byte says where it came from. */
std::vector<unsigned char> pattern(size_t n, int bytes)
{
    std::vector<unsigned char> v(n * bytes);
    // 131 is odd, so the 256 bytes from a multiple of 256 onwards are all different, and each
    // further run of 256 is the previous one raised by 7 modulo 256: byte 0 is 1, byte 256 is 8.
    for (size_t i = 0; i < v.size(); ++i)
        v[i] = static_cast<unsigned char>((i * 131u + (i >> 8) * 7u + 1u) & 0xFF);
    return v;
}

std::vector<unsigned char> scalarReversal(const std::vector<unsigned char>& in, int k, int bytes)
{
    std::vector<unsigned char> out(in.size());
    const size_t n = size_t(1) << k;
    for (size_t t = 0; t < n; ++t)
        std::memcpy(&out[reverseBits(t, k) * bytes], &in[t * bytes], bytes);
    return out;
}

/** The family applied to data in a guarded block at the offset. */
std::vector<unsigned char> apply(const Family& f, const std::vector<unsigned char>& in, int64_t n,
                                 const int32_t* table, int offset, bool& guardsIntact)
{
    GuardedBlock block(in.size(), offset);
    // An empty vector may hand out a null pointer, which memcpy must not get even for zero bytes.
    if (!in.empty())
        std::memcpy(block.data(), in.data(), in.size());
    if (f.inPlace != nullptr)
    {
        f.inPlace(block.data(), n, table);
        guardsIntact = block.guardsIntact();
        return {static_cast<unsigned char*>(block.data()),
                static_cast<unsigned char*>(block.data()) + in.size()};
    }
    // The destination offset is 4 beyond the source's, wrapping from 12 to 0, so a copy never runs
    // with both at the same offset modulo 16.
    GuardedBlock out(in.size(), (offset + 4) % 16);
    f.copy(block.data(), out.data(), n, table);
    // For a copying member the flag also covers the source: it turns false if the member changed
    // its input, even with both guards intact.
    guardsIntact = block.guardsIntact() && out.guardsIntact() &&
                   (in.empty() || std::memcmp(block.data(), in.data(), in.size()) == 0);
    return {static_cast<unsigned char*>(out.data()),
            static_cast<unsigned char*>(out.data()) + in.size()};
}

class Permutation : public testing::TestWithParam<Family>
{
};

TEST_P(Permutation, equalsTheScalarReversalAtEveryAlignmentAndIsAnInvolution)
{
    const Family& f = GetParam();
    for (int k = f.method == Method::table ? 3 : 2; k <= 16; ++k)
    {
        const int64_t n = int64_t(1) << k;
        const std::vector<int32_t> table =
            f.method == Method::table ? bitReverseTable(k) : swapList(k);
        const std::vector<unsigned char> in = pattern(size_t(n), f.bytes);
        const std::vector<unsigned char> want = scalarReversal(in, k, f.bytes);
        // The offsets are multiples of 4, so 8- and 16-byte elements are also placed at offsets
        // that are no multiple of their own size.
        for (const int offset : {0, 4, 8, 12})
        {
            bool intact = false;
            const std::vector<unsigned char> once = apply(f, in, n, table.data(), offset, intact);
            ASSERT_TRUE(once == want) << f.name << " K " << k << " offset " << offset;
            ASSERT_TRUE(intact) << f.name << " K " << k << " offset " << offset;
            const std::vector<unsigned char> twice =
                apply(f, once, n, table.data(), offset, intact);
            ASSERT_TRUE(twice == in) << f.name << " twice, K " << k << " offset " << offset;
        }
    }
}

/** The swap-list members, which also serve fewer than eight elements. */
class ListPermutation : public testing::TestWithParam<Family>
{
};

const std::vector<Family>& listFamilies()
{
    static const std::vector<Family> list = []
    {
        std::vector<Family> chosen;
        for (const Family& f : families())
            if (f.method == Method::list)
                chosen.push_back(f);
        return chosen;
    }();
    return list;
}

TEST_P(ListPermutation, belowFourElementsLeavesInPlaceDataAndCopiesTheRest)
{
    const Family& f = GetParam();
    // Reversing zero or one index bits moves nothing, so the expected result is the input:
    // untouched in place, or copied whole.
    for (const int64_t n : {int64_t(1), int64_t(2)})
    {
        const std::vector<unsigned char> in = pattern(size_t(n), f.bytes);
        bool intact = false;
        // The list is not read below four elements.
        EXPECT_TRUE(apply(f, in, n, nullptr, 4, intact) == in) << f.name << " n " << n;
        EXPECT_TRUE(intact);
    }
    // Four elements (e0, e1, e2, e3) become (e0, e2, e1, e3).
    const std::vector<unsigned char> in = pattern(4, f.bytes);
    std::vector<unsigned char> want(in);
    std::memcpy(&want[1 * f.bytes], &in[2 * f.bytes], f.bytes);
    std::memcpy(&want[2 * f.bytes], &in[1 * f.bytes], f.bytes);
    bool intact = false;
    // swapList(2) holds just two zeros, so the exchange of the middle elements has to come from
    // the member itself. The temporary list lives until the whole expression is done, so its
    // pointer stays valid during apply().
    EXPECT_TRUE(apply(f, in, 4, swapList(2).data(), 0, intact) == want) << f.name;
}

std::string familyName(const testing::TestParamInfo<Family>& info)
{
    return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(Families, Permutation, testing::ValuesIn(families()), familyName);
// List members are thus run by both suites, since families() holds them as well.
INSTANTIATE_TEST_SUITE_P(Families, ListPermutation, testing::ValuesIn(listFamilies()), familyName);
} // namespace
