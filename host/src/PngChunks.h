#pragma once
// A PNG file's image data read straight from its chunks.

#include <cstdint>
#include <cstdio>
#include <vector>

namespace Vemra::Host::detail {

// The zlib stream of the image data, gathered from the IDAT chunks into `stream` with their
// checksums checked, when `file` stands just after the header of the first IDAT (where libpng
// stops reading the chunks before the image data); the chunks after it up to IEND are checked
// too. False on anything unusual (a wrong checksum, a critical chunk, a cut-off file): libpng's
// own reading then says what is wrong. Ancillary chunks after the image data (text, say) are
// passed over.
bool gatherImageData(std::FILE* file, std::vector<std::uint8_t>& stream);

} // namespace Vemra::Host::detail
