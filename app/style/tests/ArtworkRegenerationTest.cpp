// The committed skin artwork is exactly what its generator draws: drawing it again gives the
// same files, byte for byte, and no file more or less.

#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QStringList filesBelow(const QString& root)
{
    QStringList files;
    QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(QDir(root).relativeFilePath(it.next()));
    files.sort();
    return files;
}

QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(SkinArtwork, RegeneratesToTheCommittedTree)
{
    QTemporaryDir output;
    ASSERT_TRUE(output.isValid());
    QProcess generator;
    // Drawn for another screen than the committed tree was: the files must not carry it.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_FONT_DPI"), QStringLiteral("144"));
    generator.setProcessEnvironment(environment);
    generator.start(QStringLiteral(SKIN_ARTWORK_GENERATOR), {output.path()});
    ASSERT_TRUE(generator.waitForFinished(120000));
    ASSERT_EQ(generator.exitStatus(), QProcess::NormalExit);
    ASSERT_EQ(generator.exitCode(), 0) << generator.readAllStandardError().toStdString();

    const QString committed = QStringLiteral(GRANDISOR_SOURCE_DIR "/app/resources/skins");
    const QStringList drawn = filesBelow(output.path());
    ASSERT_EQ(filesBelow(committed), drawn) << "rerun make-skin-artwork and commit its output";
    EXPECT_GT(drawn.size(), 800);
    for (const QString& file : drawn)
        EXPECT_EQ(contents(committed + QLatin1Char('/') + file), contents(output.filePath(file)))
            << file.toStdString() << " differs: rerun make-skin-artwork and commit its output";
}

} // namespace
