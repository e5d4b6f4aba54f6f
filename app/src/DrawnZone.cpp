/*
 * Draws the waveform, lays the coloured zones over it and keeps the play cursor on top. A zone's
 * relative start and its graphics sit at the same index in two parallel lists, and pixel positions
 * are worked out from the starts and the current width, so a resize just lays everything out
 * again. Zones must be added in rising order, because each one ends where the next begins. The
 * setters for position, length and cursor visibility change fields alone; updateCursor() has to
 * follow before the screen shows them.
 */
#include "DrawnZone.h"

#include <algorithm>

namespace
{
// 128 source samples per thumbnail point keep the waveform of a long file
// small while still showing single beats at the largest zoom.
constexpr int samplesPerThumbnailPoint = 128;
constexpr float lineWidth = 1.5f;
constexpr int labelHeight = 24;
constexpr int labelIndent = 3;
constexpr float zoneOpacity = 0.8f;

// Three corners determine a parallelogram, so comparing them is enough to leave an unmoved shape
// alone.
void setRectangleIfChanged(juce::DrawableRectangle& shape, juce::Rectangle<float> area)
{
    const juce::Parallelogram<float> wanted(area);
    const auto current = shape.getRectangle();
    if (current.topLeft != wanted.topLeft || current.topRight != wanted.topRight ||
        current.bottomLeft != wanted.bottomLeft)
        shape.setRectangle(wanted);
}

// Labels get no negative width from zones that end before they start.
juce::Rectangle<int> labelBounds(int x, int width)
{
    return {x, 0, juce::jmax(0, width), labelHeight};
}
} // namespace

// The thumbnail keeps a reference to thumbnailCache, so the cache has to stay declared before it
// in the class: built first, destroyed last.
DrawnZone::DrawnZone(juce::AudioFormatManager& formatManager)
    : thumbnail(samplesPerThumbnailPoint, formatManager, thumbnailCache)
{
    thumbnail.addChangeListener(this);
    cursor.setFill(juce::Colour(0xffff0000));
    addAndMakeVisible(cursor);
}

DrawnZone::~DrawnZone()
{
    thumbnail.removeChangeListener(this);
}

std::vector<float> DrawnZone::getMarkerPositions() const
{
    std::vector<float> positions;
    positions.reserve(markers.size());
    for (const auto& marker : markers)
        positions.push_back(marker.relPos);
    return positions;
}

float DrawnZone::zoneStartX(int i) const
{
    return (float)getWidth() * markers[(size_t)i].relPos;
}

// The last zone has no successor and runs to the right edge. At width 1000 with starts 0, 0.25 and
// 0.6, zone 0 ends at 250 and zone 2 at 1000.
float DrawnZone::zoneEndX(int i) const
{
    return i + 1 < (int)markers.size() ? zoneStartX(i + 1) : (float)getWidth();
}

void DrawnZone::addZone(float relPos, juce::Colour zoneColour, const juce::String& labelText,
                        juce::Colour lineColour)
{
    const float width = (float)getWidth();
    const float height = (float)getHeight();
    const bool first = markers.empty();

    markers.push_back({relPos, zoneColour, labelText});
    const float x = width * relPos;

    float previousWidth = 0.0f;
    if (!first)
    {
        // The new marker is already in the list, so the one before it is at size() - 2, while
        // zones still ends with the previous zone's graphics.
        const float prevX = width * markers[markers.size() - 2].relPos;
        previousWidth = x - prevX;
        auto& previous = *zones.getLast();
        // Until now the previous zone reached the right edge; it is cut where the new one starts.
        // At width 800, adding 0.25 after 0 shrinks the first zone to 200 pixels and gives the new
        // one the other 600.
        previous.fill.setRectangle(
            juce::Parallelogram<float>({prevX, 0.0f, previousWidth, height}));
        previous.label.setBounds(
            labelBounds(juce::roundToInt(prevX) + labelIndent, juce::roundToInt(previousWidth)));
    }

    auto* zone = zones.add(new ZoneGraphics());
    zone->fill.setRectangle(juce::Parallelogram<float>({x, 0.0f, width - x, height}));
    zone->fill.setFill(zoneColour);
    // This is the component's opacity, which multiplies with the colour's own alpha: a colour with
    // alpha 0x66 (0.4) shows at 0.32.
    zone->fill.setAlpha(zoneOpacity);
    addAndMakeVisible(zone->fill);

    zone->line.setRectangle(juce::Parallelogram<float>({x, 0.0f, lineWidth, height}));
    zone->line.setFill(lineColour);
    addAndMakeVisible(zone->line);

    zone->label.setText(labelText, juce::dontSendNotification);
    zone->label.setTooltip(labelText);
    zone->label.setBounds(
        labelBounds(juce::roundToInt(x) + labelIndent, juce::roundToInt(width - x)));
    addAndMakeVisible(zone->label);

    // The width of the zone before decides here; layoutZones() later judges each zone by its own
    // width.
    if (!first)
    {
        if (!waveform::lineShownOnAdd(previousWidth))
            zone->line.setVisible(false);
        if (!waveform::fillShownOnAdd(previousWidth))
            zone->fill.setVisible(false);
    }

    // The cursor was added in the constructor, so the new children lie above it until it is
    // raised.
    cursor.toFront(false);
}

