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

#include <algorithm>
#include <cstdlib>

namespace
{

using guitest::pumpUntil;

// The version label and the window title: the name and the project's release number.
const juce::String versionTitle = juce::String("kestomar ") + KESTOMAR_VERSION_NUMBER;

// ---------------------------------------------------------------- rules

TEST(MainComponentRules, versionTextEndsBeforeTheFirstPlus)
{
    // Only the text before the first '+' survives. "4.0.17+a+b" tells the first plus from the
    // last: cutting at the last would leave "4.0.17+a". Without a plus the whole text is kept, and
    // with nothing before it the prefix remains with its trailing space, as "kestomar ".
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
    // Ties the text the panel builds for itself to the project's own release number, so a build
    // whose analyser reports another number fails here.
    EXPECT_EQ(MainComponent::getVersionText(), versionTitle);
}

TEST(MainComponentRules, fileNameIsTheTextAfterTheLastSlashOfEitherKind)
{
    // The two mixed paths decide the rule. In "C:\music/mixed\name.wav" the last separator is a
    // backslash, in "/home/me\odd/name.wav" it is a slash, so looking for one kind first would cut
    // one of them too early. A path that ends in a slash has no name and gives empty text; one
    // without slashes is returned whole.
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
    // Compared as a whole string, so the order and the semicolons count too, not just the set of
    // extensions.
    EXPECT_EQ(MainComponent::getFileDialogPattern(), "*.wav;*.aiff;*.aif;*.mp3;*.wma");
}

TEST(MainComponentRules, dialogStartsInHomeOrNowhere)
{
    // The pointer from getenv may no longer be valid once setenv or unsetenv has run, so the value
    // is copied into a juce::String before the first change. The pointer itself is later compared
    // with null but not read through again.
    const char* saved = std::getenv("HOME");
    const juce::String home = saved != nullptr ? saved : "";
    testaudio::ScratchFolder folder;
    const auto existing = folder.file("home");
    // The last fatal check before HOME is changed. Those below are EXPECTs, which carry on after a
    // failure, so the lines that put HOME back are still reached.
    ASSERT_TRUE(existing.createDirectory());

    // A folder that exists is returned as it is. A missing folder, a relative path and an empty
    // value each give the empty File, which stands for no start folder.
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
        // The last argument, 1, replaces a value that is already there; with 0 the first case
        // would leave the real HOME in place.
        setenv("HOME", c.value.toRawUTF8(), 1);
        EXPECT_EQ(MainComponent::getFileDialogStartFolder(), c.expected) << c.value;
    }
    // Unset is a case of its own: getenv then returns null, where the empty value in the table
    // gave a pointer to "".
    unsetenv("HOME");
    EXPECT_EQ(MainComponent::getFileDialogStartFolder(), juce::File());

    // If HOME was not set to begin with, the unsetenv above has already restored that state.
    if (saved != nullptr)
        setenv("HOME", home.toRawUTF8(), 1);
}

TEST(MainComponentRules, noticeNamesTheProjectAndTheCurrentYear)
{
    // The year is taken from the clock, so the notice has to be built at run time; a fixed year
    // would fail here after the next New Year. The text must also fit a single line.
    const auto notice = MainComponent::getNoticeText();
    EXPECT_TRUE(notice.contains("kestomar")) << notice;
    EXPECT_TRUE(notice.contains(juce::String(juce::Time::getCurrentTime().getYear()))) << notice;
    EXPECT_FALSE(notice.containsChar('\n'));
}

// ---------------------------------------------------------------- on a display

class MainWindowTest : public guitest::DisplayTest
{
protected:
    // The window goes first, while gui still exists. Left to the member destructors it would be
    // destroyed only after TearDown, when gui has already been reset.
    void TearDown() override
    {
        window.reset();
        gui.reset();
    }

    // The panel belongs to the window, so the reference holds until TearDown; a second call in the
    // same test would replace the window and leave the first reference dangling. The device type
    // is handed over here, so a test that wants to start without a sound device must call
    // setPresent(false) before this.
    MainComponent& openWindow()
    {
        window = std::make_unique<MainAppWindow>(std::make_unique<PacedNullAudioDeviceType>());
        return window->getMainComponent();
    }

    // Writes a song at 44100 Hz, so a length in seconds turns into a whole number of samples: 3.0
    // s is 132300. The tests rely on that when they compare lengths exactly. A gtest ASSERT cannot
    // be used in a function that returns a value, so a failed write is reported and the test goes
    // on.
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
        // This song brings its own sample rate, and the file must be written with it: another rate
        // in the header would shift the section times and the length the tests compare with.
        const auto file = folder.file(name);
        EXPECT_TRUE(testaudio::writeWav(file, testmusic::makeSectionedSong(),
                                        testmusic::sectionedSong::sampleRate));
        return file;
    }

    // Stays empty in the ApplicationTest cases, where the application makes and owns the window.
    std::unique_ptr<MainAppWindow> window;
    testaudio::ScratchFolder folder;
};

