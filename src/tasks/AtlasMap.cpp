// The atlas map in the JSON "frames" layout that sprite engines read.
#include "tasks/Atlas.hpp"

#include "tasks/Extras.hpp"

#include <cstdio>

namespace vx {

namespace {

// A JSON string; control characters, quotes and backslashes are escaped.
// JSON text is UTF-8: a name that is not (a file name in a single-byte
// code page) is read as ISO 8859-1, as qrex shows such keys, instead of
// making the whole map unreadable.
std::string Quoted(const std::string& text) {
    std::string out = "\"";
    for (const char c : KeyToUtf8(text)) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\t') {
            out += "\\t";
        } else if (u < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", u);
            out += escape;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

std::string N(std::int32_t v) { return std::to_string(v); }

std::string Rect(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h) {
    return std::string("{\"x\":") + N(x) + ",\"y\":" + N(y) + ",\"w\":" + N(w) + ",\"h\":" + N(h) + "}";
}

std::string Size(std::int32_t w, std::int32_t h) { return std::string("{\"w\":") + N(w) + ",\"h\":" + N(h) + "}"; }

const char* Bool(bool value) { return value ? "true" : "false"; }

} // namespace

std::string AtlasMapJson(const TAtlas& atlas, const std::vector<std::string>& pageImages) {
    const bool severalPages = atlas.Pages.size() > 1;
    std::string json = "{\"frames\": {\n";
    for (std::size_t i = 0; i < atlas.Frames.size(); ++i) {
        const TAtlasFrame& f = atlas.Frames[i];
        // "frame" is the sprite's own size even when it lies turned.
        json += '\t';
        json += Quoted(f.Name);
        json += ":\n\t{\n";
        json += "\t\t\"frame\": ";
        json += Rect(f.Position.X, f.Position.Y, f.KeptWidth(), f.KeptHeight()) + ",\n";
        json += std::string("\t\t\"rotated\": ") + Bool(f.Rotated) + ",\n";
        json += std::string("\t\t\"trimmed\": ") + Bool(f.Trimmed) + ",\n";
        json += "\t\t\"spriteSourceSize\": ";
        json += Rect(f.Kept.Left, f.Kept.Top, f.KeptWidth(), f.KeptHeight()) + ",\n";
        json += "\t\t\"sourceSize\": ";
        json += Size(f.SourceSize.X, f.SourceSize.Y);
        if (severalPages) {
            json += ",\n\t\t\"page\": ";
            json += N(f.Page);
        }
        json += i + 1 < atlas.Frames.size() ? "\n\t},\n" : "\n\t}\n";
    }
    json += "},\n\"meta\": {\n";
    json += "\t\"app\": \"AtlasJoin\",\n";
    json += "\t\"version\": \"1.0\",\n";
    const std::string first = pageImages.empty() ? std::string() : pageImages.front();
    const TPoint2 size = atlas.Pages.empty() ? TPoint2{} : TPoint2{atlas.Pages[0].Width(), atlas.Pages[0].Height()};
    json += "\t\"image\": ";
    json += Quoted(first) + ",\n";
    json += "\t\"format\": \"RGBA8888\",\n";
    json += "\t\"size\": ";
    json += Size(size.X, size.Y) + ",\n";
    if (severalPages) {
        json += "\t\"pages\": [\n";
        for (std::size_t p = 0; p < atlas.Pages.size(); ++p) {
            const std::string image = p < pageImages.size() ? pageImages[p] : std::string();
            json += "\t\t{\"image\": ";
            json += Quoted(image) + ", \"size\": " + Size(atlas.Pages[p].Width(), atlas.Pages[p].Height()) + "}";
            json += p + 1 < atlas.Pages.size() ? ",\n" : "\n";
        }
        json += "\t],\n";
    }
    json += "\t\"scale\": \"1\"\n}\n}\n";
    return json;
}

} // namespace vx
