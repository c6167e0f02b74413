"""Training and validation material, all from Debian packages or drawn here.

Photographs: the photographs among plasma-workspace-wallpapers' wallpapers and
among the sample images of python3-skimage and opencv-doc (`PHOTOS`, with the
package and licence of each), split by whole photograph into a training and a
validation set. Hard-edged material: pages of text, line art, flat shapes and
screen-like widgets drawn with PIL at twice the size and box-reduced, so every
edge is anti-aliased; training and validation pages come from disjoint seeds.

Low-resolution inputs: a mix of the reductions users bring (`DEGRADATION_MIX`:
plain area reduction, bicubic reduction, mild blur, mild noise, mild JPEG; for
hard-edged pages `HARD_DEGRADATION_MIX`, more plain reductions and no JPEG).
"""

import functools
import glob
import io
import math
import os
import random

import numpy as np
import torch
from PIL import Image, ImageDraw, ImageFont

WALLPAPERS = "/usr/share/wallpapers"
SKIMAGE_DATA = "/usr/lib/python3/dist-packages/skimage/data"
OPENCV_DATA = "/usr/share/doc/opencv-doc/examples/data"

PLASMA = ("plasma-workspace-wallpapers", "GPL-2+, 2014 KDE Visual Design Group")
SKIMAGE_PD = ("python3-skimage", "public domain")
SKIMAGE_CC0 = ("python3-skimage", "CC0")
OPENCV = ("opencv-doc", "Apache-2.0 and BSD-3-Clause, OpenCV contributors")

# Every photograph in use: name, file (a plasma wallpaper's folder name stands for its largest
# image), package, licence (from the package's copyright file or, for skimage, the data
# function's notes), and whether it is kept for validation. ukui-wallpapers holds only drawn
# artwork and gives none. Left out on purpose: drawn or rendered images, stereo and motion
# twins of pictures already listed, charts, documents, and photographs of well-known people.
PHOTOS = [
    ("BytheWater", "BytheWater", *PLASMA, False),
    ("ColorfulCups", "ColorfulCups", *PLASMA, False),
    ("DarkestHour", "DarkestHour", *PLASMA, False),
    ("Grey", "Grey", *PLASMA, False),
    ("Kite", "Kite", *PLASMA, False),
    ("OneStandsOut", "OneStandsOut", *PLASMA, False),
    ("Path", "Path", *PLASMA, False),
    ("summer_1am", "summer_1am", *PLASMA, False),
    ("ColdRipple", "ColdRipple", *PLASMA, True),
    ("EveningGlow", "EveningGlow", *PLASMA, True),
    ("FallenLeaf", "FallenLeaf", *PLASMA, True),
    ("astronaut", f"{SKIMAGE_DATA}/astronaut.png", *SKIMAGE_PD, False),
    ("rocket", f"{SKIMAGE_DATA}/rocket.jpg", *SKIMAGE_PD, False),
    ("chelsea", f"{SKIMAGE_DATA}/chelsea.png", *SKIMAGE_CC0, False),
    ("coffee", f"{SKIMAGE_DATA}/coffee.png", *SKIMAGE_CC0, True),
    ("aero1", f"{OPENCV_DATA}/aero1.jpg", *OPENCV, False),
    ("aloeL", f"{OPENCV_DATA}/aloeL.jpg", *OPENCV, False),
    ("apple", f"{OPENCV_DATA}/apple.jpg", *OPENCV, False),
    ("board", f"{OPENCV_DATA}/board.jpg", *OPENCV, False),
    ("chicky_512", f"{OPENCV_DATA}/chicky_512.png", *OPENCV, False),
    ("ela_original", f"{OPENCV_DATA}/ela_original.jpg", *OPENCV, False),
    ("fruits", f"{OPENCV_DATA}/fruits.jpg", *OPENCV, False),
    ("graf1", f"{OPENCV_DATA}/graf1.png", *OPENCV, False),
    ("home", f"{OPENCV_DATA}/home.jpg", *OPENCV, False),
    ("left", f"{OPENCV_DATA}/left.jpg", *OPENCV, False),
    ("orange", f"{OPENCV_DATA}/orange.jpg", *OPENCV, False),
    ("rubberwhale1", f"{OPENCV_DATA}/rubberwhale1.png", *OPENCV, False),
    ("smarties", f"{OPENCV_DATA}/smarties.png", *OPENCV, False),
    ("stuff", f"{OPENCV_DATA}/stuff.jpg", *OPENCV, False),
    ("plant", "/usr/share/doc/opencv-doc/examples/alphamat/input_images/plant.jpg", *OPENCV, False),
    ("building", f"{OPENCV_DATA}/building.jpg", *OPENCV, True),
    ("butterfly", f"{OPENCV_DATA}/butterfly.jpg", *OPENCV, True),
    ("squirrel_cls", f"{OPENCV_DATA}/squirrel_cls.jpg", *OPENCV, True),
    ("leuvenA", f"{OPENCV_DATA}/leuvenA.jpg", *OPENCV, True),
]
VALID_PHOTOS = [p[0] for p in PHOTOS if p[4]]
# The large wallpapers are reduced (which also removes their JPEG noise, so they serve as clean
# targets); the small sample photographs are used at their own size.
TRAIN_PHOTO_LONG_SIDES = (1280, 1920)
VALID_PHOTO_LONG_SIDE = 1280

