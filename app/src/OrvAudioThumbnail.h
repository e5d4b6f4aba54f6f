#pragma once

#include "DrawnZone.h"
#include "WrappingLabel.h"

#include <vector>

/* A viewport that never scrolls by itself, not even through its scroll bar's
   own wheel handling: orvAudioThumbnail decides what the wheel does. */
class MyViewport : public juce::Viewport
{
public:
    MyViewport();

    /** Ignored; the owning display handles the wheel. */
    void mouseWheelMove(const juce::MouseEvent&, const juce::MouseWheelDetails&) override {}

protected:
    juce::ScrollBar* createScrollBarComponent(bool isVertical) override;
};

/* The waveform display of the main panel.

   Shows the loaded file as a zoomable, horizontally scrolling waveform with
   one coloured zone per section cue and a red play cursor the view pages
   along with. The "+" and "-" buttons and the vertical wheel zoom, the
   horizontal wheel and the scroll bar scroll. A click on the waveform is
   reported to the listeners, which read the time with getClickedTime().

   @code
   orvAudioThumbnail display (formatManager);
   display.loadFile (file, info.lengthInSamples, info.sampleRate, 1.0f);
   display.addZoneAtTime (cue.time, zoneColourForLabel (x), {}, juce::Colour (0xff0000b6));
   @endcode
*/
class orvAudioThumbnail : public juce::Component,
                          public juce::Button::Listener,
                          public juce::Timer,
                          public DrawnZone::Listener,
                          public juce::ScrollBar::Listener
{
public:
    /** Receives clicks on the waveform. */
    class Listener
    {
    public:
        /** A click landed on the waveform; read the time with getClickedTime(). */
        virtual void thumbnailClicked() = 0;

    protected:
        ~Listener() = default;
    };

    /** Builds an empty display that reads files through the given formats. */
    explicit orvAudioThumbnail(juce::AudioFormatManager& formatManager);
    ~orvAudioThumbnail() override;

    /** The text shown while no file is loaded. */
    static constexpr const char* hintText = "Press load to open a file, or drag a file here.";

    /** Back to the empty display: no file, no zones, zoom 1, the view at the start,
        the hint shown (never a message of an earlier file). */
    void clear();
    /** Shows the file's waveform, numSamples long at sampleRate, from its start,
        and zooms by the argument. */
    void loadFile(const juce::File& file, juce::int64 numSamples, double sampleRate,
                  float zoomArgument);
    /** Adds a zone starting at the given time (at the start when no file is loaded). */
    void addZoneAtTime(double seconds, juce::Colour zoneColour, const juce::String& labelText,
                       juce::Colour lineColour);
    /** Adds a zone starting at the beginning of the file. */
    void addFirstZone(juce::Colour zoneColour, const juce::String& labelText,
                      juce::Colour lineColour);
    /** Shows a centred black message over the waveform, wrapped and in a font small
        enough for the whole text to fit. */
    void showMessage(const juce::String& text);
    /** Shows a notice along the top of the waveform that, unlike a message, leaves
        it usable (clicks go through). It wraps onto as many lines as its text
        needs; clear() and loadFile() remove it. */
    void showNotice(const juce::String& text);
    /** The notice shown, or an empty string. */
    juce::String getNotice() const
    {
        return noticeLabel.isVisible() ? noticeLabel.getText() : juce::String();
    }

    /** Play position in seconds, shown by the cursor at the next timer tick. */
    void setPosition(double seconds) { drawnZone.setPosition(seconds); }
    void setCursorVisible(bool shouldBeVisible) { drawnZone.setCursorVisible(shouldBeVisible); }
    bool isCursorVisible() const { return drawnZone.isCursorVisible(); }
    void setFollow(bool shouldFollow) { drawnZone.setFollow(shouldFollow); }
    bool isFollowing() const { return drawnZone.isFollowing(); }

    /** Seconds of the last click. Negative (waveform::noClickedTime) when the click
        has no section to jump into: no file is loaded, or a message covers the
        waveform (the hint, or the notice of an analysis without usable cues).
        Listeners ignore such clicks. */
    double getClickedTime() const;

    juce::int64 getNumSamples() const { return numSamples; }
    double getLengthSeconds() const { return lengthSeconds; }
    bool isMessageShown() const { return hintLabel.isVisible(); }
    juce::String getMessage() const { return hintLabel.getText(); }
    /** The message and the notice, for inspection of their layout. */
    const WrappingLabel& getMessageLabel() const { return hintLabel; }
    const WrappingLabel& getNoticeLabel() const { return noticeLabel; }

    /** The parts, for the panel's layout and for inspection. */
    DrawnZone& getDrawnZone() { return drawnZone; }
    juce::Viewport& getViewport() { return viewport; }
    juce::Button& getZoomInButton() { return zoomInButton; }
    juce::Button& getZoomOutButton() { return zoomOutButton; }

    /** Adds a listener; the last one added hears first. */
    void addListener(Listener* l);
    void removeListener(Listener* l);

    void mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void paint(juce::Graphics& g) override;
    void resized() override;
    /** "+" zooms in, "-" out, keeping the centre of the view in place. */
    void buttonClicked(juce::Button* button) override;
    /** Moves the cursor and, while following, pages the view along with it. */
    void timerCallback() override;
    void zoneClicked() override;
    /** A move the user made (not one this display made) stops following a shown cursor. */
    void scrollBarMoved(juce::ScrollBar* bar, double newRangeStart) override;

private:
    void moveView(int x);
    void layoutTexts();
    void rememberViewX() { ownViewX = viewport.getViewPositionX(); }

    DrawnZone drawnZone;
    juce::TextButton zoomInButton{"+"};
    juce::TextButton zoomOutButton{"-"};
    WrappingLabel hintLabel{24.0f, 12.0f, hintText};
    WrappingLabel noticeLabel{14.0f, 10.0f};
    juce::int64 numSamples = 0;
    double lengthSeconds = 0.0;
    juce::TooltipWindow tooltipWindow;
    MyViewport viewport;
    // A plain list: juce::ListenerList trips GCC 12's -Wdangling-pointer.
    std::vector<Listener*> listeners;

    // The scroll bar reports every change of the view, also those this
    // display makes itself (at once while it changes the view, or later
    // from the message loop); these tell them apart from the user's.
    bool changingView = false;
    int ownViewX = 0;
    int lastWidth = 0;

    // The waveform point a run of wheel zooms keeps under the mouse. Taken again
    // from the view only when the mouse or the view moved in between: each zoom
    // rounds the view to whole pixels, and a share read back from the rounded
    // view would let those errors grow with the zoom.
    struct WheelAnchor
    {
        double share = 0.0;   // of the waveform's width
        double offset = -1.0; // mouse x in the viewport
        int viewX = -1;       // view x the last zoom left
        int width = -1;       // waveform width the last zoom left
    } wheelAnchor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(orvAudioThumbnail)
};
