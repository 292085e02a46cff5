#include "tasks/PreviewRender.hpp"
#include "imaging/BitmapFonts.hpp"

#include <vector>

using namespace vx;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    TMemoryStream stream(std::vector<std::uint8_t>(data, data + size));
    TBitmapFont font;
    TTextureSetHeader header;
    font.LoadFromStream(stream, header);
    // Whatever was read must measure and draw without faults.
    TBitmapEx view;
    RenderFontSample(view, {64, 48}, font);
    return 0;
}
