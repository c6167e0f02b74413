/*
 * Tests the path of a model from its name to its bytes: lookup, integrity check, deciphering and
 * the cache that keeps recent results. The fixture starts a fake runtime, since loading needs a
 * framework, and writes model files into a test folder, many of them enciphered by the OpenSSL
 * tool so that the deciphering is checked against an independent implementation. Tests then
 * compare the bytes, the exact error texts and the recorded log lines. The lookup, cipher key and
 * framework are global state, so the order of setup, clearing and restoring matters.
 */
#include "nn/FileLookup.h"
#include "nn/LoadedModelsCache.h"
#include "nn/ModelCipher.h"
#include "nn/ModelDigest.h"

#include "NnTestSupport.h"

#include <QProcess>

#include <cstring>
#include <filesystem>

using namespace Vemra::NN;
using NnTest::LayerTest;
using NnTest::LogRecorder;

namespace {

// Turns the expected failure into a comparable string. The marker text makes a call that did not
// throw fail the comparison visibly.
template <class F> std::string errorOf(F&& f)
{
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "(no exception)";
}

std::string hexOf(std::span<const std::uint8_t> bytes)
{
    std::string text;
    for (const std::uint8_t b : bytes)
        text += fmt::format("{:02x}", b);
    return text;
}

// Enciphers a file with the OpenSSL command-line tool, as our model tools do.
void encipherWithOpenSsl(const std::string& plain, const std::string& enciphered, const ModelCipherKey& key)
{
    QProcess openssl;
    openssl.start(QStringLiteral("openssl"),
                  {"enc", "-aes-256-cbc", "-K", QString::fromStdString(hexOf(key.key)), "-iv",
                   QString::fromStdString(hexOf(key.iv)), "-in", QString::fromStdString(plain), "-out",
                   QString::fromStdString(enciphered)});
    // An ASSERT returns only from this function, which therefore has to be void; the calling test
    // carries on after a failure here. The tool must be installed and on the search path.
    ASSERT_TRUE(openssl.waitForFinished(30000)) << "openssl did not run";
    ASSERT_EQ(openssl.exitStatus(), QProcess::NormalExit);
    ASSERT_EQ(openssl.exitCode(), 0) << openssl.readAllStandardError().toStdString();
}

class CacheTest : public LayerTest {
protected:
    void SetUp() override
    {
        // The base comes first on the way up and last on the way down, so that its setup surrounds
        // the framework and the cache.
        LayerTest::SetUp();
        NnTest::startFakeRuntime("");
    }
    void TearDown() override
    {
        // Loads still running use the framework: they end before it goes.
        cache.clear();
        LayerTest::TearDown();
    }

    // A model file enciphered under the built-in key, and its plain bytes.
    std::vector<std::uint8_t> makeEncipheredModel(const std::string& name, std::size_t size)
    {
        const auto plain = NnTest::binaryBytes(size, static_cast<std::uint32_t>(size));
        // The plain copy stays in the folder under another suffix, so a lookup for the .ox file
        // does not pick it up.
        NnTest::writeFile(pathOf(name + ".plain"), plain);
        encipherWithOpenSsl(pathOf(name + ".plain"), pathOf(name + ".ox"), ModelCipherKey::builtIn());
        return plain;
    }

    LoadedModelsCache cache;
};

} // namespace

TEST_F(CacheTest, EncipheredFileComesBackByteExact)
{
    // 100003 is 3 more than a multiple of 16, so the last block holds 13 bytes of padding that
    // must not appear in the result.
    const auto plain = makeEncipheredModel("PhotoX4", 100003);
    const LogRecorder recorder;
    const ModelBytes bytes = cache.get_data("PhotoX4");
    ASSERT_EQ(bytes.size(), plain.size());
    EXPECT_EQ(std::memcmp(bytes.data(), plain.data(), plain.size()), 0);
    EXPECT_TRUE(recorder.contains(LogLevel::Debug, "locate_model(\"PhotoX4\") -> \"" + pathOf("PhotoX4.ox") + "\"\n"));
}

