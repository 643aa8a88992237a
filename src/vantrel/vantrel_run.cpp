// The vantrel run: command line, input files, the walk into the output
// directory, and the summary.
#include "vantrel/vantrel_run.h"

#include "console/command_line.h"
#include "convert/conversion_walk.h"
#include "library/library_files.h"
#include "library/set_sequence.h"
#include "vantrel/directory_destination.h"
#include "vantrel/vantrel_messages.h"

#include <cstring>

namespace {

constexpr const char* usage[] = {
    "vantrel [LIBRARY]",
    "vantrel --help | --version",
};
constexpr const char* about[] = {
    "Converts a printshop graphics library, LIBRARY.DAT with the names in LIBRARY.NAM",
    "when it is there, into the directory LIBRARY: Apple II hi-res page images SET.A,",
    "SET.B, ... of nine graphics each, and a MiniPix file for each graphic named.",
    "Without LIBRARY it prints its usage. At most 291 graphics are converted;",
    "vantrel-disk takes several libraries and keeps every graphic.",
};
constexpr const char* exit_status[] = {
    "Exit status: 0 when everything asked for was made, 1 when something failed, 2",
    "for a usage error. Files said to be in place with their write-back unconfirmed",
    "are under their names, but cannot be told to be on the disk.",
};
constexpr program_frame frame{usage, about, {}, {}, exit_status};

// A name that ends in a quote where no file name can hold one: on Windows,
// "C:\Art\" gives C:\Art" as \" keeps the quote.
bool ends_in_stray_quote(const char* name)
{
    std::size_t length = std::strlen(name);
    return length > 0 && name[length - 1] == '"' && !platform_allows_in_name('"');
}

// Whether vantrel NAME would open a .DAT file that is a regular file, as
// the hint of a name nearly right must give: a directory or FIFO at its
// .DAT name would fail again, or wait.
bool opens_a_library(const char* name)
{
    library_files files;
    const bool regular = open_library(name, files) == library_opened::opened && files.dat_regular;
    close_library(files);
    return regular;
}

// A library name that ends in directory separators names the directory
// vantrel made from the library; the name without them may be the library
// meant ("SAMPLER/" for SAMPLER). Gives that name, or an empty one.
void library_before_separators(const char* library_name, char (&meant)[path_buffer_size])
{
    meant[0] = '\0';
    std::size_t length = std::strlen(library_name);
    if (length == 0 || !platform_is_directory_separator(library_name[length - 1]))
        return;
    while (length > 0 && platform_is_directory_separator(library_name[length - 1]))
        --length;
    if (length == 0 || length >= path_buffer_size ||
        (platform_is_directory_separator(':') && library_name[length - 1] == ':'))
        return;
    char candidate[path_buffer_size];
    std::memcpy(candidate, library_name, length);
    candidate[length] = '\0';
    if (opens_a_library(candidate))
        std::memcpy(meant, candidate, length + 1);
}

// The search for a .DAT file whose name differs from the one looked for
// only in the case of its letters: the library name it gives, the
// directory part of the path looked for and the file's base name.
struct case_search {
    const char* wanted;             // the last component of the .DAT path
    const char* directory;          // the directory part of the .DAT path
    std::size_t directory_length;
    char found[path_buffer_size] = {};
};

bool same_but_case(const char* a, const char* b)
{
    for (; *a != '\0' && *b != '\0'; ++a, ++b) {
        auto upper = [](char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; };
        if (upper(*a) != upper(*b))
            return false;
    }
    return *a == *b;
}

void compare_entry(void* context, const char* name)
{
    auto& search = *static_cast<case_search*>(context);
    std::size_t length = std::strlen(name);
    // Only a name whose suffix vantrel reads, .DAT or .dat, can be meant.
    if (search.found[0] != '\0' || length < 5 || !same_but_case(name, search.wanted) ||
        (std::strcmp(name + length - 4, ".DAT") != 0 && std::strcmp(name + length - 4, ".dat") != 0))
        return;
    const std::size_t base_length = length - 4;
    if (search.directory_length + base_length >= sizeof search.found)
        return;
    char meant[path_buffer_size];
    std::memcpy(meant, search.directory, search.directory_length);
    std::memcpy(meant + search.directory_length, name, base_length);
    meant[search.directory_length + base_length] = '\0';
    if (opens_a_library(meant))
        std::memcpy(search.found, meant, search.directory_length + base_length + 1);
}

// The library name meant when no .DAT file is at dat_path but one whose name
// differs only in case stands beside it ("MYART" for myart.DAT), and is a
// regular file: the directory part of dat_path and that file's base name;
// empty when none.
void library_in_other_case(const char* dat_path, char (&meant)[path_buffer_size])
{
    meant[0] = '\0';
    const char* last = last_path_component(dat_path);
    const std::size_t directory_length = static_cast<std::size_t>(last - dat_path);
    char directory[path_buffer_size];
    if (directory_length == 0) {
        std::strcpy(directory, ".");
    } else {
        std::memcpy(directory, dat_path, directory_length);
        directory[directory_length] = '\0';
    }
    case_search search{last, dat_path, directory_length};
    if (platform_list_directory(directory, compare_entry, &search) != 0 || search.found[0] == '\0')
        return;
    std::memcpy(meant, search.found, std::strlen(search.found) + 1);
}

} // namespace

