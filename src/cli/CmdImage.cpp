// Commands for image records: add-image and preview.
#include "tasks/Extras.hpp"
#include "tasks/ImageTasks.hpp"
#include "tasks/PreviewRender.hpp"
#include "tasks/RecordPages.hpp"
#include "tasks/RecordPreview.hpp"
#include "cli/Commands.hpp"
#include "imaging/ImageError.hpp"
#include "imaging/VornexaBmpLoad.hpp"
#include "imaging/VornexaConv.hpp"

#include <cstdio>

namespace vx {

namespace {

// The words and what they set of the image's options. --pattern and
// --texture are read once the image's own sizes are known.
std::pair<TArgs, TImageOptions> ParseAddImage(const std::vector<std::string>& words) {
    auto specs = PasswordOptions;
    // Every one of these options takes a value.
    for (const char* name : {"key", "pattern", "texture", "pad", "format", "mask", "tolerance"})
        specs.push_back({name, 0, true});
    TArgs args = TArgs::Expecting(words, specs, 2, 2);
    TImageOptions o;
    o.SourcePath = args.Positional()[1];
    // Without --key, the key is derived by ImageKeyForFile from the source path.
    o.Key = args.Has("key") ? args.Value("key") : ImageKeyForFile(o.SourcePath);
    if (args.Has("format")) o.Format = ParseFormat(args.Value("format"));
    if (args.Has("pad")) {
        o.PaddingOn = true;
        // PaddingOn is set only when --pad is given, so a pad of 0 given on the command line
        // differs from no --pad at all.
        o.Pad = ParseNumber(args.Value("pad"), "--pad", -16384, 16384);
    }
    o.Masked = args.Has("mask");
    if (o.Masked) {
        o.KeyColor = ParseColor(args.Value("mask"), "--mask");
        // --mask sets a tolerance of 10, which --tolerance can replace. --tolerance without --mask
        // is refused.
        o.Tolerance = 10;
    }
    if (args.Has("tolerance")) {
        if (!o.Masked) throw TUsageError("--tolerance goes with --mask");
        o.Tolerance = ParseNumber(args.Value("tolerance"), "--tolerance", 0, 100);
    }
    return {std::move(args), std::move(o)};
}

TArgs PreviewArgs(const std::vector<std::string>& words) {
    auto specs = PasswordOptions;
    specs.push_back({"page", 0, true});
    specs.push_back({"grid", 0, false});
    specs.push_back({"size", 0, true});
    // preview takes exactly three positionals: the archive, the record key and the output file.
    return TArgs::Expecting(words, specs, 3, 3);
}

} // namespace

void CheckAddImage(const std::vector<std::string>& words) { ParseAddImage(words); }
void CheckPreview(const std::vector<std::string>& words) { PreviewArgs(words); }

int RunAddImage(const std::vector<std::string>& words) {
    auto [args, o] = ParseAddImage(words);
    const std::string& path = args.Positional()[0];

    TBitmapEx image;
    // The image is loaded before the archive is touched, so a file that cannot be read leaves no
    // archive behind.
    if (!LoadImageFile(o.SourcePath, image, ifAuto)) {
        Fail("Unable to load image: " + BareFileName(o.SourcePath) + " (" + ImageErrorText() + ")");
        return ExitFailure;
    }
    // GuessSizes fills defaults from the image's width and height first, so --pattern and
    // --texture then override them. That is why they are not read in ParseAddImage.
    GuessSizes(image.Width(), image.Height(), o.PatternSize, o.TextureSize);
    if (args.Has("pattern")) o.PatternSize = ParseSize(args.Value("pattern"), "--pattern");
    if (args.Has("texture")) o.TextureSize = ParseSize(args.Value("texture"), "--texture");
    // A texture that is not a power of two only raises a warning.
    if (!TextureSizeIsPowerOfTwo(o.TextureSize)) std::fprintf(stderr, "qrex: warning: %s\n", PlainLines(NotPowerOfTwoText).c_str());
    // The options are checked against the image's sizes before the archive is opened.
    if (std::string error = CheckImageOptions(o, image.Width(), image.Height()); !error.empty()) {
        Fail(PlainLines(error));
        return ExitFailure;
    }

    TQrex archive;
    // The password first: a refused one must not leave a new archive behind.
    if (!LoadPassword(args, archive)) return ExitFailure;
    archive.SetFileName(path);
    if (!archive.Open()) {
        Fail(path + ": " + archive.ErrorText());
        return ExitFailure;
    }
    // The picture already loaded is the one stored: it is not read again,
    // and never held twice.
    if (std::string error = AddBitmapRecord(archive, image, o); !error.empty()) {
        // The archive's reason when it refused the record, else the loader's.
        if (archive.ErrorText().empty() && !ImageErrorText().empty())
            Fail(error + " (" + ImageErrorText() + ")");
        else
            Fail(error, archive);
        return ExitFailure;
    }
    // The sizes printed are the ones chosen above, guessed or given.
    std::printf("%s added as %s: pattern %dx%d, texture %dx%d, %s.\n", BareFileName(o.SourcePath).c_str(),
                KeyToUtf8(o.Key).c_str(), o.PatternSize.X, o.PatternSize.Y, o.TextureSize.X, o.TextureSize.Y,
                FormatName(o.Format).c_str());
    return ExitOk;
}

namespace {

// An image's page drawn straight from the record: only the rows the view
// shows are decoded, so a view of a huge page costs what the view holds.
int PreviewImage(const TArgs& args, TQrex& archive, const std::string& key, const std::string& out) {
    TRecordPages pages;
    if (!pages.Open(archive, key)) {
        Fail(PlainLines(PreviewFailedText) + " (" + pages.ErrorText() + ")");
        return ExitFailure;
    }
    const TPageView view = pages.View();
    const TTextureSetHeader& h = pages.Header();
    // The default view is the texture plus 2 pixels each way; a 256x256 texture gives 258x258.
    const TPoint2 size = args.Has("size") ? ParseSize(args.Value("size"), "--size")
                                          : TPoint2{h.TextureWidth + 2, h.TextureHeight + 2};
    const std::int32_t count = view.PageCount();
    // --page counts from 1 up to the page count. std::max keeps the range 1 to 1 valid when the
    // view has no pages. The page is passed on as page - 1, counted from 0.
    const std::int32_t page = args.Has("page") ? ParseNumber(args.Value("page"), "--page", 1, std::max(count, 1)) : 1;
    // The view size is checked against the limits before anything is drawn.
    if (!ViewSizeAllowed(size, view)) {
        Fail("a preview of " + std::to_string(size.X) + "x" + std::to_string(size.Y) +
             " pixels is too large: at most 8192x8192 pixels, or the texture and its frame");
        return ExitFailure;
    }
    // Drawn and written in bands: a page at full size needs no view bitmap.
    if (!SaveTexturePageView(out, size, view, page - 1, args.Has("grid"))) {
        // The record's own error is preferred. Without one, the failure is taken to be the write.
        if (!pages.ErrorText().empty())
            Fail(PlainLines(PreviewFailedText) + " (" + pages.ErrorText() + ")");
        else
            Fail("cannot write " + out);
        return ExitFailure;
    }
    std::printf("%s\n", PageLabel(page - 1, count).c_str());
    return ExitOk;
}

} // namespace

int RunPreview(const std::vector<std::string>& words) {
    const TArgs args = PreviewArgs(words);
    const std::string& key = args.Positional()[1];
    const std::string& out = args.Positional()[2];
    TQrex archive;
    if (!OpenArchive(archive, args.Positional()[0], opReadOnly) || !LoadPassword(args, archive)) return ExitFailure;
    if (!RecordsExist(archive, {key})) return ExitFailure;
    // Image records take the banded path. Any other type goes through TRecordPreview, and only
    // fonts pass the test below.
    if (archive.RecordType(archive.FindRecord(key)) == rtImage) return PreviewImage(args, archive, key, out);

    TRecordPreview preview;
    if (!preview.Load(archive, key)) {
        Fail(PlainLines(PreviewFailedText));
        return ExitFailure;
    }
    if (preview.RecordType != rtFont) {
        Fail(key + " is a " + RecordTypeText(preview.RecordType) + " record; only images and fonts have a preview");
        return ExitFailure;
    }
    // Fonts are drawn at 480x320 unless --size is given.
    const TPoint2 size = args.Has("size") ? ParseSize(args.Value("size"), "--size") : TPoint2{480, 320};
    TBitmapEx view;
    RenderFontSample(view, size, preview.Font);
    // An empty render is reported like a failed write.
    if (view.Empty() || !SaveImageFile(out, view)) {
        Fail("cannot write " + out);
        return ExitFailure;
    }
    return ExitOk;
}

}  // namespace vx
