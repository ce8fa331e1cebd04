#!/usr/bin/python3
"""Random-weight ONNX models with the shapes of Parakeet TDT 0.6B (v2, English).

Writes, into the output folder, for each precision P in fp32, int8 (and int8s on request):
  encoder.P.onnx   FastConformer encoder: 128 log-mel features (1, 128, T) and their
                   length in, (1, 1024, T/8) frames and their length out
  decoder.P.onnx   prediction network: embedding and a two-layer LSTM of 640
  joiner.P.onnx    joint network: one encoder frame and one decoder output in,
                   vocabulary + blank + five duration logits out
The fp32 encoder is larger than protobuf's 2 GB limit: its weights go to
encoder.fp32.weights beside it (external data), as in published exports.

int8 is the dynamic-quantisation form of published int8 exports: every matrix
product with a constant weight becomes DynamicQuantizeLinear + MatMulInteger (or
ConvInteger for the 1x1 convolutions) + Cast + Mul by the two scales, with
per-tensor 8-bit weights; the decoder's LSTM becomes DynamicQuantizeLSTM. int8 has
unsigned weights (the quantiser's QUInt8, used by the exports we know of); int8s has
signed ones (QInt8), which ONNX Runtime multiplies by another kernel.

Compute time depends on the shapes, not on the weight values, so these models
run as long as the real ones; what they output is meaningless, except that the
joiner is biased so that greedy decoding emits one token every three encoder
frames (about 4.2 tokens a second, the rate of dictated speech), as the
benchmark's ggml model does.

The graphs are written node by node with the onnx package, not exported from a
torch module: the int8 form is then written as such, with no quantiser (ONNX
Runtime's Python tools are not in Debian), and no model has to sit in memory
twice. Only Debian's python3-onnx and python3-numpy are needed. Peak memory is
about 3.3 GB, while the single-file int8 encoder is serialised (the fp32
weights are streamed to their file).
"""
import argparse
import math
import os
import sys

import numpy as np
import onnx
from onnx import TensorProto, helper

MELS = 128
CHANNELS = 256  # subsampling convolutions
STATE = 1024
HEADS = 8
FEED_FORWARD = 4 * STATE
KERNEL = 9
POSITIONS = 5000  # the positional table covers inputs up to this many frames after subsampling
VOCABULARY = 1024
PREDICTION = 640
PREDICTION_LAYERS = 2
DURATIONS = 5
SPOKEN_TOKEN = 1
FRAMES_PER_TOKEN = 3
OPSET = 17


class Weights:
    """Initializers of one model, written inline or streamed to an external file."""

    def __init__(self, folder, external_name, rng):
        self.rng = rng
        self.initializers = []
        self.parameters = 0
        self.buffers = 0  # constant tables that are not learned (the positional table)
        self.external_name = external_name
        self.external = open(os.path.join(folder, external_name), "wb") if external_name else None
        self.offset = 0

    def add(self, name, array, learned=True):
        array = np.ascontiguousarray(array)
        if learned:
            self.parameters += array.size
        else:
            self.buffers += array.size
        tensor = TensorProto()
        tensor.name = name
        tensor.data_type = onnx.mapping.NP_TYPE_TO_TENSOR_TYPE[array.dtype]
        tensor.dims.extend(array.shape)
        if self.external is not None and array.nbytes >= 1024:
            data = array.tobytes()
            tensor.data_location = TensorProto.EXTERNAL
            for key, value in (("location", self.external_name), ("offset", str(self.offset)),
                               ("length", str(len(data)))):
                entry = tensor.external_data.add()
                entry.key, entry.value = key, value
            self.external.write(data)
            self.offset += len(data)
            pad = (-self.offset) % 4096  # aligned, so the runtime may map it
            self.external.write(b"\0" * pad)
            self.offset += pad
        else:
            tensor.raw_data = array.tobytes()
        self.initializers.append(tensor)
        return name

    def uniform(self, name, shape, scale):
        values = self.rng.random(shape, dtype=np.float32)
        values *= 2 * scale
        values -= scale
        return self.add(name, values)

    def close(self):
        if self.external is not None:
            self.external.close()


