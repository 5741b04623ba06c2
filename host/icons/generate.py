#!/usr/bin/env python3
"""Draws the application icons (the same rounded blue square with a white "V" as the window icon
in src/platform/window_icon.cpp) and writes the packaging files: PNGs, icon.ico and icon.icns."""
import math
import struct
import zlib
from pathlib import Path

HERE = Path(__file__).resolve().parent


def pixels(size: int) -> bytes:
    out = bytearray()
    radius = size * 12 / 64
    for y in range(size):
        out.append(0)  # PNG filter: none
        for x in range(size):
            cx = min(max(x + 0.5, radius), size - radius)
            cy = min(max(y + 0.5, radius), size - radius)
            outside = math.hypot(x + 0.5 - cx, y + 0.5 - cy) - radius
            alpha = min(max(0.5 - outside * 64 / size, 0.0), 1.0)
            u, v = (x + 0.5) / size, (y + 0.5) / size
            band = 0.22 < v < 0.80
            left = abs(u - (0.24 + (v - 0.22) * 0.45))
            right = abs(u - (0.76 - (v - 0.22) * 0.45))
            stroke = band and (left < 0.07 or right < 0.07)
            row = y * 64 / size
            r = 255 if stroke else int(37 + row / 4)
            g = 255 if stroke else int(99 + row / 3)
            b = 255 if stroke else 235
            out += bytes((r, g, b, int(alpha * 255)))
    return bytes(out)


def png(size: int) -> bytes:
    def chunk(kind: bytes, data: bytes) -> bytes:
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
            + chunk(b"IDAT", zlib.compress(pixels(size), 9)) + chunk(b"IEND", b""))


def ico(images: dict[int, bytes]) -> bytes:
    entries, data = b"", b""
    offset = 6 + 16 * len(images)
    for size, image in images.items():
        entries += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(image), offset)
        data += image
        offset += len(image)
    return struct.pack("<HHH", 0, 1, len(images)) + entries + data


def icns(images: dict[bytes, bytes]) -> bytes:
    body = b"".join(kind + struct.pack(">I", len(image) + 8) + image for kind, image in images.items())
    return b"icns" + struct.pack(">I", len(body) + 8) + body


if __name__ == "__main__":
    sizes = {n: png(n) for n in (16, 32, 48, 128, 256, 512)}
    (HERE / "32x32.png").write_bytes(sizes[32])
    (HERE / "128x128.png").write_bytes(sizes[128])
    (HERE / "128x128@2x.png").write_bytes(sizes[256])
    (HERE / "icon.png").write_bytes(sizes[512])
    (HERE / "icon.ico").write_bytes(ico({16: sizes[16], 32: sizes[32], 48: sizes[48], 256: sizes[256]}))
    (HERE / "icon.icns").write_bytes(icns({b"ic07": sizes[128], b"ic08": sizes[256], b"ic09": sizes[512]}))
