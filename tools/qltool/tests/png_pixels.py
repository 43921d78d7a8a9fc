"""Reads pixels of a PNG that the system wrote (8-bit RGB or RGBA, not
interlaced), for the shell tests: png_pixels.py FILE X,Y [X,Y ...] prints
RRGGBB for each point, one a line; png_pixels.py FILE --differ X0,Y0,X1,Y1
OTHER [DY] prints how many pixels of the rectangle differ from OTHER's, read
DY rows lower in OTHER."""
import struct
import sys
import zlib


def rows_of(path):
    data = open(path, 'rb').read()
    pos, idat = 8, b''
    while pos < len(data):
        n, kind = struct.unpack('>I4s', data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + n]
        if kind == b'IHDR':
            w, h, depth, ctype = struct.unpack('>IIBB', body[:10])
            bpp = {2: 3, 6: 4}[ctype]
        elif kind == b'IDAT':
            idat += body
        pos += 12 + n
    raw, rows, stride = zlib.decompress(idat), [], w * bpp
    prev = bytearray(stride)
    for y in range(h):
        f = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - bpp] if i >= bpp else 0
            b, c = prev[i], (prev[i - bpp] if i >= bpp else 0)
            if f == 1:
                line[i] = (line[i] + a) & 255
            elif f == 2:
                line[i] = (line[i] + b) & 255
            elif f == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif f == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(line)
        prev = line
    return rows, bpp


def main():
    rows, bpp = rows_of(sys.argv[1])
    at = lambda rs, x, y: tuple(rs[y][x * bpp:x * bpp + 3])
    if len(sys.argv) > 2 and sys.argv[2] == '--differ':
        x0, y0, x1, y1 = (int(v) for v in sys.argv[3].split(','))
        other, _ = rows_of(sys.argv[4])
        dy = int(sys.argv[5]) if len(sys.argv) > 5 else 0
        print(sum(at(rows, x, y) != at(other, x, y + dy) for y in range(y0, y1) for x in range(x0, x1)))
        return
    for arg in sys.argv[2:]:
        x, y = (int(v) for v in arg.split(','))
        print('%02X%02X%02X' % tuple(rows[y][x * bpp:x * bpp + 3]))


main()