TRAIN_PAGES = 48                # training pages have the seeds 0 .. n-1
VALID_PAGE_SEEDS = range(100000, 100008)
PAGE_SIZE = 1024
VALID_PAGE_SIZE = 768

FONTS = [
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf",
    "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf",
    "/usr/share/fonts/truetype/liberation2/LiberationSans-Bold.ttf",
    "/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf",
    "/usr/share/fonts/truetype/liberation2/LiberationSerif-Italic.ttf",
    "/usr/share/fonts/truetype/liberation2/LiberationMono-Regular.ttf",
    "/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf",
    "/usr/share/fonts/truetype/noto/NotoSans-Bold.ttf",
    "/usr/share/fonts/truetype/noto/NotoSerif-Regular.ttf",
    "/usr/share/fonts/truetype/noto/NotoSansDisplay-Regular.ttf",
    "/usr/share/fonts/truetype/freefont/FreeSans.ttf",
    "/usr/share/fonts/truetype/freefont/FreeSerifItalic.ttf",
    "/usr/share/fonts/truetype/freefont/FreeMonoBold.ttf",
    "/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf",
    "/usr/share/fonts/opentype/urw-base35/NimbusRoman-Regular.otf",
    "/usr/share/fonts/opentype/urw-base35/URWGothic-Book.otf",
    "/usr/share/fonts/opentype/urw-base35/P052-Bold.otf",
]

WORDS = ("the of and to in is you that it he was for on are as with his they at be this "
         "have from or one had by word but not what all were we when your can said there use "
         "an each which she do how their if will up other about out many then them these so "
         "File Edit View Image Layer Select Filter Window Help Cancel OK Apply Save Open Close "
         "Size Width Height Resolution Scale Preview Settings Quality Model Photo Print "
         "Total Invoice Date Name Address Phone Email Amount Qty Price VAT").split()

# The mixes of reductions the networks train on: the kinds with their shares, the range of
# the Gaussian blur's sigma as a fraction of the factor, of the noise's sigma in 8-bit steps,
# and of the JPEG quality. Plain area reduction, what an image editor's own reduction gives, is
# the largest share. Photographs come from cameras and the web: stronger blur and noise, and
# JPEG. Hard-edged pages are screenshots and renderings: mostly plain reductions, mild blur and
# noise, no JPEG (its blocks would teach the network to smooth the edges it should keep).
DEGRADATION_MIX = dict(kinds=(("area", 0.40), ("bicubic", 0.20), ("blur", 0.15), ("noise", 0.15), ("jpeg", 0.10)),
                       blur=(0.2, 0.5), noise=(0.5, 3.0), jpeg_quality=(70, 95))
