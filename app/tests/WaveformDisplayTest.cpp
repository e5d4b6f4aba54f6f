// The waveform display: its rules as tables, then the components, built
// without a window (no display needed) and painted into images.

#include "AnalysisReport.h"
#include "AppAudioFormats.h"
#include "ModalWindowDriver.h"
#include "OrvAudioThumbnail.h"
#include "TestAudio.h"
#include "WaveformRules.h"
#include "ZoneColour.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

// ---------------------------------------------------------------- rules

TEST(WaveformRules, zoomAddsZoomTimesDeltaWithinOneToHundred)
{
    // The step is proportional, so zoom 95 with delta 0.1 asks for 104.5 and ends at the upper
    // limit of 100, while 1.05 with delta -0.1 asks for 0.945 and ends at 1. A delta that is not
    // finite leaves the zoom as it was: infinity from 1 gives 1, not 100.
    const struct
    {
        float zoom, delta, expected;
    } cases[] = {
        {1.0f, 0.1f, 1.1f},     {95.0f, 0.1f, 100.0f}, {1.05f, -0.1f, 1.0f},
        {1.0f, 1.0f, 2.0f},     {60.0f, 1.0f, 100.0f}, {2.0f, -0.4f, 1.2f},
        {2.0f, -0.5f, 1.0f},    {1.0f, -3.0f, 1.0f},   {1.0f, std::nanf(""), 1.0f},
        {1.0f, INFINITY, 1.0f},
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(waveform::zoomedBy(c.zoom, c.delta), c.expected)
            << c.zoom << " " << c.delta;
}

TEST(WaveformRules, widthIsTheRoundedZoomTimesTheVisibleWidth)
{
    // The half pixel decides the last case: 333 * 1.5 = 499.5 must become 500, where plain
    // truncation would give 499.
    const struct
    {
        int visible;
        float zoom;
        int expected;
    } cases[] = {{500, 2.0f, 1000}, {1000, 1.1f, 1100}, {0, 5.0f, 0}, {333, 1.5f, 500}};
    for (const auto& c : cases)
        EXPECT_EQ(waveform::zoomedWidth(c.visible, c.zoom), c.expected) << c.visible;
}

TEST(WaveformRules, viewKeepsItsShareOfThePanelWidthOnResize)
{
    // The expected value is oldViewX * newWidth / oldWidth, as in 100 * 1000 / 500 = 200. With an
    // old width of zero or less there is no share to keep, so the view x comes back unchanged.
    const struct
    {
        int oldViewX, oldWidth, newWidth, expected;
    } cases[] = {
        {100, 500, 1000, 200}, {1, 3, 2, 1}, // 0.67 rounds up
        {0, 0, 580, 0},                      // the first layout: no old width to divide by
        {7, 0, 580, 7},        {7, -5, 580, 7},
    };
    for (const auto& c : cases)
        EXPECT_EQ(waveform::viewXAfterResize(c.oldViewX, c.oldWidth, c.newWidth), c.expected)
            << c.oldViewX << "/" << c.oldWidth;
}

TEST(WaveformRules, clickTimeIsTheShareOfTheWidthTimesTheLength)
{
    // The last visible pixel of 1,000 gives 99.9 s, so a click inside the width stays short of the
    // full length. A zero width, a zero length and a NaN length all answer with the marker
    // noClickedTime instead of a division result.
    const struct
    {
        int x, width;
        double length, expected;
    } cases[] = {
        {250, 1000, 100.0, 25.0},
        {0, 1000, 100.0, 0.0},
        {999, 1000, 100.0, 99.9},
        {10, 0, 100.0, waveform::noClickedTime}, // nothing loaded yet: no width
        {10, 1000, 0.0, waveform::noClickedTime},
        {10, 1000, std::nan(""), waveform::noClickedTime},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(waveform::clickedTime(c.x, c.width, c.length), c.expected)
            << c.x << " of " << c.width;
}

TEST(WaveformRules, zoomAboutAPointKeepsThatPointInPlace)
{
    // rel is the share of the old width under the anchor; the new view x puts
    // the same share under the same offset.
    const struct
    {
        double anchorX;
        int oldWidth, newWidth, offset, expectedViewX;
    } cases[] = {
        {450.0, 1000, 1100, 250, 245}, // "+" with the view at 200 and 500 visible
        {100.0, 1000, 1500, 100, 50},  // wheel at x = 100 of the view at 0
        {100.0, 0, 500, 100, -100},    // no width yet: the anchor counts as the start
    };
    // The two functions are checked as a pair, since the share from relativeX is the input of
    // anchoredViewX. For the first case 450 / 1000 = 0.45, then 0.45 * 1100 = 495, less the offset
    // 250 gives 245. The result is not limited to zero here: the last case expects -100, so the
    // caller's viewport has to bound it.
    for (const auto& c : cases)
    {
        const double rel = waveform::relativeX(c.anchorX, c.oldWidth);
        EXPECT_EQ(waveform::anchoredViewX(c.newWidth, rel, c.offset), c.expectedViewX)
            << c.anchorX << " of " << c.oldWidth;
    }
}

TEST(WaveformRules, zoomAnchorTakesAZoneLineWithinTwoPixels)
{
    // The lines are shares of the width, not pixels, so the two-pixel reach depends on the width
    // in each case. At 574 pixels, 279.5 is 1.93 pixels from the line at 281.43 and takes it,
    // while 278 is 3.43 away and keeps its own share.
    const std::vector<float> lines{0.0f, 0.4903f, 0.5f};
    const struct
    {
        double x;
        int width;
        double expected;
    } cases[] = {
        {281.0, 574, 0.4903}, // the line at 281.43 px
        {283.0, 574, 0.4903},
        {279.5, 574, 0.4903},
        {278.0, 574, 278.0 / 574.0}, // 3.4 px away: the pixel itself
        {286.0, 574, 0.5},           // the line at 287 px is the nearer
        {1.0, 574, 0.0},
        {100.0, 0, 0.0}, // no width: the start, as relativeX says
    };
    // The lines are stored as floats, so 0.4903f differs from the double 0.4903 by up to about
    // 1.5e-8. An exact comparison would fail on that difference alone, hence the tolerance.
    for (const auto& c : cases)
        EXPECT_NEAR(waveform::anchorShare(c.x, c.width, lines), c.expected, 1e-7) << c.x;
    // With no lines at all, the pixel's own share is the answer: 287 / 574 = 0.5.
    EXPECT_DOUBLE_EQ(waveform::anchorShare(287.0, 574, {}), 0.5);
}

TEST(WaveformRules, cursorAndZonePositionsAreSharesOfTheLength)
{
    EXPECT_FLOAT_EQ(waveform::cursorX(50.0, 100.0, 1000), 500.0f);
    EXPECT_FLOAT_EQ(waveform::cursorX(10.0, 0.0, 1000), 0.0f);

    // Positions are held to the range 0 to 1: -1 s gives 0 and 150 s of 100 gives 1. A NaN on
    // either side, or a zero length, gives 0, so a zone can still be placed at the start.
    const struct
    {
        double seconds, length;
        float expected;
    } cases[] = {
        {25.0, 100.0, 0.25f}, {0.0, 100.0, 0.0f},        {5.0, 0.0, 0.0f},
        {-1.0, 100.0, 0.0f},  {150.0, 100.0, 1.0f},      {std::nan(""), 100.0, 0.0f},
        {100.0, 100.0, 1.0f}, {5.0, std::nan(""), 0.0f},
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(waveform::relativePosition(c.seconds, c.length), c.expected)
            << c.seconds << " of " << c.length;
}

TEST(WaveformRules, narrowZonesHideLineAndFill)
{
    // Adding a zone and laying the zones out use different limits, and the widths here sit on both
    // sides of each. The line appears between 8 and 9 pixels on adding but between 10 and 10.5 in
    // a layout; the fill appears between 2 and 3 on adding and between 3 and 5 in a layout. A zone
    // of 10 pixels can therefore show a line when added and lose it at the next layout.
    const struct
    {
        float width;
        bool lineOnAdd, fillOnAdd, lineInLayout, fillInLayout;
    } cases[] = {
        {2.0f, false, false, false, false}, {3.0f, false, true, false, false},
        {5.0f, false, true, false, true},   {8.0f, false, true, false, true},
        {9.0f, true, true, false, true},    {10.0f, true, true, false, true},
        {10.5f, true, true, true, true},    {-4.0f, false, false, false, false},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(waveform::lineShownOnAdd(c.width), c.lineOnAdd) << c.width;
        EXPECT_EQ(waveform::fillShownOnAdd(c.width), c.fillOnAdd) << c.width;
        EXPECT_EQ(waveform::lineShownInLayout(c.width), c.lineInLayout) << c.width;
        EXPECT_EQ(waveform::fillShownInLayout(c.width), c.fillInLayout) << c.width;
    }
}

TEST(WaveformRules, viewPagesWhenTheCursorLeavesIt)
{
    // Both edges belong to the view: a cursor at 500.0 in a view from 0 to 500 leaves it alone,
    // and 500.5 turns the page. The new view starts at the cursor with its fraction cut off, so
    // 1234.7 gives 1234. A cursor left of the view pulls it back in the same way.
    const struct
    {
        float cursor;
        int viewX, viewWidth, expected;
    } cases[] = {
        {100.0f, 0, 500, 0},     {500.0f, 0, 500, 0},   {500.5f, 0, 500, 500},
        {1234.7f, 0, 500, 1234}, {10.0f, 100, 500, 10}, {100.0f, 100, 500, 100},
        {0.0f, 0, 0, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(waveform::followedViewX(c.cursor, c.viewX, c.viewWidth), c.expected)
            << c.cursor << " in " << c.viewX << "+" << c.viewWidth;
}

TEST(WaveformRules, stickyLabelBelongsToTheZoneAtTheViewEdge)
{
    // A zone owns the edge from its own start on: at 299 the label is still that of zone 1, at 300
    // it is that of zone 2. The last zone has no end, so 1000 stays with it.
    const std::vector<float> starts{0.0f, 100.0f, 300.0f};
    const struct
    {
        float viewX;
        int expected;
    } cases[] = {{0.0f, 0}, {50.0f, 0}, {100.0f, 1}, {299.0f, 1}, {300.0f, 2}, {1000.0f, 2}};
    for (const auto& c : cases)
        EXPECT_EQ(waveform::zoneAtViewEdge(starts, c.viewX), c.expected) << c.viewX;

    // An edge before the first start, or an empty list, belongs to no zone. The -1 must be tested
    // before it is used as an index.
    EXPECT_EQ(waveform::zoneAtViewEdge({10.0f, 20.0f}, 5.0f), -1);
    EXPECT_EQ(waveform::zoneAtViewEdge({}, 5.0f), -1);
}

TEST(ZoneColour, runsFromBlueOverGreenToRedAndClampsBeyond)
{
    // The colour is mixed linearly in two halves. At 0.1 the share of green is 0.1 / 0.5 = 0.2,
    // which gives 255 * 0.2 = 51 (0x33) of green and 204 (0xcc) of blue. The alpha is 0x66
    // throughout, which the painting test further down relies on.
    const struct
    {
        float x;
        juce::uint32 argb;
    } cases[] = {
        {0.1f, 0x660033cc},
        {0.5f, 0x6600ff00},
        {1.0f, 0x66ff0000},
        {0.0f, 0x660000ff},
        // Labels above the number of cues (after pruning) stay red instead of
        // wrapping round to another colour.
        {1.2f, 0x66ff0000},
        {7.0f, 0x66ff0000},
        {-0.5f, 0x660000ff},
    };
    for (const auto& c : cases)
        EXPECT_EQ(zoneColourForLabel(c.x).getARGB(), c.argb) << c.x;
}

// ---------------------------------------------------------------- components

juce::MouseWheelDetails wheel(float deltaX, float deltaY)
{
    // MouseWheelDetails has no default values, so each field is set; a field left out would hold
    // an indeterminate value.
    juce::MouseWheelDetails w;
    w.deltaX = deltaX;
    w.deltaY = deltaY;
    w.isReversed = false;
    w.isSmooth = false;
    w.isInertial = false;
    return w;
}

// Counts the clicks reported by a zone and by the whole display separately, so one object can be
// registered with either. It does not unregister itself, so a test has to remove it before it goes
// out of scope.
struct ClickCounter : DrawnZone::Listener, orvAudioThumbnail::Listener
{
    int zoneClicks = 0;
    int thumbnailClicks = 0;
    void zoneClicked() override { ++zoneClicks; }
    void thumbnailClicked() override { ++thumbnailClicks; }
};

// Builds a zone component of 1,000 by 200 pixels inside a plain parent, without any audio file. At
// that width a relative position of 0.001 is one pixel, so the positions in these tests can be
// read directly as pixels.
class DrawnZoneTest : public ::testing::Test
{
protected:
    // Members are destroyed in reverse order, so JUCE stays initialised until the components are
    // gone. The zone also goes before the parent that holds it and before the format manager it
    // was built with.
    juce::ScopedJuceInitialiser_GUI gui;
    juce::AudioFormatManager formats;
    juce::Component holder; // stands in for the viewport's content holder
    std::unique_ptr<DrawnZone> zone;

    DrawnZoneTest()
    {
        registerAppAudioFormats(formats);
        zone = std::make_unique<DrawnZone>(formats);
        holder.setBounds(0, 0, 1000, 200);
        holder.addAndMakeVisible(*zone);
        zone->setBounds(0, 0, 1000, 200);
    }
};

TEST_F(DrawnZoneTest, clickGivesTheShareOfTheLength)
{
    ClickCounter counter;
    zone->addListener(&counter);
    zone->setLength(100.0);
    // Following is switched off first, so that the check after the click shows that the click
    // itself turned it on again.
    zone->setFollow(false);
    zone->mouseDown(guitest::mouseAt(*zone, 250.0f, 100.0f));
    EXPECT_DOUBLE_EQ(zone->getClickedTime(), 25.0);
    EXPECT_TRUE(zone->isFollowing());
    EXPECT_EQ(counter.zoneClicks, 1);
    // The counter is local while the zone lives in the fixture, so the zone must not keep a
    // pointer to it past the end of this body.
    zone->removeListener(&counter);
}

TEST_F(DrawnZoneTest, clickWithoutLengthOrWidthCarriesNoTime)
{
    zone->mouseDown(guitest::mouseAt(*zone, 250.0f, 100.0f));
    EXPECT_LT(zone->getClickedTime(), 0.0);

    // The first click failed for want of a length. Now the length is set and the width is zero, so
    // the other missing value is checked by itself.
    zone->setLength(100.0);
    zone->setSize(0, 200);
    zone->mouseDown(guitest::mouseAt(*zone, 0.0f, 100.0f));
    EXPECT_LT(zone->getClickedTime(), 0.0);
}

TEST_F(DrawnZoneTest, cuesFivePixelsApartHideTheLineUntilZoomedApart)
{
    zone->addZone(0.0f, zoneColourForLabel(0.5f), {}, juce::Colour(0xff0000b6));
    zone->addZone(0.005f, zoneColourForLabel(1.0f), {}, juce::Colour(0xff0000b6));
    EXPECT_FALSE(zone->getZoneLine(1).isVisible());
    EXPECT_TRUE(zone->getZoneFill(1).isVisible());

    zone->zoom(0.1f); // "+": zoom 1.1 of the 1,000-pixel holder
    // The numbers below hold only at this width, so the test stops here if it differs: 0.005 *
    // 1100 = 5.5 pixels for zone 0, and 1100 - 5.5 = 1094.5 for zone 1.
    ASSERT_EQ(zone->getWidth(), 1100);
    EXPECT_FALSE(zone->getZoneLine(0).isVisible()); // 5.5 pixels
    EXPECT_TRUE(zone->getZoneFill(0).isVisible());
    EXPECT_TRUE(zone->getZoneLine(1).isVisible()); // 1,094.5 pixels
    EXPECT_TRUE(zone->getZoneFill(1).isVisible());

    const auto fill = zone->getZoneFill(1).getRectangle().getBoundingBox();
    EXPECT_FLOAT_EQ(fill.getX(), 5.5f);
    EXPECT_FLOAT_EQ(fill.getWidth(), 1094.5f);
}

TEST_F(DrawnZoneTest, zoneOfThreePixelsKeepsOnlyItsLabel)
{
    zone->addZone(0.0f, zoneColourForLabel(0.5f), "A", juce::Colours::blue);
    zone->addZone(0.003f, zoneColourForLabel(1.0f), "B", juce::Colours::blue);
    // At three pixels the two sets of limits disagree about the fill: it is shown on adding and
    // hidden in a layout. The explicit layout brings the stricter limits into force before the
    // checks.
    zone->layoutZones();
    EXPECT_FALSE(zone->getZoneFill(0).isVisible());
    EXPECT_FALSE(zone->getZoneLine(0).isVisible());
    EXPECT_TRUE(zone->getZoneLabel(0).isVisible());
    EXPECT_EQ(zone->getZoneLabel(0).getText(), "A");
}

TEST_F(DrawnZoneTest, newZoneFillsToTheEndAndTheCursorStaysOnTop)
{
    zone->addZone(0.0f, juce::Colours::green, {}, juce::Colours::red);
    zone->addZone(0.25f, juce::Colours::blue, "verse", juce::Colours::red);

    const auto first = zone->getZoneFill(0).getRectangle().getBoundingBox();
    const auto second = zone->getZoneFill(1).getRectangle().getBoundingBox();
    EXPECT_FLOAT_EQ(first.getWidth(), 250.0f);
    EXPECT_FLOAT_EQ(second.getX(), 250.0f);
    EXPECT_FLOAT_EQ(second.getWidth(), 750.0f);
    // The label starts 3 pixels inside its zone, at 250 + 3, but keeps the zone's full width of
    // 750.
    EXPECT_EQ(zone->getZoneLabel(1).getBounds(), juce::Rectangle<int>(253, 0, 750, 24));
    // JUCE paints children in order, so the cursor must be the last child to lie above the zones.
    // Each added zone brings new children, which could otherwise cover it.
    EXPECT_EQ(zone->getIndexOfChildComponent(&zone->getCursor()),
              zone->getNumChildComponents() - 1);
}

TEST_F(DrawnZoneTest, stickyLabelMovesToTheViewEdge)
{
    zone->addZone(0.0f, juce::Colours::green, "intro", juce::Colours::red);
    zone->addZone(0.5f, juce::Colours::blue, "verse", juce::Colours::red);
    zone->updateStickyLabel(300);
    // The view edge at 300 lies in zone 0, which ends at 500. Its label keeps 3 pixels clear on
    // both sides, from 303 to 497, which leaves 194. Zone 1 starts beyond the edge, so its label
    // stays where it was laid out.
    EXPECT_EQ(zone->getZoneLabel(0).getBounds(), juce::Rectangle<int>(303, 0, 194, 24));
    EXPECT_EQ(zone->getZoneLabel(1).getBounds(), juce::Rectangle<int>(503, 0, 500, 24));
}

TEST_F(DrawnZoneTest, cursorSitsAtThePositionWhileShown)
{
    zone->setLength(100.0);
    zone->setPosition(50.0);
    zone->updateCursor();
    EXPECT_FALSE(zone->getCursor().isVisible());

    // Following is on by default, so it is turned off here to show that making the cursor visible
    // turns it on again.
    zone->setFollow(false);
    zone->setCursorVisible(true);
    EXPECT_TRUE(zone->isFollowing()); // playback starting with the cursor hidden
    zone->updateCursor();
    EXPECT_TRUE(zone->getCursor().isVisible());
    EXPECT_FLOAT_EQ(zone->getCursor().getRectangle().getBoundingBox().getX(), 500.0f);

    zone->zoom(0.1f); // zooming while the cursor is shown stops following
    EXPECT_FALSE(zone->isFollowing());
}

// Builds the full display around a generated mono file of 100 s. The viewport is 500 pixels wide
// and loading sets the zoom to 2, so the waveform is 1,000 pixels wide and one second takes 10
// pixels. Most of the pixel values in the tests below follow from this.
class WaveformDisplayTest : public ::testing::Test
{
protected:
    juce::ScopedJuceInitialiser_GUI gui;
    juce::AudioFormatManager formats;
    testaudio::ScratchFolder folder;
    juce::File wav;
    std::unique_ptr<orvAudioThumbnail> display;

    static constexpr double rate = 8000.0;
    static constexpr double seconds = 100.0;

    WaveformDisplayTest()
    {
        registerAppAudioFormats(formats);
        wav = folder.file("hundred.wav");
        juce::AudioBuffer<float> audio(1, (int)(rate * seconds));
        // At half of full scale the wave leaves the top of the view free, and the painting test
        // reads the plain zone colours there.
        for (int i = 0; i < audio.getNumSamples(); ++i)
            audio.setSample(0, i, 0.5f * std::sin(0.05f * (float)i));
        testaudio::writeWav(wav, audio, rate);

        display = std::make_unique<orvAudioThumbnail>(formats);
        display->setBounds(0, 0, 506, 160); // a viewport of 500 x 154
    }

    // The length is passed in samples: 800,000 at 8,000 per second gives the 100 s that
    // getLengthSeconds reports. No zones are added, so tests that need sections add them after
    // this call.
    void load() { display->loadFile(wav, (juce::int64)(rate * seconds), rate, 1.0f); }
    DrawnZone& zone() { return display->getDrawnZone(); }
    int viewX() { return display->getViewport().getViewPositionX(); }
    int visibleWidth() { return display->getViewport().getViewWidth(); }
};

TEST_F(WaveformDisplayTest, startsEmptyWithTheHint)
{
    EXPECT_TRUE(display->isMessageShown());
    EXPECT_EQ(display->getMessage(), "Press load to open a file, or drag a file here.");
    EXPECT_EQ(zone().getNumMarkers(), 0);
    EXPECT_FLOAT_EQ(zone().getZoom(), 1.0f);
    EXPECT_TRUE(display->isFollowing());
    EXPECT_FALSE(display->isCursorVisible());
    // A frame of 3 pixels on each side leaves 506 - 6 = 500 by 160 - 6 = 154. The two buttons of
    // 24 pixels end at the view's right edge, 455 + 24 + 24 = 503.
    EXPECT_EQ(display->getViewport().getBounds(), juce::Rectangle<int>(3, 3, 500, 154));
    EXPECT_EQ(display->getZoomOutButton().getBounds(), juce::Rectangle<int>(455, 3, 24, 24));
    EXPECT_EQ(display->getZoomInButton().getBounds(), juce::Rectangle<int>(479, 3, 24, 24));
}

TEST_F(WaveformDisplayTest, everyInputBeforeAFileIsHarmless)
{
    ClickCounter counter;
    display->addListener(&counter);

    display->buttonClicked(&display->getZoomInButton());
    display->buttonClicked(&display->getZoomOutButton());
    display->mouseWheelMove(guitest::mouseAt(zone(), 10.0f, 10.0f), wheel(0.0f, 0.5f));
    display->mouseWheelMove(guitest::mouseAt(zone(), 10.0f, 10.0f), wheel(0.5f, 0.0f));
    display->mouseWheelMove(guitest::mouseAt(*display, 10.0f, 10.0f), wheel(0.0f, -0.9f));
    zone().mouseDown(guitest::mouseAt(zone(), 10.0f, 10.0f));
    display->addZoneAtTime(12.0, juce::Colours::green, {}, juce::Colours::red);
    display->timerCallback();

    // The counter is registered with the display only, so this one count is the click on the zone
    // passed on by the display. The listener is called even though the click carries no time, so
    // it has to check for a negative value.
    EXPECT_EQ(counter.thumbnailClicks, 1);
    EXPECT_LT(display->getClickedTime(), 0.0);
    EXPECT_GE(viewX(), 0);
    ASSERT_EQ(zone().getNumMarkers(), 1);
    EXPECT_FLOAT_EQ(zone().getMarkerPosition(0), 0.0f); // no length: at the start
    display->removeListener(&counter);
}

TEST_F(WaveformDisplayTest, loadShowsTheWaveformTwiceAsWideAsTheView)
{
    load();
    EXPECT_FALSE(display->isMessageShown());
    EXPECT_DOUBLE_EQ(display->getLengthSeconds(), seconds);
    EXPECT_FLOAT_EQ(zone().getZoom(), 2.0f);
    EXPECT_EQ(zone().getWidth(), 2 * visibleWidth());

    display->addFirstZone(juce::Colour(0xff90ee90), {}, juce::Colours::red);
    ASSERT_EQ(zone().getNumMarkers(), 1);
    const auto fill = zone().getZoneFill(0).getRectangle().getBoundingBox();
    EXPECT_FLOAT_EQ(fill.getX(), 0.0f);
    EXPECT_FLOAT_EQ(fill.getWidth(), (float)zone().getWidth());
}

TEST_F(WaveformDisplayTest, zoomButtonsClampAndKeepTheCentre)
{
    load();
    const struct
    {
        float zoom;
        bool in;
        float expected;
    } cases[] = {{95.0f, true, 100.0f}, {1.05f, false, 1.0f}, {2.0f, true, 2.2f}};
    for (const auto& c : cases)
    {
        // Each case sets its own starting zoom, but the order still matters: the last one leaves
        // the zoom at 2.2, and the check after the loop starts from there.
        zone().setZoomValue(c.zoom);
        display->buttonClicked(c.in ? &display->getZoomInButton() : &display->getZoomOutButton());
        EXPECT_FLOAT_EQ(zone().getZoom(), c.expected) << c.zoom;
    }

    // Zoom 2.2 gives 1,100 pixels; from the view at 200 the centre (450 of
    // 1,100) is kept at zoom 2.42 (1,210 pixels): round(495) - 250 = 245.
    display->getViewport().setViewPosition(200, 0);
    // The centre's share has to be taken before the click, because the button changes the width it
    // is measured against.
    const int centreBefore = viewX() + visibleWidth() / 2;
    const double share = centreBefore / (double)zone().getWidth();
    display->buttonClicked(&display->getZoomInButton());
    EXPECT_EQ(viewX(), (int)std::lround(zone().getWidth() * share) - visibleWidth() / 2);
}

TEST_F(WaveformDisplayTest, wheelZoomsAboutTheMouseAndScrollsSideways)
{
    load(); // 1,000 pixels wide, view at 0
    display->mouseWheelMove(guitest::mouseAt(zone(), 100.0f, 50.0f), wheel(0.0f, 0.5f));
    EXPECT_FLOAT_EQ(zone().getZoom(), 3.0f);
    EXPECT_EQ(zone().getWidth(), 1500);
    // The mouse at 100 of 1,000 pixels has a share of 0.1, which is pixel 150 of 1,500; 150 - 100
    // puts the view at 50.
    EXPECT_EQ(viewX(), 50); // 10 % of the width stays under the mouse

    // Showing the cursor turns following on, so the check at the end shows that the sideways wheel
    // turned it off. A negative deltaX moves the view to the right by one step of the scroll bar.
    display->setCursorVisible(true);
    ASSERT_TRUE(display->isFollowing());
    const int before = viewX();
    display->mouseWheelMove(guitest::mouseAt(zone(), 100.0f, 50.0f), wheel(-1.0f, 0.0f));
    const int step = (int)display->getViewport().getHorizontalScrollBar().getSingleStepSize();
    EXPECT_EQ(viewX(), before + step);
    EXPECT_FALSE(display->isFollowing());
}

// Wheel zooms one notch at a time from 1x to the largest zoom with the mouse
// on a cue line: the line stays under the mouse, however the zoom grows (a
// pixel of the whole file at 1x spans a hundred at the largest zoom).
TEST_F(WaveformDisplayTest, wheelZoomKeepsThePointUnderTheMouseFromOneToTheLargestZoom)
{
    load();
    // The zone at 0 comes first, so that the cue under test has index 1.
    display->addZoneAtTime(0.0, zoneColourForLabel(0.5f), {}, juce::Colour(0xff0000b6));
    constexpr double cueSeconds = 61.37;
    display->addZoneAtTime(cueSeconds, zoneColourForLabel(1.0f), {}, juce::Colour(0xff0000b6));
    // The line's x is measured in the whole waveform. Taking off the view's x gives its place
    // within the visible part, which can be compared with the mouse.
    auto lineOnScreen = [&]
    {
        const float lineX = zone().getZoneLine(1).getRectangle().getBoundingBox().getX();
        return lineX - (float)viewX();
    };

    // Back to 1x: the whole file in view, the line at 61.37 % of it.
    display->mouseWheelMove(guitest::mouseAt(zone(), 10.0f, 50.0f), wheel(0.0f, -0.6f));
    ASSERT_FLOAT_EQ(zone().getZoom(), 1.0f);
    ASSERT_EQ(viewX(), 0);
    // A mouse sits on whole pixels: on the line's pixel, or the one beside it.
    const float mouse = std::floor(lineOnScreen()) + 1.0f;
    ASSERT_GT(mouse, 300.0f);

    // One notch of a wheel on X11 is 50 / 256 (JUCE's step).
    constexpr float notch = 50.0f / 256.0f;
    // Each notch multiplies the zoom by about 1.195, so reaching 100 from 1 takes 26 notches. The
    // bound of 100 ends the loop if the zoom stops growing.
    int notches = 0;
    while (zone().getZoom() < waveform::maxZoom && notches < 100)
    {
        // The event belongs to the display, not to the zone, so the 3 pixels of the frame are
        // added to the position in the view.
        const auto event = guitest::mouseAt(*display, 3.0f + mouse, 50.0f);
        display->mouseWheelMove(event, wheel(0.0f, notch));
        ++notches;
        EXPECT_NEAR(lineOnScreen(), mouse, 2.0f)
            << "zoom " << zone().getZoom() << " after " << notches << " notches";
    }
    EXPECT_FLOAT_EQ(zone().getZoom(), waveform::maxZoom);
    EXPECT_GT(notches, 20);
}

TEST_F(WaveformDisplayTest, loadStartsTheViewAtTheStart)
{
    load();
    // The requested x is past the end; the viewport limits it to the last position, 1,000 - 500 =
    // 500.
    display->getViewport().setViewPosition(zone().getWidth(), 0); // scrolled to the end
    ASSERT_GT(viewX(), 0);
    load();
    EXPECT_EQ(viewX(), 0);
    EXPECT_EQ(zone().getWidth(), 2 * visibleWidth());
    EXPECT_EQ(zone().getX(), 0);

    display->getViewport().setViewPosition(zone().getWidth(), 0);
    display->clear();
    EXPECT_EQ(viewX(), 0);
}

// A message or notice too long for one line is wrapped, and the message's
// font shrinks until the whole text fits.
TEST_F(WaveformDisplayTest, longMessagesAndNoticesAreShownWhole)
{
    load();
    const juce::String notice =
        "Truncated: the data chunk announces 4294967000 bytes of sample data, but the file holds "
        "only 1764000 bytes after the header. It was analysed over the data present, and no beat "
        "was found in it. 12 samples were not finite numbers and were read as silence.";
    display->showNotice(notice);
    const auto& noticeLabel = display->getNoticeLabel();
    EXPECT_EQ(display->getNotice(), notice);
    // The text has the label's width less its border on both sides. The same border is used for
    // the message label further down.
    const auto border = noticeLabel.getBorderSize();
    const float noticeWidth = (float)(noticeLabel.getWidth() - border.getLeftAndRight());
    const float needed = WrappingLabel::textHeight(noticeLabel.getFont(), notice, noticeWidth);
    EXPECT_GE((float)(noticeLabel.getHeight() - border.getTopAndBottom()), needed);
    // This makes sure the notice really wraps at this width; with a text that fits on one line,
    // the height check above would prove little.
    EXPECT_GT(needed, 2.0f * noticeLabel.getFont().getHeight()) << "more than two lines";
    EXPECT_LE(noticeLabel.getBottom(), display->getViewport().getBottom());

    display->showMessage(notice);
    const auto& message = display->getMessageLabel();
    const float messageWidth = (float)(message.getWidth() - border.getLeftAndRight());
    EXPECT_LT(message.getFittedFontHeight(), 24.0f);
    EXPECT_GE(message.getY(), noticeLabel.getBottom()) << "the message lies below the notice";
    EXPECT_LE(WrappingLabel::textHeight(message.getFont(), notice, messageWidth),
              (float)(message.getHeight() - border.getTopAndBottom()));

    // A short one keeps the full size, and one line.
    display->showMessage("Short.");
    EXPECT_FLOAT_EQ(message.getFittedFontHeight(), 24.0f);
    display->showNotice("One line.");
    EXPECT_EQ(noticeLabel.getHeight(), 24);
}

TEST_F(WaveformDisplayTest, viewFollowsTheCursorPageByPage)
{
    load(); // 1,000 pixels for 100 s: 10 pixels per second
    display->setCursorVisible(true);

    // The steps build on each other, since each one starts from the view the last one left. At 40
    // s the cursor is at 400, left of the view at 500, so the view goes back to 400; at 45 s it is
    // at 450, inside 400 to 900, and nothing moves.
    const struct
    {
        double position;
        int expectedViewX;
    } steps[] = {
        {10.0, 0},   {50.0, 0}, {50.5, 500}, // paged: the cursor at 505 but the view ends at 500
        {40.0, 400},                         // cursor left of the view: back to it
        {45.0, 400},
    };
    for (const auto& s : steps)
    {
        display->setPosition(s.position);
        display->timerCallback();
        EXPECT_EQ(viewX(), s.expectedViewX) << s.position;
    }

    // The view's own moves reach the scroll bar's listeners later; they must
    // not count as the user scrolling.
    juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
    EXPECT_TRUE(display->isFollowing());
}

TEST_F(WaveformDisplayTest, userScrollStopsFollowingUntilTheNextClick)
{
    load();
    display->setCursorVisible(true);
    auto& bar = display->getViewport().getHorizontalScrollBar();

    // With a synchronous notification the listeners have run when the call returns, so the view
    // and the follow state can be checked at once.
    bar.setCurrentRangeStart(300.0, juce::sendNotificationSync); // the user drags the bar
    EXPECT_EQ(viewX(), 300);
    EXPECT_FALSE(display->isFollowing());

    // The cursor would be at 900, outside the view from 300 to 800, so a display that was
    // following would have paged.
    display->setPosition(90.0);
    display->timerCallback();
    EXPECT_EQ(viewX(), 300); // not following

    zone().mouseDown(guitest::mouseAt(zone(), 400.0f, 100.0f));
    EXPECT_TRUE(display->isFollowing());
    EXPECT_DOUBLE_EQ(display->getClickedTime(), 40.0);
    // The click set the clicked time but not the position, which is still 90 s. The view therefore
    // pages towards 900 and stops at the end of the waveform, 1,000 - 500.
    display->timerCallback();
    EXPECT_EQ(viewX(), 500); // as far as the 1,000-pixel waveform goes
}

TEST_F(WaveformDisplayTest, clickAfterAnAnalysisWithoutCuesCarriesNoTime)
{
    ClickCounter counter;
    display->addListener(&counter);
    load();
    // This is the state after an analysis without cues: a message is shown and one zone covers the
    // whole file. The length is known, so pixel 250 could be turned into 25 s, yet the click must
    // not carry a time.
    display->showMessage(analysisreport::shortFile);
    display->addFirstZone(juce::Colour(0xff90ee90), {}, juce::Colour(0xffff0000));

    zone().mouseDown(guitest::mouseAt(zone(), 250.0f, 140.0f));
    EXPECT_EQ(counter.thumbnailClicks, 1);
    EXPECT_LT(display->getClickedTime(), 0.0);

    // A display with sections answers with the time.
    load();
    display->addZoneAtTime(0.0, zoneColourForLabel(0.5f), {}, juce::Colour(0xff0000b6));
    display->addZoneAtTime(30.0, zoneColourForLabel(1.0f), {}, juce::Colour(0xff0000b6));
    zone().mouseDown(guitest::mouseAt(zone(), 250.0f, 140.0f));
    EXPECT_DOUBLE_EQ(display->getClickedTime(), 25.0);
    display->removeListener(&counter);
}

TEST_F(WaveformDisplayTest, clearReturnsToTheEmptyDisplay)
{
    load();
    display->addZoneAtTime(0.0, zoneColourForLabel(0.5f), {}, juce::Colours::blue);
    display->setCursorVisible(true);
    // Following is turned off after the cursor is shown, because showing it turns following on.
    // Otherwise clear() would have nothing to restore.
    display->setFollow(false);
    display->clear();
    EXPECT_TRUE(display->isMessageShown());
    EXPECT_EQ(zone().getNumMarkers(), 0);
    EXPECT_EQ(display->getNumSamples(), 0);
    EXPECT_DOUBLE_EQ(zone().getLength(), 0.0);
    EXPECT_FLOAT_EQ(zone().getZoom(), 1.0f);
    EXPECT_TRUE(display->isFollowing());
    // The empty zone takes the width of the whole display, 506, not the 500 of the viewport.
    EXPECT_EQ(zone().getWidth(), display->getWidth());
}

TEST_F(WaveformDisplayTest, paintsFrameZonesAndCursor)
{
    load();
    display->addZoneAtTime(0.0, zoneColourForLabel(0.5f), {}, juce::Colour(0xff0000b6));
    display->addZoneAtTime(50.0, zoneColourForLabel(1.0f), {}, juce::Colour(0xff0000b6));
    display->setCursorVisible(true);
    display->setPosition(25.0);
    display->timerCallback();

    const auto image = display->createComponentSnapshot(display->getLocalBounds());
    // A tolerance of 3 steps per channel allows for rounding when the translucent layers are
    // blended.
    auto near = [](juce::Colour c, int r, int g, int b)
    {
        return std::abs(c.getRed() - r) <= 3 && std::abs(c.getGreen() - g) <= 3 &&
               std::abs(c.getBlue() - b) <= 3;
    };
    // The grey frame, and the zones at opacity 0.8 over white: alpha 0x66 * 0.8.
    EXPECT_TRUE(near(image.getPixelAt(1, 80), 0xbc, 0xbc, 0xbc));
    // 0x66 is 102 of 255, or 0.4, and the opacity brings it to 0.32. Over white, a channel the
    // zone colour lacks becomes 255 * 0.68, rounded to 173, while the zone's own channel stays at
    // 255.
    const float a = 0.4f * 0.8f;
    const int mixed = (int)std::lround(255.0f * (1.0f - a));
    // Near the top, above the waveform: a green zone, and the red one from 500 px on.
    EXPECT_TRUE(near(image.getPixelAt(100, 28), mixed, 255, mixed));
    // Column 499 is the last one of the view, and the second zone starts at 500, so this pixel
    // must still be green. Row 28 lies just below the strip of labels and buttons, which ends at
    // 27.
    EXPECT_TRUE(near(image.getPixelAt(3 + 499, 28), mixed, 255, mixed));
    // The red cursor at 25 s, 250 pixels in.
    EXPECT_TRUE(near(image.getPixelAt(3 + 250, 60), 255, 0, 0));
}

} // namespace
