/*
 * Reads the start-up configuration line by line into an AiConfig and merges its cipher settings
 * over the built-in ones. The overload without arguments asks the installed lookup for a path, the
 * path overload loads a bounded amount of text, and parseAiConfig interprets it. An empty path, a
 * file that can't be read or a malformed value leaves the defaults in place.
 */
#include "nn/AiConfig.h"

#include "nn/FileLookup.h"
#include "nn/Log.h"

#include "kernel/StartFiles.h"

#include <sstream>
#include <string_view>

namespace Vemra::NN {

namespace {

std::string_view trimmed(std::string_view line)
{
    const auto first = line.find_first_not_of(" \t");
    // A blank line has to leave here, because substr(npos) would throw std::out_of_range.
    if (first == std::string_view::npos)
        return {};
    const auto last = line.find_last_not_of(" \t");
    return line.substr(first, last - first + 1);
}

bool disablesGpu(std::string_view line)
{
    // The length test makes line[4] readable; a bare "GPU=" switches nothing off.
    if (line.size() < 5 || !line.starts_with("GPU="))
        return false;
    const char fifth = line[4];
    if (fifth == '0' || fifth == 'N' || fifth == 'n')
        return true;
    // The sixth character tells "GPU=off" from "GPU=on".
    return (fifth == 'O' || fifth == 'o') && line.size() >= 6 && (line[5] == 'F' || line[5] == 'f');
}

// N bytes need 2 * N digits, so N = 16 takes 32. A rejected value keeps one accepted from an
// earlier line.
template <std::size_t N>
void readHexSetting(std::string_view line, std::string_view key, std::optional<std::array<std::uint8_t, N>>& value)
{
    if (!line.starts_with(key))
        return;
    if (const auto bytes = parseHexBytes<N>(trimmed(line.substr(key.size()))))
        value = bytes;
    else
        log(LogLevel::Warning, "vemra_ai.cfg: {:s} ignored, expected {:d} hexadecimal digits\n",
            key.substr(0, key.size() - 1), 2 * N);
}

} // namespace

AiConfig parseAiConfig(std::istream& lines)
{
    AiConfig config;
    std::string text;
    while (std::getline(lines, text)) {
        const std::string_view line = trimmed(text);
        // The flag is only ever raised: a later "GPU=1" doesn't clear it.
        if (disablesGpu(line))
            config.gpuDisabled = true;
        readHexSetting(line, "MODEL_KEY=", config.modelKey);
        readHexSetting(line, "MODEL_IV=", config.modelIv);
    }
    return config;
}

AiConfig read_ai_config(const std::string& path)
{
    if (path.empty())
        return {};
    const StartFileText read = read_start_file(path, startTextLimit);
    if (read.status != StartFileText::Status::Read)
        return {};
    if (read.truncated)
        log(LogLevel::Warning, "vemra_ai.cfg: only the first {:d} bytes are read\n", startTextLimit);
    std::istringstream lines(read.text);
    return parseAiConfig(lines);
}

AiConfig read_ai_config()
{
    const FileLookup& lookup = fileLookup();
    return read_ai_config(lookup.configFile ? lookup.configFile() : std::string());
}

ModelCipherKey cipherKeyOf(const AiConfig& config)
{
    // Key and IV are replaced independently, so a configuration with one keeps the built-in other.
    ModelCipherKey key = ModelCipherKey::builtIn();
    if (config.modelKey)
        key.key = *config.modelKey;
    if (config.modelIv)
        key.iv = *config.modelIv;
    return key;
}

} // namespace Vemra::NN
