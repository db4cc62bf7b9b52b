#include "content/ContentStamp.hpp"

#include <elf.h>
#include <link.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <vector>

namespace rideout {
namespace fs = std::filesystem;
namespace {

std::uint64_t mix(std::uint64_t x) {
    x ^= x >> 30;
    x *= 0xbf58476d1ce4e5b9ull;
    x ^= x >> 27;
    x *= 0x94d049bb133111ebull;
    return x ^ (x >> 31);
}

std::uint64_t rotl(std::uint64_t x, int r) { return (x << r) | (x >> (64 - r)); }

// Two independent 64-bit lanes over the bytes, eight at a time. Not a defence against someone
// forging a stamp (the stamp is the player's own file), only against an edit going unnoticed.
class Digest {
public:
    void add(const void* data, std::size_t size) {
        const auto* p = static_cast<const unsigned char*>(data);
        std::size_t i = 0;
        for (; i + 8 <= size; i += 8) {
            std::uint64_t w;
            std::memcpy(&w, p + i, 8);
            word(w);
        }
        std::uint64_t tail = 0;
        std::memcpy(&tail, p + i, size - i);
        word(tail ^ (static_cast<std::uint64_t>(size) << 56) ^ size);
    }
    void add(const std::string& text) { add(text.data(), text.size()); }

    std::string hex() const {
        char out[33];
        std::snprintf(out, sizeof out, "%016llx%016llx", static_cast<unsigned long long>(mix(a_ ^ rotl(b_, 17))),
                      static_cast<unsigned long long>(mix(b_ + a_)));
        return out;
    }

private:
    // A multiply by an odd constant and a rotation a lane: every word moves both, in order; the
    // strong mixing is left to hex().
    void word(std::uint64_t w) {
        a_ = rotl((a_ ^ w) * 0x9e3779b97f4a7c15ull, 31);
        b_ = rotl((b_ + w) * 0xc2b2ae3d27d4eb4full, 27);
    }

    std::uint64_t a_ = 0x243f6a8885a308d3ull;
    std::uint64_t b_ = 0x13198a2e03707344ull;
};

int findBuildId(dl_phdr_info* info, std::size_t, void* out) {
    // The program itself comes first and has no name; the libraries follow.
    if (info->dlpi_name && info->dlpi_name[0]) return 0;
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const auto& ph = info->dlpi_phdr[i];
        if (ph.p_type != PT_NOTE) continue;
        const auto* at = reinterpret_cast<const unsigned char*>(info->dlpi_addr + ph.p_vaddr);
        const auto* end = at + ph.p_memsz;
        while (at + sizeof(ElfW(Nhdr)) <= end) {
            const auto* note = reinterpret_cast<const ElfW(Nhdr)*>(at);
            const auto* name = at + sizeof(ElfW(Nhdr));
            const auto* desc = name + ((note->n_namesz + 3) & ~3u);
            if (desc + note->n_descsz > end) break;
            if (note->n_type == NT_GNU_BUILD_ID && note->n_namesz == 4 && std::memcmp(name, "GNU", 4) == 0) {
                auto& id = *static_cast<std::string*>(out);
                for (unsigned k = 0; k < note->n_descsz; ++k) {
                    char byte[3];
                    std::snprintf(byte, sizeof byte, "%02x", desc[k]);
                    id += byte;
                }
                return 1;
            }
            at = desc + ((note->n_descsz + 3) & ~3u);
        }
    }
    return 1;
}

}  // namespace

std::string ContentStamp::pathIn(const std::string& dataDir) { return (fs::path(dataDir) / "content.checked").string(); }

const std::string& ContentStamp::programId() {
    static const std::string id = [] {
        std::string out;
        dl_iterate_phdr(findBuildId, &out);
        return out;
    }();
    return id;
}

std::string ContentStamp::digest(const std::string& contentDir) { return digest(contentDir, programId()); }

std::string ContentStamp::digest(const std::string& contentDir, const std::string& programId) {
    if (programId.empty()) return {};
    std::vector<std::string> files;
    std::error_code ec;
    // Linked folders are followed: the scenes and templates read through them count like any other.
    // Each real folder is entered through a link once, and never the content folder again, so a
    // link back up the tree ends there.
    const auto options = fs::directory_options::follow_directory_symlink;
    std::set<fs::path> linked{fs::canonical(contentDir, ec)};
    for (auto it = fs::recursive_directory_iterator(contentDir, options, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (it->is_symlink(ec) && it->is_directory(ec)) {
            const fs::path real = fs::canonical(it->path(), ec);
            if (!ec && !linked.insert(real).second) it.disable_recursion_pending();
        } else if (!ec && it->is_regular_file(ec)) {
            files.push_back(it->path().lexically_relative(contentDir).generic_string());
        }
    }
    if (ec) return {};
    std::sort(files.begin(), files.end());
    Digest d;
    d.add(programId);
    std::string bytes;
    for (const std::string& file : files) {
        std::ifstream in(fs::path(contentDir) / file, std::ios::binary);
        if (!in) return {};
        in.seekg(0, std::ios::end);
        const std::streamoff size = in.tellg();
        if (size < 0) return {};
        bytes.resize(static_cast<std::size_t>(size));
        in.seekg(0);
        if (!in.read(bytes.data(), size)) return {};
        d.add(file);
        d.add(bytes);
    }
    return d.hex();
}

bool ContentStamp::matches(const std::string& dataDir, const std::string& digest) {
    if (digest.empty()) return false;
    std::ifstream in(pathIn(dataDir));
    std::string recorded;
    return in && std::getline(in, recorded) && recorded == digest;
}

bool ContentStamp::record(const std::string& dataDir, const std::string& digest) {
    if (digest.empty()) return false;
    // Written aside and renamed over, so a start that dies half-way leaves no half stamp.
    const std::string path = pathIn(dataDir);
    const std::string aside = path + ".new";
    {
        std::ofstream out(aside, std::ios::trunc);
        if (!(out << digest << '\n') || !out.flush()) return false;
    }
    std::error_code ec;
    fs::rename(aside, path, ec);
    return !ec;
}

}  // namespace rideout
