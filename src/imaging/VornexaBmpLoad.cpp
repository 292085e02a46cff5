/*
 * Chooses a loader from the file's extension, with case folded, and runs it. Each entry point
 * clears the thread's image error first, so ImageErrorText describes only this call. Saving always
 * writes PNG.
 */
#include "imaging/VornexaBmpLoad.hpp"

#include "io/AsciiFold.hpp"
#include "io/PathName.hpp"
#include "io/Streams.hpp"
#include "imaging/BmpReader.hpp"
#include "imaging/ImageError.hpp"
#include "imaging/VornexaJPG.hpp"
#include "imaging/VornexaPNG.hpp"
#include "imaging/VornexaTGA.hpp"

#include <vector>

namespace vx {

TImageFileKind ImageKindOfFile(const std::string& path) {
    const std::string ext = AsciiLower(ExtensionOf(path));
    if (ext == ".tga") return ifTarga;
    if (ext == ".jpg" || ext == ".jpeg") return ifJpeg;
    if (ext == ".png") return ifPng;
    // Any other extension, or none, is read as BMP.
    return ifBitmap;
}

bool LoadBmp(const std::string& path, TBitmapEx& bitmap) {
    ClearImageError();
    std::vector<std::uint8_t> bytes;
    if (!ReadWholeFile(path, bytes)) return ImageFail("cannot read the file");
    return ReadBmp(bytes.data(), bytes.size(), bitmap);
}

bool LoadImageFile(const std::string& path, TBitmapEx& bitmap, int kind) {
    ClearImageError();
    if (kind == ifAuto) kind = ImageKindOfFile(path);
    switch (kind) {
    case ifBitmap: return LoadBmp(path, bitmap);
    case ifTarga: return LoadTarga(path, bitmap);
    case ifJpeg: return LoadJpeg(path, bitmap);
    case ifPng: return LoadPng(path, bitmap);
    // A kind outside 0 to 3 still present after the auto step is refused with its number.
    default: return ImageFail("unknown image kind " + std::to_string(kind));
    }
}

bool SaveImageFile(const std::string& path, const TBitmapEx& bitmap) { return SavePng(path, bitmap, 9); }

}  // namespace vx
