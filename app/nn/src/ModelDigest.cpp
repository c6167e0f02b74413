/*
 * Hashes a byte span with SHA-256 and returns the digest as 64 lowercase hex characters, two per
 * byte with a leading zero (10 becomes "0a"); a failure reported by OpenSSL becomes an exception.
 */
#include "nn/ModelDigest.h"

#include <fmt/format.h>
#include <openssl/evp.h>

#include <array>
#include <stdexcept>

namespace Vemra::NN {

std::string sha256Hex(std::span<const std::uint8_t> bytes)
{
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int length = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), digest.data(), &length, EVP_sha256(), nullptr) != 1)
        throw std::runtime_error("SHA-256 failed");
    std::string text;
    text.reserve(2 * length);
    for (unsigned int i = 0; i < length; ++i)
        text += fmt::format("{:02x}", digest[i]);
    return text;
}

} // namespace Vemra::NN
