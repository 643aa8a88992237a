// Collecting page images and MiniPix files in memory.
#include "diskimage/collected_library.h"

#include "diskimage/image_names.h"
#include "minipix/minipix_file.h"
#include "library/set_sequence.h"

#include <cstring>

namespace {

static_assert(graphics_in_sequence * 2 < 1024, "the index holds a part's files twice over");

// FNV-1a.
std::size_t hash_of(const char* text)
{
    std::uint32_t hash = 2166136261u;
    for (; *text != '\0'; ++text)
        hash = (hash ^ static_cast<unsigned char>(*text)) * 16777619u;
    return hash;
}

} // namespace

collecting_destination::collecting_destination(collected_part& part) : part_(part), by_given_{}, by_name_{}
{
    part_.begun = false;
    part_.graphics = 0;
    part_.pages.clear();
    part_.minipix.clear();
    part_.replacements.clear();
    part_.pages.reserve(sets_in_sequence);
    part_.minipix.reserve(graphics_in_sequence);
    part_.replacements.reserve(graphics_in_sequence);
}

int collecting_destination::find(key by, const char* text) const
{
    const std::uint16_t* table = by == key::given ? by_given_ : by_name_;
    for (std::size_t slot = hash_of(text) % index_size;; slot = (slot + 1) % index_size) {
        if (table[slot] == 0)
            return -1;
        const collected_minipix& m = part_.minipix[table[slot] - 1u];
        if (std::strcmp(by == key::given ? m.given : m.name, text) == 0)
            return table[slot] - 1;
    }
}

void collecting_destination::add(key by, int at)
{
    std::uint16_t* table = by == key::given ? by_given_ : by_name_;
    const collected_minipix& m = part_.minipix[static_cast<std::size_t>(at)];
    std::size_t slot = hash_of(by == key::given ? m.given : m.name) % index_size;
    while (table[slot] != 0)
        slot = (slot + 1) % index_size;
    table[slot] = static_cast<std::uint16_t>(at + 1);
}

// After a file is taken out, the indices behind it have moved.
void collecting_destination::reindex()
{
    std::memset(by_given_, 0, sizeof by_given_);
    std::memset(by_name_, 0, sizeof by_name_);
    for (int at = 0; at < static_cast<int>(part_.minipix.size()); ++at) {
        add(key::given, at);
        add(key::name, at);
    }
}
int collecting_destination::begin()
{
    part_.begun = true;
    return 0;
}

int collecting_destination::open_page(const char* name)
{
    collected_page& page = part_.pages.emplace_back();
    std::strcpy(page.name, name);
    return 0;
}

int collecting_destination::finish_page(const char*, const page_image&)
{
    return 0;
}

void collecting_destination::graphic_drawn(std::int32_t)
{
    ++part_.graphics;
}

minipix_result collecting_destination::put_minipix(const char* name, const minipix_bytes&)
{
    char fitted[prodos_max_name_length + 1];
    prodos_fit_name(name, fitted);
    int replaced = 0;
    const int same_given = find(key::given, name);
    if (same_given != -1) {
        // The directory output's rule: the later file of a name replaces the
        // earlier, under the name the earlier was kept under.
        const collected_minipix& earlier = part_.minipix[static_cast<std::size_t>(same_given)];
        std::strcpy(fitted, earlier.name);
        replaced = earlier.graphic;
        part_.minipix.erase(part_.minipix.begin() + same_given);
        reindex();
    } else if (find(key::name, fitted) != -1) {
        // Met only through the fitting: numbered until no file has the name.
        char numbered[prodos_max_name_length + 1];
        for (int number = 2;; ++number) {
            fit_numbered_name(fitted, number, numbered);
            if (find(key::name, numbered) == -1 && names_a_minipix(numbered))
                break;
        }
        std::strcpy(fitted, numbered);
    }
    collected_minipix& kept = part_.minipix.emplace_back();
    std::strcpy(kept.given, name);
    std::strcpy(kept.name, fitted);
    kept.set = static_cast<int>(part_.pages.size()) - 1;
    kept.graphic = part_.graphics;
    const int at = static_cast<int>(part_.minipix.size()) - 1;
    add(key::given, at);
    add(key::name, at);
    if (replaced != 0) {
        collected_replacement& r = part_.replacements.emplace_back();
        std::strcpy(r.name, fitted);
        r.graphic = kept.graphic;
        r.replaced = replaced;
    }
    return minipix_result::made;
}
