/*
 * Puts a wide waveform into a scrolling viewport and decides which part of it is seen, with two
 * text labels laid over it. Drawing is left to the zone component, and the waveform helpers
 * convert between times, shares and pixels. Wheel, zoom buttons, resizing, loading and the timer
 * all end in moveView(), which records the position reached. That record and the changingView flag
 * let scrollBarMoved() tell these moves from the user's, which stop the view following the cursor.
 * loadFile() has to run before zones are added by time, because it sets the length that places
 * them.
 */
#include "OrvAudioThumbnail.h"

#include <algorithm>
#include <cmath>

namespace
{
const juce::Colour frameGrey(0xffbcbcbc);
// Also the least height of the notice, which starts at the same y as the buttons.
constexpr int zoomButtonSize = 24;

// The wheel over the scroll bar belongs to the display like the wheel
// anywhere else over the waveform; the bar's own wheel scrolling would
// move the view a second time.
class WheelBlindScrollBar : public juce::ScrollBar
{
public:
    using juce::ScrollBar::ScrollBar;
    void mouseWheelMove(const juce::MouseEvent&, const juce::MouseWheelDetails&) override {}
};
} // namespace

MyViewport::MyViewport()
{
    // The base constructor cannot reach the override below, since virtual calls there still
    // resolve to the base class. Building the bars again here puts the wheel-blind ones in place
    // before anyone attaches a listener to them.
    recreateScrollbars();
}

juce::ScrollBar* MyViewport::createScrollBarComponent(bool isVertical)
{
    return new WheelBlindScrollBar(isVertical);
}

orvAudioThumbnail::orvAudioThumbnail(juce::AudioFormatManager& formatManager)
    : drawnZone(formatManager)
{
    hintLabel.setColour(juce::Label::textColourId, juce::Colours::black);
    hintLabel.setJustificationType(juce::Justification::centred);

    // With true, events of nested children arrive as well, so a wheel turn over the waveform or
    // the scroll bar reaches mouseWheelMove() here.
    viewport.addMouseListener(this, true);
    viewport.getHorizontalScrollBar().addListener(this);
    // False keeps ownership here: the waveform is a member, so the viewport must not delete it.
    viewport.setViewedComponent(&drawnZone, false);
    viewport.setScrollBarsShown(false, true);
    viewport.getHorizontalScrollBar().setAutoHide(false);
    addAndMakeVisible(viewport);

    drawnZone.addListener(this);
    if (auto* holder = drawnZone.getParentComponent())
        drawnZone.setSize(holder->getWidth(), holder->getHeight());
    drawnZone.setSize(waveform::zoomedWidth(viewport.getWidth(), drawnZone.getZoom()),
                      juce::jmax(0, viewport.getHeight() - viewport.getScrollBarThickness()));

    noticeLabel.setColour(juce::Label::textColourId, juce::Colours::black);
    // Over the waveform and the zone labels: a light veil keeps it readable.
    noticeLabel.setColour(juce::Label::backgroundColourId, juce::Colours::white.withAlpha(0.8f));
    noticeLabel.setInterceptsMouseClicks(false, false);
    addChildComponent(noticeLabel);

    addAndMakeVisible(hintLabel);
    addAndMakeVisible(zoomInButton);
    addAndMakeVisible(zoomOutButton);
    zoomInButton.addListener(this);
    zoomOutButton.addListener(this);

    startTimer(20);
}

orvAudioThumbnail::~orvAudioThumbnail()
{
    stopTimer();
    drawnZone.removeListener(this);
    viewport.getHorizontalScrollBar().removeListener(this);
    viewport.removeMouseListener(this);
}

void orvAudioThumbnail::moveView(int x)
{
    viewport.setViewPosition(x, viewport.getViewPositionY());
    // Read back rather than taken from x, because the viewport may limit the position it is given.
    rememberViewX();
}

void orvAudioThumbnail::clear()
{
    // The setter restores the earlier value, not false, so when loadFile() calls this the flag
    // stays set until loadFile() itself is done.
    const juce::ScopedValueSetter<bool> ownChange(changingView, true);
    drawnZone.removeAllZones();
    // Hidden before the layout runs, because a visible notice pushes the message down.
    noticeLabel.setVisible(false);
    layoutTexts();
    showMessage(hintText);
    numSamples = 0;
    lengthSeconds = 0.0;
    drawnZone.setBounds(drawnZone.getX(), drawnZone.getY(), getWidth(),
                        juce::jmax(0, viewport.getHeight() - viewport.getScrollBarThickness() - 3));
    drawnZone.setSource(nullptr);
    moveView(0);
}