class Graph:
    def __init__(self, weights, int8, signed=False):
        self.weights = weights
        self.int8 = int8
        self.signed = signed
        self.nodes = []
        self.count = 0

    def name(self, hint):
        self.count += 1
        return f"{hint}_{self.count}"

    def op(self, op_type, inputs, hint=None, outputs=1, domain=None, **attributes):
        names = [self.name(hint or op_type.lower()) for _ in range(outputs)]
        self.nodes.append(helper.make_node(op_type, inputs, names, name=names[0] + "_node", domain=domain,
                                           **attributes))
        return names[0] if outputs == 1 else names

    def const(self, values, dtype=np.int64, hint="const"):
        return self.weights.add(self.name(hint), np.array(values, dtype=dtype))

    def quantised(self, name, shape):
        """8-bit weights with a per-tensor scale and zero point, as the dynamic quantiser writes them."""
        fan_in = shape[0] if len(shape) == 2 else int(np.prod(shape[1:]))
        if self.signed:
            values, zero_point = self.weights.rng.integers(-127, 128, shape, dtype=np.int8), np.int8(0)
        else:
            values, zero_point = self.weights.rng.integers(0, 256, shape, dtype=np.uint8), np.uint8(128)
        w = self.weights.add(name + "_quantized", values)
        scale = self.weights.add(name + "_scale", np.array(2.0 / (255.0 * math.sqrt(fan_in)), dtype=np.float32))
        zero = self.weights.add(name + "_zero_point", np.array(zero_point))
        return w, scale, zero

    def dynamic_quantise(self, x):
        return self.op("DynamicQuantizeLinear", [x], "quant", outputs=3)

    def linear(self, x, name, inputs, outputs, bias=False):
        """x @ W (+ b), W of shape (inputs, outputs)."""
        if self.int8:
            w, w_scale, w_zero = self.quantised(name, (inputs, outputs))
            xq, x_scale, x_zero = self.dynamic_quantise(x)
            product = self.op("MatMulInteger", [xq, w, x_zero, w_zero])
            scale = self.op("Mul", [x_scale, w_scale])
            y = self.op("Mul", [self.op("Cast", [product], to=TensorProto.FLOAT), scale])
        else:
            w = self.weights.uniform(name, (inputs, outputs), 1.0 / math.sqrt(inputs))
            y = self.op("MatMul", [x, w])
        if bias:
            y = self.op("Add", [y, self.weights.uniform(name + "_bias", (outputs,), 0.02)])
        return y

    def pointwise_conv(self, x, name, inputs, outputs):
        """A 1x1 Conv1d over (1, inputs, T), as exported; ConvInteger in the int8 form."""
        if self.int8:
            w, w_scale, w_zero = self.quantised(name, (outputs, inputs, 1))
            xq, x_scale, x_zero = self.dynamic_quantise(x)
            product = self.op("ConvInteger", [xq, w, x_zero, w_zero])
            scale = self.op("Mul", [x_scale, w_scale])
            return self.op("Mul", [self.op("Cast", [product], to=TensorProto.FLOAT), scale])
        w = self.weights.uniform(name, (outputs, inputs, 1), 1.0 / math.sqrt(inputs))
        return self.op("Conv", [x, w])

    def layer_norm(self, x, name):
        gamma = self.weights.add(name + ".weight", np.ones(STATE, np.float32))
        beta = self.weights.add(name + ".bias", np.zeros(STATE, np.float32))
        return self.op("LayerNormalization", [x, gamma, beta], axis=-1, epsilon=1e-5)

    def swish(self, x):
        return self.op("Mul", [x, self.op("Sigmoid", [x])])


def positional_table():
    """NeMo's relative positional table: positions T-1 .. -(T-1) for T up to POSITIONS."""
    positions = np.arange(POSITIONS - 1, -POSITIONS, -1, dtype=np.float32)[:, None]
    div = np.exp(np.arange(0, STATE, 2, dtype=np.float32) * -(math.log(10000.0) / STATE))
    table = np.zeros((2 * POSITIONS - 1, STATE), np.float32)
    table[:, 0::2] = np.sin(positions * div)
    table[:, 1::2] = np.cos(positions * div)
    return table[None]


