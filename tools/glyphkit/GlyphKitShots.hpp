// GlyphKit --screenshot DIR: the window as a user sees it with a styled
// font, and that font as the record preview draws it once it is added.
#pragma once

#include <QString>

namespace vx {

int RenderGlyphKitScreenshots(const QString& folder);

}  // namespace vx
