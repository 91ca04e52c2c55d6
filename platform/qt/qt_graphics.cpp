#include "platform/qt/qt_graphics.h"

#include <QApplication>
#include <QFontDatabase>
#include <QPalette>
#include <QWidget>

#include <cmath>
#include <map>
#include <string>

QColor ToQColor(TColor color) {
    if (!IsSystemColor(color))
        return QColor(RedOf(color), GreenOf(color), BlueOf(color));
    const QPalette palette = QApplication::palette();
    if (color == clWindowText)
        return palette.color(QPalette::WindowText);
    if (color == clWindow)
        return palette.color(QPalette::Base);
    return palette.color(QPalette::Button);
}

namespace {

// The installed faces to ask for a face name, in order. Only installed faces:
// the font matcher's own substitute for a missing one may be any face at all
// (often an italic script). Asking the font database about a face that is
// not installed costs a full font match, so each name is looked up once.
const QStringList& FamiliesFor(const std::string& name) {
    static std::map<std::string, QStringList> known;
    if (const auto it = known.find(name); it != known.end())
        return it->second;
    QStringList wanted{QString::fromStdString(name)};
    if (name == "Comic Sans MS")
        wanted << QStringLiteral("Comic Neue") << QStringLiteral("Comic Relief");
    // Faces with the metrics of the Windows standard face, so that texts fit
    // the designed bounds.
    wanted << QStringLiteral("Arial") << QStringLiteral("Liberation Sans")
           << QStringLiteral("Arimo");
    QStringList families;
    for (const QString& family : wanted)
        if (QFontDatabase::hasFamily(family))
            families << family;
    families << QApplication::font().families();
    return known.emplace(name, families).first->second;
}

} // namespace

QFont ToQFont(const TFont& font) {
    QFont result = QApplication::font();
    const QStringList& families = FamiliesFor(font.Name);
    result.setFamilies(families);
    if (font.Height < 0)
        result.setPixelSize(-font.Height);
    else if (font.Height > 0)
        // A cell height holds the internal leading too: about a fifth.
        result.setPixelSize(std::max(1, static_cast<int>(std::lround(font.Height * 0.8))));
    result.setBold(font.Bold);
    return result;
}

void ApplyFont(QWidget& widget, const TFont& font) {
    widget.setFont(ToQFont(font));
    QPalette palette = widget.palette();
    const QColor text = ToQColor(font.Color);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::ButtonText, text);
    widget.setPalette(palette);
}

void ApplyBackground(QWidget& widget, TColor color) {
    QPalette palette = widget.palette();
    palette.setColor(QPalette::Window, ToQColor(color));
    widget.setPalette(palette);
    widget.setAutoFillBackground(true);
}
