/*
 * Checks the byte stream in which an engine stores its frame features: its layout, its way back
 * into another engine and the blocks that are refused. engineWithFrames computes real frames from
 * a tone, writeAll turns them into bytes, and frameBits gives the same frames as bit patterns, so
 * both sides can be compared without rounding. Features can be written only once they are
 * complete, which either finishProcess or a successful readFeatures brings about. Reads append
 * frames, so the tests keep count of what an engine already holds.
 */
#include "Kestomar.h"

#include "Kestomar/Kestomar.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

using orvkestomar::Kestomar;

namespace
{
constexpr int numFeatures = 28;
constexpr size_t recordBytes = (numFeatures + 1) * 4;

/** An engine at 11025 Hz, mono, fed a tone in hops until it holds
    framesBeforeFinish frames, then finished (which adds one more). */
std::unique_ptr<Kestomar> engineWithFrames(int framesBeforeFinish)
{
    std::unique_ptr<Kestomar> engine(new Kestomar());
    EXPECT_EQ(engine->init(11025.0f, 1), 0);
    std::vector<float> block(512);
    int written = 0;
    // The loop asks for the frame count after each block and so relies on process to add frames.
    // written runs on across blocks, which keeps the tone free of jumps where they meet.
    while (engine->getFrameFeatures().getCount() < framesBeforeFinish)
    {
        for (size_t i = 0; i < block.size(); ++i, ++written)
            block[i] = 0.5f * std::sin(0.05f * static_cast<float>(written));
        const float* channel = block.data();
        EXPECT_EQ(engine->process(&channel, 512), 0);
    }
    EXPECT_EQ(engine->finishProcess(), 0);
    return engine;
}

std::vector<uint8_t> writeAll(Kestomar& engine)
{
    // writeFeatures takes no size, so the buffer has to be made large enough beforehand from
    // getFeatureDataSize().
    std::vector<uint8_t> bytes(static_cast<size_t>(engine.getFeatureDataSize()));
    engine.writeFeatures(bytes.data());
    return bytes;
}

uint32_t wordAt(const std::vector<uint8_t>& bytes, size_t offset)
{
    // Each byte is widened before its shift, because a uint8_t would be promoted to a signed int
    // and a shift by 24 could reach its sign bit. Bytes 0, 0, 0, 3 give 3.
    return uint32_t(bytes[offset]) << 24 | uint32_t(bytes[offset + 1]) << 16 |
           uint32_t(bytes[offset + 2]) << 8 | uint32_t(bytes[offset + 3]);
}

void putWord(std::vector<uint8_t>& bytes, size_t offset, uint32_t word)
{
    // The reverse of wordAt, highest byte first. It overwrites four bytes in place, so the vector
    // must already reach offset + 3.
    for (int b = 0; b < 4; ++b)
        bytes[offset + static_cast<size_t>(b)] = static_cast<uint8_t>(word >> (24 - 8 * b));
}

uint32_t bitsOf(float f)
{
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}

/** The frames of an engine as bit patterns, times included. */
std::vector<uint32_t> frameBits(const Kestomar& engine)
{
    // The order is that of the stream, 28 values and then the time, so entry w here matches the
    // word at byte 12 + 4w there.
    std::vector<uint32_t> bits;
    const auto& frames = engine.getFrameFeatures();
    for (int i = 0; i < frames.getCount(); ++i)
    {
        for (int k = 0; k < numFeatures; ++k)
            bits.push_back(bitsOf(frames.getRow(i)[k]));
        bits.push_back(bitsOf(frames.getTime(i)));
    }
    return bits;
}
} // namespace

TEST(KestomarFeatureData, threeFramesGiveTheDocumentedStream)
{
    auto engine = engineWithFrames(2);
    ASSERT_EQ(engine->getFrameFeatures().getCount(), 3);
    // A 12-byte header and three records of 29 four-byte words: 12 + 3 x 116 = 360.
    ASSERT_EQ(engine->getFeatureDataSize(), 360u);

    const auto bytes = writeAll(*engine);
    const uint8_t header[12] = {0x00, 0x76, 0x72, 0x6F, 0x00, 0x00,
                                0x27, 0xDA, 0x00, 0x00, 0x00, 0x03};
    EXPECT_EQ(std::memcmp(bytes.data(), header, 12), 0);
    EXPECT_EQ(bytes[1], 'v');
    EXPECT_EQ(bytes[3], 'o');

    // Each record: the 28 values, then the frame's time, as big-endian float
    // bit patterns.
    const auto expected = frameBits(*engine);
    for (size_t w = 0; w < expected.size(); ++w)
        ASSERT_EQ(wordAt(bytes, 12 + 4 * w), expected[w]) << "word " << w;
    EXPECT_EQ(wordAt(bytes, 12 + 4 * numFeatures), bitsOf(2048.0f / 11025.0f));
}

TEST(KestomarFeatureData, nothingIsOfferedBeforeTheInputEnds)
{
    Kestomar engine;
    ASSERT_EQ(engine.init(11025.0f, 1), 0);
    EXPECT_EQ(engine.getFeatureDataSize(), 0u);
    // The filler value would reveal any byte written although no data is on offer yet.
    std::vector<uint8_t> bytes(16, 0xAB);
    engine.writeFeatures(bytes.data());
    EXPECT_EQ(bytes, std::vector<uint8_t>(16, 0xAB));
}