TEST_F(CacheTest, DecipheringInSmallPiecesGivesTheSameBytes)
{
    const auto plain = makeEncipheredModel("Pieces", 5000);
    // From a single cipher block up to more than the whole file, which is 5008 bytes long for 5000
    // plain ones. The file is read again for each size because deciphering overwrites the buffer
    // in place.
    for (const std::size_t piece : {16u, 32u, 48u, 4096u, 100000u}) {
        auto bytes = NnTest::readFile(pathOf("Pieces.ox"));
        const std::size_t length = decipherModel(bytes.data(), bytes.size(), ModelCipherKey::builtIn(), piece);
        // The returned length excludes the padding, so the buffer has to be cut to it before
        // comparing.
        bytes.resize(length);
        EXPECT_EQ(bytes, plain) << piece;
    }
}

TEST_F(CacheTest, EmptyPlainFileEnciphersToOneBlock)
{
    const auto plain = makeEncipheredModel("Tiny", 0);
    // The padding adds between 1 and 16 bytes, so even an empty input becomes a full block, which
    // must decipher to nothing.
    EXPECT_EQ(NnTest::readFile(pathOf("Tiny.ox")).size(), 16u);
    EXPECT_TRUE(cache.get_data("Tiny").empty());
}

TEST_F(CacheTest, PlainFilePassesUnchanged)
{
    // Printable text is recognised as plain and skips deciphering. It is longer than the 1024
    // bytes examined, so the unexamined rest must come back too.
    std::string text;
    while (text.size() < 3000)
        text += "plain model description line\n";
    NnTest::writeText(pathOf("Plain.ox"), text);
    const ModelBytes bytes = cache.get_data("Plain");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size()), text);
}

TEST_F(CacheTest, CorruptAndTruncatedFilesFail)
{
    makeEncipheredModel("Good", 4096);
    auto corrupt = NnTest::readFile(pathOf("Good.ox"));
    // 4096 is a multiple of 16, so the last block is padding alone. Changing any byte of it
    // scrambles the whole block when deciphered, and the padding check fails.
    corrupt[corrupt.size() - 1] ^= 0x5A;
    NnTest::writeFile(pathOf("Corrupt.ox"), corrupt);
    auto truncated = NnTest::readFile(pathOf("Good.ox"));
    // Five bytes fewer leave an incomplete last block. The empty file has no block at all, and
    // both are caught at the same final step.
    truncated.resize(truncated.size() - 5);
    NnTest::writeFile(pathOf("Truncated.ox"), truncated);
    NnTest::writeFile(pathOf("Empty.ox"), {});

    EXPECT_EQ(errorOf([&] { cache.get_data("Corrupt"); }), "EVP_DecryptFinal_ex failed");
    EXPECT_EQ(errorOf([&] { cache.get_data("Truncated"); }), "EVP_DecryptFinal_ex failed");
    EXPECT_EQ(errorOf([&] { cache.get_data("Empty"); }), "EVP_DecryptFinal_ex failed");
    // The failures before it must not affect an intact file in the same cache.
    EXPECT_EQ(cache.get_data("Good").size(), 4096u);
}

TEST_F(CacheTest, WrongKeyFails)
{
    const auto plain = NnTest::binaryBytes(2048, 11);
    NnTest::writeFile(pathOf("Other.plain"), plain);
    ModelCipherKey other = ModelCipherKey::builtIn();
    // One changed key bit scrambles every block, so the error shows up at the padding check;
    // nothing earlier compares keys.
    other.key[0] ^= 1;
    encipherWithOpenSsl(pathOf("Other.plain"), pathOf("Other.ox"), other);
    EXPECT_EQ(errorOf([&] { cache.get_data("Other"); }), "EVP_DecryptFinal_ex failed");
}

