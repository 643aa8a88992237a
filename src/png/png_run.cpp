// The vantrel-png run: the command line, what each FILE is, its picture and
// the PNG file written beside it.
#include "png/png_run.h"

#include "console/command_line.h"
#include "inputs/disk_graphics.h"
#include "inputs/input_files.h"
#include "inputs/page_graphics.h"
#include "inputs/vantrel_directory.h"
#include "library/library_files.h"
#include "library/library_names.h"
#include "library/set_sequence.h"
#include "sheet/contact_sheet.h"
#include "sheet/disk_sheet.h"
#include "sheet/grey_picture.h"
#include "hires/hires_colour.h"
#include "sheet/png_encode.h"
#include "sheet/sheet_booklet.h"
#include "png/png_messages.h"
#include "platform/platform.h"
#include "platform/haru.h"
#include "print/booklet.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <memory>
#include <new>
#include <span>
#include <string>
#include <vector>

namespace {

constexpr std::uint64_t scale_limit = 8;

// The shape of a drawn pixel: square, as the printing programs printed it
// (two dots wide and three high), or as an Apple II monitor shows a hi-res
// pixel (6 wide and 7 high: its two dots of the 14.318 MHz clock are 12/7 of
// a square pixel of the television's 12.273 MHz wide, and each line is two
// of its lines high).
enum class pixel_aspect { chosen_by_kind, square, printed, screen };

struct aspect_shape {
    int across;
    int down;
};

constexpr aspect_shape shape_of(pixel_aspect aspect)
{
    return aspect == pixel_aspect::printed ? aspect_shape{2, 3}
           : aspect == pixel_aspect::screen ? aspect_shape{6, 7}
                                            : aspect_shape{1, 1};
}

struct png_options {
    const char* output = nullptr; // -o OUT.png or OUT.pdf, or null
    bool booklet = false;         // -o names a PDF file
    int scale = 0;                // --scale N, or 0 for each kind's own
    pixel_aspect aspect = pixel_aspect::chosen_by_kind;
    paper_size paper = paper_size::a4;
    bool paper_given = false;
    bool colour = false; // page images as a colour monitor shows them
    char** files = nullptr;       // the FILE operands
    int file_count = 0;
};

// What the command line asks for.
using command = console_command;

// Whether name ends in extension (".png"), in any case.
bool has_extension(const char* name, const char* extension)
{
    std::size_t length = std::strlen(name);
    std::size_t wanted = std::strlen(extension);
    if (length < wanted)
        return false;
    const char* suffix = name + length - wanted;
    for (std::size_t i = 0; i < wanted; ++i)
        if ((suffix[i] | 0x20) != extension[i])
            return false;
    return true;
}

bool is_png_name(const char* name)
{
    return has_extension(name, ".png");
}

constexpr const char* usage[] = {
    "vantrel-png [-o OUT.png] [--scale N] [--aspect SHAPE] [--colour] FILE...",
    "vantrel-png -o BOOK.pdf [--paper a4|letter] FILE...",
};
constexpr const char* about[] = {
    "Draws printshop graphics libraries, Apple II page images and MiniPix files as",
    "PNG pictures, or prints them as a PDF booklet: each graphic two dots wide and",
    "three high a pixel, as the printing programs printed it, with its number, its",
    "place and its name as text.",
};
constexpr const char* input_kinds[] = {
    "A FILE is drawn as what it is:",
    "  a page image   (exactly 8192 bytes, such as SET.A): the 280 x 192 screen",
    "  a MiniPix file (576 bytes ending in FF FF FF FF): its 88 x 52 graphic",
    "  a disk image   (.po .hdv .2mg .do .dsk, or .woz .nib of a 5.25-inch disk;",
    "                 ProDOS or DOS 3.3): a contact sheet of its page images and",
    "                 MiniPix files, directory by directory",
    "  a library      (ART or ART.DAT, with ART.NAM when present): a contact sheet",
    "                 of its graphics, each labelled with its number, its set and",
    "                 grid position (A1 is the first of SET.A) and its MiniPix name",
    "  a directory    that vantrel made (ART/, or ART with no ART.DAT): a picture",
    "                 of each of its page images and MiniPix files",
    "FILEs that are PNG pictures (an earlier run's) are passed over with a note.",
    "Paper is white and ink black, as the Apple II shows a graphic.",
};
enum option { output_option, scale_option, aspect_option, colour_option, paper_option, option_count };
constexpr option_row options_table[] = {
    {"-o", "OUT",
     "write the picture to OUT.png (one FILE only), or every FILE as one booklet to OUT.pdf; otherwise each picture "
     "goes beside its input as FILE.png, a library's as BASE.png"},
    {"--scale", "N",
     "enlarge by N whole pixels, 1 to 8 (default 2 for page images and MiniPix files of square pixels, 1 for the "
     "other shapes and for a contact sheet, whose graphics are at 2)"},
    {"--aspect", "SHAPE",
     "the shape of a pixel of a page image, a MiniPix file or a library's contact sheet: square (the default, "
     "which vantrel-import takes back as it was), printed (2 wide, 3 high, as the printing programs printed it) or "
     "screen (6 wide, 7 high, as an Apple II monitor shows it); a sheet's labels keep their size"},
    {"--colour", nullptr,
     "draw page images as a colour monitor shows them, two dots a pixel column, each dot coloured by the bits "
     "around it and bit 7's half-dot shift (violet, green, blue, orange, white)"},
    {"--paper", "SIZE", "the booklet's paper: a4 (the default) or letter"},
};
constexpr const char* aspect_words[] = {"printed", "screen", "square"};
constexpr const char* paper_words[] = {"a4", "letter"};
constexpr const char* exit_status[] = {
    "Exit status: 0 when every picture was made, 1 when any input failed, 2 for a",
    "usage error. An input file is never replaced, nor any file but a PNG file (a",
    "PDF file for a booklet). Files said to be in place with their write-back",
    "unconfirmed are under their names, but cannot be told to be on the disk.",
};
static_assert(std::size(options_table) == option_count, "a row for each option");
constexpr program_frame frame{usage, about, input_kinds, options_table, exit_status};

// Reads the options; the operands are gathered at the front of argv (after
// argv[0]), where options.files then points.
command parse_command_line(int argc, char** argv, png_options& options, console& out)
{
    auto take = [&options](option_use& use) -> const char* {
        std::uint64_t scale = 0;
        switch (use.row) {
        case output_option:
            if (!is_png_name(use.value) && !has_extension(use.value, ".pdf"))
                return "not a picture name: it must end in .png or .pdf";
            options.output = use.value;
            options.booklet = has_extension(use.value, ".pdf");
            return nullptr;
        case aspect_option:
            switch (read_word(use.value, aspect_words)) {
            case 0:
                options.aspect = pixel_aspect::printed;
                return nullptr;
            case 1:
                options.aspect = pixel_aspect::screen;
                return nullptr;
            case 2:
                options.aspect = pixel_aspect::square;
                return nullptr;
            }
            return "not a shape: printed, screen or square";
        case colour_option:
            options.colour = true;
            return nullptr;
        case paper_option:
            switch (read_word(use.value, paper_words)) {
            case 0:
                options.paper = paper_size::a4;
                break;
            case 1:
                options.paper = paper_size::letter;
                break;
            default:
                return "not a paper size: a4 or letter";
            }
            options.paper_given = true;
            return nullptr;
        case scale_option:
            if (!read_whole_number(use.value, 1, scale_limit, scale))
                return "not a whole number from 1 to 8";
            options.scale = static_cast<int>(scale);
            return nullptr;
        }
        return nullptr;
    };
    command_operands operands;
    const command asked = read_command_line(frame, argc, argv, take, operands, out);
    if (asked != command::run)
        return asked;
    if (operands.count == 0)
        return refuse_command_line(frame, nullptr, "no FILE to draw", out);
    if (options.output != nullptr && !options.booklet && operands.count > 1)
        return refuse_command_line(frame, "-o", "names one picture, but several FILEs are given", out);
    if (options.paper_given && !options.booklet)
        return refuse_command_line(frame, "--paper", "is for a booklet, which -o OUT.pdf asks for", out);
    if (options.booklet && (options.scale != 0 || options.aspect != pixel_aspect::chosen_by_kind || options.colour))
        return refuse_command_line(frame, options.scale != 0 ? "--scale" : options.colour ? "--colour" : "--aspect",
                                   "is for a picture: a booklet prints every graphic as it was printed", out);
    options.files = operands.first;
    options.file_count = operands.count;
    return command::run;
}

// The files a run reads, which no picture may replace: every FILE that
// opens, and the library files of the input being drawn. It is passed by
// value: each input adds its own files after those of every FILE, and they
// are forgotten with the next input.
using input_files = input_identities;

// A picture and the memory it is drawn in, kept for the run's next picture.
struct picture_buffer {
    std::unique_ptr<unsigned char[]> memory;
    std::size_t room = 0;
    grey_picture picture;
};

// Makes room for a width x height picture, in the memory buffer had when it
// is enough. Gives -1, reported, when it is too large or memory runs out.
int allocate_picture(console& out, const char* png_path, long long width, long long height, picture_buffer& buffer)
{
    if (width * height > picture_pixel_limit) {
        say_png_too_large(out, png_path, width, height, picture_pixel_limit);
        return -1;
    }
    const std::size_t size = static_cast<std::size_t>(width * height);
    if (size > buffer.room) {
        buffer.memory.reset(new (std::nothrow) unsigned char[size]);
        buffer.room = buffer.memory != nullptr ? size : 0;
    }
    if (buffer.memory == nullptr) {
        console_report(out, png_path, ENOMEM);
        return -1;
    }
    buffer.picture = {static_cast<int>(width), static_cast<int>(height), buffer.memory.get()};
    return 0;
}

// The first five bytes of every PDF file.
constexpr unsigned char pdf_signature[5] = {'%', 'P', 'D', 'F', '-'};

// Whether what stands at path is a regular file that begins with signature
// (a PNG picture, a PDF file). Gives 1 when it is, 0 when it is not (there
// tells whether anything stands at path: a link to nothing is nothing), -1
// with errno when it cannot be opened or read. inputs, when not null,
// remembers a file that opened and does not begin so.
int begins_with(const char* path, std::span<const unsigned char> signature, bool& there, input_files* inputs)
{
    bool regular = false;
    const int fd = platform_open_input(path, &regular);
    there = fd != -1 || errno != ENOENT;
    if (fd == -1)
        return there ? -1 : 0;
    unsigned char head[sizeof png_signature];
    const long got = regular ? platform_read_all(fd, head, signature.size()) : 0;
    const int read_error = errno;
    const bool begins = static_cast<std::size_t>(got) == signature.size() &&
                        std::memcmp(head, signature.data(), signature.size()) == 0;
    if (!begins && inputs != nullptr)
        inputs->remember(fd);
    platform_close(fd);
    if (got < 0) {
        errno = read_error;
        return -1;
    }
    return begins ? 1 : 0;
}

// Whether what stands at path may be replaced by an output that begins with
// signature: nothing (or a link to nothing), or a file of that kind. Gives
// 0 when it may, 1 when it is something else, -1 with errno when it cannot
// be read.
int check_replaceable(const char* path, std::span<const unsigned char> signature)
{
    bool there = false;
    const int begins = begins_with(path, signature, there, nullptr);
    if (begins < 0)
        return -1;
    return !there || begins == 1 ? 0 : 1;
}

// What a run's pictures share: one encoder, the memory they are drawn in,
// and the directories they are written into. Each directory has its
// leftover temporary files removed before its first picture, and is synced
// once, at the end of the run, when a picture was put in it.
struct picture_writer {
    png_encoder encoder;
    picture_buffer drawn;    // each picture as drawn
    picture_buffer enlarged; // a sheet enlarged by --scale
    struct directory {
        std::string path;
        bool written = false;
    };
    std::vector<directory> directories;
};

// The directory part of path, with its separator ("." when it has none).
std::string directory_of(const char* path)
{
    const std::size_t length = platform_directory_part(path);
    return length == 0 ? std::string(".") : std::string(path, length);
}

// Writes size bytes of data whole at path, as one of the run's files
// (platform_write_run_file); the directory is synced later, by
// finish_pictures. Gives -1 with errno on failure, and leaves whatever stood
// at path as it was.
int put_picture(picture_writer& writer, const char* path, const unsigned char* data, std::size_t size)
{
    const std::string directory = directory_of(path);
    picture_writer::directory* there = nullptr;
    for (picture_writer::directory& d : writer.directories)
        if (d.path == directory)
            there = &d;
    if (there == nullptr) {
        platform_remove_dead_temps(directory.c_str());
        writer.directories.push_back({directory, false});
        there = &writer.directories.back();
    }
    if (platform_write_run_file(path, data, size) != 0)
        return -1;
    there->written = true;
    return 0;
}

// Syncs every directory a picture was put in, and gives the encoder back.
// Gives 0, or 1 when a sync failed, reported.
int finish_pictures(console& out, picture_writer& writer)
{
    int status = 0;
    for (const picture_writer::directory& d : writer.directories)
        if (d.written && platform_sync_directory(d.path.c_str()) != 0) {
            console_report_unconfirmed_files(out, d.path.c_str(), errno);
            status = 1;
        }
    release_png_encoder(writer.encoder);
    return status;
}

// Writes the bytes of a picture or a booklet whole at path, as one of the
// run's files, unless path is one of the inputs or a file of another kind
// than signature tells. Gives 0, or -1 when it was reported.
int write_output(console& out, picture_writer& writer, const char* path, const unsigned char* data,
                 std::size_t size, std::span<const unsigned char> signature, const input_files& inputs)
{
    int replaceable = 0;
    if (inputs.holds(path)) {
        say_png_output_is_input(out, path);
        return -1;
    }
    if (platform_check_replaceable(path) != 0 || (replaceable = check_replaceable(path, signature)) < 0) {
        console_report(out, path, errno);
        return -1;
    }
    if (replaceable != 0) {
        if (signature.size() == sizeof pdf_signature)
            say_png_not_a_pdf(out, path);
        else
            say_png_not_a_png(out, path);
        return -1;
    }
    if (put_picture(writer, path, data, size) != 0) {
        console_report(out, path, errno);
        return -1;
    }
    return 0;
}

// Encodes picture, showing kind, and writes it whole at png_path, as
// write_output does.
int write_picture(console& out, picture_writer& writer, const char* png_path, const grey_picture& picture,
                  const input_files& inputs, png_picture kind = png_picture::other)
{
    png_file png;
    if (encode_png(writer.encoder, picture, png, kind) != 0) {
        console_report(out, png_path, errno);
        return -1;
    }
    return write_output(out, writer, png_path, png.data, png.size, png_signature, inputs);
}

// The name of the picture: -o OUT.png, or stem with ".png" after it. Gives
// -1, reported, when it does not fit.
int png_path_of(console& out, const png_options& options, const char* stem, char (&path)[path_buffer_size])
{
    const char* source = options.output != nullptr ? options.output : stem;
    int length = std::snprintf(path, sizeof path, "%s%s", source, options.output != nullptr ? "" : ".png");
    if (length < 0 || length >= static_cast<int>(sizeof path)) {
        console_report(out, source, ENAMETOOLONG);
        return -1;
    }
    return 0;
}

// What a FILE of a fixed size is.
enum class file_kind { page, minipix };

// The sixteen colours of a colour page, red, green and blue.
struct rgb_table {
    unsigned char rgb[colour_palette.size()][3];
};
constexpr rgb_table colour_page_palette = [] {
    rgb_table table{};
    for (std::size_t i = 0; i < colour_palette.size(); ++i) {
        table.rgb[i][0] = colour_palette[i].red;
        table.rgb[i][1] = colour_palette[i].green;
        table.rgb[i][2] = colour_palette[i].blue;
    }
    return table;
}();

// Draws a page image as a colour monitor shows it: its 560 dots a line, each
// dot a rectangle of the pixel's shape halved across (square: 1 x 2, printed:
// 1 x 3, screen: 3 x 7), times the scale (1 by default).
int draw_colour_page(console& out, picture_writer& writer, const png_options& options, const char* file,
                     const std::vector<unsigned char>& bytes, pixel_aspect aspect, const input_files& inputs,
                     const char* png_path)
{
    const int scale = options.scale != 0 ? options.scale : 1;
    const aspect_shape dot = aspect == pixel_aspect::printed ? aspect_shape{1, 3}
                             : aspect == pixel_aspect::screen ? aspect_shape{3, 7}
                                                              : aspect_shape{1, 2};
    picture_buffer& dots = writer.drawn;
    if (allocate_picture(out, png_path, colour_dots, page_lines, dots) != 0)
        return 1;
    page_image image;
    std::memcpy(image.data(), bytes.data(), image.size());
    std::array<unsigned char, colour_dots> line;
    for (int y = 0; y < page_lines; ++y) {
        line_colours(image, y, line);
        std::memcpy(dots.picture.pixels + static_cast<std::size_t>(y) * colour_dots, line.data(), line.size());
    }
    picture_buffer& shaped = writer.enlarged;
    if (allocate_picture(out, png_path, static_cast<long long>(colour_dots) * dot.across * scale,
                         static_cast<long long>(page_lines) * dot.down * scale, shaped) != 0)
        return 1;
    enlarge_picture_to(dots.picture, dot.across * scale, dot.down * scale, shaped.picture);
    shaped.picture.colours = colour_page_palette.rgb;
    shaped.picture.colour_count = static_cast<int>(colour_palette.size());
    if (write_picture(out, writer, png_path, shaped.picture, inputs) != 0)
        return 1;
    say_png_page_made(out, png_path, file);
    return 0;
}

// Draws a page image (bytes, whole) or a MiniPix file (its record at the
// start of bytes) as its picture.
int draw_fixed_file(console& out, picture_writer& writer, const png_options& options, const char* file,
                    file_kind kind, const std::vector<unsigned char>& bytes, const input_files& inputs)
{
    char png_path[path_buffer_size];
    if (png_path_of(out, options, file, png_path) != 0)
        return 1;
    const bool page = kind == file_kind::page;
    // Square unless asked otherwise, a dot of the picture for each bit, so
    // that vantrel-import takes the picture back as the bytes it shows.
    pixel_aspect aspect = options.aspect;
    if (aspect == pixel_aspect::chosen_by_kind)
        aspect = pixel_aspect::square;
    const aspect_shape shape = shape_of(aspect);
    const int scale = options.scale != 0 ? options.scale : aspect == pixel_aspect::square ? 2 : 1;
    // Square pixels are drawn at their size; other shapes at one pixel a
    // pixel first, then each made a rectangle.
    const int drawn_scale = aspect == pixel_aspect::square ? scale : 1;
    const int width = page ? page_columns : graphic_width;
    const int height = page ? page_lines : graphic_height;
    if (page && options.colour)
        return draw_colour_page(out, writer, options, file, bytes, aspect, inputs, png_path);
    picture_buffer& buffer = writer.drawn;
    if (allocate_picture(out, png_path, width * drawn_scale, height * drawn_scale, buffer) != 0)
        return 1;
    if (page) {
        page_image image;
        std::memcpy(image.data(), bytes.data(), image.size());
        draw_page(image, buffer.picture, 0, 0, drawn_scale);
    } else {
        graphic_record record;
        std::memcpy(record.data(), bytes.data(), record.size());
        page_image scratch;
        draw_graphic(record, scratch, buffer.picture, 0, 0, drawn_scale);
    }
    picture_buffer& shaped = writer.enlarged;
    if (aspect != pixel_aspect::square) {
        if (allocate_picture(out, png_path, static_cast<long long>(width) * shape.across * scale,
                             static_cast<long long>(height) * shape.down * scale, shaped) != 0)
            return 1;
        enlarge_picture_to(buffer.picture, shape.across * scale, shape.down * scale, shaped.picture);
    }
    if (write_picture(out, writer, png_path, aspect != pixel_aspect::square ? shaped.picture : buffer.picture,
                      inputs, page ? png_picture::page : png_picture::other) != 0)
        return 1;
    if (page)
        say_png_page_made(out, png_path, file);
    else
        say_png_minipix_made(out, png_path, file);
    return 0;
}

// A library read for its sheet or its part of a booklet: its records (up to
// the sheet's limit) and names, and the paths it was read from.
struct read_library {
    library_records records;
    library_paths paths;
};

// Reads the library file names. exists tells whether something stands at
// file itself (a directory, or a file that is none of the others), for the
// diagnostic when no library is there either. Gives 0, or -1 when it was
// not read (reported). inputs gains the library's files.
int read_library_files(console& out, const char* file, bool exists, input_files& inputs, read_library& read)
{
    library_files files;
    const library_opened opened = open_library(file, files);
    switch (opened) {
    case library_opened::opened:
        if (files.names_failed && files.names_error == 0)
            console_note(out, files.paths.nam, "not a regular file; no picture is drawn");
        else
            say_names_not_opened(out, files);
        break;
    case library_opened::too_long:
        say_library_not_opened(out, file, opened, files);
        return -1;
    case library_opened::not_library:
        if (exists)
            say_png_not_recognised(out, file, nullptr);
        else
            say_png_not_found(out, file, nullptr);
        return -1;
    case library_opened::missing:
        if (exists)
            say_png_not_recognised(out, file, files.paths.dat);
        else if (std::strcmp(file, files.paths.dat) == 0)
            console_report(out, files.paths.dat, ENOENT);
        else
            say_png_not_found(out, file, files.paths.dat);
        return -1;
    case library_opened::failed:
        say_library_not_opened(out, file, opened, files);
        return -1;
    }
    read.paths = files.paths;
    const library_paths& paths = read.paths;
    for (int i = 0; i < files.id_count; ++i)
        inputs.ids.push_back(files.ids[i]);
    // A .NAM file that is there but cannot be used fails the library before
    // anything is drawn, so that an earlier picture stays as it was.
    if (files.names_failed) {
        close_library(files);
        return -1;
    }

    records_failure failed = records_failure::none;
    if (read_library_records(files, sheet_record_limit, graphics_in_sequence, -1, read.records, failed) != 0) {
        console_report(out, failed == records_failure::dat_error ? paths.dat : paths.nam, errno);
        close_library(files);
        return -1;
    }
    close_library(files);
    return 0;
}

// Draws the contact sheet of the library file names (see read_library_files).
int draw_library(console& out, picture_writer& writer, const png_options& options, const char* file, bool exists,
                 input_files inputs)
{
    read_library read;
    if (read_library_files(out, file, exists, inputs, read) != 0)
        return 1;
    const library_paths& paths = read.paths;
    const sheet_library& library = read.records.view;

    char png_path[path_buffer_size];
    if (png_path_of(out, options, paths.base, png_path) != 0)
        return 1;
    int scale = options.scale != 0 ? options.scale : 1;
    // Square unless asked otherwise, as vantrel-import reads a sheet back.
    const sheet_shape shape = options.aspect == pixel_aspect::printed  ? sheet_printed
                              : options.aspect == pixel_aspect::screen ? sheet_screen
                                                                       : sheet_square;
    picture_buffer& sheet = writer.drawn;
    if (allocate_picture(out, png_path, layout_of(shape).width, contact_sheet_height(library, shape), sheet) != 0)
        return 1;
    sheet_walk walk;
    walk_sheet(library, walk);
    page_image scratch;
    draw_contact_sheet(library, walk, scratch, sheet.picture, shape);
    picture_buffer& enlarged = writer.enlarged;
    if (scale > 1) {
        if (allocate_picture(out, png_path, static_cast<long long>(sheet.picture.width) * scale,
                             static_cast<long long>(sheet.picture.height) * scale, enlarged) != 0)
            return 1;
        enlarge_picture(sheet.picture, scale, enlarged.picture);
    }
    if (write_picture(out, writer, png_path, scale > 1 ? enlarged.picture : sheet.picture, inputs) != 0)
        return 1;
    say_png_sheet_made(out, png_path, paths.dat, library.graphic_count + library.graphics_past_limit);
    return 0;
}

// Reads the groups of pages and MiniPix files of the disk image file, its
// bytes read whole, and its volume's name; each file passed over is said
// with its reason. Gives 0, or -1 when it was reported.
int read_disk_groups(console& out, const char* file, input_file& image, std::vector<disk_sheet_group>& groups,
                     std::string& volume_name)
{
    std::string note, reason;
    if (read_disk_art(image.bytes, image.container, groups, volume_name, note, reason) != 0) {
        console_note(out, file, reason.c_str());
        return -1;
    }
    if (!note.empty())
        console_note(out, file, note.c_str());
    for (const disk_sheet_group& group : groups)
        for (const disk_art_passed& passed : group.passed)
            console_note(out, (std::string(file) + ":" + group.path + "/" + passed.name).c_str(), passed.reason);
    return 0;
}

// Draws the contact sheet of the disk image file, its bytes read whole.
int draw_disk(console& out, picture_writer& writer, const png_options& options, const char* file, input_file& image,
              const input_files& inputs)
{
    std::vector<disk_sheet_group> groups;
    std::string volume_name;
    if (read_disk_groups(out, file, image, groups, volume_name) != 0)
        return 1;
    long long pages = 0, minipix = 0;
    for (const disk_sheet_group& g : groups) {
        pages += static_cast<long long>(g.pages.size());
        minipix += static_cast<long long>(g.minipix.size());
    }

    char png_path[path_buffer_size];
    if (png_path_of(out, options, file, png_path) != 0)
        return 1;
    const int scale = options.scale != 0 ? options.scale : 1;
    const long long height = disk_sheet_height(groups);
    picture_buffer& sheet = writer.enlarged;
    if (allocate_picture(out, png_path, static_cast<long long>(sheet_width) * scale, height * scale, sheet) != 0)
        return 1;
    picture_buffer& plain = writer.drawn;
    if (scale > 1 && allocate_picture(out, png_path, sheet_width, height, plain) != 0)
        return 1;
    page_image scratch;
    draw_disk_sheet(groups, scratch, scale > 1 ? plain.picture : sheet.picture);
    if (scale > 1) {
        enlarge_picture(plain.picture, scale, sheet.picture);
    }
    if (write_picture(out, writer, png_path, sheet.picture, inputs) != 0)
        return 1;
    say_png_disk_sheet_made(out, png_path, file, volume_name.c_str(), pages, minipix);
    return 0;
}

// Opens FILE as what it is (input_files.h). Gives -1 when it failed in a way
// that ends it, reported; otherwise whole tells whether its bytes were read
// (a library's name is tried when they were not).
int open_file(console& out, const char* file, input_files& inputs, input_file& input, bool& whole)
{
    const input_status opened = open_input(file, inputs, input);
    if (opened.failure == input_failure::system) {
        console_report(out, file, opened.error_number);
        return -1;
    }
    if (opened.failure == input_failure::too_large && input.kind == input_kind::disk_image) {
        console_note(out, file, "larger than any ProDOS disk image");
        return -1;
    }
    whole = opened.failure == input_failure::none;
    return 0;
}

// A directory vantrel made: each of its page images and MiniPix files, in
// the order of their names, drawn as it is drawn alone; its other files
// (the pictures of an earlier run among them) are passed over. Gives -1
// when it holds none of them, with nothing said.
int draw_directory(console& out, picture_writer& writer, const png_options& options, const char* dir,
                   input_files& inputs)
{
    if (options.output != nullptr) {
        console_note(out, dir, "a directory gives a picture of each of its files; -o names one picture");
        return 1;
    }
    vantrel_directory read;
    if (read_vantrel_directory(dir, inputs, read) != 0) {
        console_report(out, dir, errno);
        return 1;
    }
    int status = 0;
    int drawn = 0;
    for (const directory_file& f : read.files) {
        if (!f.fits || f.opened.failure != input_failure::none ||
            (f.file.kind != input_kind::page && f.file.kind != input_kind::minipix))
            continue;
        ++drawn;
        if (draw_fixed_file(out, writer, options, f.path.c_str(),
                            f.file.kind == input_kind::page ? file_kind::page : file_kind::minipix, f.file.bytes,
                            inputs) != 0)
            status = 1;
    }
    return drawn == 0 ? -1 : status;
}

// Draws one FILE as what it is (input_files.h): a page image, a MiniPix
// file, a disk image or a directory vantrel made; anything else is taken as
// a library's name.
int draw_file(console& out, picture_writer& writer, const png_options& options, const char* file,
              input_files inputs)
{
    input_file input;
    bool whole = false;
    if (open_file(out, file, inputs, input, whole) != 0)
        return 1;
    if (whole) {
        switch (input.kind) {
        case input_kind::page:
            return draw_fixed_file(out, writer, options, file, file_kind::page, input.bytes, inputs);
        case input_kind::minipix:
            return draw_fixed_file(out, writer, options, file, file_kind::minipix, input.bytes, inputs);
        case input_kind::disk_image:
            return draw_disk(out, writer, options, file, input, inputs);
        case input_kind::directory:
            if (!directory_names_library(file)) {
                const int drawn = draw_directory(out, writer, options, file, inputs);
                if (drawn >= 0)
                    return drawn;
            }
            break;
        default:
            break;
        }
    }
    return draw_library(out, writer, options, file, input.kind != input_kind::missing, inputs);
}

// One part of a booklet and the bytes it is drawn from.
struct booklet_part {
    std::string title;
    std::vector<unsigned char> records;
    std::vector<booklet_graphic> graphics;
    std::vector<std::string> notes;
    std::vector<const char*> note_lines;
    bool alone = false;
};

// Adds a part of the graphics in records, labelled by label(index, graphic).
template <class Label>
void add_part(std::vector<booklet_part>& parts, std::string title, std::vector<unsigned char> records, bool alone,
              Label label)
{
    booklet_part& part = parts.emplace_back();
    part.title = std::move(title);
    part.records = std::move(records);
    part.alone = alone;
    const std::size_t count = part.records.size() / graphic_record_size;
    part.graphics.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        part.graphics[i].record = part.records.data() + i * graphic_record_size;
        label(static_cast<int>(i), part.graphics[i]);
    }
}