TEST_F(MainWindowTest, startsTitledWithTheVersionFixedInSizeWithOnlyLoadUsable)
{
    auto& panel = openWindow();

    EXPECT_EQ(window->getName(), versionTitle);
    EXPECT_EQ(window->getWidth(), 600);
    EXPECT_EQ(window->getHeight(), 300);
    // With a native title bar the bar lies outside the component, so the panel fills all 600 by
    // 300 pixels from the corner.
    EXPECT_EQ(panel.getBounds(), juce::Rectangle<int>(0, 0, 600, 300));
    EXPECT_FALSE(window->isResizable());
    EXPECT_TRUE(window->isUsingNativeTitleBar());
    EXPECT_TRUE(window->isOnDesktop());
    EXPECT_TRUE(window->isVisible());
    ASSERT_NE(window->getPeer(), nullptr);
    // isResizable() speaks for the JUCE component; this flag is what the native window was created
    // with. Both must say no, or the window manager could still offer to resize a window whose
    // layout is fixed.
    EXPECT_EQ(window->getPeer()->getStyleFlags() & juce::ComponentPeer::windowIsResizable, 0);
    // The window is centred in the area left free by task bars and the like. With an area of 1280
    // by 1024 at (0, 0) its corner is at 640 - 300 = 340 and 512 - 150 = 362.
    const auto area = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
    EXPECT_EQ(window->getX(), area.getX() + area.getWidth() / 2 - 300);
    EXPECT_EQ(window->getY(), area.getY() + area.getHeight() / 2 - 150);

    EXPECT_TRUE(panel.getLoadButton().isEnabled());
    // The casts give the braced list a single element type, without which the loop could not
    // deduce what it runs over.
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
    // Neighbours in the row are 24 pixels apart: Load ends at 10 + 99 = 109 and Play starts at
    // 133, the back arrow ends at 379 + 29 = 408 and the forward arrow starts at 432.
    for (const auto& item : layout)
        EXPECT_EQ(item.component->getBounds(), item.bounds) << item.component->getName();
    // Checked relative to the version label, so the test need not know how wide that label is. The
    // negative y below means that the title label starts above the panel's top edge.
    EXPECT_EQ(panel.getTitleLabel().getX(), panel.getVersionLabel().getRight() + 2);
    EXPECT_EQ(panel.getTitleLabel().getY(), -8);
}

TEST_F(MainWindowTest, dropsWhoseFirstFileIsNotSupportedAudioAreAnsweredAndChangeNothing)
{
    auto& panel = openWindow();
    // Only the first file decides, as the two mixed lists show in both orders. Upper case counts
    // as well. The extension is taken from the file's own name: ".wav" in a folder's name does not
    // make "b" a song, with slashes of either kind.
    const struct
    {
        juce::StringArray files;
        bool supported;
    } cases[] = {
        {{"/music/song.WAV"}, true},  {{"/music/song.mp3", "/music/notes.txt"}, true},
        {{"/music/song.txt"}, false}, {{"/music/notes.txt", "/music/song.wav"}, false},
        {{"/music/a.wav/b"}, false},  {{"C:\\music\\a.wav\\b"}, false},
        {{"/music/song"}, false},     {{"/music/song.ogg"}, false},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(MainComponent::isSupportedDrop(c.files), c.supported)
            << c.files.joinIntoString(", ");
        // Taken either way, so the wrong kind can be answered.
        EXPECT_TRUE(panel.isInterestedInFileDrag(c.files)) << c.files.joinIntoString(", ");
    }
    // An empty list has no first file to judge. It is the one drag the panel turns down outright,
    // while a wrong kind of file is accepted in order to be answered.
    EXPECT_FALSE(MainComponent::isSupportedDrop({}));
    EXPECT_FALSE(panel.isInterestedInFileDrag({}));

    // A song is loaded; an .ogg dropped on it is answered and changes nothing.
    panel.filesDropped({writeSong("song.wav", 3.0).getFullPathName()}, 0, 0);
    // The rest of the test compares the state before and after the refused drop, which says
    // something only if a song is really loaded.
    ASSERT_TRUE(panel.getPlayButton().isEnabled());
    const auto title = window->getName();
    // The file is named but not written: the extension alone must bring the answer, before the
    // file is opened.
    const auto ogg = folder.file("tune.ogg");
    panel.filesDropped({ogg.getFullPathName()}, 0, 0);

    juce::AlertWindow* box = nullptr;
    // The message box need not be up when filesDropped() returns, so the loop runs until it is.
    // The cast gives null both when nothing is modal and when the modal component is not an
    // AlertWindow, and the wait goes on.
    ASSERT_TRUE(pumpUntil(
        [&]
        {
            box = dynamic_cast<juce::AlertWindow*>(juce::Component::getCurrentlyModalComponent());
            return box != nullptr;
        },
        2000))
        << "no word on an unsupported file";
    EXPECT_EQ(box->getName(), MainComponent::unsupportedDropTitle);
    // The text is built from the full path but quotes just the file name, and it lists the
    // extensions in the same order as the dialog pattern. The box itself is read before OK is
    // pressed, since it may not outlive the click.
    const auto text = MainComponent::unsupportedDropText(ogg.getFullPathName());
    EXPECT_TRUE(text.contains("\"tune.ogg\"")) << text;
    EXPECT_TRUE(text.contains(".wav, .aiff, .aif, .mp3, .wma")) << text;
    EXPECT_TRUE(guitest::clickButton(*box, "OK"));
    EXPECT_TRUE(
        pumpUntil([] { return juce::Component::getCurrentlyModalComponent() == nullptr; }, 2000));

    EXPECT_EQ(window->getName(), title);
    EXPECT_TRUE(panel.getPlayButton().isEnabled());
    EXPECT_DOUBLE_EQ(panel.getThumbnail().getLengthSeconds(), 3.0);
}

