// A font record's payload for tests: `count` glyphs from `first`, each
// advancing `advance` pixels, in white 8x8 cells, sixteen cells a row.
#pragma once

#include <cstdint>
#include <vector>

std::vector<std::uint8_t> FontPayload(std::int32_t first, std::int32_t count, std::int32_t advance);
