/*
 * Builds repeatable test documents, adds up their samples for comparison with the test filter's
 * sum, and swaps environment variables for a scope.
 */
#include "ProgramFixture.h"

#include "TestImages.h"

#include <cstdlib>

namespace Vemra::Host::Testing {

Document makeDocument(int width, int height, ColorMode mode, SampleDepth depth, bool transparency)
{
    Document document(width, height, mode, depth, transparency);
    // The pattern depends on the size alone: 12 x 8 gives 12 * 31 + 8 = 380 on each call.
    fillPattern(document, unsigned(width * 31 + height));
    document.setTitle("test.png");
    document.setResolution({300, 300});
    return document;
}

double sampleSum(const Document& document)
{
    double sum = 0;
    for (int p = 0; p < document.planeCount(); ++p) {
        switch (document.depth()) {
        case SampleDepth::Bits8:
            for (auto v : document.plane<std::uint8_t>(p)) sum += v;
            break;
        case SampleDepth::Bits16:
            for (auto v : document.plane<std::uint16_t>(p)) sum += v;
            break;
        case SampleDepth::Float32:
            for (auto v : document.plane<float>(p)) sum += double(v);
            break;
        }
    }
    return sum;
}

ScopedEnv::ScopedEnv(const char* name, const char* value) : name(name)
{
    const char* current = std::getenv(name);
    // Kept apart from old, because a variable set to an empty string must come back empty, not
    // unset.
    had = current != nullptr;
    if (had)
        old = current;
    if (value)
        setenv(name, value, 1);
    else
        unsetenv(name);
}

ScopedEnv::~ScopedEnv()
{
    if (had)
        setenv(name.c_str(), old.c_str(), 1);
    else
        unsetenv(name.c_str());
}

} // namespace Vemra::Host::Testing
