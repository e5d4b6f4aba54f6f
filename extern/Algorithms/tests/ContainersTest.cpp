/*
 * Tests who owns storage, and how it is laid out, in the vectors, audio blocks and complex blocks.
 * The recurring pattern is to remember a data pointer, then copy, move or resize, and compare
 * addresses: a deep copy must differ, a move or a resize to the same size must not. Failed
 * allocations are provoked either by a request too large for the allocator or by
 * FailingAllocations, and must leave an empty object. The views are checked for pointing at the
 * right element of storage they share.
 */
#include "Algorithms/AudioBlock.h"
#include "Algorithms/ComplexAudioBlock.h"
#include "Algorithms/ComplexVector.h"
#include "Algorithms/Vector.h"

#include "VectorFft/AlignedMemory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <new>
#include <utility>

using namespace orvale;

namespace
{
void fillRamp(VectorView<float> x, float first)
{
    for (std::uint64_t i = 0; i < x.size(); ++i)
        x[i] = first + static_cast<float>(i);
}

/** Makes the vector library's allocator fail while it lives. */
struct FailingAllocations
{
    // The hooks are saved before the body changes them, since members are initialised first.
    FailingAllocations() : saved(memoryHooks)
    {
        // Just the allocate hook is replaced, so storage obtained earlier can still be released
        // while the failure is active.
        memoryHooks.allocate = [](size_t, int) -> void* { return nullptr; };
    }
    ~FailingAllocations() { memoryHooks = saved; }
    MemoryHooks saved;
};
} // namespace

TEST(Vector, resizeRules)
{
    struct Case
    {
        std::uint64_t from, to;
        bool keepsStorage;
    };
    // Shrinking gives up the storage just as growing does. Going from 0 to 4 covers a vector that
    // owned nothing.
    const Case cases[] = {
        {16, 16, true}, {16, 17, false}, {16, 8, false}, {0, 4, false}, {16, 0, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to);
        Vector<float> v(c.from);
        fillRamp(v, 1.0f);
        const float* before = v.data();
        v.resize(c.to);
        EXPECT_EQ(v.size(), c.to);
        EXPECT_EQ(v.ownsData(), c.to > 0);
        EXPECT_EQ(v.data() == nullptr, c.to == 0);
        // Where storage is not kept, nothing is asked about the address, because an allocator may
        // hand the same one out again.
        if (c.keepsStorage)
        {
            EXPECT_EQ(v.data(), before);
            for (std::uint64_t i = 0; i < v.size(); ++i)
                EXPECT_EQ(v[i], 1.0f + static_cast<float>(i));
        }
    }
}

TEST(Vector, floatStorageIsAlignedForTheVectorLibrary)
{
    Vector<float> v(33);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(v.data()) % 8, 0u);
}

TEST(Vector, nonOwningStorageIsNeverReleasedAndResizeAlwaysAllocates)
{
    float external[4] = {1, 2, 3, 4};
    Vector<float> v = Vector<float>::nonOwning(external, 4);
    EXPECT_FALSE(v.ownsData());
    // The size already matches, but the vector does not own the array, so resize must allocate.
    // Releasing the array would be an error, as it lives on the stack.
    v.resize(4);
    EXPECT_NE(v.data(), external);
    EXPECT_TRUE(v.ownsData());
    EXPECT_EQ(external[3], 4.0f);
}

TEST(Vector, copiesAreDeepAndMovesHandStorageOver)
{
    // Elements of type int take the array-new path of VectorStorage, not the float allocator.
    Vector<int> a(3);
    a[0] = 7;
    Vector<int> b = a;
    EXPECT_NE(b.data(), a.data());
    b[0] = 9;
    EXPECT_EQ(a[0], 7);

    const int* storage = a.data();
    Vector<int> c = std::move(a);
    EXPECT_EQ(c.data(), storage);
    EXPECT_EQ(a.data(), nullptr);
    EXPECT_EQ(a.size(), 0u);
    EXPECT_FALSE(a.ownsData());

    // Both hold three elements, so b keeps its storage and the 9 in it is overwritten by 7.
    b = c;
    EXPECT_EQ(b[0], 7);
    // Here c gives up its own storage before taking over b's.
    c = std::move(b);
    EXPECT_EQ(c[0], 7);
    EXPECT_EQ(b.size(), 0u);
}

