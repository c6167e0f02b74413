/*
 * Small helpers shared by the widgets: they load pictures and state icons from the resources,
 * supply the bundled font, set the texts of standard buttons, switch combo boxes between editable
 * and fixed, and find a top-level window. Missing resources are tolerated: an icon leaves out the
 * state concerned and the font falls back to another family. The font's resources must be
 * initialised before its file is first read, which getRobotoFont sees to.
 */
#include "gui/WidgetHelpers.h"

#include "kernel/ProductInfo.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QFontDatabase>
#include <QLineEdit>
#include <QMouseEvent>

#include <algorithm>
#include <iterator>

const QLoggingCategory& guiLogCategory()
{
    // Created on the first call, so code that logs during static initialisation also gets a
    // finished category.
    static const QLoggingCategory category("lib.gui");
    return category;
}

QPixmap loadPngResource(const QString& file)
{
    // The Resources folder wins when both places have the file. A null pixmap is returned when
    // neither does, which makeStateIcon uses to skip a state.
    QPixmap pixmap(QStringLiteral(":/png/Resources/") + file);
    if (pixmap.isNull())
        pixmap = QPixmap(QStringLiteral(":/png/") + file);
    return pixmap;
}

// The On state stands for a pressed or checked button. Pictures that do not exist are left out,
// and QIcon then derives the look of that state from those it has.
QIcon makeStateIcon(const QString& base)
{
    struct Entry {
        const char* suffix;
        QIcon::Mode mode;
        QIcon::State state;
    };
    static const Entry entries[] = {
        {"-normal.png", QIcon::Normal, QIcon::Off},     {"-pressed.png", QIcon::Normal, QIcon::On},
        {"-pressed.png", QIcon::Active, QIcon::On},     {"-hot.png", QIcon::Active, QIcon::Off},
        {"-disabled.png", QIcon::Disabled, QIcon::Off}, {"-pressed-disabled.png", QIcon::Disabled, QIcon::On},
    };
    QIcon icon;
    for (const Entry& entry : entries) {
        const QPixmap pixmap = loadPngResource(base + QLatin1String(entry.suffix));
        if (!pixmap.isNull())
            icon.addPixmap(pixmap, entry.mode, entry.state);
    }
    return icon;
}

// Q_INIT_RESOURCE must stand outside any namespace.
static void initBundledFonts()
{
    Q_INIT_RESOURCE(gui_fonts);
}

QFont getRobotoFont()
{
    // Runs the initialiser exactly once and before the font below is asked for, because font()
    // reads its file from these resources.
    static const bool registered = (initBundledFonts(), true);
    (void)registered;
    static Vemra::GUI::BundledFont roboto(QStringLiteral("Roboto"), QStringLiteral(":/fonts/Roboto-Regular.ttf"));
    return roboto.font();
}

namespace Vemra::GUI {

QFont BundledFont::font()
{
    QFontDatabase database;
    // A family without styles is unknown to the database. After a successful registration the
    // family holds the name found in the file, so later calls pass this test and do not register
    // the font again.
    if (database.styles(family).isEmpty()) {
        qCDebug(guiLogCategory) << "getRobotoFont(): registering roboto font";
        const int id = QFontDatabase::addApplicationFont(file);
        qCDebug(guiLogCategory) << "getRobotoFont(): add font, id0" << id;
        if (id < 0) {
            // The name kept is that of the font the database returns for the request, which may be
            // another than Verdana. If it is empty the family stays unchanged, and the next call
            // tries to register the file again.
            const QString fallback = database.font(QStringLiteral("Verdana"), QString(), 10).family();
            if (!fallback.isEmpty()) {
                family = fallback;
                qCDebug(guiLogCategory) << "getRobotoFont(): fallback, str_Robot set to" << family;
            }
        } else if (const QStringList families = QFontDatabase::applicationFontFamilies(id); !families.isEmpty()) {
            qCDebug(guiLogCategory) << "getRobotoFont(): family" << families.first();
            family = families.first();
            qCDebug(guiLogCategory) << "getRobotoFont(): str_Robot set to" << family;
        }
    }
    // The two -1 values leave point size and weight at Qt's defaults; callers set their own.
    return QFont(family, -1, -1, false);
}

} // namespace Vemra::GUI

