#!/usr/bin/env python3
"""Draws the program's icon, a small stopwatch, into ZUBW.ico at every size Windows asks for
from 100 to 400 % scaling: 16, 20, 24, 32, 40, 48 and 64 pixels.

The .ico is written here rather than by Pillow: its writer stores PNG frames, which Windows
before Vista cannot draw, or bitmaps without the AND mask that a display without alpha uses.
Every frame is a 32-bit bitmap with its mask, which Windows 2000 and XP draw. There is no
256-pixel frame: as a PNG, Windows before Vista cannot draw it and older icon readers fail on
it; as a bitmap it would add 270 KB for Explorer's largest view alone.
"""
import math
import struct
import sys

SIZES = (16, 20, 24, 32, 40, 48, 64)


def stopwatch(size):
    """RGBA rows, top row first: a round face with a crown and one hand at ten past."""
    s = size / 32.0
    cx, cy, r = 16 * s, 18 * s, 12.5 * s
    pixels = []
    for y in range(size):
        row = []
        for x in range(size):
            px, py = x + 0.5, y + 0.5
            d = math.hypot(px - cx, py - cy)
            colour = (0, 0, 0, 0)
            if abs(px - cx) <= 2 * s and 1.5 * s <= py <= 5 * s:  # crown
                colour = (64, 64, 64, 255)
            if d <= r:
                colour = (40, 40, 40, 255) if d > r - 2.2 * s else (250, 250, 245, 255)
                # the hand, from the centre up and to the right
                hx, hy = px - cx, py - cy
                along = hx * 0.5 + hy * -0.866
                across = abs(hx * 0.866 + hy * 0.5)
                if 0 <= along <= r - 3.5 * s and across <= 1.1 * s:
                    colour = (200, 30, 30, 255)
                if d <= 1.6 * s:
                    colour = (40, 40, 40, 255)
            row.append(colour)
        pixels.append(row)
    return pixels


def dib(size):
    """One icon image: a BITMAPINFOHEADER, BGRA rows bottom-up, then the AND mask."""
    rows = stopwatch(size)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    colour = b"".join(bytes((b, g, r, a)) for row in reversed(rows) for (r, g, b, a) in row)
    mask_stride = ((size + 31) // 32) * 4
    mask = b""
    for row in reversed(rows):
        line = bytearray(mask_stride)
        for x, (_, _, _, a) in enumerate(row):
            if a == 0:
                line[x // 8] |= 0x80 >> (x % 8)
        mask += bytes(line)
    return header + colour + mask


def main(path):
    images = [dib(size) for size in SIZES]
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, image in zip(SIZES, images):
        out += struct.pack("<BBBBHHII", size, size, 0, 0, 1, 32, len(image), offset)
        offset += len(image)
    with open(path, "wb") as f:
        f.write(out + b"".join(images))


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "ZUBW.ico")
