/*
 * Builds the QFont a dialog layout asks for and measures its base units. The layout's face is used
 * when installed. Otherwise an ASCII or empty name gets the application's font, and a non-ASCII
 * name gets a font that writes Japanese. Size defaults to 9 points, and weight and slant are
 * reset. DialogBaseUnits passes the width of the 52 letters and the line height to
 * BaseUnitsFromFont.
 */
#include "platform/qt/dialog_font.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QString>

namespace platform::qt {
namespace {

constexpr const char* kJapaneseFallback = "IPAPGothic";

bool IsAscii(const QString& text) {
    for (QChar c : text) {
        if (c.unicode() > 0x7F) {
            return false;
        }
    }
    return true;
}

// A face named in Japanese stands for a Japanese font; the others for the desktop's own.
QString AvailableFace(const QString& named) {
    if (!named.isEmpty() && QFontDatabase::hasFamily(named)) {
        return named;
    }
    // An empty or pure-ASCII name is taken as a Western face, so the desktop's own font stands in
    // for it.
    if (named.isEmpty() || IsAscii(named)) {
        return QApplication::font().family();
    }
    if (QFontDatabase::hasFamily(QString::fromLatin1(kJapaneseFallback))) {
        return QString::fromLatin1(kJapaneseFallback);
    }
    // Without IPAPGothic, the first family Qt lists as writing Japanese, or the application font
    // when none does.
    const QStringList japanese = QFontDatabase::families(QFontDatabase::Japanese);
    return japanese.isEmpty() ? QApplication::font().family() : japanese.front();
}

}  // namespace

QFont DialogFont(const DialogTemplate& layout) {
    const QString named =
        layout.faceName != nullptr ? QString::fromUtf8(layout.faceName) : QString();
    QFont font(AvailableFace(named));
    // A point size of zero or less becomes 9.
    font.setPointSize(layout.pointSize > 0 ? layout.pointSize : 9);
    font.setWeight(QFont::Normal);
    font.setItalic(false);
    return font;
}

BaseUnits DialogBaseUnits(const QFont& font) {
    const QFontMetrics metrics(font);
    // The width of all 52 letters together, not an average; dividing it is BaseUnitsFromFont's
    // work.
    const int width = metrics.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    return BaseUnitsFromFont(width, metrics.height());
}

}  // namespace platform::qt
