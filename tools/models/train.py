#!/usr/bin/python3
"""Trains the product's six enlargement networks and writes them as enciphered
model files.

    tools/models/train.py                      # all six, into app/resources/models
    tools/models/train.py --only PhotoX4       # one of them

For every network: train from fixed seeds, build the ONNX graph, check it
(onnx.checker, then the numpy evaluator and, with --onnxruntime-node, ONNX
Runtime against the PyTorch output on random tiles), encipher it and check that
deciphering gives the graph back. Each network trains on --threads threads of
its own (several networks at once with --jobs) from fixed seeds; with
--checkpoints a stopped run goes on where it stopped.
"""

import argparse
import json
import multiprocessing
import math
import os
import random
import subprocess
import sys
import tempfile
import time

import numpy as np
import torch
import torch.nn.functional as F

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import cipher  # noqa: E402
import data  # noqa: E402
import export  # noqa: E402
import net  # noqa: E402
import onnx_numpy  # noqa: E402

REPO = os.path.dirname(os.path.dirname(HERE))
DEFAULT_OUT = os.path.join(REPO, "app", "resources", "models")
BATCH = 16
LEARNING_RATE = 1e-3
LINEAR_RATE = 1e-4          # the cubic-initialised path moves slowly
WARMUP_STEPS = 200          # Adam's first steps at full rate would knock the body off balance
LATER_STAGE_RATE = 2e-4     # a later stage polishes the trained network, by default at a fifth of the rate
STAGE_NAMES = ("first", "second", "third", "fourth", "fifth")  # checkpoint NAME-<stage>.pt
CHECK_TILES = [(17, 23), (64, 64), (40, 97)]
CHECK_TOLERANCE = 1e-4
CHECKPOINT_STEPS = 250
# L1 trains photographs well; the squared error is what PSNR measures, and on hard-edged pages,
# where a reduced edge often leaves two or more sharp originals equally likely, L1 picks one of
# them where the squared error takes the blend that is nearest to all of them.
LOSSES = {"l1": F.l1_loss, "mse": F.mse_loss}


