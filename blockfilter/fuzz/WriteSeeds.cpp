// Writes the restore path's seed files into the folder named on the command line, as the
// starting corpus of the fuzz target.

#include "blockfilterharness/RestoreInput.h"
#include "blockfilterharness/TestBlockFiles.h"

#include <cstdio>
#include <filesystem>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
        return 2;
    }
    using namespace Vemra::BlockFilter::Testing;
    std::filesystem::create_directories(argv[1]);
    const auto seeds = restoreSeeds();
    for (std::size_t i = 0; i < seeds.size(); ++i)
        writeFileBytes(std::string(argv[1]) + "/seed-" + std::to_string(i), seeds[i]);
    return 0;
}