TEST_F(MainWindowTest, droppedSongShowsOneZonePerCueAndPlaysJumpsAndStops)
{
    auto& panel = openWindow();
    auto& engine = panel.getEngine();
    const auto file = writeSectionedSong("song.wav");
    constexpr double length = testmusic::sectionedSong::seconds;

    panel.filesDropped({file.getFullPathName()}, 100, 100);

    // Nothing is pumped between the drop and these checks: filesDropped() returns only after the
    // analysis has ended, so title, buttons, cues and zones must all be up to date here.
    EXPECT_EQ(window->getName(), versionTitle + " - song.wav") << "a drop names the file";
    EXPECT_TRUE(panel.getPlayButton().isEnabled());
    // A loaded song enables Play at once, but jumping needs running playback; the button is
    // checked again after the space bar.
    EXPECT_FALSE(panel.getJumpButton().isEnabled());
    auto& display = panel.getThumbnail();
    EXPECT_DOUBLE_EQ(display.getLengthSeconds(), length);

    const auto cues = engine.getCuePoints();
    auto& zones = display.getDrawnZone();
    // The checks below need at least two cues. With fewer the panel shows a message and a single
    // plain zone instead of one zone per cue, and cues.back() would not be a section to jump to.
    ASSERT_GE(cues.size(), 2u) << "the analysis no longer finds the song's sections";
    EXPECT_FALSE(display.isMessageShown());
    ASSERT_EQ(zones.getNumMarkers(), (int)cues.size());
    for (int i = 0; i < zones.getNumMarkers(); ++i)
    {
        const auto& cue = cues[(size_t)i];
        // A marker's position is a fraction of the song, not a time: a cue at 30 s in a song of
        // 120 s sits at 0.25. The tolerance covers the rounding of that fraction.
        EXPECT_NEAR(zones.getMarkerPosition(i), cue.time / length, 1e-6) << i;
        // The colour depends on the label divided by the number of cues, not on the zone's index,
        // so two sections with the same label get the same colour. Label 1 among 4 cues asks for
        // the colour at 0.25.
        const auto expected = zoneColourForLabel((float)cue.label / (float)cues.size());
        EXPECT_EQ(zones.getZoneFill(i).getFill().colour, expected) << i;
        EXPECT_EQ(zones.getZoneLine(i).getFill().colour, juce::Colour(0xff0000b6)) << i;
        // 0x66 is 102 of 255, an opacity of 40 percent, so what is drawn under a zone still shows
        // through.
        EXPECT_EQ(expected.getAlpha(), 0x66);
    }

    // For the README: ORV_MAIN_WINDOW_SNAPSHOT=docs/main-window.png grabs the
    // window from the X screen (Python's PIL), as a user would see it.
    if (const char* path = std::getenv("ORV_MAIN_WINDOW_SNAPSHOT"))
    {
        // A condition that is never true makes pumpUntil a plain wait that still handles messages;
        // a sleep would stop the window from painting.
        pumpUntil([] { return false; }, 1500); // the thumbnail reads the file meanwhile
        const auto area = window->getScreenBounds();
        juce::ChildProcess grab;
        // With -c, Python puts "-c" into sys.argv[0], so the four edges are argv[1] to argv[4] and
        // the path is argv[5]. ImageGrab wants left, top, right and bottom, hence getRight() and
        // getBottom() and not a width and height.
        ASSERT_TRUE(grab.start(juce::StringArray{
            "/usr/bin/python3", "-c",
            "import sys; from PIL import ImageGrab; "
            "ImageGrab.grab(bbox=tuple(map(int, sys.argv[1:5]))).save(sys.argv[5])",
            juce::String(area.getX()), juce::String(area.getY()), juce::String(area.getRight()),
            juce::String(area.getBottom()), juce::String::fromUTF8(path)}));
        // The wait pumps messages instead of blocking on the child process, so the window can
        // still repaint while its picture is taken.
        pumpUntil([&] { return !grab.isRunning(); }, 10000);
        EXPECT_EQ(grab.getExitCode(), 0u) << grab.readAllProcessOutput();
    }

    // The space bar, from the focused display up to the panel, starts playback.
    ASSERT_NE(window->getPeer(), nullptr);
    window->getPeer()->handleKeyPress(juce::KeyPress(' '));
    // The engine and the panel are waited for separately, as the buttons may follow the engine a
    // little later. Once Jump is enabled the other controls are read without a wait, so the panel
    // has to update them in the same step.
    ASSERT_TRUE(pumpUntil([&] { return engine.isPlaying(); }, 2000));
    ASSERT_TRUE(pumpUntil([&] { return panel.getJumpButton().isEnabled(); }, 2000));
    EXPECT_EQ(panel.getPlayButton().getButtonText(), "Stop");
    EXPECT_TRUE(display.isCursorVisible());
    EXPECT_TRUE(panel.getCueBackButton().isEnabled());
    EXPECT_TRUE(panel.getCueFwdButton().isEnabled());
    ASSERT_TRUE(pumpUntil([&] { return engine.getPositionSeconds() > 0.3; }, 3000));

    // A click into the last section jumps there, to the beat most like the current one.
    const auto& last = cues.back();
    // Aims at the middle of the last section, away from both of its edges. If that section starts
    // at 90 s of 120 s, clickAt is 105 s, and x is 105 / 120 = 0.875 of the width.
    const double clickAt = (last.time + length) / 2.0;
    const float x = (float)(clickAt / length * zones.getWidth());
    zones.mouseDown(guitest::mouseAt(zones, x, 100.0f));
    // Pixels are coarser than seconds, so the time may be off by two pixels' worth: for 120 s on
    // 580 pixels, 120 / 580 * 2 is about 0.41 s.
    EXPECT_NEAR(display.getClickedTime(), clickAt, length / zones.getWidth() * 2.0);
    // The jump goes to a beat chosen by likeness, not to the clicked time, so only the start of
    // the section bounds the position from below. The 0.05 s leaves room for a landing right on
    // that edge.
    ASSERT_TRUE(pumpUntil([&] { return engine.getPositionSeconds() >= last.time - 0.05; }, 2000))
        << "at " << engine.getPositionSeconds() << " s, the last section starts at " << last.time;

    // Modifiers keep the space bar from toggling.
    for (const auto mods : {juce::ModifierKeys::shiftModifier, juce::ModifierKeys::ctrlModifier,
                            juce::ModifierKeys::altModifier})
        EXPECT_FALSE(panel.keyPressed(juce::KeyPress(' ', juce::ModifierKeys(mods), 0)));
    // keyPressed() is called directly above because its return value matters: false tells JUCE
    // that the key was not used. The engine is checked as well, since a handler could return false
    // and still have toggled playback.
    EXPECT_TRUE(engine.isPlaying());

    window->getPeer()->handleKeyPress(juce::KeyPress(' '));
    // Jump going off shows that the panel has noticed the stop; the button text and the cursor are
    // read only after that.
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

    // The message and the single zone appear for fewer than two cues. If the analysis ever found
    // two in this song, the checks below would test the wrong case.
    ASSERT_LT(engine.getCuePoints().size(), 2u);
    auto& display = panel.getThumbnail();
    EXPECT_TRUE(display.isMessageShown());
    EXPECT_EQ(display.getMessage(),
              "File is too short\nand contains only one cuepoint or none.\ntry a longer one");
    auto& zones = display.getDrawnZone();
    // One zone is drawn even when there is no cue at all, so here the number of markers need not
    // match the number of cues. It starts at 0 and is opaque (alpha 0xff), unlike the zones of
    // real sections with their alpha of 0x66.
    ASSERT_EQ(zones.getNumMarkers(), 1);
    EXPECT_EQ(zones.getMarkerPosition(0), 0.0f);
    EXPECT_EQ(zones.getZoneFill(0).getFill().colour, juce::Colour(0xff90ee90));
    EXPECT_EQ(zones.getZoneLine(0).getFill().colour, juce::Colour(0xffff0000));
    EXPECT_TRUE(panel.getPlayButton().isEnabled());

    // The file plays, but a click has no section to jump into.
    panel.keyPressed(juce::KeyPress(' '));
    // Playback has to run before the click; otherwise the click could be ignored just because
    // nothing plays, and the missing sections would not be tested.
    ASSERT_TRUE(pumpUntil([&] { return engine.getPositionSeconds() > 0.2; }, 3000));
    zones.mouseDown(guitest::mouseAt(zones, (float)zones.getWidth() * 0.9f, 100.0f));
    // Read straight after the click, before a message or an audio block has had much time to use
    // up a pending jump. The short wait that follows gives a wrongly made jump time to show in the
    // position.
    EXPECT_FALSE(engine.isJumpPending());
    pumpUntil([] { return false; }, 100);
    // The click was at 0.9 of 10 s, which is 9 s, while playback had only just passed 0.2 s. A
    // position under 5 s can therefore tell the two apart without exact timing.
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
    // The pipe's name ends in .wav, so it passes the check of the extension and has to be refused
    // for what it is. Nobody writes to it, so an open for reading would not return.
    ASSERT_EQ(mkfifo(pipe.getFullPathName().toRawUTF8(), 0600), 0);
    panel.filesDropped({pipe.getFullPathName()}, 0, 0);
    EXPECT_EQ(panel.getEngine().getLastOutcome(), AnalysisOutcome::notRegularFile);
    EXPECT_TRUE(display.isMessageShown());
    EXPECT_EQ(display.getMessage(), "This is a named pipe, not an audio file.");
    EXPECT_EQ(display.getNumSamples(), 0);
    EXPECT_EQ(window->getName(), versionTitle) << "a refused file is not loaded";
    EXPECT_FALSE(panel.getPlayButton().isEnabled()) << "nothing to play";

    // The song's header announces twice the samples the file holds.
    const juce::File song = writeSong("cut.wav", 10.0);
    juce::MemoryBlock bytes;
    ASSERT_TRUE(song.loadFileAsData(bytes));
    // setSize() keeps the leading bytes, so the header stays whole and still announces 441000
    // samples for 10 s. About 220500 are left, less the few lost to the header's own share of the
    // half, which is why the length is compared with 5.0 to within 0.01 s.
    bytes.setSize(bytes.getSize() / 2);
    ASSERT_TRUE(song.replaceWithData(bytes.getData(), bytes.getSize()));
    panel.filesDropped({song.getFullPathName()}, 0, 0);
    EXPECT_EQ(panel.getEngine().getLastOutcome(), AnalysisOutcome::truncated);
    // Five seconds give no sections: the reason is the message, said once.
    EXPECT_TRUE(display.getMessage().startsWith("Truncated: the data chunk announces 441000"))
        << display.getMessage();
    EXPECT_TRUE(display.getNotice().isEmpty()) << display.getNotice();
    EXPECT_NEAR(display.getLengthSeconds(), 5.0, 0.01);
    EXPECT_TRUE(panel.getPlayButton().isEnabled());

    // A rate the tracker does not take: drawn and playable, and the message
    // over it names the rate, not a length it does not have.
    const juce::File low = folder.file("low.wav");
    // Written without writeSong(), which always uses 44100 Hz. The song is generated and saved at
    // the same 8000 Hz, so it really lasts 10 s and the message cannot blame its length.
    ASSERT_TRUE(testaudio::writeWav(low, testmusic::makeDrumSong(8000.0, 2, 10.0, 128.0), 8000.0));
    panel.filesDropped({low.getFullPathName()}, 0, 0);
    EXPECT_EQ(panel.getEngine().getLastOutcome(), AnalysisOutcome::unsupportedFormat);
    EXPECT_TRUE(display.getMessage().contains("a sample rate of 8000 Hz")) << display.getMessage();
    EXPECT_NEAR(display.getLengthSeconds(), 10.0, 0.01);
    EXPECT_TRUE(panel.getPlayButton().isEnabled());
}

