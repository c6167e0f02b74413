#include "engine/NeuralScale.h"

#include "datastorage/ChannelTransfer.h"
#include "datastorage/ColorProcessing.h"
#include "datastorage/Logging.h"
#include "datastorage/PlaneTransfer.h"
#include "engine/CubicResample.h"
#include "engine/MemoryBudget.h"
#include "kernel/JobsPool.h"
#include "nn/Manager.h"
#include "nn/RunGroup.h"
#include "nn/Startup.h"
#include "nn/Tensor.h"
#include "nn/TensorConvert.h"
#include "nn/WorkingMemoryHold.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <optional>
#include <utility>

using Vemra::DataStorage::DataChannel;
using Vemra::DataStorage::PixelFormat;
using Vemra::DataStorage::PixelPlane;
using Vemra::DataStorage::ProgressData;
using Rect = Vemra::Detail::RectT<int>;
namespace CMM = Vemra::CMM;
namespace NN = Vemra::NN;
namespace DS = Vemra::DataStorage;

const PixelFormat nnWorkFormat(DS::MaskRGB, DS::TypeFloat);

namespace {

constexpr unsigned allChannels = DS::MaskAllSlots;

std::atomic<int32_t> tileRunsOverride{0};

bool canceled(const ProgressData* progress)
{
    return progress && progress->isCanceled();
}

// Round half away from zero; nothing when the result leaves the positive int range.
std::optional<int32_t> scaledSide(double x, int32_t side)
{
    const double v = std::round(x * double(side));
    if (!(v >= 1.0 && v <= double(std::numeric_limits<int32_t>::max())))
        return std::nullopt;
    return int32_t(v);
}

uint64_t pixelCount(ISize size)
{
    return uint64_t(std::max(size.width, 0)) * uint64_t(std::max(size.height, 0));
}

uint64_t bytesPerPixel(const PixelPlane& plane)
{
    const PixelFormat format = plane.pixelFormat(allChannels);
    return uint64_t(format.pixelSize);
}

// How the colours reach the network: RGB as they are; gray, CMYK and Lab through the
// colour-managed copy into the RGB working space and back. Anything else cannot.
enum class ColourLayout { RGB, Converted, Other };

ColourLayout colourLayoutOf(const PixelPlane& plane)
{
    const unsigned colour = plane.channelMask(DS::MaskColor);
    if (colour == DS::MaskRGB)
        return ColourLayout::RGB;
    if (colour == DS::MaskGray || colour == DS::MaskCMYK || colour == DS::MaskLab)
        return ColourLayout::Converted;
    return ColourLayout::Other;
}

// Whether the colour engine converts the plane's colours into the network's working RGB
// (a plane without profile) and back.
bool convertsBothWays(const PixelPlane& plane)
{
    const PixelFormat colours = plane.pixelFormat(DS::MaskColor);
    CMM::cProfile::ptr_t from = plane.profile().ref(), work;
    if (!DS::makeColorProcessing(colours, from, nnWorkFormat, work))
        return false;
    CMM::cProfile::ptr_t back = plane.profile().ref(), workBack;
    return bool(DS::makeColorProcessing(nnWorkFormat, workBack, colours, back));
}

QString modelName(NN::ModelType type)
{
    const std::string_view name = NN::modelTypeName(type);
    return QString::fromUtf8(name.data(), int(name.size()));
}

PixelPlane planeLike(const PixelPlane& src, ISize size)
{
    PixelPlane plane(src.pixelFormat(allChannels), size, src.profile());
    plane.setPalette(src.paletteRef());
    return plane;
}

// Float channels may overshoot 0..1 in the cubic kernel; alpha must not.
void clampFloatChannel(DataChannel& channel)
{
    if (channel.type() != DS::TypeFloat)
        return;
    const ISize size = channel.size();
    std::vector<float> band(size_t(size.width) * 64);
    for (int y0 = 0; y0 < size.height; y0 += 64) {
        const Rect rect{0, y0, size.width, std::min(size.height, y0 + 64)};
        const size_t count = size_t(rect.width()) * size_t(rect.height());
        getData(channel, rect, band.data(), unsigned(size.width * sizeof(float)));
        bool changed = false;
        for (size_t i = 0; i < count; ++i) {
            const float v = band[i];
            const float c = std::clamp(v, 0.0f, 1.0f);
            changed |= c != v;
            band[i] = c;
        }
        if (changed)
            setData(channel, rect, band.data(), unsigned(size.width * sizeof(float)));
    }
}

void clampAlpha(PixelPlane& plane)
{
    if (plane.hasChannel(DS::IdAlpha) && plane.channelType(DS::IdAlpha) == DS::TypeFloat)
        clampFloatChannel(*plane.writableChannel(DS::IdAlpha));
}

void clampUnit(float* values, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        values[i] = std::clamp(values[i], 0.0f, 1.0f);
}

bool cubicOnly(const PixelPlane& src, PixelPlane& dst, QString& message, ProgressData* progress, ISize target,
               const Rect& part)
{
    const ISize size = src.size();
    if (size.width <= 0 || size.height <= 0 || target.width <= 0 || target.height <= 0) {
        message = QStringLiteral("Invalid parameters");
        return false;
    }
    const int type = src.channelType(0);
    if (type != DS::TypeUInt8 && type != DS::TypeUInt16 && type != DS::TypeFloat) {
        message = QStringLiteral("Unsupported sample type for resampling (%1)").arg(type);
        return false;
    }
    if (!Vemra::fitsMemoryBudget(pixelCount(target) * bytesPerPixel(src), target, message))
        return false;
    dst = planeLike(src, target);
    ProgressStage stage(progress);
    if (type == DS::TypeFloat)
        DS::rescaleBSpline<float, PixelPlane, PixelPlane>(&src, &dst, progress, false, part);
    else if (type == DS::TypeUInt16)
        DS::rescaleBSpline<unsigned short, PixelPlane, PixelPlane>(&src, &dst, progress, false, part);
    else
        DS::rescaleBSpline<unsigned char, PixelPlane, PixelPlane>(&src, &dst, progress, false, part);
    clampAlpha(dst);
    return !canceled(progress);
}

// Why no network of the type can enlarge src, if none can.
std::optional<QString> neuralUnavailable(const PixelPlane& src, NN::ModelType type)
{
    if (!NN::isFrameworkRunning())
        return QStringLiteral("no neural-network framework");
    if (NN::frameworkApi().type() == NN::FrameworkType::None)
        return QStringLiteral("ONNX Runtime is missing or unusable");
    const int32_t tile = NN::tileSize(type);
    const int32_t margin = NN::tileMargin(type);
    const ColourLayout layout = colourLayoutOf(src);
    if (layout == ColourLayout::Other)
        return QStringLiteral("the colour channels are not gray, RGB, CMYK or Lab");
    if (src.channelType(0) == 0)
        return QStringLiteral("the channels differ in sample type");
    if (layout == ColourLayout::Converted && !convertsBothWays(src))
        return QStringLiteral("no colour conversion between the image's profile and the working RGB");
    if (tile <= margin)
        return QStringLiteral("tile size %1 is not above the margin %2 of %3").arg(tile).arg(margin).arg(modelName(type));
    return std::nullopt;
}

// Per axis, the source span [first, last) of whole-run tiles whose outputs are all that
// source pixels [from, to) of an axis of `length` get: the tiles that cover them, plus the one
// before when that would be the window's only tile (the first tile of a window is never moved
// or mirrored, unlike the last tile of the image). Tiled alone, the span gives those tiles
// exactly as the whole run does; only the first tile's leading overlap, which the pixels lie
// beyond, lacks the blend with its predecessor.
std::pair<int32_t, int32_t> tileSpan(int32_t from, int32_t to, int32_t length, int32_t tile, int32_t margin)
{
    const int32_t step = tile - margin;
    const int32_t count = std::max<int32_t>(1, (length + tile - 2 * margin - 1) / step);
    const int32_t reachBack = from - tile + 1;
    int32_t first = std::clamp(reachBack <= 0 ? 0 : (reachBack + step - 1) / step, 0, count - 1);
    const int32_t last = std::clamp((to - 1) / step, 0, count - 1);
    if (first == last && first > 0)
        --first;
    return {first * step, std::min(length, last * step + tile)};
}

// The source window whose tiles give network output pixels `part` as the whole run does.
Rect tileWindow(ISize size, int32_t tile, int32_t margin, int32_t scale, const Rect& part)
{
    const auto [x0, x1] = tileSpan(part.x0 / scale, (part.x1 + scale - 1) / scale, size.width, tile, margin);
    const auto [y0, y1] = tileSpan(part.y0 / scale, (part.y1 + scale - 1) / scale, size.height, tile, margin);
    return {x0, y0, x1, y1};
}

template <typename T>
void rescaleAlpha(const DataChannel* src, DataChannel* dst, ProgressData* progress)
{
    DS::rescaleBSpline<T>(src, dst, progress, true);
}

// The edge pixel repeats: 0 1 2 | 2 1 0 | 0 1 2 ...
int32_t mirrored(int32_t v, int32_t n)
{
    const int32_t r = v % n;
    return (v / n) % 2 == 0 ? r : n - 1 - r;
}

void readTileIn(TileBuffer& buffer, const PixelPlane& plane, const Rect& rect, bool mirror)
{
    buffer.resize(rect.width(), rect.height());
    const Rect inside = rect.intersected(plane.rect());
    tGetData(plane, inside, buffer.data.data(), unsigned(buffer.width) * 12u, nnWorkFormat);
    const int32_t vw = inside.width();
    const int32_t vh = inside.height();
    if (!mirror || inside.isEmpty() || (vw >= buffer.width && vh >= buffer.height))
        return;
    for (int32_t r = 0; r < buffer.height; ++r) {
        const float* from = buffer.row(mirrored(r, vh));
        float* to = buffer.row(r);
        for (int32_t c = r < vh ? vw : 0; c < buffer.width; ++c) {
            const int32_t sc = mirrored(c, vw);
            to[3 * c] = from[3 * sc];
            to[3 * c + 1] = from[3 * sc + 1];
            to[3 * c + 2] = from[3 * sc + 2];
        }
    }
}

// Rows of a strip: those of a tile's output, which for a source lower than a tile are those of
// the source (a fixed-size tile's rows below them are cut off).
int32_t stripRows(ISize size, int32_t tile, int32_t scale)
{
    return scale * std::min(tile, size.height);
}

// The tiles a network is given: T x T for fixed-size networks, at most the source's extent on
// each axis for clipped ones.
ISize tileExtent(ISize size, int32_t tile, int32_t strategy)
{
    if (strategy == 1)
        return {tile, tile};
    return {std::min(tile, size.width), std::min(tile, size.height)};
}

// How an enlargement of src to target goes through the network of type.
struct NeuralPlan {
    int32_t tile = 0;
    int32_t margin = 0;
    int32_t strategy = 0;
    int32_t scale = 1;
    ISize netSize;
    bool fit = false; // the network's output is fitted to the target
    ColourLayout layout = ColourLayout::Other;
    // An RGB image enlarged by the network's own factor gets the network's strips straight into
    // the destination; otherwise they go into a working RGB copy that is fitted to the target
    // size or converted back to the image's colours.
    bool direct = false;
};

NeuralPlan planFor(const PixelPlane& src, ISize target, NN::ModelType type)
{
    NeuralPlan plan;
    const ISize size = src.size();
    plan.tile = NN::tileSize(type);
    plan.margin = NN::tileMargin(type);
    plan.strategy = NN::strategy(type);
    plan.scale = NN::scaleFactor(type);
    plan.netSize = {plan.scale * size.width, plan.scale * size.height};
    plan.fit = plan.netSize.width != target.width || plan.netSize.height != target.height;
    plan.layout = colourLayoutOf(src);
    plan.direct = !plan.fit && plan.layout == ColourLayout::RGB;
    return plan;
}

// Everything an enlargement holds at its peak, from the sizes it will allocate: the converted
// input (sources other than RGB), the network output, the fitted copy, the destination and two
// strips; then per tile in the network its input and output and the runtime's working memory
// for the run, which measured 4 to 10 times the output tile for the shipped networks.
NeuralMemory memoryOf(const PixelPlane& src, ISize target, const NeuralPlan& plan)
{
    const uint64_t floatPixel = 12;
    const ISize size = src.size();
    const uint64_t strips = 2 * uint64_t(plan.netSize.width) * uint64_t(stripRows(size, plan.tile, plan.scale)) * floatPixel;
    NeuralMemory memory;
    memory.planes = (plan.layout == ColourLayout::Converted ? pixelCount(size) * floatPixel : 0)
        + (plan.direct ? 0 : pixelCount(plan.netSize) * floatPixel) + (plan.fit ? pixelCount(target) * floatPixel : 0)
        + pixelCount(target) * bytesPerPixel(src) + strips;
    const ISize tile = tileExtent(size, plan.tile, plan.strategy);
    const uint64_t outputTile = uint64_t(plan.scale) * uint64_t(plan.scale) * pixelCount(tile) * floatPixel;
    memory.perTile = pixelCount(tile) * floatPixel + 11 * outputTile;
    return memory;
}

// Network runs of tiles numbered in reading order, up to one per slot at once on the worker
// pool (with one slot, on the calling thread). Slot n % count serves tile n: a slot's next tile
// starts only after its previous one was taken. Runs still going when this ends are waited for,
// so that none outlives the buffers.
class TileRuns {
public:
    struct Run {
        TileBuffer input;
        TileBuffer output;
        QString message;
        bool succeeded = false;
        int group = -1; // the pool's group while the run may still be going
    };

