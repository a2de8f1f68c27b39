#!/usr/bin/env python3
"""Luma difference of two pictures of the same size, as mean and 99th
percentile (0 to 255), or of a picture against the area-averaged resize of a
smaller (or larger) one.

  picture_compare.py PICTURE.rgb W H REFERENCE.rgb RW RH [--nearest]

Both files are raw 8-bit RGB (ImageMagick: convert X -depth 8 rgb:X.rgb).
The reference is resized to W x H by exact area averaging (or, with
--nearest, by taking the pixel under each centre, for comparison), then
compared with the picture. Prints "mean p99 max".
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


def main():
    args = sys.argv[1:]
    nearest = "--nearest" in args
    args = [a for a in args if a != "--nearest"]
    path, w, h, ref_path, rw, rh = args[0], int(args[1]), int(args[2]), args[3], int(args[4]), int(args[5])
    picture = luma_plane(read_rgb(path, w, h), w, h)
    # Luma is linear in the channels, so resizing luma equals the luma of the resized picture.
    reference = resize(luma_plane(read_rgb(ref_path, rw, rh), rw, rh), rw, rh, w, h, nearest)
    diffs = sorted(abs(a - b) for a, b in zip(picture, reference))
    mean = sum(diffs) / len(diffs)
    p99 = diffs[min(len(diffs) - 1, int(0.99 * len(diffs)))]
    print(f"{mean:.2f} {p99:.1f} {diffs[-1]:.1f}")


if __name__ == "__main__":
    main()
