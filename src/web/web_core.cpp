// The core's functions for the page, over bytes in the module's memory.
#include "web/web_core.h"

#include "convert/conversion_walk.h"
#include "diskimage/disk_add.h"
#include "diskimage/disk_images.h"
#include "diskimage/dos33_images.h"
#include "inputs/disk_graphics.h"
#include "inputs/graphic_sources.h"
#include "inputs/input_files.h"
#include "inputs/page_graphics.h"
#include "inputs/picture_decode.h"
#include "inputs/picture_fit.h"
#include "library/library_reader.h"
#include "library/name_record.h"
#include "library/set_sequence.h"
#include "minipix/minipix_file.h"
#include "sheet/png_encode.h"
#include "sheet/contact_sheet.h"
#include "sheet/sheet_booklet.h"
#include "print/booklet.h"

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>
#include <memory>
#include <new>
#include <utility>

// A contact sheet handed to the page. pixels owns one byte per pixel, width times height of them,
// and picture.pixels points into that buffer, so the picture is valid exactly as long as the
// sheet. graphics is the library's graphic count plus those past the record limit, kept as a
// double.
struct web_sheet {
    std::unique_ptr<unsigned char[]> pixels;
    grey_picture picture;
    double graphics = 0;
};

namespace {

// The most .DAT bytes a sheet or booklet reads: sheet_record_limit records of graphic_record_size
// bytes each. library_of clamps dat_size to it, and the page can read it through
// vantrel_web_sheet_dat_bytes.
constexpr int dat_bytes = sheet_record_limit * graphic_record_size;
// vantrel-png reads the names of the graphics that any page holds, no more.
constexpr int nam_bytes = graphics_in_sequence * name_record_size;

} // namespace

// Gives dat_bytes, the size that library_of cuts a .DAT prefix down to.
int vantrel_web_sheet_dat_bytes()
{
    return dat_bytes;
}

// Gives nam_bytes, the most .NAM bytes that library_of passes on.
int vantrel_web_sheet_nam_bytes()
{
    return nam_bytes;
}

namespace {

// The library of a sheet or a booklet from the bytes the page handed over.
sheet_library library_of(const unsigned char* dat, int dat_size, double dat_file_size, const unsigned char* nam,
                         int nam_size, int has_names)
{
    // Clamps dat_size into 0..dat_bytes: a negative size gives 0, and one larger than dat_bytes
    // gives dat_bytes. dat_file_size is passed on beside it, as a long long, unclamped.
    const int given = dat_size < 0 ? 0 : dat_size > dat_bytes ? dat_bytes : dat_size;
    // With has_names 0, no names are passed, whatever nam holds. nam_size is capped at nam_bytes.
    return library_view_of(dat, given, static_cast<long long>(dat_file_size), sheet_record_limit,
                           has_names != 0 ? nam : nullptr, nam_size > nam_bytes ? nam_bytes : nam_size,
                           graphics_in_sequence);
}

} // namespace

// The square sheet: shape 0 in vantrel_web_sheet_shaped.
web_sheet* vantrel_web_sheet(const unsigned char* dat, int dat_size, double dat_file_size, const unsigned char* nam,
                             int nam_size, int has_names)
{
    return vantrel_web_sheet_shaped(dat, dat_size, dat_file_size, nam, nam_size, has_names, 0);
}

// shape 1 draws the printed layout, 2 the screen layout, and any other value the square one. Gives
// nullptr when either allocation fails. Otherwise the caller owns the sheet and frees it with
// vantrel_web_free_sheet.
web_sheet* vantrel_web_sheet_shaped(const unsigned char* dat, int dat_size, double dat_file_size,
                                    const unsigned char* nam, int nam_size, int has_names, int shape)
{
    const sheet_library library = library_of(dat, dat_size, dat_file_size, nam, nam_size, has_names);
    const sheet_shape drawn = shape == 1 ? sheet_printed : shape == 2 ? sheet_screen : sheet_square;

    // nothrow new turns a failed allocation into a nullptr result for the page rather than an
    // exception.
    std::unique_ptr<web_sheet> sheet(new (std::nothrow) web_sheet);
    if (sheet == nullptr)
        return nullptr;
    // The width comes from the layout alone and the height from the library as well, so the buffer
    // can be sized before anything is drawn.
    const int width = layout_of(drawn).width;
    const int height = contact_sheet_height(library, drawn);
    // Both sides are cast to size_t before multiplying, so the byte count is not formed as an int
    // product.
    sheet->pixels.reset(new (std::nothrow) unsigned char[static_cast<std::size_t>(width) *
                                                         static_cast<std::size_t>(height)]);
    // Returning here lets the unique_ptr delete the half-made sheet.
    if (sheet->pixels == nullptr)
        return nullptr;
    sheet->picture = {width, height, sheet->pixels.get()};
    // Counts the graphics the sheet holds plus those past its limit; for example, 291 held and 9
    // past gives 300.
    sheet->graphics = static_cast<double>(library.graphic_count + library.graphics_past_limit);

    // walk_sheet fills walk from the library first; draw_contact_sheet then reads both, drawing
    // through the scratch page image into sheet->picture.
    sheet_walk walk;
    walk_sheet(library, walk);
    page_image scratch;
    draw_contact_sheet(library, walk, scratch, sheet->picture, drawn);
    // Ownership passes to the page here; nothing is freed until vantrel_web_free_sheet.
    return sheet.release();
}