void orvAudioThumbnail::loadFile(const juce::File& file, juce::int64 newNumSamples,
                                 double sampleRate, float zoomArgument)
{
    const juce::ScopedValueSetter<bool> ownChange(changingView, true);
    clear();
    // clear() has just shown the hint, and getClickedTime() gives no time while that label is
    // visible.
    hintLabel.setVisible(false);
    drawnZone.setFile(file);
    numSamples = newNumSamples;
    // A rate of zero gives length 0 instead of a division by zero; 441000 samples at 44100 give 10
    // seconds.
    lengthSeconds = sampleRate > 0.0 ? (double)newNumSamples / sampleRate : 0.0;
    drawnZone.setLength(lengthSeconds);
    // zoom() adds zoom * delta, so this ends at 1 + zoomArgument.
    drawnZone.zoom(zoomArgument / drawnZone.getZoom());
    // A new file starts at its start, wherever the view of the last one was.
    moveView(0);
}

void orvAudioThumbnail::addZoneAtTime(double seconds, juce::Colour zoneColour,
                                      const juce::String& labelText, juce::Colour lineColour)
{
    drawnZone.addZone(waveform::relativePosition(seconds, lengthSeconds), zoneColour, labelText,
                      lineColour);
}

void orvAudioThumbnail::addFirstZone(juce::Colour zoneColour, const juce::String& labelText,
                                     juce::Colour lineColour)
{
    drawnZone.addZone(0.0f, zoneColour, labelText, lineColour);
}

void orvAudioThumbnail::showMessage(const juce::String& text)
{
    // Besides showing the text, this makes getClickedTime() answer noClickedTime until the label
    // is hidden again.
    hintLabel.setVisible(true);
    hintLabel.setText(text, juce::dontSendNotification);
    hintLabel.setColour(juce::Label::textColourId, juce::Colours::black);
    hintLabel.setJustificationType(juce::Justification::centred);
}

void orvAudioThumbnail::showNotice(const juce::String& text)
{
    noticeLabel.setText(text, juce::dontSendNotification);
    // An empty text removes the notice; the layout follows because the message's top depends on
    // this visibility.
    noticeLabel.setVisible(text.isNotEmpty());
    noticeLabel.toFront(false);
    layoutTexts();
}

void orvAudioThumbnail::layoutTexts()
{
    // The notice: beside the zoom buttons, above the zone labels, as high as
    // its lines need (the waveform's height at most).
    const int width = juce::jmax(0, getWidth() - 66);
    const int room = juce::jmax(0, viewport.getHeight() - viewport.getScrollBarThickness());
    // The lower limit is itself capped by the room, so it cannot exceed the upper one in a very
    // low display. With 200 pixels of room, a text needing 18 gets 24 and one needing 40 gets 40;
    // with 15 of room, both get 15. A display 600 wide gives a notice ending at x 540, short of
    // the "-" button at 549.
    noticeLabel.setBounds(
        6, 3, width,
        juce::jlimit(juce::jmin(zoomButtonSize, room), room, noticeLabel.heightFor(width)));

    // The message: 20 pixels in from the viewport's edges, and below a notice.
    constexpr int margin = 20;
    // A notice 24 high ends at 27, so the message starts at 29 instead of 20.
    const int top =
        noticeLabel.isVisible() ? juce::jmax(margin, noticeLabel.getBottom() + 2) : margin;
    hintLabel.setBounds(margin, top, juce::jmax(0, viewport.getWidth() - 2 * margin),
                        juce::jmax(0, viewport.getHeight() - margin - top));
}

double orvAudioThumbnail::getClickedTime() const
{
    // A message over the waveform means there are no sections to jump into.
    if (hintLabel.isVisible())
        return waveform::noClickedTime;
    return drawnZone.getClickedTime();
}

void orvAudioThumbnail::mouseWheelMove(const juce::MouseEvent& e,
                                       const juce::MouseWheelDetails& wheel)
{
    const juce::ScopedValueSetter<bool> ownChange(changingView, true);
    // The larger movement wins; a tie scrolls.
    if (std::abs(wheel.deltaY) > std::abs(wheel.deltaX))
    {
        // Zoom about the mouse: the waveform point under it stays under it.
        const double offset = e.getEventRelativeTo(&viewport).position.x;
        const bool sameAnchor = offset == wheelAnchor.offset &&
                                viewport.getViewPositionX() == wheelAnchor.viewX &&
                                drawnZone.getWidth() == wheelAnchor.width;
        const double share =
            sameAnchor
                ? wheelAnchor.share
                : waveform::anchorShare(viewport.getViewPositionX() + offset, drawnZone.getWidth(),
                                        drawnZone.getMarkerPositions());
        drawnZone.zoom(wheel.deltaY);
        moveView(waveform::anchoredViewX(drawnZone.getWidth(), share, offset));
        // Stored after the move, so it holds the position really reached; the next wheel event
        // compares against exactly these values.
        wheelAnchor = {share, offset, viewport.getViewPositionX(), drawnZone.getWidth()};
    }
    else
    {
        const double step = viewport.getHorizontalScrollBar().getSingleStepSize();
        // A positive deltaX moves the view left: with a step of 16, a delta of 0.5 takes off 8
        // pixels.
        moveView(viewport.getViewPositionX() - juce::roundToInt(step * wheel.deltaX));
        // scrollBarMoved() treats this move as the display's own, so following has to be ended
        // here, or the next timer tick could page the view back to the cursor.
        if (drawnZone.isCursorVisible())
            drawnZone.setFollow(false);
    }
    drawnZone.updateStickyLabel(viewport.getViewPositionX());
}

