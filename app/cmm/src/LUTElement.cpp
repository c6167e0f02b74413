/*
 * Converts between ICC lookup-table elements and the engine's cLUT, for the lut8, lut16, mAB and
 * mBA layouts. Reading takes the type signature and passes to the matching reader, which tests the
 * declared sizes against the bytes left before it allocates. That reader sets the grid first and
 * then installs curves, table and matrices, since these depend on the channel counts; the
 * evaluator is chosen at the end. Writing follows the stored tag type and substitutes identity
 * data for absent stages in lut8 and lut16, while mAB and mBA mark them by a zero offset. Failure
 * is reported as false and can leave a partly filled table or a partly written element.
 */
#include "cmm/ProfileTags.h"

#include "IccStream.h"
#include "cmm/Log.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace Vemra::CMM {

using namespace Icc;

namespace {

constexpr uint32_t kMft1 = IccSignature("mft1");
constexpr uint32_t kMft2 = IccSignature("mft2");
// The trailing blank belongs to the four-character signature.
constexpr uint32_t kMAB = IccSignature("mAB ");
constexpr uint32_t kMBA = IccSignature("mBA ");
constexpr int32_t kIdentity[9] = {0x10000, 0, 0, 0, 0x10000, 0, 0, 0, 0x10000};

// ICC.1 bounds of lut8/lut16 elements. Anything outside would have to be read with a layout
// other than the file's, so it is refused as corrupt.
constexpr int kMaxLut8GridPoints = 100;
constexpr uint32_t kMaxLut16Entries = 4096;

// gridPoints^inputs * outputs, or -1 beyond the largest table the engine addresses.
int64_t TableEntries(int64_t gridPoints, int inputs, int outputs)
{
    // The lut8 and lut16 readers call this with raw header bytes before ChannelsOk has run.
    // Stopping at the first product over the limit keeps it within 64 bits even for 255 inputs.
    int64_t entries = outputs;
    for (int i = 0; i < inputs; ++i) {
        entries *= gridPoints;
        if (entries > 0x7FFFFFFF)
            return -1;
    }
    return entries;
}

// Zero channels are refused as well as too many, since the fixed arrays hold kMaxChannels entries.
bool ChannelsOk(int inputs, int outputs)
{
    return inputs >= 1 && inputs <= kMaxChannels && outputs >= 1 && outputs <= kMaxChannels;
}

// Within 3 of round(i * 65535 / (n - 1)) everywhere.
bool IsIdentityTable(const std::vector<uint16_t>& table)
{
    // Fewer than two values cannot form a ramp and would divide by zero below. With 256 entries
    // the ideal value is i * 257, so entry 128 may lie between 32893 and 32899.
    const size_t n = table.size();
    if (n < 2)
        return false;
    for (size_t i = 0; i < n; ++i) {
        const int64_t ideal = std::llround(double(i) * 65535.0 / double(n - 1));
        if (std::llabs(int64_t(table[i]) - ideal) > 3)
            return false;
    }
    return true;
}

// Installs the set unless every curve of it is the identity.
void InstallUnlessIdentity(cLUT& lut, int kind, std::vector<sCurve>& curves)
{
    // The set is installed or skipped as a whole: one curve that differs brings the identity
    // curves of the other channels with it.
    if (std::all_of(curves.begin(), curves.end(), [](const sCurve& c) { return IsIdentityTable(c.table); }))
        return;
    // Checksums must be in place before SetCurves, which copies the curves; later changes to this
    // vector would not reach the table.
    for (sCurve& curve : curves)
        curve.checksum = CurveChecksum(curve);
    lut.SetCurves(kind, curves.data());
}

// Uses the same tolerance as cLUT::SetMatrix, so a matrix that passes here is also stored there.
bool MatrixDiffersFromIdentity(const int32_t m[9])
{
    for (int i = 0; i < 9; ++i)
        if (std::fabs(m[i] / 65536.0 - kIdentity[i] / 65536.0) > 1e-4)
            return true;
    return false;
}

// Tags whose table can take the profile connection space as input. The gamut and preview tags are
// in this list and in the next one, so where the direction matters the mAB or mBA type settles it.
bool IsLabInputTag(uint32_t signature)
{
    switch (signature) {
    case IccSignature("B2A0"):
    case IccSignature("B2A1"):
    case IccSignature("B2A2"):
    case IccSignature("gamt"):
    case IccSignature("pre0"):
    case IccSignature("pre1"):
    case IccSignature("pre2"): return true;
    default: return false;
    }
}

bool IsDeviceToPcsTag(uint32_t signature)
{
    switch (signature) {
    case IccSignature("A2B0"):
    case IccSignature("A2B1"):
    case IccSignature("A2B2"):
    case IccSignature("gamt"):
    case IccSignature("pre0"):
    case IccSignature("pre1"):
    case IccSignature("pre2"): return true;
    default: return false;
    }
}

// The leading fields that lut8 and lut16 share, in file order except for a padding byte after the
// grid points.
struct sLutHead {
    int inputs;
    int outputs;
    int gridPoints;
    int32_t matrix[9];
};

// Does not test the stream itself; callers check its status before they use the fields.
sLutHead ReadLutHead(QDataStream& s)
{
    sLutHead h{};
    h.inputs = ReadU8(s);
    h.outputs = ReadU8(s);
    h.gridPoints = ReadU8(s);
    ReadU8(s);
    for (int32_t& v : h.matrix)
        v = ReadS32(s);
    return h;
}

// n curves of `entries` values each, as u16 (lut16) or widened bytes (lut8).
bool ReadCurveTables(QDataStream& s, int n, int entries, bool bytes, std::vector<sCurve>& out)
{
    // Replaces earlier contents, so the readers can reuse one vector for the input and the output
    // curves.
    out.assign(size_t(n), sCurve());
    for (sCurve& curve : out) {
        curve.table.resize(size_t(entries));
        if (bytes) {
            std::vector<uint8_t> raw(static_cast<size_t>(entries));
            if (!ReadU8Array(s, raw.data(), raw.size()))
                return false;
            // Multiplying by 257 repeats the byte in both halves: 0xFF becomes 0xFFFF and 0x80
            // becomes 0x8080.
            std::transform(raw.begin(), raw.end(), curve.table.begin(),
                           [](uint8_t v) { return uint16_t(v * 257); });
        } else if (!ReadU16Array(s, curve.table.data(), curve.table.size())) {
            return false;
        }
    }
    return true;
}

// With an input count other than three, the matrix in the file is read but not applied.
void InstallPreMatrix(cLUT& lut, const sLutHead& h)
{
    if (h.inputs == 3 && MatrixDiffersFromIdentity(h.matrix))
        lut.SetMatrix(cLUT::kPreMatrix, h.matrix, nullptr);
}

// The file order is fixed: head, entry counts, input curves, table, output curves. The input and
// output curves have separate lengths, one shared by the channels of each side.
bool ReadMft2(const sTagReadContext& c, cLUT& lut)
{
    QDataStream& s = c.stream;
    const sLutHead h = ReadLutHead(s);
    const uint32_t inEntries = ReadU16(s);
    const uint32_t outEntries = ReadU16(s);
    if (s.status() != QDataStream::Ok)
        return false;
    const int64_t nodes = TableEntries(h.gridPoints, h.inputs, h.outputs);
    if (!ChannelsOk(h.inputs, h.outputs) || h.gridPoints < 2 || nodes < 0 || inEntries < 2
        || inEntries > kMaxLut16Entries || outEntries < 2 || outEntries > kMaxLut16Entries)
        return false;
    // Two bytes per value. With 17 points, 3 inputs, 3 outputs and 2 entries per curve this is 2 *
    // (6 + 14739 + 6) = 29502. The test comes before SetGrid, so a short file cannot cause a large
    // allocation.
    const int64_t bytes = 2 * (int64_t(h.inputs) * inEntries + nodes + int64_t(h.outputs) * outEntries);
    if (bytes > Remaining(c))
        return false;

    lut.SetGrid(unsigned(h.gridPoints), h.inputs, h.outputs);
    std::vector<sCurve> curves;
    if (!ReadCurveTables(s, h.inputs, int(inEntries), false, curves))
        return false;
    InstallUnlessIdentity(lut, cLUT::kInputSet, curves);
    // Read straight into place: file and engine both let the first input vary slowest, so nothing
    // is reordered.
    if (!ReadU16Array(s, lut.MutableTable().data(), size_t(nodes)))
        return false;
    if (!ReadCurveTables(s, h.outputs, int(outEntries), false, curves))
        return false;
    InstallUnlessIdentity(lut, cLUT::kOutputSet, curves);
    InstallPreMatrix(lut, h);
    return true;
}

// An 8-bit Lab table sees L 100 at 0xFFFF, the engine at 0xFF00 (LabV2): a Lab input is
// stretched by the pre-matrix, a Lab output truncated to the LabV2 steps.
void AdaptLut8ToLabV2(const sTagReadContext& c, cLUT& lut)
{
    // The caller has established that the connection space is Lab. If the device side is Lab too,
    // input and output are both adapted; otherwise the tag decides which side it is.
    const cProfile& profile = c.profile;
    const bool labData = profile.colorSpace == IccSignature("Lab ");
    const bool labInput = labData || IsLabInputTag(c.signature);
    const bool labOutput = labData || !IsLabInputTag(c.signature);
    if (labInput && lut.InputCount() >= 3) {
        // The stretch is applied on top of a matrix already installed, or on the identity when
        // there is none. An identity element of 0x10000 becomes 0x10100, which takes an L of
        // 0xFF00 to 0xFFFF.
        const int32_t* stored = (lut.Flags() & cLUT::kPreMatrix) ? lut.Matrix(cLUT::kPreMatrix)
                                                                 : kIdentity;
        int32_t stretched[9];
        for (int i = 0; i < 9; ++i)
            stretched[i] = SaturatingRound<int32_t>(stored[i] * (257.0 / 256.0));
        lut.SetMatrix(cLUT::kPreMatrix, stretched, nullptr);
    }
    // The entries are widened bytes, so clearing the low half turns 0xFFFF into 0xFF00 and 0x8080
    // into 0x8000.
    if (labOutput)
        for (uint16_t& v : lut.MutableTable())
            v &= 0xFF00;

    const uint16_t* deviceWhite = nullptr;
    const int whiteChannels = EndPointsBySpace(profile.colorSpace, &deviceWhite, nullptr);
    // The input mode is read by the pre-matrix stage alone, so without that stage, or without a
    // known device white, there is nothing to decide.
    if (!(lut.Flags() & cLUT::kPreMatrix) || whiteChannels == 0)
        return;
    lut.ChooseEvaluator();
    if (!lut.IsValid())
        return;
    // Lab white is run through the chain in both modes, and the mode that lands nearer the device
    // white is kept. If the matrix is just the stretch, a neutral a of 0x8000 reaches the curves
    // as 0x8080 in mode 0 and as 0x8000 in mode 1.
    const uint16_t labWhite[kMaxChannels] = {0xFF00, 0x8000, 0x8000};
    double distance[2];
    for (uint8_t mode : {0, 1}) {
        lut.SetMatrixInputMode(mode);
        uint16_t out[kMaxChannels] = {};
        lut.Eval(labWhite, out);
        double sum = 0;
        for (int i = 0; i < std::min(whiteChannels, lut.OutputCount()); ++i)
            sum += std::pow(double(out[i]) - double(deviceWhite[i]), 2.0);
        distance[mode] = std::sqrt(sum);
    }
    // Set explicitly because the loop leaves mode 1 behind; a tie goes to mode 0.
    lut.SetMatrixInputMode(distance[1] < distance[0] ? 1 : 0);
}

// Follows the lut16 order, but the curves have a fixed 256 entries of one byte, so the file holds
// no entry counts.
bool ReadMft1(const sTagReadContext& c, cLUT& lut)
{
    QDataStream& s = c.stream;
    const sLutHead h = ReadLutHead(s);
    if (s.status() != QDataStream::Ok)
        return false;
    const int64_t nodes = TableEntries(h.gridPoints, h.inputs, h.outputs);
    if (!ChannelsOk(h.inputs, h.outputs) || h.gridPoints < 2 || h.gridPoints > kMaxLut8GridPoints
        || nodes < 0)
        return false;
    if (256 * int64_t(h.inputs) + nodes + 256 * int64_t(h.outputs) > Remaining(c))
        return false;

    lut.SetGrid(unsigned(h.gridPoints), h.inputs, h.outputs);
    std::vector<sCurve> curves;
    if (!ReadCurveTables(s, h.inputs, 256, true, curves))
        return false;
    InstallUnlessIdentity(lut, cLUT::kInputSet, curves);
    std::vector<uint8_t> raw(static_cast<size_t>(nodes));
    if (!ReadU8Array(s, raw.data(), raw.size()))
        return false;
    std::transform(raw.begin(), raw.end(), lut.MutableTable().begin(),
                   [](uint8_t v) { return uint16_t(v * 257); });
    if (!ReadCurveTables(s, h.outputs, 256, true, curves))
        return false;
    InstallUnlessIdentity(lut, cLUT::kOutputSet, curves);
    InstallPreMatrix(lut, h);
    // Must come last, since the adaptation evaluates the finished chain and changes the table and
    // the pre-matrix.
    if (c.profile.pcs == IccSignature("Lab "))
        AdaptLut8ToLabV2(c, lut);
    return true;
}

// Reads consecutive curve elements, which may differ in length. The engine uses one domain per
// set, so shorter curves are resampled to the longest before installation. Identity curves are
// installed too, unlike in lut8 and lut16.
bool ReadCurveSet(const sTagReadContext& c, int count, int kind, cLUT& lut)
{
    QIODevice* device = c.stream.device();
    std::vector<sCurve> curves(static_cast<size_t>(count));
    size_t longest = 0;
    for (sCurve& curve : curves) {
        if (!ReadCurveElement(c, curve))
            return false;
        longest = std::max(longest, curve.table.size());
        // Curves start on multiples of four counted from the element's start, not the file's.
        // Ending 14 bytes in gives a pad of 2, and the outer modulo turns 4 into 0 when already
        // aligned. Capping the seek at the device's end accepts a final curve without its padding.
        const int64_t pad = (4 - (device->pos() - c.offset) % 4) % 4;
        if (pad != 0 && !device->seek(std::min(device->pos() + pad, device->size())))
            return false;
    }
    for (sCurve& curve : curves)
        if (curve.table.size() != longest)
            ResampleCurve(curve, int(longest));
    lut.SetCurves(kind, curves.data());
    return true;
}

// The nine matrix elements precede the three offsets, and one status check covers them together.
// SetMatrix drops an identity with zero offsets, so such a part leaves no stage.
bool ReadMatrixPart(QDataStream& s, uint32_t stage, cLUT& lut)
{
    int32_t m[9];
    int32_t offsets[3];
    for (int32_t& v : m)
        v = ReadS32(s);
    for (int32_t& v : offsets)
        v = ReadS32(s);
    if (s.status() != QDataStream::Ok)
        return false;
    lut.SetMatrix(stage, m, offsets);
    return true;
}

// Returns false in every case, so that a caller can report the error and leave in one statement.
bool InvalidClut(QDataStream& s)
{
    MarkCorrupt(s);
    qCCritical(cmmLogCategory, "Invalid CLUT structure\n");
    return false;
}

bool ReadClutPart(const sTagReadContext& c, int inputs, int outputs, cLUT& lut)
{
    QDataStream& s = c.stream;
    // The fixed header takes 20 bytes: 16 grid sizes, the precision and 3 reserved bytes.
    if (Remaining(c) < 20)
        return InvalidClut(s);
    uint8_t grid[16];
    ReadU8Array(s, grid, 16);
    const uint8_t precision = ReadU8(s);
    uint8_t reserved[3];
    ReadU8Array(s, reserved, 3);
    if (s.status() != QDataStream::Ok)
        return InvalidClut(s);
    // The engine's tables have one grid size for every input.
    const int gridPoints = grid[0];
    const int64_t nodes = TableEntries(gridPoints, inputs, outputs);
    if (gridPoints < 2 || nodes < 0
        || std::any_of(grid, grid + inputs, [&](uint8_t g) { return g != gridPoints; }))
        return InvalidClut(s);
    if (precision != 1 && precision != 2) {
        MarkCorrupt(s);
        qCCritical(cmmLogCategory, "Unknow CLUT precission of %d", precision);
        return false;
    }
    // Precision is also the number of bytes per value, so this product is the table's size in the
    // file.
    if (nodes * precision > Remaining(c))
        return false;

    // Repeats the channel counts set by ReadMultiProcess, so curves and matrices installed before
    // the table stay valid. The precision is kept so that writing uses the same width again.
    lut.SetGrid(unsigned(gridPoints), inputs, outputs);
    lut.precision = precision;
    const std::span<uint16_t> table = lut.MutableTable();
    if (precision == 2)
        return ReadU16Array(s, table.data(), table.size());
    std::vector<uint8_t> raw(table.size());
    if (!ReadU8Array(s, raw.data(), raw.size()))
        return false;
    std::transform(raw.begin(), raw.end(), table.begin(), [](uint8_t v) { return uint16_t(v * 257); });
    return true;
}

// Both types use the same five offsets. In mAB the A curves belong to the inputs and the B curves
// to the outputs; in mBA the sides are exchanged.
bool ReadMultiProcess(const sTagReadContext& c, uint32_t type, cLUT& lut)
{
    QDataStream& s = c.stream;
    const int inputs = ReadU8(s);
    const int outputs = ReadU8(s);
    ReadU16(s);
    uint32_t offsets[5];
    for (uint32_t& v : offsets)
        v = ReadU32(s);
    if (s.status() != QDataStream::Ok || !ChannelsOk(inputs, outputs))
        return false;
    // Channel counts are needed now, because the curves and the matrix are read before the table.
    // Zero grid points leave the chain without a table if no such part follows.
    lut.SetGrid(0, inputs, outputs);

    const bool aToB = type == kMAB;
    enum Part { B, Matrix, M, Clut, A };
    QIODevice* device = c.stream.device();
    // Parts are found through their offsets, so their order in the file does not matter.
    for (int part : {B, Matrix, M, Clut, A}) {
        const int64_t offset = offsets[part];
        // An offset of zero means that the part is absent.
        if (offset == 0)
            continue;
        // Offsets count from the element's start, so they are tested against the element's size
        // and, once made absolute, against the device's end.
        if (offset >= c.size || c.offset + offset >= device->size() || !device->seek(c.offset + offset))
            return false;
        bool ok = false;
        switch (part) {
        case B:
            ok = aToB ? ReadCurveSet(c, outputs, cLUT::kOutputSet, lut)
                      : ReadCurveSet(c, inputs, cLUT::kInputSet, lut);
            break;
        case Matrix:
            ok = ReadMatrixPart(s, aToB ? cLUT::kOutputMatrix : cLUT::kInputMatrix, lut);
            break;
        case M:
            ok = aToB ? ReadCurveSet(c, outputs, cLUT::kOutputMSet, lut)
                      : ReadCurveSet(c, inputs, cLUT::kInputMSet, lut);
            break;
        case Clut: ok = ReadClutPart(c, inputs, outputs, lut); break;
        case A:
            ok = aToB ? ReadCurveSet(c, inputs, cLUT::kInputSet, lut)
                      : ReadCurveSet(c, outputs, cLUT::kOutputSet, lut);
            break;
        }
        if (!ok || s.status() != QDataStream::Ok)
            return false;
    }

    const cProfile& profile = c.profile;
    // Version 4 profiles encode Lab up to 0xFFFF while the engine works with 0xFF00. The
    // conversion goes on the side facing the connection space: the output for mAB, the input for
    // mBA.
    if (profile.pcs == IccSignature("Lab ") && profile.version >= cProfile::kVersion4) {
        if (aToB && IsDeviceToPcsTag(c.signature))
            lut.SetLabReencoding(cLUT::kOutputLabV4ToV2);
        else if (!aToB && IsLabInputTag(c.signature))
            lut.SetLabReencoding(cLUT::kInputLabV2ToV4);
    }
    return true;
}

// --- Writing -------------------------------------------------------------------------------

uint8_t ToByte(uint16_t v)
{
    // Undoes the widening by 257 exactly: 0x8080 gives (32896 + 127) / 257 = 128 and 0xFFFF gives
    // 255.
    return uint8_t((uint32_t(v) + 127) / 257);
}

void WriteMatrix9(QDataStream& s, const int32_t* m)
{
    for (int i = 0; i < 9; ++i)
        WriteU32(s, uint32_t(m[i]));
}

// A lut8 curve set: 256 bytes per channel, the identity ramp when the stage is absent.
bool WriteLut8Curves(QDataStream& s, const cLUT& lut, uint32_t stage, int kind, int channels,
                     const char* message)
{
    if (!(lut.Flags() & stage)) {
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < 256; ++i)
                WriteU8(s, uint8_t(i));
        return true;
    }
    // The lut8 layout has no field for a curve length, so another entry count cannot be expressed
    // and is refused rather than resampled.
    if (lut.CurveEntries(kind) != 256) {
        qCCritical(cmmLogCategory, "%s", message);
        return false;
    }
    for (const sCurve& curve : lut.Curves(kind))
        for (uint16_t v : curve.table)
            WriteU8(s, ToByte(v));
    return true;
}

