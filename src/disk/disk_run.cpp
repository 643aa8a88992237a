// The vantrel-disk run: options, the libraries read and their files named,
// the volumes planned, every image built and written, then the report.
//
// The images appear together or not at all: each is built a window of
// blocks at a time, each part's files made from its records as its
// subdirectory comes, and written as it is built into a temporary directory
// beside its name (each synced), and only once
// every one is written, and the report has gone out, are they renamed, one
// after the other, onto their names, with the ending signals held off. A
// failure before that leaves nothing behind; a rename that fails (which the
// checks made first leave little room for) puts back what stood under the
// names renamed onto before it, kept in the temporary directory until then.
// DOS 3.3 disks (--dos33) go the same way, each made whole in memory.
#include "disk/disk_run.h"

#include "console/command_line.h"
#include "diskimage/disk_add.h"
#include "diskimage/disk_change.h"
#include "diskimage/disk_images.h"
#include "diskimage/disk_messages.h"
#include "diskimage/dos33_images.h"
#include "library/library_files.h"
#include "diskimage/disk_library.h"
#include "diskimage/image_names.h"
#include "diskimage/volume_plan.h"
#include "inputs/input_files.h"
#include "platform/platform.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

namespace {

struct disk_options {
    const char* image = nullptr;
    std::string image_typed; // -o and its value as typed, for a usage error
    std::uint32_t total_blocks = automatic_size;
    std::vector<const char*> libraries;
    const char* add_to = nullptr; // --add-to DISK
    bool replace = false;         // --replace
    bool dos33 = false;           // --dos33
    disk_file_choices choices;    // --pages, --gs
};

// The fewest blocks a volume can have: loader, volume directory, bit map.
constexpr std::uint64_t smallest_volume = 7;

enum class size_read { size, no_unit, bad };

// 140k, 800k, 32m or a number of blocks from 7 to 65535 followed by b (each
// in either case). A number with no unit is refused, as it could mean
// either: no_unit when it would be a number of blocks with its b.
size_read parse_size(const char* text, std::uint32_t& blocks)
{
    if (same_in_any_case(text, "140k")) {
        blocks = size_140k;
        return size_read::size;
    }
    if (same_in_any_case(text, "800k")) {
        blocks = size_800k;
        return size_read::size;
    }
    if (same_in_any_case(text, "32m")) {
        blocks = size_32m;
        return size_read::size;
    }
    std::size_t length = std::strlen(text);
    bool unit = length > 0 && (text[length - 1] == 'b' || text[length - 1] == 'B');
    char digits[8];
    std::size_t digit_count = unit ? length - 1 : length;
    if (digit_count >= sizeof digits)
        return size_read::bad;
    std::memcpy(digits, text, digit_count);
    digits[digit_count] = '\0';
    std::uint64_t value = 0;
    if (!read_whole_number(digits, smallest_volume, prodos_max_total_blocks, value))
        return size_read::bad;
    if (!unit)
        return size_read::no_unit;
    blocks = static_cast<std::uint32_t>(value);
    return size_read::size;
}

constexpr const char* usage[] = {
    "vantrel-disk [-o IMAGE] [-s SIZE] [--gs] LIBRARY...",
    "vantrel-disk --dos33 [-o IMAGE] [--pages] LIBRARY...",
    "vantrel-disk --add-to DISK [--replace] [--pages] [--gs] LIBRARY...",
    "vantrel-disk --help | --version",
};
constexpr const char* about[] = {
    "Puts printshop graphics libraries on ProDOS disk images: each library's page",
    "images and MiniPix files in a subdirectory of its own, typed BIN. With --dos33,",
    "on 140k DOS 3.3 disks instead: each MiniPix file a B file at $5800. What does",
    "not fit one image is spread over IMAGE-1, IMAGE-2, ...",
};
enum option {
    image_option,
    size_option,
    dos33_option,
    pages_option,
    gs_option,
    add_to_option,
    replace_option,
    option_count
};
constexpr option_row options_table[] = {
    {"-o", "IMAGE",
     "the image to write: .po or .hdv (ProDOS order) or .2mg (2IMG); with --dos33 .dsk or .do; the first "
     "library's name and .po (.dsk with --dos33) when not given"},
    {"-s", "SIZE",
     "140k, 800k, 32m or a number of blocks from 7b to 65535b (1600b is 800k); when not given, the smallest of "
     "140k, 800k and 32m that holds everything"},
    {"--dos33", nullptr,
     "write 140k DOS 3.3 disks: each MiniPix file a B file of its 576 bytes at $5800, in the one catalog"},
    {"--pages", nullptr,
     "with --dos33 or --add-to: the page images too, on a DOS 3.3 disk as B files of 8184 bytes at $2000 (a "
     "ProDOS disk always holds them)"},
    {"--gs", nullptr, "type the MiniPix files on ProDOS disks $F8, aux type $C313, for the IIgs, not BIN $5800"},
    {"--add-to", "DISK",
     "put the libraries onto the ProDOS or DOS 3.3 disk image DISK (.po, .hdv, .2mg, .do, .dsk) as it is, beside "
     "what is on it"},
    {"--replace", nullptr,
     "with --add-to: replace a subdirectory of the same name (on a DOS 3.3 disk, B files of the same names)"},
};
constexpr const char* exit_status[] = {
    "Exit status: 0 when every image was written, 1 when something failed and",
    "nothing was written, or when the images are said to be in place with their",
    "write-back unconfirmed (under their names, not known to be on the disk), 2",
    "for a usage error.",
};
static_assert(std::size(options_table) == option_count, "a row for each option");
constexpr program_frame frame{usage, about, {}, options_table, exit_status};

// Reads the command line into options.
console_command parse_options(int argc, char** argv, disk_options& options, console& out)
{
    auto take = [&options](option_use& use) -> const char* {
        switch (use.row) {
        case image_option: {
            image_format format;
            if (!image_format_of(use.value, format) && !is_dos33_image_name(use.value))
                return "not a disk image name: it must end in .po, .hdv or .2mg (.dsk or .do with --dos33)";
            options.image = use.value;
            options.image_typed = use.arg;
            if (use.value_apart)
                options.image_typed.append(" ").append(use.value);
            return nullptr;
        }
        case dos33_option:
            options.dos33 = true;
            return nullptr;
        case pages_option:
            options.choices.dos33_pages = true;
            return nullptr;
        case gs_option:
            options.choices.iigs_types = true;
            return nullptr;
        case size_option:
            switch (parse_size(use.value, options.total_blocks)) {
            case size_read::size:
                return nullptr;
            case size_read::no_unit:
                std::snprintf(use.made, sizeof use.made,
                              "a size needs its unit: 140k, 800k or 32m, or %sb for %s blocks", use.value, use.value);
                return use.made;
            case size_read::bad:
                break;
            }
            return "not a disk size: 140k, 800k, 32m or a number of blocks from 7b to 65535b";
        case add_to_option:
            if (!add_to_image_name_is_known(use.value))
                return "not a disk image name: it must end in .po, .hdv, .2mg, .do or .dsk";
            options.add_to = use.value;
            return nullptr;
        case replace_option:
            options.replace = true;
            return nullptr;
        }
        return nullptr;
    };
    command_operands operands;
    const console_command command = read_command_line(frame, argc, argv, take, operands, out);
    if (command != console_command::run)
        return command;
    options.libraries.assign(operands.first, operands.first + operands.count);
    if (options.add_to != nullptr && (options.image != nullptr || options.total_blocks != automatic_size))
        return refuse_command_line(frame, "--add-to", "not with -o or -s: the disk is there already", out);
    if (options.replace && options.add_to == nullptr)
        return refuse_command_line(frame, "--replace", "only with --add-to", out);
    if (options.dos33 && options.add_to != nullptr)
        return refuse_command_line(frame, "--dos33", "not with --add-to: the disk's own file system is used", out);
    if (options.dos33 && options.total_blocks != automatic_size)
        return refuse_command_line(frame, "--dos33", "not with -s: a DOS 3.3 disk is 140k", out);
    if (options.dos33 && options.choices.iigs_types)
        return refuse_command_line(frame, "--gs", "not with --dos33: it types files on ProDOS disks", out);
    if (options.choices.dos33_pages && !options.dos33 && options.add_to == nullptr)
        return refuse_command_line(frame, "--pages", "only with --dos33 or --add-to: a ProDOS disk always holds them",
                                   out);
    if (options.image != nullptr && options.dos33 != is_dos33_image_name(options.image))
        return refuse_command_line(frame, options.image_typed.c_str(),
                                   options.dos33 ? "not a DOS 3.3 disk image name: it must end in .dsk or .do"
                                                 : "a DOS 3.3 disk image name: give --dos33 to write one",
                                   out);
    if (options.libraries.empty())
        return refuse_command_line(frame, nullptr, nullptr, out);
    return console_command::run;
}

// The latest time SOURCE_DATE_EPOCH may give: 9999-12-31 23:59:59 UTC.
constexpr std::uint64_t latest_epoch = 253402300799;

// Opens and converts each library; gives whether all went well. Every
// failure is reported, and the libraries after one are still tried. A
// library named again (ART, ART.DAT, ART.NAM, or another name of the same
// .DAT file) is converted once, where it was first named.
bool collect_libraries(const disk_options& options, const std::int64_t* epoch, console& out,
                       std::vector<disk_library>& libraries)
{
    bool ok = true;
    walk_buffers buffers;
    libraries.reserve(options.libraries.size());
    input_identities seen;
    seen.ids.reserve(options.libraries.size());
    for (const char* name : options.libraries) {
        disk_library& library = libraries.emplace_back();
        library_files files;
        const library_opened opened = open_library(name, files);
        say_library_not_opened(out, name, opened, files);
        say_names_not_opened(out, files);
        if (opened != library_opened::opened) {
            ok = false;
            libraries.pop_back();
            continue;
        }
        if (files.id_count > 0) {
            const platform_file_id dat = files.ids[0];
            if (seen.holds(dat)) {
                close_library(files);
                libraries.pop_back();
                continue;
            }
            seen.ids.push_back(dat);
        }
        library.paths = files.paths;
        if (epoch != nullptr) {
            library.dated = *epoch;
        } else if (library_dat_mtime(files, library.dated) != 0) {
            console_report(out, library.paths.dat, errno);
            ok = false;
        } else {
            // As a ProDOS clock would have stamped it: in local time.
            library.dated += platform_local_offset(library.dated);
        }
        if (files.names_failed)
            ok = false;
        // The records are kept: room for them all at once, when the files
        // tell their sizes.
        const long long dat_size = platform_file_size(files.dat_fd);
        const long long nam_size = files.nam_fd == -1 ? -1 : platform_file_size(files.nam_fd);
        if (dat_size > 0)
            library.graphics.reserve(static_cast<std::size_t>(dat_size));
        if (nam_size > 0)
            library.names.reserve(static_cast<std::size_t>(nam_size));
        descriptor_library_reader reader(files.dat_fd, files.nam_fd);
        if (!collect_library(reader, {library.paths.dat, library.paths.nam}, last_path_component(library.paths.base),
                             out, buffers, library))
            ok = false;
        close_library(files);
    }
    return ok;
}

// --add-to: the disk changed is the file it names, through a symbolic link
// the file the link names, and no other run writes in its directory
// meanwhile; gives the exit status.
int add_libraries_to_disk(const char* disk, bool replace, const disk_file_choices& choices,
                          const std::vector<disk_library>& libraries, console& out)
{
    char target[platform_path_size];
    if (platform_link_target(disk, target) != 0) {
        console_report(out, disk, errno);
        return 1;
    }
    platform_directory_lock lock;
    if (console_hold_directory(out, target, disk, lock) != 0)
        return 1;
    const int status = add_to_disk_file(disk, target, replace, choices, libraries, out);
    platform_unlock_directory(lock);
    return status;
}

// Bytes written to a descriptor as they come; the first failure's errno is
// kept.
class descriptor_sink final : public prodos_byte_sink {
public:
    explicit descriptor_sink(int fd) : fd_(fd) {}
    int put(const unsigned char* bytes, std::size_t size) override
    {
        if (platform_write_all(fd_, bytes, size) == 0)
            return 0;
        error_number = errno;
        return -1;
    }
    // The free blocks at the end are left unwritten: the file reads them
    // as zeros, and neither writing nor syncing it touches them.
    int put_zeros(std::size_t size) override
    {
        if (platform_leave_zeros(fd_, size) == 0)
            return 0;
        error_number = errno;
        return -1;
    }
    int error_number = 0;

private:
    int fd_;
};

// Blocks made at a time: an image goes out as it is built, through one
// window for every image of the run.
constexpr std::size_t window_blocks = 512;

// The images of a run as a set for console_commit_set: each made through
// make(v, sink), which gives 0, -1 after reporting that it cannot be made,
// or -2 when the sink refused bytes; the report said by report.
template <class Make, class Report>
struct image_set {
    Make& make;
    Report& report;

