// Writes every profile fixture of the tests into a directory, as the fuzzer's seed corpus.
//
// Usage: write-icc-seed-corpus <directory>

#include "IccFixtures.h"

#include <QDir>
#include <QFile>

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: write-icc-seed-corpus <directory>\n");
        return 2;
    }
    const QDir dir(QString::fromLocal8Bit(argv[1]));
    if (!dir.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "write-icc-seed-corpus: cannot create %s\n", argv[1]);
        return 1;
    }
    for (const IccFixtures::sFixture& fixture : IccFixtures::AllFixtures()) {
        QFile file(dir.filePath(QString::fromStdString(fixture.name) + QStringLiteral(".icc")));
        if (!file.open(QIODevice::WriteOnly) || file.write(fixture.bytes) != fixture.bytes.size()) {
            std::fprintf(stderr, "write-icc-seed-corpus: cannot write %s\n", qPrintable(file.fileName()));
            return 1;
        }
    }
    return 0;
}
