// Where the conversion walk puts the files it makes: a directory, a disk
// image in memory, or anything else that takes page images and MiniPix files.
#pragma once

#include "hires/hires_page.h"
#include "minipix/minipix_file.h"

#include <cstdint>

// What became of a MiniPix file handed to a destination.
enum class minipix_result {
    made,    // the file is there
    skipped, // the name cannot be a file here; nothing else is wrong
    failed,  // the file could not be made; the failure has been reported
};

// The walk calls these at fixed moments of a conversion. Each that can fail
// reports its own failure before it returns -1 (or minipix_result::failed).
class conversion_destination {
public:
    // The first graphic has been read whole: make the place the files go.
    virtual int begin() = 0;
    // A set's first graphic has been read: the page image named name begins
    // (the walk has cleared its page).
    virtual int open_page(const char* name) = 0;
    // The graphic just read has been drawn at position (0 to 8) of the page
    // open; its MiniPix file, when it gets one, follows.
    virtual void graphic_drawn(std::int32_t position) { static_cast<void>(position); }
    // The set is done: page holds its page image. Called once for every page
    // that open_page began.
    virtual int finish_page(const char* name, const page_image& page) = 0;
    // A graphic has been drawn and has this MiniPix file.
    virtual minipix_result put_minipix(const char* name, const minipix_bytes& file) = 0;
    // A graphic has been drawn and its name record gives no MiniPix file:
    // name, what the record gives, is empty or a page image's name.
    virtual void minipix_unnamed(const name_record& record, const char* name)
    {
        static_cast<void>(record);
        static_cast<void>(name);
    }
    // A graphic has been drawn and the names ended before its name record:
    // it and every graphic after it get no MiniPix file. Called once.
    virtual void names_ended() {}
    // The walk is about to report a failure of its own: whatever the
    // destination holds back to say is said first, so that the run's
    // messages keep the order of its graphics.
    virtual void say_held() {}
    // Whether the destination takes the pages' pixels; one that only notes
    // the files' names is handed pages that were never cleared or drawn on.
    virtual bool takes_pixels() const { return true; }

protected:
    ~conversion_destination() = default;
};
