#include <TestVectorLevel.h>
#include <VectorFft/VectorOps.h>

#include <gtest/gtest.h>

#include <cstdio>

// The main of every test program: GoogleTest's own, with the table lowered
// first when the run asks for a level cap.
int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    const int cap = orvale::testing::vectorLevelCap();
    if (cap >= 0)
    {
        initVectorDispatch(cap);
        std::printf("Vector-operation level capped at %d: running at level %d\n", cap,
                    currentVectorLevel());
    }
    return RUN_ALL_TESTS();
}
