// Fuzz target over the name functions: MiniPix names from name records,
// library names from command-line arguments. Each result is checked against
// the rules the names follow, so a wrong name is a finding as well as a crash.
#include "library/library_names.h"
#include "library/set_sequence.h"
#include "minipix/minipix_file.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

void check_minipix_names(const std::uint8_t* data, std::size_t size)
{
    name_record record{};
    std::memcpy(record.data(), data, size < record.size() ? size : record.size());
    const minipix_file_name name = minipix_name(record);
    const std::size_t length = std::strlen(name.text);
    check(length <= 15);
    for (std::size_t i = 0; i < length; ++i) {
        char c = name.text[i];
        check((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.');
    }
    const minipix_file_name file = minipix_file_name_of(record);
    const std::size_t file_length = std::strlen(file.text);
    check(file_length <= length);
    check(file_length == 0 || (file.text[0] != '.' && file.text[file_length - 1] != '.'));
    check(std::strstr(name.text, file.text) != nullptr);
    (void)is_set_file_name(file.text);
}

void check_library_names(const std::uint8_t* data, std::size_t size)
{
    std::string argument(reinterpret_cast<const char*>(data), size);
    argument.resize(std::strlen(argument.c_str())); // an argument ends at its first zero
    library_paths paths;
    std::memset(&paths, 'x', sizeof paths);
    if (derive_library_names(argument.c_str(), paths) != 0) {
        check(argument.size() >= 252);
        return;
    }
    const std::string base = paths.base;
    check(argument.compare(0, base.size(), base) == 0);
    check(std::string(paths.dat) == base + ".DAT");
    check(std::string(paths.nam) == base + ".NAM");
    (void)names_a_library(paths);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    check_minipix_names(data, size);
    check_library_names(data, size);
    return 0;
}