void copy_label(char (&to)[32], const char* text)
{
    std::snprintf(to, sizeof to, "%s", text);
}

// Leaves blank the places of a page image's part that vantrel-import passes
// over: its all-paper places, and the places after the last drawn one where
// a short library ended. A page vantrel did not make keeps all its places.
void leave_page_places_blank(const page_image& image, const char* file, booklet_part& part)
{
    char name[path_buffer_size];
    std::snprintf(name, sizeof name, "%s", last_path_component(file));
    for (char* c = name; *c != '\0'; ++c)
        if (*c >= 'a' && *c <= 'z')
            *c = static_cast<char>(*c - 'a' + 'A');
    bool taken[grid_positions] = {};
    directory_contents none;
    const page_graphic_sink sink = {
        taken,
        [](void* context, int place, const graphic_record&, const char*) {
            static_cast<bool*>(context)[place - 1] = true;
        },
        [](void*, int) {},
    };
    if (take_page_graphics(image, name, none, false, true, true, sink) != 0)
        return;
    for (int p = 0; p < grid_positions; ++p)
        if (!taken[p])
            part.graphics[static_cast<std::size_t>(p)].record = nullptr;
}

// Adds the part or parts of one FILE to a booklet, as draw_file tells what a
// FILE is: a library's graphics with their numbers, places and MiniPix
// names; a MiniPix file alone on its page; the nine graphics of a page
// image; the MiniPix files of each directory of a disk image. Gives 0, or
// 1 when it was reported.
int add_booklet_file(console& out, const char* file, input_files& inputs, std::vector<booklet_part>& parts)
{
    input_file input;
    bool whole = false;
    if (open_file(out, file, inputs, input, whole) != 0)
        return 1;
    if (whole) {
        switch (input.kind) {
        case input_kind::page: {
            page_image image;
            std::memcpy(image.data(), input.bytes.data(), image.size());
            std::vector<unsigned char> records(static_cast<std::size_t>(grid_positions) * graphic_record_size);
            for (int p = 0; p < grid_positions; ++p) {
                graphic_record record;
                read_graphic(image, p, record);
                std::memcpy(records.data() + static_cast<std::size_t>(p) * graphic_record_size, record.data(),
                            record.size());
            }
            add_part(parts, file, std::move(records), false, [](int index, booklet_graphic& graphic) {
                std::snprintf(graphic.first, sizeof graphic.first, "position %d", index + 1);
            });
            leave_page_places_blank(image, file, parts.back());
            return 0;
        }
        case input_kind::minipix:
            add_part(parts, file,
                     std::vector<unsigned char>(input.bytes.begin(), input.bytes.begin() + graphic_record_size), true,
                     [file](int, booklet_graphic& graphic) { copy_label(graphic.first, file); });
            return 0;
        case input_kind::disk_image: {
            std::vector<disk_sheet_group> groups;
            std::string volume_name;
            if (read_disk_groups(out, file, input, groups, volume_name) != 0)
                return 1;
            for (const disk_sheet_group& group : groups) {
                if (group.minipix.empty())
                    continue;
                std::vector<unsigned char> records;
                for (const disk_sheet_file& minipix : group.minipix)
                    records.insert(records.end(), minipix.bytes.begin(), minipix.bytes.begin() + graphic_record_size);
                add_part(parts, std::string(file) + ":" + group.path, std::move(records), false,
                         [&group](int index, booklet_graphic& graphic) {
                             copy_label(graphic.first, group.minipix[static_cast<std::size_t>(index)].name.c_str());
                         });
            }
            return 0;
        }
        default:
            break;
        }
    }
    read_library read;
    if (read_library_files(out, file, input.kind != input_kind::missing, inputs, read) != 0)
        return 1;
    const sheet_library& library = read.records.view;
    sheet_walk walk;
    walk_sheet(library, walk);
    booklet_part& part = parts.emplace_back();
    part.title = read.paths.base;
    part.records.assign(library.graphics,
                        library.graphics + static_cast<std::size_t>(library.graphic_count) * graphic_record_size);
    sheet_library printed = library;
    printed.graphics = part.records.data();
    sheet_booklet_part labelled;
    booklet_library book;
    label_sheet_booklet(printed, walk, part.title.c_str(), labelled, book);
    part.graphics = std::move(labelled.graphics);
    part.notes = std::move(labelled.notes);
    return 0;
}

