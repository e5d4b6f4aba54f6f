// The main panel and the application window on a real (virtual) display:
// the start state, files dropped and shown as zones, the space bar, a click
// on the waveform, the file dialog, and closing while an analysis runs.
// Playback goes to the paced null device, so no sound card is needed.

#include "MainComponent.h"
#include "KestomarDemoApplication.h"
#include "KestomarVersionNumber.h"
#include "MainAppWindow.h"
#include "ModalWindowDriver.h"
#include "PacedNullAudioDevice.h"
#include "TestAudio.h"
#include "TestMusic.h"
#include "ZoneColour.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>

namespace
{

using guitest::pumpUntil;

// The version label and the window title: the name and the project's release number.
const juce::String versionTitle = juce::String("kestomar ") + KESTOMAR_VERSION_NUMBER;

// ---------------------------------------------------------------- rules

TEST(MainComponentRules, versionTextEndsBeforeTheFirstPlus)
{
    const struct
    {
        const char* analyser;
        const char* expected;
    } cases[] = {
        {"4.0.17+5ba8c2a", "kestomar 4.0.17"},
        {"4.0.17", "kestomar 4.0.17"},
        {"4.0.17+a+b", "kestomar 4.0.17"},
        {"+x", "kestomar "},
        {"", "kestomar "},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MainComponent::versionTextFor(c.analyser), c.expected) << c.analyser;
    EXPECT_EQ(MainComponent::getVersionText(), versionTitle);
}

TEST(MainComponentRules, fileNameIsTheTextAfterTheLastSlashOfEitherKind)
{
    const struct
    {
        const char* path;
        const char* expected;
    } cases[] = {
        {"C:\\music\\name.wav", "name.wav"},
        {"/home/me/music/name.wav", "name.wav"},
        {"C:\\music/mixed\\name.wav", "name.wav"},
        {"/home/me\\odd/name.wav", "name.wav"},
        {"name.wav", "name.wav"},
        {"/home/me/", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MainComponent::fileNameOfPath(c.path), c.expected) << c.path;
}

TEST(MainComponentRules, dialogPatternListsEverySupportedExtension)
{
    EXPECT_EQ(MainComponent::getFileDialogPattern(), "*.wav;*.aiff;*.aif;*.mp3;*.wma");
}

TEST(MainComponentRules, dialogStartsInHomeOrNowhere)
{
    const char* saved = std::getenv("HOME");
    const juce::String home = saved != nullptr ? saved : "";
    testaudio::ScratchFolder folder;
    const auto existing = folder.file("home");
    ASSERT_TRUE(existing.createDirectory());

    const struct
    {
        juce::String value;
        juce::File expected;
    } cases[] = {
        {existing.getFullPathName(), existing},
        {folder.file("missing").getFullPathName(), {}},
        {"relative/path", {}},
        {"", {}},
    };
    for (const auto& c : cases)
    {
        setenv("HOME", c.value.toRawUTF8(), 1);
        EXPECT_EQ(MainComponent::getFileDialogStartFolder(), c.expected) << c.value;
    }
    unsetenv("HOME");
    EXPECT_EQ(MainComponent::getFileDialogStartFolder(), juce::File());

    if (saved != nullptr)
        setenv("HOME", home.toRawUTF8(), 1);
}

TEST(MainComponentRules, noticeNamesTheProjectAndTheCurrentYear)
{
    const auto notice = MainComponent::getNoticeText();
    EXPECT_TRUE(notice.contains("kestomar")) << notice;
    EXPECT_TRUE(notice.contains(juce::String(juce::Time::getCurrentTime().getYear()))) << notice;
    EXPECT_FALSE(notice.containsChar('\n'));
}

// ---------------------------------------------------------------- on a display

class MainWindowTest : public guitest::DisplayTest
{
protected:
    void TearDown() override
    {
        window.reset();
        gui.reset();
    }

    MainComponent& openWindow()
    {
        window = std::make_unique<MainAppWindow>(std::make_unique<PacedNullAudioDeviceType>());
        return window->getMainComponent();
    }

    juce::File writeSong(const juce::String& name, double seconds)
    {
        const auto file = folder.file(name);
        const auto song = testmusic::makeDrumSong(44100.0, 2, seconds, 128.0);
        EXPECT_TRUE(testaudio::writeWav(file, song, 44100.0));
        return file;
    }

    // The song the analysis is known to split into sections.
    juce::File writeSectionedSong(const juce::String& name)
    {
        const auto file = folder.file(name);
        EXPECT_TRUE(testaudio::writeWav(file, testmusic::makeSectionedSong(),
                                        testmusic::sectionedSong::sampleRate));
        return file;
    }

    std::unique_ptr<MainAppWindow> window;
    testaudio::ScratchFolder folder;
};

TEST_F(MainWindowTest, startsTitledWithTheVersionFixedInSizeWithOnlyLoadUsable)
{
    auto& panel = openWindow();

    EXPECT_EQ(window->getName(), versionTitle);
    EXPECT_EQ(window->getWidth(), 600);
    EXPECT_EQ(window->getHeight(), 300);
    EXPECT_EQ(panel.getBounds(), juce::Rectangle<int>(0, 0, 600, 300));
    EXPECT_FALSE(window->isResizable());
    EXPECT_TRUE(window->isUsingNativeTitleBar());
    EXPECT_TRUE(window->isOnDesktop());
    EXPECT_TRUE(window->isVisible());
    ASSERT_NE(window->getPeer(), nullptr);
    EXPECT_EQ(window->getPeer()->getStyleFlags() & juce::ComponentPeer::windowIsResizable, 0);
    const auto area = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
    EXPECT_EQ(window->getX(), area.getX() + area.getWidth() / 2 - 300);
    EXPECT_EQ(window->getY(), area.getY() + area.getHeight() / 2 - 150);

    EXPECT_TRUE(panel.getLoadButton().isEnabled());
    for (juce::Button* b :
         {(juce::Button*)&panel.getPlayButton(), (juce::Button*)&panel.getJumpButton(),
          (juce::Button*)&panel.getCueBackButton(), (juce::Button*)&panel.getCueFwdButton()})
        EXPECT_FALSE(b->isEnabled()) << b->getName();
    EXPECT_EQ(panel.getPlayButton().getButtonText(), "Play");
    EXPECT_EQ(panel.getPlayButton().getTooltip(), "Play");
    EXPECT_EQ(panel.getCueBackButton().getName(), "cueBack");
    EXPECT_EQ(panel.getCueFwdButton().getName(), "cueFwd");
    EXPECT_TRUE(panel.getThumbnail().isMessageShown());

    EXPECT_EQ(panel.getVersionLabel().getText(), versionTitle);
    EXPECT_EQ(panel.getTitleLabel().getText(), "SDK Demo");
    EXPECT_EQ(panel.getNoticeLabel().getText(), MainComponent::getNoticeText());
    const auto image = panel.getProductImage().getImage();
    EXPECT_EQ(image.getWidth(), 136);
    EXPECT_EQ(image.getHeight(), 136);
    EXPECT_TRUE(image.hasAlphaChannel());

    // The layout: 10-pixel margins, a 70-pixel header, the button row 25 high at
    // the bottom. The row asks for 590 of its 580 pixels, so every item gives a
    // little of its width.
    const struct
    {
        juce::Component* component;
        juce::Rectangle<int> bounds;
    } layout[] = {
        {&panel.getThumbnail(), {10, 90, 580, 145}},
        {&panel.getLoadButton(), {10, 255, 99, 25}},
        {&panel.getPlayButton(), {133, 255, 99, 25}},
        {&panel.getJumpButton(), {256, 255, 99, 25}},
        {&panel.getCueBackButton(), {379, 255, 29, 25}},
        {&panel.getCueFwdButton(), {432, 255, 29, 25}},
    };
    for (const auto& item : layout)
        EXPECT_EQ(item.component->getBounds(), item.bounds) << item.component->getName();
    EXPECT_EQ(panel.getTitleLabel().getX(), panel.getVersionLabel().getRight() + 2);
    EXPECT_EQ(panel.getTitleLabel().getY(), -8);
}

TEST_F(MainWindowTest, refusesDragsWhoseFirstFileIsNotSupportedAudio)
{
    auto& panel = openWindow();
    const struct
    {
        juce::StringArray files;
        bool accepted;
    } cases[] = {
        {{"/music/song.WAV"}, true},  {{"/music/song.mp3", "/music/notes.txt"}, true},
        {{"/music/song.txt"}, false}, {{"/music/notes.txt", "/music/song.wav"}, false},
        {{"/music/a.wav/b"}, false},  {{"C:\\music\\a.wav\\b"}, false},
        {{"/music/song"}, false},     {{}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(panel.isInterestedInFileDrag(c.files), c.accepted)
            << c.files.joinIntoString(", ");

    // A refused file dropped all the same changes nothing.
    panel.filesDropped({folder.file("notes.txt").getFullPathName()}, 0, 0);
    EXPECT_FALSE(panel.getPlayButton().isEnabled());
    EXPECT_TRUE(panel.getThumbnail().isMessageShown());
}

TEST_F(MainWindowTest, droppedSongShowsOneZonePerCueAndPlaysJumpsAndStops)
{
    auto& panel = openWindow();
    auto& engine = panel.getEngine();
    const auto file = writeSectionedSong("song.wav");
    constexpr double length = testmusic::sectionedSong::seconds;

    panel.filesDropped({file.getFullPathName()}, 100, 100);

    EXPECT_EQ(window->getName(), versionTitle) << "a drop keeps the title";
    EXPECT_TRUE(panel.getPlayButton().isEnabled());
    EXPECT_FALSE(panel.getJumpButton().isEnabled());
    auto& display = panel.getThumbnail();
    EXPECT_DOUBLE_EQ(display.getLengthSeconds(), length);

    const auto cues = engine.getCuePoints();
    auto& zones = display.getDrawnZone();
    ASSERT_GE(cues.size(), 2u) << "the analysis no longer finds the song's sections";
    EXPECT_FALSE(display.isMessageShown());
    ASSERT_EQ(zones.getNumMarkers(), (int)cues.size());
    for (int i = 0; i < zones.getNumMarkers(); ++i)
    {
        const auto& cue = cues[(size_t)i];
        EXPECT_NEAR(zones.getMarkerPosition(i), cue.time / length, 1e-6) << i;
        const auto expected = zoneColourForLabel((float)cue.label / (float)cues.size());
        EXPECT_EQ(zones.getZoneFill(i).getFill().colour, expected) << i;
        EXPECT_EQ(zones.getZoneLine(i).getFill().colour, juce::Colour(0xff0000b6)) << i;
        EXPECT_EQ(expected.getAlpha(), 0x66);
    }

    // For the README: ORV_MAIN_WINDOW_SNAPSHOT=docs/main-window.png grabs the
    // window from the X screen (Python's PIL), as a user would see it.
    if (const char* path = std::getenv("ORV_MAIN_WINDOW_SNAPSHOT"))
    {
        pumpUntil([] { return false; }, 1500); // the thumbnail reads the file meanwhile
        const auto area = window->getScreenBounds();
        juce::ChildProcess grab;
        ASSERT_TRUE(grab.start(juce::StringArray{
            "/usr/bin/python3", "-c",
            "import sys; from PIL import ImageGrab; "
            "ImageGrab.grab(bbox=tuple(map(int, sys.argv[1:5]))).save(sys.argv[5])",
            juce::String(area.getX()), juce::String(area.getY()), juce::String(area.getRight()),
            juce::String(area.getBottom()), juce::String::fromUTF8(path)}));
        pumpUntil([&] { return !grab.isRunning(); }, 10000);
        EXPECT_EQ(grab.getExitCode(), 0u) << grab.readAllProcessOutput();
    }

    // The space bar, from the focused display up to the panel, starts playback.
    ASSERT_NE(window->getPeer(), nullptr);
    window->getPeer()->handleKeyPress(juce::KeyPress(' '));
    ASSERT_TRUE(pumpUntil([&] { return engine.isPlaying(); }, 2000));
    ASSERT_TRUE(pumpUntil([&] { return panel.getJumpButton().isEnabled(); }, 2000));
    EXPECT_EQ(panel.getPlayButton().getButtonText(), "Stop");
    EXPECT_TRUE(display.isCursorVisible());
    EXPECT_TRUE(panel.getCueBackButton().isEnabled());
    EXPECT_TRUE(panel.getCueFwdButton().isEnabled());
    ASSERT_TRUE(pumpUntil([&] { return engine.getPositionSeconds() > 0.3; }, 3000));

    // A click into the last section jumps there, to the beat most like the current one.
    const auto& last = cues.back();
    const double clickAt = (last.time + length) / 2.0;
    const float x = (float)(clickAt / length * zones.getWidth());
    zones.mouseDown(guitest::mouseAt(zones, x, 100.0f));
    EXPECT_NEAR(display.getClickedTime(), clickAt, length / zones.getWidth() * 2.0);
    ASSERT_TRUE(pumpUntil([&] { return engine.getPositionSeconds() >= last.time - 0.05; }, 2000))
        << "at " << engine.getPositionSeconds() << " s, the last section starts at " << last.time;

    // Modifiers keep the space bar from toggling.
    for (const auto mods : {juce::ModifierKeys::shiftModifier, juce::ModifierKeys::ctrlModifier,
                            juce::ModifierKeys::altModifier})
        EXPECT_FALSE(panel.keyPressed(juce::KeyPress(' ', juce::ModifierKeys(mods), 0)));
    EXPECT_TRUE(engine.isPlaying());

    window->getPeer()->handleKeyPress(juce::KeyPress(' '));
    ASSERT_TRUE(pumpUntil([&] { return !panel.getJumpButton().isEnabled(); }, 2000));
    EXPECT_FALSE(engine.isPlaying());
    EXPECT_EQ(panel.getPlayButton().getButtonText(), "Play");
    EXPECT_FALSE(display.isCursorVisible());
}

TEST_F(MainWindowTest, shortSongShowsTheMessageAndOneLightGreenZoneAndIgnoresClicks)
{
    auto& panel = openWindow();
    auto& engine = panel.getEngine();
    panel.filesDropped({writeSong("short.wav", 10.0).getFullPathName()}, 0, 0);

    ASSERT_LT(engine.getCuePoints().size(), 2u);
    auto& display = panel.getThumbnail();
    EXPECT_TRUE(display.isMessageShown());
    EXPECT_EQ(display.getMessage(),
              "File is to short\n and contains only one cuepoint or none.\n try a longer one");
    auto& zones = display.getDrawnZone();
    ASSERT_EQ(zones.getNumMarkers(), 1);
    EXPECT_EQ(zones.getMarkerPosition(0), 0.0f);
    EXPECT_EQ(zones.getZoneFill(0).getFill().colour, juce::Colour(0xff90ee90));
    EXPECT_EQ(zones.getZoneLine(0).getFill().colour, juce::Colour(0xffff0000));
    EXPECT_TRUE(panel.getPlayButton().isEnabled());

    // The file plays, but a click has no section to jump into.
    panel.keyPressed(juce::KeyPress(' '));
    ASSERT_TRUE(pumpUntil([&] { return engine.getPositionSeconds() > 0.2; }, 3000));
    zones.mouseDown(guitest::mouseAt(zones, (float)zones.getWidth() * 0.9f, 100.0f));
    EXPECT_FALSE(engine.isJumpPending());
    pumpUntil([] { return false; }, 100);
    EXPECT_LT(engine.getPositionSeconds(), 5.0);
    panel.keyPressed(juce::KeyPress(' '));
}

// A refused file shows why, and nothing of it is opened (a pipe would block
// the display's reader); a truncated one is drawn, analysed and says so.
TEST_F(MainWindowTest, refusedAndTruncatedFilesShowTheirReason)
{
    auto& panel = openWindow();
    auto& display = panel.getThumbnail();
    const juce::File pipe = folder.file("pipe.wav");
    ASSERT_EQ(mkfifo(pipe.getFullPathName().toRawUTF8(), 0600), 0);
    panel.filesDropped({pipe.getFullPathName()}, 0, 0);
    EXPECT_EQ(panel.getEngine().getLastOutcome(), AnalysisOutcome::notRegularFile);
    EXPECT_TRUE(display.isMessageShown());
    EXPECT_EQ(display.getMessage(), "This is a named pipe, not an audio file.");
    EXPECT_EQ(display.getNumSamples(), 0);

    // The song's header announces twice the samples the file holds.
    const juce::File song = writeSong("cut.wav", 10.0);
    juce::MemoryBlock bytes;
    ASSERT_TRUE(song.loadFileAsData(bytes));
    bytes.setSize(bytes.getSize() / 2);
    ASSERT_TRUE(song.replaceWithData(bytes.getData(), bytes.getSize()));
    panel.filesDropped({song.getFullPathName()}, 0, 0);
    EXPECT_EQ(panel.getEngine().getLastOutcome(), AnalysisOutcome::truncated);
    EXPECT_TRUE(display.getNotice().startsWith("Truncated: the data chunk announces 441000"))
        << display.getNotice();
    EXPECT_NEAR(display.getLengthSeconds(), 5.0, 0.01);
    EXPECT_TRUE(panel.getPlayButton().isEnabled());

    // A rate the tracker does not take: drawn and playable, and the message
    // over it names the rate, not a length it does not have.
    const juce::File low = folder.file("low.wav");
    ASSERT_TRUE(testaudio::writeWav(low, testmusic::makeDrumSong(8000.0, 2, 10.0, 128.0), 8000.0));
    panel.filesDropped({low.getFullPathName()}, 0, 0);
    EXPECT_EQ(panel.getEngine().getLastOutcome(), AnalysisOutcome::unsupportedFormat);
    EXPECT_TRUE(display.getMessage().contains("a sample rate of 8000 Hz")) << display.getMessage();
    EXPECT_NEAR(display.getLengthSeconds(), 10.0, 0.01);
    EXPECT_TRUE(panel.getPlayButton().isEnabled());
}

TEST_F(MainWindowTest, fileDialogOpensTitledAndCancelledEnablesPlay)
{
    auto& panel = openWindow();
    if (juce::File("/usr/bin/zenity").exists() || juce::File("/usr/bin/kdialog").exists())
        GTEST_SKIP() << "a desktop's own file dialog runs outside the process";

    struct Canceller : juce::Timer
    {
        juce::String seen;
        void timerCallback() override
        {
            if (auto* modal = juce::Component::getCurrentlyModalComponent())
            {
                seen = modal->getName();
                modal->exitModalState(0);
                stopTimer();
            }
        }
    } canceller;
    canceller.startTimer(10);

    panel.getLoadButton().triggerClick();
    ASSERT_TRUE(pumpUntil([&] { return panel.getPlayButton().isEnabled(); }, 10000));
    EXPECT_EQ(canceller.seen, "Please select an audio file...");
    EXPECT_EQ(window->getName(), versionTitle);
}

TEST_F(MainWindowTest, chosenFileNamesItselfInTheTitle)
{
    auto& panel = openWindow();
    panel.loadChosenFile(writeSong("name.wav", 3.0));
    EXPECT_EQ(window->getName(), versionTitle + " - name.wav");
    EXPECT_DOUBLE_EQ(panel.getThumbnail().getLengthSeconds(), 3.0);
}

// A load cancelled in the "Analyse" window still loads the new file: the title,
// the waveform and the playback all belong to it, with the short-file message
// and one zone as after any analysis without cues; nothing of the old file stays.
TEST_F(MainWindowTest, cancelledLoadShowsTheNewFileUnderItsName)
{
    auto& panel = openWindow();
    auto& engine = panel.getEngine();
    auto& display = panel.getThumbnail();
    auto& zones = display.getDrawnZone();
    panel.loadChosenFile(writeSectionedSong("first.wav"));
    ASSERT_GE(engine.getCuePoints().size(), 2u);
    ASSERT_DOUBLE_EQ(zones.getWaveformLength(), testmusic::sectionedSong::seconds);

    const auto second = writeSong("second.wav", 60.0);
    guitest::ModalWindowDriver cancel([](juce::AlertWindow& w)
                                      { return guitest::clickButton(w, "Cancel"); });
    panel.loadChosenFile(second);

    ASSERT_TRUE(cancel.isDone());
    EXPECT_EQ(engine.getLastOutcome(), AnalysisOutcome::cancelled);
    EXPECT_EQ(window->getName(), versionTitle + " - second.wav");
    EXPECT_DOUBLE_EQ(display.getLengthSeconds(), 60.0);
    EXPECT_DOUBLE_EQ(zones.getWaveformLength(), 60.0) << "the waveform drawn is the new file's";
    EXPECT_TRUE(display.isMessageShown());
    EXPECT_EQ(display.getMessage(), MainComponent::shortFileMessage);
    ASSERT_EQ(zones.getNumMarkers(), 1);
    EXPECT_EQ(zones.getZoneFill(0).getFill().colour, juce::Colour(0xff90ee90));
    EXPECT_TRUE(engine.getCuePoints().empty());
    EXPECT_EQ(engine.getAudioFileInfo().lengthInSamples, 60 * 44100);
}

// ---------------------------------------------------------------- the application

class ApplicationTest : public MainWindowTest
{
protected:
    void TearDown() override
    {
        app.reset();
        MainWindowTest::TearDown();
    }

    std::unique_ptr<kestomarDemoApplication> app;
};

TEST_F(ApplicationTest, closingTheIdleWindowQuits)
{
    app = std::make_unique<kestomarDemoApplication>();
    app->initialise({});
    ASSERT_NE(app->getMainWindow(), nullptr);
    EXPECT_EQ(app->getMainWindow()->getName(), versionTitle);
    EXPECT_TRUE(app->moreThanOneInstanceAllowed());
    EXPECT_EQ(app->getApplicationName(), "SDK Demo");

    app->getMainWindow()->closeButtonPressed();
    EXPECT_TRUE(juce::MessageManager::getInstance()->hasStopMessageBeenSent());
}

TEST_F(ApplicationTest, closingDuringAnAnalysisCancelsItThenQuits)
{
    const auto file = writeSong("long.wav", 60.0);
    app = std::make_unique<kestomarDemoApplication>();
    app->initialise({});
    ASSERT_NE(app->getMainWindow(), nullptr);
    auto& panel = app->getMainWindow()->getMainComponent();

    bool stopPostedDuringAnalysis = false;
    guitest::ModalWindowDriver closer(
        [&](juce::AlertWindow&)
        {
            app->getMainWindow()->closeButtonPressed();
            stopPostedDuringAnalysis =
                juce::MessageManager::getInstance()->hasStopMessageBeenSent();
            return true;
        });

    const auto start = juce::Time::getMillisecondCounter();
    panel.filesDropped({file.getFullPathName()}, 0, 0); // returns only once the window is gone
    const auto elapsed = juce::Time::getMillisecondCounter() - start;

    EXPECT_TRUE(closer.isDone());
    EXPECT_FALSE(stopPostedDuringAnalysis) << "a quit inside the modal loop would never end it";
    EXPECT_EQ(panel.getEngine().getLastOutcome(), AnalysisOutcome::cancelled);
    EXPECT_TRUE(panel.getEngine().getCuePoints().empty());
    EXPECT_TRUE(juce::MessageManager::getInstance()->hasStopMessageBeenSent());
    EXPECT_FALSE(panel.isBusy());
    EXPECT_LT(elapsed, 10000u);
}

// Closing the window while a chosen file is analysed cancels the analysis; the
// file it was about is still shown under its name until the application ends,
// as after any cancel, never the old file's waveform under the new name.
TEST_F(ApplicationTest, closingDuringAChosenFilesAnalysisShowsThatFileUnderItsName)
{
    app = std::make_unique<kestomarDemoApplication>();
    app->initialise({});
    ASSERT_NE(app->getMainWindow(), nullptr);
    auto& panel = app->getMainWindow()->getMainComponent();
    panel.loadChosenFile(writeSong("first.wav", 5.0));
    ASSERT_DOUBLE_EQ(panel.getThumbnail().getDrawnZone().getWaveformLength(), 5.0);

    guitest::ModalWindowDriver closer(
        [&](juce::AlertWindow&)
        {
            app->getMainWindow()->closeButtonPressed();
            return true;
        });
    panel.loadChosenFile(writeSong("second.wav", 30.0));

    ASSERT_TRUE(closer.isDone());
    EXPECT_EQ(panel.getEngine().getLastOutcome(), AnalysisOutcome::cancelled);
    EXPECT_TRUE(juce::MessageManager::getInstance()->hasStopMessageBeenSent());
    EXPECT_EQ(app->getMainWindow()->getName(), versionTitle + " - second.wav");
    EXPECT_DOUBLE_EQ(panel.getThumbnail().getDrawnZone().getWaveformLength(), 30.0);
    EXPECT_DOUBLE_EQ(panel.getThumbnail().getLengthSeconds(), 30.0);
}

TEST_F(ApplicationTest, closingDuringTheFileDialogClosesItThenQuits)
{
    if (juce::File("/usr/bin/zenity").exists() || juce::File("/usr/bin/kdialog").exists())
        GTEST_SKIP() << "a desktop's own file dialog runs outside the process";
    app = std::make_unique<kestomarDemoApplication>();
    app->initialise({});
    ASSERT_NE(app->getMainWindow(), nullptr);
    auto& panel = app->getMainWindow()->getMainComponent();

    struct Closer : juce::Timer
    {
        kestomarDemoApplication* app = nullptr;
        bool stopPostedInDialog = false;
        void timerCallback() override
        {
            if (juce::Component::getCurrentlyModalComponent() == nullptr)
                return;
            stopTimer();
            app->getMainWindow()->closeButtonPressed();
            stopPostedInDialog = juce::MessageManager::getInstance()->hasStopMessageBeenSent();
        }
    } closer;
    closer.app = app.get();
    closer.startTimer(10);

    panel.getLoadButton().onClick(); // returns once the dialog has closed

    EXPECT_FALSE(closer.isTimerRunning());
    EXPECT_FALSE(closer.stopPostedInDialog);
    EXPECT_TRUE(juce::MessageManager::getInstance()->hasStopMessageBeenSent());
    EXPECT_EQ(app->getMainWindow()->getName(), versionTitle);
}

} // namespace