    TileRuns(NN::ModelType type, int32_t count, NN::RunGroup* group) : type_(type), group_(group), runs_(size_t(count)) {}
    ~TileRuns()
    {
        for (Run& run : runs_) {
            try {
                wait(run);
            } catch (...) {
                // Whatever this run threw is no longer asked for: an earlier tile ended the loop.
            }
        }
    }
    TileRuns(const TileRuns&) = delete;
    TileRuns& operator=(const TileRuns&) = delete;

    TileBuffer& input(int32_t n) { return slot(n).input; }

    void start(int32_t n)
    {
        Run& run = slot(n);
        if (runs_.size() == 1) {
            run.succeeded = runModelTile(run.output, run.input, type_, run.message, group_);
            return;
        }
        run.group = JobsPool::instance()->queue_range(
            [&run, type = type_, group = group_](unsigned long, unsigned long) {
                run.succeeded = runModelTile(run.output, run.input, type, run.message, group);
            },
            0, 1, 1);
    }

    // Tile n's run once it has ended; rethrows what it threw.
    const Run& take(int32_t n)
    {
        Run& run = slot(n);
        wait(run);
        return run;
    }

private:
    Run& slot(int32_t n) { return runs_[size_t(n) % runs_.size()]; }
    static void wait(Run& run)
    {
        if (run.group >= 0)
            JobsPool::instance()->wait_group(std::exchange(run.group, -1));
    }

