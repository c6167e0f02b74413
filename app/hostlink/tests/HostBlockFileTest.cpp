// The program's reading of the document's block file and writing of the result's: every mode
// round trip, the colour conversion of CMYK and Lab, and the checks that refuse an unsound file
// before anything is allocated or copied.

#include "ManagerSandbox.h"

#include "blockfile/BlockFileFormat.h"
#include "cmm/ProfileManager.h"
#include "datastorage/PlaneTransfer.h"
#include "hostlink/HostBlockFile.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

namespace BF = Vemra::BlockFile;
using Vemra::DataStorage::cManagerCMM_Profile;
using Vemra::DataStorage::PixelFormat;
using Vemra::DataStorage::PixelPlane;
using Vemra::HostLink::LoadedDocument;

// Registering from a namespace-scope initialiser puts the environment in place before main runs
// the tests. GoogleTest takes ownership of the object, so nothing here deletes it.
const auto* managerSetup = ::testing::AddGlobalTestEnvironment(new ManagerSandbox);

// An anonymous file holding the bytes; closed at the end.
class MemoryFile {
public:
    // The write leaves the file position at the end, so it is moved back to 0 for the reader.
    // Without bytes the file starts empty, which is the form the result is written into.
    explicit MemoryFile(const std::vector<uint8_t>& bytes = {}) : fd(::memfd_create("blocks", 0))
    {
        // A short write counts as a failure too, because the returned count has to equal the whole
        // size.
        if (!bytes.empty() && ::write(fd, bytes.data(), bytes.size()) != ssize_t(bytes.size()))
            throw std::runtime_error("memfd write");
        ::lseek(fd, 0, SEEK_SET);
    }
    ~MemoryFile() { ::close(fd); }
    // Reads by absolute offset, so the result is the whole file wherever the writer left the
    // position.
    std::vector<uint8_t> bytes() const
    {
        std::vector<uint8_t> out(static_cast<size_t>(size()));
        ::pread(fd, out.data(), out.size(), 0);
        return out;
    }
    // Without moving the file position, which the reader starts from.
    int64_t size() const
    {
        struct stat st {};
        ::fstat(fd, &st);
        return st.st_size;
    }

    int fd;
};

// One host document kind. The planes count the colour samples of a pixel without transparency, and
// bytes is the size of one sample: 1, 2, or 4 for float.
struct Mode {
    int32_t mode;
    int planes;
    int bytes;
    const char* name;
};

void append(std::vector<uint8_t>& out, const uint8_t* p, size_t n)
{
    out.insert(out.end(), p, p + n);
}

// A host sample pattern within the mode's range (16-bit 0..32768, float 0..1).
void putSample(uint8_t* at, int bytes, uint32_t v)
{
    // The pattern value is wrapped into the sample's range, so 256 becomes 0 again in 8 bits.
    if (bytes == 1) {
        *at = uint8_t(v % 256);
    } else if (bytes == 2) {
        // The modulus is 32769, not 32768, so that the top value 32768 itself can occur.
        const uint16_t s = uint16_t(v % 32769);
        std::memcpy(at, &s, 2);
    } else {
        // Gives thousandths from 0 to 1, both ends included. The copy through memcpy avoids
        // relying on the alignment of the byte buffer.
        const float f = float(v % 1001) / 1000.0f;
        std::memcpy(at, &f, 4);
    }
}

