/*
 * Loads a record for the preview pane by opening it as a stream and decoding its payload directly:
 * an image's texture set goes into Pages and a font record into Font. The twelve Info lines are
 * then filled from the record header and the texture-set header. The texts change only after
 * record.Finish() has checked the whole record, so a record that fails that check leaves the
 * previous texts in place. PayloadError runs the same decoders over bytes already in memory to say
 * why a payload does not read as its stored type.
 */
#include "tasks/RecordPreview.hpp"

#include "tasks/Extras.hpp"
#include "archive/RecordReader.hpp"
#include "io/DateTime.hpp"
#include "coding/VornexaBase64.hpp"
#include "imaging/TextureStream.hpp"
#include "imaging/VornexaConv.hpp"

namespace vx {

// Shown when Load fails; the \r\n splits it into two lines.
const char* const PreviewFailedText = "Failed reading record info. If the record is password-protected,\r\n"
                                      "make sure to set the required password in Security Settings.";

namespace {
// The "n/a" texts for InfoLines[6] to [11], in that order; ClearImageInfo copies them back.
const char* const LowerInitial[6] = {"Internal format: n/a", "Texture size: n/a", "Texture count: n/a",
                                     "Pattern size: n/a",    "Pattern count: n/a", "Visible size: n/a"};

// Formats a width and height, e.g. Pair(256, 128) gives "256x128".
std::string Pair(std::int32_t a, std::int32_t b) { return std::to_string(a) + "x" + std::to_string(b); }
} // namespace

TRecordPreview::TRecordPreview() {
    InfoLines = {"Key: n/a",  "Type: n/a",     "Original size: n/a", "Physical size: n/a",
                 "Date: n/a", "Checksum: n/a", "", "", "", "", "", ""};
    ClearImageInfo();
}

void TRecordPreview::ClearImageInfo() {
    // Only indices 6 to 11 are reset; the upper six lines keep whatever the last record wrote.
    for (int i = 0; i < 6; ++i) InfoLines[static_cast<std::size_t>(6 + i)] = LowerInitial[i];
}

bool TRecordPreview::Load(TQrex& archive, const std::string& key) {
    // A missing key returns false before anything is opened, so no member changes.
    if (archive.FindRecord(key) < 0) return false;
    // The payload is decoded as it is inflated: the record never sits in
    // memory beside the pages made of it.
    TRecordReader record;
    if (!archive.OpenRecord(key, record)) return false;
    const TRecordInfo& info = record.Info();
    TTextureSetHeader header;
    bool payloadRead = true;
    if (info.DataType == rtImage) {
        // Pages and Font are filled here, before Finish; only the texts and RecordType wait for
        // the check.
        payloadRead = ReadTextureSet(record, Pages, header);
    } else if (info.DataType == rtFont) {
        Font = TBitmapFont();
        payloadRead = Font.LoadFromStream(record, header);
    }
    // The whole record is checked, whatever part of it the payload took: a
    // record that cannot be read back leaves the texts as they were.
    if (!record.Finish()) return false;
    InfoLines[0] = "Key: " + info.Key;
    InfoLines[1] = "Type: " + RecordTypeText(info.DataType);
    InfoLines[2] = "Original size: " + SizeText(info.OrigSize);
    InfoLines[3] = "Physical size: " + SizeText(info.PhysSize);
    InfoLines[4] = "Date: " + DateTimeText(info.DateTime);
    InfoLines[5] = "Checksum: " + Base64EncodeString(info.Checksum, 16);
    RecordType = info.DataType;
    // A payload that fails to decode still updates the upper six lines and RecordType, but the
    // lower six keep the previous record's values.
    if (!payloadRead) return false;
    // TextureSize and PatternSize change only for images; a font fills the lower lines from its
    // own texture-set header but leaves the sizes of the last image.
    if (RecordType == rtImage) {
        TextureSize = {header.TextureWidth, header.TextureHeight};
        PatternSize = {header.PatternWidth, header.PatternHeight};
    } else if (RecordType != rtFont) {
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

// Slices Pages using the sizes of the last image loaded.
TPageView TRecordPreview::PageView() const { return TexturePages(Pages, TextureSize, PatternSize); }

std::string PayloadError(std::uint32_t type, const std::uint8_t* data, std::int32_t size) {
    if (type != rtImage && type != rtFont) return {};
    // A negative size is clamped to an empty copy; the bytes are copied into a stream so the
    // decoders Load uses can read them.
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
