// Language choice and the three translators of the application object.

#include "application/VemraApplication.h"

#include "kernel/Logging.h"
#include "kernel/ProductInfo.h"

#include <QComboBox>
#include <QFile>
#include <QLibraryInfo>
#include <QLocale>
#include <QSettings>

#include <array>
#include <mutex>

namespace {

// The program's own code and Qt's can differ: "jp" and "cn" here are "ja" and "zh_CN" in Qt's file
// names.
struct LanguageRow {
    const char* code;
    const char* name;  // UTF-8, shown in the options dialog
    const char* qtCode;  // the code in the name of Qt's own translation file
};

// The order of the options dialog's combo box.
constexpr std::array<LanguageRow, 9> languageTable{{
    {"en", "English", "en"},
    {"de", "Deutsch", "de"},
    {"fr", "Français", "fr"},
    {"es", "Español", "es"},
    {"it", "Italiano", "it"},
    {"pt", "Português", "pt"},
    {"jp", "日本語", "ja"},
    {"cn", "简体中文", "zh_CN"},
    {"ru", "Русский", "ru"},
}};

// Maps a one-digit language setting to a code: '1' gives "de", '4' gives "ru", and '8' and '9'
// fall back to "en". The caller must pass a digit, since any other character has the digit value
// -1 and would index before the array.
QString codeForDigit(QChar digit)
{
    static const char* const byDigit[] = {"en", "de", "fr", "es", "ru", "it", "pt", "jp", "en", "en"};
    return QString::fromLatin1(byDigit[digit.digitValue()]);
}

// A code outside the table, which a forced language can be, is returned unchanged.
QString qtFileCode(const QString& code)
{
    for (const LanguageRow& row : languageTable)
        if (code == QLatin1String(row.code))
            return QString::fromLatin1(row.qtCode);
    return code;
}

// Compares whole space-separated words, so "e" does not match a list containing "en".
bool offers(const QString& available, const QString& code)
{
    return available.split(QLatin1Char(' '), Qt::SkipEmptyParts).contains(code);
}

const QString translationsRoot = QStringLiteral(":/translate/Translations/");

std::mutex systemLanguageMutex;
// Static, so the pointer system_language() returns stays valid for the whole process.
char systemLanguageCode[3] = "en";

} // namespace

QString language_code_of(const QString& localeName)
{
    // A language code of two lower-case letters, alone or followed by a region after '-' or '_'.
    if (localeName.size() < 2)
        return {};
    const QChar a = localeName[0];
    const QChar b = localeName[1];
    const bool letters = a >= QLatin1Char('a') && a <= QLatin1Char('z') && b >= QLatin1Char('a') && b <= QLatin1Char('z');
    if (!letters)
        return {};
    // Names of three-letter languages end here: "fil-PH" has 'l' in third place and gives an empty
    // result instead of "fi".
    if (localeName.size() > 2 && localeName[2] != QLatin1Char('-') && localeName[2] != QLatin1Char('_'))
        return {};
    return localeName.left(2);
}

const char* system_language()
{
    const QStringList preferred = QLocale::system().uiLanguages();
    const QString code = language_code_of(preferred.isEmpty() ? QLocale::system().name() : preferred.first());
    std::lock_guard lock(systemLanguageMutex);
    // When no code can be derived, the buffer keeps its last value, which is "en" at the start.
    if (!code.isEmpty()) {
        const QByteArray latin = code.toLatin1();
        systemLanguageCode[0] = latin[0];
        systemLanguageCode[1] = latin[1];
    }
    return systemLanguageCode;
}

