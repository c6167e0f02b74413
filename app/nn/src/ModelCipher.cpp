/*
 * Turns enciphered model bytes into plain ones, in place, with AES-256-CBC.
 * prepareEncipheredModelData() lets data that already looks like text through unchanged; the rest
 * is deciphered with the key from modelCipherKey() and the vector is cut to the plain length. That
 * key is the one last given to setModelCipherKey(), or the built-in one before the first such
 * call, and keyMutex guards the exchange.
 */
#include "nn/ModelCipher.h"

#include <openssl/evp.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <mutex>
#include <stdexcept>

namespace Vemra::NN {

namespace {

std::mutex keyMutex;
std::optional<ModelCipherKey> configuredKey;

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

struct CipherContextDeleter {
    void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};

} // namespace

template <std::size_t N> std::optional<std::array<std::uint8_t, N>> parseHexBytes(std::string_view text)
{
    // Exactly two digits per byte are required, without prefix or separator. Each pair joins as
    // high * 16 + low, so "a7" gives 10 * 16 + 7 = 167.
    if (text.size() != 2 * N)
        return std::nullopt;
    std::array<std::uint8_t, N> bytes{};
    for (std::size_t i = 0; i < N; ++i) {
        const int high = hexValue(text[2 * i]);
        const int low = hexValue(text[2 * i + 1]);
        if (high < 0 || low < 0)
            return std::nullopt;
        bytes[i] = static_cast<std::uint8_t>(high * 16 + low);
    }
    return bytes;
}

// The template's body is in this source file, so a size used from another one needs its
// instantiation here to link.
template std::optional<std::array<std::uint8_t, 16>> parseHexBytes<16>(std::string_view);
template std::optional<std::array<std::uint8_t, 32>> parseHexBytes<32>(std::string_view);

ModelCipherKey ModelCipherKey::builtIn()
{
    // The optionals are dereferenced unchecked, so the literals must keep exactly 64 and 32 hex
    // digits.
    return {*parseHexBytes<32>("9c41e7a20b58d3f6c1297e4a80d5b36f2e91c07a4d68b3e5f0127c9a3b84d6e1"),
            *parseHexBytes<16>("5e2a9f71c30d84b6e9172a5fc4083d6b")};
}

void setModelCipherKey(const ModelCipherKey& key)
{
    const std::lock_guard lock(keyMutex);
    configuredKey = key;
}

ModelCipherKey modelCipherKey()
{
    const std::lock_guard lock(keyMutex);
    return configuredKey ? *configuredKey : ModelCipherKey::builtIn();
}

bool isPlainModelData(std::span<const std::uint8_t> bytes)
{
    const auto head = bytes.first(std::min<std::size_t>(bytes.size(), 1024));
    // Printable ASCII covers 95 of the 256 byte values, so evenly spread bytes would give about
    // 380 hits in 1024, well under the threshold of 512.
    const auto printable = std::count_if(head.begin(), head.end(), [](std::uint8_t b) { return b >= 0x20 && b <= 0x7E; });
    return printable > 512;
}

std::size_t decipherModel(std::uint8_t* data, std::size_t size, const ModelCipherKey& key, std::size_t pieceBytes)
{
    // The cipher takes int counts: feed it block-aligned pieces that fit one.
    constexpr std::size_t largestPiece = (static_cast<std::size_t>(INT_MAX) / 16) * 16;
    // Rounds down to whole 16-byte blocks: 100 becomes 96, while 5 becomes 0 and is raised to 16,
    // without which the loop would not advance.
    pieceBytes = std::clamp<std::size_t>(pieceBytes - pieceBytes % 16, 16, largestPiece);

    const std::unique_ptr<EVP_CIPHER_CTX, CipherContextDeleter> context(EVP_CIPHER_CTX_new());
    if (!context
        || EVP_DecryptInit_ex(context.get(), EVP_aes_256_cbc(), nullptr, key.key.data(), key.iv.data()) != 1)
        throw std::runtime_error("EVP_DecryptInit_ex failed");

    // In place: the cipher holds back the last block of each piece for the padding check, so
    // the output runs up to one block behind the input and never overtakes it.
    std::size_t read = 0;
    std::size_t written = 0;
    while (read < size) {
        const std::size_t piece = std::min(pieceBytes, size - read);
        int produced = 0;
        // With 64 bytes in pieces of 32, the first call writes 16 bytes, the second 32, and the
        // final call at most 15 more.
        if (EVP_DecryptUpdate(context.get(), data + written, &produced, data + read, static_cast<int>(piece)) != 1
            || produced < 0)
            throw std::runtime_error("EVP_DecryptUpdate failed");
        read += piece;
        written += static_cast<std::size_t>(produced);
    }
    int finalBytes = 0;
    // Fails when the size is not a multiple of 16 or the padding does not check, as a wrong key
    // usually causes. By then data has already been overwritten.
    if (EVP_DecryptFinal_ex(context.get(), data + written, &finalBytes) != 1 || finalBytes < 0)
        throw std::runtime_error("EVP_DecryptFinal_ex failed");
    return written + static_cast<std::size_t>(finalBytes);
}

bool prepareEncipheredModelData(std::vector<std::uint8_t>& bytes)
{
    if (!bytes.empty() && isPlainModelData(bytes))
        return true;
    const std::size_t length = decipherModel(bytes.data(), bytes.size(), modelCipherKey());
    bytes.resize(length);
    return true;
}

} // namespace Vemra::NN