TEST_F(MainWindowTest, fileDialogOpensTitledAndCancelledLeavesPlayWithoutAFileDisabled)
{
    auto& panel = openWindow();
    // JUCE uses zenity or kdialog for its native file dialog on Linux when it finds one. No modal
    // component then appears in this process, and the timer below would have nothing to cancel.
    if (juce::File("/usr/bin/zenity").exists() || juce::File("/usr/bin/kdialog").exists())
        GTEST_SKIP() << "a desktop's own file dialog runs outside the process";

    // Looks for a modal component on each tick and ends it with result 0, which the chooser takes
    // as a cancel. Ticks before the dialog is up find nothing and leave the timer running. The
    // name is noted before the exit, as the component may go away afterwards, and a non-empty name
    // also tells the test that the dialog was seen.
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

    // triggerClick() posts the click instead of running it, so the dialog opens inside
    // pumpUntil(). Waiting for isBusy() to turn false as well lets the load handler finish before
    // its results are checked.
    panel.getLoadButton().triggerClick();
    ASSERT_TRUE(pumpUntil([&] { return canceller.seen.isNotEmpty() && !panel.isBusy(); }, 10000));
    EXPECT_EQ(canceller.seen, "Please select an audio file...");
    EXPECT_EQ(window->getName(), versionTitle);
    EXPECT_FALSE(panel.getPlayButton().isEnabled()) << "no file to play";
}