HARD_DEGRADATION_MIX = dict(kinds=(("area", 0.60), ("bicubic", 0.15), ("blur", 0.15), ("noise", 0.10)),
                            blur=(0.1, 0.3), noise=(0.5, 2.0))

# The validation degradations: blur (fraction of the factor) and noise (8-bit steps) of the
# blur-plus-noise case per kind; area and bicubic reductions have neither.
VALID_DEGRADATIONS = ("area", "bicubic", "blur+noise")
VALID_BLUR_NOISE = {"photo": (0.3, 1.0), "hard": (0.15, 0.5)}


def photo_file(entry):
    name, where = entry[0], entry[1]
    if os.path.isabs(where):
        if not os.path.exists(where):
            raise FileNotFoundError(f"photograph {name} not found: install {entry[2]}")
        return where
    files = glob.glob(os.path.join(WALLPAPERS, where, "contents", "images", "*"))
    if not files:
        raise FileNotFoundError(f"wallpaper {name} not found: install plasma-workspace-wallpapers")

    def area(path):
        w, h = os.path.splitext(os.path.basename(path))[0].split("x")
        return int(w) * int(h)
    return max(files, key=area)


def load_photo(entry, long_side):
    """The photograph as 8-bit RGB (h, w, 3), cropped to multiples of 8; a wallpaper is first
    reduced so that its long side is `long_side`."""
    im = Image.open(photo_file(entry)).convert("RGB")
    if not os.path.isabs(entry[1]):
        scale = long_side / max(im.size)
        im = im.resize((round(im.size[0] * scale), round(im.size[1] * scale)), Image.LANCZOS)
    arr = np.asarray(im)
    h, w = arr.shape[0] // 8 * 8, arr.shape[1] // 8 * 8
    return np.ascontiguousarray(arr[:h, :w])


def _colour(rng, dark=None):
    if dark is None:
        return tuple(rng.randrange(256) for _ in range(3))
    lo, hi = (0, 110) if dark else (150, 256)
    return tuple(rng.randrange(lo, hi) for _ in range(3))


def _text(rng, n):
    out = []
    for _ in range(n):
        r = rng.random()
        if r < 0.12:
            out.append(str(rng.randrange(0, 100000)))
        elif r < 0.2:
            out.append("".join(rng.choice("ABCDEFGHKLMNPRSTUVWXYZ") for _ in range(rng.randrange(2, 6))))
        else:
            w = rng.choice(WORDS)
            out.append(w.capitalize() if rng.random() < 0.2 else w)
    s = " ".join(out)
    return s + rng.choice(["", "", ".", ",", ":", "!", "?", ";", " (1)", " - 42%"])


