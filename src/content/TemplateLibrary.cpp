/*
 * Lists the template names of a folder once, at construction, and reads a template's file only
 * when get() first asks for it. The outcome of that read, tree or error text, goes into cache_ and
 * answers later calls. The names must stay sorted, because has() finds them by binary search.
 */
#include "content/TemplateLibrary.hpp"

#include <algorithm>
#include <filesystem>

#include "content/ObjectTreeReader.hpp"

namespace rideout {
namespace fs = std::filesystem;

TemplateLibrary::TemplateLibrary(std::string folder, Checker checker)
    : folder_(std::move(folder)), checker_(std::move(checker)) {
    // Given an error code, the iterator reports a folder it cannot open through it and starts at
    // the end instead of throwing, so the list stays empty.
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder_, ec))
        if (entry.is_regular_file() && entry.path().extension() == ".json")
            names_.push_back(entry.path().stem().string());
    std::sort(names_.begin(), names_.end());
}

bool TemplateLibrary::has(const std::string& name) const {
    return std::binary_search(names_.begin(), names_.end(), name);
}

std::string TemplateLibrary::pathOf(const std::string& name) const { return (fs::path(folder_) / (name + ".json")).string(); }

const std::vector<ObjectData>* TemplateLibrary::get(const std::string& name, std::string& error) {
    if (!has(name)) {
        error = "no template named \"" + name + "\" in " + folder_;
        return nullptr;
    }
    auto it = cache_.find(name);
    if (it == cache_.end()) {
        Entry entry;
        const std::string path = pathOf(name);
        if (auto roots = ObjectTreeReader::read(path, entry.error)) {
            if (roots->size() != 1)
                entry.error = path + ": objects: a template holds exactly one root object, not " +
                              std::to_string(roots->size());
            else if (!checker_ || checker_(*roots, path, entry.error))
                entry.roots = std::move(*roots);
        }
        // Kept on failure too. Map nodes do not move, so a pointer returned earlier survives later
        // insertions.
        it = cache_.emplace(name, std::move(entry)).first;
    }
    if (!it->second.error.empty()) {
        error = it->second.error;
        return nullptr;
    }
    return &it->second.roots;
}

}  // namespace rideout