TEST_F(MainWindowTest, chosenFileNamesItselfInTheTitle)
{
    auto& panel = openWindow();
    // Enters where the dialog would hand over its result, so no dialog has to be driven.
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
    // The first file must have sections and a waveform of its own, or leftovers of it could not be
    // told from the state expected after the cancel.
    ASSERT_GE(engine.getCuePoints().size(), 2u);
    ASSERT_DOUBLE_EQ(zones.getWaveformLength(), testmusic::sectionedSong::seconds);

    const auto second = writeSong("second.wav", 60.0);
    // The driver has to exist before the load starts: loadChosenFile() does not return until the
    // analysis window has closed, so Cancel must be clicked from within that call. The song's 60 s
    // make it likely that the analysis is still running then.
    guitest::ModalWindowDriver cancel([](juce::AlertWindow& w)
                                      { return guitest::clickButton(w, "Cancel"); });
    panel.loadChosenFile(second);

    ASSERT_TRUE(cancel.isDone());
    EXPECT_EQ(engine.getLastOutcome(), AnalysisOutcome::cancelled);
    EXPECT_EQ(window->getName(), versionTitle + " - second.wav");
    EXPECT_DOUBLE_EQ(display.getLengthSeconds(), 60.0);
    EXPECT_DOUBLE_EQ(zones.getWaveformLength(), 60.0) << "the waveform drawn is the new file's";
    EXPECT_TRUE(display.isMessageShown());
    EXPECT_EQ(display.getMessage(), analysisreport::cancelled);
    ASSERT_EQ(zones.getNumMarkers(), 1);
    EXPECT_EQ(zones.getZoneFill(0).getFill().colour, juce::Colour(0xff90ee90));
    EXPECT_TRUE(engine.getCuePoints().empty());
    // The engine must know the new file in full, 60 * 44100 = 2646000 samples, although its
    // analysis was cut off.
    EXPECT_EQ(engine.getAudioFileInfo().lengthInSamples, 60 * 44100);
}

// Ignores case, finds the phrase anywhere in the text and accepts both spellings.
bool saysTooShort(const juce::String& text)
{
    return text.containsIgnoreCase("too short") || text.containsIgnoreCase("to short");
}

// Each analysis without sections is shown with the cause that holds: a cancel,
// a file without music, a file cut short, and only a short file is "too short".
TEST_F(MainWindowTest, eachMessageNamesTheCauseThatHolds)
{
    auto& panel = openWindow();
    auto& engine = panel.getEngine();
    auto& display = panel.getThumbnail();

    const auto silent = folder.file("silent.wav");
    juce::AudioBuffer<float> quiet(2, 30 * 44100);
    // A new AudioBuffer holds undefined samples, so silence has to be written explicitly. At 30 s
    // the file is long enough that its message must speak of the missing beat and not of the
    // length.
    quiet.clear();
    ASSERT_TRUE(testaudio::writeWav(silent, quiet, 44100.0));

    // Its header announces 30 s, the file holds 15.
    const auto cut = writeSong("cut.wav", 30.0);
    juce::MemoryBlock bytes;
    ASSERT_TRUE(cut.loadFileAsData(bytes));
    bytes.setSize(bytes.getSize() / 2);
    ASSERT_TRUE(cut.replaceWithData(bytes.getData(), bytes.getSize()));

    // messageStart is a prefix: the text for a truncated file goes on with numbers that the table
    // leaves out. The files are all written while the table is built, before the first load.
    const struct
    {
        const char* what;
        juce::File file;
        bool cancel;
        AnalysisOutcome outcome;
        juce::String messageStart;
    } cases[] = {
        {"cancelled long file", writeSong("long.wav", 120.0), true, AnalysisOutcome::cancelled,
         analysisreport::cancelled},
        {"silence", silent, false, AnalysisOutcome::noMusic, "No beat was found"},
        {"truncated", cut, false, AnalysisOutcome::truncated, "Truncated: "},
        {"short", writeSong("short.wav", 10.0), false, AnalysisOutcome::completed,
         MainComponent::shortFileMessage},
    };
    for (const auto& c : cases)
    {
        // Created anew for each case, so the driver for the cancelled file is gone before the next
        // load and cannot cancel that one too. The other cases run without a driver.
        std::unique_ptr<guitest::ModalWindowDriver> cancel;
        if (c.cancel)
            cancel = std::make_unique<guitest::ModalWindowDriver>(
                [](juce::AlertWindow& w) { return guitest::clickButton(w, "Cancel"); });
        panel.filesDropped({c.file.getFullPathName()}, 0, 0);

        EXPECT_EQ(engine.getLastOutcome(), c.outcome) << c.what;
        ASSERT_LT(engine.getCuePoints().size(), 2u) << c.what;
        const auto message = display.getMessage();
        EXPECT_TRUE(display.isMessageShown()) << c.what;
        EXPECT_TRUE(message.startsWith(c.messageStart)) << c.what << ": " << message;
        // Compares two yes-or-no answers, so it checks both directions: the short file must be
        // called too short, and the others must not. For the silent file both sides are false,
        // which passes.
        EXPECT_EQ(saysTooShort(message), c.messageStart == MainComponent::shortFileMessage)
            << c.what << ": " << message;
        EXPECT_FALSE(saysTooShort(display.getNotice())) << c.what;
        // Said once: not again in the notice.
        EXPECT_FALSE(
            display.getNotice().contains(message.upToFirstOccurrenceOf("\n", false, false)))
            << c.what;
        // A message may hold several lines, and a space left after a line break would indent the
        // next one, so each line is checked on its own.
        juce::StringArray lines;
        lines.addLines(message);
        for (const auto& line : lines)
            EXPECT_FALSE(line.startsWithChar(' ')) << c.what << ": " << message;
        EXPECT_EQ(window->getName(), versionTitle + " - " + c.file.getFileName()) << c.what;
        EXPECT_TRUE(panel.getPlayButton().isEnabled()) << c.what;
        EXPECT_EQ(display.getDrawnZone().getNumMarkers(), 1) << c.what;
    }
}

