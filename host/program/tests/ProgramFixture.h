#pragma once
// Shared by the host program's tests: the test modules, documents and a temporary folder.

#include "host/Document.h"
#include "hostsuites/ActionValues.h"

#include "pluginapi/PITypes.h"

#include <string>

namespace Vemra::Host::Testing {

inline const char* testAutomationModule() { return TEST_AUTOMATION_MODULE; }
inline const char* testFilterModule() { return TEST_FILTER_MODULE; }

constexpr DescriptorKeyID code(const char (&c)[5])
{
    return PI_CODE(c[0], c[1], c[2], c[3]);
}

// A document with a deterministic pattern, title "test.png", 300 dpi.
Document makeDocument(int width, int height, ColorMode mode = ColorMode::RGB, SampleDepth depth = SampleDepth::Bits8,
                      bool transparency = false);

// Sum of every sample as the test filter adds them.
double sampleSum(const Document& document);

// Sets or unsets an environment variable for the scope and puts the old value back.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string name;
    std::string old;
    bool had;
};

} // namespace Vemra::Host::Testing
