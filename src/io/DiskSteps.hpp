// Every step by which the archive store changes the disk (a write, a sync,
// a rename, a removal, a truncation) passes one gate here. Normally the gate
// is open; a test closes it at a chosen step to prove that a failure, or a
// crash, at that very step leaves every archive whole.
#pragma once

#include <functional>

namespace vx {

enum class TDiskStep { Write, Sync, Rename, Remove, Truncate };

// Answers whether the step may go ahead. A step that may not fails as the
// disk would fail it (a write then moves only part of its bytes).
using TDiskGate = std::function<bool(TDiskStep step)>;

// Installs a gate for the whole process; an empty function opens it again.
// Not for use while another thread changes files.
void SetDiskGate(TDiskGate gate);
bool DiskStepAllowed(TDiskStep step);

}  // namespace vx
