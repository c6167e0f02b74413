/*
 * Folds the whole reduction along one axis into a table of weights per output sample. lumaTaps
 * builds the rows of the intermediate level, halves and sharpens them as often as asked and
 * flattens the result with tableOf; cubicTaps fills its rows directly and ends in the same
 * tableOf. Until then the weights stay in double, so folding several passes adds little rounding.
 */
#include "ReductionTaps.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

namespace Vemra::DataStorage::Detail {

namespace {

// One sample of a level as weights over the source samples first .. first + w.size() - 1.
struct Span {
    int first = 0;
    std::vector<double> w;
};

// The exact position ((2i + 1) srcLen - len) / (2 len) of sample i of `len` samples centred
// on `srcLen`: its whole part and its fraction.
void centredPosition(int64_t i, int64_t srcLen, int64_t len, int& whole, double& fraction)
{
    // The division rounds down for a negative num too, so the fraction lies in [0, 1). With srcLen
    // = 4, len = 8 and i = 0, num = -4 and den = 16 give whole = -1 and fraction = 0.75, the
    // position -0.25.
    const int64_t num = (2 * i + 1) * srcLen - len, den = 2 * len;
    const int64_t q = num >= 0 ? num / den : -((-num + den - 1) / den);
    whole = int(q);
    fraction = double(num - q * den) / double(den);
}

// Adds k x each of `parts` to one span covering them all, in the order given.
Span combine(const Span* const* parts, const double* k, int n)
{
    int lo = parts[0]->first, hi = lo;
    for (int t = 0; t < n; ++t) {
        lo = std::min(lo, parts[t]->first);
        hi = std::max(hi, parts[t]->first + int(parts[t]->w.size()));
    }
    Span out;
    out.first = lo;
    // Parts may overlap, repeat or leave gaps between them; a gap keeps weight 0.
    out.w.assign(size_t(hi - lo), 0.0);
    for (int t = 0; t < n; ++t)
        for (size_t j = 0; j < parts[t]->w.size(); ++j)
            out.w[size_t(parts[t]->first - lo) + j] += k[t] * parts[t]->w[j];
    return out;
}

std::vector<Span> bilinearLevel(int srcLen, int len)
{
    std::vector<Span> level(static_cast<size_t>(len));
    for (int j = 0; j < len; ++j) {
        int k;
        double fx;
        centredPosition(j, srcLen, len, k, fx);
        // Past an edge both neighbours clamp to the same sample, which then takes the full weight
        // as a single tap.
        const int a = std::clamp(k, 0, srcLen - 1), b = std::clamp(k + 1, 0, srcLen - 1);
        Span& s = level[size_t(j)];
        s.first = a;
        if (a == b)
            s.w = {(1.0 - fx) + fx};
        else
            s.w = {1.0 - fx, fx};
    }
    return level;
}

// The box halving and the sharpening filter of one level, as spans of the level below.
std::vector<Span> halveSharpened(const std::vector<Span>& level, double s)
{
    const int half = int(level.size()) / 2;
    const double norm = 1.0 / (2.0 * (s - 1.0));
    // The four weights sum to 1, so flat areas keep their level: s = 3 gives -0.25, 0.75, 0.75,
    // -0.25. s must not be 1, because norm divides by s - 1.
    const double filter[4] = {-norm, s * norm, s * norm, -norm};
    std::vector<Span> out(static_cast<size_t>(half));
    for (int x = 0; x < half; ++x) {
        const Span* parts[8];
        double k[8];
        for (int i = 0; i < 4; ++i) {
            // With half = 4 and x = 0 the pairs are (0, 1), (0, 1), (1, 2) and (3, 4). The lower
            // bound of 1 keeps c - 1 a valid index.
            const int c = std::max(2 * std::clamp(x + i - 1, 0, half - 1), 1);
            parts[2 * i] = &level[size_t(c - 1)];
            parts[2 * i + 1] = &level[size_t(c)];
            k[2 * i] = k[2 * i + 1] = 0.5 * filter[i];
        }
        out[size_t(x)] = combine(parts, k, 8);
    }
    return out;
}

AxisTaps tableOf(const std::vector<Span>& spans)
{
    AxisTaps t;
    t.first.reserve(spans.size());
    t.start.reserve(spans.size() + 1);
    t.start.push_back(0);
    for (const Span& s : spans) {
        t.first.push_back(s.first);
        for (double w : s.w)
            t.weights.push_back(float(w));
        t.start.push_back(int(t.weights.size()));
    }
    return t;
}

double keysHalf(double x)
{
    x = std::fabs(x);
    if (x < 1)
        return (1.5 * x - 2.5) * x * x + 1;
    if (x < 2)
        return ((-0.5 * x + 2.5) * x - 4) * x + 2;
    return 0;
}

} // namespace

AxisTaps lumaTaps(int srcLen, int outLen, int halvings, float sharpness)
{
    // Each halving halves the row count, so outLen = 100 with two halvings runs through 400, 200
    // and 100 rows.
    std::vector<Span> level = bilinearLevel(srcLen, outLen << halvings);
    for (int k = 0; k < halvings; ++k)
        level = halveSharpened(level, double(sharpness));
    return tableOf(level);
}

AxisTaps cubicTaps(int srcLen, int outLen)
{
    std::vector<Span> spans(static_cast<size_t>(outLen));
    for (int i = 0; i < outLen; ++i) {
        int k;
        double fx;
        centredPosition(i, srcLen, outLen, k, fx);
        const int lo = std::max(k - 1, 0), hi = std::min(k + 3, srcLen);
        Span& s = spans[size_t(i)];
        s.first = lo;
        double sum = 0;
        for (int j = lo; j < hi; ++j) {
            s.w.push_back(keysHalf(fx + double(k - j)));
            sum += s.w.back();
        }
        for (double& w : s.w)
            w /= sum;
    }
    return tableOf(spans);
}

} // namespace Vemra::DataStorage::Detail
