/*
 * Checks the digest that sums up a content folder and the stamp that remembers the last digest
 * recorded. The digest tests fill a small folder, change one thing at a time and compare with the
 * first result; the stamp tests record short made-up digests and ask which one still matches. A
 * digest depends on the program's identity as well as on the files, and an empty one means there
 * is nothing to compare, so it is neither recorded nor matched. Each test works in its own
 * temporary folder.
 */
#include "content/ContentStamp.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>

#include "support/TempDir.hpp"

namespace rideout {
namespace {

namespace fs = std::filesystem;

// Replaces a file that is already there. The stream is a temporary, so it is closed, and its bytes
// handed over, before the function returns.
void write(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

// A small content folder: what the digest reads is any file, at any depth.
void fill(const fs::path& root) {
    write(root / "scenes/Menu.json", R"({"objects": [{"name": "A"}]})");
    write(root / "scenes/parts/Ui.json", R"({"objects": []})");
    write(root / "templates/Car.json", R"({"objects": [{"name": "Car", "layer": 4}]})");
    write(root / "settings/build.json", "{}");
}

TEST(ContentStamp, AnyChangeToAnyFileOrToTheProgramGivesAnotherDigest) {
    testing::TempDir tmp;
    const fs::path content = tmp / "content";
    fill(content);
    const std::string original = ContentStamp::digest(content.string(), "build-a");
    ASSERT_EQ(original.size(), 32u);
    EXPECT_EQ(ContentStamp::digest(content.string(), "build-a"), original) << "the same files, the same digest";

    // Only the last change names another program; the others keep the default, so their files
    // alone must alter the digest.
    struct Change {
        std::string what;
        std::function<void(const fs::path&)> apply;
        std::string program = "build-a";
    };
    const std::vector<Change> changes = {
        {"one byte of a scene", [](const fs::path& r) { write(r / "scenes/Menu.json", R"({"objects": [{"name": "B"}]})"); }},
        {"a nested file", [](const fs::path& r) { write(r / "scenes/parts/Ui.json", R"({"objects": [ ]})"); }},
        {"a file grows", [](const fs::path& r) { std::ofstream(r / "settings/build.json", std::ios::app) << " "; }},
        {"a file emptied", [](const fs::path& r) { write(r / "templates/Car.json", ""); }},
        {"a file added", [](const fs::path& r) { write(r / "templates/Van.json", "{}"); }},
        {"a file removed", [](const fs::path& r) { fs::remove(r / "scenes/parts/Ui.json"); }},
        {"a file renamed", [](const fs::path& r) { fs::rename(r / "templates/Car.json", r / "templates/Cab.json"); }},
        {"bytes moved between two files",
         [](const fs::path& r) {
             // The two bytes of build.json move to the end of Menu.json. The total size stays the
             // same, so the digest must also tell which file the bytes belong to.
             write(r / "scenes/Menu.json", R"({"objects": [{"name": "A"}]}{})");
             write(r / "settings/build.json", "");
         }},
        {"another build of the program", [](const fs::path&) {}, "build-b"},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.what);
        // Removed first because fill() only writes its own four files; the added Van.json would
        // otherwise stay for the later changes.
        fs::remove_all(content);
        fill(content);
        c.apply(content);
        EXPECT_NE(ContentStamp::digest(content.string(), c.program), original);
    }

    // A folder reached through a link counts as its own: an edit behind the link is seen.
    fs::remove_all(content);
    fill(content);
    // The files keep their names as seen from the content folder, so the digest must not change
    // when the folder becomes a link.
    fs::rename(content / "templates", tmp / "shared-templates");
    fs::create_directory_symlink(tmp / "shared-templates", content / "templates");
    EXPECT_EQ(ContentStamp::digest(content.string(), "build-a"), original);
    write(tmp / "shared-templates/Car.json", R"({"objects": [{"name": "Car", "layer": 5}]})");
    EXPECT_NE(ContentStamp::digest(content.string(), "build-a"), original);
    // This removes the link itself, not the folder behind it, which goes next.
    fs::remove(content / "templates");
    fs::remove_all(tmp / "shared-templates");

    // A link back up the tree is not followed round: the files are read once, under their own names.
    fs::remove_all(content);
    fill(content);
    // The link points at the content folder that contains it, so a walk that followed it would
    // come back to the same files again and again.
    fs::create_directory_symlink(content, content / "scenes/parts/top");
    EXPECT_EQ(ContentStamp::digest(content.string(), "build-a"), original);
    write(content / "scenes/parts/Ui.json", "{}");
    EXPECT_NE(ContentStamp::digest(content.string(), "build-a"), original);

    // Touching a file without changing it keeps the digest: it is the bytes that count.
    fs::remove_all(content);
    fill(content);
    // An hour ahead, so the file's time surely differs while its bytes don't.
    fs::last_write_time(content / "scenes/Menu.json", fs::file_time_type::clock::now() + std::chrono::hours(1));
    EXPECT_EQ(ContentStamp::digest(content.string(), "build-a"), original);
}

TEST(ContentStamp, NothingIsRememberedWithoutAProgramIdentityOrAReadableFolder) {
    testing::TempDir tmp;
    fill(tmp / "content");
    EXPECT_EQ(ContentStamp::digest((tmp / "content").string(), ""), "");
    // A missing folder gives the empty digest, not the digest of an empty folder.
    EXPECT_EQ(ContentStamp::digest((tmp / "missing").string(), "build-a"), "");
    EXPECT_FALSE(ContentStamp::record(tmp.str(), ""));
    EXPECT_FALSE(ContentStamp::matches(tmp.str(), "")) << "an empty digest matches nothing, even an empty stamp";
    EXPECT_FALSE(ContentStamp::programId().empty()) << "the build writes a build id the stamp is keyed on";
}

TEST(ContentStamp, MatchesOnlyTheDigestLastRecorded) {
    testing::TempDir tmp;
    EXPECT_FALSE(ContentStamp::matches(tmp.str(), "0123")) << "no stamp yet";
    ASSERT_TRUE(ContentStamp::record(tmp.str(), "0123"));
    EXPECT_TRUE(ContentStamp::matches(tmp.str(), "0123"));
    // The whole text has to agree; sharing the first four characters isn't enough.
    EXPECT_FALSE(ContentStamp::matches(tmp.str(), "01234"));
    ASSERT_TRUE(ContentStamp::record(tmp.str(), "4567"));
    EXPECT_FALSE(ContentStamp::matches(tmp.str(), "0123"));
    EXPECT_TRUE(ContentStamp::matches(tmp.str(), "4567"));
    // Counts the folder's entries: the second stamp replaced the first, and no half-written file
    // is left next to it.
    EXPECT_EQ(std::distance(fs::directory_iterator(tmp.path()), fs::directory_iterator()), 1) << "nothing left aside";
    // The folder isn't made on demand, so recording reports failure.
    EXPECT_FALSE(ContentStamp::record((tmp / "no/such/folder").string(), "0123"));
}

// Each start writes its stamp aside under its own name; what killed starts left is swept once old,
// what a start running beside this one is writing is not.
TEST(ContentStamp, AsidesAreEachStartsOwnAndOldOnesAreSwept) {
    testing::TempDir tmp;
    const std::string stamp = ContentStamp::pathIn(tmp.str());
    const auto old = fs::file_time_type::clock::now() - std::chrono::hours(1);
    // One aside without a process number and one with the number of another start.
    for (const std::string left : {".new", ".new.4000001"}) {
        write(stamp + left, "half");
        fs::last_write_time(stamp + left, old);
    }
    // Just written, so its age marks it as still in use.
    write(stamp + ".new.4000002", "0123\n");
    write(tmp / "content.checked.newer", "not an aside");
    // As old as the asides that are swept, so only its name can spare it.
    fs::last_write_time(tmp / "content.checked.newer", old);

    ASSERT_TRUE(ContentStamp::record(tmp.str(), "4567"));
    EXPECT_TRUE(ContentStamp::matches(tmp.str(), "4567"));
    EXPECT_FALSE(fs::exists(stamp + ".new"));
    EXPECT_FALSE(fs::exists(stamp + ".new.4000001"));
    EXPECT_TRUE(fs::exists(stamp + ".new.4000002")) << "another start's, being written";
    EXPECT_TRUE(fs::exists(tmp / "content.checked.newer"));
    // This start's own aside, named by its process number, has become the stamp.
    EXPECT_FALSE(fs::exists(stamp + ".new." + std::to_string(::getpid())));

    // The rename fails (a folder stands where the stamp goes): no aside of ours stays behind.
    fs::remove(stamp);
    // The old stamp file had to go first: write() now makes a folder of that name, and a file
    // can't be renamed over a folder.
    write(fs::path(stamp) / "in-the-way", "");
    EXPECT_FALSE(ContentStamp::record(tmp.str(), "89ab"));
    EXPECT_FALSE(fs::exists(stamp + ".new." + std::to_string(::getpid())));
}

}  // namespace
}  // namespace rideout
