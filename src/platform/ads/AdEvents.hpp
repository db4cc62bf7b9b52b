#pragma once
// What advertising services tell the game, and the small subscriber list that carries it.
// Services deliver events on the main thread only, from their update().
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace rideout {

enum class AdEventKind {
    Initialized,   ///< the service finished starting up (mediation)
    Loaded,        ///< an advertisement is ready to show
    FailedToLoad,  ///< no advertisement this time; message says why
    Opened,        ///< a full-screen advertisement appeared
    Clicked,       ///< the player pressed the advertisement
    Closed,        ///< a full-screen advertisement went away
    FailedToShow,  ///< show was asked for but nothing appeared; message says why
    RewardEarned,  ///< a rewarded advertisement was watched; reward says what
};

const char* toString(AdEventKind kind);

struct AdReward {
    std::string type;   ///< what is granted, as the service names it
    double amount = 0;  ///< how much of it
};

struct AdEvent {
    AdEventKind kind = AdEventKind::Loaded;
    std::string unitId;   ///< the ad unit the event is about (empty for Initialized)
    std::string message;  ///< failures: why
    AdReward reward;      ///< RewardEarned only
};

class AdEvents {
public:
    using Handler = std::function<void(const AdEvent&)>;
    using Id = std::uint64_t;

    /// Calls the handler for events of one kind; the id undoes it.
    Id subscribe(AdEventKind kind, Handler handler);
    /// Calls the handler for every event.
    Id subscribeAll(Handler handler);
    void unsubscribe(Id id);
    void clear() { entries_.clear(); }
    std::size_t size() const { return entries_.size(); }

    /// For services: runs the matching handlers, in subscription order. Handlers may subscribe or
    /// unsubscribe while it runs; the change applies from the next event.
    void emit(const AdEvent& event);

private:
    struct Entry {
        Id id;
        std::optional<AdEventKind> kind;
        Handler handler;
    };
    std::vector<Entry> entries_;
    Id nextId_ = 1;
};

}  // namespace rideout
