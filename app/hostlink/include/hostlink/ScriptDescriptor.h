#pragma once
// The script parameters of one run (engine/ScriptParams.h) in the host's action descriptor:
// read when the host plays a recorded action, written back after an interactive run so that
// the recording holds what the user chose.
//
// Descriptor keys (four-character codes, first character in the most significant byte):
//   'kVSx' float    width value         read: required   written: always
//   'kVSy' float    height value        read: required   written: always
//   'kVSU' enum 'tVSU' unit             read: required   written: always
//   'kVSD' integer  resolution          read: required   written: always
//   'kVDS' integer  sharpness 0..100    read: optional   written: always
//   'tZDA' integer  denoise amount      read: optional   written: always
//   'kVNm' integer  model               read: optional   written: always
// Unit values: 'vUPr' percent, 'vUPi' pixels, 'vUMm' millimetres, 'vUCm' centimetres,
// 'vUIn' inches. Reading any other value gives percent; writing any unit outside 2..5
// writes 'vUPr'.
//
// Every descriptor call goes through the host-call wrappers (HostCalls.h) and so reaches
// the host's own descriptor. Main thread only.

#include "engine/ScriptParams.h"

#include "pluginapi/PIAutomation.h"

#include <cstdint>

// Reads the record from the action parameters' descriptor. Returns 0; the host's error of
// the first required key that fails (fields already read keep their new values); or
// kSPBadParameterError ('Parm') when there are no action parameters or no descriptor, a
// width or height is not finite, or the resolution lies outside 1..maxScriptResolution
// (the bad value is not stored, the fields before it keep their new values).
// Optional keys: 'kVDS' missing -> the default amount, otherwise the amount clamped to
// 0..100, becomes the sharpness; 'tZDA' missing -> 0, else clamped to 0..25; 'kVNm' missing
// or outside 0..2 -> 0. The resolution is copied into resolution2.
int32_t ReadScriptParameters(PIActionParameters* parameters, ScriptParams& params);

// Writes the record into a new descriptor (the keys in the table's order). On success the
// action parameters' old descriptor is freed, the new one takes its place and the record
// option becomes 0; result 0. On the first host error the new descriptor is freed, the
// action parameters keep the old one, and the error is returned. No action parameters:
// kSPBadParameterError, nothing is made.
int32_t WriteScriptParameters(PIActionParameters* parameters, const ScriptParams& params);
