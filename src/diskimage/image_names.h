// The names of the image files a run writes and of their volumes.
//
// An image's format comes from the extension of its name, in any case:
// .po and .hdv hold the blocks in ProDOS order and nothing else, .2mg the
// 2IMG header and then the same blocks. A run that needs several images
// writes them under the name with "-1", "-2", ... before the extension
// (ART.po gives ART-1.po, ART-2.po). A volume is named after its image file:
// the file name without directory and extension, made to fit ProDOS; a
// numbered image's volume is the fitted name of the run's image, cut to
// leave room for "." and the number (ART-1.po gives ART.1, the seventeenth
// of ABCDEFGHIJKLMN.po ABCDEFGHIJKL.17), so that no two volumes of a run
// share a name.
#pragma once

#include "library/library_names.h"
#include "platform/platform.h"
#include "prodos/prodos_volume.h"

// Whether text equals lower (written in lower case) in any case of its
// ASCII letters: "PO", "Po" and "po" are all "po".
bool same_in_any_case(const char* text, const char* lower);

enum class image_format {
    blocks,  // .po, .hdv
    two_img, // .2mg
};

// The format the name's extension asks for (the suffixes of
// prodos/image_container.h); false when it names none.
bool image_format_of(const char* path, image_format& format);

// Whether the name ends in .dsk or .do, in any case: a DOS 3.3 disk's.
bool is_dos33_image_name(const char* path);

struct image_path {
    char text[platform_path_size];
};

// The name of image number (1, 2, ...) of a run that writes several.
image_path numbered_image_path(const char* path, int number);

// base, made to fit ProDOS, with "." and number (2 on) after it; the fitted
// base is cut so that the whole name fits in 15 characters
// (ABCDEFGHIJKLMNO and 2 give ABCDEFGHIJKLM.2).
void fit_numbered_name(const char* base, int number, char out[prodos_max_name_length + 1]);

// The volume name of the image at path into name; given gets the file name
// without its extension. number is 0 for the one image of a run, and for
// image 1, 2, ... of a run that writes several, the path is the run's
// image (unnumbered): given is then the numbered image's name. Gives
// whether name and given differ.
bool volume_name_of(const char* path, int number, char name[prodos_max_name_length + 1],
                    char given[path_buffer_size]);
