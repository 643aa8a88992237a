// The file-system work of converting a full library, with no pixel work:
// makes the output directory DIR and in it the same 324 files of the same
// sizes as vantrel (33 page images of 8192 bytes and 291 MiniPix files of
// 576 bytes), each written the way vantrel writes it, through a temporary
// file and a rename, in the same order.
//
//   vantrel_baseline DIR
#include "library/set_sequence.h"
#include "platform/platform.h"

#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: vantrel_baseline DIR\n");
        return 2;
    }
    const char* directory = argv[1];
    if (platform_make_directory(directory) != 0)
        return 1;
    static unsigned char page[8192];
    static unsigned char minipix[576];
    char path[platform_path_size];
    int graphic = 0;
    for (char letter : set_letters) {
        std::snprintf(path, sizeof path, "%s/SET.%c", directory, letter);
        platform_temp_file page_file;
        if (platform_create_temp(path, page_file) != 0)
            return 1;
        int in_set = (letter == 'X' || letter == 'Y') ? 6 : 9;
        for (int i = 0; i < in_set; ++i, ++graphic) {
            char name[platform_path_size];
            std::snprintf(name, sizeof name, "%s/G%d", directory, graphic + 1);
            if (platform_write_file_whole(name, minipix, sizeof minipix) != 0)
                return 1;
        }
        if (platform_write_all(page_file.fd, page, sizeof page) != 0 || platform_commit_temp(page_file, path) != 0)
            return 1;
    }
    return 0;
}
