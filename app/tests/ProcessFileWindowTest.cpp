// The analysis window on a real (virtual) display: run modally, cancelled
// from inside its modal loop, and photographed.

#include "ProcessFileWindow.h"
#include "DemoLook.h"
#include "ModalWindowDriver.h"
#include "TestAudio.h"
#include "TestMusic.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{

using guitest::ModalWindowDriver;

class ProcessFileWindowTest : public guitest::DisplayTest
{
protected:
    void SetUp() override
    {
        guitest::DisplayTest::SetUp();
        if (IsSkipped())
            return;
        look = std::make_unique<DemoLook>();
        juce::LookAndFeel::setDefaultLookAndFeel(look.get());
    }

    void TearDown() override { juce::LookAndFeel::setDefaultLookAndFeel(nullptr); }

    juce::File writeSong(const juce::String& name, double seconds)
    {
        const auto file = folder.file(name);
        const auto song = testmusic::makeDrumSong(44100.0, 2, seconds, 120.0);
        EXPECT_TRUE(testaudio::writeWav(file, song, 44100.0));
        return file;
    }

    std::unique_ptr<DemoLook> look;
    testaudio::ScratchFolder folder;
    AnalysisStatePtr state{createAnalysisState()};
};

TEST_F(ProcessFileWindowTest, showsTitleBarAndCancelAndAnalysesTheWholeFile)
{
    const auto file = writeSong("short.wav", 3.0);
    ProcessFileWindow window(file.getFullPathName(), *state);

    auto* alert = window.getAlertWindow();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->getName(), "Analyse");
    EXPECT_EQ(alert->getNumButtons(), 1);
    int bars = 0;
    for (auto* child : alert->getChildren())
        bars += dynamic_cast<juce::ProgressBar*>(child) != nullptr ? 1 : 0;
    EXPECT_EQ(bars, 1);

    bool wasShown = false;
    ModalWindowDriver watch([&](juce::AlertWindow& w) { return wasShown = &w == alert; });
    EXPECT_TRUE(window.runThread());

    EXPECT_TRUE(wasShown) << "even a quick analysis shows the window for a timer tick";
    EXPECT_FALSE(alert->isVisible());
    EXPECT_EQ(window.getOutcome(), AnalysisOutcome::completed);
    EXPECT_EQ(window.getReportedProgress(), 1.0);
    EXPECT_EQ(state->getAudioFileInfo().lengthInSamples, 3 * 44100);
}

TEST_F(ProcessFileWindowTest, cancelDuringTheBlockLoopEndsTheAnalysisWithEmptyLists)
{
    // A completed analysis first, so the cancel has lists to empty.
    {
        ProcessFileWindow first(writeSong("first.wav", 3.0).getFullPathName(), *state);
        first.runThread();
    }

    // Long enough that the block loop outlasts the window's reaction to the click
    // also at the fastest processor level.
    const auto file = writeSong("long.wav", 160.0);
    ProcessFileWindow window(file.getFullPathName(), *state);
    ModalWindowDriver cancel(
        [&](juce::AlertWindow& w)
        {
            // Some blocks in, so the cancel meets a running block loop.
            return window.getReportedProgress() > 0.0 && guitest::clickButton(w, "Cancel");
        });
    EXPECT_FALSE(window.runThread()) << "the window reports the cancel";

    EXPECT_TRUE(cancel.isDone());
    EXPECT_EQ(window.getOutcome(), AnalysisOutcome::cancelled);
    EXPECT_LT(window.getReportedProgress(), 1.0);
    EXPECT_TRUE(state->getCuePoints().empty());
    EXPECT_TRUE(state->getBeatTimes().empty());
    EXPECT_TRUE(state->getJumpTimes().empty());
    EXPECT_EQ(state->getAudioFileInfo().lengthInSamples, 160 * 44100);
}

// The picture in the docs: set ORV_ANALYSIS_WINDOW_PNG to a path to write it.
TEST_F(ProcessFileWindowTest, paintsTheWindowWhileAnalysing)
{
    // A song of usual length for the picture, so the bar stands mid-way;
    // otherwise a short one.
    const char* path = std::getenv("ORV_ANALYSIS_WINDOW_PNG");
    const auto file = writeSong("picture.wav", path != nullptr ? 180.0 : 20.0);
    ProcessFileWindow window(file.getFullPathName(), *state);
    juce::Image picture;
    ModalWindowDriver photograph(
        [&](juce::AlertWindow& w)
        {
            // Mid-way through the block loop. The bar glides towards a new
            // value at 80 % a second; a little time lets it catch up.
            if (window.getReportedProgress() < 0.45)
                return false;
            guitest::pumpUntil([] { return false; }, 250);
            picture = w.createComponentSnapshot(w.getLocalBounds());
            return guitest::clickButton(w, "Cancel");
        });
    window.runThread();

    ASSERT_TRUE(picture.isValid());
    EXPECT_GT(picture.getWidth(), 100);
    EXPECT_GT(picture.getHeight(), 50);

    if (path != nullptr)
    {
        juce::File out(juce::File::getCurrentWorkingDirectory().getChildFile(path));
        out.deleteFile();
        juce::FileOutputStream stream(out);
        ASSERT_TRUE(stream.openedOk());
        EXPECT_TRUE(juce::PNGImageFormat().writeImageToStream(picture, stream));
    }
}

} // namespace