TEST(KestomarFeatureData, roundTripIntoNewEngineKeepsEveryFrame)
{
    auto source = engineWithFrames(5);
    const auto bytes = writeAll(*source);

    Kestomar target;
    // The rate and channel count differ from the source's on purpose: stored frames have to come
    // back bit for bit whatever the target was set up for.
    ASSERT_EQ(target.init(44100.0f, 2), 0);
    EXPECT_FALSE(target.areFeaturesComplete());
    EXPECT_EQ(target.readFeatures(bytes.data(), static_cast<uint32_t>(bytes.size())), 0);
    EXPECT_TRUE(target.areFeaturesComplete());
    EXPECT_EQ(frameBits(target), frameBits(*source));
    EXPECT_EQ(writeAll(target), bytes);

    // A second read appends: the frames double.
    EXPECT_EQ(target.readFeatures(bytes.data(), static_cast<uint32_t>(bytes.size())), 0);
    EXPECT_EQ(target.getFrameFeatures().getCount(), 2 * source->getFrameFeatures().getCount());
}

TEST(KestomarFeatureData, emptyBlockIsValidAndCompletesTheFeatures)
{
    std::vector<uint8_t> bytes(12);
    putWord(bytes, 0, 0x0076726Fu);
    putWord(bytes, 4, 1u); // any version is taken
    putWord(bytes, 8, 0u);
    Kestomar engine;
    ASSERT_EQ(engine.init(11025.0f, 1), 0);
    EXPECT_EQ(engine.readFeatures(bytes.data(), 12), 0);
    EXPECT_TRUE(engine.areFeaturesComplete());
    EXPECT_EQ(engine.getFrameFeatures().getCount(), 0);
    // Complete features without frames still make a header of 12 bytes, unlike the 0 reported
    // before completion.
    EXPECT_EQ(engine.getFeatureDataSize(), 12u);
}

TEST(KestomarFeatureData, refusedBlocksChangeNoFrame)
{
    auto source = engineWithFrames(2);
    const auto valid = writeAll(*source);

    // Both frame counts wrap to a 128-byte block when the size is worked out
    // in 32 bits: 116 x (2^30 + 1) + 12 and 116 x (2^31 + 1) + 12 are 128
    // modulo 2^32.
    auto withCount = [&](uint32_t count, size_t size)
    {
        // Only the header is kept. With size 128 the zeros added by resize form exactly one
        // record, so a count that wraps to one frame would appear to fit.
        std::vector<uint8_t> b(valid.begin(), valid.begin() + 12);
        b.resize(size);
        putWord(b, 8, count);
        return b;
    };
    auto badMagic = valid;
    badMagic[3] = 'O';

    const struct
    {
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"one byte short", std::vector<uint8_t>(valid.begin(), valid.end() - 1)},
        {"one byte long",
         [&]
         {
             auto b = valid;
             b.push_back(0);
             return b;
         }()},
        {"no header", {}},
        {"half a header", std::vector<uint8_t>(valid.begin(), valid.begin() + 6)},
        {"header less a byte", std::vector<uint8_t>(valid.begin(), valid.begin() + 11)},
        {"wrapping frame count", withCount(0x40000001u, 128)},
        {"negative frame count", withCount(0x80000001u, 128)},
        {"frame count -1", withCount(0xFFFFFFFFu, 12)},
        {"wrong magic", badMagic},
    };

    auto engine = engineWithFrames(1);
    int reads = 0;
    for (const auto& c : cases)
    {
        // A refused read leaves the features incomplete. Reading a valid block at the start of
        // each round completes them again, so the check below shows the effect of this case and
        // not of the one before.
        ASSERT_EQ(engine->readFeatures(valid.data(), static_cast<uint32_t>(valid.size())), 0);
        ++reads;
        const auto held = frameBits(*engine);
        // The exact size is handed over, so the sanitizer sees any read past it.
        std::unique_ptr<uint8_t[]> exact(new uint8_t[c.bytes.size()]);
        // For the empty block, new uint8_t[0] still gives a non-null pointer, so the refusal is
        // for the size (6) and not for a null pointer (2).
        std::copy(c.bytes.begin(), c.bytes.end(), exact.get());
        EXPECT_EQ(engine->readFeatures(exact.get(), static_cast<uint32_t>(c.bytes.size())), 6)
            << c.what;
        EXPECT_FALSE(engine->areFeaturesComplete()) << c.what;
        EXPECT_EQ(frameBits(*engine), held) << c.what;
    }
    // Two frames from the start plus three for each valid read; the refused blocks add none.
    EXPECT_EQ(engine->getFrameFeatures().getCount(), 2 + reads * 3);
}

TEST(KestomarFeatureData, engineThatWasNeverInitialisedRefusesToRead)
{
    auto source = engineWithFrames(2);
    const auto bytes = writeAll(*source);

    KestomarIf* engine = nullptr;
    // Creation fails with status 2 but still hands out an engine, which answers calls with errors
    // and has to be destroyed like any other.
    ASSERT_EQ(createKestomar(&engine, 0.0f, 2), 2);
    EXPECT_EQ(engine->readFeatures(bytes.data(), static_cast<uint32_t>(bytes.size())), 3);
    EXPECT_EQ(engine->getFeatureDataSize(), 0u);
    EXPECT_EQ(engine->analyse(10), 4);
    destroyKestomar(&engine);
}

TEST(KestomarFeatureData, nullInputIsRefused)
{
    Kestomar engine;
    ASSERT_EQ(engine.init(11025.0f, 1), 0);
    // 12 bytes would be enough for an empty block, so only the null pointer can be the reason for
    // the refusal.
    EXPECT_EQ(engine.readFeatures(nullptr, 12), 2);
}
