// Packs a graphics library from its text art: a .DAT file of 572-byte
// graphic records and a .NAM file of 16-byte name records.
//
// Text art: for each graphic a line
//     name "TEXT"
// (TEXT at most 16 bytes, padded with zero bytes into its name record)
// followed by 52 rows of 88 characters, '#' for ink and '.' for paper. Ink
// is a 1 bit of the record, paper a 0 bit, as printshop programs read them.
// Empty lines and lines starting with ';' are ignored.
//
//   pack_library ART.txt BASE           writes BASE.DAT and BASE.NAM
//   pack_library --check ART.txt BASE   exits 1 unless they hold exactly that
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

namespace {

constexpr int width = 88;
constexpr int height = 52;

bool fail(const std::string& where, const std::string& what)
{
    std::fprintf(stderr, "pack_library: %s: %s\n", where.c_str(), what.c_str());
    return false;
}

bool pack(const std::string& art_path, std::string& dat, std::string& nam)
{
    std::ifstream art(art_path);
    if (!art)
        return fail(art_path, "cannot open");
    std::string line;
    int line_number = 0;
    int row = height; // rows still expected for the current graphic: none yet
    std::string record;
    while (std::getline(art, line)) {
        ++line_number;
        std::string where = art_path + ":" + std::to_string(line_number);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (row < height) {
            if (static_cast<int>(line.size()) != width || line.find_first_not_of("#.") != std::string::npos)
                return fail(where, "expected a row of 88 '#' and '.' characters");
            for (int byte = 0; byte < width / 8; ++byte) {
                unsigned bits = 0;
                for (int bit = 0; bit < 8; ++bit)
                    bits = (bits << 1) | (line[byte * 8 + bit] == '#' ? 1u : 0u);
                record += static_cast<char>(bits);
            }
            if (++row == height)
                dat += record;
            continue;
        }
        if (line.empty() || line[0] == ';')
            continue;
        std::size_t open = line.find('"');
        std::size_t close = line.rfind('"');
        if (line.rfind("name ", 0) != 0 || open == std::string::npos || close == open)
            return fail(where, "expected  name \"TEXT\"");
        std::string name = line.substr(open + 1, close - open - 1);
        if (name.size() > 16)
            return fail(where, "a name has at most 16 bytes");
        name.resize(16, '\0');
        nam += name;
        record.clear();
        row = 0;
    }
    if (row < height)
        return fail(art_path, "the last graphic has fewer than 52 rows");
    return true;
}

std::string read_all(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool write_all(const std::string& path, const std::string& content)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    return out.good() || fail(path, "cannot write");
}

} // namespace

int main(int argc, char** argv)
{
    bool check = argc == 4 && std::string(argv[1]) == "--check";
    if (argc != 3 && !check) {
        std::fprintf(stderr, "usage: pack_library [--check] ART.txt BASE\n");
        return 2;
    }
    std::string art_path = argv[check ? 2 : 1];
    std::string base = argv[check ? 3 : 2];
    std::string dat, nam;
    if (!pack(art_path, dat, nam))
        return 1;
    if (check) {
        bool same = read_all(base + ".DAT") == dat && read_all(base + ".NAM") == nam;
        if (!same)
            std::fprintf(stderr, "pack_library: %s.DAT or %s.NAM is not packed from %s\n", base.c_str(),
                         base.c_str(), art_path.c_str());
        return same ? 0 : 1;
    }
    return write_all(base + ".DAT", dat) && write_all(base + ".NAM", nam) ? 0 : 1;
}
