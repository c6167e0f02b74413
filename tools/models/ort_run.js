// Runs one plain (deciphered) ONNX model through ONNX Runtime's Node binding:
// either on a given float32 input file (writing the output next to it, for the
// numeric check against PyTorch) or on a random input of a given size (timing).
//
//   node ort_run.js NODE_MODULES MODEL.onnx HEIGHT WIDTH THREADS [IN.f32 OUT.f32 | REPEAT]
//
// Prints one JSON line: {"outputShape": [...], "ms": [...]}.
'use strict';
const fs = require('fs');
const path = require('path');

async function main() {
  const [modules, model, h, w, threads, a, b] = process.argv.slice(2);
  const ort = require(path.join(modules, 'onnxruntime-node'));
  const session = await ort.InferenceSession.create(model, {
    intraOpNumThreads: Number(threads), interOpNumThreads: 1, graphOptimizationLevel: 'all',
  });
  const height = Number(h), width = Number(w);
  let data;
  let repeat = 1;
  if (b !== undefined) {
    const buf = fs.readFileSync(a);
    data = new Float32Array(buf.buffer, buf.byteOffset, buf.length / 4);
  } else {
    repeat = Number(a || 3);
    data = new Float32Array(height * width * 3);
    for (let i = 0; i < data.length; ++i) data[i] = (i * 2654435761 % 1000) / 1000;
  }
  const input = new ort.Tensor('float32', data, [1, height, width, 3]);
  const ms = [];
  let out;
  for (let r = 0; r < repeat; ++r) {
    const t0 = process.hrtime.bigint();
    const result = await session.run({ [session.inputNames[0]]: input });
    ms.push(Number(process.hrtime.bigint() - t0) / 1e6);
    out = result[session.outputNames[0]];
  }
  if (b !== undefined) fs.writeFileSync(b, Buffer.from(out.data.buffer, out.data.byteOffset, out.data.byteLength));
  console.log(JSON.stringify({ outputShape: out.dims, ms }));
}

main().catch((e) => { console.error(String(e)); process.exit(1); });
