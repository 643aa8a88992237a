// Adding B files to a DOS 3.3 disk that is already there, in place, leaving
// every other sector as it was.
//
// The disk is one dos33_read_volume has read and checked, of any maker. The
// sectors a new file may take are those the bit map marks free that no
// file, the catalog or the VTOC owns, never on track 0 or 17, taken in the
// order of dos33_allocation_order; each file's sectors are laid out as
// dos33_write_disk lays them out, and its catalog entry is the first one
// free, in catalog order: deleted before the catalog's end, or at the end or
// past it, in the room the chain of catalog sectors gives (dos33_reader.h),
// whatever an entry there held, since DOS never reads it. When the entries
// taken reach past the end, the catalog is ended again after the last one,
// as DOS would read it: the next entry's track set to $00 when it is not,
// or, after the room's last entry, its sector's next pointer set to 0, 0.
// A disk whose bit map marks free a sector in use is refused, since DOS's
// next SAVE could write over it. A file that replaces one of its
// name (only a B file that is not locked is replaced) takes that one's
// entry; the sectors of the one replaced are zeroed and marked free first,
// so the new files may take them. What changes besides: the bit map in the
// VTOC, the catalog entries taken and the end after them, and the sectors
// taken or freed (written whole, zero past the data). The VTOC's allocation
// hints are left alone.
#pragma once

#include "dos33/dos33_disk.h"
#include "dos33/dos33_reader.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

enum class dos33_add_status {
    added,
    invalid,      // a name that is no DOS 3.3 name, a name given twice, or a file over 65535 bytes
    name_taken,   // a file of that name is there, and replacing was not asked for
    not_binary,   // the file of that name is not a B file, which is never replaced
    locked,       // the file of that name is locked, and is never replaced
    catalog_full, // fewer unused catalog entries than the new files need
    no_room,      // fewer free sectors than the files need
    marked_free,  // the bit map marks free a sector in use: the volume's free_but_used_reason says which
};

struct dos33_add_outcome {
    dos33_add_status status = dos33_add_status::added;
    std::string name;                 // the file a failure concerns
    int entries_needed = 0;           // files that replace none
    int entries_free = 0;             // catalog entries never used or deleted
    std::uint32_t sectors_needed = 0; // what the files take
    std::uint32_t sectors_free = 0;   // free before, counting those the replaced ones free
    std::vector<bool> replaced;       // one for each file: it replaced one of its name
    std::uint32_t sectors_used = 0;   // marked in use in the bit map after adding
};

// Adds files to the volume read from sectors (DOS order). With replace, one
// that has the name of a B file there replaces it. Gives 0 with sectors
// changed, or -1 with outcome saying why and sectors untouched.
int dos33_add_files(std::span<unsigned char> sectors, const dos33_volume_view& volume,
                    const std::vector<dos33_file>& files, bool replace, dos33_add_outcome& outcome);
