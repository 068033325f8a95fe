#!/usr/bin/env python3
"""Writes velmtool.ico (icon 128): a disc with a download arrow, 32x32 and 16x16, 16 colours.

Run from anywhere: python3 resources/make_icon.py. The .ico is committed; run this only to
change the picture.
"""
import math
import os
import struct

# The standard 16-colour palette, as (red, green, blue).
PALETTE = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0),
    (0, 0, 128), (128, 0, 128), (0, 128, 128), (192, 192, 192),
    (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0),
    (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255),
]
DARK_GREEN, DARK_GREY, SILVER, LIME, AQUA, WHITE = 2, 8, 7, 10, 14, 15
TRANSPARENT = None


def in_arrow(x, y):
    """The download arrow, in 32-pixel units: a shaft and a head pointing down."""
    if 21 <= x <= 26 and 13 <= y <= 21:
        return True
    half = (29 - y) * 0.9
    return 21 <= y <= 29 and abs(x - 23.5) <= half


def pixel(size, x, y):
    scale = 32.0 / size
    # Sample the pixel's centre in 32-pixel units so both sizes show the same picture.
    u, v = (x + 0.5) * scale, (y + 0.5) * scale
    if in_arrow(u - 0.5, v - 0.5):
        edge = not all(in_arrow(u - 0.5 + dx * scale, v - 0.5 + dy * scale)
                       for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)))
        return DARK_GREEN if edge else LIME
    dist = math.hypot(u - 16, v - 16)
    if dist > 15.5 or dist < 3:
        return TRANSPARENT
    if dist > 15.5 - scale or dist < 3 + scale:
        return DARK_GREY
    if dist < 6.5:
        return WHITE
    angle = math.degrees(math.atan2(v - 16, u - 16)) % 360
    if 200 <= angle <= 245:
        return AQUA
    if 290 <= angle <= 320:
        return WHITE
    return SILVER


def image(size):
    """One icon image: BITMAPINFOHEADER, palette, 4-bit colour rows, 1-bit mask rows, bottom-up."""
    colour_row = (size * 4 + 31) // 32 * 4
    mask_row = (size + 31) // 32 * 4
    colours, mask = bytearray(), bytearray()
    for y in reversed(range(size)):
        row = [pixel(size, x, y) for x in range(size)]
        packed = bytearray(colour_row)
        bits = bytearray(mask_row)
        for x, index in enumerate(row):
            if index is TRANSPARENT:
                bits[x // 8] |= 0x80 >> (x % 8)
                index = 0
            packed[x // 2] |= index << (4 if x % 2 == 0 else 0)
        colours += packed
        mask += bits
    header = struct.pack('<IiiHHIIiiII', 40, size, size * 2, 1, 4, 0, len(colours) + len(mask),
                         0, 0, 16, 0)
    palette = b''.join(struct.pack('BBBB', b, g, r, 0) for r, g, b in PALETTE)
    return header + palette + bytes(colours) + bytes(mask)


def main():
    images = [image(32), image(16)]
    out = struct.pack('<HHH', 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, data in zip((32, 16), images):
        out += struct.pack('<BBBBHHII', size, size, 16, 0, 1, 4, len(data), offset)
        offset += len(data)
    out += b''.join(images)
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'velmtool.ico')
    with open(path, 'wb') as f:
        f.write(out)


if __name__ == '__main__':
    main()
