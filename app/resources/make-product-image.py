#!/usr/bin/python3
"""Draws the product image of the main window: 136 x 136 pixels, RGBA.

The panel paints only the alpha channel (as a black silhouette), so the shape
is all that matters: a ring around four bars of a level meter, the beat
count of one bar. Run from this folder to rewrite product.png.
"""
from PIL import Image, ImageDraw

SIZE = 136
SCALE = 4  # drawn large, then scaled down for smooth edges

big = SIZE * SCALE
image = Image.new("RGBA", (big, big), (0, 0, 0, 0))
draw = ImageDraw.Draw(image)

ink = (40, 40, 40, 255)
margin = 6 * SCALE
ring = 10 * SCALE
draw.ellipse((margin, margin, big - margin, big - margin), fill=ink)
draw.ellipse((margin + ring, margin + ring, big - margin - ring, big - margin - ring),
             fill=(0, 0, 0, 0))

# Four bars standing on a common base line, the first (the downbeat) tallest.
bar_width = 14 * SCALE
gap = 8 * SCALE
heights = [70, 40, 52, 40]
left = (big - (4 * bar_width + 3 * gap)) // 2
base = 100 * SCALE
for i, h in enumerate(heights):
    x = left + i * (bar_width + gap)
    draw.rounded_rectangle((x, base - h * SCALE, x + bar_width, base), radius=3 * SCALE,
                           fill=ink)

image.resize((SIZE, SIZE), Image.LANCZOS).save("product.png", optimize=True)
