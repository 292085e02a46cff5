// qrex: the archive manager's command-line tool, for scripts and build
// pipelines. Exit status 0 on success, 1 on a failure, 2 on a usage error.
#include "cli/Commands.hpp"

#include <clocale>
#include <cstdio>
#include <cstring>
#include <iostream>

namespace vx {

namespace {

const char* const PasswordHelp =
    "Passwords (for encrypted records):\n"
    "  --password-file FILE  the first line of FILE\n"
    "  --ask-password        ask on the terminal, without echo\n"
    "  QREX_PASSWORD         the environment variable, when neither option is given\n"
    "  --base64              the password text is Base64 (at most 56 key bytes)\n";

const char* const LockWaitHelp =
    "Every command:\n"
    "  --lock-wait SECONDS   wait this long for another program's change of the\n"
    "                        archive to end (default 2), then fail\n";

// Takes --lock-wait out of the words, wherever it stands before "--", and
// sets how long every opening of an archive waits for its lock.
std::vector<std::string> TakeLockWait(std::vector<std::string> words) {
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (words[i] == "--") break;
        std::string value;
        std::size_t used = 0;
        if (words[i] == "--lock-wait") {
            if (i + 1 >= words.size()) throw TUsageError("option --lock-wait needs a value");
            value = words[i + 1];
            used = 2;
        } else if (words[i].starts_with("--lock-wait=")) {
            value = words[i].substr(12);
            used = 1;
        } else {
            continue;
        }
        TFileStream::SetLockWait(ParseNumber(value, "--lock-wait", 0, 86400) * 1000);
        words.erase(words.begin() + static_cast<std::ptrdiff_t>(i), words.begin() + static_cast<std::ptrdiff_t>(i + used));
        --i;
    }
    return words;
}

} // namespace

const std::vector<TCommand>& AllCommands() {
    static const std::vector<TCommand> commands = {
        {"create", "ARCHIVE [--force]", "make a new, empty archive",
         "  --force, -f   replace an existing file\n", RunCreate},
        {"list", "ARCHIVE [--json]", "list the records",
         "  --json        one object per record: key, type, type_text, date, orig_size,\n"
         "                phys_size, secure, md5\n",
         RunList},
        {"add", "ARCHIVE FILE... [--jobs N] [--type T]", "add files as file records (key: the bare file name)",
         "Records of the same key are replaced; empty files are skipped. The archive is\n"
         "created when missing.\n  --jobs N, -j N   compress on N threads (default: one per processor)\n"
         "  --type T         store under the record type T: file (default), image, font or a\n"
         "                   number 0 to 65535; image and font payloads must read back as one\n",
         RunAdd},
        {"add-image", "ARCHIVE IMAGE [--key KEY] [--pattern WxH] [--texture WxH] [--pad N] [--format F] [--mask RRGGBB] [--tolerance T]",
         "add a BMP, TGA, PNG or JPEG image as a texture set",
         "  --key KEY         the record key (default: the file name with .image, in lower case)\n"
         "  --pattern WxH     one pattern (frame); default: square frames of a strip, else the image\n"
         "  --texture WxH     one texture page; default: the best fit up to 256x256\n"
         "  --pad N           pixels added right of and below every pattern (default: none)\n"
         "  --format F        COLOR_A8R8G8B8 (default), COLOR_A4R4G4B4, COLOR_A1R5G5B5,\n"
         "                    COLOR_A2R2G2B2, COLOR_R5G6B5, COLOR_R3G3B2 or COLOR_A8\n"
         "  --mask RRGGBB     alpha from this transparent colour instead of the image\n"
         "  --tolerance T     0 to 100 percent around the transparent colour (default 10)\n",
         RunAddImage},
        {"add-font", "ARCHIVE FONT --size PX [--first C] [--count N] [--key KEY] [--format F] [--texture WxH] [--pad N] [--outline N] [--shadow DX,DY[,RRGGBB]] [--no-antialias]",
         "add a bitmap font made from a font file or an installed font",
         "FONT is a font file (.ttf, .otf, .pfb) or a font name as fontconfig takes it,\n"
         "such as \"DejaVu Sans:Bold\". Codes are bytes, drawn as ISO 8859-1 characters.\n"
         "  --size PX         the size in pixels, 4 to 512\n"
         "  --first C         the first code (default 32)\n"
         "  --count N         how many codes (default 95: 32 to 126)\n"
         "  --key KEY         the record key (default: <family>-<style>-<size>.font, in lower case)\n"
         "  --format F        COLOR_A8R8G8B8 (default), COLOR_A4R4G4B4, COLOR_A1R5G5B5,\n"
         "                    COLOR_A2R2G2B2, COLOR_R5G6B5, COLOR_R3G3B2 or COLOR_A8\n"
         "  --texture WxH     one texture page; default: the best fit up to 256x256\n"
         "  --pad N           empty pixels right of and below every glyph cell (default 0)\n"
         "  --outline N       a black outline N pixels wide around every glyph\n"
         "  --shadow DX,DY[,RRGGBB]  a drop shadow DX right and DY down (default colour black)\n"
         "  --no-antialias    two-level glyphs instead of smooth edges\n",
         RunAddFont},
        {"atlas", "OUT.png IMAGE|FOLDER... [--max N] [--pot] [--square] [--pad N] [--extrude N] [--trim] [--rotate] [--heuristic NAME] [--json OUT.json] [--into ARCHIVE [--key NAME]]",
         "pack images into atlas pages with a JSON map, as AtlasJoin does",
         "Folders add every image below them, named by their path inside the folder.\n"
         "Several pages are written as OUT-0.png, OUT-1.png, ... when one does not hold them all.\n"
         "  --max N           largest page side, 16 to 8192 (default 2048)\n"
         "  --pot             page sides are powers of two\n"
         "  --square          pages are square\n"
         "  --pad N           empty pixels between sprites, 0 to 64 (default 0)\n"
         "  --extrude N       repeat every sprite's edge pixels N times around it, 0 to 32\n"
         "  --trim            cut away fully transparent borders (the map keeps the offsets)\n"
         "  --rotate          sprites may lie turned 90 degrees clockwise\n"
         "  --heuristic NAME  best-short-side (default), best-area, bottom-left or skyline\n"
         "  --json OUT.json   where the map goes (default: OUT.json beside OUT.png)\n"
         "  --into ARCHIVE    also store the pages as Image records and the map as the File\n"
         "                    record NAME.atlas.json (created when missing)\n"
         "  --key NAME        the record name (default: the name of OUT.png without .png)\n",
         RunAtlas},
        {"extract", "ARCHIVE [KEY...] [-C DIR]", "write file records and images (as PNG) to disk",
         "All records when no key is given, into the archive's folder unless -C DIR.\n"
         "Image records stored as COLOR_A8R8G8B8 become PNG files of their texture pages.\n", RunExtract},
        {"preview", "ARCHIVE KEY OUT.png [--page N] [--grid] [--size WxH]", "draw an image or font record into a PNG",
         "  --page N      the texture page, from 1 (default 1)\n"
         "  --grid        frame every pattern cell\n"
         "  --size WxH    the view (default: the page with its frame, or 480x320 for a font)\n",
         RunPreview},
        {"cat", "ARCHIVE KEY", "write a record's bytes to standard output", "", RunCat},
        {"remove", "ARCHIVE KEY...", "remove records", "", RunRemove},
        {"rename", "ARCHIVE OLD NEW", "change a record's key", "", RunRename},
        {"swap", "ARCHIVE I J", "exchange the places of records I and J (numbered from 0)", "", RunSwap},
        {"sort", "ARCHIVE", "order the records by type (images, files, fonts)", "", RunSort},
        {"verify", "ARCHIVE", "read every record back and check it", "", RunVerify},
        {"info", "ARCHIVE [KEY]", "describe the archive, or one record as the record preview does", "", RunInfo},
    };
    return commands;
}

