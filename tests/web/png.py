"""Reads the 8-bit, non-interlaced RGB/RGBA PNGs a browser's screenshot gives (standard library
only), enough to tell a drawn frame from a blank one."""
import struct
import zlib


def read(path):
    """(width, height, rows) with rows a list of bytes objects, 3 or 4 bytes a pixel."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError(f"{path}: not a PNG")
    pos, idat, width = 8, b"", 0
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            if depth != 8 or colour not in (2, 6) or interlace:
                raise ValueError(f"{path}: only 8-bit RGB(A) non-interlaced PNGs are read")
            bpp = 3 if colour == 2 else 4
        elif kind == b"IDAT":
            idat += body
        elif kind == b"IEND":
            break
    raw = zlib.decompress(idat)
    stride = width * bpp
    rows, prev = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - bpp] if i >= bpp else 0
            b = prev[i]
            c = prev[i - bpp] if i >= bpp else 0
            if kind == 1:
                line[i] = (line[i] + a) & 255
            elif kind == 2:
                line[i] = (line[i] + b) & 255
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(bytes(line))
        prev = line
    return width, height, rows, bpp


def colours(path, x0=0.0, x1=1.0, step=4):
    """The number of distinct colours (in 4-level-per-channel buckets dropped to 6 bits) in the
    columns from fraction x0 to x1 of the image, sampling every step-th pixel and row."""
    width, height, rows, bpp = read(path)
    seen = set()
    for y in range(0, height, step):
        row = rows[y]
        for x in range(int(x0 * width), int(x1 * width), step):
            i = x * bpp
            seen.add((row[i] >> 2, row[i + 1] >> 2, row[i + 2] >> 2))
    return len(seen)
