/*
 * Supplies the tool bar, record-type and program icons. AppIcon looks up a desktop theme icon by
 * the name in SpecOf's table and falls back to a tile or page drawn by DrawnPixmap at 16, 24, 32
 * and 48 pixels. Either result is then rebuilt by WithFadedDisabled with a clearly dimmed disabled
 * state. On the first AppIcon call a theme is chosen once if the platform reports none.
 * ProgramIcon uses the same drawing at more sizes as the fallback for an installed theme icon.
 */
#include "gui/AppIcons.hpp"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QStandardPaths>

namespace vx {

namespace {

// One row of the icon table: the theme icon name to ask for, the fill colour of the drawn
// fallback, and its mark as UTF-8 text.
struct TIconSpec {
    const char* ThemeName;
    QColor Color;
    const char* Glyph; // a short mark drawn on the fallback tile
};

// Maps each enum value to its row; the three record types have an empty mark because they are
// drawn as pages, which never draw the mark.
TIconSpec SpecOf(TAppIcon icon) {
    switch (icon) {
    case TAppIcon::New: return {"document-new", QColor(0x3b, 0x82, 0xc4), "+"};
    case TAppIcon::Open: return {"document-open", QColor(0xd9, 0x9a, 0x2b), "O"};
    case TAppIcon::Secure: return {"security-high", QColor(0x4a, 0x8f, 0x3c), "K"};
    case TAppIcon::File: return {"list-add", QColor(0x5f, 0x6b, 0x7a), "F"};
    case TAppIcon::Image: return {"insert-image", QColor(0x8e, 0x4f, 0xb5), "I"};
    case TAppIcon::Remove: return {"list-remove", QColor(0xc4, 0x3b, 0x3b), "-"};
    case TAppIcon::Extract: return {"document-save", QColor(0x2f, 0x8f, 0x8a), "E"};
    case TAppIcon::Preview: return {"document-print-preview", QColor(0x3b, 0x6e, 0xc4), "V"};
    case TAppIcon::Up: return {"go-up", QColor(0x55, 0x55, 0x55), "\u25B2"};
    case TAppIcon::Down: return {"go-down", QColor(0x55, 0x55, 0x55), "\u25BC"};
    case TAppIcon::Sort: return {"view-sort-ascending", QColor(0x6b, 0x5b, 0x95), "S"};
    case TAppIcon::Font: return {"preferences-desktop-font", QColor(0xb5, 0x6a, 0x2b), "A"};
    case TAppIcon::AtlasJoin: return {"applications-graphics", QColor(0x2b, 0x8f, 0x5a), "J"};
    case TAppIcon::MeshPort: return {"applications-engineering", QColor(0x5a, 0x6f, 0x8f), "M"};
    case TAppIcon::Register: return {"emblem-system", QColor(0x70, 0x70, 0x70), "R"};
    case TAppIcon::RecordFile: return {"text-x-generic", QColor(0x7a, 0x86, 0x94), ""};
    case TAppIcon::RecordImage: return {"image-x-generic", QColor(0x8e, 0x4f, 0xb5), ""};
    case TAppIcon::RecordFont: return {"font-x-generic", QColor(0xb5, 0x6a, 0x2b), ""};
    case TAppIcon::Application: return {"package-x-generic", QColor(0x3b, 0x82, 0xc4), "Q"};
    case TAppIcon::Lock: return {"dialog-password", QColor(0x4a, 0x8f, 0x3c), "K"};
    }
    // Reached only for a value outside the enum: a grey tile with no mark, and an empty theme
    // name, so the drawn fallback is what shows.
    return {"", Qt::gray, ""};
}

// A rounded tile with a letter: plain, but tidy at every size.
QPixmap DrawnPixmap(const TIconSpec& spec, bool page, int size) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // An 8% margin on every side: at 16 pixels the box runs from 1.28 to 14.72.
    const QRectF box(size * 0.08, size * 0.08, size * 0.84, size * 0.84);
    if (page) {
        // A sheet with a folded corner, for record types.
        QPainterPath sheet;
        // The folded corner is a quarter of the icon's size, and the sheet's left edge sits a
        // further tenth of the size in from the box.
        const qreal fold = size * 0.25;
        sheet.moveTo(box.left() + size * 0.1, box.top());
        sheet.lineTo(box.right() - fold, box.top());
        sheet.lineTo(box.right(), box.top() + fold);
        sheet.lineTo(box.right(), box.bottom());
        sheet.lineTo(box.left() + size * 0.1, box.bottom());
        sheet.closeSubpath();
        p.setPen(QPen(spec.Color.darker(140), 1));
        p.setBrush(Qt::white);
        p.drawPath(sheet);
        p.setBrush(spec.Color);
        // A band in the type's colour across the lower half of the sheet tells the record types
        // apart.
        p.drawRect(QRectF(box.left() + size * 0.22, box.top() + size * 0.45, size * 0.5, size * 0.3));
    } else {
        p.setPen(Qt::NoPen);
        p.setBrush(spec.Color);
        p.drawRoundedRect(box, size * 0.18, size * 0.18);
        p.setPen(Qt::white);
        QFont font = p.font();
        font.setBold(true);
        // The mark is 55% of the icon's size, truncated: 8 pixels on a 16-pixel tile, since 8.8
        // becomes 8.
        font.setPixelSize(static_cast<int>(size * 0.55));
        p.setFont(font);
        p.drawText(box, Qt::AlignCenter, QString::fromUtf8(spec.Glyph));
    }
    p.end();
    return pixmap;
}

QIcon Drawn(const TIconSpec& spec, bool page) {
    QIcon icon;
    for (const int size : {16, 24, 32, 48}) icon.addPixmap(DrawnPixmap(spec, page, size));
    return icon;
}

// The icon with a disabled look of its own: theme icons such as the grey arrows look the
// same after the style's greying, so a disabled button must fade clearly.
QIcon WithFadedDisabled(const QIcon& source) {
    // Only the four sizes are kept; a size the source cannot give as a pixmap is skipped, so an
    // empty source gives an empty icon.
    QIcon icon;
    for (const int size : {16, 24, 32, 48}) {
        const QPixmap normal = source.pixmap(size, size);
        if (normal.isNull()) continue;
        icon.addPixmap(normal, QIcon::Normal);
        QPixmap faded(normal.size());
        faded.setDevicePixelRatio(normal.devicePixelRatio());
        faded.fill(Qt::transparent);
        QPainter p(&faded);
        // The disabled copy is the normal pixmap painted at 30% opacity onto a transparent sheet
        // of the same size and pixel ratio.
        p.setOpacity(0.3);
        p.drawPixmap(0, 0, normal);
        p.end();
        icon.addPixmap(faded, QIcon::Disabled);
    }
    return icon;
}

} // namespace