// An absent stage becomes a two-point ramp per channel, which must agree with the entry count of 2
// written in the head by WriteLut8Or16.
void WriteLut16Curves(QDataStream& s, const cLUT& lut, uint32_t stage, int kind, int channels)
{
    if (!(lut.Flags() & stage)) {
        for (int c = 0; c < channels; ++c) {
            WriteU16(s, 0);
            WriteU16(s, 0xFFFF);
        }
        return;
    }
    for (const sCurve& curve : lut.Curves(kind))
        for (uint16_t v : curve.table)
            WriteU16(s, v);
}

// Writes the shared head first, so a curve length refused later leaves those bytes in the stream.
bool WriteLut8Or16(QDataStream& s, const cLUT& lut, bool bytes)
{
    const int inputs = lut.InputCount();
    const int outputs = lut.OutputCount();
    WriteU8(s, uint8_t(inputs));
    WriteU8(s, uint8_t(outputs));
    WriteU8(s, uint8_t(lut.Grid().gridPoints));
    WriteU8(s, 0);
    WriteMatrix9(s, (lut.Flags() & cLUT::kPreMatrix) ? lut.Matrix(cLUT::kPreMatrix) : kIdentity);
    if (bytes) {
        if (!WriteLut8Curves(s, lut, cLUT::kInputCurves, cLUT::kInputSet, inputs,
                             "LUT8 needs 256 entries on prelinearization\n"))
            return false;
        for (uint16_t v : lut.Table())
            WriteU8(s, ToByte(v));
        return WriteLut8Curves(s, lut, cLUT::kOutputCurves, cLUT::kOutputSet, outputs,
                               "LUT8 needs 256 entries on postlinearization\n");
    }
    // The count written here must match what WriteLut16Curves emits, or a reader would lose its
    // place in the table that follows.
    const auto entries = [&](uint32_t stage, int kind) {
        return uint16_t((lut.Flags() & stage) ? lut.CurveEntries(kind) : 2);
    };
    WriteU16(s, entries(cLUT::kInputCurves, cLUT::kInputSet));
    WriteU16(s, entries(cLUT::kOutputCurves, cLUT::kOutputSet));
    WriteLut16Curves(s, lut, cLUT::kInputCurves, cLUT::kInputSet, inputs);
    for (uint16_t v : lut.Table())
        WriteU16(s, v);
    WriteLut16Curves(s, lut, cLUT::kOutputCurves, cLUT::kOutputSet, outputs);
    return true;
}

