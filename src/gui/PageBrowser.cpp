/*
 * A widget that shows one texture page at a time. The view area asks RenderView for its picture,
 * which draws the current page of the held page view at the area's size, with or without the grid.
 * SetPages starts at page 0, and the arrow buttons step the page within range. Each change
 * rewrites the label and asks the view to repaint.
 */
#include "gui/PageBrowser.hpp"

#include "gui/QtText.hpp"
#include "gui/BitmapView.hpp"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace vx {


TPageBrowser::TPageBrowser(QWidget* parent) : QWidget(parent) {
    // The size the view passes in is not used; RenderView reads the view's own width and height
    // instead.
    FView = new TBitmapView([this](TPoint2) { return RenderView(); });
    FView->setMinimumSize(64, 64);
    FLeftButton = new QToolButton;
    FLeftButton->setArrowType(Qt::LeftArrow);
    FLeftButton->setObjectName(QStringLiteral("LeftButton"));
    FRightButton = new QToolButton;
    FRightButton->setArrowType(Qt::RightArrow);
    FRightButton->setObjectName(QStringLiteral("RightButton"));
    FIndexLabel = new QLabel;
    QFont bold = FIndexLabel->font();
    bold.setBold(true);
    FIndexLabel->setFont(bold);
    FGridBox = new QCheckBox(QStringLiteral("Show pattern grid"));
    auto* strip = new QHBoxLayout;
    strip->addWidget(FLeftButton);
    strip->addWidget(FRightButton);
    strip->addSpacing(8);
    strip->addWidget(FIndexLabel);
    strip->addStretch(1);
    strip->addWidget(FGridBox);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(FView, 1);
    layout->addLayout(strip);
    connect(FLeftButton, &QToolButton::clicked, this, [this] { LeftButtonClick(); });
    connect(FRightButton, &QToolButton::clicked, this, [this] { RightButtonClick(); });
    // Toggling the grid only repaints; the box's state is read at render time.
    connect(FGridBox, &QCheckBox::clicked, FView, [this] { FView->update(); });
}

void TPageBrowser::SetPages(const TPageView& pages) {
    FPages = pages;
    FPage = 0;
    UpdateIndexLabel();
    FView->update();
}

void TPageBrowser::LeftButtonClick() {
    if (FPage <= 0) return;
    --FPage;
    UpdateIndexLabel();
    FView->update();
}

void TPageBrowser::RightButtonClick() {
    // With no pages the limit is -1, so the right button does nothing and the page stays 0.
    if (FPage >= FPages.PageCount() - 1) return;
    ++FPage;
    UpdateIndexLabel();
    FView->update();
}

QString TPageBrowser::IndexText() const { return FIndexLabel->text(); }

void TPageBrowser::UpdateIndexLabel() { FIndexLabel->setText(ToQString(PageLabel(FPage, FPages.PageCount()))); }

TBitmapEx TPageBrowser::RenderView() const {
    TBitmapEx view;
    RenderTexturePage(view, {FView->width(), FView->height()}, FPages, FPage, FGridBox->isChecked());
    return view;
}

}  // namespace vx
