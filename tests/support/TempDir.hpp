// Test helpers: a scratch folder removed afterwards, and whole-file bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Owns a unique, newly created folder for its lifetime; copying is deleted so that only one object
// ever removes it.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& Path() const { return FPath; }
    // Joins with a plain slash and no normalising, so the name may hold subfolders such as
    // "sub/a.txt".
    std::string operator/(const std::string& name) const { return FPath + "/" + name; }
    // Lists only the folder's direct entries.
    std::vector<std::string> Names() const; // sorted

private:
    std::string FPath;
};

// A path that cannot be opened reads as an empty vector.
std::vector<std::uint8_t> ReadBytes(const std::string& path);
void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes);
void WriteText(const std::string& path, const std::string& text);
std::vector<std::uint8_t> Bytes(const std::string& text);
std::vector<std::uint8_t> FromHex(const std::string& hex); // blanks ignored
// The same size and seed always give the same bytes; seed 0 behaves as seed 1.
std::vector<std::uint8_t> PseudoRandom(std::size_t size, std::uint32_t seed);
