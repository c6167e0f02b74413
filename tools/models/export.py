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
enlarged picture. The initialisers carry the PyTorch parameter names. Building
the graph by hand keeps it to the operators every ONNX Runtime since 1.10 runs
on the CPU, with no shape arithmetic left over from tracing.
"""

import numpy as np
import onnx
from onnx import TensorProto, helper, numpy_helper

from net import LEAKY_SLOPE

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


def to_onnx(net, name):
    params = dict(net.named_parameters())
    r = net.reach
    inits = [numpy_helper.from_array(np.array([0, 0, p, p, 0, 0, p, p], np.int64), f"pads{p}") for p in (2, r)]
    arrays = {n: _array(t) for n, t in params.items()}
    if net.staged:
        order = _two_step_phase_order(net.factor)
        arrays["linear.weight"], arrays["linear.bias"] = arrays["linear.weight"][order], arrays["linear.bias"][order]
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

    def crop(src, dst, edge):
        inits.extend(numpy_helper.from_array(np.array(v, np.int64), f"{dst}_{k}")
                     for k, v in (("starts", [edge, edge]), ("ends", [-edge, -edge]), ("axes", [2, 3])))
        nodes.append(helper.make_node("Slice", [src, f"{dst}_starts", f"{dst}_ends", f"{dst}_axes"], [dst]))
        return dst

    linear = conv(pad("x", 2, "x_pad2"), "linear", "linear_phases", 2, 0)
    h = leaky(conv(pad("x", r, "x_padded"), "head", "head"), "feat_head")
    for i in range(len(net.blocks)):
        inner = leaky(conv(h, f"blocks.{i}.0", f"block{i}_a"), f"block{i}_a_act")
        nodes.append(helper.make_node("Add", [h, conv(inner, f"blocks.{i}.1", f"block{i}_b")], [f"feat{i}"]))
        h = f"feat{i}"
    if net.staged:
        u = leaky(depth_to_space(conv(h, "up", "up"), "up_x2", 2), "up_act")
        residual, edge, block = conv(u, "tail", "tail"), 2 * r, net.factor // 2
        linear = depth_to_space(linear, "linear_x2", 2)
    else:
        residual, edge, block = conv(h, "tail", "tail"), r, net.factor
    nodes.append(helper.make_node("Add", [linear, crop(residual, "tail_inner", edge)], ["phases"]))
    nodes += [helper.make_node("DepthToSpace", ["phases"], ["y"], blocksize=block, mode="CRD"),
              helper.make_node("Transpose", ["y"], ["output"], perm=[0, 2, 3, 1])]
    return _finish(nodes, inits, name)