void orvAudioThumbnail::paint(juce::Graphics& g)
{
    const int thickness = viewport.getScrollBarThickness();
    const float width = (float)getWidth();
    const float height = (float)getHeight();

    g.fillAll(juce::Colours::white);
    g.setColour(frameGrey);
    // The viewport sits 3 pixels down, so this line ends exactly where the scroll bar begins.
    g.fillRect(0, viewport.getHeight() - thickness, getWidth(), 3);
    g.drawRoundedRectangle(1.0f, 1.0f, width - 2.0f, height - 2.0f, 4.0f, 3.0f);
    g.fillRoundedRectangle(0.0f, height - (float)thickness - 3.0f, width, (float)thickness + 3.0f,
                           4.0f);
}

void orvAudioThumbnail::resized()
{
    const juce::ScopedValueSetter<bool> ownChange(changingView, true);
    // Read before setBounds(), which can itself shift the view.
    const int oldViewX = viewport.getViewPositionX();
    const int width = getWidth();

    viewport.setBounds(3, 3, juce::jmax(0, width - 6), juce::jmax(0, getHeight() - 6));
    zoomOutButton.setBounds(width - 51, 3, zoomButtonSize, zoomButtonSize);
    zoomInButton.setBounds(width - 27, 3, zoomButtonSize, zoomButtonSize);
    // Only the height follows the window; the waveform's width, and so its zoom, stays.
    drawnZone.setSize(drawnZone.getWidth(), viewport.getHeight());
    moveView(waveform::viewXAfterResize(oldViewX, lastWidth, width));
    drawnZone.updateStickyLabel(viewport.getViewPositionX());
    layoutTexts();
    lastWidth = width;
}

void orvAudioThumbnail::buttonClicked(juce::Button* button)
{
    const juce::ScopedValueSetter<bool> ownChange(changingView, true);
    const int half = viewport.getViewWidth() / 2;
    // Taken before zooming changes the width; the move below puts the same share back at the
    // centre.
    const double rel =
        waveform::relativeX(viewport.getViewPositionX() + half, drawnZone.getWidth());

    if (button == &zoomInButton)
        drawnZone.zoom(0.1f);
    else if (button == &zoomOutButton)
        drawnZone.zoom(-0.1f);
    else
        return;

    moveView(waveform::anchoredViewX(drawnZone.getWidth(), rel, half));
}

void orvAudioThumbnail::timerCallback()
{
    // Comes first because the paging below reads the cursor's new x.
    drawnZone.updateCursor();
    if (!drawnZone.isCursorVisible() || !drawnZone.isFollowing())
        return;

    const juce::ScopedValueSetter<bool> ownChange(changingView, true);
    const int viewX = viewport.getViewPositionX();
    const int next = waveform::followedViewX(drawnZone.getCursorX(), viewX, viewport.getWidth());
    if (next != viewX)
        moveView(next);
    drawnZone.updateStickyLabel(viewport.getViewPositionX());
}

void orvAudioThumbnail::addListener(Listener* l)
{
    // Null and repeated listeners are ignored, so each one hears a click once.
    if (l != nullptr && std::find(listeners.begin(), listeners.end(), l) == listeners.end())
        listeners.push_back(l);
}

void orvAudioThumbnail::removeListener(Listener* l)
{
    listeners.erase(std::remove(listeners.begin(), listeners.end(), l), listeners.end());
}

void orvAudioThumbnail::zoneClicked()
{
    // Iterating over a copy lets a listener add or remove listeners while being told; such changes
    // count from the next click.
    const auto toTell = listeners;
    for (auto it = toTell.rbegin(); it != toTell.rend(); ++it)
        (*it)->thumbnailClicked();
}

void orvAudioThumbnail::scrollBarMoved(juce::ScrollBar*, double newRangeStart)
{
    const int x = juce::roundToInt(newRangeStart);
    // A report can arrive after changingView has been reset, so the position is compared too:
    // after moveView() reached 400, a late report of 400 is the display's own, while a drag to 420
    // is the user's.
    const bool own = changingView || x == ownViewX;
    ownViewX = x;
    if (own)
        return;
    if (drawnZone.isCursorVisible())
        drawnZone.setFollow(false);
}
