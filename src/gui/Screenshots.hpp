// `vornexa-manager --screenshot DIR`: a sample archive with records of every
// type, and every window of the program rendered into DIR as PNG files.
#pragma once

#include <QString>

namespace vx {

// Builds the sample archive at `path`; false when it cannot be written.
bool BuildSampleArchive(const QString& path);
// Returns the process exit status.
int RenderScreenshots(const QString& folder);

}  // namespace vx
