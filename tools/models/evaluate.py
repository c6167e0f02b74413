#!/usr/bin/python3
"""Scores the shipped networks against the product's cubic resampling and a
Lanczos-3 enlargement on the validation photographs and hard-edged pages, and
times them through ONNX Runtime.

    tools/models/evaluate.py [--models FOLDER] [--compare FOLDER] [--onnxruntime-node NODE_MODULES]

The networks are read from their enciphered .ox files and run by ONNX Runtime
(with --onnxruntime-node, two threads) or else by the numpy evaluator, so the
table describes exactly the shipped bytes; `--compare` scores
the files of a second folder (earlier networks) beside them. Every validation
image is reduced by the network's factor in each of `data.VALID_DEGRADATIONS`
(plain area reduction, bicubic reduction, blur plus noise) and enlarged back.
Network outputs are clamped to 0..1 and stored as 8-bit samples as the product
does; the cubic baseline is the product's 8-bit cubic resampling (`cubic.py`),
the Lanczos-3 one the standard kernel, centred, edges repeated. PSNR is over R,
G and B of the whole image, the border band's PSNR over its outer 8 pixels
alone, SSIM (11x11 Gaussian window, sigma 1.5) the mean over R, G and B; each is
averaged over the images. Times are of ONNX Runtime (its Node binding) enlarging
a 256 x 256 source in one piece, best of three runs, in milliseconds per
megapixel of output, with 1 and with 8 intra-operation threads.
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
from train import DEFAULT_OUT, run_ort  # noqa: E402

BORDER_BAND = 8
EVAL_THREADS = 2
TIMING_EDGE = 256
TIMING_THREADS = (1, 8)
TIMING_RUNS = 3


def psnr(a, b):
    mse = np.mean((a.astype(np.float64) - b.astype(np.float64)) ** 2)
    return 10 * np.log10(255.0 ** 2 / max(mse, 1e-10))


def band_psnr(a, b, band=BORDER_BAND):
    """PSNR over the outer `band` pixels of the image only."""
    mask = np.ones(a.shape[:2], bool)
    mask[band:-band, band:-band] = False
    return psnr(a[mask], b[mask])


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


def lanczos3_matrix(n, factor):
    """(n * factor, n) matrix that enlarges one axis by `factor` with the Lanczos-3 kernel:
    destination pixel i sits at source position (i + 0.5) / factor - 0.5, its six taps are
    weighted by sinc(t) sinc(t / 3) and normalised to sum 1, and taps beyond the edge take the
    edge sample."""
    m = np.zeros((n * factor, n))
    for i in range(n * factor):
        pos = (i + 0.5) / factor - 0.5
        j = np.arange(int(np.floor(pos)) - 2, int(np.floor(pos)) + 4)
        t = pos - j
        w = np.sinc(t) * np.sinc(t / 3)
        np.add.at(m[i], np.clip(j, 0, n - 1), w / w.sum())
    return m


def lanczos3_u8(img, factor):
    rows = lanczos3_matrix(img.shape[0], factor)
    cols = lanczos3_matrix(img.shape[1], factor)
    out = np.einsum("yi,ijc,xj->yxc", rows, img.astype(np.float64), cols, optimize=True)
    return np.clip(np.floor(out + 0.5), 0, 255).astype(np.uint8)


def to_u8(y):
    """Float network output to 8-bit samples: clamped to 0..1, then v * 255 + 0.5 truncated."""
    return (np.clip(y, 0, 1) * 255 + 0.5).astype(np.uint8)


class Baselines:
    """The cubic and Lanczos-3 enlargements of every validation input, made once."""

    def __init__(self):
        self.cache = {}

    def get(self, lr, factor, key):
        if key not in self.cache:
            h, w = lr.shape[:2]
            self.cache[key] = (cubic.enlarge_u8(lr, w * factor, h * factor), lanczos3_u8(lr, factor))
        return self.cache[key]


def enlarge(model_bytes, lr, ort_modules):
    x = lr[None].astype(np.float32) / 255
    if ort_modules:
        return run_ort(ort_modules, model_bytes, x, EVAL_THREADS)[0]
    return onnx_numpy.run(model_bytes, x)[0]


def score(model_bytes, factor, kind, degradation, images, baselines, ort_modules):
    """Means over the images of: PSNR of the network, cubic, Lanczos-3; SSIM of the network
    and cubic; border-band PSNR of the network and cubic."""
    rows = []
    for i, hr in enumerate(images):
        lr = data.validation_pair(hr, factor, kind, i, degradation)
        out = to_u8(enlarge(model_bytes, lr, ort_modules))
        base, lanczos = baselines.get(lr, factor, (kind, degradation, factor, i))
        rows.append((psnr(out, hr), psnr(base, hr), psnr(lanczos, hr), ssim(out, hr), ssim(base, hr),
                     band_psnr(out, hr), band_psnr(base, hr)))
    return np.mean(np.array(rows), axis=0)


def ms_per_output_megapixel(modules, model_bytes, factor, threads):
    with tempfile.TemporaryDirectory() as tmp:
        path = os.path.join(tmp, "m.onnx")
        with open(path, "wb") as f:
            f.write(model_bytes)
        out = subprocess.run(["node", os.path.join(HERE, "ort_run.js"), modules, path, str(TIMING_EDGE),
                              str(TIMING_EDGE), str(threads), str(TIMING_RUNS)],
                             check=True, stdout=subprocess.PIPE, text=True)
    return min(json.loads(out.stdout)["ms"]) / ((TIMING_EDGE * factor) ** 2 / 1e6)


def read_model(folder, name):
    with open(os.path.join(folder, name + ".ox"), "rb") as f:
        return cipher.decipher(f.read())


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("--models", default=DEFAULT_OUT, help="folder holding the .ox files")
    p.add_argument("--compare", metavar="FOLDER", help="folder holding earlier .ox files to score beside them")
    p.add_argument("--only", nargs="+", choices=sorted(net.MODELS), help="networks to evaluate (default: all)")
    p.add_argument("--onnxruntime-node", metavar="NODE_MODULES", help="node_modules holding onnxruntime-node")
    args = p.parse_args()

    sets = data.validation_sets()
    print(f"validation: {len(sets['photo'])} photographs ({', '.join(data.VALID_PHOTOS)}), "
          f"{len(sets['hard'])} hard-edged pages")
    print()
    print("| network | files | material | reduction | PSNR net | PSNR cubic | PSNR Lanczos-3 | gain over cubic "
          "| SSIM net | SSIM cubic | border net | border cubic | border gain |")
    print("|---|---|---|---|---|---|---|---|---|---|---|---|---|")
    folders = [("new", args.models)] + ([("old", args.compare)] if args.compare else [])
    baselines = Baselines()
    timings = []
    for name in args.only or list(net.MODELS):
        cfg = net.MODELS[name]
        kinds = ["photo", "hard"] if cfg["kind"] == "mixed" else [cfg["kind"]]
        for label, folder in folders:
            model_bytes = read_model(folder, name)
            if args.onnxruntime_node:
                timings.append((name, label, [ms_per_output_megapixel(args.onnxruntime_node, model_bytes,
                                                                      cfg["factor"], t) for t in TIMING_THREADS]))
            for kind in kinds:
                for degradation in data.VALID_DEGRADATIONS:
                    n, c, lz, ns, cs, nb, cb = score(model_bytes, cfg["factor"], kind, degradation, sets[kind],
                                                     baselines, args.onnxruntime_node)
                    print(f"| {name} | {label} | {kind} | {degradation} | {n:.2f} | {c:.2f} | {lz:.2f} | {n - c:+.2f} "
                          f"| {ns:.4f} | {cs:.4f} | {nb:.2f} | {cb:.2f} | {nb - cb:+.2f} |", flush=True)
    if timings:
        print()
        print("| network | files | " + " | ".join(f"ms/output MP, {t} thread{'s' if t > 1 else ''}"
                                                   for t in TIMING_THREADS) + " |")
        print("|---|---|" + "---|" * len(TIMING_THREADS))
        for name, label, ms in timings:
            print(f"| {name} | {label} | " + " | ".join(f"{v:.0f}" for v in ms) + " |")


if __name__ == "__main__":
    main()
