// Every qrex command: its name, its help texts and the functions that
// check and run its words.
#include "cli/Commands.hpp"

namespace vx {

// The table is a function-local static. It is built once, on the first call, and C++ makes that
// initialisation safe even if several threads call it. It lives until the program exits, which is
// why FindCommand and TCommandLine can keep plain pointers to its entries.
const std::vector<TCommand>& AllCommands() {
    // Each brace list fills TCommand in field order: Name, Synopsis, Summary, Details, Run, Check.
    // Adjacent string literals join into one Details text, and each of its lines ends in "\n".
    // Commands without options have an empty Details string rather than null. FindCommand takes
    // the first match, so every Name must be unique. A new command needs an entry here and a Run
    // and Check pair declared in Commands.hpp.
    static const std::vector<TCommand> commands = {
        {"create", "ARCHIVE [--force]", "make a new, empty archive",
         "  --force, -f   replace an existing file\n", RunCreate, CheckCreate},
        {"list", "ARCHIVE [--json]", "list the records",
         "  --json        one object per record: key, type, type_text, date (ISO 8601 with\n"
         "                the UTC offset), orig_size, phys_size, secure, md5; key_base64\n"
         "                beside key when the key is not valid UTF-8\n",
         RunList, CheckList},
        {"add", "ARCHIVE INPUT... [-r] [--keys name|relative] [--key KEY] [--include GLOB] [--exclude GLOB] [-j N] [--type T]",
         "add files, folder trees or standard input as file records",
         "Records of the same key are replaced; empty files are skipped. The archive is\n"
         "created when missing. Every input is checked first: a missing input, a folder\n"
         "without -r, a file of 2 GiB or more, or two inputs with one key (keys ignore\n"
         "the case of A to Z) stop the command before anything is added.\n"
         "  -r, --recursive      pack the files below named folders (links to folders\n"
         "                       are not followed)\n"
         "  --keys name          key: the bare file name (the default for named files)\n"
         "  --keys relative      key: the path below the named folder, with / (the default\n"
         "                       under -r); for a named file, the path as given\n"
         "  --key KEY            the key of the one input\n"
         "  -                    read one record from standard input (needs --key)\n"
         "  --include GLOB       add only files that match (may be repeated)\n"
         "  --exclude GLOB       leave out files and folders that match (may be repeated)\n"
         "                       A GLOB with / matches the whole key, one without the last part.\n"
         "  --jobs N, -j N       compress on N threads (default: one per processor)\n"
         "  --type T             store under the record type T: file (default), image, font or\n"
         "                       a number 0 to 65535; image and font payloads must read back as one\n"
         "SOURCE_DATE_EPOCH, when set, dates every record written (seconds since 1970, UTC).\n",
         RunAdd, CheckAdd},
        {"sync", "ARCHIVE DIR [--delete] [--include GLOB] [--exclude GLOB] [-j N]",
         "make the archive hold the files below DIR (keys: paths below DIR)",
         "Adds new files and replaces records whose size or MD5 differ; unchanged records\n"
         "stay as they are, so a second run changes nothing. The archive is created when\n"
         "missing.\n"
         "  --delete         also remove records that no file below DIR stands for\n"
         "  --include GLOB, --exclude GLOB, --jobs N: as for add\n",
         RunSync, CheckSync},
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
         RunAddImage, CheckAddImage},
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
         RunAddFont, CheckAddFont},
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
         RunAtlas, CheckAtlas},
        {"extract", "ARCHIVE [KEY...] [--key-base64 B64] [-C DIR [--mkdir]]", "write file records and images (as PNG) to disk",
         "All records when no key is given, into the archive's folder unless -C DIR.\n"
         "Keys with / are written into subfolders. Image records become PNG files of\n"
         "their texture pages, whatever pixel format they are stored in; font records\n"
         "are skipped.\n"
         "  -C DIR, --directory DIR  the folder to write into; it must exist\n"
         "  --mkdir                  make the -C folder (and its parents) when missing\n"
         "  --key-base64 B64         a key given as Base64 (for keys that are not UTF-8)\n",
         RunExtract, CheckExtract},
        {"preview", "ARCHIVE KEY OUT.png [--page N] [--grid] [--size WxH]", "draw an image or font record into a PNG",
         "  --page N      the texture page, from 1 (default 1)\n"
         "  --grid        frame every pattern cell\n"
         "  --size WxH    the view (default: the page with its frame, or 480x320 for a font)\n",
         RunPreview, CheckPreview},
        {"cat", "ARCHIVE KEY | --key-base64 B64", "write a record's bytes to standard output",
         "  --key-base64 B64   the key as Base64 (as list --json gives it in key_base64)\n", RunCat, CheckCat},
        {"remove", "ARCHIVE KEY... [--key-base64 B64]", "remove records",
         "  --key-base64 B64   a key given as Base64 (may be repeated)\n", RunRemove, CheckRemove},
        {"rename", "ARCHIVE OLD NEW", "change a record's key", "", RunRename, CheckRename},
        {"swap", "ARCHIVE I J", "exchange the places of records I and J (numbered from 0)", "", RunSwap, CheckSwap},
        {"sort", "ARCHIVE", "order the records by type (images, files, fonts)", "", RunSort, CheckSort},
        {"verify", "ARCHIVE", "read every record back and check it", "", RunVerify, CheckVerify},
        {"info", "ARCHIVE [KEY]", "describe the archive, or one record as the record preview does", "", RunInfo, CheckInfo},
    };
    // Every call returns the same vector, and its entry order is the order in which FindCommand
    // searches.
    return commands;
}

}  // namespace vx
