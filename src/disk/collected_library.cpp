// Collecting page images and MiniPix files in memory.
#include "disk/collected_library.h"

#include "library/set_sequence.h"

#include <cstring>

collecting_destination::collecting_destination(collected_part& part) : part_(part)
{
    part_.begun = false;
    part_.pages.clear();
    part_.minipix.clear();
    part_.pages.reserve(sets_in_sequence);
    part_.minipix.reserve(graphics_in_sequence);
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

int collecting_destination::finish_page(const char*, const page_image& page)
{
    part_.pages.back().image = page;
    return 0;
}

minipix_result collecting_destination::put_minipix(const char* name, const minipix_bytes& file)
{
    char fitted[prodos_max_name_length + 1];
    prodos_fit_name(name, fitted);
    for (auto at = part_.minipix.begin(); at != part_.minipix.end(); ++at) {
        if (std::strcmp(at->name, fitted) == 0) {
            part_.minipix.erase(at);
            break;
        }
    }
    collected_minipix& kept = part_.minipix.emplace_back();
    std::strcpy(kept.given, name);
    std::strcpy(kept.name, fitted);
    kept.set = static_cast<int>(part_.pages.size()) - 1;
    kept.bytes = file;
    return minipix_result::made;
}
