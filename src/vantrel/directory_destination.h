// The output directory: page images and MiniPix files as files in the
// directory named after the library, reached by a path under it.
//
// Each file is written under a temporary name beside its own and renamed
// onto it only when it is whole, so a file appears under its name complete
// or not at all, and an earlier file of that name stays as it was when the
// new one fails. A link or other file standing at the name is replaced,
// never written through; the library's own files are never replaced. An
// earlier file that is a regular file of one link holding exactly the new
// bytes is left as it is, time stamps and all, and counts as made.
//
// A new file is synced before it replaces an earlier one, and the directory
// once at the end (finish), so that after a power cut every name holds its
// earlier file or its new one whole.
//
// Each graphic that gets no MiniPix file is said on standard error with its
// reason, as is each MiniPix file of the run that a later graphic replaces;
// graphics one after another that get none for the same reason are said in
// one note, as are those past the last name of the .NAM file.
#pragma once

#include "console/console.h"
#include "convert/conversion_destination.h"
#include "inputs/input_files.h"
#include "library/set_sequence.h"
#include "platform/platform.h"
#include "vantrel/vantrel_messages.h"

#include <array>
#include <cstdint>

// What stands at the name of a file about to be made.
enum class place_check {
    free,      // nothing, or a file or link the new file replaces
    directory, // a directory, with the system's reason in errno
    input,     // a file of the library being read: reported, never replaced
};

class directory_destination final : public conversion_destination {
public:
    // Files go into the directory directory (the base name), which begin()
    // makes, or finds already there, and announces; failures are reported
    // through out. No file is put where one of the inputs stands. names_path
    // is the .NAM file the MiniPix names come from, for the notes on them.
    directory_destination(console& out, const char* directory, const char* names_path, input_identities inputs);
    ~directory_destination();

    int begin() override;
    int open_page(const char* name) override;
    void graphic_drawn(std::int32_t position) override;
    int finish_page(const char* name, const page_image& page) override;
    minipix_result put_minipix(const char* name, const minipix_bytes& file) override;
    void minipix_unnamed(const name_record& record, const char* name) override;
    void names_ended() override;
    void say_held() override;

    // The run is over, having made pages page images: syncs the directory
    // when anything was put in it, and, when the run did not fail and page
    // images of an earlier run stand past the last one made, says so. Gives
    // -1 when the sync failed (reported).
    int finish(int pages, bool failed);

private:
    place_check check_place(const char* name, const char* path);
    // The path of a file in the directory, in path_.
    const char* path_of(const char* name);
    // Writes bytes to the temporary file and renames it onto name, at path;
    // a failure is reported and leaves nothing behind.
    // Notes the MiniPix file name made for the graphic just drawn, and says
    // so when it replaces the file of an earlier graphic of the run.
    void note_made(const char* name);
    int write_and_commit(platform_temp_file& temp, const char* name, const char* path, const void* bytes,
                         std::size_t size);

    // The graphic just drawn gets no MiniPix file for reason (given: the
    // name it gives, or "" where the reason names none): held, to be said
    // with the graphics after it that get none for the same reason.
    void hold_no_minipix(no_minipix_reason reason, const char* given);

    // The note held back: graphics first to last get no MiniPix file.
    struct held_note {
        bool held = false;
        no_minipix_reason reason = no_minipix_reason::name_empty;
        char given[name_record_size] = {};
        int first = 0;
        int last = 0;
    };

    // A MiniPix file this run made, and the graphic (from 1) it holds.
    struct made_minipix {
        char name[name_record_size];
        int graphic;
    };

    console& out_;
    const char* directory_;
    const char* names_path_;
    input_identities inputs_;
    bool fresh_ = false;  // begin() made the directory
    bool begun_ = false;  // begin() found or made the directory
    bool changed_ = false; // a file was given a name in it
    platform_temp_file page_;
    platform_process_identity self_; // as the temporary files found it, once one had a name
    std::size_t prefix_length_;
    int graphic_ = 0; // the graphic drawn last, from 1
    held_note held_;
    int names_ended_at_ = 0; // the first graphic past the last name (from 1) while its note is held, or 0
    std::array<made_minipix, graphics_in_sequence> made_{};
    int made_count_ = 0;
    // Each slot 0 (empty) or the number from 1 of an entry of made_; more
    // than twice as many slots as entries, so a probe ends soon.
    std::array<std::int16_t, 1024> made_slots_{};
    char path_[platform_path_size];
};
