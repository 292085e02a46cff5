// An image record's texture pages decoded as a view draws them: the record
// is read, decrypted and inflated only up to the last row the view shows,
// and its rows are converted straight into the view's bands. A view of a
// huge page costs the rows it shows (and the inflating of the rows stored
// before them), not the record.
#pragma once

#include "tasks/PreviewRender.hpp"
#include "archive/RecordReader.hpp"
#include "imaging/TextureStream.hpp"

#include <string>

namespace vx {

class TRecordPages final : public TPageRowSource {
public:
    // Opens the record and reads its texture-set header. False, with the
    // reason in ErrorText(), when the record cannot be opened, is not an
    // image, or holds a set that the record preview could not read whole:
    // one that ReadTextureSet refuses, or whose rows its data cannot hold.
    bool Open(TQrex& archive, const std::string& key);
    const TTextureSetHeader& Header() const { return FHeader; }
    const TRecordInfo& Info() const { return FReader.Info(); }
    // The pages as the record preview pages them, drawn from this source;
    // valid while it lives.
    TPageView View();

    std::int32_t PageCount() const override;
    bool BlendRows(TBitmapEx& canvas, std::int32_t page, std::int32_t from) override;
    const std::string& ErrorText() const { return FError; }

private:
    TRecordReader FReader;
    TTextureSetReader FSet;
    TTextureSetHeader FHeader;
    TBitmapEx FRows; // the rows of one band, converted
    std::string FError;
};

}  // namespace vx