// The read form of a width x height document with the pattern, in file order.
std::vector<uint8_t> readForm(const Mode& m, int32_t width, int32_t height, bool alpha,
                              std::vector<uint8_t>* allPixels = nullptr, int32_t headerField = BF::headerSize)
{
    // Builds the header first, then for each block a prefix followed by its pixels. No profile
    // bytes are written, so the blocks start directly after the header.
    BF::Header h;
    h.width = width;
    h.height = height;
    h.mode = m.mode;
    h.transparency = alpha ? 1 : 0;
    // Resolutions are 16.16 fixed point: 300.5 is stored as 19693568. The half is chosen so that
    // the reader's rounding shows.
    h.hResolution = int32_t(300.5 * 65536);
    h.vResolution = 72 << 16;
    h.blockCount = int32_t(BF::blockCountFor(width, height));
    std::vector<uint8_t> out;
    auto header = BF::encodeHeader(h);
    // Overwrites the first header field, so a caller can state another header size than the real
    // one. The default puts the true size there.
    BF::storeInt32(header.data(), headerField);
    append(out, header.data(), header.size());
    // Transparency is one more sample at the end of each pixel, after the colour samples.
    const int planes = m.planes + (alpha ? 1 : 0);
    for (int64_t i = 0; i < h.blockCount; ++i) {
        // The last block of a row is cut to the image: a width of 1030 gives one block 1024 wide
        // and one 6 wide.
        const BF::Rect r = BF::blockRect(i, width, height);
        const auto prefix = BF::encodeBlockPrefix(r);
        append(out, prefix.data(), prefix.size());
        for (int32_t y = r.top; y < r.bottom; ++y)
            for (int32_t x = r.left; x < r.right; ++x)
                for (int p = 0; p < planes; ++p) {
                    uint8_t sample[4];
                    // The pattern uses image coordinates, not block coordinates, so a block stored
                    // in the wrong place gives different samples. At x 1, y 2, plane 1 it is 7 +
                    // 26 + 101 = 134.
                    putSample(sample, m.bytes, uint32_t(x * 7 + y * 13 + p * 101));
                    append(out, sample, size_t(m.bytes));
                }
    }
    if (allPixels) {
        // The write form of the same image, for comparing a round trip.
        allPixels->clear();
        // With no profile in between, the header is all that has to be skipped to reach the first
        // block.
        const size_t headerAndProfile = BF::headerSize;
        allPixels->resize(4);
        // The write form has a four-byte block count in place of the header, then the same
        // prefixes and pixels.
        BF::storeInt32(allPixels->data(), h.blockCount);
        allPixels->insert(allPixels->end(), out.begin() + long(headerAndProfile), out.end());
    }
    return out;
}

// The order matters: blockFileWith takes the entry at index 1, and the offsets in the refusal test
// rely on it having three one-byte samples per pixel.
const Mode modes[] = {
    {1, 1, 1, "gray 8"},   {3, 3, 1, "RGB 8"},    {10, 1, 2, "gray 16"},
    {11, 3, 2, "RGB 16"},  {16, 3, 4, "RGB float"}, {17, 1, 4, "gray float"},
};