int run_vantrel(int argc, char** argv, console& out)
{
    command_operands operands;
    auto no_option = [](option_use&) -> const char* { return nullptr; };
    const console_command command = read_command_line(frame, argc, argv, no_option, operands, out);
    if (command != console_command::run)
        return answer_command_line(frame, command, out);
    const char* library_name = operands.count > 0 ? operands.first[0] : nullptr;
    say_banner(out);
    if (library_name == nullptr) {
        say_usage(out);
        return 0;
    }
    if (operands.count > 1)
        say_arguments_ignored(out, operands.count - 1);
    if (ends_in_stray_quote(library_name)) {
        say_quote_at_end(out, library_name);
        return 1;
    }
    library_files files;
    const library_opened opened = open_library(library_name, files);
    if (opened == library_opened::missing || opened == library_opened::failed)
        say_unable_to_open(out, files.paths.dat);
    say_library_not_opened(out, library_name, opened, files);
    if (opened != library_opened::opened) {
        char meant[path_buffer_size];
        if (opened == library_opened::not_library) {
            library_before_separators(library_name, meant);
            if (meant[0] != '\0')
                say_did_you_mean(out, library_name, meant);
        } else if (opened == library_opened::missing) {
            library_in_other_case(files.paths.dat, meant);
            if (meant[0] != '\0')
                say_did_you_mean(out, files.paths.dat, meant);
        }
        return 1;
    }
    say_names_not_opened(out, files);
    int failed = files.names_failed ? 1 : 0;

    descriptor_library_reader library(files.dat_fd, files.nam_fd, graphics_in_sequence);
    directory_destination dest(out, files.paths.base, files.paths.nam,
                               input_identities{{files.ids, files.ids + files.id_count}});
    walk_buffers buffers;
    walk_totals totals = convert_library(library, {files.paths.dat, files.paths.nam}, dest, out, buffers);
    if (totals.failed)
        failed = 1;
    if (dest.finish(totals.pages, totals.failed) != 0)
        failed = 1;

    if (!totals.ended) {
        long long left = library.graphics_past_limit();
        if (left > 0)
            say_not_converted(out, files.paths.dat, left);
    }
    if (totals.ended && totals.pages == 0 && !totals.failed)
        say_no_graphics(out, files.paths.dat);
    bool named = files.nam_fd != -1;
    close_library(files);
    if (named)
        say_summary(out, totals.pages, totals.minipix);
    else
        say_summary(out, totals.pages);
    return failed;
}