// While the next file is analysed, nothing said of the file before shows:
// after a refused file dropped, and after a short one chosen in the dialog.
TEST_F(MainWindowTest, messageOfTheFileBeforeGoesWhenTheNextLoadStarts)
{
    auto& panel = openWindow();
    auto& display = panel.getThumbnail();
    const auto empty = folder.file("empty.wav");
    ASSERT_TRUE(empty.create());
    const auto longSong = writeSong("long.wav", 60.0);

    // looked tells an analysis window that showed nothing from one that never came up; without it
    // the empty strings would pass the checks for a missing message.
    struct Seen
    {
        bool looked = false;
        juce::String message, notice, title;
    };
    // The driver keeps a reference to seen and fills it later, so seen must outlive the driver.
    // The callers declare it outside the inner block that holds the driver.
    auto lookDuringAnalysis = [&](Seen& seen)
    {
        return std::make_unique<guitest::ModalWindowDriver>(
            [&](juce::AlertWindow&)
            {
                // A message that is set but hidden counts as none, since the test is about what
                // the user can see.
                seen = {true, display.isMessageShown() ? display.getMessage() : juce::String(),
                        display.getNotice(), window->getName()};
                return true; // the analysis runs on to its end
            });
    };

    panel.filesDropped({empty.getFullPathName()}, 0, 0);
    ASSERT_TRUE(display.getMessage().contains("empty")) << display.getMessage();
    Seen afterRefusal;
    {
        // The inner block ends the driver together with this load. Otherwise it would still be
        // there for the short file below and overwrite what was recorded here.
        const auto look = lookDuringAnalysis(afterRefusal);
        panel.filesDropped({longSong.getFullPathName()}, 0, 0);
    }
    ASSERT_TRUE(afterRefusal.looked);
    EXPECT_FALSE(afterRefusal.message.contains("empty")) << afterRefusal.message;
    EXPECT_EQ(afterRefusal.message, "Analysing long.wav ...");
    EXPECT_TRUE(afterRefusal.notice.isEmpty()) << afterRefusal.notice;
    EXPECT_EQ(afterRefusal.title, versionTitle + " - long.wav");

    panel.loadChosenFile(writeSong("short.wav", 10.0));
    ASSERT_EQ(display.getMessage(), MainComponent::shortFileMessage);
    Seen afterShort;
    {
        const auto look = lookDuringAnalysis(afterShort);
        panel.loadChosenFile(longSong);
    }
    ASSERT_TRUE(afterShort.looked);
    EXPECT_FALSE(saysTooShort(afterShort.message)) << afterShort.message;
    EXPECT_EQ(afterShort.title, versionTitle + " - long.wav");
    // Read after the load has returned: the waveform must be the long file's 60 s and not the 10 s
    // of the short one.
    EXPECT_EQ(display.getDrawnZone().getWaveformLength(), 60.0);
}

TEST_F(MainWindowTest, titleNamesTheFileLoadedByDialogOrDrop)
{
    auto& panel = openWindow();
    panel.loadChosenFile(writeSong("a.wav", 3.0));
    EXPECT_EQ(window->getName(), versionTitle + " - a.wav");

    panel.filesDropped({writeSong("c.wav", 4.0).getFullPathName()}, 0, 0);
    EXPECT_EQ(window->getName(), versionTitle + " - c.wav");
    EXPECT_DOUBLE_EQ(panel.getThumbnail().getLengthSeconds(), 4.0);
    EXPECT_EQ(panel.getEngine().getAudioFileInfo().lengthInSamples, 4 * 44100);
}

TEST_F(MainWindowTest, disabledSectionArrowsLookDisabled)
{
    auto& panel = openWindow();
    // Each arrow is drawn twice, disabled and enabled, with nothing else changed, so pixels that
    // differ come from the button's look alone. No messages are handled in between, so a timer
    // cannot reset the button before the second picture.
    for (juce::Button* button :
         {(juce::Button*)&panel.getCueBackButton(), (juce::Button*)&panel.getCueFwdButton()})
    {
        ASSERT_FALSE(button->isEnabled());
        // These bounds are in the panel's coordinates, as the snapshot is taken of the panel. That
        // includes the background behind the button, so a fainter, see-through look is caught as
        // well.
        const auto area = button->getBounds();
        const auto disabled = panel.createComponentSnapshot(area);
        button->setEnabled(true);
        const auto enabled = panel.createComponentSnapshot(area);
        button->setEnabled(false);

        int differing = 0;
        for (int y = 0; y < area.getHeight(); ++y)
            for (int x = 0; x < area.getWidth(); ++x)
                if (disabled.getPixelAt(x, y) != enabled.getPixelAt(x, y))
                    ++differing;
        // A button of 29 by 25 has 725 pixels, so more than 100 means roughly one in seven must
        // differ: a change one can see, not a few edge pixels.
        EXPECT_GT(differing, 100) << button->getName();
    }
}

// ---------------------------------------------------------------- the sound device

class SoundDeviceTest : public MainWindowTest
{
protected:
    // Whether the device is present is static state shared by all tests in the process. It is put
    // back here, so it is restored even when a failed ASSERT leaves a test early, and only after
    // the window that might react to it has gone.
    void TearDown() override
    {
        MainWindowTest::TearDown();
        PacedNullAudioDeviceType::setPresent(true);
    }

    // "Play" as the user presses it (the space bar takes the same way).
    void pressPlay() { window->getPeer()->handleKeyPress(juce::KeyPress(' ')); }
};

