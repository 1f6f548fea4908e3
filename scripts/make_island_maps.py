#!/usr/bin/env python3
# Writes the island heightmaps (assets/terrain/WenmoorN.png): an island with hills, sea floor
# around it. Run from the source tree after changing a shape; the PNGs are committed.
import zlib, struct, math, random, sys
def png(path, w, h, px):
    raw = b''.join(b'\x00' + bytes(px[y*w:(y+1)*w]) for y in range(h))
    def chunk(t, d): return struct.pack('>I', len(d)) + t + d + struct.pack('>I', zlib.crc32(t + d) & 0xffffffff)
    open(path, 'wb').write(b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', w, h, 8, 0, 0, 0, 0)) + chunk(b'IDAT', zlib.compress(raw, 9)) + chunk(b'IEND', b''))
def noise(seed):
    random.seed(seed); g = {}
    def v(i, j):
        if (i, j) not in g: g[(i, j)] = random.random()
        return g[(i, j)]
    def n(x, y):
        i, j = math.floor(x), math.floor(y); fx, fy = x - i, y - j
        sx, sy = fx*fx*(3-2*fx), fy*fy*(3-2*fy)
        a = v(i, j)*(1-sx) + v(i+1, j)*sx; b = v(i, j+1)*(1-sx) + v(i+1, j+1)*sx
        return a*(1-sy) + b*sy
    return lambda x, y: sum(n(x*2**o, y*2**o)/2**o for o in range(4))/1.875
def island(path, size, radius, floor, peak, seed, freq, lakes=0.0, band=0.35, wobble=0.5):
    N = 129; nz = noise(seed); px = []
    for r in range(N):
        for q in range(N):
            x = (q/(N-1) - 0.5)*size; z = (r/(N-1) - 0.5)*size
            d = math.hypot(x, z) + (nz(x/size*freq+7, z/size*freq+3) - 0.5)*radius*wobble
            t = max(0.0, min(1.0, (radius - d)/(radius*band)))
            t = t*t*(3 - 2*t)
            hills = nz(x/size*freq, z/size*freq)
            v = floor + t*(peak*(0.55 + 0.45*hills)) - lakes*max(0, 0.45 - hills)*t
            px.append(max(0, min(255, int(v*255))))
    png(path, N, N, px)
island('assets/terrain/Wenmoor1.png', 180, 66, 0.08, 0.6, 11, 4, lakes=0.6)
island('assets/terrain/Wenmoor3.png', 200, 40, 0.1, 0.55, 23, 3, band=0.9, wobble=0.25)
island('assets/terrain/Wenmoor2.png', 180, 60, 0.08, 0.45, 31, 3, band=0.6)
island('assets/terrain/Wenmoor4.png', 180, 64, 0.08, 0.7, 41, 5, lakes=0.3)
island('assets/terrain/Wenmoor5.png', 180, 70, 0.08, 0.8, 53, 4, wobble=0.8)
island('assets/terrain/Wenmoor6.png', 180, 62, 0.08, 0.5, 67, 6, lakes=0.8)
island('assets/terrain/Wenmoor7.png', 180, 58, 0.08, 0.4, 71, 2, band=0.8)
island('assets/terrain/Wenmoor8.png', 180, 66, 0.08, 0.65, 89, 4, wobble=0.7)