bool WriteCurveSetPart(const cProfile& profile, QDataStream& s, const cLUT& lut, int kind,
                       int64_t elementStart)
{
    QIODevice* device = s.device();
    for (const sCurve& curve : lut.Curves(kind)) {
        if (!WriteCurveElement(profile, s, curve))
            return false;
        // The last curve is padded as well, so the next part also starts on a multiple of four.
        WriteZeros(s, int((4 - (device->pos() - elementStart) % 4) % 4));
    }
    return true;
}

// Writes five zero offsets as placeholders, appends the parts that are present while noting their
// positions, then goes back to fill in the offsets. The device must therefore be seekable.
bool WriteMultiProcess(const cProfile& profile, QDataStream& s, const cLUT& lut, int64_t start)
{
    const bool aToB = lut.tagType == kMAB;
    WriteU8(s, uint8_t(lut.InputCount()));
    WriteU8(s, uint8_t(lut.OutputCount()));
    WriteU16(s, 0);
    for (int i = 0; i < 5; ++i)
        WriteU32(s, 0);

    struct sPart {
        uint32_t stage;
        int kind; // curve set kind, 0 for the matrix and the table
    };
    // The order matches the offset order that ReadMultiProcess expects: B, matrix, M, table, A.
    const sPart parts[5] = {
        {aToB ? cLUT::kOutputCurves : cLUT::kInputCurves, aToB ? cLUT::kOutputSet : cLUT::kInputSet},
        {aToB ? cLUT::kOutputMatrix : cLUT::kInputMatrix, 0},
        {aToB ? cLUT::kOutputMCurves : cLUT::kInputMCurves,
         aToB ? cLUT::kOutputMSet : cLUT::kInputMSet},
        {cLUT::kTable, 0},
        {aToB ? cLUT::kInputCurves : cLUT::kOutputCurves, aToB ? cLUT::kInputSet : cLUT::kOutputSet},
    };
    QIODevice* device = s.device();
    uint32_t offsets[5] = {};
    for (int p = 0; p < 5; ++p) {
        const sPart& part = parts[p];
        // The offset stays zero, which the reader takes as an absent part.
        if (!(lut.Flags() & part.stage))
            continue;
        offsets[p] = uint32_t(device->pos() - start);
        if (part.kind != 0) {
            if (!WriteCurveSetPart(profile, s, lut, part.kind, start))
                return false;
        } else if (part.stage == cLUT::kTable) {
            for (int i = 0; i < 16; ++i)
                WriteU8(s, uint8_t(lut.Grid().gridPoints));
            WriteU8(s, uint8_t(lut.precision));
            WriteZeros(s, 3);
            for (uint16_t v : lut.Table()) {
                if (lut.precision == 1)
                    WriteU8(s, ToByte(v));
                else
                    WriteU16(s, v);
            }
            // Byte tables can end off a multiple of four, as can 16-bit tables with an odd number
            // of values; the matrix part below is 48 bytes long and needs no padding.
            WriteZeros(s, int((4 - (device->pos() - start) % 4) % 4));
        } else {
            WriteMatrix9(s, lut.Matrix(part.stage));
            for (int i = 0; i < 3; ++i)
                WriteU32(s, uint32_t(lut.Offsets(part.stage)[i]));
        }
    }
    const int64_t end = device->pos();
    // The offsets start 12 bytes into the element, after the 8-byte head, two channel counts and
    // two bytes of padding.
    if (!device->seek(start + 12))
        return false;
    for (uint32_t v : offsets)
        WriteU32(s, v);
    // Returns to the end so that whatever is written next follows this element.
    return device->seek(end);
}

} // namespace

