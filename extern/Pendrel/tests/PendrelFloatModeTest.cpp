#include "Pendrel/Pendrel.h"
#include "PendrelTestAudio.h"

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
constexpr unsigned defaultMode = 0x1F80u;

// Callers' MXCSR values unlike the tracker's own: the rounding mode (toward
// zero, upward), exception masks (invalid and divide-by-zero unmasked), sticky
// flags (inexact, underflow, denormal, invalid raised) and FTZ/DAZ set.
struct CallerMode
{
    const char* name;
    unsigned mxcsr;
};
const CallerMode callerModes[] = {
    {"toward zero with flags raised", defaultMode | (3u << 13) | 0x33u},
    {"upward with invalid and divide-by-zero unmasked", (defaultMode & ~0x0280u) | (2u << 13)},
    {"flush bits set", defaultMode | (1u << 15) | (1u << 6) | 0x20u},
};

/** Runs call with MXCSR set to mode and returns MXCSR as the call left it; the
    test itself runs in the default mode, so unmasked exceptions cannot trap in it. */
unsigned mxcsrAfter(unsigned mode, const std::function<void()>& call)
{
    _mm_setcsr(mode);
    call();
    const unsigned after = _mm_getcsr();
    _mm_setcsr(defaultMode);
    return after;
}

/** The beats of a whole analysis through the plain functions, every call made with
    MXCSR at mode; each call's MXCSR afterwards is checked. */
std::vector<PendrelBeat> beatsWithCallerMode(unsigned mode,
                                             const std::vector<std::vector<float>>& audio)
{
    PendrelHandle handle = nullptr;
    PendrelStatus status = PendrelStatus::ok;
    auto expectUnchanged = [&](const char* what, const std::function<void()>& call)
    {
        EXPECT_EQ(mxcsrAfter(mode, call), mode) << what << std::hex << ", MXCSR " << mode;
        EXPECT_EQ(status, PendrelStatus::ok) << what;
    };

    expectUnchanged(
        "create",
        [&] { status = createPendrel(&handle, 44100.0f, 2, blockSize, 60.0f, 240.0f, {}); });
    for (std::size_t start = 0; start < audio[0].size(); start += blockSize)
    {
        const auto pointers = channelPointers(audio, start);
        const auto n = static_cast<int>(std::min<std::size_t>(blockSize, audio[0].size() - start));
        expectUnchanged("process", [&] { status = processPendrel(&handle, pointers.data(), n); });
    }
    expectUnchanged("non-final flush", [&] { status = flushPendrel(&handle, false); });
    expectUnchanged("final flush", [&] { status = flushPendrel(&handle, true); });
    expectUnchanged("analyse", [&] { status = analysePendrel(&handle); });
    std::vector<PendrelBeat> beats;
    expectUnchanged("get beats", [&] { status = getPendrelBeats(&handle, &beats); });
    expectUnchanged("reset", [&] { status = resetPendrel(&handle); });
    expectUnchanged("destroy", [&] { destroyPendrel(&handle); });
    EXPECT_EQ(handle, nullptr);
    return beats;
}

bool sameBeats(const std::vector<PendrelBeat>& a, const std::vector<PendrelBeat>& b)
{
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
    const auto reference = beatsWithCallerMode(defaultMode, audio);
    ASSERT_FALSE(reference.empty());
    for (const auto& c : callerModes)
    {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(sameBeats(beatsWithCallerMode(c.mxcsr, audio), reference));
    }
}

TEST(PendrelFloatMode, refusedCallsLeaveTheCallersMxcsrUnchangedToo)
{
    for (const auto& c : callerModes)
    {
        SCOPED_TRACE(c.name);
        PendrelHandle handle = nullptr;
        EXPECT_EQ(mxcsrAfter(c.mxcsr, [&]
                             { createPendrel(&handle, 100.0f, 2, blockSize, 60.0f, 240.0f, {}); }),
                  c.mxcsr);
        EXPECT_EQ(mxcsrAfter(c.mxcsr, [&] { analysePendrel(&handle); }), c.mxcsr);
        ASSERT_EQ(createPendrel(&handle, 44100.0f, 1, blockSize, 60.0f, 240.0f, {}),
                  PendrelStatus::ok);
        // Out of order: analysis before the final flush.
        EXPECT_EQ(mxcsrAfter(c.mxcsr, [&] { analysePendrel(&handle); }), c.mxcsr);
        const float* missing[] = {nullptr};
        EXPECT_EQ(mxcsrAfter(c.mxcsr, [&] { processPendrel(&handle, missing, 16); }), c.mxcsr);
        destroyPendrel(&handle);
    }
}