TEST(Vector, failedResizeLeavesItEmpty)
{
    Vector<float> v(8);
    // 2^40 does not fit the allocator's 32-bit count, so vecAllocFloats refuses it without calling
    // the vector library. The old eight elements are already gone by then.
    EXPECT_THROW(v.resize(std::uint64_t{1} << 40), std::bad_alloc);
    EXPECT_EQ(v.data(), nullptr);
    EXPECT_EQ(v.size(), 0u);
    EXPECT_FALSE(v.ownsData());

    Vector<float> w(4);
    {
        // Five elements do fit, so this request reaches the library and covers the null result
        // instead. The inner scope restores the hooks before the checks.
        FailingAllocations failing;
        EXPECT_THROW(w.resize(5), std::bad_alloc);
    }
    EXPECT_EQ(w.data(), nullptr);
    EXPECT_FALSE(w.ownsData());
}

TEST(Vector, ofComplexVectorsConstructsAndCopiesEachElement)
{
    // The elements own storage themselves, so they must be properly constructed, and copying the
    // outer vector has to copy them one by one.
    Vector<ComplexVector<float, ComplexInterleavedLayout>> v(2);
    v[1].resize(3);
    v[1].getBin(2)[1] = 5.0f;
    Vector<ComplexVector<float, ComplexInterleavedLayout>> copy = v;
    EXPECT_EQ(copy[0].getNumBins(), 0u);
    ASSERT_EQ(copy[1].getNumBins(), 3u);
    EXPECT_NE(copy[1].getData(), v[1].getData());
    EXPECT_EQ(copy[1].getBin(2)[1], 5.0f);
}

TEST(AudioBlock, keepsChannelKAtKTimesNumSamples)
{
    // Channels must follow one another without padding, even for odd lengths: with shape {5, 33},
    // channel 4 starts at float 132.
    const std::uint64_t shapes[][2] = {{1, 7}, {3, 1024}, {5, 33}};
    for (const auto& shape : shapes)
    {
        AudioBlock<float> block(shape[0], shape[1]);
        ASSERT_TRUE(block.hasDimensions(ChannelCount{shape[0]}, SampleCount{shape[1]}));
        const float* channel0 = block.getChannel(0).data();
        for (std::uint64_t k = 0; k < shape[0]; ++k)
        {
            EXPECT_EQ(block.getChannel(k).data(), channel0 + k * shape[1]);
            EXPECT_EQ(block.getChannel(k).size(), shape[1]);
        }
    }
}

TEST(AudioBlock, zeroSamplesGiveNullChannelPointers)
{
    AudioBlock<float> block(2, 0);
    // The channel count is kept although there is no storage to point to.
    EXPECT_EQ(block.getNumChannels(), 2u);
    EXPECT_EQ(block.getNumSamples(), 0u);
    EXPECT_EQ(block.getChannelPointers()[0], nullptr);
    EXPECT_EQ(block.getChannelPointers()[1], nullptr);
}

TEST(AudioBlock, sameTotalKeepsSamplesAndClearZeroes)
{
    AudioBlock<float> block(2, 4);
    fillRamp(block.getChannel(0), 0.0f);
    fillRamp(block.getChannel(1), 4.0f);
    // 2 x 4 and 1 x 8 both need eight samples, so the storage stays and the two ramps read as one
    // run from 0 to 7.
    block.resize(1, 8);
    for (std::uint64_t i = 0; i < 8; ++i)
        EXPECT_EQ(block.getChannel(0)[i], static_cast<float>(i));
    // Clears elements 2, 3 and 4; the neighbours 1 and 5 are checked for being left alone.
    block.getSubBlock(2, 3).clear();
    EXPECT_EQ(block.getChannel(0)[1], 1.0f);
    EXPECT_EQ(block.getChannel(0)[2], 0.0f);
    EXPECT_EQ(block.getChannel(0)[4], 0.0f);
    EXPECT_EQ(block.getChannel(0)[5], 5.0f);
}

