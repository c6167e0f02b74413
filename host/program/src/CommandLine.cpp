/*
 * Turns the argument list into one HostOptions record, or throws a UsageError that says what is
 * wrong. A single loop sorts the arguments into file names, switches without a value and options
 * with one; the last are looked up in a table of setters, which check the text before storing it.
 * Arguments are taken from left to right, so the first wrong one ends the parsing and a repeated
 * option keeps its last value. Whether the options fit together, such as a size for a silent run,
 * is not checked here. The help text is a fixed string, not made from the table.
 */
#include "hostprogram/CommandLine.h"

#include <charconv>
#include <cmath>
#include <functional>
#include <map>

namespace Vemra::Host {

namespace {

// The whole text must be a number: from_chars stops at the first character it cannot use, so
// "12px" leaves ptr short of the end and is refused. It also reads "nan", which would pass the
// comparison with 0, hence isfinite. A number too large for a double shows in ec.
double positiveNumber(const std::string& option, const std::string& text)
{
    double value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (text.empty() || ec != std::errc() || ptr != end || !std::isfinite(value) || value <= 0)
        throw UsageError(option + ": '" + text + "' is not a number above 0");
    return value;
}

// Both bounds are allowed. "2.5" stops at the point and is refused. A number too large for an int
// leaves value at 0, which the range test would accept when lo is 0, so ec has to be tested too.
int integerIn(const std::string& option, const std::string& text, int lo, int hi)
{
    int value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (text.empty() || ec != std::errc() || ptr != end || value < lo || value > hi)
        throw UsageError(option + ": '" + text + "' is not a whole number from " + std::to_string(lo) + " to "
                         + std::to_string(hi));
    return value;
}

// The match is exact, case included. `choices` serves only the message, so a name added to the map
// must be added there as well.
template <class Enum>
Enum oneOf(const std::string& option, const std::string& text, const std::map<std::string, Enum>& names,
           const char* choices)
{
    const auto it = names.find(text);
    if (it == names.end())
        throw UsageError(option + ": '" + text + "' is not one of " + choices);
    return it->second;
}

using Setter = std::function<void(HostOptions&, const std::string& option, const std::string& value)>;

// Being in this table is what makes a name an option with a value. It is built on the first call
// and then kept, so the iterators parseCommandLine takes from it stay valid.
const std::map<std::string, Setter>& valueOptions()
{
    static const std::map<std::string, Setter> options = {
        {"--width", [](HostOptions& o, const std::string& n, const std::string& v) { o.width = positiveNumber(n, v); }},
        {"--height", [](HostOptions& o, const std::string& n, const std::string& v) { o.height = positiveNumber(n, v); }},
        {"--unit",
         [](HostOptions& o, const std::string& n, const std::string& v) {
             o.unit = oneOf<SizeUnit>(n, v,
                                      {{"percent", SizeUnit::Percent},
                                       {"pixels", SizeUnit::Pixels},
                                       {"inches", SizeUnit::Inches},
                                       {"cm", SizeUnit::Centimetres},
                                       {"mm", SizeUnit::Millimetres}},
                                      "percent, pixels, inches, cm, mm");
         }},
        {"--resolution",
         [](HostOptions& o, const std::string& n, const std::string& v) {
             o.resolution = integerIn(n, v, 1, maxResolutionOption);
         }},
        {"--model",
         [](HostOptions& o, const std::string& n, const std::string& v) {
             o.model = oneOf<Model>(n, v, {{"photo", Model::Photo}, {"hard", Model::Hard}, {"universal", Model::Universal}},
                                    "photo, hard, universal");
         }},
        {"--denoise",
         [](HostOptions& o, const std::string& n, const std::string& v) { o.denoise = integerIn(n, v, 0, maxDenoiseOption); }},
        {"--sharpness",
         [](HostOptions& o, const std::string& n, const std::string& v) {
             o.sharpness = integerIn(n, v, 0, maxSharpnessOption);
         }},
        {"--replay", [](HostOptions& o, const std::string& n, const std::string& v) {
             // "--replay=" arrives here as an empty value. Refusing it now reports the option by
             // name instead of a failed file access later; the other file options do the same.
             if (v.empty()) throw UsageError(n + ": the file name is empty");
             o.replayFile = v;
         }},
        {"--record", [](HostOptions& o, const std::string& n, const std::string& v) {
             if (v.empty()) throw UsageError(n + ": the file name is empty");
             o.recordFile = v;
         }},
        {"--thunk", [](HostOptions& o, const std::string& n, const std::string& v) {
             if (v.empty()) throw UsageError(n + ": the file name is empty");
             o.thunkPath = v;
         }},
        {"--block-filter", [](HostOptions& o, const std::string& n, const std::string& v) {
             if (v.empty()) throw UsageError(n + ": the file name is empty");
             o.blockFilterPath = v;
         }},
    };
    return options;
}

} // namespace

HostOptions parseCommandLine(std::span<const std::string> args)
{
    HostOptions options;
    std::vector<std::string> positional;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // A lone "-" and an empty argument count as file names, as does everything after "--", so
        // a file called "-x.png" can be given there.
        if (optionsEnded || arg.size() < 2 || arg.compare(0, 1, "-") != 0) {
            positional.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        // Help returns at once: later arguments are not looked at and the two files may be absent,
        // though a wrong argument before it has already thrown.
        if (arg == "--help" || arg == "-h") {
            options.help = true;
            return options;
        }
        if (arg == "--dialog") {
            options.dialog = true;
            continue;
        }
        const std::size_t equals = arg.find('=');
        const std::string name = arg.substr(0, equals);
        // The plain forms were handled above, so these names get here only with an '='; without
        // this test "--dialog=1" would be reported as an unknown option.
        if (name == "--dialog" || name == "--help")
            throw UsageError(name + " takes no value");
        const auto it = valueOptions().find(name);
        if (it == valueOptions().end())
            throw UsageError("unknown option '" + name + "'");
        std::string value;
        if (equals != std::string::npos) {
            value = arg.substr(equals + 1);
        } else {
            if (i + 1 >= args.size())
                throw UsageError(name + " needs a value");
            // The next argument is the value even if it starts with '-': "--width -5" reaches the
            // number check and fails there, and "--record --dialog" names a file "--dialog". The
            // increment keeps the loop from reading the value again.
            value = args[++i];
        }
        it->second(options, name, value);
    }
    if (positional.size() != 2)
        throw UsageError(positional.size() < 2 ? "give an INPUT and an OUTPUT file"
                                                : "too many files: '" + positional[2] + "'");
    options.input = positional[0];
    options.output = positional[1];
    return options;
}

std::string helpText()
{
    // The raw string ends at the first closing parenthesis followed directly by a double quote, so
    // the text must not contain that pair. The statuses 0 to 5 repeat ExitStatus in HostProgram.h.
    return R"(Usage: grandisor-host [OPTION]... INPUT OUTPUT
Enlarge the image file INPUT with the Grandisor plug-in and write the result to OUTPUT.
grandisor-host plays the image editor: it loads the automation plug-in and the block filter,
reads INPUT into a one-layer document, calls the plug-in's "Reload", "Do It" (with the
script parameters below, like a recorded action) and "Unload", and writes OUTPUT.
INPUT may be PNG, TIFF or JPEG; OUTPUT's format follows its extension (.png, .tif, .tiff,
.jpg, .jpeg). INPUT is never changed; OUTPUT is written only when the plug-in succeeded.

