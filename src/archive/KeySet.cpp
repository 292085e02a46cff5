/*
 * Add folds each key once and numbers keys in the order they are first seen, marking each key's
 * length in FLengths. Find rejects a length that no key has before it looks at any byte, then
 * compares in place against at most eight keys or does one hash lookup.
 */
#include "archive/KeySet.hpp"

#include "archive/VornexaDb.hpp"
#include "io/AsciiFold.hpp"

namespace vx {

namespace {

// Up to this many keys are compared one by one; more are looked up by hash.
constexpr std::size_t FewKeys = 8;

} // namespace

std::size_t TKeySet::Add(const std::string& key) {
    std::string folded = FoldKey(key);
    // try_emplace inserts only a new folded key, so a duplicate keeps its first number: adding
    // "Abc" after "abc" returns 0.
    const auto [slot, fresh] = FNumbers.try_emplace(folded, FKeys.size());
    if (!fresh) return slot->second;
    if (folded.size() >= FLengths.size()) FLengths.resize(folded.size() + 1, false);
    FLengths[folded.size()] = true;
    FKeys.push_back(std::move(folded));
    return FKeys.size() - 1;
}

std::ptrdiff_t TKeySet::Find(const char* key, std::size_t size) {
    if (size >= FLengths.size() || !FLengths[size]) return -1;
    if (FKeys.size() <= FewKeys) {
        for (std::size_t n = 0; n < FKeys.size(); ++n) {
            const std::string& candidate = FKeys[n];
            if (candidate.size() != size) continue;
            std::size_t i = 0;
            while (i < size && AsciiLower(key[i]) == candidate[i]) ++i;
            if (i == size) return static_cast<std::ptrdiff_t>(n);
        }
        return -1;
    }
    // FFolded is reused from call to call to avoid an allocation, which is why Find changes the
    // set and is not const.
    FoldKeyInto(FFolded, key, size);
    const auto found = FNumbers.find(FFolded);
    return found == FNumbers.end() ? -1 : static_cast<std::ptrdiff_t>(found->second);
}

}  // namespace vx
