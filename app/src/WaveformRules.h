#pragma once

#include <vector>

/* The arithmetic of the waveform display, apart from its components.

   Zoom, scrolling, clicks, zone visibility and the cursor all come down to a
   few formulas over pixel widths and seconds. They live here as plain
   functions so every edge (no file loaded, a zero width, a zone a few pixels
   wide) can be checked without a window. Every division by a width or a
   length is guarded: before a file is loaded both are 0.
*/
namespace waveform
{

/** Smallest and largest zoom; zoom 1 shows the whole file in the visible area. */
constexpr float minZoom = 1.0f;
constexpr float maxZoom = 100.0f;

/** Time reported for a click that lies on no waveform (no file loaded, or nothing to click). */
constexpr double noClickedTime = -1.0;

/** zoom + zoom * delta, kept within [minZoom, maxZoom]; an unusable delta leaves the zoom. */
float zoomedBy(float zoom, float delta);

/** Width of the waveform for a visible width and a zoom: round(visible * zoom). */
int zoomedWidth(int visibleWidth, float zoom);

/** x / width, or 0 when there is no width. */
double relativeX(double x, double width);

/** Pixels within which a zone line counts as being under the mouse. */
constexpr double lineGrabDistance = 2.0;

/** The share of the width a zoom about pixel x keeps in place: that of a zone
    line (relative starts in `lines`) within lineGrabDistance of x, the nearest
    one, else x / width. A pixel is wide: at the largest zoom one pixel of the
    whole file spans a hundred, so a line the mouse points at would otherwise
    drift by up to half of that. */
double anchorShare(double x, int width, const std::vector<float>& lines);

/** View x that puts the point at `rel` of the new width at `offset` pixels from the view's edge. */
int anchoredViewX(int newWidth, double rel, double offset);

/** View x after the panel changed width, so the same part stays at the left edge. */
int viewXAfterResize(int oldViewX, int oldWidth, int newWidth);

/** Seconds at pixel x of a waveform `width` pixels wide showing `length` seconds;
    noClickedTime when width or length is 0. */
double clickedTime(int x, int width, double length);

/** x of the play cursor; 0 when the length is 0. */
float cursorX(double position, double length, int width);

/** Relative position (0 .. 1) of a time in a file of `length` seconds; 0 when the length is 0. */
float relativePosition(double seconds, double length);

/** Whether a zone just added, `width` pixels from the previous one, shows its line. */
bool lineShownOnAdd(float width);

/** Whether a zone just added, `width` pixels from the previous one, shows its fill. */
bool fillShownOnAdd(float width);

/** Whether a zone `width` pixels wide shows its line after a layout. */
bool lineShownInLayout(float width);

/** Whether a zone `width` pixels wide shows its fill after a layout. */
bool fillShownInLayout(float width);

/** The view x that keeps the cursor in sight: unchanged while the cursor lies
    within [viewX, viewX + viewWidth], else the cursor's x (a new page). */
int followedViewX(float cursor, int viewX, int viewWidth);

/** Index of the zone under the view's left edge (zone starts ascending), or -1 when
    the edge lies left of the first one. At a shared boundary the later zone wins. */
int zoneAtViewEdge(const std::vector<float>& zoneStarts, float viewX);

} // namespace waveform
