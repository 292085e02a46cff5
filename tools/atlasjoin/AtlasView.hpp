// The zoomable preview of one atlas page: the page over a checkerboard,
// every sprite framed and named.
#pragma once

#include "tasks/Atlas.hpp"

#include <QWidget>

namespace vx {

class TAtlasView final : public QWidget {
public:
    explicit TAtlasView(QWidget* parent = nullptr);

    // Shows page `page` of `atlas`; the view keeps a pointer, so the atlas
    // must live as long as it is shown (or until the next call).
    void ShowPage(const TAtlas* atlas, int page);
    int Page() const { return FPage; }

    static constexpr double MinZoom = 0.125, MaxZoom = 16.0;
    void SetZoom(double zoom);
    double Zoom() const { return FZoom; }
    void ZoomIn() { SetZoom(FZoom * 2); }
    void ZoomOut() { SetZoom(FZoom / 2); }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void Resize();
    const TAtlas* FAtlas = nullptr;
    int FPage = 0;
    double FZoom = 1.0;
};

} // namespace vx
