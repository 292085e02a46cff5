/*
 * Builds the preview window around a page browser and, on every showing, hands the browser a page
 * view over the public Textures, TextureSize and PatternSize fields, so the add-image dialog must
 * set those fields before it shows this window.
 */
#include "gui/ImagePreviewFm.hpp"

#include <QStatusBar>
#include <QVBoxLayout>

namespace vx {

TImagePreviewForm::TImagePreviewForm(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Image Preview"));
    setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowTitleHint | Qt::WindowMaximizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setMinimumSize(350, 340);
    resize(420, 420);
    FBrowser = new TPageBrowser;
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(FBrowser, 1);
    layout->addWidget(new QStatusBar);
}

void TImagePreviewForm::FormShow() {
    TPageView pages;
    pages.Pages = &Textures;
    pages.PageSize = TextureSize;
    pages.SliceHeight = TextureSize.Y;
    pages.CellSize = PatternSize;
    FBrowser->SetPages(pages);
}

// The browser is filled before the base show, so the first paint already has the current pages.
void TImagePreviewForm::showEvent(QShowEvent* event) {
    FormShow();
    QDialog::showEvent(event);
}

}  // namespace vx
