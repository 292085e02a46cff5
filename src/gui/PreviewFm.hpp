// "Preview": one record of the archive: its attributes on the Info sheet,
// the texture pages of an image, or a sample of a font.
#pragma once

#include "gui/PageBrowser.hpp"
#include "tasks/RecordPreview.hpp"

#include <QDialog>
#include <array>

class MainFmTest;
class DialogsTest;
class QLabel;
class QTabWidget;

namespace vx {
class TBitmapView;

class TPreviewForm final : public QDialog {
public:
    explicit TPreviewForm(QWidget* parent = nullptr);

    bool LoadRecord(const std::string& key, TQrex& archive);

private:
    // The window tests and the screenshot renderer look at the parts directly.
    friend class ::MainFmTest;
    friend class ::DialogsTest;
    friend int RenderScreenshots(const QString& folder);
    QString InfoText(int line) const;
    bool ImageSheetShown() const;
    bool FontSheetShown() const;
    TPageBrowser* Browser() const { return FBrowser; }
    QTabWidget* Sheets() const { return FSheets; }
    // The Font sheet's view at the given size.
    TBitmapEx RenderFont(TPoint2 size) const;
    void BuildInfoSheet();
    void ShowLabels();

    TRecordPreview FRecord;
    std::array<QLabel*, 12> FLabels{};
    QTabWidget* FSheets;
    QWidget* FInfoSheet;
    TPageBrowser* FBrowser;
    TBitmapView* FFontBox;
};

}  // namespace vx
