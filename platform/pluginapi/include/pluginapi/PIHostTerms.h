#pragma once
/* Four-character codes of the host's scripting vocabulary that this system uses: classes,
 * keys, enumerations, units, events, descriptor value types and reference forms.
 *
 * The value types other than typeInteger, typeFloat, typeBoolean, typeChar (text) and
 * typeEnumerated, and the reference forms, are this system's own choice of code.
 */

#include "pluginapi/PITypes.h"

PI_EXTERN_C_BEGIN

/* Descriptor value types (GetType, and the read descriptor's getKeyProc). */
enum {
    typeInteger = PI_CODE('l', 'o', 'n', 'g'),
    typeFloat = PI_CODE('d', 'o', 'u', 'b'),
    typeUnitFloat = PI_CODE('U', 'n', 't', 'F'),
    typeBoolean = PI_CODE('b', 'o', 'o', 'l'),
    typeChar = PI_CODE('T', 'E', 'X', 'T'),
    typeEnumerated = PI_CODE('e', 'n', 'u', 'm'),
    typeType = PI_CODE('t', 'y', 'p', 'e'),         /* a class */
    typeGlobalClass = PI_CODE('G', 'l', 'b', 'C'),
    typeObject = PI_CODE('O', 'b', 'j', 'c'),
    typeGlobalObject = PI_CODE('G', 'l', 'b', 'O'),
    typeValueList = PI_CODE('V', 'l', 'L', 's'),
    typeObjectSpecifier = PI_CODE('o', 'b', 'j', ' '), /* a reference */
    typeAlias = PI_CODE('a', 'l', 'i', 's'),          /* a file path */
    typeRawData = PI_CODE('t', 'd', 't', 'a'),
    typeInteger64 = PI_CODE('c', 'o', 'm', 'p')
};

/* Reference forms (GetForm). */
enum {
    formClass = PI_CODE('C', 'l', 's', 's'),
    formEnumerated = PI_CODE('E', 'n', 'm', 'r'),
    formIdentifier = PI_CODE('I', 'd', 'n', 't'),
    formIndex = PI_CODE('i', 'n', 'd', 'x'),
    formName = PI_CODE('n', 'a', 'm', 'e'),
    formOffset = PI_CODE('r', 'e', 'l', 'e'),
    formProperty = PI_CODE('p', 'r', 'o', 'p')
};

/* The target document: PutEnumerated(reference, classDocument, typeOrdinal, enumTarget). */
enum {
    classDocument = PI_CODE('D', 'c', 'm', 'n'),
    typeOrdinal = PI_CODE('O', 'r', 'd', 'n'),
    enumTarget = PI_CODE('T', 'r', 'g', 't')
};

/* Document properties answered by Get. */
enum {
    keyNumberOfLayers = PI_CODE('N', 'm', 'b', 'L'), /* integer */
    keyMode = PI_CODE('M', 'd', ' ', ' '),           /* enumerated of typeColorSpace */
    keyDepth = PI_CODE('D', 'p', 't', 'h'),          /* integer: 8, 16 or 32 */
    keyTitle = PI_CODE('T', 't', 'l', ' '),          /* string */
    keyCount = PI_CODE('C', 'n', 't', ' '),          /* integer */
    /* PutProperty(reference, classBackgroundLayer, keyBackground) before the document. */
    classBackgroundLayer = PI_CODE('B', 'c', 'k', 'L'),
    keyBackground = PI_CODE('B', 'c', 'k', 'g')
};

/* Colour modes of keyMode. */
enum {
    typeColorSpace = PI_CODE('C', 'l', 'r', 'S'),
    enumRGBColor = PI_CODE('R', 'G', 'B', ' '),
    enumRGBColorMode = PI_CODE('R', 'G', 'B', 'C'),
    enumRGB48 = PI_CODE('R', 'G', 'B', 'F'),
    enumCMYKColorMode = PI_CODE('C', 'M', 'S', 'F'),
    enumCMYK = PI_CODE('C', 'M', 'Y', 'K'),
    enumCMYK64 = PI_CODE('E', 'C', 'M', 'Y'),
    enumGrayscale = PI_CODE('G', 'r', 'y', ' '),
    enumGray16 = PI_CODE('G', 'r', 'y', 'X'),
    enumGrayscaleMode = PI_CODE('G', 'r', 'y', 'c'),
    enumLabColor = PI_CODE('L', 'a', 'b', ' '),
    enumLab48 = PI_CODE('L', 'b', 'C', 'F'),
    enumLabColorMode = PI_CODE('L', 'b', 'C', 'l')
};

/* The image-size event and its keys. */
enum {
    eventImageSize = PI_CODE('I', 'm', 'g', 'S'),
    keyWidth = PI_CODE('W', 'd', 't', 'h'),
    keyHeight = PI_CODE('H', 'g', 'h', 't'),
    keyResolution = PI_CODE('R', 's', 'l', 't'),
    keyConstrainProportions = PI_CODE('C', 'n', 's', 'P'),
    keyInterpolation = PI_CODE('I', 'n', 't', 'r'),
    typeInterpolation = PI_CODE('I', 'n', 't', 'p'),
    enumNearestNeighbor = PI_CODE('N', 'r', 's', 't'),
    unitPixels = PI_CODE('#', 'P', 'x', 'l'),
    unitDensity = PI_CODE('#', 'R', 's', 'l')
};

/* The text of a failed Play, in its result descriptor. */
enum { keyMessage = PI_CODE('M', 's', 'g', 'e') };

PI_EXTERN_C_END