// Reads a generated document, checks what was loaded, writes it out again and compares the bytes
// with the write form that readForm built beside the input.
TEST(HostBlockFile, GrayAndRgbDocumentsComeBackSampleForSample)
{
    for (const Mode& m : modes) {
        for (bool alpha : {false, true}) {
            // Two block columns, so that a block boundary is crossed.
            std::vector<uint8_t> expected;
            MemoryFile file(readForm(m, 1030, 5, alpha, &expected));
            LoadedDocument doc;
            std::string reason;
            // A null return means success; otherwise the return names the failed step and the
            // reason holds the text for the message.
            ASSERT_EQ(Vemra::HostLink::readDocumentBlocks(file.fd, file.size(), doc, reason), nullptr)
                << m.name << ": " << reason;
            EXPECT_EQ(doc.image.size(), (ISize{1030, 5}));
            EXPECT_EQ(doc.documentFormat, Vemra::HostLink::pixelFormatForHostMode(m.mode, alpha));
            // Channel 13 is the transparency, so it must be present exactly when the file carried
            // that extra sample.
            EXPECT_EQ(doc.image.hasChannel(13), alpha) << m.name;
            // Gray lives in channel 1 and RGB starts at channel 2. Type -1 is 8 bits and -2 is 16
            // bits.
            EXPECT_EQ(doc.image.channelType(m.planes == 1 ? 1 : 2), m.bytes == 1 ? -1 : -2)
                << m.name << ": float documents are worked on in 16 bits";
            EXPECT_EQ(doc.resolutionX, 301) << "300.5 rounds half away from zero";
            EXPECT_EQ(doc.resolutionY, 72);
            EXPECT_TRUE(doc.image.profile()) << "a document without a profile gets the working one";
            EXPECT_FALSE(doc.documentProfile);

            MemoryFile out;
            ASSERT_EQ(Vemra::HostLink::writeResultBlocks(out.fd, doc.image, doc.documentFormat, doc.documentProfile,
                                                         reason),
                      nullptr)
                << reason;
            const std::vector<uint8_t> written = out.bytes();
            // For RGB 8 without alpha this is 4 bytes of count, two prefixes of 24 and 1030 * 5 *
            // 3 samples, 15502 in all.
            ASSERT_EQ(int64_t(written.size()), Vemra::HostLink::writeFormSize(1030, 5, doc.documentFormat.pixelSize));
            // Integer modes have to match byte for byte, prefixes included, so the tolerant
            // comparison below is for float only.
            if (m.bytes != 4) {
                EXPECT_EQ(written, expected) << m.name << (alpha ? " with alpha" : "");
                continue;
            }
            // Float went through 16 bits: within one step of 65535.
            size_t worst = 0;
            // Starts after the count and the first prefix, 4 + 24 bytes. The second block's prefix
            // is as long as six floats, so the step of four stays aligned with the samples behind
            // it.
            for (size_t i = 28; i + 4 <= written.size(); i += 4) {
                float a = 0;
                float b = 0;
                std::memcpy(&a, &written[i], 4);
                std::memcpy(&b, &expected[i], 4);
                // A sample of 0.001 becomes 65.535 and is stored as 66, which comes back about
                // 0.000007 too large, within the allowed 0.000015.
                if (std::fabs(a - b) > 1.0f / 65535)
                    ++worst;
            }
            // Deviations are counted and reported once per mode instead of once per sample.
            EXPECT_EQ(worst, 0u) << m.name;
        }
    }
}

// These modes change colour space on the way in and out, so the test checks channels, types and
// sizes, not sample equality.
TEST(HostBlockFile, CmykAndLabAreWorkedOnAsRgbAndGoBackIntoTheirSpace)
{
    struct Case {
        Mode mode;
        int workType;
    };
    // CMYK has four colour samples and Lab three. The working type follows the sample size: one
    // byte gives -1, two bytes give -2.
    const Case cases[] = {{{4, 4, 1, "CMYK 8"}, -1}, {{13, 4, 2, "CMYK 16"}, -2},
                          {{9, 3, 1, "Lab 8"}, -1},  {{12, 3, 2, "Lab 16"}, -2}};
    for (const Case& c : cases) {
        MemoryFile file(readForm(c.mode, 40, 30, true));
        LoadedDocument doc;
        std::string reason;
        ASSERT_EQ(Vemra::HostLink::readDocumentBlocks(file.fd, file.size(), doc, reason), nullptr)
            << c.mode.name << ": " << reason;
        // Whatever the file's space was, the image holds channels 2, 3 and 4 for RGB plus 13 for
        // transparency, a mask of 0x201c.
        EXPECT_EQ(doc.image.channelMask(0x7fffffff), (1u << 2) | (1u << 3) | (1u << 4) | (1u << 13)) << c.mode.name;
        EXPECT_EQ(doc.image.channelType(2), c.workType) << c.mode.name;
        // The document format still describes the file's own space. It is handed to the writer
        // below, which needs it to convert back.
        EXPECT_EQ(doc.documentFormat, Vemra::HostLink::pixelFormatForHostMode(c.mode.mode, true));

        MemoryFile out;
        ASSERT_EQ(Vemra::HostLink::writeResultBlocks(out.fd, doc.image, doc.documentFormat, doc.documentProfile,
                                                     reason),
                  nullptr)
            << reason;
        EXPECT_EQ(int64_t(out.bytes().size()), Vemra::HostLink::writeFormSize(40, 30, doc.documentFormat.pixelSize));
    }
}

