/*
 * Checks that the plain functions leave the caller's MXCSR, the SSE control and status register,
 * as they found it, and that the beats do not depend on its value. One helper takes a handle
 * through its whole life, from create to destroy, under a given mode. Its beats under the default
 * mode are the reference for the other modes, and a second test does the same register check on
 * calls that are refused.
 */
#include "Pendrel/Pendrel.h"
#include "PendrelTestAudio.h"

#include "OrvTest/CallerFloatModes.h"

#include <gtest/gtest.h>

#include <functional>
#include <ios>
#include <vector>
#include <xmmintrin.h>

using namespace orvale;
using pendreltest::channelPointers;
using pendreltest::makeClickTrack;

namespace
{
constexpr int blockSize = 1024;

/** The beats of a whole analysis through the plain functions, every call made with
    MXCSR at mode; each call's MXCSR afterwards is checked. */
std::vector<PendrelBeat> beatsWithCallerMode(unsigned mode,
                                             const std::vector<std::vector<float>>& audio)
{
    PendrelHandle handle = nullptr;
    PendrelStatus status = PendrelStatus::ok;
    // The call runs inside mxcsrAfter and stores its result in status, which is captured by
    // reference and checked afterwards. The destroy call returns nothing to store, so its check
    // sees the status left by reset.
    auto expectUnchanged = [&](const char* what, const std::function<void()>& call)
    {
        EXPECT_EQ(orvtest::mxcsrAfter(mode, call), mode) << what << std::hex << ", MXCSR " << mode;
        EXPECT_EQ(status, PendrelStatus::ok) << what;
    };

    expectUnchanged(
        "create",
        [&] { status = createPendrel(&handle, 44100.0f, 2, blockSize, 60.0f, 240.0f, {}); });
    for (std::size_t start = 0; start < audio[0].size(); start += blockSize)
    {
        const auto pointers = channelPointers(audio, start);
        // The last block may be shorter than blockSize, so the count is cut to what remains and
        // nothing is read past the end of the audio.
        const auto n = static_cast<int>(std::min<std::size_t>(blockSize, audio[0].size() - start));
        expectUnchanged("process", [&] { status = processPendrel(&handle, pointers.data(), n); });
    }
    expectUnchanged("non-final flush", [&] { status = flushPendrel(&handle, false); });
    expectUnchanged("final flush", [&] { status = flushPendrel(&handle, true); });
    expectUnchanged("analyse", [&] { status = analysePendrel(&handle); });
    std::vector<PendrelBeat> beats;
    // The beats have to be copied out here, before the reset and the destroy below.
    expectUnchanged("get beats", [&] { status = getPendrelBeats(&handle, &beats); });
    expectUnchanged("reset", [&] { status = resetPendrel(&handle); });
    expectUnchanged("destroy", [&] { destroyPendrel(&handle); });
    EXPECT_EQ(handle, nullptr);
    return beats;
}

bool sameBeats(const std::vector<PendrelBeat>& a, const std::vector<PendrelBeat>& b)
{
    // Sizes are compared first so that the loop can index both lists. Times must match exactly,
    // with no tolerance.
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].time != b[i].time || a[i].beatInBar != b[i].beatInBar ||
            a[i].beatsInBar != b[i].beatsInBar)
            return false;
    return true;
}

} // namespace

TEST(PendrelFloatMode, callersMxcsrIsUnchangedAfterEveryCallAndTheBeatsDoNotDependOnIt)
{
    const auto audio = makeClickTrack(12.0, 2);
    const auto reference = beatsWithCallerMode(orvtest::defaultMxcsr, audio);
    // Two empty lists would compare equal, so without this the loop below could pass with no beats
    // at all.
    ASSERT_FALSE(reference.empty());
    for (const auto& c : orvtest::callerFloatModes)
    {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(sameBeats(beatsWithCallerMode(c.mxcsr, audio), reference));
    }
}

TEST(PendrelFloatMode, refusedCallsLeaveTheCallersMxcsrUnchangedToo)
{
    for (const auto& c : orvtest::callerFloatModes)
    {
        SCOPED_TRACE(c.name);
        PendrelHandle handle = nullptr;
        EXPECT_EQ(
            orvtest::mxcsrAfter(
                c.mxcsr, [&] { createPendrel(&handle, 100.0f, 2, blockSize, 60.0f, 240.0f, {}); }),
            c.mxcsr);
        // No handle has been successfully created at this point. Statuses are not looked at for
        // the refused calls, only the register.
        EXPECT_EQ(orvtest::mxcsrAfter(c.mxcsr, [&] { analysePendrel(&handle); }), c.mxcsr);
        ASSERT_EQ(createPendrel(&handle, 44100.0f, 1, blockSize, 60.0f, 240.0f, {}),
                  PendrelStatus::ok);
        // Out of order: analysis before the final flush.
        EXPECT_EQ(orvtest::mxcsrAfter(c.mxcsr, [&] { analysePendrel(&handle); }), c.mxcsr);
        // The handle was created for one channel, so one null entry stands for all of its input.
        const float* missing[] = {nullptr};
        EXPECT_EQ(orvtest::mxcsrAfter(c.mxcsr, [&] { processPendrel(&handle, missing, 16); }),
                  c.mxcsr);
        destroyPendrel(&handle);
    }
}
