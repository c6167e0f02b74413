#!/usr/bin/python3
"""Writes the two small images on which the engine's tests check the shipped
networks: a photograph that no network trains on (a 192 x 192 crop of the
validation photograph "coffee" of python3-skimage, CC0 by Rachel Michetti) and
a hard-edged page (a 192 x 192 crop of validation page 100000), as binary PPM.

    tools/models/make_test_images.py [FOLDER]     # default app/engine/tests/fixtures
"""

import os
import sys

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import data  # noqa: E402

REPO = os.path.dirname(os.path.dirname(HERE))
EDGE = 192
PHOTO = ("coffee", 150, 300)        # name, top, left
PAGE = (100000, 256, 0)             # seed, top, left


def write_ppm(path, img):
    with open(path, "wb") as f:
        f.write(b"P6\n%d %d\n255\n" % (img.shape[1], img.shape[0]))
        f.write(np.ascontiguousarray(img, np.uint8).tobytes())


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(REPO, "app", "engine", "tests", "fixtures")
    name, top, left = PHOTO
    photo = data.load_photo(next(p for p in data.PHOTOS if p[0] == name), data.VALID_PHOTO_LONG_SIDE)
    write_ppm(os.path.join(folder, "network_photo.ppm"), photo[top:top + EDGE, left:left + EDGE])
    seed, top, left = PAGE
    page = data.render_page(seed, data.VALID_PAGE_SIZE)
    write_ppm(os.path.join(folder, "network_page.ppm"), page[top:top + EDGE, left:left + EDGE])


if __name__ == "__main__":
    main()
