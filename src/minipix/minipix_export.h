// Name records and MiniPix files.
//
// .NAM file: a plain sequence of 16-byte name records, record k naming
// graphic k of the .DAT file; no header, separator or trailer.
//
//   bytes 0..14   the name, one byte a character, ended by the first byte 0
//   byte  15      never part of the name
//
// A name record gives a file name of 0 to 15 characters from 'A'-'Z',
// '0'-'9' and '.' (minipix_name):
//
//   PIC form      "PIC" ? letter('A'..'Y') digit('1'..'9') end
//                 where end is 0x00..0x20 or 0x80..0xFF, and byte 3 is
//                 anything: the name is "PIC." letter digit, e.g. PIC.A1
//   general form  each byte up to the first 0: 'a'-'z' upper-cased,
//                 'A'-'Z' and '0'-'9' kept, every other byte becomes '.'
//
// MiniPix file: 576 bytes, no header.
//
//   offset 0     572 bytes   the graphic record exactly as in the .DAT file
//   offset 572   4 bytes     0xFF 0xFF 0xFF 0xFF
#pragma once

constexpr int name_record_size = 16;
constexpr int minipix_trailer_size = 4;

// One name record as read (bytes 0..15); after minipix_name, the file name
// as a string. Byte 16 is always 0.
extern unsigned char name_buffer[name_record_size + 1];

// Rewrites the name record in name_buffer into its MiniPix file name.
void minipix_name();

// What export_minipix reports to the conversion run. On the two failures
// errno holds the system's reason.
constexpr int minipix_done = 0;          // a file was made, or silently not
constexpr int minipix_names_failed = -1; // reading the .NAM file failed
constexpr int minipix_write_failed = -2; // writing the MiniPix file failed;
                                         // name_buffer holds its name

// Reads the next name record from nam_fd (nothing when nam_fd is -1) and
// writes graphic as the MiniPix file it names, counting it in
// *minipix_count. A record cut short at the end of the file, an unusable
// name or a file that cannot be created cost the graphic its MiniPix file
// and nothing else.
int export_minipix(int nam_fd, const unsigned char* graphic, int* minipix_count);
