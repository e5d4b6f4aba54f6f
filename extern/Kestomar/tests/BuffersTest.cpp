/*
 * Checks the storage classes that the feature code builds on: row buffers in rectangular and
 * triangular shape, a buffer that can only get shorter, an owning pointer, and a growing table of
 * timed rows. Each test drives one container through its life, from allocation or init through
 * writes to release, growth or lookup, and checks shape and contents after the steps that change
 * them. No state passes from one test to another.
 */
#include "CScopedPtr.h"
#include "CTBuffer.h"
#include "FeatureMatrix.h"

#include <gtest/gtest.h>

#include <cfloat>

using namespace orvkestomar;

TEST(CTBuffer, allocatesZeroedRowsAndReleasesThem)
{
    CTBuffer<int> buffer;
    EXPECT_TRUE(buffer.isEmpty());
    buffer.allocate(3, 5);
    ASSERT_EQ(buffer.getNumRows(), 3);
    ASSERT_EQ(buffer.getLength(), 5);
    for (int r = 0; r < 3; ++r)
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(buffer.getRow(r)[i], 0);
    buffer.getRow(2)[4] = 7;
    // Allocating again replaces the 3 x 5 shape, and the new row must read as zeros too.
    buffer.allocate(1, 2);
    EXPECT_EQ(buffer.getNumRows(), 1);
    EXPECT_EQ(buffer.getRow(0)[1], 0);
    buffer.release();
    EXPECT_TRUE(buffer.isEmpty());
    EXPECT_EQ(buffer.getRows(), nullptr);
}

// A length of zero still has to give non-null row pointers, so callers can take a row without a
// special case.
TEST(CTBuffer, zeroLengthRowsStillHaveStorage)
{
    CTBuffer<float> buffer;
    buffer.allocate(2, 0);
    EXPECT_EQ(buffer.getLength(), 0);
    EXPECT_NE(buffer.getRow(1), nullptr);
}

// A triangle's row r holds length - r elements, zeroed, every one writable (the
// sanitizer build checks the bounds); clear, swap and release know its shape.
TEST(CTBuffer, triangleRowsShortenByOneAndKeepTheirShapeThroughSwapAndRelease)
{
    CTBuffer<float> triangle;
    triangle.allocateTriangle(5);
    ASSERT_EQ(triangle.getNumRows(), 5);
    EXPECT_EQ(triangle.getLength(), 5);
    EXPECT_TRUE(triangle.isTriangle());
    for (int r = 0; r < 5; ++r)
    {
        ASSERT_EQ(triangle.getRowLength(r), 5 - r);
        for (int i = 0; i < 5 - r; ++i)
        {
            EXPECT_EQ(triangle.getRow(r)[i], 0.0f);
            // The values 10 x row + column differ from row to row, so a wrong row offset or
            // overlapping rows would show up later as a wrong number.
            triangle.getRow(r)[i] = float(10 * r + i);
        }
    }
    CTBuffer<float> square;
    square.allocate(2, 3);
    EXPECT_FALSE(square.isTriangle());
    EXPECT_EQ(square.getRowLength(1), 3);

    // The swap must carry the shape along with the storage: row 4 of the former triangle has one
    // element, 10 x 4 + 0 = 40.
    square.swap(triangle);
    EXPECT_TRUE(square.isTriangle());
    EXPECT_FALSE(triangle.isTriangle());
    EXPECT_EQ(square.getRow(4)[0], 40.0f);
    square.clear();
    for (int r = 0; r < 5; ++r)
        for (int i = 0; i < 5 - r; ++i)
            EXPECT_EQ(square.getRow(r)[i], 0.0f);
    square.release();
    EXPECT_FALSE(square.isTriangle());
    EXPECT_TRUE(square.isEmpty());
    // A triangle of size 0 counts as empty, unlike a rectangle with rows of length zero, which
    // keeps its storage.
    square.allocateTriangle(0);
    EXPECT_TRUE(square.isEmpty());
}

TEST(CShrinkableTBuffer, lowersItsLengthButNeverRaisesIt)
{
    CShrinkableTBuffer<float> buffer;
    buffer.allocate(1, 10);
    buffer.getRow(0)[3] = 1.5f;
    buffer.shrink(4);
    EXPECT_EQ(buffer.getLength(), 4);
    EXPECT_EQ(buffer.getRow(0)[3], 1.5f);
    // Asking for 8 after shrinking to 4 is ignored, although the buffer was allocated with 10.
    buffer.shrink(8);
    EXPECT_EQ(buffer.getLength(), 4);
}

