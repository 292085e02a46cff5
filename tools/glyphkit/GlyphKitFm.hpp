// GlyphKit's window: pick an installed font (or a font file) and the
// options of a bitmap font, watch the record preview's sample lines and the
// texture pages change as you go, and add the Font record to the archive
// that the manager handed over.
#pragma once

#include "gui/Dialogs.hpp"
#include "imaging/BitmapFonts.hpp"
#include "tasks/FontLookup.hpp"
#include "tasks/FontMaker.hpp"
#include "tasks/PreviewRender.hpp"

#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class GlyphKitTest;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;
class QTimer;
class QToolButton;

namespace vx {

class TBitmapView;
class TNWKColorBox;
class TPageBrowser;

class TGlyphKitForm final : public QWidget {
public:
    // archivePath: the archive the font goes to; empty when GlyphKit runs on
    // its own (Add then asks for one).
    TGlyphKitForm(IDialogs& dialogs, const QString& archivePath, QWidget* parent = nullptr);
    ~TGlyphKitForm() override;

    // Asks for the password of an archive that holds encrypted records and
    // sets it on the archive; false when the user gives none. The window
    // shows the security dialog; tests answer here.
    std::function<bool(TQrex& archive)> AskPassword;

    // Picks an installed family and style; false when it is not listed.
    bool SelectFont(const QString& family, const QString& style);
    // Uses a font file instead of an installed font.
    bool SelectFontFile(const QString& path);
    void FileButtonClick();
    void ShadowColorClick();
    void BestFitButtonClick();
    // Makes the font from the options now (changes otherwise remake it a
    // moment later, so that typing a number does not remake on every digit).
    void Remake();
    // Appends the font to the archive and closes the window; true when the
    // record was written.
    bool AddButtonClick();

    TFontOptions Options() const;
    const TMadeFont& Made() const { return FMade; }
    const TBitmapFont& Font() const { return FFont; }
    bool HasFont() const { return FHasFont; }
    // What the preview areas show at their current size.
    TBitmapEx RenderFontView(TPoint2 size) const;

private:
    // The window test and the screenshot renderer drive the controls directly.
    friend class ::GlyphKitTest;
    friend int RenderGlyphKitScreenshots(const QString& folder);

    // Font picker.
    QLineEdit* SearchEdit;
    QListWidget* FamilyList;
    QComboBox* StyleBox;
    QPushButton* FileButton;
    QLabel* FileLabel;
    // Glyph options.
    QSpinBox* SizeEdit;
    QSpinBox* FirstEdit;
    QSpinBox* CountEdit;
    QLabel* RangeLabel;
    QCheckBox* AntialiasBox;
    QSpinBox* OutlineEdit;
    QCheckBox* ShadowBox;
    QSpinBox* ShadowXEdit;
    QSpinBox* ShadowYEdit;
    TNWKColorBox* ShadowColorBox;
    // Texture options.
    QComboBox* FormatBox;
    QSpinBox* TWidthEdit;
    QSpinBox* THeightEdit;
    QToolButton* BestFitButton;
    QSpinBox* PadEdit;
    QLineEdit* KeyEdit;
    // Preview, status and commands.
    TBitmapView* FontView;
    TPageBrowser* Pages;
    QLabel* StatusLabel;
    QPushButton* AddButton;
    QPushButton* CloseButton;

    void BuildControls();
    void FillFamilies();
    void SearchChanged();
    void FamilyChanged();
    void OptionsChanged();
    void TextureEdited();
    void ShowStatus(const QString& text, bool error);
    bool ApplyPassword(TQrex& archive);

    IDialogs& FDialogs;
    QString FArchivePath;
    std::vector<TFontFamily> FFamilies;
    QString FFontFile;           // chosen with FileButton; empty while an installed font is used
    bool FTextureChosen = false; // the user set the texture size: no more proposals
    bool FKeyChosen = false;     // the user typed a key: no more proposals
    QTimer* FRemakeTimer;
    TMadeFont FMade;
    TBitmapFont FFont;
    bool FHasFont = false;
};

}  // namespace vx
