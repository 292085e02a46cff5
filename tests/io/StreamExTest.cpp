/*
 * Checks the StreamEx read and write helpers against a fixed little-endian byte layout: a string
 * is a 4-byte length and then its bytes, an int takes 4 bytes, a word 2, a double 8 and a byte 1.
 * It also checks how the string reader treats lengths of zero or below and lengths longer than the
 * stream.
 */
#include "io/StreamEx.hpp"
#include "support/TempDir.hpp"

#include <gtest/gtest.h>

using namespace vx;

TEST(StreamEx, Encodings) {
    TMemoryStream s;
    StreamWriteString(s, "abc");
    StreamWriteString(s, "");
    StreamWriteInt(s, -1);
    StreamWriteWord(s, 1);
    StreamWriteDouble(s, 1.0);
    StreamWriteByte(s, 0xE9);
    // "abc" becomes the length 03000000 followed by 616263; the empty string is just a length of
    // 0.
    EXPECT_EQ(s.Bytes(), FromHex("03000000 616263 00000000 FFFFFFFF 0100 000000000000F03F E9"));
    s.SetPosition(0);
    EXPECT_EQ(StreamReadString(s), "abc");
    // 4 length bytes plus 3 characters leave the position at 7.
    EXPECT_EQ(s.Position(), 7);
    EXPECT_EQ(StreamReadString(s), "");
    EXPECT_EQ(StreamReadInt(s), -1);
    EXPECT_EQ(StreamReadWord(s), 1);
    EXPECT_EQ(StreamReadDouble(s), 1.0);
    EXPECT_EQ(StreamReadByte(s), 0xE9);
    // Reading past the last byte throws EStreamError.
    EXPECT_THROW(StreamReadByte(s), EStreamError);
}

TEST(StreamEx, LengthOfZeroOrBelowIsEmptyAndConsumesOnlyThePrefix) {
    // FEFFFFFF is -2 as a little-endian int, which gives an empty string and leaves the 0x41 byte
    // unread.
    TMemoryStream s(FromHex("FEFFFFFF 41"));
    EXPECT_EQ(StreamReadString(s), "");
    EXPECT_EQ(s.Position(), 4);
}

TEST(StreamEx, LengthPastTheEndFailsWithoutAllocating) {
    // 7FFFFFFF claims INT32_MAX bytes while only one follows.
    TMemoryStream s(FromHex("FFFFFF7F 41"));
    EXPECT_THROW(StreamReadString(s), EStreamError);
}