// Documents without a profile of their own: gray and RGB are labelled with the working
// profile of their model that the settings chose, CMYK and Lab are converted into the
// working RGB.
TEST(HostBlockFile, DocumentsWithoutProfileTakeTheManagersWorkingProfiles)
{
    const cManagerCMM_Profile* manager = cManagerCMM_Profile::Instance();
    // Has to stop the test here, because the pointer is dereferenced for each case.
    ASSERT_NE(manager, nullptr);
    const struct {
        Mode mode;
        const char* working;
    } cases[] = {
        {{1, 1, 1, "gray 8"}, "*Gray_1.8"}, {{3, 3, 1, "RGB 8"}, "*sRGB"},
        {{4, 4, 1, "CMYK 8"}, "*sRGB"},     {{12, 3, 2, "Lab 16"}, "*sRGB"},
    };
    for (const auto& c : cases) {
        MemoryFile file(readForm(c.mode, 20, 10, false));
        LoadedDocument doc;
        std::string reason;
        ASSERT_EQ(Vemra::HostLink::readDocumentBlocks(file.fd, file.size(), doc, reason), nullptr)
            << c.mode.name << ": " << reason;
        // Compares addresses, so the image must hold the very profile object the manager hands
        // out, not just an equal one.
        EXPECT_EQ(doc.image.profile().get(), manager->GetProfile(QString::fromLatin1(c.working)).get()) << c.mode.name;
        // The working profile is attached to the image only; the document itself is still recorded
        // as having none.
        EXPECT_FALSE(doc.documentProfile) << c.mode.name;
    }
}

TEST(HostBlockFile, PaperWhiteCmykLoadsAsWhiteAndSavesAsNoInk)
{
    // Host CMYK 255 everywhere is no ink at all.
    BF::Header h{2, 1, 4, 0, 0, 72 << 16, 72 << 16, 1};
    std::vector<uint8_t> bytes;
    const auto header = BF::encodeHeader(h);
    append(bytes, header.data(), header.size());
    // The rectangle is given as top, left, bottom, right, so this is one row of two pixels.
    const auto prefix = BF::encodeBlockPrefix({0, 0, 1, 2});
    append(bytes, prefix.data(), prefix.size());
    // Two pixels of four inks make eight samples.
    bytes.insert(bytes.end(), 8, 255);
    MemoryFile file(bytes);
    LoadedDocument doc;
    std::string reason;
    ASSERT_EQ(Vemra::HostLink::readDocumentBlocks(file.fd, file.size(), doc, reason), nullptr) << reason;
    uint8_t rgb[6] = {};
    // The mask 0x1c selects channels 2, 3 and 4, and -1 asks for 8 bits, so two pixels fill the
    // six bytes.
    tGetData(doc.image, doc.image.rect(), rgb, 0, PixelFormat(0x1c, -1));
    // Colour conversion through profiles need not land exactly on 255, so near-white is accepted.
    for (uint8_t v : rgb)
        EXPECT_GE(v, 240);

    MemoryFile out;
    ASSERT_EQ(Vemra::HostLink::writeResultBlocks(out.fd, doc.image, doc.documentFormat, doc.documentProfile, reason),
              nullptr);
    const std::vector<uint8_t> written = out.bytes();
    // Block count, one prefix and eight ink samples. The loop below skips the first two parts by
    // starting at 28.
    ASSERT_EQ(written.size(), 4u + 24u + 8u);
    for (size_t i = 28; i < written.size(); ++i)
        EXPECT_GE(written[i], 250) << "no ink comes back as the host's 255";
}

// Starts from a sound RGB 8 file of 1030 x 3 and lets the caller break one thing in it, so each
// refusal has a single cause.
std::vector<uint8_t> blockFileWith(const std::function<void(std::vector<uint8_t>&)>& change)
{
    std::vector<uint8_t> bytes = readForm(modes[1], 1030, 3, false);
    change(bytes);
    return bytes;
}