TEST(AudioBlock, copiesAreDeepAndMovesLeaveTheSourceEmpty)
{
    AudioBlock<float> a(2, 3);
    fillRamp(a.getChannel(0), 1.0f);
    fillRamp(a.getChannel(1), 10.0f);
    AudioBlock<float> b = a;
    EXPECT_NE(b.getChannel(1).data(), a.getChannel(1).data());
    EXPECT_EQ(b.getChannel(1)[2], 12.0f);
    // The copy's channel pointers must lead into its own storage, three samples apart, and not
    // back into a.
    EXPECT_EQ(b.getChannel(1).data(), b.getChannel(0).data() + 3);

    AudioBlock<float> c = std::move(a);
    EXPECT_EQ(c.getChannel(1)[0], 10.0f);
    EXPECT_EQ(a.getNumChannels(), 0u);
    EXPECT_EQ(a.getNumSamples(), 0u);

    // Gives b another shape first, so the assignment has to bring over the dimensions as well as
    // the samples.
    b.resize(1, 1);
    b = c;
    EXPECT_TRUE(b.hasDimensions(ChannelCount{2}, SampleCount{3}));
    EXPECT_EQ(b.getChannel(0)[2], 3.0f);
    b = std::move(c);
    EXPECT_EQ(b.getChannel(1)[1], 11.0f);
    EXPECT_EQ(c.getNumChannels(), 0u);
}

TEST(AudioBlock, failedResizeLeavesItEmpty)
{
    AudioBlock<float> block(2, 16);
    // Neither dimension is large alone, but the product 2^40 is beyond what the float allocator
    // accepts.
    EXPECT_THROW(block.resize(std::uint64_t{1} << 20, std::uint64_t{1} << 20), std::bad_alloc);
    EXPECT_EQ(block.getNumChannels(), 0u);
    EXPECT_EQ(block.getNumSamples(), 0u);

    block.resize(1, 4);
    {
        FailingAllocations failing;
        // The total grows from 4 to 8, which forces an allocation; an unchanged total could have
        // kept the storage.
        EXPECT_THROW(block.resize(2, 4), std::bad_alloc);
    }
    EXPECT_EQ(block.getNumChannels(), 0u);
    block.clear(); // must touch nothing
}

TEST(AudioBlockView, oneChannelViewReportsItsPointer)
{
    float samples[5] = {};
    AudioBlockView<float> view(samples, 5);
    EXPECT_EQ(view.getNumChannels(), 1u);
    EXPECT_EQ(view.getNumSamples(), 5u);
    EXPECT_EQ(view.getChannel(0).data(), samples);
}

TEST(AudioBlockView, copyOfOneChannelViewPointsAtItsOwnSlot)
{
    float samples[4] = {1, 2, 3, 4};
    // On the heap so that it can be destroyed before the copies are used.
    auto* original = new AudioBlockView<float>(samples, 4);
    AudioBlockView<float> copy = *original;
    AudioBlockView<const float> constCopy = *original;
    AudioBlockView<float> assigned;
    assigned = *original;
    // A one-channel view keeps its channel pointer in a slot of its own. A copy that still
    // referred to the original's slot would dangle after the delete below.
    EXPECT_NE(copy.getChannelPointers().data(), original->getChannelPointers().data());
    delete original; // the copies must not depend on it
    EXPECT_EQ(copy.getChannel(0).data(), samples);
    EXPECT_EQ(constCopy.getChannel(0)[3], 4.0f);
    EXPECT_EQ(assigned.getChannel(0).data(), samples);
}

TEST(AudioBlockView, channelArrayViewAndStartSample)
{
    float left[4] = {0, 1, 2, 3};
    float right[4] = {4, 5, 6, 7};
    const float* channels[] = {left, right};
    AudioBlockView<const float> view(channels, 2, 4);
    EXPECT_TRUE(view.hasDimensions(ChannelCount{2}, SampleCount{4}));
    EXPECT_FALSE(view.hasDimensions(ChannelCount{1}, SampleCount{4}));
    EXPECT_FALSE(view.hasDimensions(ChannelCount{2}, SampleCount{3}));
    // Starts at sample 1, so the first element of channel 1 is right[1], which is 5.
    AudioBlockView<const float> sub = view.getSubBlock(1, 2);
    EXPECT_EQ(sub.getStartSample(), 1u);
    EXPECT_EQ(sub.getChannel(1)[0], 5.0f);
    EXPECT_EQ(sub.getChannel(1).size(), 2u);
}