TEST_F(SoundDeviceTest, missingDeviceIsSaidAndPlayWorksOnceItIsBack)
{
    // Has to come before openWindow(), so that the engine finds no device from the start rather
    // than losing one.
    PacedNullAudioDeviceType::setPresent(false);
    auto& panel = openWindow();
    auto& engine = panel.getEngine();
    auto& display = panel.getThumbnail();
    ASSERT_FALSE(engine.hasAudioDevice());
    EXPECT_TRUE(display.getNotice().startsWith("No sound output device")) << display.getNotice();
    // "Play" is disabled without a file, so the notice does not send the user to it.
    EXPECT_FALSE(panel.getPlayButton().isEnabled());
    EXPECT_TRUE(display.getNotice().endsWith(
        ", so nothing can be played; once one is there, load a file and press Play."))
        << display.getNotice();

    // Loading and analysing need no sound device, so Play becomes available; the notice then
    // changes its advice from loading a file to pressing Play.
    panel.filesDropped({writeSong("song.wav", 10.0).getFullPathName()}, 0, 0);
    EXPECT_TRUE(panel.getPlayButton().isEnabled());
    EXPECT_TRUE(display.getNotice().contains("No sound output device")) << display.getNotice();
    EXPECT_TRUE(display.getNotice().endsWith("press Play to try again once one is there."))
        << display.getNotice();

    ASSERT_NE(window->getPeer(), nullptr);
    pressPlay();
    EXPECT_FALSE(engine.isPlaying());
    EXPECT_EQ(panel.getPlayButton().getButtonText(), "Play");
    EXPECT_TRUE(display.getNotice().contains("press Play to try again")) << display.getNotice();
    EXPECT_TRUE(panel.getPlayButton().isEnabled());

    // The device is back: the next press plays, and the notice has gone.
    PacedNullAudioDeviceType::setPresent(true);
    // onClick() runs the handler right here, so the engine's state can be checked on the next line
    // without pumping messages.
    panel.getPlayButton().onClick();
    ASSERT_TRUE(engine.isPlaying());
    EXPECT_EQ(panel.getPlayButton().getButtonText(), "Stop");
    EXPECT_TRUE(display.getNotice().isEmpty()) << display.getNotice();
    ASSERT_TRUE(pumpUntil([&] { return engine.getPositionSeconds() > 0.3; }, 5000));
    EXPECT_TRUE(display.isCursorVisible());
    pressPlay();
    EXPECT_FALSE(engine.isPlaying());
}

TEST_F(SoundDeviceTest, deviceThatStopsMidPlayIsSaidAndPlayGoesOnFromThere)
{
    auto& panel = openWindow();
    auto& engine = panel.getEngine();
    auto& display = panel.getThumbnail();
    panel.filesDropped({writeSong("song.wav", 20.0).getFullPathName()}, 0, 0);
    ASSERT_TRUE(display.getNotice().isEmpty()) << display.getNotice();

    ASSERT_NE(window->getPeer(), nullptr);
    pressPlay();
    ASSERT_TRUE(pumpUntil([&] { return engine.getPositionSeconds() > 0.5; }, 5000));
    ASSERT_TRUE(pumpUntil([&] { return panel.getJumpButton().isEnabled(); }, 2000));

    // The sound server goes away: the device claims to play but calls no more.
    auto* device =
        dynamic_cast<PacedNullAudioDevice*>(engine.getDeviceManager().getCurrentAudioDevice());
    // The cast gives null if the engine has opened some other device, and the test could not make
    // that one fall silent.
    ASSERT_NE(device, nullptr);
    device->stopCalling();
    const double stoppedAt = engine.getPositionSeconds();

    // The loss is handled without waiting for a block the device will never
    // ask for: the window keeps answering (a wait for the transport's last
    // block held it for a whole second).
    juce::uint32 lastTurn = juce::Time::getMillisecondCounter();
    juce::uint32 longestTurn = 0;
    ASSERT_TRUE(pumpUntil(
        [&]
        {
            const juce::uint32 now = juce::Time::getMillisecondCounter();
            // The condition is polled between turns of the message loop, so the time from one poll
            // to the next shows how long a turn held the thread. The subtraction is unsigned and
            // stays right when the millisecond counter wraps: from 0xFFFFFFFB to 5 it gives 10.
            longestTurn = std::max(longestTurn, now - lastTurn);
            lastTurn = now;
            return !engine.isPlaying();
        },
        8000))
        << "a frozen cursor";
    // Lies below the full second such a wait would take, yet leaves slow machines some room for an
    // ordinary long turn.
    EXPECT_LT(longestTurn, 700u) << "the message thread waited for the lost device";
    ASSERT_TRUE(pumpUntil([&] { return panel.getPlayButton().getButtonText() == "Play"; }, 2000));
    EXPECT_EQ(display.getNotice(),
              "The sound output device stopped, so playback stopped. Press Play to try again.");
    EXPECT_FALSE(display.isCursorVisible());
    EXPECT_FALSE(panel.getJumpButton().isEnabled());
    EXPECT_TRUE(panel.getPlayButton().isEnabled());
    // The engine has let go of the silent device, so the device pointer above must not be used
    // from here on. Play has to open one anew.
    EXPECT_FALSE(engine.hasAudioDevice());
    EXPECT_NEAR(engine.getPositionSeconds(), stoppedAt, 0.1) << "the place is kept";

    // Play opens the device again and goes on from where it stopped.
    panel.getPlayButton().onClick();
    ASSERT_TRUE(engine.isPlaying());
    EXPECT_TRUE(display.getNotice().isEmpty()) << display.getNotice();
    ASSERT_TRUE(pumpUntil([&] { return engine.getPositionSeconds() > stoppedAt + 0.3; }, 5000));
    EXPECT_EQ(panel.getPlayButton().getButtonText(), "Stop");
    panel.getPlayButton().onClick();
    EXPECT_FALSE(engine.isPlaying());
}

