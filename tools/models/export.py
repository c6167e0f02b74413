"""Writes a trained network as a small, explicit ONNX graph (opset 17).

    input [1, h, w, 3] -> Transpose (to NCHW)
      linear path: Pad(edge, 2) -> Conv 5x5 -> DepthToSpace(S)
      body:        head, residual blocks, [staged upsampler,] tail -> DepthToSpace
      Add of both -> Transpose -> output [1, S*h, S*w, 3]

Every 3x3 convolution reads an edge-padded copy of its input (Pad, mode edge);
a residual block is Pad, Conv, LeakyRelu, Pad, Conv and an Add of its input; the
staged upsampler is Pad, Conv, DepthToSpace(2), LeakyRelu before the tail's
DepthToSpace(S/2). The initialisers carry the PyTorch parameter names. Building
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


def to_onnx(net, name):
    params = dict(net.named_parameters())
    inits = [numpy_helper.from_array(np.array([0, 0, r, r, 0, 0, r, r], np.int64), f"pads{r}") for r in (1, 2)]
    inits += [numpy_helper.from_array(_array(t), n) for n, t in params.items()]
    nodes = [helper.make_node("Transpose", ["input"], ["x"], perm=[0, 3, 1, 2])]

    def conv(src, module, dst, radius=1):
        nodes.append(helper.make_node("Pad", [src, f"pads{radius}"], [dst + "_padded"], mode="edge"))
        nodes.append(helper.make_node("Conv", [dst + "_padded", module + ".weight", module + ".bias"], [dst],
                                      kernel_shape=[2 * radius + 1] * 2))
        return dst

    def leaky(src, dst):
        nodes.append(helper.make_node("LeakyRelu", [src], [dst], alpha=LEAKY_SLOPE))
        return dst

    def depth_to_space(src, dst, block):
        nodes.append(helper.make_node("DepthToSpace", [src], [dst], blocksize=block, mode="CRD"))
        return dst

    linear = depth_to_space(conv("x", "linear", "linear_phases", 2), "linear", net.factor)
    h = leaky(conv("x", "head", "head"), "feat_head")
    for i in range(len(net.blocks)):
        inner = leaky(conv(h, f"blocks.{i}.0", f"block{i}_a"), f"block{i}_a_act")
        nodes.append(helper.make_node("Add", [h, conv(inner, f"blocks.{i}.1", f"block{i}_b")], [f"feat{i}"]))
        h = f"feat{i}"
    if net.staged:
        u = leaky(depth_to_space(conv(h, "up", "up"), "up_x2", 2), "up_act")
        residual = depth_to_space(conv(u, "tail", "tail"), "residual", net.factor // 2)
    else:
        residual = depth_to_space(conv(h, "tail", "tail"), "residual", net.factor)
    nodes += [helper.make_node("Add", [linear, residual], ["y"]),
              helper.make_node("Transpose", ["y"], ["output"], perm=[0, 2, 3, 1])]
    return _finish(nodes, inits, name)
