#pragma once

#include "WaveformRules.h"

#include <juce_audio_utils/juce_audio_utils.h>

#include <vector>

/* The wide component behind the waveform display's viewport: the waveform
   itself, one coloured zone per section cue and the red play cursor.

   Its width is the zoom times the visible width; the viewport scrolls over
   it. Each zone is a fill, a thin line at its start and a label, laid out
   again whenever the width changes. A click records the clicked time and
   tells the listeners, which read it back with getClickedTime().

   @code
   DrawnZone zone (formatManager);
   zone.setFile (file);
   zone.setLength (60.0);
   zone.addZone (0.0f, juce::Colour (0x660033cc), {}, juce::Colour (0xff0000b6));
   @endcode
*/
class DrawnZone : public juce::Component,
                  public juce::ChangeListener,
                  public juce::ChangeBroadcaster
{
public:
    /** Receives clicks on the waveform. */
    class Listener
    {
    public:
        /** A click landed on the waveform; the time is in getClickedTime(). */
        virtual void zoneClicked() = 0;

    protected:
        ~Listener() = default;
    };

    /** Builds an empty display whose thumbnail reads files through the given formats. */
    explicit DrawnZone(juce::AudioFormatManager& formatManager);
    ~DrawnZone() override;

    /** Appends a zone from relPos (0 .. 1 of the file) to the end of the file. */
    void addZone(float relPos, juce::Colour zoneColour, const juce::String& labelText,
                 juce::Colour lineColour);
    /** Places every zone's fill, line and label for the current size. */
    void layoutZones();
    /** Shows or hides the cursor at the current position. */
    void updateCursor();
    /** Changes the zoom by zoom * delta (within 1 .. 100) and resizes to it. */
    void zoom(float delta);
    /** Removes every zone with its components. */
    void removeAllZones();

    /** Number of zones. */
    int getNumMarkers() const { return (int)markers.size(); }
    /** Relative start (0 .. 1) of zone i. */
    float getMarkerPosition(int i) const { return markers.at((size_t)i).relPos; }
    /** Relative starts (0 .. 1) of all zones, in order. */
    std::vector<float> getMarkerPositions() const;
    /** Time of the last click in seconds; waveform::noClickedTime when it hit no waveform. */
    double getClickedTime() const { return clickedTime; }
    /** Length of the shown file in seconds. */
    void setLength(double seconds) { length = seconds; }
    double getLength() const { return length; }
    /** Length in seconds of the waveform drawn, as its source says; 0 without one. */
    double getWaveformLength() const { return thumbnail.getTotalLength(); }
    /** Play position in seconds; the cursor moves at the next updateCursor(). */
    void setPosition(double seconds) { position = seconds; }
    /** Shows or hides the cursor; showing a hidden cursor switches following on. */
    void setCursorVisible(bool shouldBeVisible);
    bool isCursorVisible() const { return cursorVisible; }
    /** Whether the view pages along with the cursor. */
    void setFollow(bool shouldFollow) { follow = shouldFollow; }
    bool isFollowing() const { return follow; }
    /** x of the play cursor in pixels. */
    float getCursorX() const;
    float getZoom() const { return zoomFactor; }
    /** Sets the zoom value without resizing (the owner sizes the component). */
    void setZoomValue(float newZoom) { zoomFactor = newZoom; }

    /** Hands the thumbnail a source (null for none); zoom 1, following on, length 0. */
    void setSource(juce::InputSource* source);
    /** Hands the thumbnail the file, unless the path names a folder. */
    void setFile(const juce::File& file);

    /** The zone's fill, line and label, for inspection. */
    const juce::DrawableRectangle& getZoneFill(int i) const { return zones[i]->fill; }
    const juce::DrawableRectangle& getZoneLine(int i) const { return zones[i]->line; }
    const juce::Label& getZoneLabel(int i) const { return zones[i]->label; }
    const juce::DrawableRectangle& getCursor() const { return cursor; }

    /** Adds a listener; the last one added hears first. */
    void addListener(Listener* l);
    void removeListener(Listener* l);

    /** Moves the label of the zone under the view's left edge to that edge. */
    void updateStickyLabel(int viewX);

    void mouseDown(const juce::MouseEvent& e) override;
    void paint(juce::Graphics& g) override;
    void resized() override;
    void changeListenerCallback(juce::ChangeBroadcaster* source) override;

private:
    struct Marker
    {
        float relPos;
        juce::Colour zoneColour;
        juce::String labelText;
    };

    struct ZoneGraphics
    {
        juce::DrawableRectangle line;
        juce::DrawableRectangle fill;
        juce::Label label;
    };

    float zoneStartX(int i) const;
    float zoneEndX(int i) const;

    juce::AudioThumbnailCache thumbnailCache{5};
    juce::AudioThumbnail thumbnail;
    std::vector<Marker> markers;
    juce::OwnedArray<ZoneGraphics> zones;
    juce::DrawableRectangle cursor;
    float zoomFactor = 1.0f;
    bool follow = true;
    bool cursorVisible = false;
    double position = 0.0;
    double length = 0.0;
    double clickedTime = waveform::noClickedTime;
    // A plain list: juce::ListenerList trips GCC 12's -Wdangling-pointer.
    std::vector<Listener*> listeners;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(DrawnZone)
};
