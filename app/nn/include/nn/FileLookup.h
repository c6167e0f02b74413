#pragma once
// Where the layer finds its files: model files by name in the model folders, and its
// configuration file. The program uses its standard directories (StandardFileLookup.cpp);
// tests point the layer at folders of their own.
//
// Install a lookup before the layer starts (NN::init) and before models load; the functions
// are then called from the loading threads, several at once, and must be safe for that.

#include <functional>
#include <optional>
#include <string>

namespace Vemra::NN {

struct FileLookup {
    // The path of a model file given by file name alone: the first existing one in the model
    // folders, else the name in the first model folder. UTF-8.
    std::function<std::string(const std::string& fileName)> modelFile;
    // The path of the configuration file "vemra_ai.cfg", or empty when there is none. UTF-8.
    std::function<std::string()> configFile;
    // The SHA-256 (lower-case hexadecimal) recorded for the shipped model file of that name,
    // or nothing for a name the program does not ship. Unset: no file counts as shipped.
    std::function<std::optional<std::string>(const std::string& fileName)> shippedDigest;
};

// The program's standard directories.
FileLookup standardFileLookup();

void setFileLookup(FileLookup lookup);
const FileLookup& fileLookup();

} // namespace Vemra::NN
