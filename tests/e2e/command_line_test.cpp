// End-to-end runs of the four programs' command lines: help, version and
// usage errors, each program given the same kinds of mistake.
#include "e2e_support.h"

namespace e2e {
namespace {

const std::string vantrel_usage = "Usage: vantrel [LIBRARY]\n"
                                  "       vantrel --help | --version\n";
const std::string disk_usage = "Usage: vantrel-disk [-o IMAGE] [-s SIZE] [--gs] LIBRARY...\n"
                               "       vantrel-disk --dos33 [-o IMAGE] [--pages] LIBRARY...\n"
                               "       vantrel-disk --add-to DISK [--replace] [--pages] [--gs] LIBRARY...\n"
                               "       vantrel-disk --help | --version\n";
const std::string png_usage = "Usage: vantrel-png [-o OUT.png] [--scale N] [--aspect SHAPE] [--colour] FILE...\n"
                              "       vantrel-png -o BOOK.pdf [--paper a4|letter] FILE...\n";
const std::string import_usage = "Usage: vantrel-import [-o LIBRARY] [--append] [--keep-blank] [--fit MODE]\n"
                                 "         [--dither MODE] [--threshold N] [--invert] [--name NAME] FILE...\n";

// Each help text begins with its program's usage lines, so the help and the usage printed after an
// error can never differ, and a change to a usage string changes both expected outputs.
const std::string vantrel_help =
    vantrel_usage +
    "Converts a printshop graphics library, LIBRARY.DAT with the names in LIBRARY.NAM\n"
    "when it is there, into the directory LIBRARY: Apple II hi-res page images SET.A,\n"
    "SET.B, ... of nine graphics each, and a MiniPix file for each graphic named.\n"
    "Without LIBRARY it prints its usage. At most 291 graphics are converted;\n"
    "vantrel-disk takes several libraries and keeps every graphic.\n"
    "\n"
    "  --help     print this help\n"
    "  --version  print the version\n"
    "\n"
    "Exit status: 0 when everything asked for was made, 1 when something failed, 2\n"
    "for a usage error. Files said to be in place with their write-back unconfirmed\n"
    "are under their names, but cannot be told to be on the disk.\n";

const std::string disk_help =
    disk_usage +
    "Puts printshop graphics libraries on ProDOS disk images: each library's page\n"
    "images and MiniPix files in a subdirectory of its own, typed BIN. With --dos33,\n"
    "on 140k DOS 3.3 disks instead: each MiniPix file a B file at $5800. What does\n"
    "not fit one image is spread over IMAGE-1, IMAGE-2, ...\n"
    "\n"
    "  -o IMAGE       the image to write: .po or .hdv (ProDOS order) or .2mg (2IMG);\n"
    "                 with --dos33 .dsk or .do; the first library's name and .po\n"
    "                 (.dsk with --dos33) when not given\n"
    "  -s SIZE        140k, 800k, 32m or a number of blocks from 7b to 65535b (1600b\n"
    "                 is 800k); when not given, the smallest of 140k, 800k and 32m\n"
    "                 that holds everything\n"
    "  --dos33        write 140k DOS 3.3 disks: each MiniPix file a B file of its\n"
    "                 576 bytes at $5800, in the one catalog\n"
    "  --pages        with --dos33 or --add-to: the page images too, on a DOS 3.3\n"
    "                 disk as B files of 8184 bytes at $2000 (a ProDOS disk always\n"
    "                 holds them)\n"
    "  --gs           type the MiniPix files on ProDOS disks $F8, aux type $C313,\n"
    "                 for the IIgs, not BIN $5800\n"
    "  --add-to DISK  put the libraries onto the ProDOS or DOS 3.3 disk image DISK\n"
    "                 (.po, .hdv, .2mg, .do, .dsk) as it is, beside what is on it\n"
    "  --replace      with --add-to: replace a subdirectory of the same name (on a\n"
    "                 DOS 3.3 disk, B files of the same names)\n"
    "  --help         print this help\n"
    "  --version      print the version\n"
    "\n"
    "Exit status: 0 when every image was written, 1 when something failed and\n"
    "nothing was written, or when the images are said to be in place with their\n"
    "write-back unconfirmed (under their names, not known to be on the disk), 2\n"
    "for a usage error.\n";

const std::string png_help =
    png_usage +
    "Draws printshop graphics libraries, Apple II page images and MiniPix files as\n"
    "PNG pictures, or prints them as a PDF booklet: each graphic two dots wide and\n"
    "three high a pixel, as the printing programs printed it, with its number, its\n"
    "place and its name as text.\n"
    "\n"
    "A FILE is drawn as what it is:\n"
    "  a page image   (exactly 8192 bytes, such as SET.A): the 280 x 192 screen\n"
    "  a MiniPix file (576 bytes ending in FF FF FF FF): its 88 x 52 graphic\n"
    "  a disk image   (.po .hdv .2mg .do .dsk, or .woz .nib of a 5.25-inch disk;\n"
    "                 ProDOS or DOS 3.3): a contact sheet of its page images and\n"
    "                 MiniPix files, directory by directory\n"
    "  a library      (ART or ART.DAT, with ART.NAM when present): a contact sheet\n"
    "                 of its graphics, each labelled with its number, its set and\n"
    "                 grid position (A1 is the first of SET.A) and its MiniPix name\n"
    "  a directory    that vantrel made (ART/, or ART with no ART.DAT): a picture\n"
    "                 of each of its page images and MiniPix files\n"
    "FILEs that are PNG pictures (an earlier run's) are passed over with a note.\n"
    "Paper is white and ink black, as the Apple II shows a graphic.\n"
    "\n"
    "  -o OUT          write the picture to OUT.png (one FILE only), or every FILE\n"
    "                  as one booklet to OUT.pdf; otherwise each picture goes beside\n"
    "                  its input as FILE.png, a library's as BASE.png\n"
    "  --scale N       enlarge by N whole pixels, 1 to 8 (default 2 for page images\n"
    "                  and MiniPix files of square pixels, 1 for the other shapes\n"
    "                  and for a contact sheet, whose graphics are at 2)\n"
    "  --aspect SHAPE  the shape of a pixel of a page image, a MiniPix file or a\n"
    "                  library's contact sheet: square (the default, which\n"
    "                  vantrel-import takes back as it was), printed (2 wide, 3\n"
    "                  high, as the printing programs printed it) or screen (6 wide,\n"
    "                  7 high, as an Apple II monitor shows it); a sheet's labels\n"
    "                  keep their size\n"
    "  --colour        draw page images as a colour monitor shows them, two dots a\n"
    "                  pixel column, each dot coloured by the bits around it and bit\n"
    "                  7's half-dot shift (violet, green, blue, orange, white)\n"
    "  --paper SIZE    the booklet's paper: a4 (the default) or letter\n"
    "  --help          print this help\n"
    "  --version       print the version\n"
    "\n"
    "Exit status: 0 when every picture was made, 1 when any input failed, 2 for a\n"
    "usage error. An input file is never replaced, nor any file but a PNG file (a\n"
    "PDF file for a booklet). Files said to be in place with their write-back\n"
    "unconfirmed are under their names, but cannot be told to be on the disk.\n";

const std::string import_help =
    import_usage +
    "Makes a printshop graphics library (LIBRARY.DAT and LIBRARY.NAM) from art.\n"
    "\n"
    "Each FILE is taken as what its content is:\n"
    "  a MiniPix file (576 bytes ending in FF FF FF FF): its graphic, named after\n"
    "                 the file\n"
    "  a graphic      (any file of 572 bytes): its graphic, named after the file\n"
    "  a page image   (any file of 8192 bytes, such as SET.A): the graphics on its\n"
    "                 grid, named from the MiniPix files beside it, else SET.A.3 ...\n"
    "  a directory    that vantrel made: every page SET.A, SET.B, ... in set order;\n"
    "                 a graphic no MiniPix file there holds is left unnamed\n"
    "  a disk image   that vantrel-disk made (.po .hdv .2mg .do .dsk, in ProDOS or\n"
    "                 DOS sector order, or .woz .nib of such a 5.25-inch disk):\n"
    "                 every library on it; a DOS 3.3 disk or\n"
    "                 another maker's: its pages of 8184-8192 bytes at $2000 or\n"
    "                 $4000, and its clip art (572 or 576 bytes, BIN at $4800-$7800\n"
    "                 or $F8/$C313) no page holds, named after the files\n"
    "  IMAGE:/VOLUME/LIBRARY  one library or directory of a disk image, the path\n"
    "                 as vantrel-png IMAGE shows it (IMAGE:/254 for a DOS 3.3 disk)\n"
    "  text art       (lines  name \"TEXT\"  and 52 rows of 88 '#' and '.')\n"
    "  a picture      (PNG, GIF, JPEG, BMP, PNM): one graphic, named after the file\n"
    "A file named NAME#TTAAAA (its type TT and aux type AAAA in hex, as Apple II\n"
    "files are copied off a disk) is named NAME; typed BIN at $2000 or $4000, one\n"
    "of 8184 to 8192 bytes is a page image.\n"
    "\n"
    "  -o LIBRARY     write LIBRARY.DAT and LIBRARY.NAM (default: the first FILE's\n"
    "                 base name)\n"
    "  --append       add to the graphics of an existing library\n"
    "  --keep-blank   keep the all-paper places of pages too\n"
    "  --fit MODE     contain (default), cover, stretch or none (88 x 52 or a whole\n"
    "                 multiple of it, pixel for pixel)\n"
    "  --dither MODE  none (default), floyd-steinberg or atkinson\n"
    "  --threshold N  with --dither none: ink below level N, 0 to 255 (default 128)\n"
    "  --invert       swap ink and paper in pictures\n"
    "  --name NAME    the name of the graphic of a single FILE\n"
    "  --help         print this help\n"
    "  --version      print the version\n"
    "\n"
    "Exit status: 0 when every FILE was imported, 1 when any failed (the others are\n"
    "still imported), 2 for a usage error. An input file is never replaced. Files\n"
    "said to be in place with their write-back unconfirmed are under their names,\n"
    "but cannot be told to be on the disk.\n";

// Binds each program's name to the exact usage and help texts the test expects on stdout for help
// and on stderr after a usage error.
struct program_texts {
    std::string name;
    std::string usage;
    std::string help;
};
// The per-program cases are built once for each entry, in this order, and the test looks a case's
// usage up here by its program name.
const program_texts programs[] = {
    {"vantrel", vantrel_usage, vantrel_help},
    {"vantrel-disk", disk_usage, disk_help},
    {"vantrel-png", png_usage, png_help},
    {"vantrel-import", import_usage, import_help},
};

// Joins count copies of piece; a count of zero or less gives an empty string.
std::string repeated(const std::string& piece, int count)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += piece;
    return text;
}

// 400 bytes: "--" and 199 two-byte letters.
const std::string long_option = "--" + repeated("\xc3\xa9", 199);
// A value of 400 bytes, non-ASCII, with a three-byte letter across byte 319.
const std::string long_value = repeated("a", 318) + repeated("\xe2\x82\xac", 27) + "z";

// One run of one program: its arguments, the exit status expected, and the exact stdout and stderr
// expected.
struct command_case {
    std::string program;
    std::vector<std::string> args;
    // Only 0 and 2 are used; with 2 the test adds the program's usage after err, and with any
    // other status stderr must be empty.
    int status;
    std::string out;
    std::string err; // before the usage, for status 2
};

// The first loop gives every program the same mistakes, so any of the four diverging in option
// parsing shows up; the cases after it cover options that take values, which only three programs
// have.
std::vector<command_case> command_cases()
{
    std::vector<command_case> cases;
    for (const program_texts& p : programs) {
        // VANTREL_VERSION is joined to the literals around it at compile time, so it has to be a
        // string literal; the line reads, for example, "vantrel-png (Vantrel) " then the version.
        const std::string version = p.name + " (Vantrel) " VANTREL_VERSION "\n";
        const std::string& n = p.name;
        cases.push_back({n, {"--help"}, 0, p.help, ""});
        cases.push_back({n, {"ART", "--help"}, 0, p.help, ""}); // options may follow the operands
        // Options are read from left to right and the first of --help, --version or an unknown
        // option decides: so --version --help gives the version, --help --bogus gives help with
        // status 0, and --bogus --help fails with status 2.
        cases.push_back({n, {"--version"}, 0, version, ""});
        cases.push_back({n, {"--version", "--help"}, 0, version, ""});
        cases.push_back({n, {"--help", "--bogus"}, 0, p.help, ""});
        cases.push_back({n, {"--bogus", "--help"}, 2, "", n + ": --bogus: unknown option\n"});
        cases.push_back({n, {"ART", "-x"}, 2, "", n + ": -x: unknown option\n"});
        // --help takes no value, so the "=1" form is no spelling of --help but an unknown option
        // as a whole.
        cases.push_back({n, {"--help=1", "ART"}, 2, "", n + ": --help=1: unknown option\n"});
        cases.push_back({n, {"---"}, 2, "", n + ": ---: unknown option\n"});
        // The option of 400 bytes must come back whole in the message, not cut short.
        cases.push_back({n, {long_option, "ART"}, 2, "", n + ": " + long_option + ": unknown option\n"});
        // The tab, escape and delete bytes each come back as one '?', while the printable bytes
        // between them stay as they were.
        cases.push_back({n, {"--a\tb\x1b[2J\x7f", "ART"}, 2, "", n + ": --a?b?[2J?: unknown option\n"});
        // The expected message holds all 400 bytes of the value unchanged, so the three-byte
        // letter across byte 319 must not be split or replaced.
        cases.push_back({n, {"-" + long_value}, 2, "", n + ": -" + long_value + ": unknown option\n"});
#ifndef _WIN32
        // Bytes that are no UTF-8 (Latin-1, a character cut short), which
        // only a POSIX command line can hold.
        cases.push_back({n, {"--caf\xe9", "ART"}, 2, "", n + ": --caf?: unknown option\n"});
        // The two bytes of a cut-short three-byte sequence each become '?', while the complete
        // two-byte letter after them is kept as it is.
        cases.push_back({n, {"-\xe2\x82" "a\xc3\xa9", "ART"}, 2, "", n + ": -??a\xc3\xa9: unknown option\n"});
#endif
    }
    // An empty value is shown as given: after "=" when it was joined to the option, or as "" when
    // it came as a separate argument.
    const std::string empty = ": needs an argument, not an empty one\n";
    // This is used when the option that needs a value is the last argument, so nothing follows it.
    const std::string missing = ": needs an argument\n";
    // Each value here is just outside what is allowed: 6b is one block below the 7b minimum;
    // 99999999999999999999b is beyond any 64-bit count; --scale 0 and 9 lie on either side of 1 to
    // 8; 18446744073709551618 is 2^64 + 2, which would wrap to an accepted 2 if reduced modulo
    // 2^64; "+2" and "1x" carry a sign or a trailing letter; 256 is one above the threshold's
    // range; COVER shows that the --fit modes must match in lower case.
    const std::vector<command_case> more = {
        {"vantrel-disk", {"--add-to=", "ART"}, 2, "", "vantrel-disk: --add-to=" + empty},
        {"vantrel-disk", {"--add-to", "", "ART"}, 2, "", "vantrel-disk: --add-to \"\"" + empty},
        {"vantrel-disk", {"-o", "", "ART"}, 2, "", "vantrel-disk: -o \"\"" + empty},
        {"vantrel-disk", {"-s", "", "ART"}, 2, "", "vantrel-disk: -s \"\"" + empty},
        {"vantrel-disk", {"ART", "-s"}, 2, "", "vantrel-disk: -s" + missing},
        {"vantrel-disk", {"ART", "--add-to"}, 2, "", "vantrel-disk: --add-to" + missing},
        {"vantrel-disk", {"--replace=yes", "ART"}, 2, "", "vantrel-disk: --replace=yes: takes no argument\n"},
        {"vantrel-disk", {"-s", "99999999999999999999b", "ART"}, 2, "",
         "vantrel-disk: -s 99999999999999999999b: not a disk size: 140k, 800k, 32m or a number of blocks from 7b "
         "to 65535b\n"},
        {"vantrel-disk", {"-s", "6b", "ART"}, 2, "",
         "vantrel-disk: -s 6b: not a disk size: 140k, 800k, 32m or a number of blocks from 7b to 65535b\n"},
        {"vantrel-disk", {"--add-to=" + long_value + ".txt", "ART"}, 2, "",
         "vantrel-disk: --add-to=" + long_value + ".txt: not a disk image name: it must end in .po, .hdv, .2mg, "
         ".do or .dsk\n"},
        {"vantrel-png", {"--scale=", "ART"}, 2, "", "vantrel-png: --scale=" + empty},
        {"vantrel-png", {"-o", "", "ART"}, 2, "", "vantrel-png: -o \"\"" + empty},
        {"vantrel-png", {"ART", "--scale"}, 2, "", "vantrel-png: --scale" + missing},
        {"vantrel-png", {"--scale=0", "ART"}, 2, "", "vantrel-png: --scale=0: not a whole number from 1 to 8\n"},
        {"vantrel-png", {"--scale", "9", "ART"}, 2, "", "vantrel-png: --scale 9: not a whole number from 1 to 8\n"},
        {"vantrel-png", {"--scale", "+2", "ART"}, 2, "", "vantrel-png: --scale +2: not a whole number from 1 to 8\n"},
        {"vantrel-png", {"--scale", "18446744073709551618", "ART"}, 2, "",
         "vantrel-png: --scale 18446744073709551618: not a whole number from 1 to 8\n"},
        {"vantrel-png", {"--scale=" + long_value, "ART"}, 2, "",
         "vantrel-png: --scale=" + long_value + ": not a whole number from 1 to 8\n"},
        {"vantrel-png", {"-o" + long_value, "ART"}, 2, "",
         "vantrel-png: -o" + long_value + ": not a picture name: it must end in .png or .pdf\n"},
        {"vantrel-import", {"--fit=", "ART"}, 2, "", "vantrel-import: --fit=" + empty},
        {"vantrel-import", {"--name=", "ART"}, 2, "", "vantrel-import: --name=" + empty},
        {"vantrel-import", {"--dither", "", "ART"}, 2, "", "vantrel-import: --dither \"\"" + empty},
        {"vantrel-import", {"--threshold=", "ART"}, 2, "", "vantrel-import: --threshold=" + empty},
        {"vantrel-import", {"-o", "", "ART"}, 2, "", "vantrel-import: -o \"\"" + empty},
        {"vantrel-import", {"ART", "--fit"}, 2, "", "vantrel-import: --fit" + missing},
        {"vantrel-import", {"--append=yes", "ART"}, 2, "", "vantrel-import: --append=yes: takes no argument\n"},
        {"vantrel-import", {"--threshold=256", "ART"}, 2, "",
         "vantrel-import: --threshold=256: not a --threshold: a whole number from 0 to 255\n"},
        {"vantrel-import", {"--threshold", "1x", "ART"}, 2, "",
         "vantrel-import: --threshold 1x: not a --threshold: a whole number from 0 to 255\n"},
        {"vantrel-import", {"--fit", long_value, "ART"}, 2, "",
         "vantrel-import: --fit " + long_value + ": not a --fit mode: contain, cover, stretch or none\n"},
        {"vantrel-import", {"--fit=COVER", "ART"}, 2, "",
         "vantrel-import: --fit=COVER: not a --fit mode: contain, cover, stretch or none\n"},
    };
    // The value cases go after the per-program ones; the order matters only in how failures are
    // listed.
    cases.insert(cases.end(), more.begin(), more.end());
    return cases;
}

// Each case is checked with EXPECT, not ASSERT, so one failing command line does not stop the ones
// after it.
TEST_F(VantrelRun, CommandLinesOfEveryProgram)
{
    for (const command_case& c : command_cases()) {
        // The label names the command line in failure messages; each argument is cut to its first
        // 40 bytes so that the 400-byte arguments do not flood the output.
        std::string shown = c.program;
        for (const std::string& arg : c.args)
            shown.append(" ").append(arg, 0, 40);
        // The usage stays empty only if the program is missing from programs; every case names one
        // of the four, so it is always found.
        std::string usage;
        for (const program_texts& p : programs)
            if (p.name == c.program)
                usage = p.usage;
        run_result r = run_tool(c.program, c.args);
        EXPECT_EQ(r.status, c.status) << shown;
        // The expected stdout goes through console() just as the expected stderr below does,
        // before it is compared with what the program printed.
        EXPECT_EQ(r.out, console(c.out)) << shown;
        // A usage error prints its message line and then the program's usage on stderr; a run with
        // status 0 must write nothing to stderr.
        EXPECT_EQ(r.err, c.status == 2 ? console(c.err + usage) : "") << shown;
        // files() must report nothing after every case, so neither a help or version run nor a
        // rejected command line may leave a file behind.
        EXPECT_TRUE(files().empty()) << shown;
    }
}

} // namespace
} // namespace e2e