TEST_F(CacheTest, ConfiguredKeyDeciphers)
{
    const auto plain = NnTest::binaryBytes(2048, 12);
    NnTest::writeFile(pathOf("Keyed.plain"), plain);
    ModelCipherKey other = ModelCipherKey::builtIn();
    other.key[5] ^= 0x80;
    other.iv[3] ^= 0x01;
    encipherWithOpenSsl(pathOf("Keyed.plain"), pathOf("Keyed.ox"), other);
    setModelCipherKey(other);
    const ModelBytes bytes = cache.get_data("Keyed");
    // The key is shared by the whole process and is put back before the assertions, so that a
    // failed one cannot leave it to later tests.
    setModelCipherKey(ModelCipherKey::builtIn());
    ASSERT_EQ(bytes.size(), plain.size());
    EXPECT_EQ(std::memcmp(bytes.data(), plain.data(), plain.size()), 0);
}

TEST_F(CacheTest, MissingFileFailsEachTimeAndLeavesTheCache)
{
    const LogRecorder recorder;
    const std::string path = pathOf("HardX8.ox");
    EXPECT_EQ(errorOf([&] { cache.get_data("HardX8"); }), "Error loading " + path);
    EXPECT_TRUE(recorder.contains(LogLevel::Critical, "load_model( \"HardX8\" ), error loading \"" + path + "\"\n"));
    EXPECT_TRUE(cache.names().empty());
    // A failed load is tried again rather than remembered as an empty model.
    EXPECT_EQ(errorOf([&] { cache.get_data("HardX8"); }), "Error loading " + path);
    // Once the file exists, the same name loads in the same cache: the two failures left nothing
    // behind.
    makeEncipheredModel("HardX8", 512);
    EXPECT_EQ(cache.get_data("HardX8").size(), 512u);
}

TEST_F(CacheTest, RefusedBytesAreReported)
{
    class Refusing final : public NnTest::FakeRuntime {
    public:
        Refusing() : FakeRuntime("") {}
        bool prepareModelData(std::vector<std::uint8_t>&) override { return false; }
    };
    // The fixture's framework is shut down first, so that init() creates a new one through the
    // replaced factory.
    shutdown();
    replaceFrameworkFactory(FrameworkType::Onxxruntime, [](const std::string&, const std::filesystem::path&,
                                                           const std::filesystem::path&) -> std::unique_ptr<FrameworkApi> {
        return std::make_unique<Refusing>();
    });
    init(FrameworkType::Onxxruntime, "", "", "");
    NnTest::writeFile(pathOf("Refused.ox"), NnTest::binaryBytes(64, 1));
    // A refusal by the framework is reported as a decrypting error with the path, unlike an
    // exception from the cipher, whose own text passes through.
    EXPECT_EQ(errorOf([&] { cache.get_data("Refused"); }), "Error decrypting " + pathOf("Refused.ox"));
}

TEST_F(CacheTest, NoFrameworkNoLoad)
{
    // No such file was written here, yet the message is about the framework: that check comes
    // before the file is opened.
    shutdown();
    EXPECT_EQ(errorOf([&] { cache.get_data("PhotoX4"); }), "FrameworkApi not inited!");
}