    const NN::ModelType type_;
    NN::RunGroup* const group_;
    std::vector<Run> runs_;
};

// The tile loop: network output of the whole image, written strip by strip into out.
class Tiler {
public:
    // Up to `runs` tiles are in the network at once.
    Tiler(const PixelPlane& src, NN::ModelType type, int32_t tile, int32_t margin,
          int32_t scale, int32_t runs, ProgressData* progress, NN::RunGroup& group, QString& message)
        : src_(src)
        , type_(type)
        , tile_(tile)
        , margin_(margin)
        , scale_(scale)
        , runs_(runs)
        , progress_(progress)
        , group_(group)
        , message_(message)
    {
    }

    bool run(PixelPlane& out, int32_t strategy)
    {
        const ISize size = src_.size();
        if (tile_ >= size.width && tile_ >= size.height)
            return singleTile(out, strategy);
        return severalTiles(out, strategy);
    }

private:
    void readTile(TileBuffer& buffer, const Rect& rect, bool mirror)
    {
        readTileIn(buffer, src_, rect, mirror);
    }

    bool singleTile(PixelPlane& out, int32_t strategy)
    {
        if (progress_)
            progress_->setTotal(1);
        const ISize size = src_.size();
        if (strategy == 1)
            readTile(input_, {0, 0, tile_, tile_}, true);
        else
            readTile(input_, {0, 0, size.width, size.height}, false);
        QString message;
        if (!runModelTile(output_, input_, type_, message, &group_)) {
            if (!canceled(progress_))
                message_ = message;
            return false;
        }
        clampUnit(output_.data.data(), output_.data.size());
        tSetData(out, {0, 0, output_.width, output_.height}, output_.data.data(), unsigned(output_.width) * 12u,
                 nnWorkFormat);
        return true;
    }

