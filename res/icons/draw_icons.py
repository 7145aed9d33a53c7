#!/usr/bin/env python3
"""Draws the program's icons (scissors, hand pointing left, hand pointing right) as 16-colour
pixel art and writes them as XPM text into res/Icons.cpp.

Usage: draw_icons.py OUTPUT.cpp [PREVIEW_FOLDER]
       draw_icons.py --hicolor FOLDER
With a preview folder, each image is also written there as an enlarged PNG for a look. With
--hicolor, the program's icon (the scissors) is drawn at each size the desktop asks for and
written as FOLDER/SIZExSIZE/apps/kelto.png, with a transparent background."""

import math
import os
import struct
import sys
import zlib

# The 16 colours of the classic palette; '.' is transparent.
PALETTE = {
    '.': None,
    'k': (0x00, 0x00, 0x00), 'r': (0x80, 0x00, 0x00), 'g': (0x00, 0x80, 0x00),
    'o': (0x80, 0x80, 0x00), 'n': (0x00, 0x00, 0x80), 'p': (0x80, 0x00, 0x80),
    't': (0x00, 0x80, 0x80), 's': (0xC0, 0xC0, 0xC0), 'd': (0x80, 0x80, 0x80),
    'R': (0xFF, 0x00, 0x00), 'G': (0x00, 0xFF, 0x00), 'Y': (0xFF, 0xFF, 0x00),
    'B': (0x00, 0x00, 0xFF), 'M': (0xFF, 0x00, 0xFF), 'C': (0x00, 0xFF, 0xFF),
    'w': (0xFF, 0xFF, 0xFF),
}


class Canvas:
    def __init__(self, size):
        self.size = size
        self.pixels = [['.'] * size for _ in range(size)]

    def mask(self, inside, scale):
        """Pixels whose centre area is mostly inside the shape (4x4 samples per pixel)."""
        result = set()
        for y in range(self.size):
            for x in range(self.size):
                hits = 0
                for sy in range(4):
                    for sx in range(4):
                        px = (x + (sx + 0.5) / 4) / scale
                        py = (y + (sy + 0.5) / 4) / scale
                        if inside(px, py):
                            hits += 1
                if hits >= 8:
                    result.add((x, y))
        return result

    def shape(self, inside, scale, fill, outline=None):
        """Fills a shape and draws a one-pixel outline just outside it."""
        filled = self.mask(inside, scale)
        if outline:
            for (x, y) in filled:
                for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)):
                    nx, ny = x + dx, y + dy
                    if 0 <= nx < self.size and 0 <= ny < self.size and (nx, ny) not in filled:
                        self.pixels[ny][nx] = outline
        for (x, y) in filled:
            self.pixels[y][x] = fill
        return filled

    def plot(self, points, colour):
        for (x, y) in points:
            if 0 <= x < self.size and 0 <= y < self.size:
                self.pixels[y][x] = colour


def polygon(points):
    def inside(x, y):
        result = False
        j = len(points) - 1
        for i in range(len(points)):
            xi, yi = points[i]
            xj, yj = points[j]
            if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
                result = not result
            j = i
        return result
    return inside