// A booklet handed to the page: the PDF file's bytes.
struct web_booklet {
    std::vector<unsigned char> pdf;
};

// Builds the booklet from the same clamped library as a sheet. A non-zero letter chooses US Letter
// paper, otherwise A4. title labels the booklet. Gives nullptr when allocation or make_booklet
// fails.
web_booklet* vantrel_web_booklet(const unsigned char* dat, int dat_size, double dat_file_size,
                                 const unsigned char* nam, int nam_size, int has_names, const char* title,
                                 int letter)
{
    const sheet_library library = library_of(dat, dat_size, dat_file_size, nam, nam_size, has_names);
    std::unique_ptr<web_booklet> booklet(new (std::nothrow) web_booklet);
    if (booklet == nullptr)
        return nullptr;
    sheet_walk walk;
    walk_sheet(library, walk);
    // part and book are locals that stay alive until make_booklet has returned.
    // label_sheet_booklet fills them from the library and its walk.
    sheet_booklet_part part;
    booklet_library book;
    label_sheet_booklet(library, walk, title, part, book);
    // One library goes into the booklet, hence the count of 1.
    if (make_booklet(&book, 1, letter != 0 ? paper_size::letter : paper_size::a4, booklet->pdf) != 0)
        return nullptr;
    return booklet.release();
}

// Valid until vantrel_web_free_booklet; its length comes from vantrel_web_booklet_size.
const unsigned char* vantrel_web_booklet_bytes(const web_booklet* booklet)
{
    return booklet->pdf.data();
}

int vantrel_web_booklet_size(const web_booklet* booklet)
{
    return static_cast<int>(booklet->pdf.size());
}

void vantrel_web_free_booklet(web_booklet* booklet)
{
    delete booklet;
}

// The width, height and pixels accessors read the sheet's picture; the pixels stay owned by the
// sheet.
int vantrel_web_sheet_width(const web_sheet* sheet)
{
    return sheet->picture.width;
}

int vantrel_web_sheet_height(const web_sheet* sheet)
{
    return sheet->picture.height;
}

const unsigned char* vantrel_web_sheet_pixels(const web_sheet* sheet)
{
    return sheet->picture.pixels;
}

double vantrel_web_sheet_graphics(const web_sheet* sheet)
{
    return sheet->graphics;
}

void vantrel_web_free_sheet(web_sheet* sheet)
{
    delete sheet;
}

// A PNG handed to the page. encoder is released by the free function as well as on a failed
// encode, so deleting a web_png never skips release_png_encoder.
struct web_png {
    png_encoder encoder;
    png_file file;
};

web_png* vantrel_web_sheet_png(const web_sheet* sheet)
{
    std::unique_ptr<web_png> png(new (std::nothrow) web_png);
    if (png == nullptr)
        return nullptr;
    // A failed encode releases the encoder here, because unique_ptr's delete alone would not call
    // release_png_encoder.
    if (encode_png(png->encoder, sheet->picture, png->file) != 0) {
        release_png_encoder(png->encoder);
        return nullptr;
    }
    return png.release();
}

// file.data is read up to vantrel_web_png_size bytes, until vantrel_web_free_png.
const unsigned char* vantrel_web_png_bytes(const web_png* png)
{
    return png->file.data;
}

int vantrel_web_png_size(const web_png* png)
{
    return static_cast<int>(png->file.size);
}

void vantrel_web_free_png(web_png* png)
{
    // Releases the encoder before the web_png holding it is deleted.
    release_png_encoder(png->encoder);
    delete png;
}

// A disk run's result. report takes console stream 1 and errors every other stream. images[v]
// names the image whose bytes are bytes[v], the two growing in step. failed is set unless the run
// got to its end.
struct web_disk {
    bool failed = false;
    std::string report;
    std::string errors;
    std::vector<disk_image> images;
    std::vector<std::vector<unsigned char>> bytes;
};

