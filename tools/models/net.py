"""The enlargement network and the table of the six shipped networks.

Each network is a linear 5x5 path that starts as the product's cubic
enlargement (a = -0.75, pixel centres aligned), plus a body of residual blocks.
The body reads the input padded once by its reach, repeating the edge (as the
linear path does), so that the image border looks like the inside; its
convolutions then pad with zeros, which only reach the pixels cropped away at
the end. (A body whose every convolution pads by repeating the edge computes
much the same, but a runtime runs each of those pads as a copy of its own.)
The body's output goes to the enlarged image through one convolution and
depth-to-space, or, for a staged upsampler, first to twice the input resolution
and from there to the full factor. The last convolution of every block and of
the upsampler start at zero (with leaky ReLUs, so that no unit dies while the
first steps move them), so training starts from plain cubic enlargement and only
learns what improves on it. The exported graph takes and gives channels-last
tensors: input [1, h, w, 3], output [1, S*h, S*w, 3], R, G, B in 0..1.
"""

import numpy as np
import torch
import torch.nn as nn
import torch.nn.functional as F

import cubic

LEAKY_SLOPE = 0.1

# name: factor, training material, body channels, residual blocks, channels at twice the input
# resolution of a staged upsampler (0: one step to the full factor), steps, low-resolution patch
# edge; optionally the later stages (each its steps, and where it differs from the default its peak
# rate, default train.LATER_STAGE_RATE, its patch edge and batch size, default those of the first
# stage, and the views it trains the mean over, default 1: the network alone), the number of
# hard-edged training pages (default data.TRAIN_PAGES), the batch size (default train.BATCH), the
# loss ("l1", the default, or "mse") and the views the shipped graph averages over (`VIEWS`, default
# 1).
MODELS = {
    "PhotoX2": dict(factor=2, kind="photo", channels=16, blocks=1, stage_channels=0, steps=4000, patch=48),
    "PhotoX4": dict(factor=4, kind="photo", channels=16, blocks=2, stage_channels=0, steps=3500, patch=32),
    "PhotoX8": dict(factor=8, kind="photo", channels=48, blocks=3, stage_channels=32, steps=3000, patch=20),
    "HardX4": dict(factor=4, kind="hard", channels=40, blocks=2, stage_channels=24, steps=3000,
                   later_stages=[dict(steps=2000)], patch=56, pages=384, batch=8, loss="mse"),
    "HardX8": dict(factor=8, kind="hard", channels=48, blocks=3, stage_channels=32, steps=3000, patch=36,
                   later_stages=[dict(steps=6000, rate=1e-3, patch=56, batch=4),
                                 dict(steps=12000, rate=1e-3, patch=56, batch=4),
                                 dict(steps=4000, rate=5e-4, patch=56, batch=4),
                                 dict(steps=2000, rate=3e-4, patch=40, batch=2, views=8)],
                   pages=384, batch=8, loss="mse", views=8),
    "Uni_v3X4": dict(factor=4, kind="mixed", channels=40, blocks=2, stage_channels=24, steps=2500, patch=32),
}


def cubic_phase_weights(factor):
    """Conv weights (S*S*3, 3, 5, 5) that enlarge by `factor` with the cubic
    kernel, in depth-to-space (CRD) channel order: output channel c*S*S + i*S + j
    is colour c at sub-pixel row i, column j."""
    taps = np.zeros((factor, 5), np.float32)
    for p in range(factor):
        pos = (p + 0.5) / factor - 0.5          # offset from the input pixel's centre
        base = int(np.floor(pos))
        frac = pos - base
        for k in range(4):                      # source pixels base-1 .. base+2
            taps[p, base - 1 + k + 2] = cubic.kernel(abs(frac + 1 - k))
    w = np.zeros((3 * factor * factor, 3, 5, 5), np.float32)
    for c in range(3):
        for i in range(factor):
            for j in range(factor):
                w[c * factor * factor + i * factor + j, c] = np.outer(taps[i], taps[j])
    return torch.from_numpy(w)


def _replicate(x, r):
    return F.pad(x, (r, r, r, r), mode="replicate")


