#pragma once
// Remembers that the content folder passed the boot check, so an unchanged data set is not read
// and built again at every start. The stamp is a digest of this program's build (its build id:
// a new build may check differently) and of every file under the content folder, its path, size
// and bytes. It is kept in the data folder as `content.checked` and written only after a check
// passed; any change to any file gives another digest, and the whole check runs again.
//
//   const std::string digest = ContentStamp::digest(contentDir);
//   if (!ContentStamp::matches(dataDir, digest)) { ...check everything...; ContentStamp::record(dataDir, digest); }
#include <string>

namespace rideout {

class ContentStamp {
public:
    /// The stamp's file in a data folder.
    static std::string pathIn(const std::string& dataDir);

    /// 32 hexadecimal digits; empty when it cannot be told (a file cannot be read, or the program
    /// carries no build id), in which case nothing is remembered.
    static std::string digest(const std::string& contentDir);
    /// The same for an explicit program identity (tests).
    static std::string digest(const std::string& contentDir, const std::string& programId);
    /// This program's build id as hexadecimal digits, empty when the linker wrote none.
    static const std::string& programId();

    /// True when `digest` is not empty and is the one recorded in the data folder.
    static bool matches(const std::string& dataDir, const std::string& digest);
    /// Keeps `digest` in the (existing) data folder; false when it cannot be written, which only
    /// means the next start checks again. It is written to `content.checked.new.PID` and renamed
    /// over, so starts at once each write their own file; asides older than ten minutes (left by
    /// a start killed while writing) are removed.
    static bool record(const std::string& dataDir, const std::string& digest);
};

}  // namespace rideout