namespace {

// Takes the console's messages: the report apart from the failures.
int take_message(void* context, int stream, const char* text, std::size_t size)
{
    // Appends stream 1 to report and any other stream to errors, and always gives 0.
    web_disk& disk = *static_cast<web_disk*>(context);
    (stream == 1 ? disk.report : disk.errors).append(text, size);
    return 0;
}

// The libraries the page handed over, converted as vantrel-disk converts
// them; false after saying why they cannot all go on a disk.
bool collect_web_libraries(int count, const unsigned char* const* dats, const int* dat_sizes,
                           const unsigned char* const* nams, const int* nam_sizes, const char* const* dat_names,
                           const char* const* bases, const double* dates, console& out,
                           std::vector<disk_library>& libraries)
{
    // With no libraries the run is refused before any vector is filled.
    if (count < 1) {
        console_note(out, "libraries", "none to put on a disk");
        return false;
    }
    // One default disk_library per library given, filled in place below.
    libraries.assign(static_cast<std::size_t>(count), disk_library{});
    walk_buffers buffers;
    bool ok = true;
    for (int i = 0; i < count; ++i) {
        disk_library& library = libraries[static_cast<std::size_t>(i)];
        // snprintf cuts each name to its buffer. The .NAM path is always the base name plus
        // ".NAM", whatever name the page gave the names file.
        std::snprintf(library.paths.base, sizeof library.paths.base, "%s", bases[i]);
        std::snprintf(library.paths.dat, sizeof library.paths.dat, "%s", dat_names[i]);
        std::snprintf(library.paths.nam, sizeof library.paths.nam, "%s.NAM", bases[i]);
        // Dates arrive as doubles and are truncated toward zero into int64.
        library.dated = static_cast<std::int64_t>(dates[i]);
        // A negative size is read as 0 bytes.
        memory_library_reader reader(dats[i], static_cast<std::size_t>(dat_sizes[i] < 0 ? 0 : dat_sizes[i]),
                                     nams[i], static_cast<std::size_t>(nam_sizes[i] < 0 ? 0 : nam_sizes[i]));
        // Every library is collected even after one has failed, so each says its own failures; ok
        // only records that one did.
        if (!collect_library(reader, {library.paths.dat, library.paths.nam}, library.paths.base, out, buffers,
                             library))
            ok = false;
    }
    // The distinct-subdirectory check runs only when every library was collected.
    return ok && subdirectories_are_distinct(libraries, out);
}

// Makes the images into disk, or says in disk.errors why not.
void make_disk_images(int count, const unsigned char* const* dats, const int* dat_sizes,
                      const unsigned char* const* nams, const int* nam_sizes, const char* const* dat_names,
                      const char* const* bases, const double* dates, int blocks, int two_img,
                      const char* image_base, web_disk& disk)
{
    // This console names itself vantrel-disk and sends each message into disk through
    // take_message.
    console out{"vantrel-disk", 0, take_message, &disk};
    // failed stays true on every early return and is cleared only at the end.
    disk.failed = true;
    // A block count outside 7..prodos_max_total_blocks is refused before any library is read.
    if (blocks < 7 || blocks > static_cast<int>(prodos_max_total_blocks)) {
        console_note(out, "libraries", "none to put on a disk");
        return;
    }
    std::vector<disk_library> libraries;
    if (!collect_web_libraries(count, dats, dat_sizes, nams, nam_sizes, dat_names, bases, dates, out, libraries))
        return;
    volume_plan plan;
    if (plan_disk_images(libraries, static_cast<std::uint32_t>(blocks), plan, out) != 0)
        return;
    char run_image[path_buffer_size];
    // The image name is image_base plus ".2mg" for a 2IMG image, ".po" otherwise; name_disk_images
    // derives every volume's name from it.
    std::snprintf(run_image, sizeof run_image, "%s%s", image_base, two_img != 0 ? ".2mg" : ".po");
    disk.images = name_disk_images(plan, run_image);
    disk.bytes.resize(disk.images.size());
    disk_image_memory memory = disk_image_memory_of(64);
    for (std::size_t v = 0; v < disk.images.size(); ++v) {
        // Reserves room for all the blocks plus a 2IMG header before the sink appends to the
        // vector.
        disk.bytes[v].reserve(static_cast<std::size_t>(plan.total_blocks) * prodos_block_size +
                              prodos_2mg_header_size);
        prodos_vector_sink sink(disk.bytes[v]);
        // Writes volume v; the first failure stops the run with failed still set, and the wrapper
        // then clears images and bytes.
        if (write_disk_image(plan, static_cast<int>(v), libraries,
                             two_img != 0 ? image_format::two_img : image_format::blocks, disk.images, memory,
                             sink, out) != 0)
            return;
    }
    // The report is said only after every image has been written.
    report_disk_images(libraries, plan, disk.images, out);
    disk.failed = false;
}

// Makes the DOS 3.3 disks into disk, or says in disk.errors why not.
void make_dos33_disks(int count, const unsigned char* const* dats, const int* dat_sizes,
                      const unsigned char* const* nams, const int* nam_sizes, const char* const* dat_names,
                      const char* const* bases, const double* dates, int pages, const char* image_base,
                      web_disk& disk)
{
    console out{"vantrel-disk", 0, take_message, &disk};
    disk.failed = true;
    std::vector<disk_library> libraries;
    if (!collect_web_libraries(count, dats, dat_sizes, nams, nam_sizes, dat_names, bases, dates, out, libraries))
        return;
    dos33_run_plan plan;
    // Any non-zero pages is passed as true.
    if (plan_dos33_images(libraries, pages != 0, plan, out) != 0)
        return;
    char run_image[path_buffer_size];
    // Every DOS 3.3 image name is derived from image_base plus ".dsk".
    std::snprintf(run_image, sizeof run_image, "%s.dsk", image_base);
    disk.images = name_dos33_images(plan, run_image);
    disk.bytes.resize(disk.images.size());
    dos33_image_memory memory = dos33_image_memory_of();
    // As with ProDOS images, the first image that fails ends the run.
    for (std::size_t v = 0; v < disk.images.size(); ++v)
        if (make_dos33_image(plan, v, libraries, disk.images, memory, disk.bytes[v], out) != 0)
            return;
    report_dos33_images(libraries, plan, disk.images, out);
    disk.failed = false;
}

// Adds the libraries to the disk image named disk_name into disk, or says in
// disk.errors why not.
void add_to_disk(int count, const unsigned char* const* dats, const int* dat_sizes, const unsigned char* const* nams,
                 const int* nam_sizes, const char* const* dat_names, const char* const* bases, const double* dates,
                 const unsigned char* image, double image_size, const char* disk_name, int replace, web_disk& disk)
{
    console out{"vantrel-disk", 0, take_message, &disk};
    disk.failed = true;
    // The size is checked as a double, before anything is copied or any library is read.
    if (image_size > static_cast<double>(input_size_limit)) {
        console_note(out, disk_name, "larger than any ProDOS disk image");
        return;
    }
    std::vector<disk_library> libraries;
    if (!collect_web_libraries(count, dats, dat_sizes, nams, nam_sizes, dat_names, bases, dates, out, libraries))
        return;
    // The whole image is copied; add_to_disk_image works on that copy, and the page's bytes stay
    // as they were.
    std::vector<unsigned char> file(image, image + static_cast<std::size_t>(image_size));
    const disk_add_result added = add_to_disk_image(file, disk_name, replace != 0, libraries, out);
    // A refused add keeps failed set.
    if (added == disk_add_result::refused)
        return;
    // Only an added result hands back an image, under disk_name. Any other result that is not
    // refused ends with failed cleared and no image at all.
    if (added == disk_add_result::added) {
        disk_image& named = disk.images.emplace_back();
        std::snprintf(named.path.text, sizeof named.path.text, "%s", disk_name);
        disk.bytes.push_back(std::move(file));
    }
    disk.failed = false;
}

} // namespace