namespace {

bool TakesPassword(const TCommand& c) {
    return c.Run == RunAdd || c.Run == RunExtract || c.Run == RunCat || c.Run == RunVerify || c.Run == RunAddImage || c.Run == RunAddFont ||
           c.Run == RunPreview || c.Run == RunInfo || c.Run == RunAtlas;
}

void PrintHelp() {
    std::printf("Usage: qrex COMMAND ARGS...\n\nManages .qrex resource archives.\n\nCommands:\n");
    for (const auto& c : AllCommands()) std::printf("  %-10s %s\n", c.Name, c.Summary);
    std::printf("\n%s\n%s\n'qrex COMMAND --help' describes one command.\n", PasswordHelp, LockWaitHelp);
}

void PrintCommandHelp(const TCommand& c) {
    std::printf("Usage: qrex %s %s\n\n%s.\n", c.Name, c.Synopsis, c.Summary);
    if (*c.Details) std::printf("\n%s", c.Details);
    if (TakesPassword(c)) std::printf("\n%s", PasswordHelp);
    std::printf("\n%s", LockWaitHelp);
}

} // namespace

}  // namespace vx

using namespace vx;

int main(int argc, char** argv) {
    std::setlocale(LC_ALL, "");
    std::ios::sync_with_stdio(false);
    const std::vector<std::string> words(argv + 1, argv + argc);
    if (words.empty()) {
        PrintHelp();
        return ExitUsage;
    }
    if (words[0] == "--help" || words[0] == "-h" || words[0] == "help") {
        PrintHelp();
        return ExitOk;
    }
    for (const auto& c : AllCommands()) {
        if (words[0] != c.Name) continue;
        const std::vector<std::string> given(words.begin() + 1, words.end());
        for (const auto& w : given) {
            if (w == "--") break;
            if (w == "--help" || w == "-h") {
                PrintCommandHelp(c);
                return ExitOk;
            }
        }
        try {
            return c.Run(TakeLockWait(given));
        } catch (const TUsageError& e) {
            std::fprintf(stderr, "qrex %s: %s\nUsage: qrex %s %s\n", c.Name, e.what(), c.Name, c.Synopsis);
            return ExitUsage;
        } catch (const std::exception& e) {
            std::fprintf(stderr, "qrex: %s\n", e.what());
            return ExitFailure;
        }
    }
    std::fprintf(stderr, "qrex: unknown command '%s' (see qrex --help)\n", words[0].c_str());
    return ExitUsage;
}
