#pragma once
// The neural-network layer for the engine's tests: the real runtime (built beside the
// program) running small test networks that stand in for the shipped models, or no
// framework at all.
#include "nn/FileLookup.h"
#include "nn/Log.h"
#include "nn/Manager.h"
#include "nn/ModelCipher.h"
#include "nn/ModelDigest.h"
#include "nn/ModelType.h"
#include "nn/Startup.h"

#include "RuntimeRequirement.h"

#include <QTemporaryDir>

#include <openssl/evp.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace NeuralTest {

// Enciphered as the shipped model files are.
inline std::vector<std::uint8_t> encipher(std::span<const std::uint8_t> plain)
{
    const Vemra::NN::ModelCipherKey key = Vemra::NN::ModelCipherKey::builtIn();
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> context(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    std::vector<std::uint8_t> out(plain.size() + 16);
    int written = 0;
    int last = 0;
    if (!context || EVP_EncryptInit_ex(context.get(), EVP_aes_256_cbc(), nullptr, key.key.data(), key.iv.data()) != 1
        || EVP_EncryptUpdate(context.get(), out.data(), &written, plain.data(), int(plain.size())) != 1
        || EVP_EncryptFinal_ex(context.get(), out.data() + written, &last) != 1)
        throw std::runtime_error("encipher failed");
    out.resize(std::size_t(written + last));
    return out;
}

// A folder of model files; the layer reads its models from there while the object lives,
// and is shut down when it goes.
class Networks {
public:
    Networks()
    {
        Vemra::NN::FileLookup lookup;
        const std::string models = folder_.path().toStdString();
        lookup.modelFile = [models](const std::string& name) { return models + "/" + name; };
        lookup.configFile = [] { return std::string(); };
        // The networks put here are the ones this test ships: they load without a warning.
        lookup.shippedDigest = [shipped = shipped_](const std::string& name) -> std::optional<std::string> {
            const std::lock_guard lock(shipped->mutex);
            const auto found = shipped->digests.find(name);
            return found != shipped->digests.end() ? std::optional(found->second) : std::nullopt;
        };
        Vemra::NN::setFileLookup(lookup);
        Vemra::NN::setLogFunction(&Vemra::NN::qtLogSink);
    }
    ~Networks()
    {
        Vemra::NN::ManagerCore::destroyInstance();
        Vemra::NN::shutdown();
    }
    Networks(const Networks&) = delete;
    Networks& operator=(const Networks&) = delete;

    // The network that answers for type from now on.
    void put(Vemra::NN::ModelType type, std::span<const std::uint8_t> network)
    {
        Vemra::NN::ManagerCore::destroyInstance();
        const std::string path =
            folder_.path().toStdString() + "/" + std::string(Vemra::NN::model_base_name(type)) + ".ox";
        const std::vector<std::uint8_t> bytes = encipher(network);
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        const std::lock_guard lock(shipped_->mutex);
        shipped_->digests[std::filesystem::path(path).filename().string()] = Vemra::NN::sha256Hex(bytes);
    }
    // The real runtime; false when it is not installed.
    bool startRuntime()
    {
        if (!RuntimeRequirement::runtimeAvailable())
            return false;
        Vemra::NN::init(Vemra::NN::FrameworkType::Onxxruntime, "", RuntimeRequirement::runtimeLibrary, "");
        return Vemra::NN::isFrameworkRunning();
    }
    // The null framework: every model type has tile size 0 and every run fails.
    void startNullFramework() { Vemra::NN::init(Vemra::NN::FrameworkType::None, "", "", ""); }

private:
    struct Shipped {
        std::mutex mutex;
        std::map<std::string, std::string> digests;
    };

    QTemporaryDir folder_;
    std::shared_ptr<Shipped> shipped_ = std::make_shared<Shipped>();
};

} // namespace NeuralTest