TEST(ComplexAudioBlock, narrowerViewSharesStorage)
{
    ComplexAudioBlock<float, ComplexInterleavedLayout> block;
    block.resize(1, 2049);
    EXPECT_EQ(block.getNumBins(), 2049u);
    EXPECT_EQ(block.getBinCapacity(), 2049u);

    // The view shows 513 bins but keeps the capacity of 2049, and its bins are the block's own.
    ComplexAudioBlockView<float, ComplexInterleavedLayout> narrow = block.withNumBins(513);
    EXPECT_EQ(narrow.getNumBins(), 513u);
    EXPECT_EQ(narrow.getBinCapacity(), 2049u);
    ComplexVectorView<float, ComplexInterleavedLayout> channel = narrow.getChannel(0);
    EXPECT_EQ(channel.getNumBins(), 513u);
    EXPECT_EQ(channel.getLength(), 2049u);
    EXPECT_EQ(channel.getBin(0), block.getChannel(0).getBin(0));
    // A bin takes two floats, so bin 512 lies 1024 floats from the start.
    EXPECT_EQ(channel.getBin(512), block.getChannel(0).getBin(0) + 2 * 512);
}

TEST(ComplexAudioBlock, resizeKeepsChannelStorageAndEmptiesAtZero)
{
    ComplexAudioBlock<float, ComplexInterleavedLayout> block(2, 16);
    // Taken from the last channel, whose address would also change if the spacing between channels
    // did.
    const float* before = block.getChannelPointers()[1];
    block.resize(2, 16);
    EXPECT_EQ(block.getChannelPointers()[1], before);
    block.resize(3, 8);
    EXPECT_EQ(block.getNumChannels(), 3u);
    EXPECT_EQ(block.getNumBins(), 8u);
    block.resize(0, 0);
    EXPECT_EQ(block.getNumChannels(), 0u);
    EXPECT_EQ(block.getNumBins(), 0u);
}

TEST(ComplexAudioBlock, copiesAreDeepMovesAndFailuresLeaveConsistentBlocks)
{
    ComplexAudioBlock<float, ComplexInterleavedLayout> a(2, 4);
    // The last bin of the last channel, so a copy that stops short would miss it.
    a.getChannel(1).getBin(3)[0] = 2.5f;
    ComplexAudioBlock<float, ComplexInterleavedLayout> b = a;
    EXPECT_NE(b.getChannelPointers()[1], a.getChannelPointers()[1]);
    EXPECT_EQ(b.getChannel(1).getBin(3)[0], 2.5f);

    ComplexAudioBlock<float, ComplexInterleavedLayout> c = std::move(a);
    EXPECT_EQ(c.getChannel(1).getBin(3)[0], 2.5f);
    EXPECT_EQ(a.getNumChannels(), 0u);

    EXPECT_THROW(c.resize(1, std::uint64_t{1} << 40), std::bad_alloc);
    EXPECT_EQ(c.getNumChannels(), 0u);
    EXPECT_EQ(c.getNumBins(), 0u);
    // Assigning after the failure shows that the emptied block can be used again.
    c = b;
    EXPECT_EQ(c.getChannel(1).getBin(3)[0], 2.5f);
}

TEST(ComplexVector, viewFieldsDescribeOwnStorage)
{
    ComplexVector<float, ComplexInterleavedLayout> v(5);
    EXPECT_EQ(v.getNumBins(), 5u);
    EXPECT_EQ(v.getLength(), 5u);
    EXPECT_EQ(v.getOffset(), 0u);
    EXPECT_EQ(v.getData(), v.getStorage().data());
    // Five bins of a real and an imaginary part make ten floats, and bin 4 starts at float 8.
    EXPECT_EQ(v.getStorage().size(), 10u);
    ComplexVectorView<const float, ComplexInterleavedLayout> view = v;
    EXPECT_EQ(view.getBin(4), v.getData() + 8);
}