TEST_F(CacheTest, SuffixAndFolderRules)
{
    const auto plain = makeEncipheredModel("PhotoX2", 256);
    // The same enciphered bytes under another extension. A name that already has one is used as
    // given, so neither PhotoX2.ox.ox nor Other.bin.ox is looked for.
    NnTest::writeFile(pathOf("Other.bin"), NnTest::readFile(pathOf("PhotoX2.ox")));
    const LogRecorder recorder;
    EXPECT_EQ(cache.get_data("PhotoX2.ox").size(), 256u);
    EXPECT_EQ(cache.get_data("Other.bin").size(), 256u);
    EXPECT_TRUE(recorder.contains(LogLevel::Debug, "locate_model(\"Other.bin\") -> \"" + pathOf("Other.bin") + "\"\n"));

    // A name with a folder is read from there, without lookup.
    QTemporaryDir elsewhere;
    const std::string direct = elsewhere.path().toStdString() + "/models";
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(direct)));
    NnTest::writeFile(direct + "/PhotoX8.ox", NnTest::readFile(pathOf("PhotoX2.ox")));
    const LogRecorder quiet;
    // PhotoX8 exists only in this folder, and the suffix is still added to the name. The missing
    // log line shows that the lookup was skipped.
    EXPECT_EQ(cache.get_data(direct + "/PhotoX8").size(), 256u);
    for (const auto& line : quiet.snapshot())
        EXPECT_EQ(line.text.find("locate_model"), std::string::npos) << line.text;
}

TEST_F(CacheTest, ElevenNamesEvictTheLeastRecentlyUsed)
{
    std::vector<std::string> names;
    for (int i = 0; i < 11; ++i) {
        names.push_back(fmt::format("M{:d}", i));
        // Each file repeats its own letter, so its first byte identifies it later. Being
        // printable, the content counts as plain and needs no enciphering.
        NnTest::writeFile(pathOf(names.back() + ".ox"), std::vector<std::uint8_t>(600, static_cast<std::uint8_t>('a' + i)));
    }
    const LogRecorder recorder;
    for (int i = 0; i < 10; ++i)
        cache.prefetch(names[i]);
    cache.prefetch(names[0]); // M0 becomes the most recently used; M1 is now the oldest
    // The second request for M0 found the entry in the cache and renewed its age without loading
    // the file again.
    EXPECT_EQ(recorder.count("LoadedModel( \"M0\" )\n"), 1u);
    cache.prefetch(names[10]);
    // Ten entries remain and M1 is gone. The names come sorted as text, not by age, which puts M10
    // between M0 and M2.
    EXPECT_EQ(cache.names(), (std::vector<std::string>{"M0", "M10", "M2", "M3", "M4", "M5", "M6", "M7", "M8", "M9"}));
    EXPECT_TRUE(recorder.contains(LogLevel::Debug, "~LoadedModel \"M1\"\n"));

    // The evicted name comes back in the place of the entry now requested longest ago (M2),
    // and a later newcomer replaces the next oldest (M3).
    cache.get_data(names[1]);
    EXPECT_EQ(cache.names(), (std::vector<std::string>{"M0", "M10", "M1", "M3", "M4", "M5", "M6", "M7", "M8", "M9"}));
    cache.get_data(names[2]);
    EXPECT_EQ(cache.names(), (std::vector<std::string>{"M0", "M10", "M1", "M2", "M4", "M5", "M6", "M7", "M8", "M9"}));
    // The reloaded entry must hold M2's own bytes, not those of an entry whose place it took.
    const ModelBytes bytes = cache.get_data("M2");
    EXPECT_EQ(bytes.data()[0], 'a' + 2);
}

TEST_F(CacheTest, BytesOutliveEvictionAndClearing)
{
    NnTest::writeFile(pathOf("Kept.ox"), std::vector<std::uint8_t>(1000, 'k'));
    const ModelBytes bytes = cache.get_data("Kept");
    // Ten newcomers fill all ten places, which pushes out Kept although its bytes are still in use
    // here.
    for (int i = 0; i < 10; ++i) {
        NnTest::writeFile(pathOf(fmt::format("F{:d}.ox", i)), std::vector<std::uint8_t>(600, 'f'));
        cache.prefetch(fmt::format("F{:d}", i));
    }
    const std::vector<std::string> names = cache.names();
    EXPECT_EQ(std::count(names.begin(), names.end(), "Kept"), 0);
    cache.clear();
    EXPECT_TRUE(cache.names().empty());
    // The returned object keeps the bytes alive on its own, so they stay readable after eviction
    // and after clearing. Callers need not hold on to the cache entry.
    ASSERT_EQ(bytes.size(), 1000u);
    EXPECT_EQ(bytes.data()[999], 'k');
}

