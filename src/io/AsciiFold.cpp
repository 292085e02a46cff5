/*
 * Folds each character of a copy of the string with the one-character fold.
 */
#include "io/AsciiFold.hpp"

namespace vx {

std::string AsciiLower(std::string text) {
    for (char& c : text) c = AsciiLower(c);
    return text;
}

}  // namespace vx