class Sampler:
    """Random training pairs: a crop of a high-resolution image of the model's
    material, in one of the eight flips and rotations, reduced by `data.degrade_mix`."""

    def __init__(self, sets, kind, factor, patch, seed):
        self.sets = sets
        self.kind = kind
        self.mix = data.HARD_DEGRADATION_MIX if kind == "hard" else data.DEGRADATION_MIX
        self.factor = factor
        self.hr_edge = patch * factor
        self.rng = random.Random(seed)
        self.gen = torch.Generator().manual_seed(seed)

    def _crop(self, kind):
        img = self.rng.choice(self.sets[kind])
        h, w, _ = img.shape
        y = self.rng.randrange(0, (h - self.hr_edge) // self.factor + 1) * self.factor
        x = self.rng.randrange(0, (w - self.hr_edge) // self.factor + 1) * self.factor
        crop = np.rot90(img[y:y + self.hr_edge, x:x + self.hr_edge], self.rng.randrange(4))
        return crop[:, ::-1] if self.rng.random() < 0.5 else crop

    def batch(self, size):
        kinds = [self.kind if self.kind != "mixed" else self.rng.choice(["photo", "hard"]) for _ in range(size)]
        hr = torch.from_numpy(np.stack([self._crop(k) for k in kinds])).permute(0, 3, 1, 2).float() / 255
        return data.degrade_mix(hr, self.factor, self.rng, self.gen, self.mix), hr


def run_training(name, model, sampler, steps, log, checkpoint=None, batch=BATCH, loss_fn=F.l1_loss,
                 rate_scale=1.0, views=1):
    """Adam from a fresh state, warm-up, cosine decay from `rate_scale` times the
    usual rates, on `loss_fn` of the mean over `views` (net.VIEWS), as the exported
    graph enlarges. With a checkpoint path, training saves its whole
    state there every `CHECKPOINT_STEPS` steps and, when the file exists, goes on
    from it (same result as a run that never stopped)."""
    linear = list(model.linear.parameters())
    others = [p for n, p in model.named_parameters() if not n.startswith("linear.")]
    opt = torch.optim.Adam([{"params": others, "lr": LEARNING_RATE * rate_scale},
                            {"params": linear, "lr": LINEAR_RATE * rate_scale}])

    def rate(s):
        return min(1.0, (s + 1) / WARMUP_STEPS) * (0.5 * (1 + math.cos(math.pi * s / steps)) * 0.99 + 0.01)
    sched = torch.optim.lr_scheduler.LambdaLR(opt, rate)
    enlarge = net.Views(model, views)
    start = time.time()
    running = 0.0
    first = 1
    if checkpoint and os.path.exists(checkpoint):
        state = torch.load(checkpoint)
        if state["steps"] != steps:
            raise RuntimeError(f"{checkpoint} is of a run of {state['steps']} steps, not {steps}")
        model.load_state_dict(state["model"])
        opt.load_state_dict(state["optimiser"])
        sched.load_state_dict(state["schedule"])
        sampler.rng.setstate(state["rng"])
        sampler.gen.set_state(state["generator"])
        first = state["step"] + 1
        log(f"{name} goes on from step {state['step']} of {checkpoint}")
    for step in range(first, steps + 1):
        lr, hr = sampler.batch(batch)
        loss = loss_fn(enlarge(lr), hr)
        opt.zero_grad()
        loss.backward()
        opt.step()
        sched.step()
        running += loss.item()
        if step % 250 == 0 or step == steps:
            log(f"{name} step {step}/{steps} loss {running / (250 if step % 250 == 0 else step % 250):.6f} "
                f"{time.time() - start:.0f} s")
            running = 0.0
        if checkpoint and (step % CHECKPOINT_STEPS == 0 or step == steps):
            torch.save(dict(steps=steps, step=step, model=model.state_dict(), optimiser=opt.state_dict(),
                            schedule=sched.state_dict(), rng=sampler.rng.getstate(),
                            generator=sampler.gen.get_state()), checkpoint + ".new")
            os.replace(checkpoint + ".new", checkpoint)


def train(name, sets, steps_scale, log, checkpoints=None):
    """The network trained from the cubic start with its fixed seed; each later stage of its row
    then goes on from there with a fresh optimiser, other samples (crops of its own size and batch
    if the row gives them), its own rate and, if the row gives them, on the mean over views."""
    cfg = net.MODELS[name]
    seed = sorted(net.MODELS).index(name) + 1
    sets = {"photo": sets["photo"], "hard": sets["hard"][:training_pages(name)]}
    torch.manual_seed(seed)
    model = net.build(name)
    batch, loss_fn = cfg.get("batch", BATCH), LOSSES[cfg.get("loss", "l1")]
    sampler = Sampler(sets, cfg["kind"], cfg["factor"], cfg["patch"], seed)
    run_training(name, model, sampler, max(1, int(cfg["steps"] * steps_scale)), log,
                 checkpoints and os.path.join(checkpoints, name + ".pt"), batch, loss_fn)
    for number, stage in enumerate(cfg.get("later_stages", ()), 1):
        sampler = Sampler(sets, cfg["kind"], cfg["factor"], stage.get("patch", cfg["patch"]), seed + 100 * number)
        run_training(f"{name} stage {number + 1}", model, sampler, max(1, int(stage["steps"] * steps_scale)), log,
                     checkpoints and os.path.join(checkpoints, f"{name}-{STAGE_NAMES[number]}.pt"),
                     stage.get("batch", batch), loss_fn, stage.get("rate", LATER_STAGE_RATE) / LEARNING_RATE,
                     stage.get("views", 1))
    return model.eval()


def check(name, model, plain, ort_modules, log):
    """Compares the ONNX graph with the PyTorch network on random tiles."""
    wrapped = net.ChannelsLast(net.Views(model, views(name))).eval()
    rng = np.random.RandomState(12345)
    for h, w in CHECK_TILES:
        x = rng.rand(1, h, w, 3).astype(np.float32)
        with torch.no_grad():
            ref = wrapped(torch.from_numpy(x)).numpy()
        results = {"numpy": onnx_numpy.run(plain, x)}
        if ort_modules:
            results["onnxruntime"] = run_ort(ort_modules, plain, x)
        for who, y in results.items():
            if y.shape != ref.shape:
                raise RuntimeError(f"{name}: {who} output shape {y.shape}, expected {ref.shape}")
            diff = float(np.abs(y - ref).max())
            if diff > CHECK_TOLERANCE:
                raise RuntimeError(f"{name}: {who} differs from PyTorch by {diff} on a {h}x{w} tile")
            log(f"{name}: {who} matches PyTorch on {h}x{w} (max difference {diff:.2e})")


def run_ort(modules, plain, x, threads=1):
    with tempfile.TemporaryDirectory() as tmp:
        model, src, dst = (os.path.join(tmp, n) for n in ("m.onnx", "in.f32", "out.f32"))
        with open(model, "wb") as f:
            f.write(plain)
        x.tofile(src)
        out = subprocess.run(["node", os.path.join(HERE, "ort_run.js"), modules, model, str(x.shape[1]),
                              str(x.shape[2]), str(threads), src, dst], check=True, stdout=subprocess.PIPE, text=True)
        dims = json.loads(out.stdout)["outputShape"]
        return np.fromfile(dst, np.float32).reshape(dims)


def write_model(name, plain, out_dir, log):
    sealed = cipher.encipher(plain)
    if cipher.decipher(sealed) != plain:
        raise RuntimeError(f"{name}: deciphering does not give the model back")
    if cipher.looks_plain(sealed):
        raise RuntimeError(f"{name}: the enciphered file would be taken as not enciphered")
    path = os.path.join(out_dir, name + ".ox")
    with open(path, "wb") as f:
        f.write(sealed)
    log(f"{name}: wrote {path} ({len(sealed)} bytes)")


def views(name):
    return net.MODELS[name].get("views", 1)


def training_pages(name):
    return net.MODELS[name].get("pages", data.TRAIN_PAGES)


def log(msg):
    print(time.strftime("%H:%M:%S"), msg, flush=True)


_job = {}


def make(name):
    """Trains, checks and writes one network (in a worker process)."""
    torch.set_num_threads(_job["threads"])
    model = train(name, _job["sets"], _job["steps_scale"], log, _job["checkpoints"])
    plain = export.to_onnx(model, name, views(name))
    check(name, model, plain, _job["ort"], log)
    write_model(name, plain, _job["out"], log)
    return name


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("--only", nargs="+", choices=sorted(net.MODELS), help="networks to train (default: all)")
    p.add_argument("--out", default=DEFAULT_OUT, help="folder for the .ox files")
    p.add_argument("--jobs", type=int, default=4, help="networks trained side by side, one thread each (default 4)")
    p.add_argument("--threads", type=int, default=1, help="threads per network (default 1)")
    p.add_argument("--checkpoints", metavar="FOLDER",
                   help="save each network's training state in FOLDER as it goes, and go on from a state "
                        "found there (to resume a run that was stopped)")
    p.add_argument("--steps-scale", type=float, default=1.0, help="fraction of the training steps (smoke tests)")
    p.add_argument("--onnxruntime-node", metavar="NODE_MODULES",
                   help="node_modules folder holding onnxruntime-node, to check the graphs with ONNX Runtime too")
    args = p.parse_args()
    os.makedirs(args.out, exist_ok=True)

    start = time.time()
    log("preparing training material")
    names = args.only or list(net.MODELS)
    _job.update(sets=data.training_sets(max(training_pages(n) for n in names)), steps_scale=args.steps_scale,
                ort=args.onnxruntime_node, out=args.out, threads=args.threads, checkpoints=args.checkpoints)
    if args.checkpoints:
        os.makedirs(args.checkpoints, exist_ok=True)
    log(f"{len(_job['sets']['photo'])} photographs, {len(_job['sets']['hard'])} hard-edged pages")
    # Longest first, so that the last ones to start are the quick ones.
    names = sorted(names, key=lambda n: -net.MODELS[n]["factor"])
    with multiprocessing.get_context("fork").Pool(min(args.jobs, len(names))) as pool:
        for name in pool.imap_unordered(make, names):
            log(f"{name} done")
    log(f"all done in {time.time() - start:.0f} s")


if __name__ == "__main__":
    main()