TEST(ModelCipher, PrintableCountDecidesPlainData)
{
    std::vector<std::uint8_t> bytes(1024, 0x01);
    // 513 of 1024 bytes are printable, one more than half, which is enough to count as plain; the
    // data is then accepted and left as it is.
    std::fill_n(bytes.begin(), 513, 'x');
    EXPECT_TRUE(isPlainModelData(bytes));
    std::vector<std::uint8_t> copy = bytes;
    EXPECT_TRUE(prepareEncipheredModelData(copy));
    EXPECT_EQ(copy, bytes);

    // Now 512 are printable. Exactly half is not enough, so the same bytes are treated as
    // enciphered and fail to decipher.
    bytes[512] = 0x01;
    EXPECT_FALSE(isPlainModelData(bytes));
    EXPECT_EQ(errorOf([&] { prepareEncipheredModelData(bytes); }), "EVP_DecryptFinal_ex failed");

    // Only ASCII counts, whatever the locale: bytes above 0x7E are never printable here.
    std::vector<std::uint8_t> accented(1024, 0xE9);
    // With 400 printable bytes the data stays below half; if 0xE9 counted as a letter, all 1024
    // would pass.
    std::fill_n(accented.begin(), 400, 'x');
    EXPECT_FALSE(isPlainModelData(accented));
    // A short file is judged on all of it.
    const std::vector<std::uint8_t> shortText(600, 'y');
    EXPECT_TRUE(isPlainModelData(shortText));
    // Only the first 1024 bytes count.
    std::vector<std::uint8_t> lateText(4096, 0x02);
    // Three quarters of this file are printable, but none of the part that is examined.
    std::fill(lateText.begin() + 1024, lateText.end(), 'z');
    EXPECT_FALSE(isPlainModelData(lateText));
}

TEST(ModelCipher, HexParsing)
{
    // Sixteen bytes need exactly 32 hex digits. The refused texts have 31 digits, 34 digits, and
    // 32 characters ending in a letter that is no hex digit; capitals are accepted.
    EXPECT_TRUE(parseHexBytes<16>("5e2a9f71c30d84b6e9172a5fc4083d6b").has_value());
    EXPECT_FALSE(parseHexBytes<16>("5e2a9f71c30d84b6e9172a5fc4083d6").has_value());
    EXPECT_FALSE(parseHexBytes<16>("5e2a9f71c30d84b6e9172a5fc4083d6bb0").has_value());
    EXPECT_FALSE(parseHexBytes<16>("5e2a9f71c30d84b6e9172a5fc4083d6g").has_value());
    EXPECT_EQ((*parseHexBytes<16>("5E2A9F71C30D84B6E9172A5FC4083D6B"))[0], 0x5E);
}

// The build's record of the shipped files stands in for a lookup that knows the digest of
// one file in the test folder.
class IntegrityTest : public CacheTest {
protected:
    void recordShipped(const std::string& fileName, const std::string& digest)
    {
        // Starts from the current lookup and replaces only the digest function, so files are still
        // found in the test folder. The lambda captures copies because it is called after this
        // function has returned.
        FileLookup lookup = fileLookup();
        lookup.shippedDigest = [fileName, digest](const std::string& name) -> std::optional<std::string> {
            if (name == fileName)
                return digest;
            return std::nullopt;
        };
        setFileLookup(lookup);
    }
};

