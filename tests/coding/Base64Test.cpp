#include "coding/VornexaBase64.hpp"
#include "support/TempDir.hpp"

#include <gtest/gtest.h>

using namespace vx;

namespace {
std::vector<std::uint8_t> Decode(const std::string& text) {
    std::vector<std::uint8_t> out(text.size());
    out.resize(static_cast<std::size_t>(Base64Decode(text.data(), out.data(), static_cast<int>(text.size()))));
    return out;
}
} // namespace

TEST(Base64, Encoding) {
    EXPECT_EQ(Base64EncodeString(nullptr, 0), "");
    EXPECT_EQ(Base64EncodeString(Bytes("abc").data(), 3), "YWJj");
    EXPECT_EQ(Base64EncodeString(Bytes("ab").data(), 2), "YWI=");
    EXPECT_EQ(Base64EncodeString(Bytes("a").data(), 1), "YQ==");
    const auto sixteen = PseudoRandom(16, 1);
    const std::string text = Base64EncodeString(sixteen.data(), 16);
    EXPECT_EQ(text.size(), 24u);
    EXPECT_EQ(text.substr(22), "==");
    EXPECT_EQ(Decode(text), sixteen);
}

TEST(Base64, LenientDecoding) {
    const std::pair<std::string, std::vector<std::uint8_t>> cases[] = {
        {"YWJj", Bytes("abc")},
        {"QQ==", {0x41}},
        {"QQ==QUI=", {0x41, 0x41, 0x42}}, // padding does not stop the decoding
        {"YWJ", {}},                      // no whole group
        {"YWJjY", Bytes("abc")},          // a partial group is ignored
        {"!!!!", {0x00, 0x00, 0x00}},     // unknown characters in the first group count as 0
        {"YWJj!!!!", {'a', 'b', 'c', 'a', 'b', 'c'}}, // later ones keep the previous group's values
    };
    for (const auto& [text, bytes] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(Decode(text), bytes);
    }
    EXPECT_NE(Decode("YW Jj"), Bytes("abc")); // a blank takes a position
}
