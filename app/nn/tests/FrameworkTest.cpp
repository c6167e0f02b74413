#include "nn/Framework.h"
#include "nn/Log.h"
#include "nn/NoFramework.h"

#include "NnTestSupport.h"

#include <QLoggingCategory>

using namespace Vemra::NN;

TEST(FrameworkNames, LookUps)
{
    EXPECT_EQ(frameworkTypeName(FrameworkType::None), "None");
    EXPECT_EQ(frameworkTypeName(FrameworkType::Tensorflow), "Tensorflow");
    EXPECT_EQ(frameworkTypeName(FrameworkType::Onxxruntime), "Onxxruntime");
    // The numbers just past both ends of the enum must give an empty name rather than an
    // out-of-range read.
    EXPECT_EQ(frameworkTypeName(static_cast<FrameworkType>(3)), "");
    EXPECT_EQ(frameworkTypeName(static_cast<FrameworkType>(-1)), "");
    EXPECT_EQ(runModeName(RunMode::Unknown), "Unknown");
    EXPECT_EQ(runModeName(RunMode::CPU), "CPU");
    EXPECT_EQ(runModeName(RunMode::GPU), "GPU");
    EXPECT_EQ(runModeName(static_cast<RunMode>(3)), "");
    EXPECT_EQ(runModeName(static_cast<RunMode>(-1)), "");
}

TEST(NoFramework, ModelsRefuseEveryRun)
{
    NoFramework framework;
    const auto model = framework.createModel(RunMode::GPU, nullptr, 0, {}, "PhotoX4", {});
    ASSERT_NE(model, nullptr);
    EXPECT_TRUE(model->inputs().empty());
    EXPECT_TRUE(model->outputs().empty());
    const TensorListResult none = model->run(nullptr, 0);
    // Alternative 0 of the result holds the error text. The answer must be the same without inputs
    // and with valid ones.
    ASSERT_EQ(none.index(), 0u);
    EXPECT_EQ(std::get<0>(none), "AI module disabled");

    std::vector<Tensor> inputs;
    // A Tensor holds its storage in a unique_ptr and cannot be copied, so the vector is filled in
    // place rather than from an initializer list.
    inputs.emplace_back(TensorInfo{DataType::Float32, DataShape{1, 2, 2, 3}});
    inputs.emplace_back(TensorInfo{DataType::Int64, DataShape{3}});
    const TensorListResult some = model->run(inputs.data(), inputs.size());
    ASSERT_EQ(some.index(), 0u);
    EXPECT_EQ(std::get<0>(some), "AI module disabled");
}

TEST(NoFramework, AnswersOfTheFrameworks)
{
    NoFramework none;
    std::vector<std::uint8_t> bytes{1, 2, 3};
    EXPECT_TRUE(none.prepareModelData(bytes));
    EXPECT_EQ(bytes, (std::vector<std::uint8_t>{1, 2, 3}));
    std::vector<std::uint8_t> empty;
    EXPECT_TRUE(none.prepareModelData(empty));
    EXPECT_TRUE(empty.empty());
    EXPECT_EQ(none.acceleratorName(), "");
    EXPECT_STREQ(none.modelSuffix(), ".ox");
    EXPECT_EQ(none.type(), FrameworkType::None);

    // The class can be constructed directly and answers with null and false; only create_api(),
    // tested below, throws for it.
    Api_Tensorflow tensorflow;
    EXPECT_EQ(tensorflow.createModel(RunMode::CPU, nullptr, 0, {}, "", {}), nullptr);
    EXPECT_FALSE(tensorflow.prepareModelData(bytes));
    EXPECT_STREQ(tensorflow.modelSuffix(), ".xx");
    EXPECT_EQ(tensorflow.type(), FrameworkType::Tensorflow);
}

TEST(NoFramework, CreationFunctions)
{
    // The recorder must exist before the framework is created, since the expected line is logged
    // during creation.
    const NnTest::LogRecorder recorder;
    const auto none = create_api<FrameworkType::None>("", "", "");
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->type(), FrameworkType::None);
    EXPECT_TRUE(recorder.contains(LogLevel::Debug, "FrameworkApi ctor\n"));
    try {
        create_api<FrameworkType::Tensorflow>("", "", "");
        FAIL() << "Tensorflow was created";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Api_Tensorflow - Not implemented yet");
    }
}

TEST(NnException, CarriesItsText)
{
    const Vemra::NN::Exception error("ONNX error ORT_FAIL (1): broken");
    // Reading through the standard base proves that a handler for std::exception sees the text as
    // well.
    const std::exception& asStandard = error;
    EXPECT_STREQ(asStandard.what(), "ONNX error ORT_FAIL (1): broken");
}

namespace {

struct QtLine {
    QtMsgType type;
    std::string category;
    std::string text;
};
// Qt takes a plain function pointer as its handler, which can carry no state, so the lines are
// collected in a global.
std::vector<QtLine> qtLines;

void recordQtMessage(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    qtLines.push_back({type, context.category ? context.category : "", text.toStdString()});
}

} // namespace

TEST(QtLogSink, FollowsTheCategoryRules)
{
    qtLines.clear();
    const QtMessageHandler previous = qInstallMessageHandler(&recordQtMessage);
    QLoggingCategory::setFilterRules(QStringLiteral("lib.nn.debug=false"));
    // With debug output off, levels Debug and 0 are filtered out, and level 6 is dropped
    // altogether. Three of the six calls therefore leave a line.
    qtLogSink(LogLevel::Debug, "hidden\n");
    qtLogSink(0, "hidden too\n");
    qtLogSink(LogLevel::Warning, "careful\n");
    qtLogSink(LogLevel::Critical, "broken\n");
    qtLogSink(6, "dropped\n");
    QLoggingCategory::setFilterRules(QStringLiteral("lib.nn.debug=true"));
    qtLogSink(LogLevel::Debug, "shown\n");
    // Restored before the assertions, because a failing ASSERT returns at once and would leave the
    // handler installed for later tests.
    qInstallMessageHandler(previous);
    QLoggingCategory::setFilterRules(QString());

    ASSERT_EQ(qtLines.size(), 3u);
    EXPECT_EQ(qtLines[0].type, QtWarningMsg);
    EXPECT_EQ(qtLines[0].category, "lib.nn");
    EXPECT_EQ(qtLines[0].text, "careful\n");
    EXPECT_EQ(qtLines[1].type, QtCriticalMsg);
    EXPECT_EQ(qtLines[1].text, "broken\n");
    EXPECT_EQ(qtLines[2].type, QtDebugMsg);
    EXPECT_EQ(qtLines[2].text, "shown\n");
}

TEST(QtLogSinkDeathTest, FatalEndsTheProcess)
{
    // The threadsafe style runs the test binary anew for the child process instead of continuing
    // in a bare fork, which matters if other threads are running.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(qtLogSink(LogLevel::Fatal, "the end"), "the end");
}
