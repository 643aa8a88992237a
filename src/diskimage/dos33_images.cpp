// DOS 3.3 disks of converted libraries: plan, bytes, report, and adding.
#include "diskimage/dos33_images.h"

#include "diskimage/disk_messages.h"
#include "dos33/dos33_update.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr std::uint32_t disk_sectors = dos33_total_sectors; // 560

const char* plural(int count)
{
    return count == 1 ? "" : "s";
}

// The page of set s of a part, as its file is named.
std::string page_name(const disk_part& part, int s)
{
    return std::string(part.subdirectory) + "." + part.files.pages[static_cast<std::size_t>(s)].name;
}

// The name each item was planned under, by item; null for one no disk holds.
std::vector<const dos33_planned_file*> planned_names(const dos33_run_plan& plan)
{
    std::vector<const dos33_planned_file*> names(plan.items.size(), nullptr);
    for (const dos33_planned_disk& disk : plan.disks)
        for (const dos33_planned_file& file : disk.files)
            names[static_cast<std::size_t>(file.item)] = &file;
    return names;
}

// The library lines: for each part its counts, then the files renamed on
// the disks and those that replaced an earlier one of their name.
void report_libraries(const std::vector<disk_library>& libraries, const dos33_run_plan& plan, console& out)
{
    const std::vector<const dos33_planned_file*> names = planned_names(plan);
    std::size_t item = 0;
    for (std::size_t l = 0; l < libraries.size(); ++l) {
        const disk_library& library = libraries[l];
        if (library.parts.empty())
            say_disk_no_graphics(out, library.paths.dat);
        int before = 0;
        for (std::size_t p = 0; p < library.parts.size(); ++p) {
            const disk_part& part = library.parts[p];
            const int minipix = static_cast<int>(part.files.minipix.size());
            const char* renamed_from = part.renamed ? part.given : nullptr;
            if (plan.pages) {
                say_disk_library(out, library.paths.dat, static_cast<int>(part.files.pages.size()), minipix,
                                 part.subdirectory, renamed_from);
            } else {
                console_print(out, "%s: %d MiniPix file%s in %s", console_shown(library.paths.dat).text, minipix,
                              plural(minipix), part.subdirectory);
                if (renamed_from != nullptr)
                    console_print(out, " (renamed from %s)", console_shown(renamed_from).text);
                console_line(out, "");
            }
            for (; item < plan.items.size() && plan.sources[item].library == static_cast<int>(l) &&
                   plan.sources[item].part == static_cast<int>(p);
                 ++item) {
                const dos33_planned_file* named = names[item];
                if (named != nullptr && named->renamed)
                    say_disk_renamed(out, plan.items[item].name.c_str(), named->name);
            }
            for (const collected_replacement& r : part.files.replacements)
                say_disk_replaced(out, r.name, before + r.graphic, before + r.replaced);
            before += part.files.graphics;
        }
    }
}

// The sets of each part among the files [first, last) of the plan, in the
// order they come: "PART: SET.A to SET.F", then what follows.
template <class Each>
void for_each_part_run(const dos33_run_plan& plan, const std::vector<int>& items, Each each)
{
    std::size_t i = 0;
    while (i < items.size()) {
        const dos33_source& first = plan.sources[static_cast<std::size_t>(items[i])];
        std::size_t end = i + 1;
        while (end < items.size() && plan.sources[static_cast<std::size_t>(items[end])].library == first.library &&
               plan.sources[static_cast<std::size_t>(items[end])].part == first.part)
            ++end;
        each(first, plan.sources[static_cast<std::size_t>(items[end - 1])], i, end);
        i = end;
    }
}

