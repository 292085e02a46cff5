// Fixed encodings of single values at a stream's current position: the
// scalar and string encodings of the archive file. A stream that moves fewer
// bytes than asked raises EStreamError.
#pragma once

#include "io/Streams.hpp"

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>

namespace vx {

std::uint8_t StreamReadByte(TStream& stream);
std::uint16_t StreamReadWord(TStream& stream);
std::int32_t StreamReadInt(TStream& stream);
double StreamReadDouble(TStream& stream);
// A length prefix of 0 or below reads as the empty string.
std::string StreamReadString(TStream& stream);

void StreamWriteByte(TStream& stream, std::uint8_t value);
void StreamWriteWord(TStream& stream, std::uint16_t value);
void StreamWriteInt(TStream& stream, std::int32_t value);
void StreamWriteDouble(TStream& stream, double value);
void StreamWriteString(TStream& stream, const std::string& value);

// The same encodings on plain memory, for code that assembles or parses a
// whole block at once. Little-endian throughout, as the machine is. They are
// inline: a key table of a million entries is read and rewritten with them.
static_assert(std::endian::native == std::endian::little, "the archive's encodings are the machine's own");
template <typename T> T GetValue(const std::uint8_t* at) {
    T value;
    std::memcpy(&value, at, sizeof value);
    return value;
}
template <typename T> void PutValue(std::uint8_t* at, T value) { std::memcpy(at, &value, sizeof value); }
inline void PutWord(std::uint8_t* at, std::uint16_t value) { PutValue(at, value); }
inline void PutInt(std::uint8_t* at, std::int32_t value) { PutValue(at, value); }
inline void PutDouble(std::uint8_t* at, double value) { PutValue(at, value); }
inline std::uint16_t GetWord(const std::uint8_t* at) { return GetValue<std::uint16_t>(at); }
inline std::int32_t GetInt(const std::uint8_t* at) { return GetValue<std::int32_t>(at); }
inline std::uint32_t GetUInt(const std::uint8_t* at) { return GetValue<std::uint32_t>(at); }
inline double GetDouble(const std::uint8_t* at) { return GetValue<double>(at); }

}  // namespace vx