// Gives nullptr only when the web_disk itself cannot be allocated. On a failed run the images and
// bytes are cleared, but report and errors are kept, so the page can still read what was said.
web_disk* vantrel_web_disk_images(int count, const unsigned char* const* dats, const int* dat_sizes,
                                  const unsigned char* const* nams, const int* nam_sizes,
                                  const char* const* dat_names, const char* const* bases, const double* dates,
                                  int blocks, int two_img, const char* image_base)
{
    std::unique_ptr<web_disk> disk(new (std::nothrow) web_disk);
    if (disk == nullptr)
        return nullptr;
    make_disk_images(count, dats, dat_sizes, nams, nam_sizes, dat_names, bases, dates, blocks, two_img, image_base,
                     *disk);
    if (disk->failed) {
        disk->images.clear();
        disk->bytes.clear();
    }
    return disk.release();
}

web_disk* vantrel_web_dos33_images(int count, const unsigned char* const* dats, const int* dat_sizes,
                                   const unsigned char* const* nams, const int* nam_sizes,
                                   const char* const* dat_names, const char* const* bases, const double* dates,
                                   int pages, const char* image_base)
{
    std::unique_ptr<web_disk> disk(new (std::nothrow) web_disk);
    if (disk == nullptr)
        return nullptr;
    make_dos33_disks(count, dats, dat_sizes, nams, nam_sizes, dat_names, bases, dates, pages, image_base, *disk);
    if (disk->failed) {
        disk->images.clear();
        disk->bytes.clear();
    }
    return disk.release();
}

// 1 when the run failed, 0 otherwise.
int vantrel_web_disk_failed(const web_disk* disk)
{
    return disk->failed ? 1 : 0;
}

const char* vantrel_web_disk_errors(const web_disk* disk)
{
    return disk->errors.c_str();
}

const char* vantrel_web_disk_report(const web_disk* disk)
{
    return disk->report.c_str();
}

// Images are indexed from 0 to this count minus one in the accessors below.
int vantrel_web_disk_image_count(const web_disk* disk)
{
    return static_cast<int>(disk->images.size());
}

const char* vantrel_web_disk_image_name(const web_disk* disk, int i)
{
    return disk->images[static_cast<std::size_t>(i)].path.text;
}

const unsigned char* vantrel_web_disk_image_bytes(const web_disk* disk, int i)
{
    return disk->bytes[static_cast<std::size_t>(i)].data();
}

// Given as a double, like the other sizes the page receives as doubles.
double vantrel_web_disk_image_size(const web_disk* disk, int i)
{
    return static_cast<double>(disk->bytes[static_cast<std::size_t>(i)].size());
}

