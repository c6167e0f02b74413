#pragma once
// The layer's optional configuration file "vemra_ai.cfg" (found through FileLookup), read once
// at the layer's first start. Plain text, one setting per line; each line is trimmed of
// blanks and tabs at both ends; unknown lines are ignored.
//
//   GPU=0, GPU=N..., GPU=n..., GPU=OF..., GPU=of...   switch GPU use off for the process
//                                                     (one such line is enough; nothing
//                                                     switches it back on)
//   MODEL_KEY=<64 hex digits>                         the AES-256 key of the model files
//   MODEL_IV=<32 hex digits>                          their CBC initialisation vector
//
// Without MODEL_KEY / MODEL_IV the built-in values serve (ModelCipher.h). A malformed value
// is reported with a warning and ignored. Only a regular file is read, and only its first
// startTextLimit bytes (a warning says so when there are more).

#include "nn/ModelCipher.h"

#include <array>
#include <cstdint>
#include <istream>
#include <optional>
#include <string>

namespace Vemra::NN {

struct AiConfig {
    bool gpuDisabled = false;
    std::optional<std::array<std::uint8_t, 32>> modelKey;
    std::optional<std::array<std::uint8_t, 16>> modelIv;
};

// Reads the lines of a configuration text.
AiConfig parseAiConfig(std::istream& lines);
// Reads the file at `path`; a missing or unreadable file (or a folder) gives the defaults.
AiConfig read_ai_config(const std::string& path);
// Reads the file that FileLookup names.
AiConfig read_ai_config();

// The key and vector the configuration asks for, the built-in ones where it says nothing.
ModelCipherKey cipherKeyOf(const AiConfig& config);

} // namespace Vemra::NN
