// What the page vantrel.html calls in the core, compiled to WebAssembly: plain
// C functions over bytes in the core's memory, which the page's worker fills
// and reads through the module's heap.
//
// The contact sheet of a library, as vantrel-png draws it:
//
//   sheet = vantrel_web_sheet(dat, dat_size, dat_file_size, nam, nam_size, has_names)
//   vantrel_web_sheet_width(sheet) x vantrel_web_sheet_height(sheet) grey
//   pixels at vantrel_web_sheet_pixels(sheet), one byte each, row by row
//   from the top (0 black, 255 white; see png/grey_picture.h)
//   vantrel_web_free_sheet(sheet)
//
// The page hands over at most the first vantrel_web_sheet_dat_bytes() bytes
// of the .DAT file and the first vantrel_web_sheet_nam_bytes() of the .NAM
// file, which is all a sheet draws, and the .DAT file's whole size, from
// which the sheet counts the records it does not show.
#pragma once

#ifdef __EMSCRIPTEN__
#include <emscripten/emscripten.h>
#else
// Built for this machine, as the fuzz target is, nothing is exported.
#define EMSCRIPTEN_KEEPALIVE
#endif

struct web_sheet;

extern "C" {

// How many bytes of a .DAT file and of a .NAM file a sheet is drawn from.
EMSCRIPTEN_KEEPALIVE int vantrel_web_sheet_dat_bytes();
EMSCRIPTEN_KEEPALIVE int vantrel_web_sheet_nam_bytes();

// Draws the contact sheet of a library: dat holds the first dat_size bytes
// of its .DAT file, whose size is dat_file_size; when has_names is not 0, nam
// holds the first nam_size bytes of its .NAM file. The whole records among
// the bytes given are drawn (vantrel_web_sheet_dat_bytes() at most), the
// file's others are counted in a note. Gives null when the memory for the
// sheet cannot be had.
EMSCRIPTEN_KEEPALIVE web_sheet* vantrel_web_sheet(const unsigned char* dat, int dat_size, double dat_file_size,
                                                  const unsigned char* nam, int nam_size, int has_names);
// The same sheet with each graphic's pixels in a shape, as vantrel-png
// --aspect draws it: 0 square (the sheet above), 1 printed, 2 screen.
EMSCRIPTEN_KEEPALIVE web_sheet* vantrel_web_sheet_shaped(const unsigned char* dat, int dat_size,
                                                         double dat_file_size, const unsigned char* nam,
                                                         int nam_size, int has_names, int shape);
EMSCRIPTEN_KEEPALIVE int vantrel_web_sheet_width(const web_sheet* sheet);
EMSCRIPTEN_KEEPALIVE int vantrel_web_sheet_height(const web_sheet* sheet);
EMSCRIPTEN_KEEPALIVE const unsigned char* vantrel_web_sheet_pixels(const web_sheet* sheet);
// The graphics of the library: its whole records, shown or not.
EMSCRIPTEN_KEEPALIVE double vantrel_web_sheet_graphics(const web_sheet* sheet);
EMSCRIPTEN_KEEPALIVE void vantrel_web_free_sheet(web_sheet* sheet);

// The sheet as the PNG file vantrel-png makes of the same library, the same
// bytes: vantrel_web_png_size(png) bytes at vantrel_web_png_bytes(png); null
// when the memory for it cannot be had.
struct web_png;
EMSCRIPTEN_KEEPALIVE web_png* vantrel_web_sheet_png(const web_sheet* sheet);
EMSCRIPTEN_KEEPALIVE const unsigned char* vantrel_web_png_bytes(const web_png* png);
EMSCRIPTEN_KEEPALIVE int vantrel_web_png_size(const web_png* png);
EMSCRIPTEN_KEEPALIVE void vantrel_web_free_png(web_png* png);

// The booklet of a library, the same bytes as vantrel-png -o BOOK.pdf makes of
// it (--paper letter when letter is not 0), titled title (the library's base
// name, as vantrel-png titles it): the library handed over as for a sheet;
// vantrel_web_booklet_size(booklet) bytes at vantrel_web_booklet_bytes(booklet).
// Null when it could not be made.
struct web_booklet;
EMSCRIPTEN_KEEPALIVE web_booklet* vantrel_web_booklet(const unsigned char* dat, int dat_size, double dat_file_size,
                                                      const unsigned char* nam, int nam_size, int has_names,
                                                      const char* title, int letter);
EMSCRIPTEN_KEEPALIVE const unsigned char* vantrel_web_booklet_bytes(const web_booklet* booklet);
EMSCRIPTEN_KEEPALIVE int vantrel_web_booklet_size(const web_booklet* booklet);
EMSCRIPTEN_KEEPALIVE void vantrel_web_free_booklet(web_booklet* booklet);

// The ProDOS disk images of libraries, as vantrel-disk makes them:
//
//   disk = vantrel_web_disk_images(count, dats, dat_sizes, nams, nam_sizes,
//                                  dat_names, bases, dates, blocks, two_img, image_base)
//   vantrel_web_disk_failed(disk): not 0 when no image was made, and then
//   vantrel_web_disk_errors(disk) says why, as vantrel-disk would
//   vantrel_web_disk_image_count(disk) images, each
//   vantrel_web_disk_image_name(disk, i) with vantrel_web_disk_image_size(disk, i)
//   bytes at vantrel_web_disk_image_bytes(disk, i)
//   vantrel_web_disk_report(disk): the report vantrel-disk prints, lines of text
//   vantrel_web_free_disk(disk)
//
// Library i is the dat_sizes[i] bytes at dats[i], of the .DAT file named
// dat_names[i], and, when nams[i] is not null, the nam_sizes[i] bytes of its
// .NAM file; bases[i] is its base name (ART for ART.DAT), from which its
// subdirectory is named, and dates[i] the time its files are dated with, in
// seconds counted as if local time were UTC (as a ProDOS clock would stamp
// them). The volumes have blocks blocks (280 for 140k, 1600 for 800k, 65535
// for 32m), the images are named image_base and .2mg (2IMG) when two_img is
// not 0, .po otherwise. Gives null when the memory for the answer cannot be
// had.
struct web_disk;
EMSCRIPTEN_KEEPALIVE web_disk* vantrel_web_disk_images(int count, const unsigned char* const* dats, const int* dat_sizes,
                                                       const unsigned char* const* nams, const int* nam_sizes,
                                                       const char* const* dat_names, const char* const* bases,
                                                       const double* dates, int blocks, int two_img,
                                                       const char* image_base);
// The DOS 3.3 disks of libraries, as vantrel-disk --dos33 makes them (with
// --pages when pages is not 0), named image_base.dsk (numbered when there
// are several); the libraries and the answer as above.
EMSCRIPTEN_KEEPALIVE web_disk* vantrel_web_dos33_images(int count, const unsigned char* const* dats,
                                                        const int* dat_sizes, const unsigned char* const* nams,
                                                        const int* nam_sizes, const char* const* dat_names,
                                                        const char* const* bases, const double* dates, int pages,
                                                        const char* image_base);
// The libraries added to a disk image that is there, as vantrel-disk
// --add-to adds them (with --replace when replace is not 0): the libraries
// as above, the image the image_size bytes at image, named disk_name (its
// extension tells its kind: .po, .hdv, .2mg, .do, .dsk). The answer is read
// as above: when the libraries were added, one image, named disk_name, holds
// the disk with them; none when they had no graphics to add.
EMSCRIPTEN_KEEPALIVE web_disk* vantrel_web_add_to_disk(int count, const unsigned char* const* dats,
                                                       const int* dat_sizes, const unsigned char* const* nams,
                                                       const int* nam_sizes, const char* const* dat_names,
                                                       const char* const* bases, const double* dates,
                                                       const unsigned char* image, double image_size,
                                                       const char* disk_name, int replace);
EMSCRIPTEN_KEEPALIVE int vantrel_web_disk_failed(const web_disk* disk);
EMSCRIPTEN_KEEPALIVE const char* vantrel_web_disk_errors(const web_disk* disk);
EMSCRIPTEN_KEEPALIVE const char* vantrel_web_disk_report(const web_disk* disk);
EMSCRIPTEN_KEEPALIVE int vantrel_web_disk_image_count(const web_disk* disk);
EMSCRIPTEN_KEEPALIVE const char* vantrel_web_disk_image_name(const web_disk* disk, int i);
EMSCRIPTEN_KEEPALIVE const unsigned char* vantrel_web_disk_image_bytes(const web_disk* disk, int i);
EMSCRIPTEN_KEEPALIVE double vantrel_web_disk_image_size(const web_disk* disk, int i);
EMSCRIPTEN_KEEPALIVE void vantrel_web_free_disk(web_disk* disk);

// The files vantrel makes of a library in its directory, the page images
// SET.A, SET.B, ... and the MiniPix files, made in memory:
//
//   made = vantrel_web_convert(dat, dat_size, nam, nam_size, has_names)
//   vantrel_web_files_count(made) files, each vantrel_web_file_name(made, i)
//   with vantrel_web_file_size(made, i) bytes at vantrel_web_file_bytes(made, i),
//   in the order vantrel makes them (each page image before its MiniPix files)
//   vantrel_web_free_files(made)
//
// dat holds the dat_size bytes of the .DAT file and, when has_names is not
// 0, nam the nam_size bytes of its .NAM file. As in vantrel's directory, a
// later MiniPix file of a name replaces the earlier one, in its place.
// Gives null when the memory for the files cannot be had.
struct web_files;
EMSCRIPTEN_KEEPALIVE web_files* vantrel_web_convert(const unsigned char* dat, int dat_size, const unsigned char* nam,
                                                    int nam_size, int has_names);
EMSCRIPTEN_KEEPALIVE int vantrel_web_files_count(const web_files* made);
EMSCRIPTEN_KEEPALIVE const char* vantrel_web_file_name(const web_files* made, int i);
EMSCRIPTEN_KEEPALIVE const unsigned char* vantrel_web_file_bytes(const web_files* made, int i);
EMSCRIPTEN_KEEPALIVE int vantrel_web_file_size(const web_files* made, int i);
EMSCRIPTEN_KEEPALIVE void vantrel_web_free_files(web_files* made);

// A picture the page's browser decodes, fitted into a graphic as its rows
// come, as vantrel-import fits it:
//
//   picture = vantrel_web_picture(width, height, fit, dither, threshold, invert)
//     width x height as the file's header gives them; fit 0 contain, 1 cover,
//     2 stretch, 3 none; dither 0 none, 1 floyd-steinberg, 2 atkinson;
//     threshold 0 to 255; invert 0 or 1 (vantrel-import's options)
//   vantrel_web_picture_wanted(picture): 1 when its rows are to be decoded,
//     0 when vantrel-import refuses a picture of that size (or there is no
//     memory for it), which the library's errors then say
//   vantrel_web_picture_rows(picture, y, rows, rgba) for rows of the
//     picture's rows from y, width RGBA pixels each (not premultiplied, the
//     file's own values), every row once; or
//   vantrel_web_picture_undecoded(picture, why) when the browser does not
//     decode it (web_picture_unreadable_header, web_picture_undecodable) or
//     does not give the pixels vantrel-import's decoders give
//     (web_picture_differs)
//   passed to vantrel_web_import with its file, then
//   vantrel_web_free_picture(picture)
//
// Gives null when the memory for it cannot be had.
struct web_picture;
enum : int {
    web_picture_decoded = 0,
    web_picture_unreadable_header = 1,
    web_picture_undecodable = 2,
    web_picture_differs = 3,
};
EMSCRIPTEN_KEEPALIVE web_picture* vantrel_web_picture(int width, int height, int fit, int dither, int threshold,
                                                      int invert);
EMSCRIPTEN_KEEPALIVE int vantrel_web_picture_wanted(const web_picture* picture);
EMSCRIPTEN_KEEPALIVE void vantrel_web_picture_rows(web_picture* picture, int y, int rows, const unsigned char* rgba);
EMSCRIPTEN_KEEPALIVE void vantrel_web_picture_undecoded(web_picture* picture, int why);
EMSCRIPTEN_KEEPALIVE void vantrel_web_free_picture(web_picture* picture);

// A library made of files as vantrel-import makes it of the same files in
// the same order, in a directory that holds them alone:
//
//   made = vantrel_web_import(count, files, sizes, names, pictures, keep_blank)
//   the .DAT file's vantrel_web_import_dat_size(made) bytes at
//   vantrel_web_import_dat(made), the .NAM file's likewise, the graphics
//   added vantrel_web_import_graphics(made), and what was wrong with the
//   files vantrel_web_import_errors(made), a line for each as
//   "NAME: reason", vantrel-import's own (a file that is wrong adds nothing)
//   vantrel_web_free_import(made)
//
// File i is the sizes[i] bytes at files[i], named names[i]: a MiniPix file
// or a graphic, named after its file name; a page image, its graphics named
// after the MiniPix files among the files (keep_blank as --keep-blank);
// text art, named as it names its graphics; a picture, named after its file
// name without its extension: pictures[i] when the page decoded it (GIF),
// else decoded here by vantrel-import's own decoders (PNG, JPEG, BMP, PNM)
// with fit, dither, threshold and invert as for vantrel_web_picture; a disk
// image (.po, .hdv, .2mg, .do, .dsk), its libraries' pages or another
// maker's clip art. Gives null when the memory for the answer cannot be
// had.
struct web_library;
EMSCRIPTEN_KEEPALIVE web_library* vantrel_web_import(int count, const unsigned char* const* files, const int* sizes,
                                                     const char* const* names, web_picture* const* pictures,
                                                     int keep_blank, int fit, int dither, int threshold,
                                                     int invert);
EMSCRIPTEN_KEEPALIVE const unsigned char* vantrel_web_import_dat(const web_library* made);
EMSCRIPTEN_KEEPALIVE int vantrel_web_import_dat_size(const web_library* made);
EMSCRIPTEN_KEEPALIVE const unsigned char* vantrel_web_import_nam(const web_library* made);
EMSCRIPTEN_KEEPALIVE int vantrel_web_import_nam_size(const web_library* made);
EMSCRIPTEN_KEEPALIVE int vantrel_web_import_graphics(const web_library* made);
EMSCRIPTEN_KEEPALIVE const char* vantrel_web_import_errors(const web_library* made);
EMSCRIPTEN_KEEPALIVE void vantrel_web_free_import(web_library* made);
}