web_disk* vantrel_web_add_to_disk(int count, const unsigned char* const* dats, const int* dat_sizes,
                                  const unsigned char* const* nams, const int* nam_sizes,
                                  const char* const* dat_names, const char* const* bases, const double* dates,
                                  const unsigned char* image, double image_size, const char* disk_name, int replace)
{
    std::unique_ptr<web_disk> disk(new (std::nothrow) web_disk);
    if (disk == nullptr)
        return nullptr;
    add_to_disk(count, dats, dat_sizes, nams, nam_sizes, dat_names, bases, dates, image, image_size, disk_name,
                replace, *disk);
    if (disk->failed) {
        disk->images.clear();
        disk->bytes.clear();
    }
    return disk.release();
}

void vantrel_web_free_disk(web_disk* disk)
{
    delete disk;
}

// One converted file: its name in the output directory and its bytes.
struct web_file {
    std::string name;
    std::vector<unsigned char> bytes;
};

// The files of one conversion, in the order they were made.
struct web_files {
    std::vector<web_file> files;
};

namespace {

// The files of a conversion kept in memory, as vantrel's directory would
// hold them.
class memory_destination final : public conversion_destination {
public:
    // Keeps a reference to made, which must outlive the destination.
    explicit memory_destination(web_files& made) : made_(made) {}

    int begin() override { return 0; }

    // Records the index of the new, still empty entry so that finish_page fills it. An index stays
    // right even when files reallocates.
    int open_page(const char* name) override
    {
        page_at_ = made_.files.size();
        made_.files.push_back({name, {}});
        return 0;
    }

    // The name is ignored; the bytes go to the page most recently opened.
    int finish_page(const char*, const page_image& page) override
    {
        made_.files[page_at_].bytes.assign(page.begin(), page.end());
        return 0;
    }

    // A file whose name is already present is overwritten in place and keeps its earlier position,
    // as a file rewritten in a directory would; otherwise it is appended. The search covers every
    // entry. Each call gives made.
    minipix_result put_minipix(const char* name, const minipix_bytes& file) override
    {
        for (web_file& earlier : made_.files)
            if (earlier.name == name) {
                earlier.bytes.assign(file.begin(), file.end());
                return minipix_result::made;
            }
        made_.files.push_back({name, std::vector<unsigned char>(file.begin(), file.end())});
        return minipix_result::made;
    }

private:
    web_files& made_;
    std::size_t page_at_ = 0;
};

// Swallows every message and reports success, so the conversion runs with no console output.
int discard_message(void*, int, const char*, std::size_t)
{
    return 0;
}

} // namespace

web_files* vantrel_web_convert(const unsigned char* dat, int dat_size, const unsigned char* nam, int nam_size,
                               int has_names)
{
    std::unique_ptr<web_files> made(new (std::nothrow) web_files);
    if (made == nullptr)
        return nullptr;
    // Reserves room up front; entries are reached by index, so growing past it does no harm.
    made->files.reserve(graphics_in_sequence + 40);
    // A negative size is read as 0. Names are passed only when has_names is set and nam_size is
    // positive; otherwise the reader gets nullptr and 0.
    memory_library_reader reader(dat, static_cast<std::size_t>(dat_size < 0 ? 0 : dat_size),
                                 has_names != 0 ? nam : nullptr,
                                 static_cast<std::size_t>(has_names != 0 && nam_size > 0 ? nam_size : 0));
    memory_destination dest(*made);
    console out{"vantrel", 0, discard_message, nullptr};
    walk_buffers buffers;
    // The paths are empty and the totals are dropped; the result is whatever files the walk made.
    convert_library(reader, {"", ""}, dest, out, buffers);
    return made.release();
}

int vantrel_web_files_count(const web_files* made)
{
    return static_cast<int>(made->files.size());
}

const char* vantrel_web_file_name(const web_files* made, int i)
{
    return made->files[static_cast<std::size_t>(i)].name.c_str();
}

const unsigned char* vantrel_web_file_bytes(const web_files* made, int i)
{
    return made->files[static_cast<std::size_t>(i)].bytes.data();
}

int vantrel_web_file_size(const web_files* made, int i)
{
    return static_cast<int>(made->files[static_cast<std::size_t>(i)].bytes.size());
}

void vantrel_web_free_files(web_files* made)
{
    delete made;
}

namespace {

// vantrel-import's --fit, --dither, --threshold and --invert, as the page
// numbers them.
picture_options picture_options_of(int fit, int dither, int threshold, int invert)
{
    constexpr fit_mode fits[] = {fit_mode::contain, fit_mode::cover, fit_mode::stretch, fit_mode::none};
    constexpr dither_mode dithers[] = {dither_mode::none, dither_mode::floyd_steinberg, dither_mode::atkinson};
    picture_options options;
    options.fit = fits[fit >= 0 && fit < 4 ? fit : 0];
    options.dither = dithers[dither >= 0 && dither < 3 ? dither : 0];
    // The threshold is clamped into 0..255; for example, 300 gives 255 and -5 gives 0.
    options.threshold = threshold < 0 ? 0 : threshold > 255 ? 255 : threshold;
    options.invert = invert != 0;
    return options;
}

} // namespace

