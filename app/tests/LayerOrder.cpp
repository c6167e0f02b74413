/*
 * Scans the source files under a folder and reports the includes that lead from a lower library to
 * a higher one. findViolations lists the files, has rankedHeaders map the public headers to the
 * rank of the folder holding them, and then compares each include line with the rank of its file.
 * Headers missing from that map are ranked by their prefix through rankOfHeader. Ranks come from
 * one constant table, with the colour-managed copy as an exception checked before it.
 */
#include "LayerOrder.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <utility>

namespace LayerOrder {
namespace {

// Libraries by folder (and include prefix) with their ranks; equal ranks are siblings.
constexpr std::array<std::pair<std::string_view, int>, 13> kLayers{{
    {"kernel", 0},
    {"datastorage", 1},
    {"cmm", 2},
    {"pixelformat", 2},
    {"nn", 2},
    {"engine", 4},
    {"style", 5},
    {"gui", 6},
    {"application", 7},
    {"gpu", 8},
    {"dataview", 9},
    {"mainwindow", 10},
    {"hostlink", 11},
}};

// The store's colour-managed copy is a library of its own inside app/datastorage: it
// converts through the colour engine, so it ranks above cmm and pixelformat.
constexpr int kColourCopyRank = 3;
constexpr std::string_view kColourCopyHeader = "datastorage/ColorProcessing.h";
// The same header as above, spelled as a file path instead of an include path; if the header
// moves, both have to change.
constexpr std::string_view kColourCopyHeaderFile = "datastorage/include/datastorage/ColorProcessing.h";
constexpr std::string_view kColourCopySources = "datastorage/src/color/";

std::optional<int> rankOfLibrary(std::string_view name)
{
    for (const auto& [library, rank] : kLayers)
        if (library == name)
            return rank;
    return std::nullopt;
}

// The slash put in front lets a folder at the very start match too, and the slashes around each
// name keep "/latests/" from counting as "/tests/".
bool mayIncludeAnything(std::string_view relativePath)
{
    const std::string path = "/" + std::string(relativePath);
    for (std::string_view folder : {"/tests/", "/bench/", "/fuzz/"})
        if (path.find(folder) != std::string::npos)
            return true;
    return false;
}

// A path without a slash, such as "main.cpp", gives an empty view, which matches no library. The
// view points into the caller's text and must not outlive it.
std::string_view firstComponent(std::string_view path)
{
    const size_t slash = path.find('/');
    return slash == std::string_view::npos ? std::string_view{} : path.substr(0, slash);
}

bool isSourceFile(const std::filesystem::path& path)
{
    static const std::set<std::string> extensions{".h", ".hpp", ".cpp", ".cc", ".inl"};
    return extensions.count(path.extension().string()) != 0;
}

// The relative paths of every source file under appDir.
std::vector<std::string> sourceFiles(const std::filesystem::path& appDir)
{
    std::vector<std::string> files;
    // The walk throws if appDir does not exist, and its order is unspecified. Paths are stored
    // with '/' on all platforms, as the rank functions expect.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(appDir))
        if (entry.is_regular_file() && isSourceFile(entry.path()))
            files.push_back(entry.path().lexically_relative(appDir).generic_string());
    return files;
}

// Public headers by the path they are included with ("zoomscale/ZoomScale.h" for
// gpu/zoomscale/include/zoomscale/ZoomScale.h), ranked by the library folder that holds them,
// so a library nested in a higher layer's folder ranks with that layer whatever its prefix.
std::map<std::string, int> rankedHeaders(const std::vector<std::string>& files)
{
    static constexpr std::string_view includeFolder = "/include/";
    std::map<std::string, int> headers;
    for (const std::string& file : files) {
        // The last include folder counts, and the text after it is the key. Headers under tests,
        // bench or fuzz have no rank and stay out of the map.
        const size_t at = file.rfind(includeFolder);
        const std::optional<int> rank = rankOfFile(file);
        if (at == std::string::npos || !rank)
            continue;
        // Two headers may share one include path. The higher rank wins whatever the order of the
        // files: with copies in gpu (8) and dataview (9) the entry ends at 9.
        int& known = headers.try_emplace(file.substr(at + includeFolder.size()), *rank).first->second;
        known = std::max(known, *rank);
    }
    return headers;
}

} // namespace

// The colour copy is tested before the folder, which would otherwise give it datastorage's rank 1
// instead of 3.
std::optional<int> rankOfFile(std::string_view relativePath)
{
    if (mayIncludeAnything(relativePath))
        return std::nullopt;
    if (relativePath.starts_with(kColourCopySources) || relativePath == kColourCopyHeaderFile)
        return kColourCopyRank;
    return rankOfLibrary(firstComponent(relativePath));
}

bool inUnrankedLibrary(std::string_view relativePath)
{
    const std::string_view folder = firstComponent(relativePath);
    return !folder.empty() && !mayIncludeAnything(relativePath) && !rankOfLibrary(folder);
}

std::optional<int> rankOfHeader(std::string_view includedPath)
{
    if (includedPath == kColourCopyHeader)
        return kColourCopyRank;
    return rankOfLibrary(firstComponent(includedPath));
}

std::vector<std::string> findViolations(const std::filesystem::path& appDir)
{
    // Anchored at the start of the line, so an include behind "//" does not match; blanks around
    // '#' are allowed.
    static const std::regex includeLine(R"(^\s*#\s*include\s*[<"]([^>"]+)[>"])");
    const std::vector<std::string> files = sourceFiles(appDir);
    const std::map<std::string, int> headers = rankedHeaders(files);
    std::vector<std::string> violations;
    std::set<std::string> unranked;
    for (const std::string& relative : files) {
        if (inUnrankedLibrary(relative)) {
            // The set keeps one entry per folder, however many files it holds.
            unranked.insert(std::string(firstComponent(relative)));
            continue;
        }
        const std::optional<int> fileRank = rankOfFile(relative);
        if (!fileRank)
            continue;
        std::ifstream in(appDir / relative);
        std::string line;
        for (int number = 1; std::getline(in, line); ++number) {
            std::smatch match;
            if (!std::regex_search(line, match, includeLine))
                continue;
            const auto header = headers.find(match[1].str());
            const std::optional<int> headerRank =
                header != headers.end() ? std::optional<int>(header->second) : rankOfHeader(match[1].str());
            // Equal ranks pass: nn from cmm is 2 against 2, while gui from engine is 6 against 4
            // and is reported. A header without a rank passes too.
            if (headerRank && *headerRank > *fileRank)
                violations.push_back(relative + ":" + std::to_string(number) + ": " + line + " points up");
        }
    }
    for (const std::string& folder : unranked)
        violations.push_back(folder + ": code outside the layer order");
    std::sort(violations.begin(), violations.end());
    return violations;
}

} // namespace LayerOrder
