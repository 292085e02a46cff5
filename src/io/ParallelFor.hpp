// Work spread over threads: items handed out in index order to up to
// `threads` threads, the caller's own among them, all joined on return.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <thread>
#include <vector>

namespace vx {

// Runs body(local, i) for every i below count; each thread has its own
// default-made `TLocal` (reused buffers, say) for all the items it takes.
// A body that returns false stops the handing out of further items.
template <typename TLocal, typename TBody> void ParallelFor(std::size_t count, unsigned threads, TBody body) {
    std::atomic<std::size_t> next{0};
    std::atomic<bool> stop{false};
    const auto work = [&] {
        TLocal local{};
        for (std::size_t i; !stop && (i = next.fetch_add(1)) < count;)
            if (!body(local, i)) stop = true;
    };
    threads = std::max(1u, static_cast<unsigned>(std::min<std::size_t>(threads, std::max<std::size_t>(count, 1))));
    std::vector<std::jthread> workers;
    workers.reserve(threads - 1);
    for (unsigned t = 1; t < threads; ++t) workers.emplace_back(work);
    work();
}

// The same with no per-thread state: body(i) for every i below count.
template <typename TBody> void ParallelFor(std::size_t count, unsigned threads, TBody body) {
    struct TNone {};
    ParallelFor<TNone>(count, threads, [&](TNone&, std::size_t i) { return body(i); });
}

}  // namespace vx
