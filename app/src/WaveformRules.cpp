/*
 * Turns zoom, scroll, click and cursor values into pixel positions or seconds and back, keeping no
 * state between calls. A zoom step runs through zoomedBy() for the factor, zoomedWidth() for the
 * new width, anchorShare() for the point to hold still and anchoredViewX() for the scroll
 * position. The remaining functions stand alone, and where there is no width or length they return
 * a fixed fallback instead of dividing.
 */
#include "WaveformRules.h"

#include <cmath>

namespace waveform
{

float zoomedBy(float zoom, float delta)
{
    const float next = zoom + zoom * delta;
    // NaN fails both range checks below and would be returned as the zoom, so it is caught first.
    if (!std::isfinite(next))
        return zoom;
    if (next < minZoom)
        return minZoom;
    if (next >= maxZoom)
        return maxZoom;
    return next;
}

int zoomedWidth(int visibleWidth, float zoom)
{
    return (int)std::lround((double)visibleWidth * (double)zoom);
}

double relativeX(double x, double width)
{
    return width > 0.0 ? x / width : 0.0;
}

double anchorShare(double x, int width, const std::vector<float>& lines)
{
    double share = relativeX(x, width);
    double nearest = lineGrabDistance;
    for (const float line : lines)
    {
        const double distance = std::abs((double)line * (double)width - x);
        // With <=, a line exactly 2 pixels away still counts, and of two equally near lines the
        // later one wins.
        if (distance <= nearest)
        {
            nearest = distance;
            share = (double)line;
        }
    }
    return share;
}

int anchoredViewX(int newWidth, double rel, double offset)
{
    return (int)std::lround((double)newWidth * rel - offset);
}

int viewXAfterResize(int oldViewX, int oldWidth, int newWidth)
{
    if (oldWidth <= 0)
        return oldViewX;
    return (int)std::floor((double)oldViewX / (double)oldWidth * (double)newWidth + 0.5);
}

double clickedTime(int x, int width, double length)
{
    // Written as a negation so that a NaN length is refused as well.
    if (width <= 0 || !(length > 0.0))
        return noClickedTime;
    return (double)x / (double)width * length;
}

float cursorX(double position, double length, int width)
{
    if (!(length > 0.0))
        return 0.0f;
    return (float)(position / length * (double)width);
}

float relativePosition(double seconds, double length)
{
    if (!(length > 0.0))
        return 0.0f;
    const double rel = seconds / length;
    // A cue cannot lie outside the file; one that claims to would give a
    // zone of negative width.
    if (!(rel > 0.0))
        return 0.0f;
    return rel < 1.0 ? (float)rel : 1.0f;
}

// Lines and fills of narrow zones are hidden so that cues a few pixels
// apart do not merge into a dark smear; the label always stays.
bool lineShownOnAdd(float width)
{
    return width > 8.0f;
}

bool fillShownOnAdd(float width)
{
    // A zone of exactly 3 pixels keeps its fill here but loses it in fillShownInLayout().
    return width >= 3.0f;
}

bool lineShownInLayout(float width)
{
    return width > 10.0f;
}

bool fillShownInLayout(float width)
{
    return width > 3.0f;
}

int followedViewX(float cursor, int viewX, int viewWidth)
{
    if (cursor > (float)(viewX + viewWidth) || cursor < (float)viewX)
        return (int)std::floor(cursor);
    return viewX;
}

int zoneAtViewEdge(const std::vector<float>& zoneStarts, float viewX)
{
    int found = -1;
    const int n = (int)zoneStarts.size();
    for (int i = 0; i < n; ++i)
    {
        const bool startsBefore = zoneStarts[(size_t)i] <= viewX;
        const bool endsAfter = i + 1 == n || viewX <= zoneStarts[(size_t)i + 1];
        // No break: on a shared boundary both zones match, and the later index must overwrite the
        // earlier.
        if (startsBefore && endsAfter)
            found = i;
    }
    return found;
}

} // namespace waveform
