#pragma once
// The encipherment of model files: AES-256 in CBC mode with PKCS#7 padding, one key and one
// initialisation vector for all files.
//
// The key and vector are a setting: built-in values unless the configuration file sets
// MODEL_KEY / MODEL_IV (AiConfig.h). The setting is written once at the layer's first start,
// before any model loads, and read by the loading threads afterwards.
//
// A file whose first 1024 bytes (or all of it, when shorter) hold more than 512 printable
// ASCII bytes is not enciphered and is used unchanged.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace Vemra::NN {

struct ModelCipherKey {
    std::array<std::uint8_t, 32> key{};
    std::array<std::uint8_t, 16> iv{};

    // The values our own tools encipher the shipped models with.
    static ModelCipherKey builtIn();
};

// Thread-safe; the layer's start-up sets it from the configuration file.
void setModelCipherKey(const ModelCipherKey& key);
ModelCipherKey modelCipherKey();

// Parses exactly 2 x N hexadecimal digits (either case); no value for anything else.
template <std::size_t N> std::optional<std::array<std::uint8_t, N>> parseHexBytes(std::string_view text);

// More than 512 printable ASCII bytes (0x20..0x7E, whatever the locale) among the first 1024.
bool isPlainModelData(std::span<const std::uint8_t> bytes);

// Deciphers `size` bytes in place and returns the deciphered length (never larger). Any size
// is handled; the work is fed to the cipher in pieces of at most `pieceBytes` (a multiple of
// 16). Throws std::runtime_error "EVP_DecryptInit_ex failed", "EVP_DecryptUpdate failed" or
// "EVP_DecryptFinal_ex failed" (wrong key, damaged or truncated data, bad padding, no data).
std::size_t decipherModel(std::uint8_t* data, std::size_t size, const ModelCipherKey& key,
                          std::size_t pieceBytes = std::size_t{1} << 30);

// What the runtime framework's prepareModelData does with a model file's bytes: plain data
// stays as it is; anything else is deciphered with the current key and shrunk to its
// deciphered length. True on success; deciphering failures throw as above.
bool prepareEncipheredModelData(std::vector<std::uint8_t>& bytes);

} // namespace Vemra::NN
