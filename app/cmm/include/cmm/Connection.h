#pragma once
// The connection-space stage of a transform: carries 16-bit connection-space values (XYZ16
// or LabV2, three values) from one profile's side to the next one's, applying the
// absolute-colorimetric white scaling or the black-point compensation on the way.
//
// A stage is a plain record (copied, cleared and swapped as a whole): a routine and a
// fixed-point matrix with offsets (signed, 16 fraction bits, in the domain where 1.0 is
// 65536). A stage without routine is the identity and is skipped by its caller. Stages are
// built once and then only read, from any number of threads.

#include "cmm/ColorTypes.h"

#include <cstdint>

namespace Vemra::CMM {

enum PCSCode : int32_t { PCSNone = -1, PCSXYZ = 0, PCSLab = 1 };

struct sConnection;
using ConnectionRoutine = void (*)(const sConnection& stage, const uint16_t in[3], uint16_t out[3]);

struct sConnection {
    ConnectionRoutine routine = nullptr;
    int32_t matrix[9] = {};
    int32_t offset[3] = {};

    explicit operator bool() const { return routine != nullptr; }
    void operator()(const uint16_t in[3], uint16_t out[3]) const { routine(*this, in, out); }
};

// One side of a connection, all taken from one profile.
struct sConnectionSide {
    int32_t pcs = PCSXYZ;
    sCIEXYZ blackPoint;
    sCIEXYZ mediaWhite;
    sCIEXYZ illuminant;
    sMatrix3 adaptation;
};

// The four stage routines, by (from, to) connection space.
void XYZ2XYZ(const sConnection& stage, const uint16_t in[3], uint16_t out[3]);
void XYZ2LabStage(const sConnection& stage, const uint16_t in[3], uint16_t out[3]);
void Lab2XYZStage(const sConnection& stage, const uint16_t in[3], uint16_t out[3]);
void Lab2XYZ2Lab(const sConnection& stage, const uint16_t in[3], uint16_t out[3]);

// Builds the stage from `from` to `to`. Absolute wins over compensation; a stage that would
// change nothing comes out empty. A from-side space other than XYZ or Lab is a programming
// error and ends the program; a to-side space other than those gives an empty stage.
void ConnectSpaces(sConnection& out, bool absolute, const sConnectionSide& from, float adaptationState,
                   const sConnectionSide& to, bool compensate);

} // namespace Vemra::CMM