void DrawnZone::layoutZones()
{
    const float height = (float)getHeight();
    for (int i = 0; i < zones.size(); ++i)
    {
        auto& zone = *zones[i];
        const float x = zoneStartX(i);
        const float w = zoneEndX(i) - x;

        setRectangleIfChanged(zone.fill, {x, 0.0f, w, height});
        setRectangleIfChanged(zone.line, {x, 0.0f, lineWidth, height});
        // This puts a label moved by updateStickyLabel() back at its zone's start, so that call
        // has to come after a layout.
        zone.label.setBounds(labelBounds(juce::roundToInt(x) + labelIndent, juce::roundToInt(w)));
        zone.line.setVisible(waveform::lineShownInLayout(w));
        zone.fill.setVisible(waveform::fillShownInLayout(w));
    }
}

void DrawnZone::updateStickyLabel(int viewX)
{
    std::vector<float> starts;
    starts.reserve(markers.size());
    for (int i = 0; i < (int)markers.size(); ++i)
        starts.push_back(zoneStartX(i));

    const int i = waveform::zoneAtViewEdge(starts, (float)viewX);
    if (i < 0 || i >= zones.size())
        return;

    // One indent is kept on both sides. With the view at 420 and the zone ending at 500, the label
    // is 80 - 6 = 74 wide and runs from 423 to 497.
    const int width = juce::roundToInt(zoneEndX(i) - (float)viewX) - 2 * labelIndent;
    zones[i]->label.setBounds(labelBounds(viewX + labelIndent, width));
}

float DrawnZone::getCursorX() const
{
    return waveform::cursorX(position, length, getWidth());
}

void DrawnZone::updateCursor()
{
    if (!cursorVisible)
    {
        cursor.setVisible(false);
        return;
    }
    cursor.setVisible(true);
    setRectangleIfChanged(cursor, {getCursorX(), 0.0f, lineWidth, (float)getHeight()});
}

void DrawnZone::setCursorVisible(bool shouldBeVisible)
{
    // Playback that starts with the cursor hidden starts with the view following.
    if (shouldBeVisible && !cursorVisible)
        follow = true;
    cursorVisible = shouldBeVisible;
}

void DrawnZone::zoom(float delta)
{
    zoomFactor = waveform::zoomedBy(zoomFactor, delta);

    int visibleWidth = 0;
    if (auto* parent = getParentComponent())
        visibleWidth = parent->getWidth();
    else if (auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        visibleWidth = display->totalArea.getWidth();

    // A changed size calls resized(), which lays out the zones but not the cursor; hence the
    // separate updateCursor().
    setSize(waveform::zoomedWidth(visibleWidth, zoomFactor), getHeight());
    updateCursor();

    // Zooming during playback is looking around: the view stops chasing the cursor.
    if (cursorVisible)
        follow = false;
}

void DrawnZone::addListener(Listener* l)
{
    if (l != nullptr && std::find(listeners.begin(), listeners.end(), l) == listeners.end())
        listeners.push_back(l);
}

void DrawnZone::removeListener(Listener* l)
{
    listeners.erase(std::remove(listeners.begin(), listeners.end(), l), listeners.end());
}

// Both lists are emptied together because they share their indices; the deleted components leave
// this parent by themselves.
void DrawnZone::removeAllZones()
{
    zones.clear();
    markers.clear();
}

void DrawnZone::setSource(juce::InputSource* source)
{
    thumbnail.setSource(source);
    zoomFactor = 1.0f;
    follow = true;
    length = 0.0;
}

void DrawnZone::setFile(const juce::File& file)
{
    if (!file.isDirectory())
        thumbnail.setSource(new juce::FileInputSource(file));
}

void DrawnZone::mouseDown(const juce::MouseEvent& e)
{
    clickedTime = waveform::clickedTime(e.getPosition().x, getWidth(), length);
    follow = true;
    // A copy, so a listener may remove itself while it is being told.
    const auto toTell = listeners;
    for (auto it = toTell.rbegin(); it != toTell.rend(); ++it)
        (*it)->zoneClicked();
}

void DrawnZone::paint(juce::Graphics& g)
{
    const double total = thumbnail.getTotalLength();
    // Written as a negation so that a length that is not a number is turned away too.
    if (!(total > 0.0))
        return;

    const auto* parent = getParentComponent();
    const int parentHeight = parent != nullptr ? parent->getHeight() : getHeight();
    // The waveform starts just below the 24-pixel label row and stops 8 pixels above the parent's
    // bottom: a parent 200 high gives 167 pixels, from 25 to 192.
    thumbnail.drawChannels(g, {0, 25, getWidth(), juce::jmax(0, parentHeight - 33)}, 0.0, total,
                           1.0f);
}

void DrawnZone::resized()
{
    layoutZones();
}

void DrawnZone::changeListenerCallback(juce::ChangeBroadcaster* source)
{
    if (source == &thumbnail)
        repaint();
}