    static int write(void* context, int index, int fd)
    {
        auto& set = *static_cast<image_set*>(context);
        descriptor_sink sink(fd);
        const int made = set.make(static_cast<std::size_t>(index), sink);
        if (made == -2)
            errno = sink.error_number != 0 ? sink.error_number : EIO;
        return made;
    }
    static void say(void* context) { static_cast<image_set*>(context)->report(); }
};

// Says which numbered images past those of this run stand from an earlier
// one: from the first this run did not write, up to the last in a row.
void note_stale_images(const char* run_image, std::size_t written, console& out)
{
    const int first = written == 1 ? 1 : static_cast<int>(written) + 1;
    int last = first - 1;
    platform_file_id id;
    while (platform_path_file_id(numbered_image_path(run_image, last + 1).text, id) == 0)
        ++last;
    if (last >= first)
        say_disk_stale_images(out, run_image, first, last);
}

// Puts the images of a run under their names as one set (console_commit_set),
// each made by make (as image_set takes it), the report said by report; on
// any failure before the renames nothing is left. Gives the exit status.
template <class Make, class Report>
int put_images_unlocked(std::vector<disk_image>& images, const char* run_image, Make& make, Report& report,
                        console& out)
{
    std::vector<const char*> paths;
    for (const disk_image& image : images)
        paths.push_back(image.path.text);
    image_set<Make, Report> set{make, report};
    const int committed = console_commit_set(
        out, {paths.data(), static_cast<int>(paths.size()), image_set<Make, Report>::write, image_set<Make, Report>::say,
              &set, paths[0]});
    if (committed != -1)
        note_stale_images(run_image, images.size(), out);
    return committed == 0 ? 0 : 1;
}

// The same, one run at a time in the images' directory, so that a set is
// never made of two runs' images.
template <class Make, class Report>
int put_images(std::vector<disk_image>& images, const char* run_image, Make& make, Report& report, console& out)
{
    platform_directory_lock lock;
    if (console_hold_directory(out, images[0].path.text, images[0].path.text, lock) != 0)
        return 1;
    const int status = put_images_unlocked(images, run_image, make, report, out);
    platform_unlock_directory(lock);
    return status;
}

// The run's image name: the one given, or the first library's base name
// with the extension.
image_path run_image_name(const disk_options& options, const std::vector<disk_library>& libraries,
                          const char* extension)
{
    image_path image;
    if (options.image != nullptr)
        std::snprintf(image.text, sizeof image.text, "%s", options.image);
    else
        std::snprintf(image.text, sizeof image.text, "%s%s", last_path_component(libraries[0].paths.base),
                      extension);
    return image;
}

// --dos33: the libraries on DOS 3.3 disks.
int write_dos33_images(const disk_options& options, const std::vector<disk_library>& libraries, console& out)
{
    dos33_run_plan plan;
    if (plan_dos33_images(libraries, options.choices.dos33_pages, plan, out) != 0)
        return 1;
    const image_path image = run_image_name(options, libraries, ".dsk");
    std::vector<disk_image> images = name_dos33_images(plan, image.text);
    dos33_image_memory memory = dos33_image_memory_of();
    std::vector<unsigned char> bytes;
    auto make = [&](std::size_t v, prodos_byte_sink& sink) {
        if (make_dos33_image(plan, v, libraries, images, memory, bytes, out) != 0)
            return -1;
        return sink.put(bytes.data(), bytes.size()) == 0 ? 0 : -2;
    };
    auto report = [&] { report_dos33_images(libraries, plan, images, out); };
    return put_images(images, image.text, make, report, out);
}

} // namespace

