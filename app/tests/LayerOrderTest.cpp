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
    // Whether this include must be reported.
    bool flagged;
};

// Puts the violations one to a line for the failure messages.
std::string joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

// Writes text into the file under root, making its folders.
void writeFile(const std::filesystem::path& root, const std::string& relative, const std::string& text)
{
    const std::filesystem::path file = root / relative;
    std::filesystem::create_directories(file.parent_path());
    // The unnamed stream closes at the end of the statement, so the text is on disk before the
    // folder is scanned.
    std::ofstream(file) << text;
}

// The violations under app: one, at line of file, when flagged; none otherwise.
void expectViolation(const std::filesystem::path& app, bool flagged, const std::string& file, int line,
                     const std::string& what)
{
    const std::vector<std::string> found = LayerOrder::findViolations(app);
    if (flagged) {
        // Stops this helper when the count is wrong, so that found[0] is not read from an empty
        // list.
        ASSERT_EQ(found.size(), 1u) << what << "\n" << joined(found);
        // With start position 0, rfind can match only at the beginning, so this tests for the
        // prefix "file:line: ".
        EXPECT_EQ(found[0].rfind(file + ":" + std::to_string(line) + ": ", 0), 0u) << found[0];
    } else {
        EXPECT_TRUE(found.empty()) << what << "\n" << joined(found);
    }
}

TEST(LayerOrder, FlagsIncludesOfHigherLibrariesOnly)
{
    // The flagged cases come first. ColorProcessing.h shows the rank between the layers: 3 is too
    // high for cmm (2) but fine for engine (4), and the copy's own sources may use cmm although
    // they lie under datastorage. Files in tests, bench and fuzz and main.cpp have no rank, so
    // even hostlink is open to them.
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
        // A fresh folder for each case keeps the files of earlier cases out of the scan.
        QTemporaryDir app;
        ASSERT_TRUE(app.isValid());
        writeFile(app.path().toStdString(), c.file, std::string("#pragma once\n") + c.include + "\n");
        expectViolation(app.path().toStdString(), c.flagged, c.file, 2, std::string(c.file) + ": " + c.include);
    }
}

struct NestedHeaderCase {
    const char* header;    // the header's file, relative to app/
    const char* includer;  // the file that includes it as "zoomscale/ZoomScale.h"
    // Whether the include must be reported, given where the header lies.
    bool flagged;
};

TEST(LayerOrder, AHeaderRanksWithTheLibraryFolderThatHoldsIt)
{
    // The prefix zoomscale is no library in the order, so the folder alone decides. Held by
    // dataview (9), the header is too high for gpu (8) but not for dataview itself; held by gpu,
    // it is too high for gui (6). The copy under tests gets no rank, and neither does its prefix,
    // so nothing is reported.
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
        // The header needs no content of its own, since only its place in the tree gives it a
        // rank.
        writeFile(root, c.header, "#pragma once\n");
        writeFile(root, c.includer, "#include \"zoomscale/ZoomScale.h\"\n");
        expectViolation(root, c.flagged, c.includer, 1, std::string(c.header) + " in " + c.includer);
    }
}

// The include in widgets points at the lowest layer, yet the folder is reported, because it has no
// rank to compare with. The folder resources has none either, but it holds no source file and so
// stays unnamed.
TEST(LayerOrder, CodeInALibraryOutsideTheOrderIsNamed)
{
    QTemporaryDir app;
    ASSERT_TRUE(app.isValid());
    const std::filesystem::path root = app.path().toStdString();
    std::filesystem::create_directories(root / "widgets/src");
    std::filesystem::create_directories(root / "resources/models");
    std::ofstream(root / "widgets/src/Button.cpp") << "#include \"kernel/Logging.h\"\n";
    std::ofstream(root / "resources/models/README.md") << "data only\n";

    // Comparing the whole list also shows that nothing else was reported.
    EXPECT_EQ(LayerOrder::findViolations(root), std::vector<std::string>{"widgets: code outside the layer order"});
}

TEST(LayerOrder, EveryIncludeOfTheProgramPointsDown)
{
    // The macro must expand to a string literal, as it is joined with "/app" at compile time. A
    // path that does not exist makes the walk throw, so it cannot pass for a tree without
    // violations.
    const std::vector<std::string> found = LayerOrder::findViolations(GRANDISOR_SOURCE_DIR "/app");
    EXPECT_TRUE(found.empty()) << joined(found);
}

} // namespace
