"""Writes a trained network as a small, explicit ONNX graph (opset 17).

    input [1, h, w, 3] -> Transpose (to NCHW)
      linear path: Pad(edge, 2) -> Conv 5x5 -> phases at the input resolution
      body:        Pad(edge, reach) -> head, residual blocks, [staged upsampler,]
                   tail -> Slice (the reach cropped away)
      Add of both -> DepthToSpace -> Transpose -> output [1, S*h, S*w, 3]

The body's convolutions pad with zeros inside Conv; a residual block is Conv,
LeakyRelu, Conv and an Add of its input; the staged upsampler is Conv,
DepthToSpace(2), LeakyRelu before the tail, and there the linear path's phases,
reordered, go through DepthToSpace(2) too, so that both meet before the last
DepthToSpace(S/2). Adding before depth-to-space spares one pass over the
enlarged picture. A network with several views (net.VIEWS) runs this on the
picture and on its mirrored or transposed copies (Slice with negative steps,
Transpose), one after another, turns each result back and adds it to the sum,
its last convolutions scaled to give the mean.
The initialisers carry the PyTorch parameter names. Building
the graph by hand keeps it to the operators every ONNX Runtime since 1.10 runs
on the CPU, with no shape arithmetic left over from tracing.
"""

import numpy as np
import onnx
from onnx import TensorProto, helper, numpy_helper

from net import LEAKY_SLOPE, VIEWS, flipped_axes

OPSET = 17
IR_VERSION = 8


def _array(t):
    return t.detach().cpu().numpy().astype(np.float32)


def _finish(nodes, inits, name):
    graph = helper.make_graph(
        nodes, name,
        [helper.make_tensor_value_info("input", TensorProto.FLOAT, [1, "height", "width", 3])],
        [helper.make_tensor_value_info("output", TensorProto.FLOAT, [1, "out_height", "out_width", 3])],
        inits)
    model = helper.make_model(graph, producer_name="grandisor-models",
                              opset_imports=[helper.make_opsetid("", OPSET)])
    model.ir_version = IR_VERSION
    onnx.checker.check_model(model)
    return model.SerializeToString()


def _two_step_phase_order(factor):
    """The linear path's phase channels (colour c, sub-pixel row i, column j at
    c*S*S + i*S + j) reordered so that depth-to-space by 2 and then by S/2 puts
    them where one depth-to-space by S would: sub-pixel i = a*S/2 + i2 comes
    from the first step's row a and the second's row i2."""
    half = factor // 2
    order = np.empty(3 * factor * factor, np.int64)
    for c in range(3):
        for i in range(factor):
            for j in range(factor):
                (a, i2), (b, j2) = divmod(i, half), divmod(j, half)
                order[((c * half + i2) * half + j2) * 4 + a * 2 + b] = (c * factor + i) * factor + j
    return order


