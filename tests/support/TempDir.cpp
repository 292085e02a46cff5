/*
 * Scratch-folder and byte helpers for tests. TempDir makes a fresh folder under the system
 * temporary directory and deletes it, with everything in it, when it goes out of scope. The free
 * functions read, write and build byte vectors from text, hex digits or a seeded generator.
 */
#include "support/TempDir.hpp"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vxtest.XXXXXX").string();
    // mkdtemp fills in the XXXXXX in place, so it needs the writable buffer of the string rather
    // than a copy.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    FPath = pattern;
}

TempDir::~TempDir() {
    std::error_code ignored;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(FPath, ignored);
}

std::vector<std::string> TempDir::Names() const {
    std::vector<std::string> names;
    // Only the folder's direct entries are listed, by file name alone.
    for (const auto& entry : std::filesystem::directory_iterator(FPath)) names.push_back(entry.path().filename());
    // directory_iterator order is unspecified, so sorting makes the list comparable between runs.
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened yields no bytes rather than an error.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    // trunc discards whatever the file held before, so a shorter write leaves no old tail.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void WriteText(const std::string& path, const std::string& text) { WriteBytes(path, Bytes(text)); }

std::vector<std::uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

std::vector<std::uint8_t> FromHex(const std::string& hex) {
    std::vector<std::uint8_t> out;
    std::string digits;
    // Anything that is not a hex digit is dropped first, so "0a 1B" and "0a1b" both give {0x0A,
    // 0x1B}.
    for (const char c : hex)
        if (std::isxdigit(static_cast<unsigned char>(c))) digits += c;
    // Digits are taken in pairs; an odd last digit has no partner and is dropped.
    for (std::size_t i = 0; i + 1 < digits.size(); i += 2)
        out.push_back(static_cast<std::uint8_t>(std::stoi(digits.substr(i, 2), nullptr, 16)));
    return out;
}

std::vector<std::uint8_t> PseudoRandom(std::size_t size, std::uint32_t seed) {
    std::vector<std::uint8_t> out(size);
    // A xorshift state of zero stays zero forever, so seed 0 is replaced by 1.
    std::uint32_t x = seed ? seed : 1;
    for (auto& b : out) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        // Each byte is the low eight bits of the state after one xorshift step.
        b = static_cast<std::uint8_t>(x);
    }
    return out;
}
