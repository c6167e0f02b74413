#pragma once
// grandisor-host's command line:
//   grandisor-host [--width W] [--height H] [--unit percent|pixels|inches|cm|mm]
//                  [--resolution DPI] [--model photo|hard|universal] [--denoise N]
//                  [--sharpness N] [--dialog] [--replay FILE] [--record FILE]
//                  [--thunk FILE] [--block-filter FILE] INPUT OUTPUT
// Options take their value as the next argument or after '=' (--width=200); a repeated option
// keeps its last value; "--" ends the options. --help prints helpText() and nothing else runs.
//
// Parsing checks every value (ranges below) and throws UsageError with one line naming the
// option and the reason; it does not touch any file.

#include <optional>
#include <span>
#include <stdexcept>
#include <string>

namespace Vemra::Host {

class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The units of the script parameters, in their order there (1 percent .. 5 inches).
enum class SizeUnit { Percent = 1, Pixels = 2, Millimetres = 3, Centimetres = 4, Inches = 5 };
enum class Model { Photo = 0, Hard = 1, Universal = 2 };

inline constexpr int maxResolutionOption = 1000000;
inline constexpr int maxDenoiseOption = 25;
inline constexpr int maxSharpnessOption = 100;
// The product's own default amount; a higher amount sharpens a reduction more.
inline constexpr int defaultSharpnessOption = 60;

struct HostOptions {
    std::optional<double> width;  // > 0, finite
    std::optional<double> height; // > 0, finite
    std::optional<SizeUnit> unit;
    std::optional<int> resolution; // 1..maxResolutionOption dots per inch
    std::optional<Model> model;
    std::optional<int> denoise;   // 0..25
    std::optional<int> sharpness; // 0..100
    bool dialog = false;
    std::string replayFile; // empty: none
    std::string recordFile; // empty: none
    std::string thunkPath;  // empty: beside the host program
    std::string blockFilterPath;
    std::string input;
    std::string output;
    bool help = false;

    bool operator==(const HostOptions&) const = default;
};

// args excludes the program name.
HostOptions parseCommandLine(std::span<const std::string> args);

std::string helpText();

} // namespace Vemra::Host
