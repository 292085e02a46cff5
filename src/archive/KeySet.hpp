// Keys as the archive compares them (A to Z folded, nothing else), for
// finding which of them each entry of a key table names: an entry whose
// length none of them has is passed over at once, and a few keys are
// compared in place, without folding a copy of every entry.
#pragma once

#include <cstddef>
#include <string>
#include <unordered_map>
#include <vector>

namespace vx {

class TKeySet {
public:
    // The key's number in the set; a key equal to one added before gets its number.
    std::size_t Add(const std::string& key);
    std::size_t Size() const { return FKeys.size(); }
    // The number of the key that the `size` bytes at `key` equal, or -1.
    std::ptrdiff_t Find(const char* key, std::size_t size);

private:
    std::vector<std::string> FKeys; // folded, by number
    std::unordered_map<std::string, std::size_t> FNumbers;
    std::vector<bool> FLengths;     // whether some key has the length
    std::string FFolded;
};

}  // namespace vx