int run_vantrel_disk(int argc, char** argv, const disk_environment& environment, console& out)
{
    disk_options options;
    const console_command command = parse_options(argc, argv, options, out);
    if (command != console_command::run)
        return answer_command_line(frame, command, out);

    // An empty SOURCE_DATE_EPOCH is taken as unset.
    std::int64_t epoch = 0;
    const char* epoch_text = environment.source_date_epoch;
    const bool have_epoch = epoch_text != nullptr && *epoch_text != '\0';
    if (have_epoch) {
        std::uint64_t value = 0;
        if (!read_whole_number(epoch_text, 0, latest_epoch, value)) {
            say_disk_bad_epoch(out, epoch_text);
            return 1;
        }
        epoch = static_cast<std::int64_t>(value);
    }
    if (options.image != nullptr && std::strlen(options.image) >= path_buffer_size) {
        console_report(out, options.image, ENAMETOOLONG);
        return 1;
    }
    if (options.add_to != nullptr && std::strlen(options.add_to) >= path_buffer_size) {
        console_report(out, options.add_to, ENAMETOOLONG);
        return 1;
    }

    std::vector<disk_library> libraries;
    if (!collect_libraries(options, have_epoch ? &epoch : nullptr, out, libraries))
        return 1;
    // A DOS 3.3 disk has no subdirectories: names that meet there are
    // numbered, file by file.
    if (options.dos33)
        return write_dos33_images(options, libraries, out);
    if (!subdirectories_are_distinct(libraries, out))
        return 1;
    if (options.add_to != nullptr)
        return add_libraries_to_disk(options.add_to, options.replace, options.choices, libraries, out);

    volume_plan plan;
    plan.iigs_types = options.choices.iigs_types;
    if (plan_disk_images(libraries, options.total_blocks, plan, out) != 0)
        return 1;

    const image_path image = run_image_name(options, libraries, ".po");
    image_format format = image_format::blocks;
    image_format_of(image.text, format);

    std::vector<disk_image> images = name_disk_images(plan, image.text);
    disk_image_memory memory = disk_image_memory_of(window_blocks);
    auto make = [&](std::size_t v, prodos_byte_sink& sink) {
        return write_disk_image(plan, static_cast<int>(v), libraries, format, images, memory, sink, out);
    };
    auto report = [&] { report_disk_images(libraries, plan, images, out); };
    return put_images(images, image.text, make, report, out);
}

int run_vantrel_disk(int argc, char** argv, console& out)
{
    disk_environment environment;
    environment.source_date_epoch = std::getenv("SOURCE_DATE_EPOCH");
    return run_vantrel_disk(argc, argv, environment, out);
}