TEST_F(IntegrityTest, ShippedFileLoadsOnlyWhileItMatchesTheRecordedDigest)
{
    const auto plain = makeEncipheredModel("PhotoX4", 20000);
    const auto intact = NnTest::readFile(pathOf("PhotoX4.ox"));
    // The digest is taken over the enciphered file as it lies on disk, not over the deciphered
    // bytes.
    recordShipped("PhotoX4.ox", sha256Hex(intact));
    {
        const LogRecorder recorder;
        EXPECT_EQ(cache.get_data("PhotoX4").size(), plain.size());
        for (const LogRecorder::Line& line : recorder.snapshot())
            EXPECT_NE(line.level, LogLevel::Warning) << line.text;
    }
    // Without this the next request would be served from memory and would not see the changed
    // file.
    cache.clear();

    // One flipped byte in the body still deciphers with valid padding: only the digest sees it.
    auto damaged = intact;
    // In CBC mode a flipped bit scrambles its own block and flips one bit in the next. The middle
    // of the file is far from the last block, so the padding stays valid.
    damaged[damaged.size() / 2] ^= 0x01;
    NnTest::writeFile(pathOf("PhotoX4.ox"), damaged);
    auto deciphered = damaged;
    ASSERT_NO_THROW(deciphered.resize(decipherModel(deciphered.data(), deciphered.size(), ModelCipherKey::builtIn())));
    const LogRecorder recorder;
    EXPECT_EQ(errorOf([&] { cache.get_data("PhotoX4"); }), "Damaged model file " + pathOf("PhotoX4.ox"));
    EXPECT_TRUE(recorder.contains(LogLevel::Critical, "load_model: \"" + pathOf("PhotoX4.ox")
                                                          + "\" is damaged: its SHA-256 differs from the shipped file's\n"));
    // A file that fails the digest check must leave no entry, just like one that is missing.
    EXPECT_TRUE(cache.names().empty());
}

TEST_F(IntegrityTest, FilesTheProgramDoesNotShipLoadWithAWarning)
{
    const auto plain = makeEncipheredModel("UserX4", 3000);
    // The record is for PhotoX4.ox with a digest that is not the file's. UserX4.ox has no record,
    // and the path with a folder is not compared with it, so both load with a warning.
    recordShipped("PhotoX4.ox", std::string(64, '0'));
    // A file named like a shipped one but given with its folder is the user's own choice.
    NnTest::writeFile(pathOf("PhotoX4.ox"), NnTest::readFile(pathOf("UserX4.ox")));
    const std::string byFolder = pathOf("PhotoX4.ox");
    const LogRecorder recorder;
    EXPECT_EQ(cache.get_data("UserX4").size(), plain.size());
    EXPECT_EQ(cache.get_data(byFolder).size(), plain.size());
    for (const std::string& path : {pathOf("UserX4.ox"), byFolder})
        EXPECT_TRUE(recorder.contains(LogLevel::Warning, "Model file \"" + path
                                                             + "\" is not one the program ships; it is used without an "
                                                               "integrity check\n"))
            << path;
}

TEST(ShippedModelDigests, TheBuildRecordsEveryShippedFile)
{
    // Runs over the real model files in the source tree, so adding or changing one without
    // updating the build's record fails here.
    const std::filesystem::path shipped = GRANDISOR_SOURCE_DIR "/app/resources/models";
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(shipped)) {
        if (entry.path().extension() != ".ox")
            continue;
        ++files;
        const auto recorded = shippedModelDigest(entry.path().filename().string());
        ASSERT_TRUE(recorded) << entry.path();
        EXPECT_EQ(*recorded, sha256Hex(NnTest::readFile(entry.path().string()))) << entry.path();
    }
    // Guards against an empty folder, where the loop would check nothing and the test would still
    // pass.
    EXPECT_GE(files, 6);
    EXPECT_FALSE(shippedModelDigest("NotShipped.ox"));
    // The standard lookup answers from the same record.
    EXPECT_EQ(standardFileLookup().shippedDigest("PhotoX4.ox"), shippedModelDigest("PhotoX4.ox"));
    // A known vector: SHA-256 of "abc".
    const std::string abc = "abc";
    EXPECT_EQ(sha256Hex({reinterpret_cast<const std::uint8_t*>(abc.data()), abc.size()}),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}