class ResidualNet(nn.Module):
    """Works in NCHW; `ChannelsLast` wraps it for export."""

    def __init__(self, factor, channels, blocks, stage_channels=0):
        super().__init__()
        self.factor = factor
        self.staged = stage_channels > 0
        self.linear = nn.Conv2d(3, 3 * factor * factor, 5)
        self.head = nn.Conv2d(3, channels, 3, padding=1)
        self.blocks = nn.ModuleList(nn.ModuleList([nn.Conv2d(channels, channels, 3, padding=1),
                                                   nn.Conv2d(channels, channels, 3, padding=1)])
                                    for _ in range(blocks))
        if self.staged:
            self.up = nn.Conv2d(channels, 4 * stage_channels, 3, padding=1)
            self.tail = nn.Conv2d(stage_channels, 3 * (factor // 2) ** 2, 3, padding=1)
        else:
            self.tail = nn.Conv2d(channels, 3 * factor * factor, 3, padding=1)
        with torch.no_grad():
            self.linear.weight.copy_(cubic_phase_weights(factor))
            self.linear.bias.zero_()
            growing = [self.head] + [b[0] for b in self.blocks] + ([self.up] if self.staged else [])
            for conv in growing:
                nn.init.kaiming_normal_(conv.weight, a=LEAKY_SLOPE, nonlinearity="leaky_relu")
                conv.bias.zero_()
            for conv in [b[1] for b in self.blocks] + [self.tail]:
                conv.weight.zero_()
                conv.bias.zero_()

    @property
    def reach(self):
        """How far, in input pixels, the zeros that the body's convolutions pad
        with reach into its output: each low-resolution convolution one pixel,
        the tail of a staged upsampler half a pixel more."""
        return 2 + 2 * len(self.blocks) + (1 if self.staged else 0)

    def forward(self, x):
        y = F.pixel_shuffle(self.linear(_replicate(x, 2)), self.factor)
        r = self.reach
        h = F.leaky_relu(self.head(_replicate(x, r)), LEAKY_SLOPE)
        for first, second in self.blocks:
            h = h + second(F.leaky_relu(first(h), LEAKY_SLOPE))
        if self.staged:
            t = self.tail(F.leaky_relu(F.pixel_shuffle(self.up(h), 2), LEAKY_SLOPE))
            crop, block = 2 * r, self.factor // 2
        else:
            t, crop, block = self.tail(h), r, self.factor
        return y + F.pixel_shuffle(t[:, :, crop:t.shape[2] - crop, crop:t.shape[3] - crop], block)


# The orientations an enlargement averages over (`views` in a row): (transposed, rows flipped, columns
# flipped). Each view enlarges the picture turned or mirrored and turns the result back; the mean of
# views cancels much of what the small network gets wrong in one orientation only.
VIEWS = {1: [(False, False, False)],
         8: [(t, r, c) for t in (False, True) for r, c in ((False, False), (True, True), (True, False), (False, True))]}


def flipped_axes(rows, cols):
    """The NCHW axes a view mirrors: 2 for its rows (top to bottom), 3 for its columns."""
    return [axis for axis, flipped in ((2, rows), (3, cols)) if flipped]


def _flip(x, rows, cols):
    axes = flipped_axes(rows, cols)
    return x.flip(axes) if axes else x


def _orient(x, transposed, rows, cols):
    return _flip(x.transpose(2, 3) if transposed else x, rows, cols)


def _orient_back(y, transposed, rows, cols):
    y = _flip(y, rows, cols)
    return y.transpose(2, 3) if transposed else y


class Views(nn.Module):
    """The mean of the network's enlargements over `VIEWS[views]`."""

    def __init__(self, net, views):
        super().__init__()
        self.net = net
        self.views = VIEWS[views]

    def forward(self, x):
        return sum(_orient_back(self.net(_orient(x, *v)), *v) for v in self.views) / len(self.views)


class ChannelsLast(nn.Module):
    def __init__(self, net):
        super().__init__()
        self.net = net

    def forward(self, x):
        return self.net(x.permute(0, 3, 1, 2)).permute(0, 2, 3, 1)


def build(name):
    cfg = MODELS[name]
    return ResidualNet(cfg["factor"], cfg["channels"], cfg["blocks"], cfg["stage_channels"])