def encoder(g, layers):
    w = g.weights
    i64 = lambda *v: g.const(list(v))
    # Subsampling: (1, 128, T) -> (1, 1, T, 128) -> three stride-2 convolutions -> (1, 256, T/8, 16).
    x = g.op("Unsqueeze", [g.op("Transpose", ["audio_signal"], perm=[0, 2, 1]), i64(1)])
    x = g.op("Conv", [x, w.uniform("pre_encode.conv.0.weight", (CHANNELS, 1, 3, 3), 0.3),
                      w.uniform("pre_encode.conv.0.bias", (CHANNELS,), 0.1)],
             kernel_shape=[3, 3], strides=[2, 2], pads=[1, 1, 1, 1])
    x = g.op("Relu", [x])
    for depthwise, pointwise in (("2", "3"), ("5", "6")):
        x = g.op("Conv", [x, w.uniform(f"pre_encode.conv.{depthwise}.weight", (CHANNELS, 1, 3, 3), 0.3),
                          w.uniform(f"pre_encode.conv.{depthwise}.bias", (CHANNELS,), 0.1)],
                 kernel_shape=[3, 3], strides=[2, 2], pads=[1, 1, 1, 1], group=CHANNELS)
        x = g.op("Conv", [x, w.uniform(f"pre_encode.conv.{pointwise}.weight", (CHANNELS, CHANNELS, 1, 1), 0.06),
                          w.uniform(f"pre_encode.conv.{pointwise}.bias", (CHANNELS,), 0.1)], kernel_shape=[1, 1])
        x = g.op("Relu", [x])
    x = g.op("Reshape", [g.op("Transpose", [x], perm=[0, 2, 1, 3]), i64(0, 0, -1)])
    x = g.linear(x, "pre_encode.out", CHANNELS * (MELS // 8), STATE, bias=True)  # (1, T', 1024)

    # Frame counts after each stride-2, padding-1, kernel-3 convolution: (n - 1) // 2 + 1.
    length = "length"
    for _ in range(3):
        length = g.op("Add", [g.op("Div", [g.op("Sub", [length, i64(1)]), i64(2)]), i64(1)])
    frames = g.op("Slice", [g.op("Shape", [x]), i64(1), i64(2)])  # [T'] as a 1-D tensor

    # Padding masks: (1, T') valid frames; attention (1, 1, T', T') and convolution (1, 1, T').
    valid = g.op("Less", [g.op("Range", [g.const(0), g.op("Squeeze", [frames, i64(0)]), g.const(1)]),
                          g.op("Unsqueeze", [length, i64(0)])])  # (1, T')
    valid = g.op("Reshape", [valid, i64(1, -1)])
    attention_pad = g.op("Not", [g.op("And", [g.op("Unsqueeze", [valid, i64(1, 3)]),
                                              g.op("Unsqueeze", [valid, i64(1, 2)])])])
    conv_pad = g.op("Not", [g.op("Unsqueeze", [valid, i64(1)])])
    minus = g.const(-10000.0, np.float32)
    zero = g.const(0.0, np.float32)

    # Relative positions T'-1 .. -(T'-1), cut from the middle of the table.
    table = w.add("pos_enc.pe", positional_table(), learned=False)
    start = g.op("Sub", [i64(POSITIONS), frames])
    end = g.op("Add", [i64(POSITIONS - 1), frames])
    positions = g.op("Slice", [table, start, end, i64(1)])  # (1, 2T'-1, 1024)
    x = g.op("Mul", [x, g.const(math.sqrt(STATE), np.float32)])

    d_head = STATE // HEADS
    heads_shape = i64(0, -1, HEADS, d_head)
    shift_shape = g.op("Concat", [i64(0, 0, -1), frames], axis=0)  # (1, H, 2T', T')
    back_shape = g.op("Concat", [i64(0, 0), frames, i64(-1)], axis=0)  # (1, H, T', 2T'-1)

    def feed_forward(x, name):
        h = g.layer_norm(x, name.replace("feed_forward", "norm_feed_forward"))
        h = g.swish(g.linear(h, name + ".linear1", STATE, FEED_FORWARD))
        h = g.linear(h, name + ".linear2", FEED_FORWARD, STATE)
        return g.op("Add", [x, g.op("Mul", [h, g.const(0.5, np.float32)])])

    for layer in range(layers):
        p = f"layers.{layer}."
        x = feed_forward(x, p + "feed_forward1")

        # Multi-head self-attention with relative positions (Transformer-XL form).
        h = g.layer_norm(x, p + "norm_self_att")
        q = g.op("Reshape", [g.linear(h, p + "self_attn.linear_q", STATE, STATE), heads_shape])
        k = g.op("Reshape", [g.linear(h, p + "self_attn.linear_k", STATE, STATE), heads_shape])
        v = g.op("Reshape", [g.linear(h, p + "self_attn.linear_v", STATE, STATE), heads_shape])
        pos = g.op("Reshape", [g.linear(positions, p + "self_attn.linear_pos", STATE, STATE), heads_shape])
        q_u = g.op("Transpose", [g.op("Add", [q, w.uniform(p + "self_attn.pos_bias_u", (HEADS, d_head), 0.02)])],
                   perm=[0, 2, 1, 3])
        q_v = g.op("Transpose", [g.op("Add", [q, w.uniform(p + "self_attn.pos_bias_v", (HEADS, d_head), 0.02)])],
                   perm=[0, 2, 1, 3])
        content = g.op("MatMul", [q_u, g.op("Transpose", [k], perm=[0, 2, 3, 1])])  # (1, H, T', T')
        relative = g.op("MatMul", [q_v, g.op("Transpose", [pos], perm=[0, 2, 3, 1])])  # (1, H, T', 2T'-1)
        # The relative shift: pad one column on the left, fold, drop the first row, unfold.
        relative = g.op("Pad", [relative, i64(0, 0, 0, 1, 0, 0, 0, 0)])
        relative = g.op("Slice", [g.op("Reshape", [relative, shift_shape]), i64(1), i64(2 ** 62), i64(2)])
        relative = g.op("Slice", [g.op("Reshape", [relative, back_shape]), i64(0), frames, i64(3)])
        scores = g.op("Mul", [g.op("Add", [content, relative]), g.const(1.0 / math.sqrt(d_head), np.float32)])
        scores = g.op("Where", [attention_pad, minus, scores])
        attention = g.op("Where", [attention_pad, zero, g.op("Softmax", [scores], axis=-1)])
        h = g.op("MatMul", [attention, g.op("Transpose", [v], perm=[0, 2, 1, 3])])  # (1, H, T', d)
        h = g.op("Reshape", [g.op("Transpose", [h], perm=[0, 2, 1, 3]), i64(0, 0, STATE)])
        x = g.op("Add", [x, g.linear(h, p + "self_attn.linear_out", STATE, STATE)])

        # Convolution module, channels first.
        h = g.op("Transpose", [g.layer_norm(x, p + "norm_conv")], perm=[0, 2, 1])
        h = g.pointwise_conv(h, p + "conv.pointwise_conv1", STATE, 2 * STATE)
        a, b = g.op("Split", [h, i64(STATE, STATE)], outputs=2, axis=1)
        h = g.op("Mul", [a, g.op("Sigmoid", [b])])  # GLU
        h = g.op("Where", [conv_pad, zero, h])
        h = g.op("Conv", [h, w.uniform(p + "conv.depthwise_conv.weight", (STATE, 1, KERNEL), 0.3)],
                 kernel_shape=[KERNEL], pads=[KERNEL // 2, KERNEL // 2], group=STATE)
        h = g.op("BatchNormalization", [h, w.add(p + "conv.batch_norm.weight", np.ones(STATE, np.float32)),
                                        w.add(p + "conv.batch_norm.bias", np.zeros(STATE, np.float32)),
                                        w.add(p + "conv.batch_norm.running_mean", np.zeros(STATE, np.float32)),
                                        w.add(p + "conv.batch_norm.running_var", np.ones(STATE, np.float32))],
                 epsilon=1e-5)
        h = g.pointwise_conv(g.swish(h), p + "conv.pointwise_conv2", STATE, STATE)
        x = g.op("Add", [x, g.op("Transpose", [h], perm=[0, 2, 1])])

        x = feed_forward(x, p + "feed_forward2")
        x = g.layer_norm(x, p + "norm_out")

    g.nodes.append(helper.make_node("Transpose", [x], ["outputs"], perm=[0, 2, 1]))
    g.nodes.append(helper.make_node("Identity", [length], ["encoded_lengths"]))
    inputs = [helper.make_tensor_value_info("audio_signal", TensorProto.FLOAT, [1, MELS, "T"]),
              helper.make_tensor_value_info("length", TensorProto.INT64, [1])]
    outputs = [helper.make_tensor_value_info("outputs", TensorProto.FLOAT, [1, STATE, "frames"]),
               helper.make_tensor_value_info("encoded_lengths", TensorProto.INT64, [1])]
    return inputs, outputs


def decoder(g):
    w = g.weights
    hidden = PREDICTION
    x = g.op("Gather", [w.uniform("prediction.embed.weight", (VOCABULARY + 1, hidden), 0.5), "targets"])  # (1, 1, P)
    x = g.op("Transpose", [x], perm=[1, 0, 2])  # (sequence, batch, P)
    scale = 1.0 / math.sqrt(hidden)
    h_out, c_out = [], []
    for layer in range(PREDICTION_LAYERS):
        h0 = g.op("Slice", ["states.h", g.const([layer]), g.const([layer + 1]), g.const([0])])
        c0 = g.op("Slice", ["states.c", g.const([layer]), g.const([layer + 1]), g.const([0])])
        name = f"prediction.dec_rnn.lstm.l{layer}"
        bias = w.uniform(name + ".bias", (1, 8 * hidden), 0.02)
        if g.int8:
            # Weights transposed to (directions, inputs, 4 * hidden), as the quantiser lays them out.
            wq, ws, wz = g.quantised(name + ".weight_ih", (1, hidden, 4 * hidden))
            rq, rs, rz = g.quantised(name + ".weight_hh", (1, hidden, 4 * hidden))
            ws, wz, rs, rz = (g.op("Reshape", [t, g.const([1])]) for t in (ws, wz, rs, rz))
            y, h, c = g.op("DynamicQuantizeLSTM", [x, wq, rq, bias, "", h0, c0, "", ws, wz, rs, rz], outputs=3,
                           domain="com.microsoft", hidden_size=hidden)
        else:
            y, h, c = g.op("LSTM", [x, w.uniform(name + ".weight_ih", (1, 4 * hidden, hidden), scale),
                                    w.uniform(name + ".weight_hh", (1, 4 * hidden, hidden), scale), bias, "", h0, c0],
                           outputs=3, hidden_size=hidden)
        x = g.op("Squeeze", [y, g.const([1])])  # (sequence, batch, P)
        h_out.append(h)
        c_out.append(c)
    g.nodes.append(helper.make_node("Transpose", [x], ["decoder_out"], perm=[1, 2, 0]))  # (1, P, 1)
    g.nodes.append(helper.make_node("Concat", h_out, ["states.h_out"], axis=0))
    g.nodes.append(helper.make_node("Concat", c_out, ["states.c_out"], axis=0))
    state = [PREDICTION_LAYERS, 1, hidden]
    inputs = [helper.make_tensor_value_info("targets", TensorProto.INT64, [1, 1]),
              helper.make_tensor_value_info("states.h", TensorProto.FLOAT, state),
              helper.make_tensor_value_info("states.c", TensorProto.FLOAT, state)]
    outputs = [helper.make_tensor_value_info("decoder_out", TensorProto.FLOAT, [1, hidden, 1]),
               helper.make_tensor_value_info("states.h_out", TensorProto.FLOAT, state),
               helper.make_tensor_value_info("states.c_out", TensorProto.FLOAT, state)]
    return inputs, outputs


def joiner(g):
    w = g.weights
    encoder_frame = g.linear("encoder_out", "joint.enc", STATE, PREDICTION, bias=True)  # (1, P)
    prediction = g.linear("decoder_out", "joint.pred", PREDICTION, PREDICTION, bias=True)
    h = g.op("Relu", [g.op("Add", [encoder_frame, prediction])])
    outputs = VOCABULARY + 1 + DURATIONS
    # Greedy decoding picks the spoken token and a skip of FRAMES_PER_TOKEN frames every time.
    bias = np.zeros(outputs, np.float32)
    bias[SPOKEN_TOKEN] = 30.0
    bias[VOCABULARY + 1 + FRAMES_PER_TOKEN] = 30.0
    y = g.linear(h, "joint.joint_net.2", PREDICTION, outputs)
    g.nodes.append(helper.make_node("Add", [y, w.add("joint.joint_net.2.bias", bias)], ["logits"]))
    inputs = [helper.make_tensor_value_info("encoder_out", TensorProto.FLOAT, [1, STATE]),
              helper.make_tensor_value_info("decoder_out", TensorProto.FLOAT, [1, PREDICTION])]
    outputs = [helper.make_tensor_value_info("logits", TensorProto.FLOAT, [1, outputs])]
    return inputs, outputs


def build(kind, precision, folder, layers, seed):
    if precision not in ("fp32", "int8", "int8s"):
        raise SystemExit(f"unknown precision {precision}: fp32, int8 or int8s")
    int8 = precision.startswith("int8")
    path = os.path.join(folder, f"{kind}.{precision}.onnx")
    external = f"{kind}.{precision}.weights" if (kind == "encoder" and not int8) else None
    weights = Weights(folder, external, np.random.default_rng(seed))
    g = Graph(weights, int8, signed=precision == "int8s")
    inputs, outputs = {"encoder": lambda: encoder(g, layers), "decoder": lambda: decoder(g),
                       "joiner": lambda: joiner(g)}[kind]()
    weights.close()
    graph = helper.make_graph(g.nodes, f"parakeet_{kind}", inputs, outputs, initializer=weights.initializers)
    opsets = [helper.make_opsetid("", OPSET)]
    if int8:
        opsets.append(helper.make_opsetid("com.microsoft", 1))
    model = helper.make_model(graph, opset_imports=opsets, producer_name="tavo-bench")
    model.ir_version = 8
    if not external:
        onnx.checker.check_model(model)
    with open(path, "wb") as out:
        out.write(model.SerializeToString())
    del model, graph
    size = os.path.getsize(path) + (os.path.getsize(os.path.join(folder, external)) if external else 0)
    return weights.parameters, weights.buffers, size


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--out", required=True, help="output folder (outside the repository: files of 3 GB)")
    parser.add_argument("--precisions", default="int8,fp32", help="comma-separated: int8, fp32, int8s (signed weights)")
    parser.add_argument("--layers", type=int, default=24, help="encoder layers (24 in the real model; fewer for "
                        "quick checks)")
    args = parser.parse_args()
    os.makedirs(args.out, exist_ok=True)
    published = {("encoder", "int8"): 620e6, ("encoder", "fp32"): 2.4e9}
    total = {}
    for precision in args.precisions.split(","):
        for seed, kind in enumerate(("encoder", "decoder", "joiner")):
            parameters, buffers, size = build(kind, precision, args.out, args.layers, seed + 1)
            total[precision] = total.get(precision, 0) + parameters
            note = f" (published: about {published[(kind, precision)] / 1e6:,.0f} MB)" if (kind, precision) in \
                published and args.layers == 24 else ""
            print(f"{kind}.{precision}: {parameters / 1e6:,.1f} M parameters (+ {buffers / 1e6:,.1f} M in the "
                  f"positional table), {size / 1e6:,.1f} MB = {size / 2 ** 20:,.1f} MiB{note}", flush=True)
    for precision, parameters in total.items():
        print(f"{precision} total: {parameters / 1e9:.3f} B parameters (Parakeet TDT 0.6B: about 0.6 B)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