// Prints every FILE into the booklet options.output. Nothing is written
// when any FILE fails, so that an earlier booklet stays as it was.
int make_booklet_of_files(console& out, picture_writer& writer, const png_options& options, input_files inputs)
{
    std::vector<booklet_part> parts;
    int status = 0;
    for (int i = 0; i < options.file_count; ++i)
        if (add_booklet_file(out, options.files[i], inputs, parts) != 0)
            status = 1;
    if (status != 0)
        return status;
    std::vector<booklet_library> libraries(parts.size());
    long long graphics = 0;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        booklet_part& part = parts[i];
        for (const std::string& note : part.notes)
            part.note_lines.push_back(note.c_str());
        libraries[i].title = part.title.c_str();
        libraries[i].graphics = part.graphics.data();
        libraries[i].count = static_cast<int>(part.graphics.size());
        libraries[i].notes = part.note_lines.data();
        libraries[i].note_count = static_cast<int>(part.note_lines.size());
        libraries[i].alone = part.alone;
        for (const booklet_graphic& graphic : part.graphics)
            graphics += graphic.record != nullptr ? 1 : 0;
    }
    char reason[256];
    if (platform_ready_haru(reason, sizeof reason) != 0) {
        say_png_no_haru(out, options.output, reason);
        return 1;
    }
    std::vector<unsigned char> pdf;
    if (make_booklet(libraries.data(), static_cast<int>(libraries.size()), options.paper, pdf) != 0) {
        console_report(out, options.output, errno);
        return 1;
    }
    if (write_output(out, writer, options.output, pdf.data(), pdf.size(), pdf_signature, inputs) != 0)
        return 1;
    say_png_booklet_made(out, options.output, options.file_count, graphics,
                         booklet_page_count(libraries.data(), static_cast<int>(libraries.size())),
                         options.paper == paper_size::letter);
    return 0;
}

} // namespace

