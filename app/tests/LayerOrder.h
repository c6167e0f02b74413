#pragma once
// The layer order of the program's libraries under app/, lowest first:
// kernel → datastorage → cmm, pixelformat, nn → the store's colour-managed copy → engine →
// style → gui → application → gpu → dataview → mainwindow → hostlink.
// A library may include headers of its own layer and of the layers below it; tests,
// benchmarks and fuzz targets may include anything.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace LayerOrder {

// The rank of the library that a file under app/ belongs to (path relative to app/, with
// '/' separators); nullopt for files outside any library (the program's main, data) and
// for files that may include anything.
std::optional<int> rankOfFile(std::string_view relativePath);
// True when the file is part of a library folder that has no place in the order.
bool inUnrankedLibrary(std::string_view relativePath);
// The rank of the library that owns an included header by its prefix ("engine/DeScale.h");
// nullopt for headers of no library in the order (Qt, the standard library, platform/, rpc/).
std::optional<int> rankOfHeader(std::string_view includedPath);

// Every problem found under appDir, one line each: "file:line: #include ... points up"
// for an upward include, "folder: code outside the layer order" for an unranked library.
// A header found in an include folder under appDir ranks with the library folder that holds
// it, so a library nested in a higher layer's folder counts as that layer; other headers rank
// by their prefix.
std::vector<std::string> findViolations(const std::filesystem::path& appDir);

} // namespace LayerOrder