// Expects the stream at the start of the element. The type is stored in the table, and
// WriteLUTElement later picks the layout from it. True means the element was read, not that it can
// run: a shape without a kernel, such as two inputs, still leaves the evaluator null.
bool ReadLUTElement(const sTagReadContext& c, cLUT& lut)
{
    QDataStream& s = c.stream;
    const uint32_t type = ReadU32(s);
    ReadU32(s);
    if (s.status() != QDataStream::Ok)
        return false;
    lut.tagType = type;
    bool ok = false;
    switch (type) {
    case kMft2: ok = ReadMft2(c, lut); break;
    case kMft1: ok = ReadMft1(c, lut); break;
    case kMAB:
    case kMBA: ok = ReadMultiProcess(c, type, lut); break;
    default:
        MarkCorrupt(s);
        qCCritical(cmmLogCategory, "Bad tag signature %x found\n", type);
        return false;
    }
    if (!ok)
        return false;
    // The readers fill the table after SetGrid has chosen an evaluator, so the choice is made once
    // more on the complete chain.
    lut.ChooseEvaluator();
    return s.status() == QDataStream::Ok;
}

bool WriteLUTElement(const cProfile& profile, QDataStream& s, const cLUT& lut)
{
    const uint32_t type = lut.tagType;
    // An unknown type is refused before any byte is written.
    if (type != kMft1 && type != kMft2 && type != kMAB && type != kMBA) {
        qCCritical(cmmLogCategory, "Bad tag signature %x found\n", type);
        return false;
    }
    // Taken before the head is written, because offsets and padding count from the element's first
    // byte.
    const int64_t start = s.device()->pos();
    if (!WriteElementHead(s, type))
        return false;
    const bool ok = type == kMAB || type == kMBA ? WriteMultiProcess(profile, s, lut, start)
                                                 : WriteLut8Or16(s, lut, type == kMft1);
    return ok && s.status() == QDataStream::Ok;
}

} // namespace Vemra::CMM
