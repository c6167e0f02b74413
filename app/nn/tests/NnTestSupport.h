#pragma once
// Shared helpers of the layer's tests: a log recorder, temporary folders and files, and a
// fake runtime framework that claims to be ONNX Runtime.

#include "nn/FileLookup.h"
#include "nn/Framework.h"
#include "nn/Log.h"
#include "nn/ModelCipher.h"
#include "nn/NoFramework.h"
#include "nn/Startup.h"

#include <QTemporaryDir>

#include <openssl/evp.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

namespace NnTest {

// Records every line written through the layer's log function while it lives.
class LogRecorder {
public:
    struct Line {
        unsigned level;
        std::string text;
    };

    LogRecorder()
    {
        const std::lock_guard lock(mutex());
        lines().clear();
        Vemra::NN::setLogFunction(&record);
    }
    ~LogRecorder() { Vemra::NN::setLogFunction(&Vemra::NN::stdoutLog); }

    std::vector<Line> snapshot() const
    {
        const std::lock_guard lock(mutex());
        return lines();
    }
    std::size_t count(const std::string& text) const
    {
        const auto all = snapshot();
        return static_cast<std::size_t>(std::count_if(all.begin(), all.end(), [&](const Line& l) { return l.text == text; }));
    }
    bool contains(unsigned level, const std::string& text) const
    {
        const auto all = snapshot();
        return std::any_of(all.begin(), all.end(), [&](const Line& l) { return l.level == level && l.text == text; });
    }

private:
    static std::mutex& mutex()
    {
        static std::mutex m;
        return m;
    }
    static std::vector<Line>& lines()
    {
        static std::vector<Line> l;
        return l;
    }
    static void record(unsigned level, std::string text)
    {
        const std::lock_guard lock(mutex());
        lines().push_back({level, std::move(text)});
    }
};

inline void writeFile(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline void writeText(const std::string& path, const std::string& text)
{
    writeFile(path, std::vector<std::uint8_t>(text.begin(), text.end()));
}

inline std::vector<std::uint8_t> readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Deterministic bytes that are not printable text.
inline std::vector<std::uint8_t> binaryBytes(std::size_t size, std::uint32_t seed)
{
    std::vector<std::uint8_t> bytes(size);
    std::uint32_t state = seed;
    for (auto& b : bytes) {
        state = state * 1664525u + 1013904223u;
        b = static_cast<std::uint8_t>(state >> 24);
    }
    return bytes;
}

// The bytes enciphered as the shipped model files are (AES-256-CBC, PKCS#7 padding).
inline std::vector<std::uint8_t> encipherModel(std::span<const std::uint8_t> plain,
                                               const Vemra::NN::ModelCipherKey& key = Vemra::NN::ModelCipherKey::builtIn())
{
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> context(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    std::vector<std::uint8_t> out(plain.size() + 16);
    int written = 0;
    int last = 0;
    if (!context || EVP_EncryptInit_ex(context.get(), EVP_aes_256_cbc(), nullptr, key.key.data(), key.iv.data()) != 1 ||
        EVP_EncryptUpdate(context.get(), out.data(), &written, plain.data(), static_cast<int>(plain.size())) != 1 ||
        EVP_EncryptFinal_ex(context.get(), out.data() + written, &last) != 1)
        throw std::runtime_error("encipherModel failed");
    out.resize(static_cast<std::size_t>(written + last));
    return out;
}

// A framework that says it is ONNX Runtime: its accelerator name decides whether the GPU
// counts as usable, and it deciphers model bytes the way the runtime framework does.
class FakeRuntime : public Vemra::NN::FrameworkApi {
public:
    explicit FakeRuntime(std::string accelerator) : accelerator(std::move(accelerator)) {}

    std::unique_ptr<Vemra::NN::IModel> createModel(Vemra::NN::RunMode, const void*, std::size_t,
                                                   const Vemra::NN::NamesList&, std::string_view,
                                                   const Vemra::NN::NamesList&) override
    {
        return std::make_unique<Vemra::NN::NoModel>();
    }
    const std::string& acceleratorName() const override { return accelerator; }
    const char* modelSuffix() const override { return ".ox"; }
    bool prepareModelData(std::vector<std::uint8_t>& bytes) override
    {
        return Vemra::NN::prepareEncipheredModelData(bytes);
    }
    Vemra::NN::FrameworkType type() const override { return Vemra::NN::FrameworkType::Onxxruntime; }

private:
    std::string accelerator;
};

// Starts the layer with a FakeRuntime (accelerator name as given) in place of the runtime.
inline void startFakeRuntime(const std::string& accelerator)
{
    Vemra::NN::replaceFrameworkFactory(Vemra::NN::FrameworkType::Onxxruntime,
                                       [accelerator](const std::string&, const std::filesystem::path&,
                                                     const std::filesystem::path&) -> std::unique_ptr<Vemra::NN::FrameworkApi> {
                                           return std::make_unique<FakeRuntime>(accelerator);
                                       });
    Vemra::NN::init(Vemra::NN::FrameworkType::Onxxruntime, "", "", "");
    ASSERT_TRUE(Vemra::NN::isFrameworkRunning());
}

// Leaves the layer as a fresh process has it: no framework, the real creation functions,
// a file lookup into `folder` (models) with no configuration file.
class LayerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        Vemra::NN::FileLookup lookup;
        const std::string models = folder.path().toStdString();
        lookup.modelFile = [models](const std::string& name) { return models + "/" + name; };
        lookup.configFile = [] { return std::string(); };
        Vemra::NN::setFileLookup(lookup);
    }
    void TearDown() override
    {
        Vemra::NN::shutdown();
        Vemra::NN::replaceFrameworkFactory(Vemra::NN::FrameworkType::Onxxruntime,
                                           &Vemra::NN::create_api<Vemra::NN::FrameworkType::Onxxruntime>);
        Vemra::NN::setModelOwnersRelease(nullptr);
    }

    std::string pathOf(const std::string& name) const { return folder.path().toStdString() + "/" + name; }

    QTemporaryDir folder;
};

} // namespace NnTest