// Decides which codes switchLanguage may choose, so it must run first. A system-wide ForceLang
// becomes the whole list. Otherwise lang.txt replaces the constructor's default list, which stays
// when the file cannot be opened or holds no text.
void VemraApplication::loadLanguageList()
{
    const QSettings system(QSettings::SystemScope, ::organizationName(), ::productName());
    forcedLanguage = system.value(QStringLiteral("ForceLang"), QString()).toString().toLower();
    if (!forcedLanguage.isEmpty()) {
        availableLanguages = forcedLanguage;
        return;
    }
    QFile list(translationsRoot + QStringLiteral("lang.txt"));
    if (list.open(QIODevice::ReadOnly)) {
        QByteArray bytes = list.readAll();
        if (const int nul = bytes.indexOf('\0'); nul >= 0)
            bytes.truncate(nul);
        // simplified() turns line breaks and runs of blanks into single spaces, the separator
        // offers() splits at: "en\nde\n" becomes "en de".
        const QString text = QString::fromLatin1(bytes).simplified();
        if (!text.isEmpty())
            availableLanguages = text;
    }
}

// Reduces lang to an offered code, reloads all three translators, stores the code and announces
// it. The early return compares the text as passed, so "DE" while "de" is current does the full
// reload and signals again.
void VemraApplication::switchLanguage(const QString& lang)
{
    if (lang == current)
        return;

    QString code = forcedLanguage.isEmpty() ? lang.toLower() : forcedLanguage;
    if (code.size() == 1 && code[0].isDigit())
        code = codeForDigit(code[0]);
    if (code == QLatin1String("sp"))
        code = QStringLiteral("es");
    // The fallback is "en" even when the list does not name it.
    if (!offers(availableLanguages, code))
        code = QStringLiteral("en");

    const auto loaded = [](const QString& file) {
        qCDebug(kernelLogCategory) << "Loaded translation: " << file;
    };
    const auto failed = [](const QString& file) {
        qCWarning(kernelLogCategory) << "Error loading translation: " << file;
    };

    // Code "cn" gives qt_zh_CN.qm and "de" gives qt_de.qm. The built-in copy is tried first, then
    // the one in Qt's own translations directory.
    const QString qtName = QStringLiteral("qt_") + qtFileCode(code) + QStringLiteral(".qm");
    const QString qtResource = translationsRoot + qtName;
    const QString qtFallback = QLibraryInfo::location(QLibraryInfo::TranslationsPath) + QLatin1Char('/') + qtName;
    // Loading replaces the earlier texts of a translator that is already installed, so nothing has
    // to be installed again. A missing Qt file for "en" is no failure, as Qt's source texts are
    // English.
    if (qtTranslator.load(qtResource))
        loaded(qtResource);
    else if (qtTranslator.load(qtFallback))
        loaded(qtFallback);
    else if (code != QLatin1String("en"))
        failed(qtFallback);

    const QString library = translationsRoot + QStringLiteral("vemralib_") + code + QStringLiteral(".qm");
    if (libraryTranslator.load(library))
        loaded(library);
    else
        failed(library);

    // A product named "My App" with code "de" looks for my_app_de.qm.
    const QString productBase = ::productName().toLower().replace(QLatin1Char(' '), QLatin1Char('_'));
    const QString product = translationsRoot + productBase + QLatin1Char('_') + code + QStringLiteral(".qm");
    if (productTranslator.load(product))
        loaded(product);
    else
        failed(product);

    // The reduced code is stored, not the text passed in. Both the store and current are updated
    // before the signal, so a slot that reads currentLanguage() sees the new language.
    settingsStore.setValue(QStringLiteral("LangNo"), code);
    current = code;
    emit languageChanged(current);
}

void VemraApplication::fillLanguageCombo(QComboBox* box) const
{
    box->clear();
    box->setIconSize(QSize(0, 0));
    for (const LanguageRow& row : languageTable) {
        const QString code = QString::fromLatin1(row.code);
        if (offers(availableLanguages, code))
            box->addItem(QIcon(), QString::fromUtf8(row.name), code);
    }
    // The item data holds the code, so the match does not depend on the displayed name. If the
    // current language is not in the list, the first entry is selected.
    const int index = box->findData(current, Qt::UserRole, Qt::MatchExactly | Qt::MatchCaseSensitive);
    box->setCurrentIndex(index >= 0 ? index : 0);
    // A forced language overrides any choice in switchLanguage, so the box is disabled.
    box->setEnabled(forcedLanguage.isEmpty());
}
