// The names a conversion run derives from the library name on its command
// line: the base name (the library name without its extension), the .DAT
// and .NAM paths beside it, and the output directory, which is the base name.
#pragma once

constexpr int path_buffer_size = 256;

extern char dat_path[path_buffer_size];
extern char nam_path[path_buffer_size];
extern char base_name[path_buffer_size];

// Fills the three buffers from library_name. The extension is everything
// from the last '.' of the last path component on; a name with no '.' there
// is the base name whole. Returns -1, touching nothing else, when the name
// does not fit: more than 255 characters, or a base name of more than 251
// (room for the four-character suffix and the terminating zero).
int derive_library_names(const char* library_name);