    // Where tile (i, j) is read, whether its outside is mirrored, and the offset of its output
    // that lands at the tile's place: fixed-size tiles at the far edges are moved back inside.
    struct Placement {
        Rect read;
        bool mirror = false;
        int32_t dx = 0;
        int32_t dy = 0;
    };

    Placement place(int32_t i, int32_t j, int32_t strategy) const
    {
        const int32_t step = tile_ - margin_;
        const Rect tileRect{i * step, j * step, i * step + tile_, j * step + tile_};
        const Rect clipped = tileRect.intersected(src_.rect());
        if (strategy != 1)
            return {clipped};
        const int32_t dx = i == 0 ? 0 : tileRect.x1 - clipped.x1;
        const int32_t dy = j == 0 ? 0 : tileRect.y1 - clipped.y1;
        const Rect moved = tileRect.translated(-dx, -dy);
        return {moved, (i == 0 || j == 0) && !(moved == moved.intersected(src_.rect())), dx, dy};
    }

    bool severalTiles(PixelPlane& out, int32_t strategy)
    {
        const ISize size = src_.size();
        const int32_t step = tile_ - margin_;
        // At least one of each: an image narrower than the margin would otherwise get none.
        const int32_t columns = std::max<int32_t>(1, (size.width + tile_ - 2 * margin_ - 1) / step);
        const int32_t rows = std::max<int32_t>(1, (size.height + tile_ - 2 * margin_ - 1) / step);
        const int32_t total = rows * columns;
        if (progress_)
            progress_->setTotal(total);
        const int32_t overlap = scale_ * margin_;
        const std::vector<float> ramp = NN::makeBlendRamp(overlap);
        const std::vector<float> ones(size_t(scale_) * size_t(std::max(size.width, size.height)), 1.0f);
        const int32_t stripWidth = scale_ * size.width;
        // The runtime keeps its working memory from tile to tile; the last tile gives it back.
        NN::WorkingMemoryHold hold;
        const int32_t window = std::min(runs_, total);
        TileRuns runs(type_, window, &group_);
        // Tiles start in reading order while a slot is free. The first one starts alone: with
        // the runtime's threads to itself it ends after one tile's time, and so does the wait
        // for the first step of progress, which would otherwise come only when the whole first
        // window of tiles, sharing those threads, had ended. The last one starts alone too, once
        // every other tile is taken, so that its run gives the working memory back with no other
        // run holding any of it.
        int32_t started = 0;
        const auto startTiles = [&](int32_t taken) {
            const int32_t room = taken == 0 ? 1 : window;
            for (; started < total && started - taken < room && (started < total - 1 || taken == total - 1); ++started) {
                const Placement at = place(started % columns, started / columns, strategy);
                readTile(runs.input(started), at.read, at.mirror);
                if (started == total - 1)
                    hold.release();
                runs.start(started);
            }
        };
        startTiles(0);
        // Made while the first tiles are in the network.
        rowBuffer_.resize(stripWidth, stripRows(size, tile_, scale_));
        accumulation_.resize(stripWidth, stripRows(size, tile_, scale_));
        int32_t outRow = 0;
        int32_t stripHeight = 0;
        int32_t p = 0;
        for (int32_t n = 0; n < total; ++n) {
            const int32_t i = n % columns;
            const int32_t j = n / columns;
            const TileRuns::Run& run = runs.take(n);
            if (!run.succeeded) {
                // A run stopped by the cancel is no failure of its own.
                if (!canceled(progress_))
                    message_ = run.message;
                return false;
            }
            const TileBuffer& output = run.output;
            const Placement at = place(i, j, strategy);
            const int32_t sx = scale_ * at.dx;
            const int32_t sy = scale_ * at.dy;
            if (i == 0) {
                p = 0;
                copyTileRegion(rowBuffer_, output, {sx, sy, output.width, output.height}, p, 0);
                stripHeight = std::min(output.height - sy, rowBuffer_.height);
            } else {
                blendTileRegion(rowBuffer_, output, ramp.data(), ones.data(), {sx, sy, sx + overlap, sy + stripHeight},
                                p, 0);
                copyTileRegion(rowBuffer_, output, {sx + overlap, sy, output.width, output.height}, p + overlap, 0);
            }
            p += output.width - overlap;
            if (canceled(progress_))
                return false;
            if (progress_)
                progress_->step();
            startTiles(n + 1);
            if (i < columns - 1)
                continue;
            if (j == 0) {
                std::swap(rowBuffer_, accumulation_);
            } else {
                blendTileRegion(accumulation_, rowBuffer_, ones.data(), ramp.data(), {0, 0, stripWidth, overlap}, 0, 0);
                copyTileRegion(accumulation_, rowBuffer_, {0, overlap, stripWidth, stripHeight}, 0, overlap);
            }
            const bool last = j == rows - 1;
            const int32_t rowsOut = last ? stripHeight : stripHeight - overlap;
            clampUnit(accumulation_.data.data(), size_t(rowsOut) * size_t(stripWidth) * 3);
            tSetData(out, {0, outRow, stripWidth, outRow + rowsOut}, accumulation_.data.data(), unsigned(stripWidth) * 12u,
                     nnWorkFormat);
            outRow += rowsOut;
            if (!last)
                copyTileRegion(accumulation_, accumulation_, {0, rowsOut, stripWidth, stripHeight}, 0, 0);
            if (canceled(progress_))
                return false;
        }
        return true;
    }

