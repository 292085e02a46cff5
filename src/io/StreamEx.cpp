/*
 * Reads and writes scalars as their raw in-memory bytes through the stream's throwing ReadBuffer
 * and WriteBuffer, so the byte order is the host's, which the assertion pins to little-endian. A
 * string is an int32 length followed by that many bytes, with no terminator.
 */
#include "io/StreamEx.hpp"

#include <bit>
#include <cstring>

namespace vx {

static_assert(std::endian::native == std::endian::little, "the archive encodings assume a little-endian host");

namespace {
template <typename T> T ReadScalar(TStream& stream) {
    // The value is initialised, but a short read throws in ReadBuffer rather than return it.
    T value{};
    stream.ReadBuffer(&value, sizeof value);
    return value;
}
template <typename T> void WriteScalar(TStream& stream, T value) { stream.WriteBuffer(&value, sizeof value); }
} // namespace

std::uint8_t StreamReadByte(TStream& stream) { return ReadScalar<std::uint8_t>(stream); }
std::uint16_t StreamReadWord(TStream& stream) { return ReadScalar<std::uint16_t>(stream); }
std::int32_t StreamReadInt(TStream& stream) { return ReadScalar<std::int32_t>(stream); }
double StreamReadDouble(TStream& stream) { return ReadScalar<double>(stream); }

std::string StreamReadString(TStream& stream) {
    const std::int32_t n = StreamReadInt(stream);
    if (n <= 0) return {};
    // A length the stream cannot back fails before the string is sized from it.
    const std::int64_t left = stream.Size() - stream.Position();
    if (n > left) throw EStreamError("String runs past the end of the stream");
    std::string value(static_cast<std::size_t>(n), '\0');
    stream.ReadBuffer(value.data(), n);
    return value;
}

void StreamWriteByte(TStream& stream, std::uint8_t value) { WriteScalar(stream, value); }
void StreamWriteWord(TStream& stream, std::uint16_t value) { WriteScalar(stream, value); }
void StreamWriteInt(TStream& stream, std::int32_t value) { WriteScalar(stream, value); }
void StreamWriteDouble(TStream& stream, double value) { WriteScalar(stream, value); }

void StreamWriteString(TStream& stream, const std::string& value) {
    // Mirrors the reader: the int32 length, then the raw bytes, so an empty string is written as a
    // zero prefix alone.
    StreamWriteInt(stream, static_cast<std::int32_t>(value.size()));
    stream.WriteBuffer(value.data(), static_cast<std::int64_t>(value.size()));
}

}  // namespace vx