// A picture the browser decodes, arriving row by row. allowed is judged from the header size
// alone. decoded starts as web_picture_decoded until the page says otherwise. rows_added counts
// the rows fed to fit, which works in memory.
struct web_picture {
    int width = 0;
    int height = 0;
    picture_options options;
    picture_outcome allowed = picture_outcome::made; // what the header's size allows
    int decoded = web_picture_decoded;
    int rows_added = 0;
    std::unique_ptr<double[]> memory;
    std::unique_ptr<row_fit> fit;
};

web_picture* vantrel_web_picture(int width, int height, int fit, int dither, int threshold, int invert)
{
    std::unique_ptr<web_picture> picture(new (std::nothrow) web_picture);
    if (picture == nullptr)
        return nullptr;
    picture->width = width;
    picture->height = height;
    picture->options = picture_options_of(fit, dither, threshold, invert);
    // When the size is refused, nothing more is allocated, and vantrel_web_picture_rows ignores
    // every row.
    picture->allowed = picture_size_outcome(width, height, picture->options);
    if (picture->allowed != picture_outcome::made)
        return picture.release();
    picture->memory.reset(new (std::nothrow) double[row_fit_memory(width)]);
    picture->fit.reset(new (std::nothrow) row_fit);
    if (picture->memory == nullptr || picture->fit == nullptr) {
        // A failed allocation is recorded as no_memory rather than ending in nullptr, so the
        // import can name the picture it refuses.
        picture->allowed = picture_outcome::no_memory;
        return picture.release();
    }
    // row_fit_begin runs only once both buffers exist.
    row_fit_begin(*picture->fit, width, height, picture->options, picture->memory.get());
    return picture.release();
}

// 1 tells the page to send rows; 0 means they would be ignored.
int vantrel_web_picture_wanted(const web_picture* picture)
{
    return picture->allowed == picture_outcome::made ? 1 : 0;
}

// rgba holds rows of 4 bytes per pixel, back to back. Row r starts r*4*width bytes in; for
// example, with width 100, row 2 starts at byte 800 and goes to row y+2.
void vantrel_web_picture_rows(web_picture* picture, int y, int rows, const unsigned char* rgba)
{
    if (picture->allowed != picture_outcome::made)
        return;
    for (int r = 0; r < rows; ++r)
        row_fit_add(*picture->fit, y + r, rgba + static_cast<std::size_t>(r) * 4 * static_cast<std::size_t>(picture->width),
                    4, 0, 1, picture->width);
    // Counted even when rows repeat; import_web_picture compares the total with height.
    picture->rows_added += rows;
}

// why replaces decoded, which import_web_picture then reads.
void vantrel_web_picture_undecoded(web_picture* picture, int why)
{
    picture->decoded = why;
}

void vantrel_web_free_picture(web_picture* picture)
{
    delete picture;
}

// An imported library. dat and nam grow in step, one graphic record and one name record per
// graphic, with graphics counting them. errors holds one "NAME[:LINE]: REASON" line per refusal.
struct web_library {
    std::vector<unsigned char> dat;
    std::vector<unsigned char> nam;
    int graphics = 0;
    std::string errors;
};