    const PixelPlane& src_;
    const NN::ModelType type_;
    const int32_t tile_;
    const int32_t margin_;
    const int32_t scale_;
    const int32_t runs_;
    ProgressData* const progress_;
    NN::RunGroup& group_;
    QString& message_;
    TileBuffer input_;
    TileBuffer output_;
    TileBuffer rowBuffer_;
    TileBuffer accumulation_;
};

} // namespace

void TileBuffer::resize(int32_t w, int32_t h)
{
    width = w;
    height = h;
    data.resize(size_t(std::max(w, 0)) * size_t(std::max(h, 0)) * 3);
}

NeuralChoice chooseNetwork(int32_t kind, double x)
{
    using NN::ModelType;
    switch (kind) {
    case 0:
        if (x <= 2.5)
            return {ModelType::PhotoX2, 2};
        return x <= 5.0 ? NeuralChoice{ModelType::PhotoX4, 4} : NeuralChoice{ModelType::PhotoX8, 8};
    case 1:
        return x <= 5.0 ? NeuralChoice{ModelType::HardX4, 4} : NeuralChoice{ModelType::HardX8, 8};
    case 2:
        return {ModelType::Uni_v3X4, 4};
    default:
        return {};
    }
}

int32_t concurrentTileRuns()
{
    if (const int32_t runs = tileRunsOverride.load(); runs > 0)
        return runs;
    // One run alone already spreads its large convolutions over the runtime's threads; half the
    // pool's threads as runs at once was the fastest measured with the least memory (8 threads:
    // 4 runs as fast as 8, with half the runtime's working memory).
    return std::max(1, (JobsPool::instance()->workerCount() + 1) / 2);
}

