/*
 * Keeps one process-wide gate and an atomic flag that says whether it is set, so an open gate
 * costs one relaxed load per step.
 */
#include "io/DiskSteps.hpp"

#include <atomic>
#include <cerrno>

namespace vx {

namespace {

std::atomic<bool> GGateSet{false};
TDiskGate& Gate() {
    static TDiskGate gate;
    return gate;
}

} // namespace

void SetDiskGate(TDiskGate gate) {
    GGateSet = false;
    Gate() = std::move(gate);
    GGateSet = static_cast<bool>(Gate());
}

bool DiskStepAllowed(TDiskStep step) {
    if (!GGateSet.load(std::memory_order_relaxed)) return true;
    if (Gate()(step)) return true;
    // A refused step sets errno as a failing disk would, so callers report an I/O error.
    errno = EIO;
    return false;
}

}  // namespace vx
