// Fixed encodings of single values at a stream's current position: the
// scalar and string encodings of the archive file. A stream that moves fewer
// bytes than asked raises EStreamError.
#pragma once

#include "io/Streams.hpp"

#include <cstdint>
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
// whole block at once. Little-endian throughout.
void PutWord(std::uint8_t* at, std::uint16_t value);
void PutInt(std::uint8_t* at, std::int32_t value);
void PutDouble(std::uint8_t* at, double value);
std::uint16_t GetWord(const std::uint8_t* at);
std::int32_t GetInt(const std::uint8_t* at);
std::uint32_t GetUInt(const std::uint8_t* at);
double GetDouble(const std::uint8_t* at);

}  // namespace vx
