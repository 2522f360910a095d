#!/usr/bin/env python3
"""Prints the size of an 8-bit RGB PNG and each distinct pixel colour with its count:
"WxH RRGGBB:count ...". Enough of a reader to check what channel-host writes on any platform."""
import struct
import sys
import zlib


def unfilter(kind, row, previous, bpp=3):
    out = bytearray(row)
    for i in range(len(out)):
        left = out[i - bpp] if i >= bpp else 0
        up = previous[i]
        corner = previous[i - bpp] if i >= bpp else 0
        if kind == 1:
            out[i] = (out[i] + left) & 0xFF
        elif kind == 2:
            out[i] = (out[i] + up) & 0xFF
        elif kind == 3:
            out[i] = (out[i] + (left + up) // 2) & 0xFF
        elif kind == 4:
            p = left + up - corner
            pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
            predictor = left if pa <= pb and pa <= pc else up if pb <= pc else corner
            out[i] = (out[i] + predictor) & 0xFF
    return out


def main(path):
    data = open(path, "rb").read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG"
    offset, idat, width, height = 8, b"", 0, 0
    while offset < len(data):
        size, kind = struct.unpack(">I4s", data[offset:offset + 8])
        body = data[offset + 8:offset + 8 + size]
        assert zlib.crc32(kind + body) == struct.unpack(">I", data[offset + 8 + size:offset + 12 + size])[0]
        if kind == b"IHDR":
            width, height, depth, color = struct.unpack(">IIBB", body[:10])
            assert (depth, color) == (8, 2), "not 8-bit RGB"
        elif kind == b"IDAT":
            idat += body
        offset += 12 + size
    raw = zlib.decompress(idat)
    stride = 1 + 3 * width
    previous, counts = bytearray(3 * width), {}
    for y in range(height):
        row = unfilter(raw[y * stride], raw[y * stride + 1:(y + 1) * stride], previous)
        for x in range(width):
            colour = row[3 * x:3 * x + 3].hex()
            counts[colour] = counts.get(colour, 0) + 1
        previous = row
    print(f"{width}x{height} " + " ".join(f"{c}:{n}" for c, n in sorted(counts.items())))


if __name__ == "__main__":
    main(sys.argv[1])