class _Page:
    """Draws at twice the final size; `snap` keeps shape coordinates on the
    final pixel grid (screen-like crisp edges) instead of arbitrary positions."""

    def __init__(self, rng, size):
        self.rng = rng
        self.size = size
        self.big = size * 2
        bg = _colour(rng, dark=rng.random() < 0.3)
        self.im = Image.new("RGB", (self.big, self.big), bg)
        if rng.random() < 0.3:
            top, bottom = np.array(_colour(rng)), np.array(bg)
            t = np.linspace(0, 1, self.big)[:, None, None]
            grad = (top * (1 - t) + bottom * t).astype(np.uint8).repeat(self.big, 1)
            self.im = Image.fromarray(grad)
        self.draw = ImageDraw.Draw(self.im)
        self.snap = rng.random() < 0.5
        self.bg = bg

    def c(self, v):
        v = int(v)
        return v // 2 * 2 if self.snap else v

    def box(self, wmin, wmax, hmin, hmax):
        r = self.rng
        w, h = r.randrange(wmin, wmax) * 2, r.randrange(hmin, hmax) * 2
        x, y = r.randrange(-w // 4, self.big - w // 2), r.randrange(-h // 4, self.big - h // 2)
        return [self.c(x), self.c(y), self.c(x + w), self.c(y + h)]

    def font(self, px):
        return ImageFont.truetype(self.rng.choice(FONTS), max(2, int(px * 2)))

    def text_block(self):
        r = self.rng
        px = r.choice([7, 8, 9, 10, 11, 12, 13, 14, 16, 18, 20, 24, 28, 32, 40, 48])
        font = self.font(px)
        x, y = self.c(r.randrange(0, self.big - 40)), self.c(r.randrange(0, self.big - 20))
        ink = _colour(r, dark=sum(self.bg) > 380) if r.random() < 0.8 else _colour(r)
        if r.random() < 0.3:
            self.draw.rectangle(self.box(40, 300, 12, 80), fill=_colour(r))
        for line in range(r.randrange(1, 8)):
            self.draw.text((x, y + line * int(px * 2.5)), _text(r, r.randrange(1, 9)), font=font, fill=ink)

    def widget(self):
        r = self.rng
        x0, y0, x1, y1 = self.box(120, 420, 80, 300)
        face = _colour(r, dark=r.random() < 0.3)
        self.draw.rectangle([x0, y0, x1, y1], fill=face, outline=_colour(r), width=2)
        bar = self.c(r.randrange(18, 34) * 2)
        self.draw.rectangle([x0, y0, x1, y0 + bar], fill=_colour(r))
        self.draw.text((x0 + 12, y0 + 6), _text(r, 2), font=self.font(bar / 2 * 0.6),
                       fill=_colour(r, dark=r.random() < 0.5))
        for b in range(r.randrange(1, 4)):
            bx, by = x0 + 20 + b * 170, y1 - 70
            self.draw.rounded_rectangle([bx, by, bx + 150, by + 50], radius=r.randrange(0, 16),
                                        fill=_colour(r), outline=_colour(r, dark=True), width=2)
            self.draw.text((bx + 20, by + 10), r.choice(["OK", "Cancel", "Apply", "Save", "Open"]),
                           font=self.font(12), fill=_colour(r, dark=True))
        for k in range(r.randrange(0, 4)):
            cy = y0 + bar + 20 + k * 44
            self.draw.rectangle([x0 + 20, cy, x0 + 44, cy + 24], outline=_colour(r, dark=True), width=2)
            if r.random() < 0.5:
                self.draw.line([x0 + 24, cy + 12, x0 + 31, cy + 20, x0 + 41, cy + 4], fill=_colour(r), width=4)
            self.draw.text((x0 + 56, cy), _text(r, 2), font=self.font(11), fill=_colour(r, dark=True))

    def shape(self):
        r = self.rng
        b = self.box(8, 260, 8, 260)
        fill = _colour(r) if r.random() < 0.7 else None
        outline = _colour(r) if (fill is None or r.random() < 0.4) else None
        width = r.randrange(1, 7) * 2
        kind = r.randrange(4)
        if kind == 0:
            self.draw.rectangle(b, fill=fill, outline=outline, width=width)
        elif kind == 1:
            self.draw.ellipse(b, fill=fill, outline=outline, width=width)
        elif kind == 2:
            self.draw.rounded_rectangle(b, radius=r.randrange(2, 40), fill=fill, outline=outline, width=width)
        else:
            cx, cy = (b[0] + b[2]) / 2, (b[1] + b[3]) / 2
            n = r.randrange(3, 9)
            rad = (b[2] - b[0]) / 2
            star = r.random() < 0.4
            pts = []
            for i in range(n * (2 if star else 1)):
                a = 2 * math.pi * i / (n * (2 if star else 1)) + r.random() * 0.2
                rr = rad * (0.45 if star and i % 2 else 1.0)
                pts.append((cx + rr * math.cos(a), cy + rr * math.sin(a)))
            self.draw.polygon(pts, fill=fill or _colour(r), outline=outline)

    def lines(self):
        r = self.rng
        kind = r.randrange(3)
        ink = _colour(r)
        if kind == 0:  # free lines at any angle
            for _ in range(r.randrange(1, 6)):
                pts = [self.c(r.randrange(self.big)) for _ in range(4)]
                self.draw.line(pts, fill=ink, width=r.randrange(1, 6) * 2)
        elif kind == 1:  # table grid
            x0, y0, x1, y1 = self.box(100, 500, 60, 400)
            step_x, step_y = self.c(r.randrange(20, 80) * 2), self.c(r.randrange(10, 30) * 2)
            w = r.choice([2, 2, 4])
            for x in range(x0, x1 + 1, max(step_x, 4)):
                self.draw.line([x, y0, x, y1], fill=ink, width=w)
            for y in range(y0, y1 + 1, max(step_y, 4)):
                self.draw.line([x0, y, x1, y], fill=ink, width=w)
        else:  # chart polyline with axes
            x0, y0, x1, y1 = self.box(150, 500, 100, 300)
            self.draw.line([x0, y0, x0, y1, x1, y1], fill=_colour(r, dark=True), width=2)
            n = r.randrange(5, 30)
            pts = [(x0 + (x1 - x0) * i / (n - 1), y0 + (y1 - y0) * r.random()) for i in range(n)]
            self.draw.line(pts, fill=ink, width=r.randrange(1, 4) * 2, joint="curve")

    def pattern(self):
        r = self.rng
        x0, y0, x1, y1 = self.box(40, 200, 40, 200)
        a, b = _colour(r), _colour(r)
        step = r.choice([2, 4, 6, 8, 12, 16])
        kind = r.randrange(2)
        for y in range(y0, y1, step):
            for x in range(x0, x1, step):
                on = ((x - x0) // step + (y - y0) // step) % 2 if kind == 0 else ((x - x0) // step) % 2
                self.draw.rectangle([x, y, x + step - 1, y + step - 1], fill=a if on else b)

    def render(self):
        r = self.rng
        painters = [self.text_block] * 5 + [self.widget] * 2 + [self.shape] * 4 + [self.lines] * 2 + [self.pattern]
        for _ in range(r.randrange(18, 40)):
            r.choice(painters)()
        return np.asarray(self.im.reduce(2))


def render_page(seed, size):
    """One hard-edged page (size x size, 8-bit RGB), the same for the same seed."""
    return _Page(random.Random(seed), size).render()


def training_sets(pages=TRAIN_PAGES):
    photos = [load_photo(p, side) for p in PHOTOS if not p[4]
              for side in (TRAIN_PHOTO_LONG_SIDES if not os.path.isabs(p[1]) else TRAIN_PHOTO_LONG_SIDES[:1])]
    pages = [render_page(s, PAGE_SIZE) for s in range(pages)]
    return {"photo": photos, "hard": pages}


def validation_sets():
    photos = [load_photo(p, VALID_PHOTO_LONG_SIDE) for p in PHOTOS if p[4]]
    pages = [render_page(s, VALID_PAGE_SIZE) for s in VALID_PAGE_SEEDS]
    return {"photo": photos, "hard": pages}


def _mirror(j, length):
    j = np.where(j < 0, -j - 1, j)
    j = np.where(j >= length, 2 * length - 1 - j, j)
    return np.clip(j, 0, length - 1)


@functools.lru_cache(maxsize=16)
def bicubic_reduction_matrix(length, factor):
    """(length / factor, length) matrix of the usual bicubic reduction (a = -0.5, kernel
    stretched by the factor, pixel centres aligned, edges mirrored)."""
    def k(x):
        x = np.abs(x)
        return np.where(x < 1, 1.5 * x ** 3 - 2.5 * x ** 2 + 1,
                        np.where(x < 2, -0.5 * x ** 3 + 2.5 * x ** 2 - 4 * x + 2, 0.0))
    out = length // factor
    m = np.zeros((out, length))
    for i in range(out):
        centre = (i + 0.5) * factor - 0.5
        j = np.arange(math.floor(centre - 2 * factor), math.ceil(centre + 2 * factor) + 1)
        w = k((j - centre) / factor)
        np.add.at(m[i], _mirror(j, length), w / w.sum())
    return torch.from_numpy(m.astype(np.float32))


@functools.lru_cache(maxsize=64)
def reduction_matrix(length, factor, sigma):
    """(length / factor, length) matrix that blurs one axis with a Gaussian of
    `sigma` pixels (mirrored at the ends) and then averages boxes of `factor`
    samples: the degradation of one axis as a single matrix product."""
    radius = max(1, math.ceil(3 * sigma))
    t = np.arange(-radius, radius + 1)
    k = np.exp(-0.5 * (t / max(sigma, 1e-3)) ** 2)
    k /= k.sum()
    blur = np.zeros((length, length))
    rows = np.arange(length)
    for off, weight in zip(t, k):
        j = rows + off
        j = np.where(j < 0, -j, j)                        # mirror without repeating the edge
        j = np.where(j >= length, 2 * (length - 1) - j, j)
        np.add.at(blur, (rows, np.clip(j, 0, length - 1)), weight)
    box = np.kron(np.eye(length // factor), np.full((1, factor), 1.0 / factor))
    return torch.from_numpy((box @ blur).astype(np.float32))


def _quantise(x):
    return torch.round(x.clamp(0, 1) * 255) / 255


def _jpeg(x, quality):
    """One image (3, h, w, values 0..1 on the 8-bit grid) through JPEG at `quality`."""
    buf = io.BytesIO()
    Image.fromarray((x.permute(1, 2, 0).numpy() * 255 + 0.5).astype(np.uint8)).save(buf, "JPEG", quality=quality)
    buf.seek(0)
    return torch.from_numpy(np.asarray(Image.open(buf).convert("RGB")).copy()).permute(2, 0, 1).float() / 255


def degrade_one(hr, factor, kind, generator, blur=0.0, noise=0.0, quality=95):
    """Low-resolution 8-bit-quantised input (3, H/f, W/f, values 0..1) of one high-resolution
    image: a bicubic reduction for "bicubic", else a Gaussian blur of `blur` times the factor
    and an area reduction; then noise of `noise` 8-bit steps, quantisation, and for "jpeg"
    JPEG compression at `quality`."""
    _, h, w = hr.shape
    if kind == "bicubic":
        rows, cols = bicubic_reduction_matrix(h, factor), bicubic_reduction_matrix(w, factor)
    else:
        rows, cols = reduction_matrix(h, factor, blur * factor), reduction_matrix(w, factor, blur * factor)
    x = rows @ hr @ cols.T
    if noise:
        x = x + torch.randn(x.shape, generator=generator, dtype=x.dtype) * (noise / 255.0)
    x = _quantise(x)
    return _jpeg(x, quality) if kind == "jpeg" else x


def degrade_mix(hr, factor, rng, generator, mix=DEGRADATION_MIX):
    """Low-resolution inputs for a batch (N, 3, H, W), each image under a kind of reduction
    drawn from `mix` (`DEGRADATION_MIX` or `HARD_DEGRADATION_MIX`) with its strength drawn from
    the mix's ranges."""
    kinds, shares = zip(*mix["kinds"])
    out = []
    for img in hr:
        kind = rng.choices(kinds, shares)[0]
        out.append(degrade_one(img, factor, kind, generator,
                               blur=rng.uniform(*mix["blur"]) if kind == "blur" else 0.0,
                               noise=rng.uniform(*mix["noise"]) if kind == "noise" else 0.0,
                               # (a mix with JPEG draws a quality for every image)
                               quality=rng.randint(*mix["jpeg_quality"]) if "jpeg_quality" in mix else 95))
    return torch.stack(out)


def validation_pair(hr_u8, factor, kind, index, degradation):
    """The fixed low-resolution input of one validation image (8-bit array) under one of
    `VALID_DEGRADATIONS`."""
    gen = torch.Generator().manual_seed(7919 * (index + 1) + factor)
    hr = torch.tensor(hr_u8).permute(2, 0, 1).float() / 255
    blur, noise = VALID_BLUR_NOISE[kind] if degradation == "blur+noise" else (0.0, 0.0)
    lr = degrade_one(hr, factor, "bicubic" if degradation == "bicubic" else "area", gen, blur, noise)
    return (lr.permute(1, 2, 0).numpy() * 255 + 0.5).astype(np.uint8)
