#include "content/ContentStamp.hpp"

#include <elf.h>
#include <link.h>
#include <unistd.h>
#include <xxhash.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <vector>

namespace rideout {
namespace fs = std::filesystem;
namespace {

// XXH3's 128-bit digest over the fields, each after its length, so that no two sequences of
// fields give the same bytes. Not a defence against someone forging a stamp (the stamp is the
// player's own file), only against an edit going unnoticed.
class Digest {
public:
    Digest() : state_(XXH3_createState(), XXH3_freeState) {
        if (!state_ || XXH3_128bits_reset(state_.get()) != XXH_OK) state_.reset();
    }

    void add(const void* data, std::size_t size) {
        const std::uint64_t length = size;
        if (state_ && (XXH3_128bits_update(state_.get(), &length, sizeof length) != XXH_OK ||
                       XXH3_128bits_update(state_.get(), data, size) != XXH_OK))
            state_.reset();
    }
    void add(const std::string& text) { add(text.data(), text.size()); }

    /// 32 hexadecimal digits, empty when the digest could not be taken.
    std::string hex() const {
        if (!state_) return {};
        const XXH128_hash_t h = XXH3_128bits_digest(state_.get());
        char out[33];
        std::snprintf(out, sizeof out, "%016llx%016llx", static_cast<unsigned long long>(h.high64),
                      static_cast<unsigned long long>(h.low64));
        return out;
    }

private:
    std::unique_ptr<XXH3_state_t, XXH_errorcode (*)(XXH3_state_t*)> state_;
};

// The aside is `content.checked.new.PID`; older versions wrote `content.checked.new`, which the
// sweep of stale asides also takes.
constexpr const char* kAside = ".new";
constexpr auto kStaleAside = std::chrono::minutes(10);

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
    // Written aside and renamed over, so a start that dies half-way leaves no half stamp. The aside
    // is this process's own, so two starts at once never write into one file.
    const std::string path = pathIn(dataDir);
    const std::string aside = path + kAside + "." + std::to_string(::getpid());
    std::error_code ec;
    bool written;
    {
        std::ofstream out(aside, std::ios::trunc);
        written = out && (out << digest << '\n') && out.flush();
    }
    if (written) fs::rename(aside, path, ec);
    const bool kept = written && !ec;
    if (!kept) fs::remove(aside, ec);
    // A start killed while writing leaves its aside; one this old belongs to no start still running.
    const auto stale = fs::file_time_type::clock::now() - kStaleAside;
    const std::string asides = fs::path(path).filename().string() + kAside;
    for (auto it = fs::directory_iterator(dataDir, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
        std::error_code ignored;
        const std::string name = it->path().filename().string();
        if ((name == asides || name.starts_with(asides + ".")) &&
            it->is_regular_file(ignored) && it->last_write_time(ignored) < stale)
            fs::remove(it->path(), ignored);
    }
    return kept;
}

}  // namespace rideout
