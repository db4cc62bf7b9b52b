// Stand-ins for rideout-desktop.so that DesktopLibraryTest opens, one module a kind (FIXTURE_KIND):
// SAME carries this build's token, OTHER another build's, UNTOKENED the entry points without a
// token, STALE needs an engine function this build lacks, FOREIGN has none of the entry points.
#include "platform/backend/DesktopAbi.hpp"

#define SAME 1
#define OTHER 2
#define UNTOKENED 3
#define STALE 4
#define FOREIGN 5

extern "C" {

#if FIXTURE_KIND == SAME || FIXTURE_KIND == STALE
const char* rideout_desktop_abi() { return rideout::kDesktopAbi; }
#elif FIXTURE_KIND == OTHER
const char* rideout_desktop_abi() { return "0123456789abcdef0123456789abcdef"; }
#endif

#if FIXTURE_KIND == STALE
void rideout_fixture_gone();
void* rideout_desktop_make(const void*) {
    rideout_fixture_gone();
    return nullptr;
}
#elif FIXTURE_KIND != FOREIGN
void* rideout_desktop_make(const void*) { return nullptr; }
#endif

#if FIXTURE_KIND != FOREIGN
bool rideout_desktop_is_held_name(const char*) { return false; }
#endif
}