// An idle device is not judged by its silence: a sound server that is still
// starting can keep a freshly opened device waiting for seconds. One that has
// really stopped is found once Play is pressed.
TEST_F(SoundDeviceTest, deviceThatStopsWhileNothingPlaysIsFoundOncePlayIsPressed)
{
    auto& panel = openWindow();
    auto& engine = panel.getEngine();
    auto& display = panel.getThumbnail();
    auto* device =
        dynamic_cast<PacedNullAudioDevice*>(engine.getDeviceManager().getCurrentAudioDevice());
    ASSERT_NE(device, nullptr);
    device->stopCalling();

    // Longer than any wait of ALSA's thread, and than the limit for a playing device.
    const juce::uint32 idleUntil = juce::Time::getMillisecondCounter() + 3600;
    pumpUntil([&] { return juce::Time::getMillisecondCounter() > idleUntil; }, 5000);
    EXPECT_TRUE(engine.hasAudioDevice()) << "an idle device was taken for lost";
    EXPECT_TRUE(display.getNotice().isEmpty()) << display.getNotice();

    panel.filesDropped({writeSong("song.wav", 10.0).getFullPathName()}, 0, 0);
    panel.getPlayButton().onClick();
    // Play starts even though the device is already silent, because nothing has judged it yet. The
    // loss shows only after playback has gone without callbacks for a while, so the next line
    // waits for it.
    ASSERT_TRUE(engine.isPlaying());
    ASSERT_TRUE(pumpUntil([&] { return !engine.hasAudioDevice(); }, 8000));
    EXPECT_EQ(display.getNotice(),
              "The sound output device stopped, so playback stopped. Press Play to try again.");
    EXPECT_EQ(panel.getPlayButton().getButtonText(), "Play");

    panel.getPlayButton().onClick();
    ASSERT_TRUE(engine.isPlaying());
    EXPECT_TRUE(display.getNotice().isEmpty()) << display.getNotice();
    ASSERT_TRUE(pumpUntil([&] { return engine.getPositionSeconds() > 0.2; }, 5000));
    panel.getPlayButton().onClick();
    EXPECT_FALSE(engine.isPlaying());
}

// "Play" is disabled until a file is loaded: the notice only advises it then.
TEST_F(SoundDeviceTest, deviceThatGoesWithoutAFileAdvisesLoadingOne)
{
    auto& panel = openWindow();
    auto& engine = panel.getEngine();
    auto& display = panel.getThumbnail();
    ASSERT_TRUE(engine.hasAudioDevice());
    // The announcement below must come from the very type object the device manager listens to, so
    // it is fetched from the manager instead of being made here. The cast confirms that the first
    // type is the paced one.
    auto* type = dynamic_cast<PacedNullAudioDeviceType*>(
        engine.getDeviceManager().getAvailableDeviceTypes().getFirst());
    ASSERT_NE(type, nullptr);

    // The order matters: setPresent() only changes the state, and the announcement makes the
    // manager look again. Announced first, the device would still seem to be there.
    PacedNullAudioDeviceType::setPresent(false);
    type->announceDeviceListChange();
    ASSERT_TRUE(pumpUntil([&] { return !display.getNotice().isEmpty(); }, 2000));
    EXPECT_FALSE(engine.hasAudioDevice());
    EXPECT_EQ(display.getNotice(),
              "The sound output device stopped. Load a file and press Play to try again.");
    EXPECT_FALSE(panel.getPlayButton().isEnabled());

    panel.filesDropped({writeSong("song.wav", 10.0).getFullPathName()}, 0, 0);
    // Loading a file rewords the standing notice: "Load a file and" drops out, as Play can now be
    // pressed.
    EXPECT_EQ(display.getNotice(), "The sound output device stopped. Press Play to try again.");
    EXPECT_TRUE(panel.getPlayButton().isEnabled());

    // No announcement is made this time, so pressing Play must itself find that the device has
    // returned.
    PacedNullAudioDeviceType::setPresent(true);
    panel.getPlayButton().onClick();
    ASSERT_TRUE(engine.isPlaying());
    EXPECT_TRUE(display.getNotice().isEmpty()) << display.getNotice();
    panel.getPlayButton().onClick();
    EXPECT_FALSE(engine.isPlaying());
}

// ---------------------------------------------------------------- the application

class ApplicationTest : public MainWindowTest
{
protected:
    // The application owns its window, so it has to go before the base class resets gui.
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
    // Called directly with an empty command line. No message loop of the application's own is
    // running, so the quit requested later is only noted and the objects stay alive for the
    // checks.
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

    // Filled from inside the analysis window's modal loop, then checked after the load has
    // returned. Together with the check further down it fixes the order: closing first cancels the
    // analysis, and the quit is posted only once the load has come to an end.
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
    // Guards against a cancel that takes effect only when the whole analysis of the 60 s song is
    // through.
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
    // Loaded before the driver exists, so this analysis runs to its end and leaves a waveform of 5
    // s that can be told from the 30 s of the second file.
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
    // Checks the drawn waveform and the display's length separately, as either could stay at the 5
    // s of the first file while the title already names the second.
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

    // Waits for the file dialog, then closes the application window from inside the dialog's loop.
    // It stops itself before closing, so the close button is pressed just once even if the close
    // lets further messages run. The app pointer has to be set before the timer starts.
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
            // Read in the same tick as the close, while the dialog's loop is still on the stack,
            // so it shows whether the quit was posted too early.
            stopPostedInDialog = juce::MessageManager::getInstance()->hasStopMessageBeenSent();
        }
    } closer;
    closer.app = app.get();
    closer.startTimer(10);

    panel.getLoadButton().onClick(); // returns once the dialog has closed

    // The timer stops only after it has seen a dialog. Without this check the next one would pass
    // on the flag's initial false even if no dialog had opened.
    EXPECT_FALSE(closer.isTimerRunning());
    EXPECT_FALSE(closer.stopPostedInDialog);
    EXPECT_TRUE(juce::MessageManager::getInstance()->hasStopMessageBeenSent());
    // A dialog closed this way chooses no file, so the title stays without a file name.
    EXPECT_EQ(app->getMainWindow()->getName(), versionTitle);
}

} // namespace