void say_refused(console& out, const char* disk, const dos33_volume_view& volume, const dos33_add_outcome& outcome)
{
    char text[256];
    switch (outcome.status) {
    case dos33_add_status::name_taken:
        std::snprintf(text, sizeof text, "%s is already on the disk (--replace replaces it)", outcome.name.c_str());
        break;
    case dos33_add_status::not_binary: {
        const dos33_read_entry* there = dos33_find_file(volume, outcome.name);
        std::snprintf(text, sizeof text, "%s is a file of type %c on the disk, not a B file, and is never replaced",
                      outcome.name.c_str(), there != nullptr ? there->type_letter() : '?');
        break;
    }
    case dos33_add_status::locked:
        std::snprintf(text, sizeof text, "%s is locked on the disk, and is never replaced", outcome.name.c_str());
        break;
    case dos33_add_status::catalog_full:
        std::snprintf(text, sizeof text, "the catalog is full: the libraries need %d entries, and %d are free",
                      outcome.entries_needed, outcome.entries_free);
        break;
    case dos33_add_status::no_room:
        std::snprintf(text, sizeof text, "does not fit: the libraries need %lu sectors, and %lu are free",
                      static_cast<unsigned long>(outcome.sectors_needed),
                      static_cast<unsigned long>(outcome.sectors_free));
        break;
    case dos33_add_status::marked_free:
        std::snprintf(text, sizeof text, "%s", volume.free_but_used_reason.c_str());
        break;
    case dos33_add_status::invalid:
    case dos33_add_status::added:
        std::snprintf(text, sizeof text, "the files cannot be laid out on the disk");
        break;
    }
    console_note(out, disk, text);
}

// The bytes of the files of one disk into memory.contents, and the
// description pointing at them.
void describe_disk(const dos33_run_plan& plan, const std::vector<dos33_planned_file>& files,
                   const std::vector<disk_library>& libraries, dos33_image_memory& memory)
{
    memory.contents.clear();
    memory.description.files.clear();
    int made_library = -1, made_part = -1;
    for (const dos33_planned_file& planned : files) {
        const dos33_source& source = plan.sources[static_cast<std::size_t>(planned.item)];
        if (source.library != made_library || source.part != made_part) {
            make_part_bytes(libraries[static_cast<std::size_t>(source.library)], source.part, memory.buffers,
                            *memory.part);
            made_library = source.library;
            made_part = source.part;
        }
        const unsigned char* from = nullptr;
        std::size_t size = 0;
        if (source.graphic == 0) {
            from = memory.part->pages[static_cast<std::size_t>(source.set)].data();
            size = dos33_page_bytes;
        } else {
            from = memory.part->minipix[static_cast<std::size_t>(source.graphic) - 1].data();
            size = minipix_file_size;
        }
        memory.contents.insert(memory.contents.end(), from, from + size);
        dos33_file& file = memory.description.files.emplace_back();
        file.name = planned.name;
        file.load_address = source.graphic == 0 ? dos33_page_address : dos33_minipix_address;
        file.tag = static_cast<std::uint32_t>(size);
    }
    // The files point into contents once it holds them all.
    std::size_t at = 0;
    for (dos33_file& file : memory.description.files) {
        file.data = std::span<const unsigned char>(memory.contents.data() + at, file.tag);
        at += file.tag;
    }
}

} // namespace

void list_dos33_files(const std::vector<disk_library>& libraries, bool pages, bool one_group, dos33_run_plan& plan)
{
    plan.pages = pages;
    plan.items.clear();
    plan.sources.clear();
    int group = 0;
    for (std::size_t l = 0; l < libraries.size(); ++l) {
        for (std::size_t p = 0; p < libraries[l].parts.size(); ++p) {
            const disk_part& part = libraries[l].parts[p];
            std::size_t m = 0;
            for (int s = 0; s < static_cast<int>(part.files.pages.size()); ++s, group += one_group ? 0 : 1) {
                const dos33_source base{static_cast<int>(l), static_cast<int>(p), s, 0};
                if (pages) {
                    plan.items.push_back({page_name(part, s), dos33_page_bytes, group});
                    plan.sources.push_back(base);
                }
                for (; m < part.files.minipix.size() && part.files.minipix[m].set == s; ++m) {
                    const collected_minipix& file = part.files.minipix[m];
                    plan.items.push_back({file.given, minipix_file_size, group});
                    dos33_source source = base;
                    source.graphic = file.graphic;
                    plan.sources.push_back(source);
                }
            }
        }
    }
}

