"""Writes 24-bit BMP files and icon/cursor files for the skin pictures."""
import struct
import zlib


def write_bmp(path, width, height, pixel):
    """pixel(x, y) -> (r, g, b); rows are written bottom-up as BMP wants."""
    row_bytes = (width * 3 + 3) & ~3
    data = bytearray()
    for y in range(height - 1, -1, -1):
        row = bytearray()
        for x in range(width):
            r, g, b = pixel(x, y)
            row += bytes((b & 255, g & 255, r & 255))
        row += b"\0" * (row_bytes - len(row))
        data += row
    header = struct.pack("<2sIHHI", b"BM", 14 + 40 + len(data), 0, 0, 14 + 40)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    with open(path, "wb") as f:
        f.write(header + info + data)


def write_bmp_alpha(path, width, height, pixel):
    """pixel(x, y) -> (r, g, b, a), straight alpha; written as a 32-bit BMP
    with premultiplied colours, as GdiAlphaBlend takes them."""
    data = bytearray()
    for y in range(height - 1, -1, -1):
        for x in range(width):
            r, g, b, a = pixel(x, y)
            data += bytes(((b * a + 127) // 255, (g * a + 127) // 255, (r * a + 127) // 255, a))
    header = struct.pack("<2sIHHI", b"BM", 14 + 40 + len(data), 0, 0, 14 + 40)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 32, 0, len(data), 2835, 2835, 0, 0)
    with open(path, "wb") as f:
        f.write(header + info + data)


def _dib_image(size, pixel):
    """A 32-bit icon image: BITMAPINFOHEADER (double height), BGRA rows bottom-up, AND mask."""
    xor = bytearray()
    mask = bytearray()
    mask_row = ((size + 31) // 32) * 4
    for y in range(size - 1, -1, -1):
        row_mask = bytearray(mask_row)
        for x in range(size):
            r, g, b, a = pixel(x, y)
            xor += bytes((b, g, r, a))
            if a == 0:
                row_mask[x // 8] |= 0x80 >> (x % 8)
        mask += row_mask
    info = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, len(xor) + len(mask), 0, 0, 0, 0)
    return bytes(info + xor + mask)


def _png_image(size, pixel):
    raw = bytearray()
    for y in range(size):
        raw.append(0)
        for x in range(size):
            raw += bytes(pixel(x, y))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    ihdr = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) + chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b"")


def write_icon(path, sizes, pixel_for_size, png_from=256):
    """An .ico with one 32-bit image per size; sizes >= png_from are stored as PNG.
    pixel_for_size(size) -> pixel(x, y) -> (r, g, b, a)."""
    _write_group(path, 1, [(s, pixel_for_size(s), (1, 32)) for s in sizes], png_from)


def write_cursor(path, size, hot_x, hot_y, pixel):
    """A .cur with one 32-bit image; the hot spot takes the planes/bit-count fields."""
    _write_group(path, 2, [(size, pixel, (hot_x, hot_y))], 10 ** 9)


def _write_group(path, kind, images, png_from):
    blobs = [(_png_image(s, p) if s >= png_from else _dib_image(s, p)) for s, p, _ in images]
    out = bytearray(struct.pack("<HHH", 0, kind, len(images)))
    offset = 6 + 16 * len(images)
    for (size, _, (f1, f2)), blob in zip(images, blobs):
        dim = 0 if size >= 256 else size
        out += struct.pack("<BBBBHHII", dim, dim, 0, 0, f1, f2, len(blob), offset)
        offset += len(blob)
    for blob in blobs:
        out += blob
    with open(path, "wb") as f:
        f.write(out)