QIcon AppIcon(TAppIcon icon) {
    // Without a desktop session (offscreen, a bare X server) Qt knows no
    // theme; Adwaita is the common one.
    static const bool themed = [] {
        if (QIcon::themeName().isEmpty() || QIcon::themeName() == QStringLiteral("hicolor")) {
            QStringList paths = QIcon::themeSearchPaths();
            for (const QString& dir : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation))
                if (!paths.contains(dir + QStringLiteral("/icons"))) paths << dir + QStringLiteral("/icons");
            QIcon::setThemeSearchPaths(paths);
            QIcon::setThemeName(QStringLiteral("Adwaita"));
        }
        return true;
    }();
    (void)themed;
    const TIconSpec spec = SpecOf(icon);
    // Record types are drawn as pages; every other icon as a lettered tile.
    const bool page = icon == TAppIcon::RecordFile || icon == TAppIcon::RecordImage || icon == TAppIcon::RecordFont;
    // The drawn icon is what Qt returns when the theme has no icon of that name.
    return WithFadedDisabled(QIcon::fromTheme(QString::fromLatin1(spec.ThemeName), Drawn(spec, page)));
}

QPixmap ProgramIconPixmap(int size) { return DrawnPixmap(SpecOf(TAppIcon::Application), false, size); }

QIcon ProgramIcon() {
    QIcon drawn;
    // The program icon is drawn at seven sizes, up to 256 pixels, as the fallback for the
    // installed theme icon.
    for (const int size : {16, 24, 32, 48, 64, 128, 256}) drawn.addPixmap(ProgramIconPixmap(size));
    return QIcon::fromTheme(QStringLiteral("vornexa-manager"), drawn);
}

}  // namespace vx
