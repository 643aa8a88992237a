// The fixed places of a ProDOS volume's structures, as Apple's ProDOS 8
// Technical Reference gives them: the storage types, the offsets of the
// fields of a directory header or file entry (several fields share an
// offset in the different kinds of entry), and the sizes of the index
// blocks. Shared by the writer, the reader and the updater of volumes.
#pragma once

#include "prodos/prodos_volume.h"

#include <cstdint>

namespace prodos_layout {

inline constexpr std::uint32_t volume_directory_key = 2;
inline constexpr std::uint32_t bits_per_block = prodos_block_size * 8;
inline constexpr std::uint32_t seedling_max = prodos_block_size;
inline constexpr std::uint32_t pointers_per_index = 256;
inline constexpr std::uint32_t sapling_max = pointers_per_index * prodos_block_size;
inline constexpr std::uint8_t storage_subdirectory_header = 0xE;
inline constexpr std::uint8_t storage_volume_header = 0xF;
inline constexpr unsigned char subdirectory_mark = 0x75;
inline constexpr int at_mark = 0x10;
inline constexpr int at_file_type = 0x10;
inline constexpr int at_key_pointer = 0x11;
inline constexpr int at_blocks_used = 0x13;
inline constexpr int at_eof = 0x15;
inline constexpr int at_creation = 0x18;
inline constexpr int at_version = 0x1C;
inline constexpr int at_min_version = 0x1D;
inline constexpr int at_access = 0x1E;
inline constexpr int at_entry_length = 0x1F;
inline constexpr int at_aux_type = 0x1F;
inline constexpr int at_entries_per_block = 0x20;
inline constexpr int at_file_count = 0x21;
inline constexpr int at_last_mod = 0x21;
inline constexpr int at_bit_map_pointer = 0x23;
inline constexpr int at_parent_pointer = 0x23;
inline constexpr int at_header_pointer = 0x25;
inline constexpr int at_total_blocks = 0x25;
inline constexpr int at_parent_entry_number = 0x25;
inline constexpr int at_parent_entry_length = 0x26;
inline constexpr int entries_start = 4; // after the previous and next pointers

} // namespace prodos_layout