TEST(HostBlockFile, UnsoundFilesAreRefusedBeforeAnythingIsCopied)
{
    const size_t firstBlock = BF::headerSize;
    // The first block is a 24-byte prefix and 1024 * 3 pixels of three bytes, so the second starts
    // 9240 bytes after it.
    const size_t secondBlock = firstBlock + 24 + 1024 * 3 * 3;
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        // The step name that readDocumentBlocks has to return for this file.
        const char* step;
    };
    // The cases follow the order of the checks: LFH.2 for a header that can't be read whole, LFH.3
    // for header values that don't fit each other or the file size, LFH.7 for a bad block prefix,
    // LFH.9 for a repeated block. A width of 4000, for example, needs four blocks where the file
    // declares two.
    const Case cases[] = {
        {"empty file", {}, "LFH.2"},
        {"header cut short", blockFileWith([](auto& b) { b.resize(20); }), "LFH.2"},
        {"header size 35", blockFileWith([](auto& b) { BF::storeInt32(b.data(), 35); }), "LFH.3"},
        {"indexed mode", blockFileWith([](auto& b) { BF::storeInt32(b.data() + 12, 2); }), "LFH.3"},
        {"wider than the blocks", blockFileWith([](auto& b) { BF::storeInt32(b.data() + 4, 4000); }), "LFH.3"},
        {"profile larger than the file",
         blockFileWith([](auto& b) { BF::storeInt32(b.data() + 20, 1 << 30); }), "LFH.3"},
        {"pixels cut short", blockFileWith([](auto& b) { b.resize(b.size() - 1); }), "LFH.3"},
        {"wrong block tag", blockFileWith([&](auto& b) { b[firstBlock] = 'X'; }), "LFH.7"},
        {"block outside the image",
         blockFileWith([&](auto& b) { BF::storeInt32(b.data() + firstBlock + 16, 5); }), "LFH.7"},
        {"a block twice",
         blockFileWith([&](auto& b) {
             // The second block claims the first one's cell (a block 1024 wide; the file stays
             // as long as it was by giving the second block's bytes to the first rectangle's).
             const auto prefix = BF::encodeBlockPrefix({0, 0, 3, 6});
             // The true second rectangle is 6 wide and 3 high at left 1024. The forged one has the
             // same size at left 0, so the pixel length still fits and only the repeated position
             // is left to catch.
             std::memcpy(b.data() + secondBlock, prefix.data(), prefix.size());
         }),
         "LFH.9"},
    };
    for (const Case& c : cases) {
        MemoryFile file(c.bytes);
        LoadedDocument doc;
        // A marker value that shows below whether a failed read touched the caller's document.
        doc.resolutionX = 12;
        std::string reason;
        const char* step = Vemra::HostLink::readDocumentBlocks(file.fd, file.size(), doc, reason);
        ASSERT_NE(step, nullptr) << c.name;
        EXPECT_STREQ(step, c.step) << c.name << ": " << reason;
        EXPECT_EQ(doc.resolutionX, 12) << c.name << ": the document is left as it was";
        EXPECT_EQ(doc.image.size(), (ISize{0, 0})) << c.name;
    }
}

TEST(HostBlockFile, HostModesMapToTheStoreFormats)
{
    struct Case {
        int32_t mode;
        unsigned mask;
        int type;
    };
    // As bits, 0x2 is gray in channel 1, 0x1c RGB in 2 to 4, 0x1e0 CMYK in 5 to 8 and 0xe00 Lab in
    // 9 to 11. Type -3 is float.
    const Case cases[] = {{1, 0x2, -1},     {3, 0x1c, -1},  {4, 0x1e0, -1},  {9, 0xe00, -1}, {10, 0x2, -2},
                          {11, 0x1c, -2},   {12, 0xe00, -2}, {13, 0x1e0, -2}, {16, 0x1c, -3}, {17, 0x2, -3}};
    for (const Case& c : cases) {
        EXPECT_EQ(Vemra::HostLink::pixelFormatForHostMode(c.mode, false), PixelFormat(c.mask, c.type)) << c.mode;
        EXPECT_EQ(Vemra::HostLink::pixelFormatForHostMode(c.mode, true), PixelFormat(c.mask | (1u << 13), c.type))
            << c.mode;
    }
    // A mode the program doesn't take is answered with a format of no channels, which callers can
    // test by its count.
    for (int32_t mode : {0, 2, 5, 7, 8, 14, 15, 18})
        EXPECT_EQ(Vemra::HostLink::pixelFormatForHostMode(mode, false).count, 0) << mode;
}

} // namespace
