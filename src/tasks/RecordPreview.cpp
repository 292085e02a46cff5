#include "tasks/RecordPreview.hpp"

#include "tasks/Extras.hpp"
#include "io/DateTime.hpp"
#include "coding/VornexaBase64.hpp"
#include "imaging/TextureStream.hpp"
#include "imaging/VornexaConv.hpp"

namespace vx {

const char* const PreviewFailedText = "Failed reading record info. If the record is password-protected,\r\n"
                                      "make sure to set the required password in Security Settings.";

namespace {
const char* const LowerInitial[6] = {"Internal format: n/a", "Texture size: n/a", "Texture count: n/a",
                                     "Pattern size: n/a",    "Pattern count: n/a", "Visible size: n/a"};

std::string Pair(std::int32_t a, std::int32_t b) { return std::to_string(a) + "x" + std::to_string(b); }
} // namespace

TRecordPreview::TRecordPreview() {
    InfoLines = {"Key: n/a",  "Type: n/a",     "Original size: n/a", "Physical size: n/a",
                 "Date: n/a", "Checksum: n/a", "", "", "", "", "", ""};
    ClearImageInfo();
}

void TRecordPreview::ClearImageInfo() {
    for (int i = 0; i < 6; ++i) InfoLines[static_cast<std::size_t>(6 + i)] = LowerInitial[i];
}

bool TRecordPreview::Load(TQrex& archive, const std::string& key) {
    const int index = archive.FindRecord(key);
    if (index < 0) return false;
    TMemoryStream stream;
    if (!archive.ReadRecordToStream(key, stream)) return false;
    const int i = archive.FindRecord(key); // the read refreshed the index
    if (i < 0) return false;
    InfoLines[0] = "Key: " + archive.RecordKey(i);
    InfoLines[1] = "Type: " + RecordTypeText(archive.RecordType(i));
    InfoLines[2] = "Original size: " + SizeText(archive.RecordOrigSize(i));
    InfoLines[3] = "Physical size: " + SizeText(archive.RecordPhysSize(i));
    InfoLines[4] = "Date: " + DateTimeText(archive.RecordDate(i));
    InfoLines[5] = "Checksum: " + Base64EncodeString(archive.RecordChecksum(i), 16);
    stream.SetPosition(0);
    RecordType = archive.RecordType(i);

    TTextureSetHeader header;
    if (RecordType == rtImage) {
        if (!ReadTextureSet(stream, Pages, header)) return false;
        TextureSize = {header.TextureWidth, header.TextureHeight};
        PatternSize = {header.PatternWidth, header.PatternHeight};
    } else if (RecordType == rtFont) {
        Font = TBitmapFont();
        if (!Font.LoadFromStream(stream, header)) return false;
    } else {
        ClearImageInfo();
        return true;
    }
    InfoLines[6] = "Internal format: " + FormatName(header.Format);
    InfoLines[7] = "Texture size: " + Pair(header.TextureWidth, header.TextureHeight);
    InfoLines[8] = "Texture count: " + std::to_string(header.TextureCount);
    InfoLines[9] = "Pattern size: " + Pair(header.PatternWidth, header.PatternHeight);
    InfoLines[10] = "Pattern count: " + std::to_string(header.PatternCount);
    InfoLines[11] = "Visible size: " + Pair(header.VisibleWidth, header.VisibleHeight);
    return true;
}

TPageView TRecordPreview::PageView() const { return TexturePages(Pages, TextureSize, PatternSize); }

std::string PayloadError(std::uint32_t type, const std::uint8_t* data, std::int32_t size) {
    if (type != rtImage && type != rtFont) return {};
    TMemoryStream stream(std::vector<std::uint8_t>(data, data + std::max(size, 0)));
    TTextureSetHeader header;
    if (type == rtImage) {
        TBitmapEx pages;
        return ReadTextureSet(stream, pages, header) ? std::string() : "not an image payload (a texture set).";
    }
    TBitmapFont font;
    return font.LoadFromStream(stream, header) ? std::string() : "not a font payload (a glyph table and a texture set).";
}

}  // namespace vx
