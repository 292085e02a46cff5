// TNWKColorBox: a colour and its alpha shown over a checkerboard, the
// transparent-colour swatch of the add-image dialog. Colours are platform
// colour values: red in the lowest byte (AABBGGRR).
#pragma once

#include "imaging/VornexaBmp.hpp"

#include <QWidget>
#include <cstdint>

namespace vx {

class TNWKColorBox final : public QWidget {
    Q_OBJECT

public:
    explicit TNWKColorBox(QWidget* parent = nullptr);

    std::uint32_t Color() const { return FColor; }
    void SetColor(std::uint32_t color);
    std::int32_t GridWidth() const { return FGridWidth; }
    void SetGridWidth(std::int32_t width);
    std::int32_t GridHeight() const { return FGridHeight; }
    void SetGridHeight(std::int32_t height);
    void SetGridColor1(std::uint32_t color);
    void SetGridColor2(std::uint32_t color);
    void SetFrameColor(std::uint32_t color);

    // The picture the control shows, at its size.
    TBitmapEx Render() const;
    QSize sizeHint() const override { return {40, 40}; }

signals:
    // A left click released inside the box.
    void Click();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    std::uint32_t FColor = 0xFF00FF00u;
    std::int32_t FGridWidth = 8, FGridHeight = 8;
    std::uint32_t FGridColor1 = 0x505050u, FGridColor2 = 0x303030u, FFrameColor = 0x000000u;
};

}  // namespace vx
