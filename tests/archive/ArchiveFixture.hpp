// An archive in a scratch folder, and ways to look at its bytes.
#pragma once

#include "archive/VornexaDb.hpp"
#include "support/TempDir.hpp"

#include <gtest/gtest.h>

#include <cstring>

namespace vx {

// Gives each test a fresh archive file, a.qrex, in its own temp directory, already opened by
// SetUp.
class ArchiveTest : public ::testing::Test {
protected:
    void SetUp() override {
        TFileStream::SetLockWait(0);
        Archive.SetFileName(Path);
        ASSERT_TRUE(Archive.Open());
    }
    // Writes a string as a record of type 2 unless a type is given; returns the write's result.
    bool Put(const std::string& key, const std::string& data, std::uint16_t type = 2) {
        return Archive.WriteRecord(key, data.data(), static_cast<std::int32_t>(data.size()), type);
    }
    std::string Get(const std::string& key) {
        TBlock block;
        // The "<unreadable>" marker lets a test compare a failed read with expected text in one
        // EXPECT_EQ.
        if (!Archive.ReadRecord(key, block)) return "<unreadable>";
        return std::string(block.begin(), block.end());
    }
    std::vector<std::string> Keys() const {
        std::vector<std::string> keys;
        for (int i = 0; i < Archive.RecordCount(); ++i) keys.push_back(Archive.RecordKey(i));
        return keys;
    }
    std::vector<std::uint8_t> File() const { return ReadBytes(Path); }
    // Reads four bytes at `at` from the file as it is now, in host byte order; at + 4 must not
    // exceed the file length.
    std::int32_t IntAt(std::size_t at) const {
        const auto bytes = File();
        std::int32_t v;
        std::memcpy(&v, bytes.data() + at, 4);
        return v;
    }

    TempDir Dir;
    // Declared after Dir, so the directory exists before its path is built.
    std::string Path = Dir / "a.qrex";
    TQrex Archive;
};

}  // namespace vx
