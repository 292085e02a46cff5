/*
 * Builds the GlyphKit window, turns its controls into a bitmap font record, previews that record,
 * and appends it to a Qrex archive. BuildControls creates the widgets and wires each change to
 * OptionsChanged or TextureEdited, which restart a short single-shot timer. When the timer fires,
 * Remake reads every control through Options, makes the record, loads it back into FFont for the
 * sample view and the page browser, and proposes a texture size and key unless the user has set
 * them. AddButtonClick flushes any pending remake, opens the archive, unlocks it through
 * ApplyPassword when it holds encrypted records, and writes FMade under the key. Signal blockers
 * keep programmatic updates of the controls from re-entering this chain.
 */
#include "glyphkit/GlyphKitFm.hpp"

#include "gui/AuthFm.hpp"
#include "gui/BitmapView.hpp"
#include "gui/PageBrowser.hpp"
#include "gui/QtText.hpp"
#include "gui/nwkColorBox.hpp"
#include "imaging/VornexaConv.hpp"
#include "io/SecureWipe.hpp"
#include "io/Streams.hpp"
#include "tasks/Extras.hpp"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QSplitter>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <cstdlib>

namespace vx {

namespace {

// Makes a spin box with the given range, start value and suffix; the group separator is off, so a
// value such as 1024 shows without a thousands mark.
QSpinBox* Spin(int min, int max, int value, const QString& suffix = {}) {
    auto* spin = new QSpinBox;
    spin->setRange(min, max);
    spin->setValue(value);
    spin->setSuffix(suffix);
    spin->setGroupSeparatorShown(false);
    return spin;
}

// Wraps a layout in a titled group box, which becomes the layout's owner.
QGroupBox* Group(const QString& title, QLayout* content) {
    auto* group = new QGroupBox(title);
    group->setLayout(content);
    return group;
}

// The smallest encrypted record: the cheapest proof that a password is right.
int SmallestSecureRecord(const TQrex& archive) {
    // Scans every record and keeps the secure one with the fewest physical bytes; on a tie the
    // lower index stays, and -1 means the archive holds no secure record.
    int best = -1;
    for (int i = 0; i < archive.RecordCount(); ++i)
        if (archive.RecordSecure(i) && (best < 0 || archive.RecordPhysSize(i) < archive.RecordPhysSize(best))) best = i;
    return best;
}

} // namespace

// An empty archivePath gives the bare title; otherwise only the file name is appended, so
// game.qrex in any folder gives "GlyphKit - game.qrex".
TGlyphKitForm::TGlyphKitForm(IDialogs& dialogs, const QString& archivePath, QWidget* parent)
    : QWidget(parent), FDialogs(dialogs), FArchivePath(archivePath) {
    setWindowTitle(archivePath.isEmpty() ? QStringLiteral("GlyphKit")
                                         : QStringLiteral("GlyphKit - %1").arg(QFileInfo(archivePath).fileName()));
    // Default password prompt: the auth dialog works on the archive itself, and success needs both
    // acceptance and a key actually set on the archive, so OK without a key still counts as no
    // password.
    AskPassword = [this](TQrex& archive) {
        TAuthForm auth(this);
        auth.FArchive = &archive;
        return auth.exec() == QDialog::Accepted && archive.HasKey();
    };
    // Every change restarts this single-shot 120 ms timer, so a burst of edits, such as typing 2
    // then 8 into the size box, ends in one Remake.
    FRemakeTimer = new QTimer(this);
    FRemakeTimer->setSingleShot(true);
    FRemakeTimer->setInterval(120);
    connect(FRemakeTimer, &QTimer::timeout, this, [this] { Remake(); });
    BuildControls();
    // If DejaVu Sans is missing, row 0 is chosen. If the family exists but has no Book style,
    // SelectFont returns false with that family already selected, and row 0 then replaces it.
    FillFamilies();
    if (!SelectFont(QStringLiteral("DejaVu Sans"), QStringLiteral("Book")) && FamilyList->count() > 0)
        FamilyList->setCurrentRow(0);
    // Runs at once rather than through the timer, so the window opens with a finished preview and
    // proposed sizes.
    Remake();
}

TGlyphKitForm::~TGlyphKitForm() = default;

void TGlyphKitForm::BuildControls() {
    SearchEdit = new QLineEdit;
    SearchEdit->setPlaceholderText(QStringLiteral("Search installed fonts"));
    SearchEdit->setClearButtonEnabled(true);
    FamilyList = new QListWidget;
    FamilyList->setMinimumHeight(150);
    StyleBox = new QComboBox;
    FileButton = new QPushButton(QStringLiteral("Font file..."));
    FileButton->setToolTip(QStringLiteral("Use a .ttf, .otf or .pfb file instead of an installed font."));
    FileLabel = new QLabel;
    FileLabel->setTextFormat(Qt::PlainText);
    FileLabel->setMinimumWidth(40);
    auto* fontLayout = new QGridLayout;
    fontLayout->addWidget(SearchEdit, 0, 0, 1, 2);
    fontLayout->addWidget(FamilyList, 1, 0, 1, 2);
    fontLayout->addWidget(new QLabel(QStringLiteral("Style:")), 2, 0);
    fontLayout->addWidget(StyleBox, 2, 1);
    fontLayout->addWidget(FileButton, 3, 0);
    fontLayout->addWidget(FileLabel, 3, 1);
    fontLayout->setColumnStretch(1, 1);

    SizeEdit = Spin(MinFontSize, MaxFontSize, 32, QStringLiteral(" px"));
    // The first code and the count together cover at most codes 0 to 255; OptionsChanged narrows
    // the count's maximum as the first code grows.
    FirstEdit = Spin(0, 255, 32);
    CountEdit = Spin(1, 256, 95);
    RangeLabel = new QLabel;
    AntialiasBox = new QCheckBox(QStringLiteral("Anti-aliasing"));
    AntialiasBox->setChecked(true);
    OutlineEdit = Spin(0, MaxOutline, 0, QStringLiteral(" px"));
    ShadowBox = new QCheckBox(QStringLiteral("Drop shadow"));
    // Negative offsets move the shadow left or up.
    ShadowXEdit = Spin(-MaxShadowOffset, MaxShadowOffset, 2);
    ShadowYEdit = Spin(-MaxShadowOffset, MaxShadowOffset, 2);
    ShadowXEdit->setToolTip(QStringLiteral("Pixels to the right"));
    ShadowYEdit->setToolTip(QStringLiteral("Pixels down"));
    ShadowColorBox = new TNWKColorBox;
    ShadowColorBox->setFixedSize(22, 22);
    // Colours keep red in the low byte and alpha in the top byte, so 0xFF000000 is opaque black.
    ShadowColorBox->SetColor(0xFF000000u);
    ShadowColorBox->setToolTip(QStringLiteral("The shadow's colour. Click to change."));
    auto* glyphLayout = new QGridLayout;
    glyphLayout->addWidget(new QLabel(QStringLiteral("Size:")), 0, 0);
    glyphLayout->addWidget(SizeEdit, 0, 1);
    glyphLayout->addWidget(AntialiasBox, 0, 2, 1, 2);
    glyphLayout->addWidget(new QLabel(QStringLiteral("First code:")), 1, 0);
    glyphLayout->addWidget(FirstEdit, 1, 1);
    glyphLayout->addWidget(new QLabel(QStringLiteral("Count:")), 1, 2);
    glyphLayout->addWidget(CountEdit, 1, 3);
    glyphLayout->addWidget(RangeLabel, 2, 1, 1, 3);
    glyphLayout->addWidget(new QLabel(QStringLiteral("Outline:")), 3, 0);
    glyphLayout->addWidget(OutlineEdit, 3, 1);
    auto* shadowRow = new QHBoxLayout;
    shadowRow->addWidget(ShadowXEdit);
    shadowRow->addWidget(new QLabel(QStringLiteral(",")));
    shadowRow->addWidget(ShadowYEdit);
    shadowRow->addWidget(ShadowColorBox);
    glyphLayout->addWidget(ShadowBox, 4, 0);
    glyphLayout->addLayout(shadowRow, 4, 1, 1, 3);

    FormatBox = new QComboBox;
    // Rows follow FormatListCodes in order, so Options maps the current index straight back to a
    // format code.
    for (const TColorFormatId code : FormatListCodes) FormatBox->addItem(ToQString(FormatName(code)));
    // Start at 256, but Remake overwrites both with its proposed size until the user edits one.
    TWidthEdit = Spin(1, MaxFontTextureSide, 256);
    THeightEdit = Spin(1, MaxFontTextureSide, 256);
    BestFitButton = new QToolButton;
    BestFitButton->setText(QStringLiteral("Best fit"));
    BestFitButton->setToolTip(QStringLiteral("The texture size with the fewest pages and the least waste."));
    PadEdit = Spin(0, MaxFontPad, 0, QStringLiteral(" px"));
    auto* textureLayout = new QGridLayout;
    textureLayout->addWidget(new QLabel(QStringLiteral("Format:")), 0, 0);
    textureLayout->addWidget(FormatBox, 0, 1, 1, 4);
    textureLayout->addWidget(new QLabel(QStringLiteral("Size:")), 1, 0);
    textureLayout->addWidget(TWidthEdit, 1, 1);
    textureLayout->addWidget(new QLabel(QStringLiteral("x")), 1, 2);
    textureLayout->addWidget(THeightEdit, 1, 3);
    textureLayout->addWidget(BestFitButton, 1, 4);
    textureLayout->addWidget(new QLabel(QStringLiteral("Padding:")), 2, 0);
    textureLayout->addWidget(PadEdit, 2, 1);

    KeyEdit = new QLineEdit;
    auto* keyLayout = new QVBoxLayout;
    keyLayout->addWidget(KeyEdit);

    auto* options = new QVBoxLayout;
    options->addWidget(Group(QStringLiteral("Font"), fontLayout), 1);
    options->addWidget(Group(QStringLiteral("Glyphs"), glyphLayout));
    options->addWidget(Group(QStringLiteral("Texture"), textureLayout));
    options->addWidget(Group(QStringLiteral("Key Identifier:"), keyLayout));
    auto* optionsPanel = new QWidget;
    optionsPanel->setLayout(options);
    optionsPanel->setFixedWidth(350);

    // The view gets its picture by calling RenderFontView with its current size; Remake's update()
    // then repaints it from the new FFont.
    FontView = new TBitmapView([this](TPoint2 size) { return RenderFontView(size); });
    FontView->setMinimumSize(200, 120);
    Pages = new TPageBrowser;
    Pages->setMinimumWidth(320);
    // The sample lines with the texture pages beside them.
    auto* preview = new QSplitter(Qt::Horizontal);
    preview->addWidget(FontView);
    preview->addWidget(Pages);
    preview->setStretchFactor(0, 3);
    preview->setStretchFactor(1, 2);
    preview->setChildrenCollapsible(false);
    StatusLabel = new QLabel;
    StatusLabel->setTextFormat(Qt::PlainText);
    StatusLabel->setWordWrap(true);
    AddButton = new QPushButton(QStringLiteral("Add to archive"));
    AddButton->setDefault(true);
    CloseButton = new QPushButton(QStringLiteral("Close"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(StatusLabel, 1);
    buttons->addWidget(AddButton);
    buttons->addWidget(CloseButton);
    auto* right = new QVBoxLayout;
    right->addWidget(preview, 1);
    right->addLayout(buttons);

    auto* layout = new QHBoxLayout(this);
    layout->addWidget(optionsPanel);
    layout->addLayout(right, 1);
    resize(1180, 660);

    connect(SearchEdit, &QLineEdit::textChanged, this, [this] { SearchChanged(); });
    connect(FamilyList, &QListWidget::currentRowChanged, this, [this] { FamilyChanged(); });
    connect(StyleBox, &QComboBox::currentIndexChanged, this, [this] { OptionsChanged(); });
    connect(FileButton, &QPushButton::clicked, this, [this] { FileButtonClick(); });
    for (QSpinBox* spin : {SizeEdit, FirstEdit, CountEdit, OutlineEdit, ShadowXEdit, ShadowYEdit, PadEdit})
        connect(spin, &QSpinBox::valueChanged, this, [this] { OptionsChanged(); });
    // Size edits go through TextureEdited, so a hand-set size stops further proposals; Remake
    // blocks these signals when it writes its own proposal.
    for (QSpinBox* spin : {TWidthEdit, THeightEdit})
        connect(spin, &QSpinBox::valueChanged, this, [this] { TextureEdited(); });
    for (QCheckBox* box : {AntialiasBox, ShadowBox}) connect(box, &QCheckBox::toggled, this, [this] { OptionsChanged(); });
    connect(ShadowBox, &QCheckBox::toggled, this, [this](bool on) {
        for (QWidget* w : std::initializer_list<QWidget*>{ShadowXEdit, ShadowYEdit, ShadowColorBox}) w->setEnabled(on);
    });
    // The shadow fields follow the checkbox, and they start disabled because the box starts
    // unchecked and toggled only fires on a change.
    for (QWidget* w : std::initializer_list<QWidget*>{ShadowXEdit, ShadowYEdit, ShadowColorBox}) w->setEnabled(false);
    connect(ShadowColorBox, &TNWKColorBox::Click, this, [this] { ShadowColorClick(); });
    connect(FormatBox, &QComboBox::currentIndexChanged, this, [this] { OptionsChanged(); });
    connect(BestFitButton, &QToolButton::clicked, this, [this] { BestFitButtonClick(); });
    // textEdited fires only when the user types, not on Remake's setText, so only a typed key
    // stops proposals; clearing the field by hand brings them back.
    connect(KeyEdit, &QLineEdit::textEdited, this, [this](const QString& text) { FKeyChosen = !text.isEmpty(); });
    connect(AddButton, &QPushButton::clicked, this, [this] { AddButtonClick(); });
    connect(CloseButton, &QPushButton::clicked, this, &QWidget::close);
}

void TGlyphKitForm::FillFamilies() {
    FFamilies = InstalledFonts();
    // Blocking the list's signals keeps clear and addItem from firing FamilyChanged on a
    // half-built list.
    const QSignalBlocker block(FamilyList);
    FamilyList->clear();
    // Rows match FFamilies by index, which FamilyChanged and Options rely on.
    for (const TFontFamily& family : FFamilies) FamilyList->addItem(ToQString(family.Name));
}

void TGlyphKitForm::SearchChanged() {
    const QString wanted = SearchEdit->text().trimmed();
    QListWidgetItem* firstShown = nullptr;
    for (int i = 0; i < FamilyList->count(); ++i) {
        QListWidgetItem* item = FamilyList->item(i);
        // Case-insensitive substring match, so "sans" shows both DejaVu Sans and DejaVu Sans Mono;
        // an empty or blank search shows every row.
        const bool shown = wanted.isEmpty() || item->text().contains(wanted, Qt::CaseInsensitive);
        item->setHidden(!shown);
        if (shown && !firstShown) firstShown = item;
    }
    // The chosen family stays while it matches; otherwise the first match is taken.
    QListWidgetItem* current = FamilyList->currentItem();
    // While a font file is in use no row is selected; selecting one here would fire FamilyChanged
    // and drop the file, so in that mode the search only filters.
    if ((!current || current->isHidden()) && firstShown && FFontFile.isEmpty()) FamilyList->setCurrentItem(firstShown);
}

void TGlyphKitForm::FamilyChanged() {
    const int row = FamilyList->currentRow();
    const QString previous = StyleBox->currentText();
    {
        // The box is refilled with signals blocked, so OptionsChanged runs once at the end rather
        // than once for each added style.
        const QSignalBlocker block(StyleBox);
        StyleBox->clear();
        if (row >= 0 && static_cast<std::size_t>(row) < FFamilies.size())
            for (const TFontFace& face : FFamilies[static_cast<std::size_t>(row)].Styles) StyleBox->addItem(ToQString(face.Style));
        // Keep the style across families where it exists (Bold stays Bold).
        int style = StyleBox->findText(previous);
        if (style < 0) style = StyleBox->findText(QStringLiteral("Regular"));
        if (style < 0) style = StyleBox->findText(QStringLiteral("Book"));
        // The first style is taken when neither the old style, Regular nor Book exists.
        StyleBox->setCurrentIndex(std::max(style, 0));
    }
    // Only a real row ends file mode; SelectFontFile clears the row with signals blocked, so this
    // handler does not drop the file that was just chosen.
    if (row >= 0) {
        FFontFile.clear();
        FileLabel->clear();
    }
    OptionsChanged();
}

bool TGlyphKitForm::SelectFont(const QString& family, const QString& style) {
    // MatchFixedString compares the whole text without regard to case, so "dejavu sans" finds
    // DejaVu Sans.
    const QList<QListWidgetItem*> found = FamilyList->findItems(family, Qt::MatchFixedString);
    if (found.isEmpty()) return false;
    // Clearing the search first shows every row, so an earlier filter cannot hide the found row.
    SearchEdit->clear();
    // setCurrentItem fires FamilyChanged at once, which refills StyleBox for this family before
    // the style is looked up; a missing style returns false but leaves the family selected with
    // its fallback style.
    FamilyList->setCurrentItem(found.front());
    const int index = StyleBox->findText(style, Qt::MatchFixedString);
    if (index < 0) return false;
    StyleBox->setCurrentIndex(index);
    return true;
}

bool TGlyphKitForm::SelectFontFile(const QString& path) {
    std::string family, style;
    // FontNames reads face 0 to check that the file is a font; the names are not used here, and on
    // error the current choice stays unchanged.
    if (const std::string error = FontNames(ToStdString(path), 0, family, style); !error.empty()) {
        FDialogs.Error(this, ToQString(error));
        return false;
    }
    FFontFile = path;
    {
        // Row and style are cleared with signals blocked, so FamilyChanged does not run and cannot
        // clear FFontFile again.
        const QSignalBlocker block(FamilyList);
        FamilyList->setCurrentRow(-1);
        FamilyList->clearSelection();
    }
    {
        const QSignalBlocker block(StyleBox);
        StyleBox->clear();
    }
    FileLabel->setText(QFileInfo(path).fileName());
    FileLabel->setToolTip(path);
    OptionsChanged();
    return true;
}

void TGlyphKitForm::FileButtonClick() {
    const QString path = FDialogs.OpenFile(this, QStringLiteral("Font file"),
                                           QStringLiteral("Font files|*.ttf; *.otf; *.ttc; *.otc; *.pfb; *.pfa; *.woff|"
                                                          "All files (*.*)|*.*"));
    // A cancelled dialog gives an empty path and changes nothing.
    if (!path.isEmpty()) SelectFontFile(path);
}

void TGlyphKitForm::ShadowColorClick() {
    const std::uint32_t c = ShadowColorBox->Color();
    // Unpacks red from bits 0-7, green from 8-15 and blue from 16-23; the alpha byte is not passed
    // to the dialog.
    const QColor chosen = QColorDialog::getColor(
        QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF), static_cast<int>((c >> 16) & 0xFF)), this,
        QStringLiteral("Shadow colour"));
    // A cancelled colour dialog returns an invalid colour, and the old one stays.
    if (!chosen.isValid()) return;
    // Packs with full alpha; pure red becomes 0xFF0000FF.
    ShadowColorBox->SetColor(0xFF000000u | static_cast<std::uint32_t>(chosen.red()) |
                             (static_cast<std::uint32_t>(chosen.green()) << 8) |
                             (static_cast<std::uint32_t>(chosen.blue()) << 16));
    OptionsChanged();
}

void TGlyphKitForm::BestFitButtonClick() {
    // Clearing the flag lets Remake overwrite the size edits with its proposal again, and it is
    // called directly rather than through the timer.
    FTextureChosen = false;
    Remake();
}

void TGlyphKitForm::TextureEdited() {
    // Marks the size as the user's own, so Remake stops overwriting it and Options passes it to
    // the maker.
    FTextureChosen = true;
    OptionsChanged();
}

void TGlyphKitForm::OptionsChanged() {
    const int first = FirstEdit->value();
    // The count follows the first code so the range never passes 255.
    {
        const QSignalBlocker block(CountEdit);
        // With first code 200 the maximum becomes 56, and a count of 95 is clipped to 56; the
        // signal is blocked, so the clipping does not call back into this method.
        CountEdit->setMaximum(256 - first);
    }
    // Reads the count after any clipping; first 32 with count 95 shows "codes 32 to 126".
    RangeLabel->setText(QStringLiteral("codes %1 to %2").arg(first).arg(first + CountEdit->value() - 1));
    FRemakeTimer->start();
}

TFontOptions TGlyphKitForm::Options() const {
    TFontOptions o;
    // A chosen font file wins over the family list; FaceIndex is left as TFontOptions sets it.
    if (!FFontFile.isEmpty()) {
        o.FontFile = ToStdString(FFontFile);
    } else if (const int row = FamilyList->currentRow(); row >= 0 && static_cast<std::size_t>(row) < FFamilies.size()) {
        const auto& styles = FFamilies[static_cast<std::size_t>(row)].Styles;
        const int style = StyleBox->currentIndex();
        if (style >= 0 && static_cast<std::size_t>(style) < styles.size()) {
            o.FontFile = styles[static_cast<std::size_t>(style)].File;
            o.FaceIndex = styles[static_cast<std::size_t>(style)].Index;
        }
    }
    o.Size = SizeEdit->value();
    o.FirstChar = FirstEdit->value();
    o.Count = CountEdit->value();
    o.Antialias = AntialiasBox->isChecked();
    o.Outline = OutlineEdit->value();
    o.Shadow = ShadowBox->isChecked();
    o.ShadowOffset = {ShadowXEdit->value(), ShadowYEdit->value()};
    o.ShadowColor = ShadowColorBox->Color();
    // currentIndex is -1 on an empty box; clamping to 0 keeps the lookup in range.
    o.Format = FormatListCodes[static_cast<std::size_t>(std::max(FormatBox->currentIndex(), 0))];
    // {0, 0} leaves the size to MakeFontRecord, and Remake then copies the size it chose into the
    // edits.
    o.TextureSize = FTextureChosen ? TPoint2{TWidthEdit->value(), THeightEdit->value()} : TPoint2{0, 0};
    o.Pad = PadEdit->value();
    return o;
}

void TGlyphKitForm::Remake() {
    // Stopping the timer means a direct call also cancels any remake still pending from earlier
    // edits.
    FRemakeTimer->stop();
    const TFontOptions o = Options();
    // The old font and record are dropped first, so a failure leaves nothing stale for the
    // preview, the page browser or the Add button.
    FHasFont = false;
    FFont = TBitmapFont();
    FMade = TMadeFont();
    if (o.FontFile.empty()) {
        ShowStatus(QStringLiteral("Pick a font or a font file."), true);
    } else if (const std::string error = MakeFontRecord(o, FMade); !error.empty()) {
        ShowStatus(ToQString(error), true);
    } else {
        // The preview reads the record back as the record preview will.
        TMemoryStream stream(FMade.Payload);
        TTextureSetHeader header;
        // FHasFont depends on the payload loading back into FFont, and it alone enables Add and
        // the page view.
        FHasFont = FFont.LoadFromStream(stream, header);
        const TTextureSetHeader& h = FMade.Header;
        if (!FTextureChosen) {
            // Signals are blocked, so writing the proposal does not reach TextureEdited and mark
            // the size as chosen.
            const QSignalBlocker blockWidth(TWidthEdit), blockHeight(THeightEdit);
            TWidthEdit->setValue(h.TextureWidth);
            THeightEdit->setValue(h.TextureHeight);
        }
        // The proposed key follows family, style and size until the user types one.
        if (!FKeyChosen) KeyEdit->setText(ToQString(FontKeyFor(FMade.Family, FMade.Style, o.Size)));
        // With sample numbers this reads "DejaVu Sans Book: 95 glyphs in cells of 20x38, 1 texture
        // of 256x256, " followed by the payload size.
        QString status = QStringLiteral("%1 %2: %3 glyphs in cells of %4x%5, %6 %7 of %8x%9, %10.")
                             .arg(ToQString(FMade.Family), ToQString(FMade.Style))
                             .arg(o.Count)
                             .arg(h.VisibleWidth)
                             .arg(h.VisibleHeight)
                             .arg(h.TextureCount)
                             .arg(h.TextureCount == 1 ? QStringLiteral("texture") : QStringLiteral("textures"))
                             .arg(h.TextureWidth)
                             .arg(h.TextureHeight)
                             .arg(ToQString(SizeText(static_cast<std::int32_t>(FMade.Payload.size()))));
        if (FMade.MissingGlyphs > 0)
            status += QStringLiteral(" The font has no glyph for %1 of the codes; they stay empty.").arg(FMade.MissingGlyphs);
        ShowStatus(status, false);
    }
    // Pages are cut from FFont.Bitmap using the header's texture size and the glyph cell size;
    // without a font the browser gets an empty view.
    Pages->SetPages(FHasFont ? TexturePages(FFont.Bitmap, {FMade.Header.TextureWidth, FMade.Header.TextureHeight},
                                            FFont.PatternSize)
                             : TPageView{});
    AddButton->setEnabled(FHasFont);
    FontView->update();
}

// Draws FFont's sample lines into a fresh bitmap of the requested size; FontView calls it when it
// paints.
TBitmapEx TGlyphKitForm::RenderFontView(TPoint2 size) const {
    TBitmapEx view;
    RenderFontSample(view, size, FFont);
    return view;
}

void TGlyphKitForm::ShowStatus(const QString& text, bool error) {
    StatusLabel->setText(text);
    // Errors show in dark red; an empty style sheet brings back the default colour.
    StatusLabel->setStyleSheet(error ? QStringLiteral("color: #b00000;") : QString());
}

bool TGlyphKitForm::ApplyPassword(TQrex& archive) {
    // A non-empty QREX_PASSWORD is applied first, so no prompt appears when it fits, and the text
    // copy is wiped once the key is made; a key that ApplyKey rejects is reported with its length
    // and stops the add.
    if (const char* env = std::getenv("QREX_PASSWORD"); env && *env) {
        std::string text = env;
        TKeyBuffer key;
        KeyFromText(text, false, key);
        SecureWipe(text);
        if (!ApplyKey(archive, key)) {
            FDialogs.Error(this, ToQString("QREX_PASSWORD: " + KeyLengthText(key.Count)));
            return false;
        }
    }
    const int probe = SmallestSecureRecord(archive);
    if (probe < 0) return true; // nothing encrypted: the manager had no password to pass on
    // A key already set, by the environment or otherwise, skips the prompt; a declined prompt
    // stops the add.
    if (!archive.HasKey() && !AskPassword(archive)) return false;
    TBlock record;
    // Reading the probe record tests the key; on failure the key is reset so the archive does not
    // keep a wrong one, and nothing is written.
    if (!archive.ReadRecord(archive.RecordKey(probe), record)) {
        archive.ResetKey();
        FDialogs.Error(this, QStringLiteral("The password does not open the encrypted records of this archive."));
        return false;
    }
    return true;
}

bool TGlyphKitForm::AddButtonClick() {
    // A running timer means the controls changed since the last Remake; remaking now makes the
    // written record match what the window shows.
    if (FRemakeTimer->isActive()) Remake();
    if (!FHasFont) return false;
    const std::string key = KeyBytes(KeyEdit->text());
    // An empty key is refused before any archive is touched.
    if (key.empty()) {
        FDialogs.Error(this, QStringLiteral("The record key is empty."));
        return false;
    }
    QString path = FArchivePath;
    // Without an archive from the manager the user picks one; cancelling returns without a
    // message.
    if (path.isEmpty()) {
        path = FDialogs.SaveFile(this, QStringLiteral("Add the font to an archive"),
                                 QStringLiteral("Qrex archives (*.qrex)|*.qrex|All files (*.*)|*.*"),
                                 QStringLiteral("qrex"));
        if (path.isEmpty()) return false;
    }
    TQrex archive;
    archive.SetFileName(ToStdString(path));
    archive.SetOpenMode(opUpdate);
    // Any open failure gets this one message, and nothing is written.
    if (!archive.Open()) {
        FDialogs.Error(this, QStringLiteral("Failed opening the specified file."));
        return false;
    }
    if (!ApplyPassword(archive)) return false;
    // An existing key needs confirmation, and declining leaves the archive unchanged.
    if (archive.FindRecord(key) >= 0 &&
        !FDialogs.Confirm(this, QStringLiteral("The archive already holds a record \"%1\". Replace it?").arg(KeyEdit->text())))
        return false;
    const std::string error = WriteFontRecord(archive, key, FMade);
    // The key is reset whether or not the write worked.
    archive.ResetKey();
    if (!error.empty()) {
        FDialogs.Error(this, ToQString(error));
        return false;
    }
    // Only success closes the window; each failure returns false with the window still open.
    close();
    return true;
}

}  // namespace vx