void setConcurrentTileRuns(int32_t runs)
{
    tileRunsOverride.store(std::max(runs, 0));
}

void readTileMirrored(TileBuffer& buffer, const PixelPlane& plane, const Rect& rect, bool mirror)
{
    readTileIn(buffer, plane, rect, mirror);
}

bool runModelTile(TileBuffer& output, const TileBuffer& input, NN::ModelType type, QString& message,
                  NN::RunGroup* group)
{
    const NN::RunMode mode = NN::runModeFor(type, input.width, 0);
    const NN::Tensor tensor =
        NN::Tensor::wrapConst({NN::DataType::Float32, {1, input.height, input.width, 3}}, input.data.data());
    const NN::TensorListResult result = NN::runModel(NN::ManagerCore::instance(), mode, type, &tensor, 1, group);
    if (result.index() == 0) {
        message = QString::fromStdString(std::get<0>(result));
        return false;
    }
    const auto& outputs = std::get<1>(result);
    if (outputs.empty()) {
        message = QStringLiteral("No output from %1").arg(modelName(type));
        return false;
    }
    const NN::Tensor& out = outputs.front();
    const int32_t scale = NN::scaleFactor(type);
    output.resize(scale * input.width, scale * input.height);
    const int64_t elements = out.shape.elementCount();
    if (elements < 0 || uint64_t(elements) > output.data.size()) {
        message = QStringLiteral("Too small buffer (%1) for result (%2)")
                      .arg(qulonglong(output.data.size()))
                      .arg(QString::fromStdString(out.shape.toString()));
        return false;
    }
    NN::convert_n_to(out, output.data.data(), {NN::DataType::Float32, out.shape});
    return true;
}

void copyTileRegion(TileBuffer& destination, const TileBuffer& source, const Rect& rect, int x, int y)
{
    const int32_t width = std::min(rect.width(), destination.width - x);
    const int32_t height = std::min(rect.height(), destination.height - y);
    if (width <= 0 || height <= 0)
        return;
    for (int32_t r = 0; r < height; ++r) {
        const float* from = source.row(rect.y0 + r) + 3 * rect.x0;
        std::copy(from, from + 3 * size_t(width), destination.row(y + r) + 3 * x);
    }
}

void blendTileRegion(TileBuffer& destination, const TileBuffer& source, const float* wx, const float* wy,
                     const Rect& rect, int x, int y)
{
    const int32_t width = rect.width();
    for (int32_t r = 0; r < rect.height(); ++r) {
        const float* s = source.row(rect.y0 + r) + 3 * rect.x0;
        float* d = destination.row(y + r) + 3 * x;
        const float ry = wy[r];
        for (int32_t c = 0; c < width; ++c) {
            const float w = wx[c] * ry;
            d[3 * c] += (s[3 * c] - d[3 * c]) * w;
            d[3 * c + 1] += (s[3 * c + 1] - d[3 * c + 1]) * w;
            d[3 * c + 2] += (s[3 * c + 2] - d[3 * c + 2]) * w;
        }
    }
}

