/*
 * A gauge widget that draws itself into a bitmap: a background gradient, a foreground gradient
 * filled in proportion to the position within the minimum and maximum, an optional centred
 * caption, and a frame. Colours come either from a fixed scheme table or from single setters, and
 * any single colour setter switches the scheme to custom. When editing is allowed the position
 * changes by keyboard, by clicking or dragging, or on a horizontal gauge by typing into a line
 * edit opened with the right button; each of these emits Change. FFieldOpen tracks that line edit,
 * and CloseField and CancelField clear it first.
 */
#include "gui/nwkProgressBar.hpp"

#include "gui/BitmapView.hpp"
#include "imaging/VornexaConv.hpp"

#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>

#include <algorithm>
#include <cmath>

namespace vx {

namespace {

// Frame is also copied into the shadow colour whenever a scheme is set.
struct TSchemeColors {
    std::uint32_t Frame, Fore0, Fore1, Back0, Back1;
};

// BBGGRR, as the platform writes colour values.
constexpr TSchemeColors Schemes[] = {
    {0, 0, 0, 0, 0},                                              // csCustom: unchanged
    {0x005680, 0x9BDEFF, 0x007BB7, 0xC6ECFF, 0xFFFFFF},           // csDesert
    {0x156F37, 0xC9F5DB, 0x28C162, 0xCBF5DC, 0xFFFFFF},           // csGrass
    {0x6B6B6B, 0xF0F0F0, 0xADADAD, 0xE0E0E0, 0xFFFFFF},           // csSilver
    {0xB35900, 0xFFEEDD, 0xFFAE5E, 0xFFEAD5, 0xFFFFFF},           // csSky
    {0x00009D, 0xE8E8FF, 0x8080FF, 0xD7D7FF, 0xFFFFFF},           // csRose
    {0x006464, 0xDFFFFF, 0x05BCDC, 0xCEFFFF, 0xFFFFFF},           // csSun
    {0x000000, 0x91ECAE, 0x00AA00, 0x005500, 0x008000},           // csHackers
    {0x000000, 0xFFCB97, 0xEC7600, 0x804000, 0xA85400},           // csNight
    {0x000000, 0x9F9FF2, 0x4848BB, 0x000059, 0x46468C},           // csVelvet
    {0x000000, 0xCECECE, 0x737373, 0x464646, 0x6F6F6F},           // csMetal
    {0x000000, 0xFFB7DB, 0xFF3399, 0x800040, 0xCA0065},           // csViolet
    {0x000000, 0xBCDEDE, 0x468E8E, 0x2C5656, 0x3E7B7B},           // csToxic
};

// Turns a colour value into a pixel by exchanging red and blue and setting full alpha.
std::uint32_t Pixel(std::uint32_t color) { return SwapRedBlue(color) | 0xFF000000u; }

// A linear gradient over [from, to) along rows (vertical) or columns.
void Gradient(TBitmapEx& b, TRect2 r, std::uint32_t c0, std::uint32_t c1, bool alongRows) {
    // The rectangle is clipped to the bitmap first, so callers may pass edges outside it.
    r.Left = std::max(r.Left, 0);
    r.Top = std::max(r.Top, 0);
    r.Right = std::min(r.Right, b.Width());
    r.Bottom = std::min(r.Bottom, b.Height());
    const int steps = alongRows ? r.Bottom - r.Top : r.Right - r.Left;
    for (std::int32_t y = r.Top; y < r.Bottom; ++y) {
        for (std::int32_t x = r.Left; x < r.Right; ++x) {
            const int i = alongRows ? y - r.Top : x - r.Left;
            // t runs from 0 at the first step to 1 at the last: with 16 steps, step i gets i/15; a
            // single step gets the start colour.
            const double t = steps > 1 ? static_cast<double>(i) / (steps - 1) : 0.0;
            std::uint32_t out = 0xFF000000u;
            for (int k = 0; k < 3; ++k) {
                const double a = (Pixel(c0) >> (8 * k)) & 0xFF, z = (Pixel(c1) >> (8 * k)) & 0xFF;
                out |= static_cast<std::uint32_t>(std::nearbyint(a + (z - a) * t)) << (8 * k);
            }
            b.Scanline(y)[x] = out;
        }
    }
}

QString Number(double value) {
    QLocale locale;
    // Three decimals in the user's locale with no group separator, so 1234.5 shows as 1234.500
    // where the point is the decimal separator.
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale.toString(value, 'f', 3);
}

} // namespace

TNWKGauge::TNWKGauge(QWidget* parent) : QWidget(parent) {
    resize(100, 18);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    SetColorScheme(csDesert);
}

void TNWKGauge::SetColorScheme(TColorScheme scheme) {
    FScheme = scheme;
    if (scheme != csCustom) {
        // The scheme value indexes the table directly, so the table's rows must stay in the order
        // of the scheme values; the custom row is never read.
        const TSchemeColors& s = Schemes[scheme];
        FFrame = s.Frame;
        FFore0 = s.Fore0;
        FFore1 = s.Fore1;
        FBack0 = s.Back0;
        FBack1 = s.Back1;
    }
    QPalette p = palette();
    // Caption text is drawn in the palette's window-text colour, set to white here; the shadow
    // takes the frame colour.
    p.setColor(QPalette::WindowText, Qt::white);
    setPalette(p);
    FShadow = FFrame;
    update();
}

void TNWKGauge::Custom(std::uint32_t& field, std::uint32_t c) {
    field = c;
    // Marking the scheme custom means a later SetColorScheme(csCustom) keeps these colours.
    FScheme = csCustom;
    update();
}
void TNWKGauge::SetFrameColor(std::uint32_t c) { Custom(FFrame, c); }
void TNWKGauge::SetForeColor0(std::uint32_t c) { Custom(FFore0, c); }
void TNWKGauge::SetForeColor1(std::uint32_t c) { Custom(FFore1, c); }
void TNWKGauge::SetBackColor0(std::uint32_t c) { Custom(FBack0, c); }
void TNWKGauge::SetBackColor1(std::uint32_t c) { Custom(FBack1, c); }
void TNWKGauge::SetShadowColor(std::uint32_t c) {
    FShadow = c;
    update();
}
void TNWKGauge::SetOrientation(TGaugeOrientation orientation) {
    FOrientation = orientation;
    update();
}
void TNWKGauge::SetMinValue(double v) {
    // A minimum not below the maximum, or a maximum not above the minimum, is ignored, so FMax -
    // FMin stays positive for the divisions in Caption, Render and SetFromPointer.
    if (v < FMax) FMin = v;
    update();
}
void TNWKGauge::SetMaxValue(double v) {
    if (v > FMin) FMax = v;
    update();
}
void TNWKGauge::SetPosition(double v) {
    // The position is clamped into the range: with 0 to 1, a value of 1.2 becomes 1.
    FPosition = std::max(FMin, std::min(FMax, v));
    update();
}
void TNWKGauge::SetShowCaption(bool on) {
    FShowCaption = on;
    update();
}
void TNWKGauge::SetShowShadow(bool on) {
    FShowShadow = on;
    update();
}
void TNWKGauge::SetTextFrac(bool on) {
    FTextFrac = on;
    update();
}

QString TNWKGauge::Caption() const {
    if (FTextFrac) return Number(FPosition);
    const double f = (FPosition - FMin) / (FMax - FMin);
    // With a range of 0 to 1 and a position of 0.354, this gives 35%.
    return QString::number(static_cast<long long>(std::nearbyint(f * 100))) + QLatin1Char('%');
}

TBitmapEx TNWKGauge::Render() const {
    const std::int32_t w = std::max(width(), 0), h = std::max(height(), 0);
    TBitmapEx b(w, h);
    const double f = (FPosition - FMin) / (FMax - FMin);
    const bool horizontal = FOrientation == pbHorizontal;
    // The orientation flag is passed as alongRows, so a horizontal gauge shades from top to bottom
    // and a vertical one from left to right.
    Gradient(b, {1, 1, w - 1, h - 1}, FBack0, FBack1, horizontal);
    if (isEnabled() && w > 2 && h > 2) {
        if (horizontal) {
            // The filled width is a share of the inner width: w = 180 and f = 0.5 give a = 89, so
            // columns 1 to 89 take the fill.
            const auto a = static_cast<std::int32_t>(std::nearbyint(f * (w - 2)));
            Gradient(b, {1, 1, a + 1, h - 1}, FFore0, FFore1, true);
            // Column 1 is then painted in the fill's top-left colour and column a in a bottom-row
            // colour, giving the fill a left and a right edge line.
            const std::uint32_t first = b.Pixel(1, 1), last = b.Pixel(2, h - 2);
            for (std::int32_t y = 1; y <= h - 2; ++y) {
                b.Scanline(y)[1] = first;
                if (a >= 1 && a < w) b.Scanline(y)[a] = last;
            }
        } else {
            // The fill grows from the bottom: h = 140 and f = 0.6 give a = round(138 * 0.4) = 55,
            // so rows 56 to 138 take the fill.
            const auto a = static_cast<std::int32_t>(std::nearbyint((h - 2) * (1 - f)));
            Gradient(b, {1, a + 1, w - 1, h - 1}, FFore0, FFore1, false);
            const std::uint32_t top = b.Pixel(2, h - 2), bottom = b.Pixel(std::max(w - 3, 0), std::max(h - 3, 0));
            for (std::int32_t x = 1; x <= w - 2; ++x) {
                if (a >= 0 && a < h) b.Scanline(a)[x] = top;
                b.Scanline(h - 2)[x] = bottom;
            }
        }
    }
    if (FShowCaption && horizontal && isEnabled() && !b.Empty()) {
        // The QImage wraps the bitmap's own pixel memory, so the painter draws the caption
        // straight into b; both are scoped to this block and finish before b is returned.
        QImage image(reinterpret_cast<uchar*>(b.Pixels()), w, h, QImage::Format_ARGB32);
        QPainter p(&image);
        p.setFont(font());
        const QString text = Caption();
        const QFontMetrics metrics(font());
        // The text is centred: its advance width and line height are subtracted from the gauge
        // size and halved, and the baseline is placed by the ascent.
        const int x = (w - metrics.horizontalAdvance(text)) / 2;
        const int y = (h - metrics.height()) / 2 + metrics.ascent();
        if (FShowShadow) {
            p.setPen(QColor::fromRgb(Pixel(FShadow)));
            // Drawing the text four times, offset by one pixel in each direction, leaves an
            // outline in the shadow colour around the final text.
            for (const QPoint d : {QPoint(-1, 0), QPoint(1, 0), QPoint(0, -1), QPoint(0, 1)}) p.drawText(x + d.x(), y + d.y(), text);
        }
        p.setPen(palette().color(QPalette::WindowText));
        p.drawText(x, y, text);
    }
    // DrawFrame takes a colour value (BBGGRR), as FFrame is.
    b.DrawFrame({0, 0, w, h}, isEnabled() ? FFrame | 0xFF000000u : 0xFF808080u);
    return b;
}

void TNWKGauge::paintEvent(QPaintEvent*) {
    if (!isVisible()) return;
    PaintBitmap(*this, Render());
    // The focus frame is left out while the line edit is open, since the edit then covers the
    // gauge and holds the focus.
    if (hasFocus() && !FFieldOpen) {
        // Keyboard focus shows as the style's focus frame inside the border.
        QPainter painter(this);
        QStyleOptionFocusRect option;
        option.initFrom(this);
        option.rect = rect().adjusted(2, 2, -2, -2);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
    }
}

void TNWKGauge::keyPressEvent(QKeyEvent* event) {
    // Arrows move by a hundredth of the range, Page keys by a tenth, Home and End go to the ends.
    const double range = FMax - FMin;
    double next = FPosition;
    switch (event->key()) {
    // With a range of 0 to 1, Left moves the position down by 0.01; SetPosition clamps any step
    // past an end.
    case Qt::Key_Left: case Qt::Key_Down: next -= range / 100; break;
    case Qt::Key_Right: case Qt::Key_Up: next += range / 100; break;
    case Qt::Key_PageDown: next -= range / 10; break;
    case Qt::Key_PageUp: next += range / 10; break;
    case Qt::Key_Home: next = FMin; break;
    case Qt::Key_End: next = FMax; break;
    default: QWidget::keyPressEvent(event); return;
    }
    // On a gauge that cannot be edited, these keys go to the base class like any other key.
    if (!FAllowEditing) {
        QWidget::keyPressEvent(event);
        return;
    }
    SetPosition(next);
    emit Change();
}

void TNWKGauge::focusInEvent(QFocusEvent* event) {
    update();
    QWidget::focusInEvent(event);
}

void TNWKGauge::focusOutEvent(QFocusEvent* event) {
    update();
    QWidget::focusOutEvent(event);
}

void TNWKGauge::SetFromPointer(QPointF at) {
    // A horizontal gauge 180 wide maps x = 90 to 89/178 = 0.5; vertically the top maps to 1, so
    // higher means more. Points outside are clamped by SetPosition.
    const double c = FOrientation == pbHorizontal ? (at.x() - 1) / (width() - 2) : 1 - (at.y() - 1) / (height() - 2);
    SetPosition(FMin + (FMax - FMin) * c);
    emit Change();
}

void TNWKGauge::mousePressEvent(QMouseEvent* event) {
    // Gauges too small to hold a bar take no pointer input.
    if (!FAllowEditing || !TakesPointer()) return;
    if (event->button() == Qt::LeftButton) {
        FDragging = true;
        SetFromPointer(event->position());
        if (!hasFocus()) setFocus();
    } else if (event->button() == Qt::RightButton && FOrientation == pbHorizontal) {
        // Only a horizontal gauge opens the line edit on a right click.
        OpenField();
    }
}

void TNWKGauge::mouseMoveEvent(QMouseEvent* event) {
    if (FDragging && FAllowEditing && TakesPointer()) SetFromPointer(event->position());
}

void TNWKGauge::mouseReleaseEvent(QMouseEvent*) { FDragging = false; }

void TNWKGauge::OpenField() {
    // The line edit is created once and reused for every later opening.
    if (!FField) {
        FField = new QLineEdit(this);
        FField->setFrame(false);
        connect(FField, &QLineEdit::editingFinished, this, [this] { CloseField(); });
        // Enter and Escape belong to the field: a dialog around the gauge must not see them
        // as its default button or its Cancel.
        FField->installEventFilter(this);
    }
    // It covers the whole gauge and starts with the current position, fully selected so that
    // typing replaces it.
    FField->setGeometry(rect());
    FField->setText(Number(FPosition));
    FField->show();
    FFieldOpen = true;
    FField->setFocus();
    FField->selectAll();
}

bool TNWKGauge::eventFilter(QObject* watched, QEvent* event) {
    if (watched != FField || (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride))
        return QWidget::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key != Qt::Key_Return && key != Qt::Key_Enter && key != Qt::Key_Escape) return QWidget::eventFilter(watched, event);
    event->accept();
    // Accepting the shortcut override keeps window shortcuts and dialog buttons from taking the
    // key.
    if (event->type() == QEvent::ShortcutOverride) return false; // delivered as a key press, which is taken below
    if (key == Qt::Key_Escape)
        CancelField();
    else
        CloseField();
    // Returning true consumes the key press so the line edit does not handle it as well.
    return true;
}

void TNWKGauge::CancelField() {
    // Does nothing when no line edit is open, so a second call is harmless.
    if (!FField || !FFieldOpen) return;
    FFieldOpen = false;
    FField->hide();
    setFocus();
    update();
}

void TNWKGauge::CloseField() {
    if (!FField || !FFieldOpen) return;
    FFieldOpen = false; // before anything else, so that the focus leaving does not run this twice
    bool ok = false;
    // Text is read in the user's locale first, then in the C locale, so both 0,5 and 0.5 are
    // accepted where the comma is the decimal separator.
    double value = QLocale().toDouble(FField->text(), &ok);
    if (!ok) value = FField->text().toDouble(&ok);
    const bool hadFocus = FField->hasFocus();
    FField->hide();
    if (hadFocus) setFocus(); // Enter leaves the focus on the gauge, not on the next control
    // Text that cannot be read keeps the old position, but Change is still emitted.
    SetPosition(ok ? value : FPosition);
    emit Change();
}

void TNWKGauge::changeEvent(QEvent* event) {
    // The frame and fills turn grey when disabled, so the gauge repaints on any change of the
    // enabled state.
    if (event->type() == QEvent::EnabledChange) update();
    QWidget::changeEvent(event);
}

}  // namespace vx