def ellipse(cx, cy, rx, ry):
    return lambda x, y: ((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2 <= 1.0


def ring(cx, cy, outer, inner):
    return lambda x, y: inner ** 2 <= (x - cx) ** 2 + (y - cy) ** 2 <= outer ** 2


def rounded_rect(left, top, right, bottom, radius):
    def inside(x, y):
        if not (left <= x <= right and top <= y <= bottom):
            return False
        cx = min(max(x, left + radius), right - radius)
        cy = min(max(y, top + radius), bottom - radius)
        return (x - cx) ** 2 + (y - cy) ** 2 <= radius ** 2
    return inside


def blade(tip, pivot, width):
    """A blade: a narrow kite from its tip through the pivot to a short heel behind it."""
    dx, dy = pivot[0] - tip[0], pivot[1] - tip[1]
    length = math.hypot(dx, dy)
    ux, uy = dx / length, dy / length
    nx, ny = -uy, ux
    heel = (pivot[0] + ux * 3, pivot[1] + uy * 3)
    return polygon([
        tip,
        (pivot[0] + nx * width, pivot[1] + ny * width),
        heel,
        (pivot[0] - nx * width * 0.35, pivot[1] - ny * width * 0.35),
    ])


def shank(start, end, width):
    dx, dy = end[0] - start[0], end[1] - start[1]
    length = math.hypot(dx, dy)
    nx, ny = -dy / length * width / 2, dx / length * width / 2
    return polygon([(start[0] + nx, start[1] + ny), (end[0] + nx, end[1] + ny),
                    (end[0] - nx, end[1] - ny), (start[0] - nx, start[1] - ny)])


def draw_scissors(size):
    scale = size / 32.0
    canvas = Canvas(size)
    pivot = (16.0, 15.5)
    left_ring, right_ring = (8.5, 25.5), (23.5, 25.5)
    # Shanks from the pivot down to the two finger rings.
    canvas.shape(shank(pivot, left_ring, 2.6), scale, 's', 'k')
    canvas.shape(shank(pivot, right_ring, 2.6), scale, 's', 'k')
    canvas.shape(ring(left_ring[0], left_ring[1], 5.0, 2.6), scale, 'R', 'r')
    canvas.shape(ring(right_ring[0], right_ring[1], 5.0, 2.6), scale, 'R', 'r')
    # The two blades cross at the pivot, opened into a V.
    canvas.shape(blade((6.0, 1.5), pivot, 3.8), scale, 's', 'k')
    edge = canvas.shape(blade((26.0, 1.5), pivot, -3.8), scale, 'w', 'k')
    # A shaded cutting edge on the front blade, then the screw.
    canvas.plot([p for p in edge if p[0] < (16 * scale) and p[0] + p[1] > 27 * scale], 'd')
    canvas.shape(ellipse(pivot[0], pivot[1], 1.6, 1.6), scale, 'd', 'k')
    return canvas


def draw_hand_left(size):
    scale = size / 32.0
    canvas = Canvas(size)
    # Cuff of the sleeve at the back of the hand.
    canvas.shape(rounded_rect(24.5, 8.5, 30.5, 26.5, 1.0), scale, 'B', 'n')
    # The fist, then the thumb lying along its top, then the pointing finger.
    canvas.shape(rounded_rect(12.5, 10.5, 25.0, 25.5, 4.0), scale, 'w', 'k')
    canvas.shape(rounded_rect(13.5, 7.5, 23.0, 12.0, 2.2), scale, 'w', 'k')
    canvas.shape(rounded_rect(2.5, 11.5, 16.5, 15.5, 2.0), scale, 'w', 'k')
    # Creases of the curled fingers.
    for row in (17.5, 20.5, 23.0):
        y = int(row * scale)
        canvas.plot([(x, y) for x in range(int(14 * scale), int(20 * scale) + 1)], 'd')
    if size >= 32:
        canvas.plot([(x, 26) for x in range(25, 31)], 'n')
    return canvas


def mirrored(canvas):
    result = Canvas(canvas.size)
    result.pixels = [list(reversed(row)) for row in canvas.pixels]
    return result


def xpm_lines(name, canvas):
    used = sorted({c for row in canvas.pixels for c in row})
    lines = ['const char* const %s[] = {' % name,
             '    "%d %d %d 1",' % (canvas.size, canvas.size, len(used))]
    for c in used:
        colour = PALETTE[c]
        value = 'None' if colour is None else '#%02X%02X%02X' % colour
        lines.append('    "%s c %s",' % (c, value))
    for i, row in enumerate(canvas.pixels):
        lines.append('    "%s"%s' % (''.join(row), ',' if i + 1 < canvas.size else ''))
    lines.append('};')
    return lines


def write_png(path, canvas, zoom=8):
    size = canvas.size * zoom
    raw = bytearray()
    for y in range(size):
        raw.append(0)
        for x in range(size):
            colour = PALETTE[canvas.pixels[y // zoom][x // zoom]]
            if colour is None:
                colour = (0xE0, 0xE0, 0xE0) if ((x // 8 + y // 8) % 2) else (0xF8, 0xF8, 0xF8)
            raw.extend(colour)
    write_png_data(path, size, 2, bytes(raw))


def write_icon_png(path, canvas):
    """The image at its own size, transparent where nothing is drawn (8-bit RGBA)."""
    raw = bytearray()
    for row in canvas.pixels:
        raw.append(0)
        for c in row:
            colour = PALETTE[c]
            raw.extend((0, 0, 0, 0) if colour is None else colour + (0xFF,))
    write_png_data(path, canvas.size, 6, bytes(raw))


def write_png_data(path, size, colour_type, raw):
    def chunk(kind, data):
        body = kind + data
        return struct.pack('>I', len(data)) + body + struct.pack('>I', zlib.crc32(body) & 0xFFFFFFFF)

    with open(path, 'wb') as out:
        out.write(b'\x89PNG\r\n\x1a\n')
        out.write(chunk(b'IHDR', struct.pack('>IIBBBBB', size, size, 8, colour_type, 0, 0, 0)))
        out.write(chunk(b'IDAT', zlib.compress(raw, 9)))
        out.write(chunk(b'IEND', b''))


HICOLOR_SIZES = (16, 32, 48, 64, 128, 256)


def write_hicolor(folder):
    for size in HICOLOR_SIZES:
        target = os.path.join(folder, '%dx%d' % (size, size), 'apps')
        os.makedirs(target, exist_ok=True)
        write_icon_png(os.path.join(target, 'kelto.png'), draw_scissors(size))


def main():
    if len(sys.argv) == 3 and sys.argv[1] == '--hicolor':
        write_hicolor(sys.argv[2])
        return
    images = [
        ('kScissors32', draw_scissors(32)), ('kScissors16', draw_scissors(16)),
        ('kHandLeft32', draw_hand_left(32)), ('kHandLeft16', draw_hand_left(16)),
        ('kHandRight32', mirrored(draw_hand_left(32))), ('kHandRight16', mirrored(draw_hand_left(16))),
    ]
    out = ['// The program\'s icons as XPM images: the scissors of the program (128) and the hands',
           '// on the address pick buttons (129 pointing left, 130 pointing right).',
           '// Generated by res/icons/draw_icons.py; edit the drawing there, not the pixels here.',
           '#include "IconResource.h"', '', '#include "Resource.h"', '#include "Resources.h"', '', 'namespace res {', 'namespace {', '']
    for name, canvas in images:
        out.extend(xpm_lines(name, canvas))
        out.append('')
    out += [
        'const IconImage kMainFrameImages[] = {{32, kScissors32}, {16, kScissors16}};',
        'const IconImage kHandLeftImages[] = {{32, kHandLeft32}, {16, kHandLeft16}};',
        'const IconImage kHandRightImages[] = {{32, kHandRight32}, {16, kHandRight16}};',
        '',
        'const IconResource kIcons[] = {',
        '    {IDR_MAINFRAME, kMainFrameImages, 2},',
        '    {IDI_HAND_LEFT, kHandLeftImages, 2},',
        '    {IDI_HAND_RIGHT, kHandRightImages, 2},',
        '};',
        '',
        '}  // namespace',
        '',
        'const IconResource* FindIcon(unsigned id) {',
        '    for (const IconResource& icon : kIcons) {',
        '        if (icon.id == id) return &icon;',
        '    }',
        '    return nullptr;',
        '}',
        '',
        '}  // namespace res',
        '']
    with open(sys.argv[1], 'w') as target:
        target.write('\n'.join(out))
    if len(sys.argv) > 2:
        for name, canvas in images:
            write_png('%s/%s.png' % (sys.argv[2], name), canvas)


if __name__ == '__main__':
    main()