int plan_dos33_images(const std::vector<disk_library>& libraries, bool pages, dos33_run_plan& plan, console& out)
{
    list_dos33_files(libraries, pages, false, plan);
    int too_large = -1;
    if (dos33_plan_disks(plan.items, plan.disks, too_large) != 0) {
        const dos33_source& source = plan.sources[static_cast<std::size_t>(too_large)];
        const disk_part& part =
            libraries[static_cast<std::size_t>(source.library)].parts[static_cast<std::size_t>(source.part)];
        char text[96];
        std::snprintf(text, sizeof text, "needs more than the %lu sectors and %d catalog entries of a disk",
                      static_cast<unsigned long>(dos33_file_sectors), dos33_catalog_capacity);
        console_note_in(out, part.subdirectory, part.files.pages[static_cast<std::size_t>(source.set)].name, text);
        return -1;
    }
    if (plan.disks.empty())
        plan.disks.emplace_back();
    return 0;
}

std::vector<disk_image> name_dos33_images(const dos33_run_plan& plan, const char* run_image)
{
    std::vector<disk_image> images(plan.disks.size());
    for (std::size_t d = 0; d < images.size(); ++d) {
        disk_image& image = images[d];
        if (images.size() == 1)
            std::snprintf(image.path.text, sizeof image.path.text, "%s", run_image);
        else
            image.path = numbered_image_path(run_image, static_cast<int>(d) + 1);
        image.volume[0] = '\0';
        image.given[0] = '\0';
        image.renamed = false;
        image.bytes = dos33_disk_bytes;
        image.used = 0;
    }
    return images;
}

dos33_image_memory dos33_image_memory_of()
{
    dos33_image_memory memory;
    memory.contents.reserve(dos33_disk_bytes);
    memory.part = std::make_unique<part_bytes>();
    memory.description.files.reserve(dos33_catalog_capacity);
    return memory;
}

int make_dos33_image(const dos33_run_plan& plan, std::size_t d, const std::vector<disk_library>& libraries,
                     std::vector<disk_image>& images, dos33_image_memory& memory, std::vector<unsigned char>& image,
                     console& out)
{
    const dos33_planned_disk& disk = plan.disks[d];
    describe_disk(plan, disk.files, libraries, memory);
    if (dos33_write_disk(memory.description, image) != 0) {
        console_note(out, images[d].path.text, "the files cannot be laid out on the disk");
        return -1;
    }
    // Track 0, the VTOC and the catalog are in use besides the files.
    images[d].used = disk_sectors - (dos33_file_sectors - disk.sectors_used);
    return 0;
}

void report_dos33_images(const std::vector<disk_library>& libraries, const dos33_run_plan& plan,
                         const std::vector<disk_image>& images, console& out)
{
    report_libraries(libraries, plan, out);
    for (std::size_t d = 0; d < images.size(); ++d) {
        console_print(out, "%s: %llu bytes, DOS 3.3 volume %d, %lu of %lu sectors used\n",
                      console_shown(images[d].path.text).text, images[d].bytes, int{dos33_default_volume},
                      static_cast<unsigned long>(images[d].used), static_cast<unsigned long>(disk_sectors));
        std::vector<int> items;
        for (const dos33_planned_file& file : plan.disks[d].files)
            items.push_back(file.item);
        for_each_part_run(plan, items, [&](const dos33_source& first, const dos33_source& last, std::size_t, std::size_t) {
            const disk_part& part =
                libraries[static_cast<std::size_t>(first.library)].parts[static_cast<std::size_t>(first.part)];
            say_disk_image_sets(out, part.subdirectory, part.files.pages[static_cast<std::size_t>(first.set)].name,
                                part.files.pages[static_cast<std::size_t>(last.set)].name);
        });
    }
}

