/*
 * Carries one session of the game from boot to shutdown. boot() first reads and checks the
 * content, then opens the data folder, log, preferences, outside services and backend, and finally
 * loads a scene through the loader. After that frame() repeats one cycle of window events,
 * simulation and drawing, and runFrames() repeats frame() while running() holds. Flags note what
 * has been opened, so shutdown() can follow a boot that stopped halfway.
 */
#include "app/Program.hpp"

#include <algorithm>
#include <filesystem>
#include <random>

#include "app/BackendFactory.hpp"
#include "app/UiWidgetEvents.hpp"
#include "platform/ads/HouseAdsView.hpp"
#include "app/GameTypes.hpp"
#include "content/ContentStamp.hpp"
#include "platform/anim/RiderSkeleton.hpp"
#include "platform/core/Log.hpp"
#include "platform/core/Reflection.hpp"
#include "settings/PreferenceKeys.hpp"

namespace rideout {
namespace fs = std::filesystem;

Program::Program(Settings settings) : settings_(std::move(settings)) {}

Program::~Program() { shutdown(); }

// A failure from the log's opening onwards returns without undoing earlier steps; shutdown()
// closes what the flags say was opened.
bool Program::boot(std::string& error) {
    const std::string content = settings_.contentDir.empty() ? BuildSettings::contentDir() : settings_.contentDir;
    loader_ = std::make_unique<SceneLoader>(content);
    // Data files name the game's component types and the assets made in code ("mesh:box 2x1x4");
    // the runtime registered the platform's.
    registerGameTypes(TypeRegistry::instance());

    // Everything read from the content folder is checked before anything is written.
    std::string why;
    const auto build = BuildSettings::fromFile(BuildSettings::pathIn(content), why);
    if (!build) {
        error = why;
        return false;
    }
    // Scenes and templates are read and built in full only when the data set differs from the one
    // that last passed here (ContentStamp): a changed file, however small, is checked again.
    const std::string dataDir = resolveDataDir(settings_.dataDir);
    // The digest is taken before the checks and recorded after they pass, so a stored stamp stands
    // for content that went through validateAll().
    const std::string stamp = ContentStamp::digest(content);
    const bool checkedBefore = ContentStamp::matches(dataDir, stamp);
    // A matching stamp skips validateAll() alone. The rider skeleton and the ad settings are read
    // on every boot, and their problems join the same list, so one failed start reports them all,
    // one per line.
    auto problems = checkedBefore ? std::vector<std::string>{} : loader_->validateAll();
    std::string rigError;
    if (!RiderSkeleton::load(RiderSkeleton::pathIn(content), rigError)) problems.push_back(rigError);
    if (!outside_.readSettings(content, why)) problems.push_back(why);
    if (!problems.empty()) {
        error = problems.front();
        for (std::size_t i = 1; i < problems.size(); ++i) error += "\n" + problems[i];
        return false;
    }
    const auto list = loader_->buildList();
    // Checked here, while the data folder is still untouched, so a mistyped scene name costs
    // nothing.
    if (!settings_.scene.empty() && std::find(list.begin(), list.end(), settings_.scene) == list.end()) {
        error = "--scene: scene \"" + settings_.scene + "\" is not in the build list";
        return false;
    }
    BuildSettings::setCurrent(*build);

    dataDir_ = dataDir;
    std::error_code ec;
    fs::create_directories(dataDir_, ec);
    if (ec) {
        error = "cannot create the data folder " + dataDir_ + ": " + ec.message();
        return false;
    }
    Log::setFile((fs::path(dataDir_) / "rideout.log").string());
    logFileOpen_ = true;
    // This point is reached with an empty problem list, which is what entitles the stamp to be
    // recorded. An empty stamp that cannot be recorded raises no warning.
    if (checkedBefore) {
        Log::info("content unchanged since it last passed the check: scenes and templates not checked again");
    } else if (!ContentStamp::record(dataDir_, stamp) && !stamp.empty()) {
        Log::warning("cannot write " + ContentStamp::pathIn(dataDir_) + ": the content is checked again next start");
    }
    engine_.prefs().open(dataDir_);
    // The stored quality holds from the first frame, not only once the settings screen is opened.
    const int quality = prefkeys::get(engine_.prefs(), prefkeys::kQuality);
    // The preference counts from 1 and the engine from 0: a stored 1 sets level 0. A value outside
    // 1 to kLevels leaves the engine's own level in place.
    if (quality >= 1 && quality <= Quality::kLevels) engine_.quality().setLevel(quality - 1);

    // The seed is optional rather than zero for none, so an explicit seed of 0 is honoured.
    const std::uint64_t seed = settings_.seed ? *settings_.seed : std::random_device{}();
    engine_.random().reseed(seed);
    Log::info(str("random seed ", seed, " (--seed ", seed, " repeats this run)"));

    // Events handed over through setWidgetEvents() before boot are kept.
    if (!widgetEvents_) widgetEvents_ = std::make_unique<UiWidgetEvents>(runtime_.presentation().widgets);
    outside_.open(engine_, content, !settings_.headless);
    SceneObject& adsView = engine_.createObject("HouseAdsView");
    adsView.add<HouseAdsView>();
    // The object is made before the first scene loads, so it has to be marked to survive that load
    // and later ones.
    engine_.keepAcrossLoads(adsView);

    backend_ = BackendFactory::make(settings_.headless, why);
    if (!backend_ || !backend_->open(engine_, why)) {
        error = "cannot open the backend: " + why;
        return false;
    }
    backendOpen_ = true;
    // The engine gets a plain pointer; the loader stays owned here and must be set before the
    // first load below.
    engine_.setObjectBuilder(loader_.get());
    if (settings_.trafficLimit) {
        trafficLimit_ = std::make_unique<TrafficLimit>(*settings_.trafficLimit);
        engine_.addSystem(trafficLimit_.get());
    }
    engine_.setBuildList(list);
    if (!engine_.loadSceneNow(list.front(), error)) return false;
    if (settings_.scene.empty()) return true;
    // Lets the first scene run one frame before the requested one replaces it.
    frame();
    return engine_.loadSceneNow(settings_.scene, error);
}

bool Program::loadScene(const std::string& name, std::string& error) { return engine_.loadSceneNow(name, error); }

// A closed window is only noted here: the frame in progress is still simulated and drawn, and
// running() turns false for the next check.
void Program::frame() {
    if (!backend_->pumpEvents(engine_)) windowClosed_ = true;
    engine_.frame(kFrame);
    backend_->present(engine_);
}

void Program::runFrames(long long count) {
    for (long long i = 0; i < count && running(); ++i) frame();
}

// Each flag is cleared once its part is closed, so the destructor's later call closes nothing
// twice. The log file goes last, which leaves it open while the backend and services close.
bool Program::shutdown() {
    const bool saved = engine_.prefs().flush();
    if (backendOpen_) backend_->close(engine_);
    backendOpen_ = false;
    outside_.close(engine_);
    if (logFileOpen_) Log::setFile("");
    logFileOpen_ = false;
    return saved;
}

}  // namespace rideout