int run_vantrel_png(int argc, char** argv, console& out)
{
    png_options options;
    const command asked = parse_command_line(argc, argv, options, out);
    if (asked != command::run)
        return answer_command_line(frame, asked, out);

    // The FILEs that are PNG pictures (what an earlier run drew, when a
    // directory's files are given by a pattern) are passed over with one
    // note, and may be drawn again.
    input_files every_file;
    std::vector<char*> drawn_files;
    const char* first_skipped = nullptr;
    int skipped = 0;
    for (int i = 0; i < options.file_count; ++i) {
        bool there = false;
        if (begins_with(options.files[i], png_signature, there, &every_file) == 1) {
            if (skipped++ == 0)
                first_skipped = options.files[i];
            continue;
        }
        drawn_files.push_back(options.files[i]);
    }
    if (skipped > 0) {
        char text[160];
        if (skipped == 1)
            std::snprintf(text, sizeof text, "a PNG picture, as vantrel-png draws them; passed over");
        else if (skipped == 2)
            std::snprintf(text, sizeof text,
                          "a PNG picture, as vantrel-png draws them; passed over, as is 1 other PNG picture among "
                          "the FILEs");
        else
            std::snprintf(text, sizeof text,
                          "a PNG picture, as vantrel-png draws them; passed over, as are %d other PNG pictures "
                          "among the FILEs",
                          skipped - 1);
        console_note(out, first_skipped, text);
        options.files = drawn_files.data();
        options.file_count = static_cast<int>(drawn_files.size());
        if (options.file_count == 0)
            return 0;
    }

    picture_writer writer;
    if (options.booklet) {
        const int made = make_booklet_of_files(out, writer, options, every_file);
        return finish_pictures(out, writer) != 0 ? 1 : made;
    }
    int status = 0;
    for (int i = 0; i < options.file_count; ++i)
        if (draw_file(out, writer, options, options.files[i], every_file) != 0)
            status = 1;
    return finish_pictures(out, writer) != 0 ? 1 : status;
}
