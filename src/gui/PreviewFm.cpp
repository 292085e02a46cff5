/*
 * A dialog that loads one record by key into a TRecordPreview and shows its info lines as twelve
 * labels on the Info sheet. For images it adds an Image sheet that pages through the record's
 * texture pages; for fonts it adds a Font sheet that draws a font sample. Both extra sheets are
 * made once and are added to or taken from the tabs on each load.
 */
#include "gui/PreviewFm.hpp"

#include "gui/QtText.hpp"
#include "gui/BitmapView.hpp"
#include "tasks/Extras.hpp"
#include "gui/RecordListModel.hpp"

#include <QFrame>
#include <QLabel>
#include <QStatusBar>
#include <QTabWidget>
#include <QVBoxLayout>

namespace vx {

TPreviewForm::TPreviewForm(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Preview"));
    resize(460, 400);
    FSheets = new QTabWidget;
    BuildInfoSheet();
    // Both sheets belong to the window whether the tabs show them or not.
    FBrowser = new TPageBrowser(this);
    FFontBox = new TBitmapView([this](TPoint2 size) { return RenderFont(size); }, this);
    FBrowser->hide();
    FFontBox->hide();
    FSheets->addTab(FInfoSheet, QStringLiteral("Info"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(FSheets, 1);
    layout->addWidget(new QStatusBar);
    ShowLabels();
}

void TPreviewForm::BuildInfoSheet() {
    FInfoSheet = new QWidget;
    auto* info = new QVBoxLayout(FInfoSheet);
    for (std::size_t i = 0; i < FLabels.size(); ++i) {
        // A rule separates labels 0 to 5 from labels 6 to 11; labels 0, 7, 9 and 11 are bold.
        if (i == 6) {
            auto* rule = new QFrame;
            rule->setFrameShape(QFrame::HLine);
            rule->setFrameShadow(QFrame::Sunken);
            info->addWidget(rule);
        }
        FLabels[i] = new QLabel;
        FLabels[i]->setTextInteractionFlags(Qt::TextSelectableByMouse);
        if (i == 0 || i == 7 || i == 9 || i == 11) {
            QFont bold = FLabels[i]->font();
            bold.setBold(true);
            FLabels[i]->setFont(bold);
        }
        info->addWidget(FLabels[i]);
    }
    info->addStretch(1);
}

void TPreviewForm::ShowLabels() {
    for (std::size_t i = 0; i < FLabels.size(); ++i) FLabels[i]->setText(KeyText(FRecord.InfoLines[i]));
}

QString TPreviewForm::InfoText(int line) const { return FLabels[static_cast<std::size_t>(line)]->text(); }

bool TPreviewForm::ImageSheetShown() const { return FSheets->indexOf(FBrowser) >= 0; }
bool TPreviewForm::FontSheetShown() const { return FSheets->indexOf(FFontBox) >= 0; }

bool TPreviewForm::LoadRecord(const std::string& key, TQrex& archive) {
    const bool loaded = FRecord.Load(archive, key);
    // The labels are rewritten even when loading fails, so they show whatever the record holds
    // after the failed Load.
    ShowLabels();
    if (!loaded) return false;
    // The Image sheet only for images, the Font sheet only for fonts.
    FSheets->removeTab(FSheets->indexOf(FBrowser));
    FSheets->removeTab(FSheets->indexOf(FFontBox));
    if (FRecord.RecordType == rtImage) {
        FSheets->addTab(FBrowser, QStringLiteral("Image"));
        FBrowser->SetPages(FRecord.PageView());
    } else if (FRecord.RecordType == rtFont) {
        FSheets->addTab(FFontBox, QStringLiteral("Font"));
    }
    // The Info sheet, always first, is selected on each load.
    FSheets->setCurrentIndex(0);
    return true;
}

TBitmapEx TPreviewForm::RenderFont(TPoint2 size) const {
    TBitmapEx view;
    RenderFontSample(view, size, FRecord.Font);
    return view;
}

}  // namespace vx
