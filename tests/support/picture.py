"""Screenshots of X windows: an XWD reader, a PNG writer, and the few
measures the end-to-end tests take of a picture."""

import struct
import zlib

_HEADER_FIELDS = 25  # CARD32 fields of an XWD header, before the window name


class Picture:
    """An RGB picture, rows top to bottom, three bytes a pixel."""

    def __init__(self, width, height, rgb):
        self.width = width
        self.height = height
        self.rgb = bytes(rgb)

    def pixel(self, x, y):
        i = (y * self.width + x) * 3
        return tuple(self.rgb[i:i + 3])

    def row(self, y):
        stride = self.width * 3
        return self.rgb[y * stride:(y + 1) * stride]

    def crop(self, x0, y0, x1, y1):
        out = bytearray()
        for y in range(y0, y1):
            out += self.row(y)[x0 * 3:x1 * 3]
        return Picture(x1 - x0, y1 - y0, out)


def _mask_shift(mask):
    shift = 0
    while mask and not mask & 1:
        mask >>= 1
        shift += 1
    return shift, mask


def parse_xwd(data):
    """Reads an XWD dump of a TrueColor window (ZPixmap, 24 or 32 bits a
    pixel). Raises ValueError, naming what is wrong, for anything else."""
    if len(data) < _HEADER_FIELDS * 4:
        raise ValueError("xwd: %d bytes, shorter than a header" % len(data))
    fields = struct.unpack(">%dI" % _HEADER_FIELDS, data[:_HEADER_FIELDS * 4])
    (header_size, version, pixmap_format, _depth, width, height, _xoffset,
     byte_order, _unit, _bit_order, _pad, bits_per_pixel, bytes_per_line,
     _visual_class, red_mask, green_mask, blue_mask, _bits_per_rgb,
     _cmap_entries, ncolors) = fields[:20]
    if version != 7:
        raise ValueError("xwd: file version %d, expected 7" % version)
    if pixmap_format != 2:
        raise ValueError("xwd: pixmap format %d, expected ZPixmap (2)" % pixmap_format)
    if bits_per_pixel not in (24, 32):
        raise ValueError("xwd: %d bits a pixel, expected 24 or 32" % bits_per_pixel)
    start = header_size + ncolors * 12
    end = start + bytes_per_line * height
    if len(data) < end:
        raise ValueError("xwd: %d bytes of pixels, expected %d" % (len(data) - start, end - start))
    step = bits_per_pixel // 8
    endian = "little" if byte_order == 0 else "big"
    channels = [_mask_shift(m) for m in (red_mask, green_mask, blue_mask)]
    # Byte positions for the common 8-bit masks: a fast path through slicing.
    positions = []
    for shift, mask in channels:
        if mask != 0xFF or shift % 8:
            positions = None
            break
        byte = shift // 8
        positions.append(byte if endian == "little" else step - 1 - byte)
    rgb = bytearray(width * height * 3)
    for y in range(height):
        line = data[start + y * bytes_per_line:start + y * bytes_per_line + width * step]
        out = y * width * 3
        if positions is not None:
            for c, pos in enumerate(positions):
                rgb[out + c:out + width * 3:3] = line[pos::step]
        else:
            for x in range(width):
                value = int.from_bytes(line[x * step:(x + 1) * step], endian)
                for c, (shift, mask) in enumerate(channels):
                    rgb[out + x * 3 + c] = ((value >> shift) & mask) * 255 // max(mask, 1)
    return Picture(width, height, rgb)


def write_png(picture, path):
    """Writes the picture as an 8-bit RGB PNG."""
    raw = bytearray()
    for y in range(picture.height):
        raw.append(0)
        raw += picture.row(y)

    def chunk(kind, body):
        return (struct.pack(">I", len(body)) + kind + body +
                struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))

    header = struct.pack(">IIBBBBB", picture.width, picture.height, 8, 2, 0, 0, 0)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", header))
        f.write(chunk(b"IDAT", zlib.compress(bytes(raw), 6)))
        f.write(chunk(b"IEND", b""))


def changed_pixels(a, b, tolerance=0):
    """Pixels whose colour differs by more than tolerance in any channel,
    and their bounding box (x0, y0, x1, y1), or None if none differ."""
    if (a.width, a.height) != (b.width, b.height):
        raise ValueError("pictures of %dx%d and %dx%d" % (a.width, a.height, b.width, b.height))
    count = 0
    x0, y0, x1, y1 = a.width, a.height, -1, -1
    for y in range(a.height):
        ra, rb = a.row(y), b.row(y)
        if ra == rb:
            continue
        for x in range(a.width):
            i = x * 3
            if (abs(ra[i] - rb[i]) > tolerance or abs(ra[i + 1] - rb[i + 1]) > tolerance or
                    abs(ra[i + 2] - rb[i + 2]) > tolerance):
                count += 1
                x0, y0, x1, y1 = min(x0, x), min(y0, y), max(x1, x + 1), max(y1, y + 1)
    return count, (None if count == 0 else (x0, y0, x1, y1))


def fraction_where(picture, test):
    """The share of pixels whose (r, g, b) passes test."""
    rgb = picture.rgb
    hits = sum(1 for i in range(0, len(rgb), 3) if test(rgb[i], rgb[i + 1], rgb[i + 2]))
    return hits / float(picture.width * picture.height)


def is_grey(r, g, b):
    """Near-neutral mid-tones, as the bow view's grey fog makes them."""
    return max(r, g, b) - min(r, g, b) <= 12 and 40 <= r <= 200


def is_clear_colour(r, g, b):
    """The frame's clear colour (0.6, 0.6, 0.8), where nothing is drawn."""
    return abs(r - 153) <= 2 and abs(g - 153) <= 2 and abs(b - 204) <= 2



def is_dark(r, g, b):
    """Near black, as the unlit black outlines of the glass are drawn; the
    bow view's fog lifts every one of them towards its grey."""
    return max(r, g, b) < 45


def contrast_and_colourfulness(picture):
    """Standard deviation of the luma and mean of (max - min channel): fog
    lowers both, as it draws everything towards one grey."""
    rgb = picture.rgb
    n = picture.width * picture.height
    luma = [0.299 * rgb[i] + 0.587 * rgb[i + 1] + 0.114 * rgb[i + 2] for i in range(0, len(rgb), 3)]
    mean = sum(luma) / n
    spread = (sum((v - mean) ** 2 for v in luma) / n) ** 0.5
    chroma = sum(max(rgb[i:i + 3]) - min(rgb[i:i + 3]) for i in range(0, len(rgb), 3)) / float(n)
    return spread, chroma
