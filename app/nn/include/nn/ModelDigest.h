#pragma once
// The integrity of model files. The enciphering carries no check of its own, so a damaged
// file would decipher into a network that runs and paints garbage. The build therefore
// records the SHA-256 of every model file that ships with the program, and a shipped model
// whose bytes differ from that record is refused before it is deciphered.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace Vemra::NN {

// Lower-case hexadecimal SHA-256 of the bytes.
std::string sha256Hex(std::span<const std::uint8_t> bytes);

// The digest the build recorded for the shipped model file of that name ("PhotoX4.ox"),
// or nothing for a file the program does not ship.
std::optional<std::string> shippedModelDigest(std::string_view fileName);

} // namespace Vemra::NN
