/*
 * Builds the "Add image to archive" dialog and turns its fields into TImageOptions. Browsing loads
 * the chosen image into FSourceBitmap and fills the key field; when GuessSizes finds values it
 * also fills the pattern and texture sizes. Preview validates the fields, builds textures into the
 * shared TImagePreviewForm and shows it modally. Add checks the options, asking first when the
 * texture size is not a power of two, and closes the dialog as accepted, leaving the caller to
 * read Options(). The alpha controls switch between the source image's alpha and a colour key with
 * a tolerance.
 */
#include "gui/ImageFm.hpp"

#include "gui/QtText.hpp"
#include "tasks/Extras.hpp"
#include "gui/ImagePreviewFm.hpp"
#include "gui/NumberEdit.hpp"
#include "gui/nwkColorBox.hpp"
#include "gui/nwkProgressBar.hpp"
#include "imaging/VornexaBmpLoad.hpp"
#include "imaging/VornexaConv.hpp"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QPainter>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <iterator>

namespace vx {

namespace {

// Every number field is at least 72 pixels wide, with the given start value, range and arrow step.
TNumberEdit* Spinner(int value, int min, int max, int step) {
    auto* box = new TNumberEdit(value, min, max, step);
    box->setMinimumWidth(72);
    return box;
}

// Takes whatever value the box holds, without the strict text check that PreviewButtonClick runs.
std::int32_t ReadLenient(const TNumberEdit* box) { return box->value(); }

// A file name of any length in a label of the dialog's width: the middle gives way to "…"
// (the whole name is in the tool tip), so a long name neither widens the dialog nor cuts
// the fields beside it.
class TElidedLabel final : public QLabel {
public:
    using QLabel::QLabel;
    // As narrow as four average characters, so a long name never forces the dialog wider.
    QSize minimumSizeHint() const override { return {fontMetrics().averageCharWidth() * 4, QLabel::minimumSizeHint().height()}; }
    // Asks for at most 24 average characters, and for less when the text is shorter.
    QSize sizeHint() const override {
        return {std::min(QLabel::sizeHint().width(), fontMetrics().averageCharWidth() * 24), QLabel::sizeHint().height()};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const QRect area = contentsRect();
        // Elision uses the width actually given, so the shown text changes with resizing while
        // text() keeps the full name.
        const QString shown = fontMetrics().elidedText(text(), Qt::ElideMiddle, area.width());
        style()->drawItemText(&painter, area, static_cast<int>(alignment()), palette(), isEnabled(), shown, foregroundRole());
    }
};

// A width-by-height row such as "256 x 256", held to the left by the trailing stretch.
QWidget* Pair(TNumberEdit* a, TNumberEdit* b) {
    auto* w = new QWidget;
    auto* row = new QHBoxLayout(w);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(a);
    row->addWidget(new QLabel(QStringLiteral("x")));
    row->addWidget(b);
    row->addStretch(1);
    return w;
}

QGroupBox* Group(const QString& title, QWidget* content) {
    auto* group = new QGroupBox(title);
    auto* layout = new QVBoxLayout(group);
    layout->addWidget(content);
    return group;
}

} // namespace

TImageForm::TImageForm(IDialogs& dialogs, TImagePreviewForm& preview, QWidget* parent)
    : QDialog(parent), FDialogs(dialogs), FPreview(preview) {
    setWindowTitle(QStringLiteral("Add image to archive..."));
    auto* left = new QVBoxLayout;
    left->addWidget(Group(QStringLiteral("Image selected:"), BuildImageRow()));
    BuildSizeFields();
    left->addWidget(Group(QStringLiteral("Pattern Size:"), Pair(PWidthEdit, PHeightEdit)));
    auto* texture = new QWidget;
    auto* textureLayout = new QVBoxLayout(texture);
    textureLayout->setContentsMargins(0, 0, 0, 0);
    textureLayout->addWidget(Pair(TWidthEdit, THeightEdit));
    textureLayout->addWidget(BuildPadRow());
    left->addWidget(Group(QStringLiteral("Texture Size:"), texture));

    KeyEdit = new QLineEdit(QStringLiteral("ImageKey"));
    FormatBox = new QComboBox;
    // The combo's items follow FormatListCodes, so an index in the box is an index into that list.
    for (const TColorFormatId code : FormatListCodes) FormatBox->addItem(ToQString(FormatName(code)));
    auto* right = new QVBoxLayout;
    right->addWidget(Group(QStringLiteral("Key Identifier:"), KeyEdit));
    right->addWidget(Group(QStringLiteral("Pixel Format:"), FormatBox));
    right->addWidget(Group(QStringLiteral("Alpha-channel:"), BuildAlphaControls()));

    auto* columns = new QHBoxLayout;
    columns->addLayout(left, 1);
    columns->addLayout(right, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(BuildBanner());
    layout->addLayout(columns);
    layout->addLayout(BuildButtons());
    // Sets the alpha controls to match SourceButton being checked: disabled, with the tolerance at
    // zero.
    ChangeMasked();

    // Tab follows the layout: the left column top to bottom, the right column, the buttons.
    const auto button = [this](const char* name) { return findChild<QPushButton*>(QLatin1String(name)); };
    QWidget* const order[] = {button("BrowseButton"), PWidthEdit,         PHeightEdit,        TWidthEdit,
                              THeightEdit,            PadEdit,            PaddingBox,         KeyEdit,
                              FormatBox,              SourceButton,       MaskButton,         ToleranceGauge,
                              button("PreviewButton"), button("AddButton"), button("CancelButton")};
    // Chains the fifteen widgets pairwise, in fourteen setTabOrder calls, each widget after the
    // one before it.
    for (std::size_t i = 0; i + 1 < std::size(order); ++i) QWidget::setTabOrder(order[i], order[i + 1]);
}

QLabel* TImageForm::BuildBanner() {
    auto* banner = new QLabel(QStringLiteral("Add an image for 2D rendering"));
    QFont big = banner->font();
    big.setBold(true);
    big.setPointSizeF(big.pointSizeF() * 1.3);
    banner->setFont(big);
    banner->setStyleSheet(QStringLiteral("QLabel { background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 #2f5f8f, "
                                         "stop:1 #6f9fcf); color: white; padding: 10px; }"));
    return banner;
}

QWidget* TImageForm::BuildImageRow() {
    ImageNameLabel = new TElidedLabel(QStringLiteral("none"));
    ImageNameLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto* browse = new QPushButton(QStringLiteral("Browse"));
    browse->setObjectName(QStringLiteral("BrowseButton"));
    browse->setToolTip(QStringLiteral("Click here to select the image you want to add."));
    connect(browse, &QPushButton::clicked, this, &TImageForm::BrowseButtonClick);
    auto* imageRow = new QWidget;
    auto* imageLayout = new QHBoxLayout(imageRow);
    imageLayout->setContentsMargins(0, 0, 0, 0);
    imageLayout->addWidget(ImageNameLabel, 1);
    imageLayout->addWidget(browse);
    return imageRow;
}

void TImageForm::BuildSizeFields() {
    // Pattern sizes start at zero; texture sizes start at 256 and never go below 16; every field
    // tops out at 16384.
    PWidthEdit = Spinner(0, 0, 16384, 1);
    PHeightEdit = Spinner(0, 0, 16384, 1);
    TWidthEdit = Spinner(256, 16, 16384, 32);
    THeightEdit = Spinner(256, 16, 16384, 43);
}

QWidget* TImageForm::BuildPadRow() {
    PadEdit = Spinner(0, 0, 16384, 1);
    PaddingBox = new QCheckBox(QStringLiteral("Add padding pixels"));
    auto* padRow = new QWidget;
    auto* padLayout = new QHBoxLayout(padRow);
    padLayout->setContentsMargins(0, 0, 0, 0);
    padLayout->addWidget(new QLabel(QStringLiteral("Padding:")));
    padLayout->addWidget(PadEdit);
    padLayout->addWidget(PaddingBox);
    padLayout->addStretch(1);
    return padRow;
}

QWidget* TImageForm::BuildAlphaControls() {
    SourceButton = new QRadioButton(QStringLiteral("From the source image"));
    SourceButton->setToolTip(QStringLiteral("Use the alpha-channel from source image, or opaque if alpha-channel is not present."));
    SourceButton->setChecked(true);
    MaskButton = new QRadioButton(QStringLiteral("Use bit-mask"));
    MaskButton->setToolTip(QStringLiteral("Use the color specified below to be marked as transparent. "));
    ColorBox = new TNWKColorBox;
    ColorBox->setFixedSize(40, 22);
    // This dialog packs colours with red in the low byte, green next, blue in bits 16 to 23 and
    // alpha on top; this start value is opaque black.
    ColorBox->SetColor(0xFF000000u);
    ColorBox->SetGridWidth(8);
    ColorBox->SetGridHeight(8);
    ColorBox->SetGridColor1(0x505050);
    ColorBox->SetGridColor2(0x303030);
    ColorBox->SetFrameColor(0x808080);
    ColorBox->setToolTip(QStringLiteral("The color to be used as transparent for the alpha-mask."));
    ColorBox->setCursor(Qt::PointingHandCursor);
    // The tolerance gauge can be changed by clicking; its position is what Options reads.
    ToleranceGauge = new TNWKGauge;
    ToleranceGauge->setFixedHeight(20);
    ToleranceGauge->SetMinValue(0);
    // The gauge runs from 0 to 1; Options scales its position to a whole percentage.
    ToleranceGauge->SetMaxValue(1);
    ToleranceGauge->SetTextFrac(true);
    ToleranceGauge->SetAllowEditing(true);
    ToleranceGauge->SetColorScheme(csSky);
    ToleranceGauge->SetBackColor0(0xF4F0EC);
    ToleranceGauge->SetBackColor1(0xFFFFFF);
    ToleranceGauge->setToolTip(QStringLiteral("The level of tolerance for the specified transparent color. Intermediate "
                                              "areas will be half transparent giving certain type of anti-aliasing. Click "
                                              "to change."));
    // These two labels are kept as members so that ChangeMasked can enable them together with the
    // key controls.
    FTransparentLabel = new QLabel(QStringLiteral("transparent color"));
    FToleranceLabel = new QLabel(QStringLiteral("Tolerance:"));
    connect(SourceButton, &QRadioButton::clicked, this, &TImageForm::ChangeMasked);
    connect(MaskButton, &QRadioButton::clicked, this, &TImageForm::ChangeMasked);
    connect(ColorBox, &TNWKColorBox::Click, this, &TImageForm::ColorBoxClick);

    auto* alpha = new QWidget;
    auto* alphaGrid = new QGridLayout(alpha);
    alphaGrid->setContentsMargins(0, 0, 0, 0);
    alphaGrid->addWidget(SourceButton, 0, 0, 1, 3);
    alphaGrid->addWidget(MaskButton, 1, 0, 1, 3);
    alphaGrid->addWidget(ColorBox, 2, 0);
    alphaGrid->addWidget(FTransparentLabel, 2, 1, 1, 2);
    alphaGrid->addWidget(FToleranceLabel, 3, 0);
    alphaGrid->addWidget(ToleranceGauge, 3, 1, 1, 2);
    return alpha;
}

QHBoxLayout* TImageForm::BuildButtons() {
    auto* add = new QPushButton(QStringLiteral("Add"));
    add->setObjectName(QStringLiteral("AddButton"));
    auto* cancel = new QPushButton(QStringLiteral("Cancel"));
    cancel->setObjectName(QStringLiteral("CancelButton"));
    auto* previewButton = new QPushButton(QStringLiteral("Preview"));
    previewButton->setObjectName(QStringLiteral("PreviewButton"));
    previewButton->setToolTip(QStringLiteral("Click here to preview the output image."));
    // Add is the default button, so Enter in a field runs AddButtonClick.
    add->setDefault(true);
    connect(previewButton, &QPushButton::clicked, this, &TImageForm::PreviewButtonClick);
    connect(add, &QPushButton::clicked, this, &TImageForm::AddButtonClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(previewButton);
    buttons->addStretch(1);
    buttons->addWidget(add);
    buttons->addWidget(cancel);
    return buttons;
}

TImageOptions TImageForm::Options() const {
    TImageOptions o;
    o.SourcePath = ToStdString(FSourcePath);
    o.Key = ToStdString(KeyEdit->text());
    // With no selection the combo reports -1, which is clamped to the first format.
    o.Format = FormatListCodes[static_cast<std::size_t>(std::max(FormatBox->currentIndex(), 0))];
    o.PatternSize = {ReadLenient(PWidthEdit), ReadLenient(PHeightEdit)};
    o.TextureSize = {ReadLenient(TWidthEdit), ReadLenient(THeightEdit)};
    o.PaddingOn = PaddingBox->isChecked();
    // The pad value counts only while the padding box is checked; otherwise it is 0.
    o.Pad = o.PaddingOn ? ReadLenient(PadEdit) : 0;
    o.Masked = MaskButton->isChecked();
    o.KeyColor = ColorBox->Color();
    // The gauge fraction becomes a rounded percentage: 0.1 gives 10, and 0.125 gives 12 under the
    // default round-to-even mode.
    o.Tolerance = static_cast<std::int32_t>(std::nearbyint(ToleranceGauge->Position() * 100));
    return o;
}

void TImageForm::ChangeMasked() {
    const bool masked = MaskButton->isChecked();
    for (QWidget* w : std::initializer_list<QWidget*>{FTransparentLabel, ColorBox, FToleranceLabel, ToleranceGauge})
        w->setEnabled(masked);
    // Each switch resets the tolerance, to 0.1 when a colour key is in use and to 0 when not,
    // discarding any value set before.
    ToleranceGauge->SetPosition(masked ? 0.1 : 0.0);
}

void TImageForm::ColorBoxClick() {
    const std::uint32_t c = ColorBox->Color();
    // The stored colour is unpacked with red in the low byte; for 0xFF0000FF the colour dialog
    // starts at pure red.
    const QColor chosen = QColorDialog::getColor(QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF),
                                                        static_cast<int>((c >> 16) & 0xFF)),
                                                 this);
    // A cancelled colour dialog gives an invalid colour and leaves the box unchanged.
    if (!chosen.isValid()) return;
    // The chosen colour is packed back in the same order, always with a full alpha byte.
    ColorBox->SetColor(0xFF000000u | (static_cast<std::uint32_t>(chosen.blue()) << 16) |
                       (static_cast<std::uint32_t>(chosen.green()) << 8) | static_cast<std::uint32_t>(chosen.red()));
}

void TImageForm::BrowseButtonClick() {
    const QString path = FDialogs.OpenFile(
        this, QStringLiteral("Open"),
        QStringLiteral("All supported formats|*.bmp; *.tga; *.png; *.jpg; *.jpeg; *.dib|Truevision TARGA (*.tga)|*.tga|"
                       "Portable Network Graphics (*.png)|*.png|JPEG (*.jpg)|*.jpg|Windows Bitmap (*.bmp; *.dib)|*.bmp|"
                       "All files (*.*)|*.*"));
    // An empty path means the dialog was cancelled; nothing changes.
    if (path.isEmpty()) return;
    FSourcePath = path;
    if (!LoadSourceImage(path))
        FDialogs.Error(this, QStringLiteral("Unable to load image: ") + ToQString(BareFileName(ToStdString(path))));
}

// Loads the file with format detection (ifAuto) into FSourceBitmap, and only on success updates
// the path, label, key and sizes.
bool TImageForm::LoadSourceImage(const QString& path) {
    const std::string file = ToStdString(path);
    // On failure the label, key and sizes stay as they were, and false goes back to the caller.
    if (!LoadImageFile(file, FSourceBitmap, ifAuto)) return false;
    FSourcePath = path;
    ImageNameLabel->setText(ToQString(BareFileName(file)));
    // The tool tip holds the bare file name in full, since the label may show it shortened.
    ImageNameLabel->setToolTip(ImageNameLabel->text());
    // The key field is refilled from the file on every successful load, replacing any key typed
    // before.
    KeyEdit->setText(ToQString(ImageKeyForFile(file)));
    GuessSizes();
    return true;
}

void TImageForm::GuessSizes() {
    TPoint2 pattern, texture;
    // When no sizes can be guessed from the image's dimensions, all four fields keep their values.
    if (!vx::GuessSizes(FSourceBitmap.Width(), FSourceBitmap.Height(), pattern, texture)) return;
    PWidthEdit->setValue(pattern.X);
    PHeightEdit->setValue(pattern.Y);
    TWidthEdit->setValue(texture.X);
    THeightEdit->setValue(texture.Y);
}

void TImageForm::PreviewButtonClick() {
    std::int32_t value = 0;
    // Each of the four size fields must hold text that parses strictly; the first that does not is
    // reported by its text and stops the preview.
    for (const TNumberEdit* box : {TWidthEdit, THeightEdit, PWidthEdit, PHeightEdit}) {
        if (!box->ReadStrict(value)) {
            FDialogs.Error(this, QStringLiteral("'%1' is not a valid integer value").arg(box->cleanText()));
            return;
        }
    }
    // Once the text has been checked, the values are read again through Options.
    const TImageOptions o = Options();
    // CheckImageOptions gets the loaded bitmap's width and height, so the sizes are checked
    // against the actual image; a non-empty result is the error shown.
    if (const std::string error = CheckImageOptions(o, FSourceBitmap.Width(), FSourceBitmap.Height()); !error.empty()) {
        FDialogs.Error(this, MessageText(error));
        return;
    }
    // The textures are built straight into the shared preview form's own list.
    if (const std::string error = BuildPreviewTextures(FPreview.Textures, o); !error.empty()) {
        FDialogs.Error(this, MessageText(error));
        return;
    }
    // The sizes are set only after a successful build; the preview then runs modally and returns
    // here.
    FPreview.TextureSize = o.TextureSize;
    FPreview.PatternSize = o.CellSize();
    FPreview.exec();
}

void TImageForm::AddButtonClick() {
    const TImageOptions o = Options();
    // A texture size that is not a power of two needs a Yes to go on; No leaves the dialog open.
    if (!TextureSizeIsPowerOfTwo(o.TextureSize) && !FDialogs.Warning(this, MessageText(NotPowerOfTwoText))) return;
    if (const std::string error = CheckImageOptions(o, FSourceBitmap.Width(), FSourceBitmap.Height()); !error.empty()) {
        FDialogs.Error(this, MessageText(error));
        return;
    }
    // Closes as accepted; the options are left for the caller to read.
    accept();
}

}  // namespace vx
