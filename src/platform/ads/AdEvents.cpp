/*
 * Keeps subscribers in one list in the order they joined, and runs those whose kind matches an
 * emitted event; ids from one shared counter tie each entry to its later removal.
 */
#include "platform/ads/AdEvents.hpp"

#include <algorithm>

namespace rideout {

const char* toString(AdEventKind kind) {
    switch (kind) {
        case AdEventKind::Initialized: return "initialized";
        case AdEventKind::Loaded: return "loaded";
        case AdEventKind::FailedToLoad: return "failed to load";
        case AdEventKind::Opened: return "opened";
        case AdEventKind::Clicked: return "clicked";
        case AdEventKind::Closed: return "closed";
        case AdEventKind::FailedToShow: return "failed to show";
        case AdEventKind::RewardEarned: return "reward earned";
    }
    return "unknown";
}

AdEvents::Id AdEvents::subscribe(AdEventKind kind, Handler handler) {
    const Id id = nextId_++;
    entries_.push_back({id, kind, std::move(handler)});
    return id;
}

AdEvents::Id AdEvents::subscribeAll(Handler handler) {
    const Id id = nextId_++;
    // With no kind stored, the filter in emit never skips this entry.
    entries_.push_back({id, std::nullopt, std::move(handler)});
    return id;
}

void AdEvents::unsubscribe(Id id) {
    std::erase_if(entries_, [id](const Entry& e) { return e.id == id; });
}

void AdEvents::emit(const AdEvent& event) {
    // The loop needs its own copy because a handler that changes entries_ would invalidate the
    // iteration; an entry removed midway still gets this event.
    const std::vector<Entry> snapshot = entries_;
    for (const Entry& e : snapshot) {
        if (e.kind && *e.kind != event.kind) continue;
        if (e.handler) e.handler(event);
    }
}

}  // namespace rideout
