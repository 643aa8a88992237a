// Writing page images and MiniPix files into the output directory.
#include "vantrel/directory_destination.h"

#include "library/set_sequence.h"
#include "vantrel/vantrel_messages.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <utility>

directory_destination::~directory_destination()
{
    if (page_.fd != -1)
        platform_discard_temp(page_);
}

namespace {

// Keeps the identity a temporary file found, once it has one, for the next.
struct process_found {
    platform_process_identity& kept;
    const platform_temp_file& temp;
    ~process_found()
    {
        if (kept.pid == 0)
            kept = temp.owner;
    }
};

} // namespace

directory_destination::directory_destination(console& out, const char* directory, const char* names_path,
                                             input_identities inputs)
    : out_(out), directory_(directory), names_path_(names_path), inputs_(std::move(inputs))
{
    // The directory part of every path is made once; a name of up to 15
    // characters always fits behind it, since the directory has at most 251.
    prefix_length_ = std::strlen(directory);
    std::memcpy(path_, directory, prefix_length_);
    path_[prefix_length_++] = platform_directory_separator();
}

const char* directory_destination::path_of(const char* name)
{
    // Copied a byte at a time: a name is a few bytes, one for every file.
    char* at = path_ + prefix_length_;
    while ((*at++ = *name++) != '\0') {
    }
    return path_;
}

int directory_destination::begin()
{
    // An output directory that is already there is used as it is.
    fresh_ = platform_make_directory(directory_) == 0;
    if (!fresh_) {
        int make_error = errno;
        if (platform_check_directory(directory_) != 0) {
            // Something that is no directory stands there (the check's
            // reason for a file is ENOTDIR, or EINVAL on Windows).
            if (make_error == EEXIST && (errno == ENOTDIR || errno == EINVAL))
                say_file_in_the_way(out_, directory_);
            else
                console_report(out_, directory_, make_error != EEXIST ? make_error : errno);
            return -1;
        }
    }
    // Temporary files left by runs that were killed go, whatever their
    // number; those of runs still writing here stay.
    if (!fresh_)
        platform_remove_dead_temps(directory_);
    begun_ = true;
    say_output_directory(out_, directory_);
    return 0;
}

int directory_destination::write_and_commit(platform_temp_file& temp, const char* name, const char* path,
                                            const void* bytes, std::size_t size)
{
    const process_found found{self_, temp};
    if (platform_write_all(temp.fd, bytes, size) != 0) {
        int error_number = errno;
        platform_discard_temp(temp);
        say_held();
        console_report_in(out_, directory_, name, error_number);
        return -1;
    }
    if (platform_commit_temp(temp, path) != 0) {
        int error_number = errno;
        say_held();
        console_report_in(out_, directory_, name, error_number);
        return -1;
    }
    changed_ = true;
    return 0;
}

// Whether a file may be put at path, for name. A directory that this run
// made holds nothing but what the run put there, so there is nothing to
// look at.
place_check directory_destination::check_place(const char* name, const char* path)
{
    if (fresh_)
        return place_check::free;
    platform_file_id standing;
    if (platform_check_replaceable(path, &standing) != 0)
        return place_check::directory;
    if (inputs_.holds(standing)) {
        say_held();
        console_note_in(out_, directory_, name, "is a file of the library being read; not replaced");
        return place_check::input;
    }
    return place_check::free;
}

int directory_destination::open_page(const char* name)
{
    const char* path = path_of(name);
    switch (check_place(name, path)) {
    case place_check::free:
        break;
    case place_check::directory: {
        int error_number = errno;
        say_held();
        console_report_in(out_, directory_, name, error_number);
        return -1;
    }
    case place_check::input:
        return -1;
    }
    page_.owner = self_;
    if (platform_create_temp(path, page_) != 0) {
        int error_number = errno;
        say_held();
        console_report_in(out_, directory_, name, error_number);
        return -1;
    }
    return 0;
}

void directory_destination::graphic_drawn(std::int32_t)
{
    ++graphic_;
}

void directory_destination::minipix_unnamed(const name_record& record, const char* name)
{
    if (name[0] != '\0')
        hold_no_minipix(no_minipix_reason::page_name, name);
    else if (record[0] == 0)
        hold_no_minipix(no_minipix_reason::name_empty, "");
    else
        hold_no_minipix(no_minipix_reason::name_unlettered, "");
}

void directory_destination::hold_no_minipix(no_minipix_reason reason, const char* given)
{
    if (held_.held && held_.reason == reason && held_.last + 1 == graphic_ && std::strcmp(held_.given, given) == 0) {
        held_.last = graphic_;
        return;
    }
    say_held();
    held_.held = true;
    held_.reason = reason;
    std::snprintf(held_.given, sizeof held_.given, "%s", given);
    held_.first = graphic_;
    held_.last = graphic_;
}

