// Includes point down the layer order of the program's libraries.

#include "LayerOrder.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

struct IncludeCase {
    const char* file;    // relative to app/
    const char* include; // the whole include line
    bool flagged;
};

std::string joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

TEST(LayerOrder, FlagsIncludesOfHigherLibrariesOnly)
{
    const IncludeCase cases[] = {
        {"datastorage/include/datastorage/LevelKernels.h", "#include \"engine/ProgressData.h\"", true},
        {"kernel/src/Start.cpp", "#include \"application/VemraApplication.h\"", true},
        {"engine/src/Run.cpp", "#include <gui/VemraMessageBox.h>", true},
        {"style/src/Skin.cpp", "  #  include \"gui/EvalProgressBar.h\"", true},
        {"gpu/src/Canvas.cpp", "#include \"mainwindow/PluginUI.h\"", true},
        {"datastorage/src/Plane.cpp", "#include \"cmm/Profile.h\"", true},
        {"cmm/src/Transform.cpp", "#include \"datastorage/ColorProcessing.h\"", true},
        {"datastorage/src/color/Copy.cpp", "#include \"cmm/Profile.h\"", false},
        {"datastorage/include/datastorage/ColorProcessing.h", "#include \"pixelformat/Formats.h\"", false},
        {"engine/src/Scale.cpp", "#include \"datastorage/ColorProcessing.h\"", false},
        {"cmm/src/Tensorless.cpp", "#include \"nn/Tensor.h\"", false},
        {"application/src/Start.cpp", "#include \"gui/VemraMessageBox.h\"", false},
        {"hostlink/src/Entry.cpp", "#include \"application/Diagnostics.h\"", false},
        {"gui/src/Box.cpp", "#include <QWidget>", false},
        {"engine/src/Job.cpp", "#include \"rpc/Channel.h\"", false},
        {"engine/tests/JobTest.cpp", "#include \"hostlink/HostCalls.h\"", false},
        {"datastorage/bench/bench_store.cpp", "#include \"engine/CubicResample.h\"", false},
        {"cmm/fuzz/ProfileFuzz.cpp", "#include \"hostlink/HostCalls.h\"", false},
        {"main.cpp", "#include \"hostlink/GlueMain.h\"", false},
        {"engine/src/Commented.cpp", "// #include \"gui/VemraMessageBox.h\"", false},
    };
    for (const IncludeCase& c : cases) {
        QTemporaryDir app;
        ASSERT_TRUE(app.isValid());
        const std::filesystem::path file = std::filesystem::path(app.path().toStdString()) / c.file;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file) << "#pragma once\n" << c.include << "\n";

        const std::vector<std::string> found = LayerOrder::findViolations(app.path().toStdString());
        if (c.flagged) {
            ASSERT_EQ(found.size(), 1u) << c.file << ": " << c.include << "\n" << joined(found);
            EXPECT_EQ(found[0].rfind(std::string(c.file) + ":2: ", 0), 0u) << found[0];
        } else {
            EXPECT_TRUE(found.empty()) << c.file << ": " << c.include << "\n" << joined(found);
        }
    }
}

struct NestedHeaderCase {
    const char* header;    // the header's file, relative to app/
    const char* includer;  // the file that includes it as "zoomscale/ZoomScale.h"
    bool flagged;
};

TEST(LayerOrder, AHeaderRanksWithTheLibraryFolderThatHoldsIt)
{
    const NestedHeaderCase cases[] = {
        {"dataview/zoomscale/include/zoomscale/ZoomScale.h", "gpu/src/ViewTransform.cpp", true},
        {"dataview/zoomscale/include/zoomscale/ZoomScale.h", "dataview/src/Navigator.cpp", false},
        {"gpu/zoomscale/include/zoomscale/ZoomScale.h", "gpu/src/ViewTransform.cpp", false},
        {"gpu/zoomscale/include/zoomscale/ZoomScale.h", "dataview/src/Navigator.cpp", false},
        {"gpu/zoomscale/include/zoomscale/ZoomScale.h", "gui/src/Slider.cpp", true},
        {"gpu/zoomscale/tests/include/zoomscale/ZoomScale.h", "gui/src/Slider.cpp", false},
    };
    for (const NestedHeaderCase& c : cases) {
        QTemporaryDir app;
        ASSERT_TRUE(app.isValid());
        const std::filesystem::path root = app.path().toStdString();
        for (const char* file : {c.header, c.includer})
            std::filesystem::create_directories((root / file).parent_path());
        std::ofstream(root / c.header) << "#pragma once\n";
        std::ofstream(root / c.includer) << "#include \"zoomscale/ZoomScale.h\"\n";

        const std::vector<std::string> found = LayerOrder::findViolations(root);
        if (c.flagged) {
            ASSERT_EQ(found.size(), 1u) << c.header << " in " << c.includer << "\n" << joined(found);
            EXPECT_EQ(found[0].rfind(std::string(c.includer) + ":1: ", 0), 0u) << found[0];
        } else {
            EXPECT_TRUE(found.empty()) << c.header << " in " << c.includer << "\n" << joined(found);
        }
    }
}

TEST(LayerOrder, CodeInALibraryOutsideTheOrderIsNamed)
{
    QTemporaryDir app;
    ASSERT_TRUE(app.isValid());
    const std::filesystem::path root = app.path().toStdString();
    std::filesystem::create_directories(root / "widgets/src");
    std::filesystem::create_directories(root / "resources/models");
    std::ofstream(root / "widgets/src/Button.cpp") << "#include \"kernel/Logging.h\"\n";
    std::ofstream(root / "resources/models/README.md") << "data only\n";

    EXPECT_EQ(LayerOrder::findViolations(root), std::vector<std::string>{"widgets: code outside the layer order"});
}

TEST(LayerOrder, EveryIncludeOfTheProgramPointsDown)
{
    const std::vector<std::string> found = LayerOrder::findViolations(GRANDISOR_SOURCE_DIR "/app");
    EXPECT_TRUE(found.empty()) << joined(found);
}

} // namespace
