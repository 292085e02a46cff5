#include "imaging/VornexaBmpLoad.hpp"

#include "io/Streams.hpp"
#include "imaging/BmpReader.hpp"
#include "imaging/VornexaJPG.hpp"
#include "imaging/VornexaPNG.hpp"
#include "imaging/VornexaTGA.hpp"

#include <vector>

namespace vx {

TImageFileKind ImageKindOfFile(const std::string& path) {
    const auto slash = path.find_last_of('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const auto dot = name.find_last_of('.');
    std::string ext = dot == std::string::npos ? std::string() : name.substr(dot);
    for (char& c : ext)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (ext == ".tga") return ifTarga;
    if (ext == ".jpg" || ext == ".jpeg") return ifJpeg;
    if (ext == ".png") return ifPng;
    return ifBitmap;
}

bool LoadBmp(const std::string& path, TBitmapEx& bitmap) {
    std::vector<std::uint8_t> bytes;
    return ReadWholeFile(path, bytes) && ReadBmp(bytes.data(), bytes.size(), bitmap);
}

bool LoadImageFile(const std::string& path, TBitmapEx& bitmap, int kind) {
    if (kind == ifAuto) kind = ImageKindOfFile(path);
    switch (kind) {
    case ifBitmap: return LoadBmp(path, bitmap);
    case ifTarga: return LoadTarga(path, bitmap);
    case ifJpeg: return LoadJpeg(path, bitmap);
    case ifPng: return LoadPng(path, bitmap);
    default: return false;
    }
}

bool SaveImageFile(const std::string& path, const TBitmapEx& bitmap) { return SavePng(path, bitmap, 9); }

}  // namespace vx