disk_add_result add_to_dos33_disk(std::span<unsigned char> sectors, const dos33_volume_view& volume, const char* disk,
                                  bool replace, bool pages, const std::vector<disk_library>& libraries, console& out)
{
    dos33_run_plan plan;
    list_dos33_files(libraries, pages, true, plan);
    int too_large = -1;
    dos33_add_outcome outcome;
    if (volume.free_but_used != 0) {
        // Refused before anything else, as a ProDOS volume's bit map is.
        outcome.status = dos33_add_status::marked_free;
        say_refused(out, disk, volume, outcome);
        return disk_add_result::refused;
    }
    if (dos33_plan_disks(plan.items, plan.disks, too_large) != 0) {
        // More than any disk holds: said with what the files need.
        outcome.status = dos33_add_status::no_room;
        outcome.entries_needed = static_cast<int>(plan.items.size());
        outcome.entries_free = volume.free_entries;
        for (const dos33_plan_item& item : plan.items)
            outcome.sectors_needed += dos33_binary_sectors(item.size);
        outcome.sectors_free = volume.free_sectors;
        if (outcome.entries_needed > dos33_catalog_capacity)
            outcome.status = dos33_add_status::catalog_full;
        say_refused(out, disk, volume, outcome);
        return disk_add_result::refused;
    }
    dos33_image_memory memory = dos33_image_memory_of();
    if (!plan.disks.empty()) {
        describe_disk(plan, plan.disks[0].files, libraries, memory);
        if (dos33_add_files(sectors, volume, memory.description.files, replace, outcome) != 0) {
            say_refused(out, disk, volume, outcome);
            return disk_add_result::refused;
        }
    } else {
        outcome.sectors_used = volume.tracks * dos33_sectors_per_track - volume.free_sectors;
    }

    report_libraries(libraries, plan, out);
    console_print(out, "%s: DOS 3.3 volume %d, %lu of %lu sectors used\n", console_shown(disk).text,
                  int{volume.volume}, static_cast<unsigned long>(outcome.sectors_used),
                  static_cast<unsigned long>(volume.tracks * dos33_sectors_per_track));
    std::vector<int> items;
    for (std::size_t i = 0; i < plan.items.size(); ++i)
        items.push_back(static_cast<int>(i));
    for_each_part_run(plan, items, [&](const dos33_source& first, const dos33_source& last, std::size_t from,
                                       std::size_t to) {
        const disk_part& part =
            libraries[static_cast<std::size_t>(first.library)].parts[static_cast<std::size_t>(first.part)];
        const int files = static_cast<int>(to - from);
        int replaced = 0;
        for (std::size_t i = from; i < to; ++i)
            replaced += outcome.replaced[i] ? 1 : 0;
        char done[64];
        if (replaced == 0)
            std::snprintf(done, sizeof done, "%d file%s added", files, plural(files));
        else if (replaced == files)
            std::snprintf(done, sizeof done, "%d file%s replaced", files, plural(files));
        else
            std::snprintf(done, sizeof done, "%d files: %d added, %d replaced", files, files - replaced, replaced);
        const char* first_set = part.files.pages[static_cast<std::size_t>(first.set)].name;
        const char* last_set = part.files.pages[static_cast<std::size_t>(last.set)].name;
        if (std::strcmp(first_set, last_set) == 0)
            console_print(out, "  %s: %s, %s\n", part.subdirectory, first_set, done);
        else
            console_print(out, "  %s: %s to %s, %s\n", part.subdirectory, first_set, last_set, done);
    });
    return plan.items.empty() ? disk_add_result::nothing_to_add : disk_add_result::added;
}
