#!/usr/bin/env bash
# Regenerates every icon file in resources/icons/ from resources/icons/emblem.svg.
#
#   tools/make_icons.sh
#
# Needs rsvg-convert, icotool (icoutils) and a stdlib-only python3. Override the tools with
# RSVG_CONVERT, ICOTOOL and PYTHON if they are not on the usual paths.
#
# Each size is rendered straight from the SVG (never scaled from another PNG), reduced to the
# IHDR/IDAT/IEND chunks so runs are reproducible, and the very same PNG bytes are used for the
# loose PNGs, inside icon.ico and inside icon.icns. window-icon.rgba is the first image of
# icon.ico (32x32) decoded to straight RGBA, top row first; it is compiled into the program.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
icons="$(cd "$here/../resources/icons" && pwd)"
svg="$icons/emblem.svg"

RSVG_CONVERT="${RSVG_CONVERT:-rsvg-convert}"
ICOTOOL="${ICOTOOL:-icotool}"
if [[ -z "${PYTHON:-}" ]]; then
    if [[ -x /usr/bin/python3 ]]; then PYTHON=/usr/bin/python3; else PYTHON=python3; fi
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# Keeps only IHDR, IDAT and IEND (drops bKGD, tEXt, tIME, ...) and insists on 8-bit RGBA,
# non-interlaced, at the expected size.
clean_png() {  # in out size
    "$PYTHON" - "$1" "$2" "$3" <<'PY'
import struct, sys, zlib
src, dst, size = sys.argv[1], sys.argv[2], int(sys.argv[3])
data = open(src, "rb").read()
sig = b"\x89PNG\r\n\x1a\n"
if data[:8] != sig:
    sys.exit(f"{src}: not a PNG")
out, pos = [sig], 8
while pos < len(data):
    length, kind = struct.unpack(">I4s", data[pos:pos + 8])
    body = data[pos + 8:pos + 8 + length]
    if kind == b"IHDR":
        w, h, depth, ctype, _, _, interlace = struct.unpack(">IIBBBBB", body)
        if (w, h, depth, ctype, interlace) != (size, size, 8, 6, 0):
            sys.exit(f"{src}: got {w}x{h} depth {depth} type {ctype} interlace {interlace}")
    if kind in (b"IHDR", b"IDAT", b"IEND"):
        out.append(struct.pack(">I", length) + kind + body +
                   struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))
    pos += 12 + length
    if kind == b"IEND":
        break
open(dst, "wb").write(b"".join(out))
PY
}

for size in 16 24 32 48 64 128 256; do
    "$RSVG_CONVERT" --width="$size" --height="$size" --format=png "$svg" -o "$work/raw-$size.png"
    clean_png "$work/raw-$size.png" "$work/$size.png" "$size"
done

# Windows: PNG-compressed entries in this order; the first one is also the window icon.
"$ICOTOOL" -c -o "$work/icon.ico" \
    --raw="$work/32.png" --raw="$work/16.png" --raw="$work/24.png" \
    --raw="$work/48.png" --raw="$work/64.png" --raw="$work/256.png"

"$PYTHON" - "$work" <<'PY'
import struct, sys, zlib
work = sys.argv[1]
def read(name):
    return open(f"{work}/{name}", "rb").read()

# icon.ico: check the directory is exactly what the program and its test expect.
ico = read("icon.ico")
reserved, kind, count = struct.unpack("<HHH", ico[:6])
order = [32, 16, 24, 48, 64, 256]
if (reserved, kind, count) != (0, 1, len(order)):
    sys.exit(f"icon.ico: bad header {(reserved, kind, count)}")
for i, size in enumerate(order):
    w, h, colours, res, planes, bpp, nbytes, offset = struct.unpack(
        "<BBBBHHII", ico[6 + 16 * i:22 + 16 * i])
    want = size % 256
    if (w, h, colours, res, planes, bpp) != (want, want, 0, 0, 1, 32):
        sys.exit(f"icon.ico entry {i}: {(w, h, colours, res, planes, bpp)}")
    if ico[offset:offset + nbytes] != read(f"{size}.png"):
        sys.exit(f"icon.ico entry {i}: payload is not {size}.png")

# icon.icns: big-endian container of PNG payloads.
entries = [(b"ic11", 32), (b"ic12", 64), (b"ic07", 128), (b"ic08", 256), (b"ic13", 256)]
body = b"".join(kind + struct.pack(">I", 8 + len(read(f"{size}.png"))) + read(f"{size}.png")
                for kind, size in entries)
open(f"{work}/icon.icns", "wb").write(b"icns" + struct.pack(">I", 8 + len(body)) + body)

# window-icon.rgba: the first .ico image decoded (8-bit RGBA, non-interlaced, filters 0-4).
png = read("32.png")
pos, idat = 8, b""
while pos < len(png):
    length, kind = struct.unpack(">I4s", png[pos:pos + 8])
    if kind == b"IHDR":
        width, height = struct.unpack(">II", png[pos + 8:pos + 16])
    elif kind == b"IDAT":
        idat += png[pos + 8:pos + 8 + length]
    pos += 12 + length
raw = zlib.decompress(idat)
bpp, stride = 4, width * 4
rows, prev = [], bytearray(stride)
for y in range(height):
    start = y * (stride + 1)
    ftype, line = raw[start], bytearray(raw[start + 1:start + 1 + stride])
    for x in range(stride):
        a = line[x - bpp] if x >= bpp else 0
        b = prev[x]
        c = prev[x - bpp] if x >= bpp else 0
        if ftype == 1:
            line[x] = (line[x] + a) & 0xFF
        elif ftype == 2:
            line[x] = (line[x] + b) & 0xFF
        elif ftype == 3:
            line[x] = (line[x] + (a + b) // 2) & 0xFF
        elif ftype == 4:
            p = a + b - c
            pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
            pred = a if pa <= pb and pa <= pc else (b if pb <= pc else c)
            line[x] = (line[x] + pred) & 0xFF
        elif ftype != 0:
            sys.exit(f"32.png: unknown filter {ftype}")
    rows.append(bytes(line))
    prev = line
rgba = b"".join(rows)
if len(rgba) != 32 * 32 * 4:
    sys.exit(f"window-icon.rgba: {len(rgba)} bytes")
open(f"{work}/window-icon.rgba", "wb").write(rgba)
PY

# One PNG a size for the desktop's icon theme; 128x128@2x.png is the 256 px image under the name
# the application context lists.
for size in 16 24 32 48 64 128 256; do
    cp "$work/$size.png" "$icons/${size}x${size}.png"
done
cp "$work/256.png" "$icons/128x128@2x.png"
cp "$work/icon.ico" "$icons/icon.ico"
cp "$work/icon.icns" "$icons/icon.icns"
cp "$work/window-icon.rgba" "$icons/window-icon.rgba"
echo "icons written to $icons"
