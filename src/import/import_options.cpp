// The options of vantrel-import, one row each, and their handling.
#include "import/import_options.h"

#include "console/command_line.h"

#include <cstdint>
#include <iterator>

namespace {

constexpr const char* usage[] = {
    "vantrel-import [-o LIBRARY] [--append] [--keep-blank] [--fit MODE]",
    "  [--dither MODE] [--threshold N] [--invert] [--name NAME] FILE...",
};
constexpr const char* about[] = {
    "Makes a printshop graphics library (LIBRARY.DAT and LIBRARY.NAM) from art.",
};
constexpr const char* inputs[] = {
    "Each FILE is taken as what its content is:",
    "  a MiniPix file (576 bytes ending in FF FF FF FF): its graphic, named after",
    "                 the file",
    "  a graphic      (any file of 572 bytes): its graphic, named after the file",
    "  a page image   (any file of 8192 bytes, such as SET.A): the graphics on its",
    "                 grid, named from the MiniPix files beside it, else SET.A.3 ...",
    "  a directory    that vantrel made: every page SET.A, SET.B, ... in set order;",
    "                 a graphic no MiniPix file there holds is left unnamed",
    "  a disk image   that vantrel-disk made (.po .hdv .2mg .do .dsk, in ProDOS or",
    "                 DOS sector order, or .woz .nib of such a 5.25-inch disk):",
    "                 every library on it; a DOS 3.3 disk or",
    "                 another maker's: its pages of 8184-8192 bytes at $2000 or",
    "                 $4000, and its clip art (572 or 576 bytes, BIN at $4800-$7800",
    "                 or $F8/$C313) no page holds, named after the files",
    "  IMAGE:/VOLUME/LIBRARY  one library or directory of a disk image, the path",
    "                 as vantrel-png IMAGE shows it (IMAGE:/254 for a DOS 3.3 disk)",
    "  text art       (lines  name \"TEXT\"  and 52 rows of 88 '#' and '.')",
    "  a picture      (PNG, GIF, JPEG, BMP, PNM): one graphic, named after the file",
    "A file named NAME#TTAAAA (its type TT and aux type AAAA in hex, as Apple II",
    "files are copied off a disk) is named NAME; typed BIN at $2000 or $4000, one",
    "of 8184 to 8192 bytes is a page image.",
};
enum option {
    output_option,
    append_option,
    keep_blank_option,
    fit_option,
    dither_option,
    threshold_option,
    invert_option,
    name_option,
    option_count,
};
constexpr option_row options_table[] = {
    {"-o", "LIBRARY", "write LIBRARY.DAT and LIBRARY.NAM (default: the first FILE's base name)"},
    {"--append", nullptr, "add to the graphics of an existing library"},
    {"--keep-blank", nullptr, "keep the all-paper places of pages too"},
    {"--fit", "MODE",
     "contain (default), cover, stretch or none (88 x 52 or a whole multiple of it, pixel for pixel)"},
    {"--dither", "MODE", "none (default), floyd-steinberg or atkinson"},
    {"--threshold", "N", "with --dither none: ink below level N, 0 to 255 (default 128)"},
    {"--invert", nullptr, "swap ink and paper in pictures"},
    {"--name", "NAME", "the name of the graphic of a single FILE"},
};
constexpr const char* exit_status[] = {
    "Exit status: 0 when every FILE was imported, 1 when any failed (the others are",
    "still imported), 2 for a usage error. An input file is never replaced. Files",
    "said to be in place with their write-back unconfirmed are under their names,",
    "but cannot be told to be on the disk.",
};
static_assert(std::size(options_table) == option_count, "a row for each option");
constexpr program_frame frame{usage, about, inputs, options_table, exit_status};

// The words of --fit and --dither, in the order of their modes.
constexpr const char* fit_words[] = {"contain", "cover", "stretch", "none"};
constexpr fit_mode fit_modes[] = {fit_mode::contain, fit_mode::cover, fit_mode::stretch, fit_mode::none};
constexpr const char* dither_words[] = {"none", "floyd-steinberg", "atkinson"};
constexpr dither_mode dither_modes[] = {dither_mode::none, dither_mode::floyd_steinberg, dither_mode::atkinson};

} // namespace

console_command read_import_options(int argc, char** argv, import_options& options, console& out)
{
    auto take = [&options](option_use& use) -> const char* {
        int word = -1;
        std::uint64_t threshold = 0;
        switch (use.row) {
        case output_option:
            options.output = use.value;
            return nullptr;
        case append_option:
            options.append = true;
            return nullptr;
        case keep_blank_option:
            options.keep_blank = true;
            return nullptr;
        case fit_option:
            if ((word = read_word(use.value, fit_words)) < 0)
                return "not a --fit mode: contain, cover, stretch or none";
            options.picture.fit = fit_modes[word];
            return nullptr;
        case dither_option:
            if ((word = read_word(use.value, dither_words)) < 0)
                return "not a --dither mode: none, floyd-steinberg or atkinson";
            options.picture.dither = dither_modes[word];
            return nullptr;
        case threshold_option:
            if (!read_whole_number(use.value, 0, 255, threshold))
                return "not a --threshold: a whole number from 0 to 255";
            options.picture.threshold = static_cast<int>(threshold);
            return nullptr;
        case invert_option:
            options.picture.invert = true;
            return nullptr;
        case name_option:
            options.name = use.value;
            return nullptr;
        }
        return nullptr;
    };
    command_operands operands;
    const console_command command = read_command_line(frame, argc, argv, take, operands, out);
    if (command != console_command::run)
        return command;
    if (operands.count == 0)
        return refuse_command_line(frame, nullptr, "no FILE to import", out);
    if (options.name != nullptr && operands.count > 1)
        return refuse_command_line(frame, "--name", "names the graphic of one FILE, but several FILEs are given",
                                   out);
    options.files = operands.first;
    options.file_count = operands.count;
    return console_command::run;
}

int answer_import_options(console_command command, console& out)
{
    return answer_command_line(frame, command, out);
}

void say_import_usage_error(console& out, const char* name, const char* reason)
{
    refuse_command_line(frame, name, reason, out);
}
