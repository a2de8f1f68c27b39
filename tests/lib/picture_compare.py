#!/usr/bin/env python3
"""Luma difference of pictures, as mean, 99th percentile and maximum (0 to 255).

  picture_compare.py window PICTURE.rgb W H SCREEN.rgb SW SH
      a window's picture (W x H) against the exact area-averaged resize of the screen
  picture_compare.py nearest W H SCREEN.rgb SW SH
      what nearest-neighbour scaling of the screen would give, against the same
  picture_compare.py pair A.rgb B.rgb W H
      two pictures of one size

Files are raw 8-bit RGB (ImageMagick: convert X -depth 8 rgb:X.rgb).
Prints "mean p99 max".
"""
import sys


def read_rgb(path, w, h):
    data = open(path, "rb").read()
    if len(data) != w * h * 3:
        sys.exit(f"{path}: {len(data)} bytes, not {w}x{h} RGB")
    return data


def luma_plane(data, w, h):
    return [0.299 * data[i] + 0.587 * data[i + 1] + 0.114 * data[i + 2] for i in range(0, w * h * 3, 3)]


def area_taps(source, output):
    """For each output index, [(source index, weight)] of the source pixels it covers."""
    taps = []
    for i in range(output):
        a, b = i * source / output, (i + 1) * source / output
        row = []
        j = int(a)
        while j < source and j < b:
            overlap = min(b, j + 1) - max(a, j)
            if overlap > 0:
                row.append((j, overlap / (b - a)))
            j += 1
        taps.append(row)
    return taps


def resize(plane, sw, sh, dw, dh, nearest):
    if nearest:
        cols = [(2 * x + 1) * sw // (2 * dw) for x in range(dw)]
        rows = [(2 * y + 1) * sh // (2 * dh) for y in range(dh)]
        return [plane[r * sw + c] for r in rows for c in cols]
    xt, yt = area_taps(sw, dw), area_taps(sh, dh)
    wide = []
    for y in range(sh):
        base = y * sw
        wide.append([sum(plane[base + j] * w for j, w in t) for t in xt])
    out = []
    for t in yt:
        for x in range(dw):
            out.append(sum(wide[j][x] * w for j, w in t))
    return out


def stats(picture, reference):
    diffs = sorted(abs(a - b) for a, b in zip(picture, reference))
    mean = sum(diffs) / len(diffs)
    p99 = diffs[min(len(diffs) - 1, int(0.99 * len(diffs)))]
    return f"{mean:.2f} {p99:.1f} {diffs[-1]:.1f}"


def main():
    mode, args = sys.argv[1], sys.argv[2:]
    # Luma is linear in the channels, so resizing luma equals the luma of the resized picture.
    if mode == "window":
        path, w, h, screen, sw, sh = args[0], int(args[1]), int(args[2]), args[3], int(args[4]), int(args[5])
        picture = luma_plane(read_rgb(path, w, h), w, h)
        plane = luma_plane(read_rgb(screen, sw, sh), sw, sh)
        print(stats(picture, resize(plane, sw, sh, w, h, False)))
    elif mode == "nearest":
        w, h, screen, sw, sh = int(args[0]), int(args[1]), args[2], int(args[3]), int(args[4])
        plane = luma_plane(read_rgb(screen, sw, sh), sw, sh)
        print(stats(resize(plane, sw, sh, w, h, True), resize(plane, sw, sh, w, h, False)))
    elif mode == "pair":
        a, b, w, h = args[0], args[1], int(args[2]), int(args[3])
        print(stats(luma_plane(read_rgb(a, w, h), w, h), luma_plane(read_rgb(b, w, h), w, h)))
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main()