Script parameters:
  --width W          new width in the unit (the percentage for percent)
  --height H         new height in the unit; the plug-in sizes by the width and keeps the
                     aspect ratio, so with only --height the width is derived from it
  --unit U           percent (the default), pixels, inches, cm or mm
  --resolution DPI   dots per inch for the physical units (1..1000000; default: INPUT's)
  --model M          neural model: photo (default), hard or universal
  --denoise N        noise reduction 0..25 (default 0)
  --sharpness N      reduction sharpening 0..100, higher sharpens more (default 60)
A silent run needs --width or --height, or --replay.

Running:
  --dialog           show the plug-in's window instead of a silent run (needs a display;
                     without a display a silent run uses QT_QPA_PLATFORM=offscreen)
  --replay FILE      play the parameters saved by --record; options given as well
                     replace the saved values
  --record FILE      save the parameters the plug-in hands back as text
  --thunk FILE       the automation plug-in (default: grandisor-thunk.so beside
                     grandisor-host)
  --block-filter FILE
                     the block filter (default: grandisor-blockfilter.so beside
                     grandisor-host)
  -h, --help         show this help and exit

Values may also follow an '=' (--width=200). "--" ends the options.

Exit status:
  0  success
  1  the plug-in reported an error
  2  the command line is wrong
  3  the plug-in was cancelled, or ended with a message to the user
  4  an image, parameter or temporary file cannot be read or written
  5  a plug-in cannot be loaded (missing file or entry point)
)";
}

} // namespace Vemra::Host