NeuralMemory neuralMemory(const PixelPlane& src, ISize target, NN::ModelType type)
{
    return memoryOf(src, target, planFor(src, target, type));
}

Rect nnSourcePart(ISize size, int32_t kind, ISize target, Rect part)
{
    if (part.isEmpty() || size.width <= 0 || size.height <= 0 || target.width <= 0 || target.height <= 0)
        return {};
    // A cubic road that shrinks an axis to half or less reduces by area first: all of it.
    if (!(size.width / 2 < target.width && size.height / 2 < target.height))
        return {0, 0, size.width, size.height};
    // The cubic road is also the network's fallback.
    const Rect cubic = DS::cubicSourcePart(size, target, part);
    const double x = (double(target.width) / size.width + double(target.height) / size.height) / 2.0;
    const NeuralChoice choice = x <= 1.5 || kind == -1 ? NeuralChoice{} : chooseNetwork(kind, x);
    if (choice.type == NN::ModelType::Unknown || NN::tileSize(choice.type) <= NN::tileMargin(choice.type))
        return cubic;
    const int32_t scale = NN::scaleFactor(choice.type);
    const ISize netSize{scale * size.width, scale * size.height};
    const bool fit = netSize.width != target.width || netSize.height != target.height;
    const Rect netPart = fit ? DS::cubicSourcePart(netSize, target, part) : part;
    const Rect tiles = tileWindow(size, NN::tileSize(choice.type), NN::tileMargin(choice.type), scale, netPart);
    return {std::min(cubic.x0, tiles.x0), std::min(cubic.y0, tiles.y0), std::max(cubic.x1, tiles.x1),
            std::max(cubic.y1, tiles.y1)};
}

bool nn_scale(const PixelPlane& src, PixelPlane& dst, int32_t kind, QString& message, ProgressData* progress, double x)
{
    const ISize size = src.size();
    const auto w = scaledSide(x, size.width);
    const auto h = scaledSide(x, size.height);
    if (!(x > 0.0) || !w || !h) {
        message = QStringLiteral("Invalid parameters");
        return false;
    }
    return nn_scale(src, dst, kind, message, progress, ISize{*w, *h});
}