namespace
{
// Adds one to an outside counter when destroyed, which makes deletions visible after the object is
// gone.
struct Counted
{
    explicit Counted(int* deletions) : deleted(deletions) {}
    ~Counted() { ++*deleted; }
    int* deleted;
};
} // namespace

TEST(CScopedPtr, deletesOnlyWhatItGivesUp)
{
    int deletions = 0;
    {
        CScopedPtr<Counted> ptr;
        Counted* first = new Counted(&deletions);
        ptr.reset(first);
        // Without a check for the same pointer, this call would delete the object and keep a
        // dangling pointer to it.
        ptr.reset(first);
        EXPECT_EQ(deletions, 0) << "resetting to the held pointer deletes nothing";
        ptr.reset(new Counted(&deletions));
        EXPECT_EQ(deletions, 1);
        ptr.reset();
        EXPECT_EQ(deletions, 2);
        ptr.reset(new Counted(&deletions));
    }
    EXPECT_EQ(deletions, 3) << "the destructor deletes the held object";
}

TEST(FeatureMatrix, growsOnTheAppendThatWouldFillItsLastRow)
{
    for (int columns : {1, 4})
    {
        FeatureMatrix m;
        m.init(3, 2, columns);
        float row[4];
        for (int r = 0; r < 5; ++r)
        {
            for (int c = 0; c < columns; ++c)
                row[c] = static_cast<float>(10 * r + c);
            m.appendRow(row, 0.5f * static_cast<float>(r));
            // Growth comes as soon as an append leaves no free row. From capacity 3 in steps of 2,
            // the third append gives 5 and the fifth gives 7.
            const int expectedCapacity = r < 2 ? 3 : (r < 4 ? 5 : 7);
            EXPECT_EQ(m.getCapacity(), expectedCapacity) << "columns " << columns << " row " << r;
        }
        ASSERT_EQ(m.getCount(), 5);
        for (int r = 0; r < 5; ++r)
        {
            EXPECT_EQ(m.getTime(r), 0.5f * static_cast<float>(r));
            for (int c = 0; c < columns; ++c)
                EXPECT_EQ(m.getRow(r)[c], static_cast<float>(10 * r + c));
        }
    }
}

TEST(FeatureMatrix, growsFromZeroCapacityAndZeroStep)
{
    // Capacity and step pairs that could stall growth: with a step of 0 the table must still find
    // room for ten rows.
    const int setups[][2] = {{0, 2000}, {0, 0}, {1, 0}, {2, 0}};
    for (const auto& setup : setups)
    {
        BoundaryCandidates m;
        m.init(setup[0], setup[1], 1);
        for (int i = 0; i < 10; ++i)
            m.appendRow(&i, static_cast<float>(i));
        ASSERT_EQ(m.getCount(), 10);
        EXPECT_GT(m.getCapacity(), m.getCount()) << "one row always stays free";
        for (int i = 0; i < 10; ++i)
        {
            EXPECT_EQ(*m.getRow(i), i);
            EXPECT_EQ(m.getTime(i), static_cast<float>(i));
        }
    }
}

TEST(FeatureMatrix, findsTheNearestFrameFirstOnATie)
{
    FeatureMatrix m;
    m.init(10, 10, 1);
    EXPECT_EQ(m.findNearestFrame(5.0f), 0) << "empty";
    for (float t : {1.0f, 2.0f, 3.0f})
        m.appendRow(&t, t);

    // Ties go to the earlier frame, so 1.5 gives 0 and 2.5 gives 1. FLT_MAX minus 1, 2 or 3 rounds
    // to the same float, so comparing distances alone would see a tie there; the last frame is
    // still expected.
    const struct
    {
        float t;
        int expected;
    } cases[] = {{1.5f, 0}, {2.5f, 1}, {1.6f, 1}, {-4.0f, 0}, {10.0f, 2}, {FLT_MAX, 2}, {3.0f, 2}};
    for (const auto& c : cases)
        EXPECT_EQ(m.findNearestFrame(c.t), c.expected) << "t = " << c.t;
}
