// TNWKGauge: a value between a minimum and a maximum shown as a filled bar,
// with preset colour schemes, a caption, and editing by mouse or by typing
// (the right button opens an inline field). Colours are platform colour
// values (BBGGRR).
#pragma once

#include "imaging/VornexaBmp.hpp"

#include <QWidget>
#include <cstdint>

class MainFmTest;
class DialogsTest;
class QLineEdit;

namespace vx {

enum TColorScheme {
    csCustom, csDesert, csGrass, csSilver, csSky, csRose, csSun, csHackers, csNight, csVelvet, csMetal, csViolet, csToxic
};
enum TGaugeOrientation { pbHorizontal, pbVertical };

class TNWKGauge final : public QWidget {
    Q_OBJECT

public:
    explicit TNWKGauge(QWidget* parent = nullptr);

    void SetFrameColor(std::uint32_t c);
    void SetForeColor0(std::uint32_t c);
    void SetForeColor1(std::uint32_t c);
    void SetBackColor0(std::uint32_t c);
    void SetBackColor1(std::uint32_t c);
    void SetShadowColor(std::uint32_t c);
    void SetColorScheme(TColorScheme scheme);
    TColorScheme ColorScheme() const { return FScheme; }
    std::uint32_t FrameColor() const { return FFrame; }
    void SetOrientation(TGaugeOrientation orientation);
    TGaugeOrientation Orientation() const { return FOrientation; }
    void SetMinValue(double v);
    void SetMaxValue(double v);
    void SetPosition(double v);
    double MinValue() const { return FMin; }
    double MaxValue() const { return FMax; }
    double Position() const { return FPosition; }
    void SetShowCaption(bool on);
    void SetShowShadow(bool on);
    void SetTextFrac(bool on);
    void SetAllowEditing(bool on) { FAllowEditing = on; }
    bool AllowEditing() const { return FAllowEditing; }

    // The caption as it would be drawn: "12%" or "0.100".
    QString Caption() const;
    TBitmapEx Render() const;
    QSize sizeHint() const override { return {100, 18}; }

signals:
    // The user changed the position, by pointer or in the inline field.
    void Change();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The window tests and the screenshot renderer look at the parts directly.
    friend class ::MainFmTest;
    friend class ::DialogsTest;
    friend int RenderScreenshots(const QString& folder);
    QLineEdit* InlineField() const { return FField; }

    bool TakesPointer() const { return width() >= 3 && height() >= 3; }
    void SetFromPointer(QPointF at);
    void OpenField();
    void CloseField();
    // Escape: the field closes and the value stays as it was.
    void CancelField();
    void Custom(std::uint32_t& field, std::uint32_t c);

    std::uint32_t FFrame = 0, FFore0 = 0, FFore1 = 0, FBack0 = 0, FBack1 = 0, FShadow = 0;
    TColorScheme FScheme = csDesert;
    TGaugeOrientation FOrientation = pbHorizontal;
    double FMin = 0, FMax = 1, FPosition = 0;
    bool FShowCaption = true, FShowShadow = true, FTextFrac = false, FAllowEditing = false;
    bool FDragging = false;
    QLineEdit* FField = nullptr;
    bool FFieldOpen = false;
};

}  // namespace vx
