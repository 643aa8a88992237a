// vantrel-import's single files: MiniPix files, text art and pictures.
#include "import/import_state.h"

#include "import/picture_decode.h"
#include "inputs/graphic_sources.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

struct text_art_context {
    import_state* state;
    const char* file;
};

void take_text_art_graphic(void* context, const name_record& name, const graphic_record& record, int line)
{
    auto& art = *static_cast<text_art_context*>(context);
    char source[path_buffer_size + 24];
    std::snprintf(source, sizeof source, "%s line %d", art.file, line);
    // Text art gives its name records as written.
    add_graphic(*art.state, source, record, name, nullptr);
}

} // namespace

int import_minipix(import_state& state, const char* file, const std::vector<unsigned char>& bytes)
{
    graphic_record record;
    std::memcpy(record.data(), bytes.data(), record.size());
    char name[path_buffer_size];
    graphic_name_of(file, name);
    add_named_graphic(state, file, record, state.options->name != nullptr ? state.options->name : name);
    return 0;
}

int import_text_art(import_state& state, const char* file, const std::vector<unsigned char>& bytes)
{
    if (state.options->name != nullptr) {
        console_note(*state.out, file, "text art names its own graphics; --name is for one graphic");
        return -1;
    }
    // Nothing of a text that is wrong is imported: it is read once to check
    // it, and again to take its graphics.
    text_art_error error;
    text_art_sink check{nullptr, [](void*, const name_record&, const graphic_record&, int) {}};
    if (read_text_art(bytes.data(), bytes.size(), check, error) != 0) {
        char where[path_buffer_size + 24];
        if (error.line != 0)
            std::snprintf(where, sizeof where, "%s:%d", file, error.line);
        else
            std::snprintf(where, sizeof where, "%s", file);
        console_note(*state.out, where, error.reason);
        return -1;
    }
    text_art_context context{&state, file};
    text_art_sink sink{&context, take_text_art_graphic};
    read_text_art(bytes.data(), bytes.size(), sink, error);
    return 0;
}

// A picture, or a file that is no kind vantrel-import takes.
int import_picture_or_refuse(import_state& state, const char* file, const std::vector<unsigned char>& bytes)
{
    graphic_record record;
    picture_result result = picture_to_graphic(bytes.data(), bytes.size(), state.options->picture, record);
    if (result.outcome == picture_outcome::no_memory) {
        console_report(*state.out, file, ENOMEM);
        return -1;
    }
    if (result.outcome != picture_outcome::made) {
        char text[256];
        picture_refusal(result, text);
        console_note(*state.out, file, text);
        return -1;
    }
    char stem[path_buffer_size];
    picture_name_of(file, stem);
    add_named_graphic(state, file, record, state.options->name != nullptr ? state.options->name : stem);
    return 0;
}

