/*
 * Walks, patches and inverts the colour table of a cLUT. Sample visits the nodes in storage order,
 * hands each one's input and output values to a callback and can write the outputs back. PatchNode
 * overwrites the outputs of one node addressed by its input values. EvalReverse leaves the table
 * alone and runs Newton steps through Eval to find the inputs whose Lab colour comes closest to a
 * target.
 */
#include "cmm/LUT.h"

#include "cmm/ColorNumerics.h"
#include "cmm/Log.h"
#include "cmm/Saturate.h"

#include <algorithm>

namespace Vemra::CMM {

bool cLUT::Sample(SampleCallback callback, void* cargo, uint32_t sampleFlags)
{
    // At least two points are needed, since the node position is divided by points - 1.
    if (!(flags & kTable) || grid.gridPoints < 2)
        return false;
    const bool throughInput = (sampleFlags & kSampleThroughInputCurves) && (flags & kInputCurves)
                           && CurveSetUsable(kInputCurves);
    const bool throughOutput = (sampleFlags & kSampleThroughOutputCurves)
                            && (flags & kOutputCurves) && CurveSetUsable(kOutputCurves);
    const bool store = !(sampleFlags & kSampleInspectOnly);
    const int32_t points = grid.gridPoints;

    // Grid indices of the current node, input 0 slowest: an odometer instead of a division
    // per input and node.
    int32_t index[kMaxChannels] = {};
    const size_t nodes = table.size() / size_t(nOut);
    for (size_t node = 0; node < nodes; ++node) {
        uint16_t in[kMaxChannels] = {};
        uint16_t out[kMaxChannels] = {};
        for (int j = 0; j < nIn; ++j) {
            // With 4 points, index 1 gives 1 * 65535 / 3 = 21845. The reversed input curve then
            // turns this grid position into the value a caller would feed in.
            in[j] = RoundToU16(float(index[j]) * 65535.0f / float(points - 1));
            if (throughInput)
                in[j] = ReverseEvalCurve16(inputCurves.domain, in[j],
                                           inputCurves.curves[j].table.data());
        }
        uint16_t* values = table.data() + node * size_t(nOut);
        for (int c = 0; c < nOut; ++c)
            out[c] = throughOutput ? EvalCurve16(outputCurves.domain, values[c],
                                                 outputCurves.curves[c].table.data())
                                   : values[c];

        // A zero return stops the walk; nodes stored before it keep their new values.
        if (callback(in, out, cargo) == 0)
            return false;

        if (store) {
            // The callback worked on values behind the output curve, so they go back through its
            // reverse before storage.
            for (int c = 0; c < nOut; ++c)
                values[c] = throughOutput ? ReverseEvalCurve16(outputCurves.domain, out[c],
                                                               outputCurves.curves[c].table.data())
                                          : out[c];
        }
        // The last input runs fastest: with two inputs of 3 points, (0, 2) carries over to (1, 0).
        for (int j = nIn - 1; j >= 0; --j) {
            if (++index[j] < points)
                break;
            index[j] = 0;
        }
    }
    return true;
}

void cLUT::PatchNode(const uint16_t* in, const uint16_t* values, int count, int n)
{
    // The grid is searched with the raw input values, so a table behind input curves is refused.
    if ((flags & kInputCurves) || !(flags & kTable) || count < 1)
        return;
    const uint16_t node[4] = {in[0], n > 1 ? in[1] : uint16_t(0), n > 2 ? in[2] : uint16_t(0),
                              n > 3 ? in[3] : uint16_t(0)};
    const int32_t index = FindGridNode(grid, node, n);
    if (index < 0 || n > nIn)
        return;
    const size_t stored = size_t(std::min(count, nOut));
    if (size_t(index) + stored > table.size())
        return;
    // The index is already an offset into the table, not a node number, so it isn't multiplied by
    // nOut.
    std::copy_n(values, stored, table.data() + index);
}

float cLUT::EvalReverse(const uint16_t target[4], uint16_t result[4], const uint16_t hint[4]) const
{
    if (!IsValid()) {
        qCCritical(cmmLogCategory, "cLUT::EvalReverse, LUT is not valid\n");
        return 0.0f;
    }
    sCIELab goal;
    LabFromLabV2(goal, target);
    // With four inputs the fourth is held at the target's value and only the other three are
    // solved.
    const uint16_t k = nIn == 4 ? target[3] : 0;

    // Zero-filled: the table reads nIn inputs and we decode three outputs, whatever its shape.
    uint16_t in[kMaxChannels] = {};
    uint16_t out[kMaxChannels] = {};
    in[3] = k;
    auto evalAt = [&](const float x[3]) {
        for (int j = 0; j < 3; ++j)
            in[j] = RoundToU16(x[j] * 65535.0f);
        Eval(in, out);
        sCIELab lab;
        LabFromLabV2(lab, out);
        return lab;
    };

    float x[3] = {0.3f, 0.3f, 0.3f};
    // The hint is used only when its fourth value is nonzero.
    if (hint[3] != 0)
        for (int j = 0; j < 3; ++j)
            x[j] = hint[j] / 65535.0f;
    float best = 1e20f;
    uint16_t answer[3] = {0, 0, 0};

    for (int iteration = 0; iteration < 30; ++iteration) {
        const sCIELab here = evalAt(x);
        const float e = DeltaE(here, goal);
        // The first pass always beats 1e20; later a step that brings no gain ends the search.
        if (e >= best)
            break;
        best = e;
        // Must precede the differences below, because evalAt overwrites in.
        std::copy_n(in, 3, answer);

        // Forward differences, stepping back from the upper end of the range.
        sMatrix3 jacobian;
        for (int j = 0; j < 3; ++j) {
            // A step of 0.001 is about 65 codes, enough to survive rounding to 16 bits.
            const float step = x[j] < 0.999f ? 0.001f : -0.001f;
            float moved[3] = {x[0], x[1], x[2]};
            moved[j] += step;
            const sCIELab there = evalAt(moved);
            jacobian.m[0][j] = (there.L - here.L) / step;
            jacobian.m[1][j] = (there.a - here.a) / step;
            jacobian.m[2][j] = (there.b - here.b) / step;
        }
        sMatrix3 inverse;
        // A singular matrix gives no direction, so the best answer so far stands.
        if (!Matrix3Inverse(jacobian, inverse))
            break;
        const sCIEXYZ residual{here.L - goal.L, here.a - goal.a, here.b - goal.b};
        const sCIEXYZ delta = inverse * residual;
        x[0] = std::clamp(x[0] - delta.X, 0.0f, 1.0f);
        x[1] = std::clamp(x[1] - delta.Y, 0.0f, 1.0f);
        x[2] = std::clamp(x[2] - delta.Z, 0.0f, 1.0f);
    }

    result[0] = answer[0];
    result[1] = answer[1];
    result[2] = answer[2];
    result[3] = k;
    return best;
}

} // namespace Vemra::CMM