// A failure stops the walk, and no graphic past the last name is given a
// note of its own: so the note of the graphics past it is said here, ending
// at the graphic drawn last.
void directory_destination::say_held()
{
    if (held_.held) {
        held_.held = false;
        say_no_minipix(out_, names_path_, directory_, held_.given, held_.first, held_.last, held_.reason);
    }
    if (names_ended_at_ > 0) {
        say_names_ended(out_, names_path_, names_ended_at_, graphic_);
        names_ended_at_ = 0;
    }
}

void directory_destination::names_ended()
{
    say_held();
    names_ended_at_ = graphic_;
}

int directory_destination::finish_page(const char* name, const page_image& page)
{
    // An earlier page with exactly these bytes stays as it is.
    const char* path = path_of(name);
    if (!fresh_ && platform_holds_bytes(path, page.data(), page.size()) == 1) {
        platform_discard_temp(page_);
        return 0;
    }
    return write_and_commit(page_, name, path, page.data(), page.size());
}

minipix_result directory_destination::put_minipix(const char* name, const minipix_bytes& file)
{
    // A name that cannot be a file here gives no MiniPix file, and is no
    // failure: a device on Windows, or a directory standing at the name.
    const char* path = path_of(name);
    if (platform_is_device_name(name)) {
        hold_no_minipix(no_minipix_reason::device_name, name);
        return minipix_result::skipped;
    }
    switch (check_place(name, path)) {
    case place_check::free:
        break;
    case place_check::directory:
        hold_no_minipix(no_minipix_reason::directory_in_the_way, name);
        return minipix_result::skipped;
    case place_check::input:
        return minipix_result::failed;
    }
    // An earlier file with exactly these bytes stays as it is.
    if (fresh_ || platform_holds_bytes(path, file.data(), file.size()) != 1) {
        platform_temp_file temp;
        temp.owner = self_;
        if (platform_create_temp(path, temp) != 0) {
            int error_number = errno;
            say_held();
            console_report_in(out_, directory_, name, error_number);
            return minipix_result::failed;
        }
        if (write_and_commit(temp, name, path, file.data(), file.size()) != 0)
            return minipix_result::failed;
    }
    note_made(name);
    return minipix_result::made;
}

void directory_destination::note_made(const char* name)
{
    // Looked up by a hash of the name, so that a run's notes cost the same
    // for each graphic rather than growing with the graphics before it. A
    // name fits its record; held zero-filled, two words compare it whole.
    made_minipix key{};
    std::size_t length = 0;
    for (; name[length] != '\0'; ++length) {
        if (length + 1 == sizeof key.name)
            return;
        key.name[length] = name[length];
    }
    std::uint64_t words[2];
    std::memcpy(words, key.name, sizeof words);
    std::uint64_t mixed = (words[0] ^ (words[1] * 0x9e3779b97f4a7c15ull)) * 0xbf58476d1ce4e5b9ull;
    std::size_t slot = static_cast<std::size_t>(mixed >> 54) & (made_slots_.size() - 1);
    for (; made_slots_[slot] != 0; slot = (slot + 1) & (made_slots_.size() - 1)) {
        made_minipix& earlier = made_[static_cast<std::size_t>(made_slots_[slot] - 1)];
        if (std::memcmp(earlier.name, key.name, sizeof key.name) == 0) {
            say_held();
            say_minipix_replaced(out_, directory_, name, graphic_, earlier.graphic);
            earlier.graphic = graphic_;
            return;
        }
    }
    if (made_count_ == static_cast<int>(made_.size()))
        return;
    made_minipix& made = made_[static_cast<std::size_t>(made_count_++)];
    std::memcpy(made.name, key.name, sizeof key.name);
    made.graphic = graphic_;
    made_slots_[slot] = static_cast<std::int16_t>(made_count_);
}

int directory_destination::finish(int pages, bool failed)
{
    say_held();
    if (!begun_)
        return 0;
    int result = 0;
    if (changed_ && platform_sync_directory(directory_) != 0) {
        console_report_unconfirmed_files(out_, directory_, errno);
        result = -1;
    }
    if (fresh_ || failed)
        return result;
    // The page images of an earlier run past the last one made.
    std::array<bool, sets_in_sequence> earlier{};
    bool any = false;
    for (int set = pages; set < sets_in_sequence; ++set) {
        const char name[] = {'S', 'E', 'T', '.', set_letters[set], '\0'};
        platform_file_id standing;
        if (platform_check_replaceable(path_of(name), &standing) == 0 && (standing.device != 0 || standing.file != 0)) {
            earlier[static_cast<std::size_t>(set)] = true;
            any = true;
        }
    }
    if (any)
        say_earlier_pages(out_, directory_, earlier);
    return result;
}
