#pragma once
// A minimal host for the block filter in tests and benchmarks: it loads the module as the
// host does (dlopen, the exported entry point), fills a filter record over a host Document and
// serves advanceState by copying the requested rectangles between the document and its input
// and output buffers at the document's depth.
//
// advanceState first writes the previous output buffer back into the document, then fills the
// input buffer with the document's pixels and the output buffer with a fixed junk byte for the
// rectangles the filter asks for; the output is written back once more when the start selector
// returns. So a filter that asks for output it does not write in full damages the document.
// Buffers may carry padding at the end of every row, so that a filter that ignores the row
// stride fails.
//
// One harness plays at a time (advanceState has no context argument); run() is not re-entrant.
// Host thread only.

#include "host/Document.h"

#include "pluginapi/PIFilter.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Vemra::BlockFilter::Testing {

// The error advanceState answers when a test asks it to fail.
inline constexpr OSErr injectedAdvanceError = -1234;

// The built module, loaded for the life of the object. Throws std::runtime_error when the
// module or one of its entry points is missing.
class FilterModule {
public:
    explicit FilterModule(const std::string& path = builtModulePath());
    ~FilterModule();
    FilterModule(const FilterModule&) = delete;
    FilterModule& operator=(const FilterModule&) = delete;

    PIFilterEntryProc entry() const { return entryPoint; }
    PIFilterEntryProc secondEntry() const { return secondEntryPoint; }

    static std::string builtModulePath();

private:
    void* handle = nullptr;
    PIFilterEntryProc entryPoint = nullptr;
    PIFilterEntryProc secondEntryPoint = nullptr;
};

// The host's image mode number of a document (1, 3, 4, 9, 10..13, 16, 17).
std::int16_t hostModeOf(const Host::Document& document);

struct HarnessOptions {
    bool bigDocument = true;            // offer 32-bit coordinates
    int rowPadding = 0;                 // extra bytes after every buffer row
    std::optional<std::int32_t> documentInfoMode; // whole document's mode; default: the record's
    bool descriptorParameters = true;
    int failAdvanceAt = -1;             // this advanceState call (0-based) answers injectedAdvanceError
    std::optional<std::int32_t> profileSize; // the record's profile size; default: the handle's
};

struct FilterRun {
    std::int16_t startResult = 0;
    std::optional<std::int32_t> errorCode; // 'kVIM' of the descriptor the filter handed back
    int advanceCalls = 0;
    int leakedHandles = 0; // handles left besides the profile and the descriptor
};

class FilterHarness {
public:
    FilterHarness(Host::Document& document, PIFilterEntryProc entry, HarnessOptions options = {});

    // Plays the filter's selectors (prepare, start, continue while rectangles remain, finish)
    // with 'kVCd' and 'kVTf' as given (absent when nothing).
    FilterRun run(std::optional<std::int32_t> command, std::optional<std::string> path);

private:
    struct Buffer {
        Host::PixelRect rect;
        int loPlane = 0;
        int hiPlane = -1;
        std::ptrdiff_t rowBytes = 0;
        std::vector<std::uint8_t> bytes;
    };

    static OSErr advanceStateProc();
    OSErr advance(bool countCall);
    bool requestedRects(Host::PixelRect& in, Host::PixelRect& out) const;
    bool fill(Buffer& buffer, const Host::PixelRect& rect, int loPlane, int hiPlane, bool withPixels);
    void writeBackOutput();

    Host::Document& document;
    PIFilterEntryProc entry;
    HarnessOptions options;

    FilterRecord record{};
    BigDocumentStruct big{};
    PIDocumentInfo documentInfo{};
    PIDescriptorParameters parameters{};
    Buffer input;
    Buffer output;
    int advanceCalls = 0;
};

} // namespace Vemra::BlockFilter::Testing
