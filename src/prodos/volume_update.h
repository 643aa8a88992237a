// Adding subdirectories at the top of a ProDOS volume that is already there,
// in place, leaving every other block as it was.
//
// The volume is one prodos_read_volume has read and checked. Each new
// subdirectory takes an unused entry of the volume directory (the first in
// chain order), which never grows; its blocks are the volume's free blocks,
// lowest first, taken in the order prodos_write_volume lays out a
// subdirectory (its directory blocks, then each entry's blocks in turn), and
// its entries, header and files are written as prodos_write_volume writes
// them. A subdirectory that replaces one of its name takes that one's entry;
// the blocks of the one replaced, and of everything under it, are marked
// free and zeroed. What changes besides: the bit map, the volume
// directory's file_count and the blocks taken or freed. Blocks taken are
// written whole (zero past the data).
#pragma once

#include "prodos/prodos_volume.h"
#include "prodos/volume_reader.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

enum class prodos_add_status {
    added,
    invalid,          // not a subdirectory, a name that is no ProDOS name, or a name given twice
    name_taken,       // an entry of that name is there, and replacing was not asked for
    not_a_directory,  // the entry of that name is a file, which is never replaced
    directory_full,   // the volume directory has no unused entry left for it
    no_room,          // fewer free blocks than the subdirectories need
};

struct prodos_add_outcome {
    prodos_add_status status = prodos_add_status::added;
    std::string name;                // the subdirectory a failure concerns
    std::uint32_t blocks_needed = 0; // what the subdirectories take
    std::uint32_t blocks_free = 0;   // free before, counting those a replaced one frees
    std::vector<bool> replaced;      // one for each subdirectory: it replaced one of its name
    std::uint32_t blocks_used = 0;   // in use on the volume after adding
};

// Adds directories (each is_directory) to the top of the volume read from
// blocks. With replace, one that has the name of a subdirectory there
// replaces it. Gives 0 with blocks changed, or -1 with outcome saying why and
// blocks untouched.
// The hook, when there is one, is told of each subdirectory before its files
// are written, as prodos_stream_volume tells it.
// Only the blocks that change are reached to be changed (prodos_blocks):
// the bit map's, the directory blocks whose entries change, and those taken
// or freed, which are overwritten whole.
int prodos_add_directories(prodos_blocks& blocks, const prodos_volume_view& volume,
                           const std::vector<prodos_entry>& directories, bool replace,
                           prodos_add_outcome& outcome, prodos_contents_hook* hook = nullptr);
int prodos_add_directories(std::span<unsigned char> blocks, const prodos_volume_view& volume,
                           const std::vector<prodos_entry>& directories, bool replace,
                           prodos_add_outcome& outcome, prodos_contents_hook* hook = nullptr);