def to_onnx(net, name, views=1):
    """The graph of `net`; with several `views` (net.VIEWS), of the mean of its enlargements over
    them: each view's result is turned back, and the linear path and tail are scaled by 1/views so
    that a plain sum is the mean."""
    params = dict(net.named_parameters())
    r = net.reach
    inits = [numpy_helper.from_array(np.array([0, 0, p, p, 0, 0, p, p], np.int64), f"pads{p}") for p in (2, r)]
    arrays = {n: _array(t) for n, t in params.items()}
    if net.staged:
        order = _two_step_phase_order(net.factor)
        arrays["linear.weight"], arrays["linear.bias"] = arrays["linear.weight"][order], arrays["linear.bias"][order]
    for n in ("linear.weight", "linear.bias", "tail.weight", "tail.bias"):
        arrays[n] = arrays[n] / np.float32(views)
    inits += [numpy_helper.from_array(a, n) for n, a in arrays.items()]
    nodes = [helper.make_node("Transpose", ["input"], ["x"], perm=[0, 3, 1, 2])]

    def pad(src, radius, dst):
        nodes.append(helper.make_node("Pad", [src, f"pads{radius}"], [dst], mode="edge"))
        return dst

    def conv(src, module, dst, radius=1, zeros=1):
        nodes.append(helper.make_node("Conv", [src, module + ".weight", module + ".bias"], [dst],
                                      kernel_shape=[2 * radius + 1] * 2, pads=[zeros] * 4))
        return dst

    def leaky(src, dst):
        nodes.append(helper.make_node("LeakyRelu", [src], [dst], alpha=LEAKY_SLOPE))
        return dst

    def depth_to_space(src, dst, block):
        nodes.append(helper.make_node("DepthToSpace", [src], [dst], blocksize=block, mode="CRD"))
        return dst

    def axis_slice(src, dst, starts, ends, axes, steps=None):
        names = [src] + [f"{dst}_{k}" for k in ("starts", "ends", "axes", "steps")[:4 if steps else 3]]
        inits.extend(numpy_helper.from_array(np.array(v, np.int64), n)
                     for n, v in zip(names[1:], (starts, ends, axes, steps)))
        nodes.append(helper.make_node("Slice", names, [dst]))
        return dst

    def crop(src, dst, edge):
        return axis_slice(src, dst, [edge, edge], [-edge, -edge], [2, 3])

    def turn(src, dst, rows, cols):
        """`src` mirrored top to bottom (rows) and/or left to right (cols); as is with neither."""
        axes = flipped_axes(rows, cols)
        if not axes:
            return src
        n = len(axes)
        return axis_slice(src, dst, [-1] * n, [np.iinfo(np.int64).min] * n, axes, [-1] * n)

    def enlarge(x, p):
        """The network on `x` (NCHW); node names start with `p`."""
        linear = conv(pad(x, 2, p + "x_pad2"), "linear", p + "linear_phases", 2, 0)
        h = leaky(conv(pad(x, r, p + "x_padded"), "head", p + "head"), p + "feat_head")
        for i in range(len(net.blocks)):
            inner = leaky(conv(h, f"blocks.{i}.0", f"{p}block{i}_a"), f"{p}block{i}_a_act")
            nodes.append(helper.make_node("Add", [h, conv(inner, f"blocks.{i}.1", f"{p}block{i}_b")], [f"{p}feat{i}"]))
            h = f"{p}feat{i}"
        if net.staged:
            u = leaky(depth_to_space(conv(h, "up", p + "up"), p + "up_x2", 2), p + "up_act")
            residual, edge, block = conv(u, "tail", p + "tail"), 2 * r, net.factor // 2
            linear = depth_to_space(linear, p + "linear_x2", 2)
        else:
            residual, edge, block = conv(h, "tail", p + "tail"), r, net.factor
        nodes.append(helper.make_node("Add", [linear, crop(residual, p + "tail_inner", edge)], [p + "phases"]))
        return depth_to_space(p + "phases", p + "y", block)

    if views == 1:
        result = enlarge("x", "")
    else:
        # One view after another, each turned back and added as soon as it is done, so that
        # only one view's intermediate pictures are held at a time.
        result = None
        for k, (transposed, rows, cols) in enumerate(VIEWS[views]):
            p = f"v{k}_"
            src = "x"
            if transposed:
                nodes.append(helper.make_node("Transpose", [src], [p + "x"], perm=[0, 1, 3, 2]))
                src = p + "x"
            y = turn(enlarge(turn(src, p + "x_turned", rows, cols), p), p + "y_turned", rows, cols)
            if transposed:
                nodes.append(helper.make_node("Transpose", [y], [p + "y_back"], perm=[0, 1, 3, 2]))
                y = p + "y_back"
            if result is not None:
                nodes.append(helper.make_node("Add", [result, y], [p + "sum"]))
                y = p + "sum"
            result = y
    nodes.append(helper.make_node("Transpose", [result], ["output"], perm=[0, 2, 3, 1]))
    return _finish(nodes, inits, name)