namespace {

// Appends the record and its name together, so the .DAT and .NAM stay aligned graphic for graphic.
void add_to_library(web_library& made, const graphic_record& record, const name_record& name)
{
    made.dat.insert(made.dat.end(), record.begin(), record.end());
    made.nam.insert(made.nam.end(), name.begin(), name.end());
    ++made.graphics;
}

// A graphic named from text found with it (a file name, a page's place), as
// vantrel-import names it.
void add_named(web_library& made, const graphic_record& record, const char* found)
{
    // made.graphics, the count so far, is passed as this graphic's number. kept is filled by
    // name_record_for_found but not used here.
    name_record named;
    minipix_file_name kept;
    name_record_for_found(found, made.graphics, named, kept);
    add_to_library(made, record, named);
}

// Notes why the file named name (at line, when it is not 0) is refused.
void refuse(web_library& made, const char* name, int line, const char* reason)
{
    char where[32];
    where[0] = '\0';
    if (line != 0)
        std::snprintf(where, sizeof where, ":%d", line);
    made.errors.append(name);
    made.errors.append(where);
    made.errors.append(": ");
    made.errors.append(reason);
    made.errors.push_back('\n');
}

// Text art gives its own name records, so they are kept as they are.
void take_art_graphic(void* context, const name_record& name, const graphic_record& record, int)
{
    add_to_library(*static_cast<web_library*>(context), record, name);
}

// A page's graphic is named from the text found with it.
void take_page_graphic(void* context, int, const graphic_record& record, const char* name)
{
    add_named(*static_cast<web_library*>(context), record, name);
}

// A disk image's graphics, taken as vantrel-import takes them.
struct disk_taking {
    web_library* made;
    bool keep_blank;
};

void take_disk_graphic(void* context, const char*, const graphic_record& record, const char* found)
{
    add_named(*static_cast<disk_taking*>(context)->made, record, found);
}

// A page on a disk whose graphics cannot be taken refuses the source under its own name and gives
// -1. last is passed on as the disk reports it.
int take_disk_page(void* context, const char* source, const char* page_name, const page_image& page,
                   directory_contents& contents, bool last)
{
    const disk_taking& taking = *static_cast<disk_taking*>(context);
    // The sink's second callback ignores what it is handed.
    const page_graphic_sink sink{taking.made, take_page_graphic, [](void*, int) {}};
    if (take_page_graphics(page, page_name, contents, taking.keep_blank, last, false, sink) != 0) {
        refuse(*taking.made, source, 0, not_a_vantrel_page);
        return -1;
    }
    return 0;
}

void refuse_disk_part(void* context, const char* where, const char* reason)
{
    refuse(*static_cast<disk_taking*>(context)->made, where, 0, reason);
}

// What vantrel-import finds beside a page: the MiniPix files among the
// files, as in a directory of those files alone.
struct web_import_files {
    int count;
    const unsigned char* const* files;
    const int* sizes;
    const char* const* names;
    web_picture* const* pictures;
    bool keep_blank;
    picture_options options; // for the pictures the core decodes itself
    directory_contents beside;
};

// A negative size is read as 0.
std::size_t size_of(const web_import_files& given, int i)
{
    return static_cast<std::size_t>(given.sizes[i] < 0 ? 0 : given.sizes[i]);
}

// Page names are noted in beside and skipped. Any other file with a MiniPix trailer becomes a
// MiniPix entry with its name and its first record's bytes, unused so far. The entries are sorted
// once every file has been seen.
void find_minipix_beside(web_import_files& given)
{
    for (int i = 0; i < given.count; ++i) {
        if (note_page_name(given.names[i], given.beside) ||
            !has_minipix_trailer(given.files[i], size_of(given, i)))
            continue;
        minipix_entry& entry = given.beside.minipix.emplace_back();
        std::snprintf(entry.name, sizeof entry.name, "%s", given.names[i]);
        std::memcpy(entry.record.data(), given.files[i], entry.record.size());
        entry.used = false;
    }
    sort_minipix(given.beside);
}

// A picture the browser does not decode as vantrel-import does, decoded by
// vantrel-import's own decoders, PNG by libpng, JPEG by libjpeg-turbo and
// BMP and PNM by stb_image, compiled into the core; refused as vantrel-import refuses it,
// or as no input at all when it is no picture of theirs either.
void import_core_picture(web_library& made, const unsigned char* bytes, std::size_t size, const char* name,
                         const picture_options& options)
{
    // Three decoders, tried through picture_decoded_to_graphic, with 3 as the count of the array.
    constexpr picture_decoder decoders[] = {decode_png, decode_jpeg, decode_bmp_pnm};
    graphic_record record;
    // The outcome chooses the refusal; made names the graphic from the file's picture name.
    const picture_result result = picture_decoded_to_graphic(bytes, size, options, record, decoders, 3);
    if (result.outcome == picture_outcome::not_picture) {
        refuse(made, name, 0, no_import_input);
    } else if (result.outcome == picture_outcome::no_memory) {
        refuse(made, name, 0, "there is not enough memory for this picture");
    } else if (result.outcome != picture_outcome::made) {
        char text[256];
        picture_refusal(result, text);
        refuse(made, name, 0, text);
    } else {
        char stem[path_buffer_size];
        picture_name_of(name, stem);
        add_named(made, record, stem);
    }
}

// A picture the browser decoded into picture, or refused as vantrel-import
// refuses it.
void import_web_picture(web_library& made, const unsigned char* bytes, std::size_t size, const char* name,
                        const web_picture* picture)
{
    picture_result result;
    char text[256];
    // A PNG chunk running past the end is refused before anything the browser reported is looked
    // at.
    if (!png_chunks_fit(bytes, size)) {
        picture_damaged(result, "a chunk runs past the end of the file");
    } else if (picture->allowed != picture_outcome::made && picture->allowed != picture_outcome::no_memory &&
               picture->decoded != web_picture_unreadable_header) {
        result.outcome = picture->allowed;
        result.width = picture->width;
        result.height = picture->height;
        if (result.outcome == picture_outcome::corrupt)
            picture_damaged(result, "it has no pixels");
    } else if (picture->allowed == picture_outcome::no_memory) {
        refuse(made, name, 0, "there is not enough memory for this picture");
        return;
    } else if (picture->decoded != web_picture_decoded || picture->rows_added != picture->height) {
        refuse(made, name, 0,
               picture->decoded == web_picture_differs
                   ? "a picture this browser does not decode as vantrel-import does (its pixels partly "
                     "transparent, or a GIF image past its screen): import it with vantrel-import"
                   : "a picture this browser does not decode: import it with vantrel-import, which says what is "
                     "wrong with it");
        return;
    } else {
        graphic_levels levels;
        fitted_area area;
        row_fit_end(*picture->fit, levels, area);
        graphic_record record;
        levels_to_graphic(levels, area, picture->options, record);
        char stem[path_buffer_size];
        picture_name_of(name, stem);
        add_named(made, record, stem);
        return;
    }
    // The two header-based branches end here, turning the result into text.
    picture_refusal(result, text);
    refuse(made, name, 0, text);
}

// File i, as vantrel-import takes it: a MiniPix file or a graphic, a page
// image, text art or a picture, each checked whole before any of its
// graphics is taken.
void import_web_file(web_library& made, web_import_files& given, int i)
{
    const char* name = given.names[i];
    // Works on a copy; recognise_input and the readers below take the vector.
    std::vector<unsigned char> bytes(given.files[i], given.files[i] + size_of(given, i));
    // blocks is only a starting value; recognise_input sets the container a disk image uses.
    prodos_container container = prodos_container::blocks;
    switch (recognise_input(name, bytes, container)) {
    case input_kind::minipix:
    case input_kind::graphic: {
        graphic_record record;
        // A MiniPix file or graphic gives the first record-size bytes as one graphic.
        std::memcpy(record.data(), bytes.data(), record.size());
        char found[path_buffer_size];
        graphic_name_of(name, found);
        add_named(made, record, found);
        return;
    }
    case input_kind::page: {
        page_image page;
        std::memcpy(page.data(), bytes.data(), page.size());
        char page_name[path_buffer_size];
        graphic_name_of(name, page_name);
        // Each page is named from the files beside it afresh, as each
        // page file given to vantrel-import is.
        directory_contents beside = given.beside;
        const page_graphic_sink sink{&made, take_page_graphic, [](void*, int) {}};
        if (take_page_graphics(page, page_name, beside, given.keep_blank, true, false, sink) != 0)
            refuse(made, name, 0, not_a_vantrel_page);
        return;
    }
    case input_kind::disk_image: {
        disk_taking taking{&made, given.keep_blank};
        const disk_graphics_sink sink{&taking, take_disk_graphic, take_disk_page, refuse_disk_part};
        // Disk parts are refused through refuse_disk_part, each under its place on the disk.
        take_disk_graphics(bytes, container, name, 0, {}, sink);
        return;
    }
    case input_kind::text_art: {
        text_art_error error;
        // A first pass whose sink drops every graphic checks the whole file, so text art with an
        // error on any line adds no graphic at all.
        text_art_sink check{nullptr, [](void*, const name_record&, const graphic_record&, int) {}};
        if (read_text_art(bytes.data(), bytes.size(), check, error) != 0) {
            refuse(made, name, error.line, error.reason);
            return;
        }
        // The second pass, after a clean check, adds each graphic with its own name.
        text_art_sink sink{&made, take_art_graphic};
        read_text_art(bytes.data(), bytes.size(), sink, error);
        return;
    }
    case input_kind::missing:
    case input_kind::directory:
    case input_kind::not_regular:
    case input_kind::other:
        break;
    }
    // Anything unrecognised is tried as a picture: by the browser's decoding when the page gave a
    // web_picture for it, by the core's decoders otherwise.
    if (given.pictures != nullptr && given.pictures[i] != nullptr)
        import_web_picture(made, bytes.data(), bytes.size(), name, given.pictures[i]);
    else
        import_core_picture(made, bytes.data(), bytes.size(), name, given.options);
}

} // namespace

