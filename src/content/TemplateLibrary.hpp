#pragma once
// The object templates of data/templates/<Name>.json: found by name, each read and checked once, on
// first use, and kept. A template file holds exactly one root object; its copies keep its name.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "content/ObjectData.hpp"

namespace rideout {

class TemplateLibrary {
public:
    /// Checks a freshly read template: false with "FILE: PLACE: REASON" in `error`.
    using Checker = std::function<bool(const std::vector<ObjectData>& roots, const std::string& file, std::string& error)>;

    /// Lists the templates in `folder` (a missing folder holds none).
    TemplateLibrary(std::string folder, Checker checker);

    bool has(const std::string& name) const;
    /// Every template name, sorted.
    const std::vector<std::string>& names() const { return names_; }
    std::string pathOf(const std::string& name) const;
    /// The template's tree (one root), read and checked on the first call; a failure is kept too,
    /// so a bad file is reported the same way every time without being read again.
    const std::vector<ObjectData>* get(const std::string& name, std::string& error);

private:
    struct Entry {
        std::vector<ObjectData> roots;
        std::string error;
    };

    std::string folder_;
    Checker checker_;
    std::vector<std::string> names_;
    std::map<std::string, Entry> cache_;
};

}  // namespace rideout