namespace {

struct StandardButtonText {
    const char* tooltip;
    const char* statusTip;
};

// Tooltip and status-tip source texts by button type, context "CommonText".
const StandardButtonText standardButtonTexts[] = {
    {"", ""},
    {QT_TRANSLATE_NOOP("CommonText", "Load image from file"), QT_TRANSLATE_NOOP("CommonText", "LoadImage_HINT")},
    {QT_TRANSLATE_NOOP("CommonText", "Save result image into file"),
     QT_TRANSLATE_NOOP("CommonText", "SaveImage_HINT")},
    {QT_TRANSLATE_NOOP("CommonText", "Print result image on printer"), QT_TRANSLATE_NOOP("CommonText", "Print_HINT")},
    {QT_TRANSLATE_NOOP("CommonText", "Help"), QT_TRANSLATE_NOOP("CommonText", "Help_HINT")},
    {QT_TRANSLATE_NOOP("CommonText", "About the program"), QT_TRANSLATE_NOOP("CommonText", "Info_HINT")},
    {QT_TRANSLATE_NOOP("CommonText", "Apply the result to the image"), QT_TRANSLATE_NOOP("CommonText", "Apply_HINT")},
    {QT_TRANSLATE_NOOP("CommonText", "Preferences"), QT_TRANSLATE_NOOP("CommonText", "BTN_OPTION_HINT")},
    {QT_TRANSLATE_NOOP("CommonText", "Run"), QT_TRANSLATE_NOOP("CommonText", "Run_HINT")},
    {QT_TRANSLATE_NOOP("CommonText", "Cancel the result"), QT_TRANSLATE_NOOP("CommonText", "Cancel_HINT")},
    {QT_TRANSLATE_NOOP("CommonText", "Undo"), QT_TRANSLATE_NOOP("CommonText", "BTN_UNDO_HINT")},
    {QT_TRANSLATE_NOOP("CommonText", "Redo"), QT_TRANSLATE_NOOP("CommonText", "BTN_REDO_HINT")},
    {nullptr, nullptr},  // the home-page button, context "MacMenu"
    {QT_TRANSLATE_NOOP("CommonText", "Batch processing"), QT_TRANSLATE_NOOP("CommonText", "BTN_BATCH_HINT")},
    {QT_TRANSLATE_NOOP("CommonText", "Share"), QT_TRANSLATE_NOOP("CommonText", "BTN_SHARE_HINT")},
};
// Must stay the index of the null pair in the table above. That entry must not reach commonText,
// which reads the first character of its argument without a null test.
constexpr int kHomePageButton = 12;

QString commonText(const char* source)
{
    // An empty source gives an empty text without a lookup, which is how type 0 ends up with no
    // tips.
    return *source ? QCoreApplication::translate("CommonText", source) : QString();
}

} // namespace

void retranslateStandardButton(QAbstractButton* button, int type)
{
    if (!button)
        return;
    QString tooltip;
    QString statusTip;
    if (type == kHomePageButton) {
        tooltip = QCoreApplication::translate("MacMenu", "%1 home page...").arg(productDisplayName());
    } else if (type >= 0 && type < int(std::size(standardButtonTexts))) {
        tooltip = commonText(standardButtonTexts[type].tooltip);
        statusTip = commonText(standardButtonTexts[type].statusTip);
    }
    // Reached for every type: one outside the table, such as -1 or 15, clears the tips as well as
    // the text, and the home-page button gets an empty status tip.
    button->setText(QString());
    button->setToolTip(tooltip);
    button->setStatusTip(statusTip);
}

void setComboEditable(QComboBox* combo, bool editable, bool keepState)
{
    if (!combo || combo->isEditable() == editable)
        return;
    // Both are read before the switch, since setEditable creates or removes the line edit and may
    // change them.
    const int index = combo->currentIndex();
    const QString text = combo->currentText();
    combo->setEditable(editable);
    if (!keepState)
        return;
    // The index goes first because setting it puts the item's own text into the line edit; the
    // saved text must come after it to last.
    combo->setCurrentIndex(index);
    if (editable)
        combo->lineEdit()->setText(text);
}

bool drawShadow(QPainter*, const QRect&, int, int, double)
{
    // Draws nothing and reports that to the caller.
    return false;
}

namespace Vemra::GUI {

// Returns null when no top-level widget other than the excepted one is visible.
QWidget* largestVisibleTopLevel(const QWidget* except)
{
    QWidget* candidate = nullptr;
    int maxWidth = 0;
    int maxHeight = 0;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget == except || !widget->isVisible())
            continue;
        // Exceeding one of the two maxima is enough, and they advance separately: after a window
        // of 800 x 600, one of 300 x 700 becomes the candidate and the limits are then 800 and
        // 700.
        if (widget->width() > maxWidth || widget->height() > maxHeight)
            candidate = widget;
        maxWidth = std::max(maxWidth, widget->width());
        maxHeight = std::max(maxHeight, widget->height());
    }
    return candidate;
}

void ClickableLabel::mouseReleaseEvent(QMouseEvent*)
{
    // The event is not examined, so the release of whichever mouse button counts as a click.
    emit clicked();
}

} // namespace Vemra::GUI
