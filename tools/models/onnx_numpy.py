"""A plain numpy evaluator for the few ONNX operators the exported networks use,
so that the exported files can be checked and evaluated without an ONNX
runtime in Python. Unknown operators or attributes are refused, never guessed."""

import numpy as np
import onnx
from onnx import numpy_helper

F32 = np.float32


def _attrs(node):
    return {a.name: onnx.helper.get_attribute_value(a) for a in node.attribute}


def _conv(x, w, b, a):
    if a.get("group", 1) != 1 or any(s != 1 for s in a.get("strides", [1, 1])) \
            or any(d != 1 for d in a.get("dilations", [1, 1])):
        raise NotImplementedError("Conv with groups, strides or dilations")
    top, left, bottom, right = a.get("pads", [0, 0, 0, 0])
    x = np.pad(x[0], ((0, 0), (top, bottom), (left, right)))
    cout, cin, kh, kw = w.shape
    h, wd = x.shape[1] - kh + 1, x.shape[2] - kw + 1
    xt = np.ascontiguousarray(x.transpose(1, 2, 0))          # H, W, Cin
    out = np.zeros((h * wd, cout), F32)
    for dy in range(kh):
        for dx in range(kw):
            patch = xt[dy:dy + h, dx:dx + wd].reshape(-1, cin)
            out += patch @ w[:, :, dy, dx].T
    if b is not None:
        out += b
    return out.T.reshape(1, cout, h, wd)


def _depth_to_space(x, a):
    if a.get("mode", b"DCR") != b"CRD":
        raise NotImplementedError("DepthToSpace mode")
    s = a["blocksize"]
    n, c, h, w = x.shape
    y = x.reshape(n, c // (s * s), s, s, h, w).transpose(0, 1, 4, 2, 5, 3)
    return y.reshape(n, c // (s * s), h * s, w * s)


def _pad(x, pads, a):
    if a.get("mode", b"constant") != b"edge":
        raise NotImplementedError("Pad mode")
    r = len(pads) // 2
    return np.pad(x, [(int(pads[i]), int(pads[i + r])) for i in range(r)], mode="edge")


def _slice(x, starts, ends, axes, steps=None):
    index = [slice(None)] * x.ndim
    for k, (start, end, axis) in enumerate(zip(starts, ends, axes)):
        index[int(axis)] = slice(int(start), int(end), 1 if steps is None else int(steps[k]))
    return np.ascontiguousarray(x[tuple(index)])


def run(model_bytes, x):
    """Runs the model on one float32 input and returns its first output."""
    model = onnx.load_from_string(model_bytes)
    g = model.graph
    env = {t.name: numpy_helper.to_array(t).astype(F32) if t.data_type == onnx.TensorProto.FLOAT
           else numpy_helper.to_array(t) for t in g.initializer}
    env[g.input[0].name] = x.astype(F32)
    for node in g.node:
        a = _attrs(node)
        i = [env[n] if n else None for n in node.input]
        op = node.op_type
        if op == "Transpose":
            y = np.ascontiguousarray(i[0].transpose(a["perm"]))
        elif op == "Pad":
            y = _pad(i[0], i[1], a)
        elif op == "Conv":
            y = _conv(i[0], i[1], i[2] if len(i) > 2 else None, a)
        elif op == "Relu":
            y = np.maximum(i[0], F32(0))
        elif op == "LeakyRelu":
            y = np.where(i[0] >= 0, i[0], i[0] * F32(a.get("alpha", 0.01)))
        elif op == "Add":
            y = i[0] + i[1]
        elif op == "DepthToSpace":
            y = _depth_to_space(i[0], a)
        elif op == "Slice" and len(i) in (4, 5):
            y = _slice(*i)
        else:
            raise NotImplementedError(op)
        env[node.output[0]] = y
    return env[g.output[0].name]