// Gives nullptr only when allocation fails. Otherwise the caller owns the library until
// vantrel_web_free_import, refusals and all.
web_library* vantrel_web_import(int count, const unsigned char* const* files, const int* sizes,
                                const char* const* names, web_picture* const* pictures, int keep_blank, int fit,
                                int dither, int threshold, int invert)
{
    std::unique_ptr<web_library> made(new (std::nothrow) web_library);
    if (made == nullptr)
        return nullptr;
    web_import_files given{count, files, sizes, names, pictures, keep_blank != 0,
                           picture_options_of(fit, dither, threshold, invert), {}};
    // MiniPix files are found first, so every page sees all the MiniPix files given, whatever
    // their order.
    find_minipix_beside(given);
    // Files are imported in the order given, which is the order of their graphics in the .DAT and
    // .NAM.
    for (int i = 0; i < count; ++i)
        import_web_file(*made, given, i);
    return made.release();
}

// The .DAT bytes, vantrel_web_import_dat_size of them, valid until the library is freed.
const unsigned char* vantrel_web_import_dat(const web_library* made)
{
    return made->dat.data();
}

int vantrel_web_import_dat_size(const web_library* made)
{
    return static_cast<int>(made->dat.size());
}

const unsigned char* vantrel_web_import_nam(const web_library* made)
{
    return made->nam.data();
}

int vantrel_web_import_nam_size(const web_library* made)
{
    return static_cast<int>(made->nam.size());
}

int vantrel_web_import_graphics(const web_library* made)
{
    return made->graphics;
}

// Empty when no file was refused.
const char* vantrel_web_import_errors(const web_library* made)
{
    return made->errors.c_str();
}

void vantrel_web_free_import(web_library* made)
{
    delete made;
}
