"""Cubic-convolution enlargement exactly as the product's resampler computes it.

The evaluation compares every network against this baseline, so it mirrors the
product's arithmetic step by step: single-precision tap positions and weights
(a = -0.75, pixel centres aligned, negative positions clamped to 0, edge samples
repeated), a vertical pass into float rows, then a horizontal pass whose five-tap
sums are accumulated in the same order, and one rounding at the end (half away
from zero, clamped to 0..255). Only enlargement (destination larger than the
source on both axes) is reproduced; the product's area pre-reductions never run
for it.
"""

import numpy as np

F32 = np.float32


def kernel(x):
    """K(x) for x >= 0 with a = -0.75, in single precision."""
    x = F32(x)
    if x < F32(1.0):
        return F32(F32(F32(F32(1.25) * x) * x) * x) - F32(F32(F32(2.25) * x) * x) + F32(1.0)
    if x < F32(2.0):
        return (F32(F32(F32(F32(-0.75) * x) * x) * x) + F32(F32(F32(3.75) * x) * x)
                - F32(F32(6.0) * x) + F32(3.0))
    return F32(0.0)


def cubic_taps(n, m):
    """Per destination index of one axis (source size n, destination size m):
    the five source indices (base-2 .. base+2, clamped only on border entries,
    which is equivalent to clamping them all) and their five weights."""
    idx = np.empty((m, 5), np.int64)
    wts = np.empty((m, 5), F32)
    for i in range(m):
        pos = F32(F32(F32(F32(i) + F32(0.5)) * F32(n)) / F32(m)) - F32(0.5)
        if pos < F32(0.0):
            pos = F32(0.0)
        base = int(pos)
        frac = F32(pos - F32(base))
        for k in range(5):
            wts[i, k] = kernel(abs(F32(frac + F32(2 - k))))
            idx[i, k] = min(max(base - 2 + k, 0), n - 1)
    return idx, wts


def _pass(src, idx, wts, axis):
    """Five-tap weighted sums along an axis, accumulated as
    ((((0 + s0*w0) + s1*w1) + s2*w2) + s3*w3) + s4*w4 in float32."""
    acc = np.zeros(src.shape[:axis] + (idx.shape[0],) + src.shape[axis + 1:], F32)
    shape = [1] * src.ndim
    shape[axis] = idx.shape[0]
    for k in range(5):
        taken = np.take(src, idx[:, k], axis=axis)
        acc = acc + taken * wts[:, k].reshape(shape)
    return acc


def enlarge_u8(img, width, height):
    """Enlarges an 8-bit image (h, w, channels) to (height, width) with the
    product's cubic resampling of 8-bit samples."""
    h, w = img.shape[:2]
    if width <= w or height <= h:
        raise ValueError("only enlargement is reproduced")
    src = img.astype(F32)
    vidx, vw = cubic_taps(h, height)
    hidx, hw = cubic_taps(w, width)
    rows = _pass(src, vidx, vw, 0)
    out = _pass(rows, hidx, hw, 1)
    rounded = np.trunc(out + np.where(out < 0, F32(-0.5), F32(0.5)))
    return np.clip(rounded, 0, 255).astype(np.uint8)
