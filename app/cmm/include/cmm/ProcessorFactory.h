#pragma once
// The processor factory: a processor that converts rows of interleaved pixels between a
// transform's two pixel formats.
//
// Converting rows between two pixel formats takes three steps:
//   1. the two codes: `code_from_pixel_format` (pixelformat/ColorFormatCode.h, library
//      grandisor_pixelformat) for buffers the image store already describes; buffers to be
//      filled are laid out by `pixel_format_from_code`;
//   2. a shared transform built for exactly those codes (`CreateTransform` into a
//      `new cXForm`), or both steps 2 and 3 at once with the profile form below;
//   3. `create_cmm_processing`, then `process(in, out, count)` per row: in holds count
//      pixels of the input code, out has room for count pixels of the output code; in place
//      when the output pixel is not larger than the input pixel.
//
// Choice: a compiled member (`tDefCMMProcessing`, cmm/DefCMMProcessing.h) when both codes
// have plain channel order, both are integer (8-bit or 16-bit) or both float, and both colour
// spaces are Lab, Gray, RGB or CMYK (an extra-channel field of 2 to 7 selects the member
// without alpha, as `pixel_format_from_code` lays such a code out); the run-time processor
// (`cDefCMMProcessing`) for every other pair it can convert (reversed or extra-first orders,
// integer with float, other colour spaces).
//
// Failure: null after one critical line on "lib.cmm": "XForm not valid\n" for a transform
// without routine; "Pixel format not supported\n" for a code with the layout or flavour bit,
// a sample size other than float, 8-bit or 16-bit, or a layout the run-time converters
// refuse (more than one extra channel outside the compiled family). Callers then convert
// nothing.
//
// Every call makes a new processor holding its own reference to the transform; nothing is
// cached. Thread-safe: the factory keeps no state.

#include "cmm/Processing.h"
#include "cmm/XForm.h"

#include "pixelformat/ColorFormatCode.h"

// xform must not be null.
Vemra::CMM::cProcessing::ptr_t create_cmm_processing(const Vemra::CMM::cXForm::ptr_t& xform);

// Builds a shared transform from input (pixels of inputCode) to output (pixels of outputCode)
// by intent and options, and a processor for it; null as above (a transform that cannot be
// built gives "XForm not valid\n" after the transform's own message).
Vemra::CMM::cProcessing::ptr_t create_cmm_processing(const Vemra::CMM::cProfile* input, ColorFormatCode inputCode,
                                                     const Vemra::CMM::cProfile* output,
                                                     ColorFormatCode outputCode, int intent,
                                                     const Vemra::CMM::sXFormOptions& options = {});

// The display member for a transform whose output code is BGR8 (input one of the twelve
// common codes without alpha) or BGRA8 (input one of the twelve with alpha, or BGRA8); null
// with "Pixel format not supported\n" for any other pair and "XForm not valid\n" for a
// transform without routine. For the GPU layer's texture conversion.
Vemra::CMM::cProcessing::ptr_t create_display_processing(const Vemra::CMM::cXForm::ptr_t& xform);
