#!/usr/bin/env python3
"""What a screenshot of a terminal's window shows, for the terminal tests:

  terminal_picture.py SHOT.rgb W H

prints "black_share box_aspect left_margin right_margin thin_features
bright_pixels cyan_pixels": the share of black pixels, the aspect and side
margins of the black box (the picture, or the text screen's background),
how many features one or two pixels wide lie between black pixels in it (a
pixel picture has many; Unicode symbols draw nothing narrower than a third
of a cell), and its white-or-yellow and cyan pixels (an effect's moon,
stars and windows; the menu's text). SHOT.rgb is raw 8-bit RGB
(ImageMagick: convert X -depth 8 rgb:X.rgb).
"""
import sys
path, w, h = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
px = open(path, "rb").read()
def black(x, y):
    i = (y * w + x) * 3
    return px[i] < 16 and px[i + 1] < 16 and px[i + 2] < 16
# The window's own edge (a line of its border) is left out.
rows = [y for y in range(2, h - 2) if sum(black(x, y) for x in range(w)) > w // 3]
columns = [x for x in range(2, w - 2) if sum(black(x, y) for y in range(h)) > h // 3]
count = sum(black(x, y) for y in range(h) for x in range(w))
if not rows or not columns:
    print(f"{count / (w * h):.3f} 0 0 0 0 0 0")
    sys.exit()
x0, x1, y0, y1 = columns[0], columns[-1], rows[0], rows[-1]
# Features one or two pixels wide between black pixels: a sixel picture
# shows single pixels; symbols draw nothing narrower than a third of a cell.
thin = bright = cyan = 0
for y in range(y0, y1 + 1):
    run = 0
    for x in range(x0, x1 + 1):
        if black(x, y):
            if 0 < run <= 2:
                thin += 1
            run = 0
        else:
            run += 1
            i = (y * w + x) * 3
            if px[i] > 180 and px[i + 1] > 180:
                bright += 1
            elif px[i] < 60 and px[i + 1] > 150 and px[i + 2] > 150:
                cyan += 1
print(f"{count / (w * h):.3f} {(x1 - x0 + 1) / (y1 - y0 + 1):.3f} {x0} {w - 1 - x1} {thin} {bright} {cyan}")
