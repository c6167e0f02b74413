#pragma once
// Big-endian primitives of the ICC readers and writers over a QDataStream, and the bounds of
// one tag element. Internal to the colour engine.

#include "cmm/ProfileTags.h"
#include "cmm/ColorTypes.h"
#include "cmm/Saturate.h"

#include <QDataStream>
#include <QIODevice>

#include <algorithm>

#include <cstdint>

namespace Vemra::CMM::Icc {

// The stream status becomes ReadCorruptData unless an earlier error is already recorded.
inline void MarkCorrupt(QDataStream& s)
{
    if (s.status() == QDataStream::Ok)
        s.setStatus(QDataStream::ReadCorruptData);
}

inline uint8_t ReadU8(QDataStream& s)
{
    quint8 v = 0;
    s >> v;
    return v;
}

inline uint16_t ReadU16(QDataStream& s)
{
    quint16 v = 0;
    s >> v;
    return v;
}

inline uint32_t ReadU32(QDataStream& s)
{
    quint32 v = 0;
    s >> v;
    return v;
}

inline int32_t ReadS32(QDataStream& s)
{
    return int32_t(ReadU32(s));
}

inline double FromS15Fixed16(int32_t v)
{
    return v / 65536.0;
}

// An XYZ triple from three s15Fixed16 values; values written on a 0..100 scale (all three
// above 2) come back to 0..1.
inline sCIEXYZ NormalizedXYZ(int32_t x, int32_t y, int32_t z)
{
    double v[3] = {FromS15Fixed16(x), FromS15Fixed16(y), FromS15Fixed16(z)};
    while (v[0] > 2.0 && v[1] > 2.0 && v[2] > 2.0)
        for (double& c : v)
            c /= 10;
    return {float(v[0]), float(v[1]), float(v[2])};
}

inline int32_t ToS15Fixed16(double v)
{
    return SaturatingRound<int32_t>(v * 65536.0);
}

// Bytes from the stream's position to the end of the element (never negative).
inline int64_t Remaining(const sTagReadContext& c)
{
    const QIODevice* device = c.stream.device();
    const int64_t end = std::min<int64_t>(c.offset + c.size, device->size());
    return std::max<int64_t>(0, end - device->pos());
}

// n big-endian u16 values, read in place; false on a short read (the stream then reports it).
inline bool ReadU16Array(QDataStream& s, uint16_t* out, size_t n)
{
    char* bytes = reinterpret_cast<char*>(out);
    if (n != 0 && s.readRawData(bytes, int(n * 2)) != int(n * 2)) {
        s.setStatus(QDataStream::ReadPastEnd);
        return false;
    }
    for (size_t i = 0; i < n; ++i)
        out[i] = uint16_t((uint8_t(bytes[2 * i]) << 8) | uint8_t(bytes[2 * i + 1]));
    return true;
}

inline bool ReadU8Array(QDataStream& s, uint8_t* out, size_t n)
{
    if (n != 0 && s.readRawData(reinterpret_cast<char*>(out), int(n)) != int(n)) {
        s.setStatus(QDataStream::ReadPastEnd);
        return false;
    }
    return true;
}

inline void WriteU8(QDataStream& s, uint8_t v) { s << quint8(v); }
inline void WriteU16(QDataStream& s, uint16_t v) { s << quint16(v); }
inline void WriteU32(QDataStream& s, uint32_t v) { s << quint32(v); }
inline void WriteS15Fixed16(QDataStream& s, double v) { WriteU32(s, uint32_t(ToS15Fixed16(v))); }

inline void WriteZeros(QDataStream& s, int n)
{
    for (int i = 0; i < n; ++i)
        WriteU8(s, 0);
}

// Type signature and four zero bytes; false when the stream failed.
inline bool WriteElementHead(QDataStream& s, uint32_t type)
{
    WriteU32(s, type);
    WriteU32(s, 0);
    return s.status() == QDataStream::Ok;
}

// A 'curv' or 'para' element at the stream's position, bounded by the context's element
// (the curve sets of 'mAB ' and 'mBA '). Same failure rules as ReadTagElement.
bool ReadCurveElement(const sTagReadContext& context, sCurve& out);
// 'curv', or 'para' for intact parametric curves of version 4 profiles.
bool WriteCurveElement(const cProfile& profile, QDataStream& stream, const sCurve& curve);

} // namespace Vemra::CMM::Icc
