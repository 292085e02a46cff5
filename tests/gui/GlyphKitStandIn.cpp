// Stands in for the GlyphKit companion tool in the window tests: appends a
// font record to the archive named by its one argument, as GlyphKit does.
#include "archive/VornexaDb.hpp"
#include "support/FontPayload.hpp"

using namespace vx;

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    TQrex archive;
    archive.SetFileName(argv[1]);
    if (!archive.Open()) return 1;
    const auto payload = FontPayload(32, 95, 8);
    return archive.WriteRecord("added.font", payload.data(), static_cast<std::int32_t>(payload.size()), 3) ? 0 : 1;
}
