// A folder of made-up sprites for screenshots and trials: coloured shapes
// of mixed sizes with transparent borders.
#pragma once

#include <QString>

namespace vx {

// Writes `count` PNG sprites into `folder`, some in a subfolder; false when
// one cannot be written.
bool WriteSampleSprites(const QString& folder, int count);

// `AtlasJoin --screenshot DIR`: the window over the sample sprites, rendered
// into DIR as PNG files. Returns the process exit status.
int RenderAtlasJoinScreenshots(const QString& folder);

} // namespace vx