bool nn_scale(const PixelPlane& src, PixelPlane& dst, int32_t kind, QString& message, ProgressData* progress,
              ISize target, Rect part)
{
    const ISize size = src.size();
    if (size.width <= 0 || size.height <= 0 || target.width <= 0 || target.height <= 0) {
        message = QStringLiteral("Invalid parameters");
        return false;
    }
    const double x = (double(target.width) / size.width + double(target.height) / size.height) / 2.0;
    if (x <= 1.5 || kind == -1)
        return cubicOnly(src, dst, message, progress, target, part);
    const NeuralChoice choice = chooseNetwork(kind, x);
    if (choice.type == NN::ModelType::Unknown) {
        message = QStringLiteral("Unknown model kind (%1)").arg(kind);
        return false;
    }

    const NN::ModelType type = choice.type;
    if (const auto reason = neuralUnavailable(src, type)) {
        // The user gets a result, though not the one asked for: the reason stays in the log
        // under the default rules and goes back to the caller for the user.
        message = QStringLiteral("Neural enlargement unavailable (%1): cubic resampling").arg(*reason);
        qCCritical(logCategoryDs, "%s", qUtf8Printable(message));
        return cubicOnly(src, dst, message, progress, target, part);
    }
    const NeuralPlan plan = planFor(src, target, type);
    if (plan.strategy >= 2) {
        message = QStringLiteral("Unsupported tile strategy (%1) of %2").arg(plan.strategy).arg(modelName(type));
        return false;
    }
    const int32_t tile = plan.tile;
    const int32_t margin = plan.margin;
    const int32_t strategy = plan.strategy;
    const int32_t scale = plan.scale;
    const ISize netSize = plan.netSize;
    const bool fit = plan.fit;
    const ColourLayout layout = plan.layout;
    const bool direct = plan.direct;

    // Fewer tiles at once where the budget is short, down to one.
    const NeuralMemory memory = memoryOf(src, target, plan);
    const uint64_t budget = Vemra::memoryBudget();
    const uint64_t fitting = budget > memory.planes ? (budget - memory.planes) / memory.perTile : 0;
    const int32_t runs = int32_t(std::clamp<uint64_t>(fitting, 1, uint64_t(concurrentTileRuns())));
    if (!Vemra::fitsMemoryBudget(memory.planes + uint64_t(runs) * memory.perTile, target, message))
        return false;

    // A part of the target needs the tiles of a window of the source only.
    const Rect netPart = part.isEmpty() ? Rect{} : fit ? DS::cubicSourcePart(netSize, target, part) : part;
    const Rect window = part.isEmpty() ? src.rect() : tileWindow(size, tile, margin, scale, netPart);
    const bool windowed = window != src.rect();
    PixelPlane windowSource;
    if (windowed) {
        windowSource = planeLike(src, {window.width(), window.height()});
        windowSource.copyRect(src, allChannels, window, {0, 0});
    }
    const PixelPlane& source = windowed ? windowSource : src;

    const bool hasAlpha = src.hasChannel(DS::IdAlpha);
    const DataChannel* srcAlpha = src.channel(DS::IdAlpha);
    unsigned char alphaValue[8] = {};
    const bool alphaUniform = hasAlpha && srcAlpha->isUniform(alphaValue);

    ProgressStage stageA(progress);
    StageWeights weights;
    weights.add(QStringLiteral("make"), 10);
    weights.add(QStringLiteral("spline"), fit ? 3 : 0);
    weights.add(QStringLiteral("alpha"), hasAlpha && !alphaUniform ? 1 : 0);

    // RGB sources are read straight from the image; others first go into the working RGB
    // (a plane without profile: the RGB working profile).
    PixelPlane converted;
    if (layout == ColourLayout::Converted) {
        converted = PixelPlane(nnWorkFormat, source.size());
        converted.convertFrom(source, source.rect(), {0, 0});
    }
    const PixelPlane& input = layout == ColourLayout::Converted ? converted : source;
    PixelPlane network;
    if (direct)
        dst = planeLike(src, target);
    else
        network = PixelPlane(nnWorkFormat, netSize);
    if (canceled(progress))
        return false;
    if (progress)
        progress->nextStage(weights.fraction(QStringLiteral("make")));
    {
        ProgressStage stageB(progress);
        // The job's cancel stops the tiles in the network at once, not only between tiles.
        NN::RunGroup group;
        const DS::CancelHook stopRuns(progress, [&group] { group.cancel(); });
        PixelPlane& whole = direct ? dst : network;
        PixelPlane tiled;
        if (windowed)
            tiled = PixelPlane(whole.pixelFormat(allChannels), {scale * window.width(), scale * window.height()},
                               whole.profile());
        Tiler tiler(input, type, tile, margin, scale, runs, progress, group, message);
        if (!tiler.run(windowed ? tiled : whole, strategy))
            return false;
        if (windowed)
            whole.copyRect(tiled, DS::MaskRGB, tiled.rect(), {scale * window.x0, scale * window.y0});
    }
    if (canceled(progress))
        return false;

    if (fit) {
        PixelPlane fitted(nnWorkFormat, target);
        if (progress)
            progress->nextStage(weights.fraction(QStringLiteral("spline")));
        DS::rescaleBSpline<float, PixelPlane, PixelPlane>(&network, &fitted, progress, true, part);
        if (canceled(progress))
            return false;
        network = std::move(fitted);
    }

    converted = PixelPlane();
    if (!direct) {
        dst = planeLike(src, target);
        const Rect written = part.isEmpty() ? network.rect() : part;
        if (layout == ColourLayout::Converted)
            dst.convertFrom(network, written, {written.x0, written.y0});
        else
            dst.copyRect(network, DS::MaskRGB, written, {written.x0, written.y0});
    }

    if (canceled(progress))
        return false;
    if (!hasAlpha)
        return true;
    DataChannel* dstAlpha = dst.channelForOverwrite(DS::IdAlpha);
    if (alphaUniform) {
        dstAlpha->fillRect(dstAlpha->rect(), alphaValue);
        return true;
    }
    if (progress)
        progress->nextStage(weights.fraction(QStringLiteral("alpha")));
    switch (srcAlpha->type()) {
    case DS::TypeFloat:
        rescaleAlpha<float>(srcAlpha, dstAlpha, progress);
        break;
    case DS::TypeUInt16:
        rescaleAlpha<unsigned short>(srcAlpha, dstAlpha, progress);
        break;
    case DS::TypeUInt8:
        rescaleAlpha<unsigned char>(srcAlpha, dstAlpha, progress);
        break;
    default:
        message = QStringLiteral("Unsupported sample type of alpha (%1)").arg(srcAlpha->type());
        return false;
    }
    return !canceled(progress);
}
