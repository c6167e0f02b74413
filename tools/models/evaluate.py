#!/usr/bin/python3
"""Enlarges the validation images with every shipped network and with the
product's cubic resampling, and prints PSNR, SSIM and the runtime per
megapixel.

    tools/models/evaluate.py [--models app/resources/models] [--onnxruntime-node NODE_MODULES]

The networks are read from their enciphered .ox files and run by the numpy
evaluator, so the table describes exactly the shipped bytes. Network outputs are
clamped to 0..1 and stored as 8-bit samples as the product does; the cubic
baseline is the product's 8-bit cubic resampling. PSNR is over R, G and B, SSIM
(11x11 Gaussian window, sigma 1.5) is the mean over R, G and B; both leave out a
border of twice the factor and are averaged over the images. The runtime is that
of ONNX Runtime (through its Node binding, 4 threads) enlarging a 1000 x 1000
source, per megapixel of source; without --onnxruntime-node no runtime is given.
"""

import argparse
import json
import os
import subprocess
import sys
import tempfile

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import cipher  # noqa: E402
import cubic  # noqa: E402
import data  # noqa: E402
import net  # noqa: E402
import onnx_numpy  # noqa: E402
from train import DEFAULT_OUT  # noqa: E402

TIMING_EDGE = 1000
TIMING_THREADS = 4
TIMING_RUNS = 3


def psnr(a, b):
    mse = np.mean((a.astype(np.float64) - b.astype(np.float64)) ** 2)
    return 10 * np.log10(255.0 ** 2 / mse)


def _gauss_filter(x, k):
    r = len(k) // 2
    h, w = x.shape
    rows = sum(k[i] * x[i:h - 2 * r + i] for i in range(len(k)))
    return sum(k[i] * rows[:, i:w - 2 * r + i] for i in range(len(k)))


def ssim(a, b):
    t = np.arange(-5, 6)
    k = np.exp(-0.5 * (t / 1.5) ** 2)
    k /= k.sum()
    c1, c2 = (0.01 * 255) ** 2, (0.03 * 255) ** 2
    values = []
    for c in range(3):
        x, y = a[..., c].astype(np.float64), b[..., c].astype(np.float64)
        mx, my = _gauss_filter(x, k), _gauss_filter(y, k)
        sxx = _gauss_filter(x * x, k) - mx * mx
        syy = _gauss_filter(y * y, k) - my * my
        sxy = _gauss_filter(x * y, k) - mx * my
        m = ((2 * mx * my + c1) * (2 * sxy + c2)) / ((mx * mx + my * my + c1) * (sxx + syy + c2))
        values.append(m.mean())
    return float(np.mean(values))


def to_u8(y):
    """Float network output to 8-bit samples: clamped to 0..1, then v * 255 + 0.5 truncated."""
    return (np.clip(y, 0, 1) * 255 + 0.5).astype(np.uint8)


def score(model_bytes, factor, kind, images):
    net_psnr, net_ssim, cub_psnr, cub_ssim = [], [], [], []
    crop = 2 * factor
    for i, hr in enumerate(images):
        lr = data.validation_pair(hr, factor, kind, i)
        out = to_u8(onnx_numpy.run(model_bytes, lr[None].astype(np.float32) / 255)[0])
        base = cubic.enlarge_u8(lr, lr.shape[1] * factor, lr.shape[0] * factor)
        ref = hr[crop:-crop, crop:-crop]
        out, base = out[crop:-crop, crop:-crop], base[crop:-crop, crop:-crop]
        net_psnr.append(psnr(out, ref))
        net_ssim.append(ssim(out, ref))
        cub_psnr.append(psnr(base, ref))
        cub_ssim.append(ssim(base, ref))
    return tuple(float(np.mean(v)) for v in (net_psnr, net_ssim, cub_psnr, cub_ssim))


def ms_per_megapixel(modules, model_bytes):
    with tempfile.TemporaryDirectory() as tmp:
        path = os.path.join(tmp, "m.onnx")
        with open(path, "wb") as f:
            f.write(model_bytes)
        out = subprocess.run(["node", os.path.join(HERE, "ort_run.js"), modules, path, str(TIMING_EDGE),
                              str(TIMING_EDGE), str(TIMING_THREADS), str(TIMING_RUNS)],
                             check=True, stdout=subprocess.PIPE, text=True)
    return min(json.loads(out.stdout)["ms"]) / (TIMING_EDGE * TIMING_EDGE / 1e6)


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("--models", default=DEFAULT_OUT, help="folder holding the .ox files")
    p.add_argument("--only", nargs="+", choices=sorted(net.MODELS), help="networks to evaluate (default: all)")
    p.add_argument("--onnxruntime-node", metavar="NODE_MODULES", help="node_modules holding onnxruntime-node")
    args = p.parse_args()

    sets = data.validation_sets()
    print(f"validation: {len(sets['photo'])} photographs ({', '.join(data.VALID_PHOTOS)}), "
          f"{len(sets['hard'])} hard-edged pages")
    print()
    print("| network | material | factor | PSNR net | PSNR cubic | gain dB | SSIM net | SSIM cubic | ms/MP |")
    print("|---|---|---|---|---|---|---|---|---|")
    for name in args.only or list(net.MODELS):
        cfg = net.MODELS[name]
        with open(os.path.join(args.models, name + ".ox"), "rb") as f:
            model_bytes = cipher.decipher(f.read())
        timing = f"{ms_per_megapixel(args.onnxruntime_node, model_bytes):.0f}" if args.onnxruntime_node else "-"
        kinds = ["photo", "hard"] if cfg["kind"] == "mixed" else [cfg["kind"]]
        for kind in kinds:
            n_psnr, n_ssim, c_psnr, c_ssim = score(model_bytes, cfg["factor"], kind, sets[kind])
            print(f"| {name} | {kind} | x{cfg['factor']} | {n_psnr:.2f} | {c_psnr:.2f} | {n_psnr - c_psnr:+.2f} "
                  f"| {n_ssim:.4f} | {c_ssim:.4f} | {timing} |", flush=True)


if __name__ == "__main__":
    main()
