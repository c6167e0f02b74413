"""The enlargement network and the table of the six shipped networks.

Each network is a linear 5x5 path that starts as the product's cubic
enlargement (a = -0.75, pixel centres aligned) plus a small convolutional body
whose last layer starts at zero (with leaky ReLUs, so that no unit dies while
the first steps move the zeroed layer), both producing factor^2 x 3 channels per input
pixel that depth-to-space turns into the enlarged image. Training therefore
starts from plain cubic enlargement and only learns what improves on it. The
exported graph takes and gives channels-last tensors: input [1, h, w, 3], output
[1, S*h, S*w, 3], R, G, B in 0..1.
"""

import numpy as np
import torch
import torch.nn as nn
import torch.nn.functional as F

import cubic

LEAKY_SLOPE = 0.1

# name: factor, training material, body channels, body layers, steps (first stage, second stage),
# low-resolution patch edge; optionally He initialisation of the body and the number of
# hard-edged training pages (default data.TRAIN_PAGES)
MODELS = {
    "PhotoX2": dict(factor=2, kind="photo", channels=32, layers=4, steps=4000, patch=48),
    "PhotoX4": dict(factor=4, kind="photo", channels=32, layers=4, steps=5000, patch=40),
    "PhotoX8": dict(factor=8, kind="photo", channels=48, layers=7, steps=1800, second_stage=1200, patch=24),
    "HardX4": dict(factor=4, kind="hard", channels=32, layers=4, steps=5000, patch=40),
    "HardX8": dict(factor=8, kind="hard", channels=48, layers=7, steps=20000, second_stage=6000, patch=24,
                   he_init=True, pages=768),
    "Uni_v3X4": dict(factor=4, kind="mixed", channels=32, layers=4, steps=3500, patch=40),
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


class EnlargeNet(nn.Module):
    """Works in NCHW; `ChannelsLast` wraps it for export."""

    def __init__(self, factor, channels, layers, he_init=False):
        super().__init__()
        self.factor = factor
        out = 3 * factor * factor
        self.linear = nn.Conv2d(3, out, 5)
        self.head = nn.Conv2d(3, channels, 3, padding=1)
        self.body = nn.ModuleList(nn.Conv2d(channels, channels, 3, padding=1) for _ in range(layers - 1))
        self.tail = nn.Conv2d(channels, out, 3, padding=1)
        with torch.no_grad():
            self.linear.weight.copy_(cubic_phase_weights(factor))
            self.linear.bias.zero_()
            self.tail.weight.zero_()
            self.tail.bias.zero_()
            if he_init:
                # With PyTorch's default initialisation the signal shrinks at every
                # leaky layer; through seven or more the body's output is too faint
                # for the zeroed tail to learn from. He initialisation keeps its scale.
                for conv in [self.head, *self.body]:
                    nn.init.kaiming_normal_(conv.weight, a=LEAKY_SLOPE, nonlinearity="leaky_relu")
                    conv.bias.zero_()

    def forward(self, x):
        y = self.linear(F.pad(x, (2, 2, 2, 2), mode="replicate"))
        h = F.leaky_relu(self.head(x), LEAKY_SLOPE)
        for conv in self.body:
            h = F.leaky_relu(conv(h), LEAKY_SLOPE)
        return F.pixel_shuffle(y + self.tail(h), self.factor)


class ChannelsLast(nn.Module):
    def __init__(self, net):
        super().__init__()
        self.net = net

    def forward(self, x):
        return self.net(x.permute(0, 3, 1, 2)).permute(0, 2, 3, 1)


def build(name):
    cfg = MODELS[name]
    return EnlargeNet(cfg["factor"], cfg["channels"], cfg["layers"], cfg.get("he_init", False))
