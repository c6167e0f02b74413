#include "PngChunks.h"

#include <zlib.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstring>

namespace Vemra::Host::detail {

namespace {

std::uint32_t big32(const std::uint8_t* bytes)
{
    return std::uint32_t{bytes[0]} << 24 | std::uint32_t{bytes[1]} << 16 | std::uint32_t{bytes[2]} << 8 | bytes[3];
}

// Reads the data of the chunk whose 8-byte header `head` was just read and checks its checksum;
// `data` gets it after what it holds. False when the file ends first or the checksum is wrong.
bool readChunkData(std::FILE* file, std::uint64_t fileSize, const std::uint8_t* head, std::vector<std::uint8_t>& data)
{
    const std::uint32_t length = big32(head);
    const long at = std::ftell(file);
    if (at < 0 || std::uint64_t{length} + 4 > fileSize - std::min<std::uint64_t>(fileSize, std::uint64_t(at)))
        return false;
    const std::size_t used = data.size();
    data.resize(used + length);
    std::uint8_t checksum[4];
    if (std::fread(data.data() + used, 1, length, file) != length
        || std::fread(checksum, 1, sizeof checksum, file) != sizeof checksum)
        return false;
    // zlib takes a null buffer as the request for its initial value, whatever the length.
    const uLong typeCrc = crc32(0, head + 4, 4);
    return (length == 0 ? typeCrc : crc32(typeCrc, data.data() + used, length)) == big32(checksum);
}

} // namespace

bool gatherImageData(std::FILE* file, std::vector<std::uint8_t>& stream)
{
    const long start = std::ftell(file);
    struct stat status {};
    if (start < 8 || ::fstat(::fileno(file), &status) != 0 || std::fseek(file, start - 8, SEEK_SET) != 0)
        return false;
    const auto fileSize = static_cast<std::uint64_t>(status.st_size);
    std::uint8_t head[8];
    const auto nextHead = [&] { return std::fread(head, 1, sizeof head, file) == sizeof head; };
    bool ok = nextHead() && std::memcmp(head + 4, "IDAT", 4) == 0;
    while (ok && std::memcmp(head + 4, "IDAT", 4) == 0)
        ok = readChunkData(file, fileSize, head, stream) && nextHead();
    std::vector<std::uint8_t> skipped;
    while (ok && std::memcmp(head + 4, "IEND", 4) != 0) {
        const bool ancillary = (head[4] & 0x20) != 0;
        skipped.clear();
        ok = ancillary && readChunkData(file, fileSize, head, skipped) && nextHead();
    }
    return ok && big32(head) == 0 && readChunkData(file, fileSize, head, skipped);
}

} // namespace Vemra::Host::detail
