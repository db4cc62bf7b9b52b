/*
 * Owns the objects and drives them through waking, starting, the frame loop, destruction and scene
 * changes. A new component enters through componentAdded, wakes at once or when the enclosing
 * batch ends, and gets its start from runStarts inside frame. destroy marks first, and the memory
 * goes in finishDestroys near the end of the frame, so loops over raw pointers can go on while
 * hooks create or destroy things. The structure, layout and activation generations are counters
 * that move when the object tree changes, so results worked out earlier can be recognised as
 * stale.
 */
#include "platform/core/Engine.hpp"

#include <algorithm>
#include <charconv>

#include "platform/core/Log.hpp"
#include "platform/core/Reflection.hpp"

namespace rideout {

// Levels outside 0..kLevels-1 give an empty string rather than null: 2 gives "High", -1 gives "".
const char* Quality::name(int level) {
    static const char* names[kLevels] = {"Low", "Medium", "High", "Ultra"};
    return (level >= 0 && level < kLevels) ? names[level] : "";
}

Engine::Engine() = default;

Engine::~Engine() {
    // Quitting writes what changed since the last frame.
    prefs_.flush();
    // Components that woke get their goodbye; a scratch engine that only checked a file has none.
    // Objects taken out by destroyNow since the last frame already had theirs.
    for (auto& o : objects_)
        for (auto& c : o->components_) {
            if (!c->alive()) continue;
            if (c->live_) {
                // Cleared before the hook, so isLive already answers false inside onDisable;
                // freeObject and finishDestroys keep the same order.
                c->live_ = false;
                c->onDisable();
            }
            if (c->awoken_) c->onDestroy();
        }
    // Systems are told after the component hooks, as in freeObject, so a hook that still needs a
    // system runs before that system lets go of the object.
    for (auto& o : objects_)
        if (o->alive())
            for (EngineSystem* s : systems_) s->objectDestroyed(*this, *o);
    // Routines and delayed calls go while the components that own them still exist.
    routines_.clear();
    delayedCalls_.clear();
    // Newest first: children, made after their parents, leave before them, so no parent hands its
    // going subtree a change of parent object by object.
    while (!objects_.empty()) objects_.pop_back();
}

// ---- objects ------------------------------------------------------------------------------------

SceneObject& Engine::createObject(const std::string& name, Transform* parent) {
    // Ids grow with each creation and the object goes to the end, which keeps objects_ sorted by
    // id; findById's binary search and the order within tag lists depend on it.
    objects_.push_back(std::make_unique<SceneObject>(*this, nextId_++, name));
    SceneObject& o = *objects_.back();
    ++structureGeneration_;
    ++layoutGeneration_;
    tagIndex_[o.tag()].push_back(&o);
    if (parent) parent->attachChild(o.transform_);
    if (batchDepth_ > 0) noteBatchObject(o);
    return o;
}

// Expects the component's object and hooks_ to be set already, as the lists are filled from them.
// Outside a batch, on an active object, it runs awake and, if enabled, onEnable before returning;
// start is left to runStarts.
void Engine::componentAdded(Component& c) {
    c.order_ = nextOrder_++;
    components_.push_back(&c);
    ++structureGeneration_;
    ++layoutGeneration_;
    // One list per declared hook lets the frame loops skip types without it. HookUpdate and
    // HookGui, bits 1 and 3, put the component in hooked_[1] and hooked_[3].
    for (int h = 0; h < kHookCount; ++h)
        if (c.hooks_ & (1u << h)) hooked_[h].push_back(&c);
    for (auto& [type, cache] : typeCache_)
        if (void* t = cache.cast(&c)) cache.matches.push_back({&c, t});
    if (batchDepth_ > 0) {  // woken when the batch ends
        noteBatchObject(c.object());
        return;
    }
    SceneObject& o = c.object();
    if (o.activeInHierarchy() && !o.pendingDestroy_) {
        // Set before the call, so a reactivation triggered from inside awake does not wake the
        // component a second time.
        c.awoken_ = true;
        c.awake();
        // awake may have destroyed or disabled the component or switched its object off, so the
        // conditions are tested afresh.
        if (c.alive() && c.enabled_ && o.activeInHierarchy()) setLive(c, true);
    }
}

// Batches nest: at depth 2 the first call just lowers the count to 1, and the work happens when
// the outermost batch ends. A call without an open batch does nothing.
void Engine::endBatch() {
    if (batchDepth_ == 0 || --batchDepth_ > 0) return;
    std::vector<SceneObject*> batch;
    // The list is taken and the flags dropped before hooks run, so a hook that opens its own batch
    // can note the same objects again. The Refs guard against objects that an earlier hook
    // destroyed.
    batch.swap(batchObjects_);
    for (SceneObject* o : batch) o->inBatch_ = false;
    std::vector<Ref<SceneObject>> refs(batch.begin(), batch.end());
    // An object already reached through an ancestor's subtree in this pass is up to date.
    const std::uint64_t pass = ++activationPass_;
    for (auto& r : refs)
        if (SceneObject* o = r.get(); o && o->activationMark_ != pass) refreshActivation(*o);
}

// Flips live_ and calls the matching hook. An unchanged value does nothing, which lets reactivate
// call this for whole subtrees without repeating hooks.
void Engine::setLive(Component& c, bool live) {
    if (live == c.live_) return;
    c.live_ = live;
    if (live) {
        // A component switched off and on again before its start may still be queued; the search
        // keeps it there once.
        if (!c.started_ && std::find(pendingStart_.begin(), pendingStart_.end(), &c) == pendingStart_.end())
            pendingStart_.push_back(&c);
        c.onEnable();
    } else {
        c.onDisable();
        // Disabling just the component leaves its routines running; they are stopped here when the
        // object itself is inactive.
        if (!c.object().activeInHierarchy()) stopRoutines(c);
    }
}

void Engine::noteBatchObject(SceneObject& object) {
    // Objects from before the batch that change inside it are refreshed when it ends, too.
    if (object.inBatch_) return;
    // The flag keeps an object in the list once, at the cost of a test instead of a search.
    object.inBatch_ = true;
    batchObjects_.push_back(&object);
}

// For changes to the tree itself. componentSwitched leaves layoutGeneration_ alone, since
// switching a component moves no object.
void Engine::refreshActivation(SceneObject& root) {
    ++layoutGeneration_;
    reactivate(root);
}

void Engine::componentSwitched(SceneObject& object) { reactivate(object); }

// Brings awake, onEnable and onDisable up to date for a subtree, parents before children. awake
// runs once in a component's life, even if the component is disabled, as soon as its object is
// active; going live also needs enabled_. Inside a batch the root is merely noted, and endBatch
// comes back here.
void Engine::reactivate(SceneObject& root) {
    ++structureGeneration_;
    ++activationGeneration_;
    if (batchDepth_ > 0) {
        noteBatchObject(root);
        return;
    }
    std::vector<SceneObject*> subtree;
    std::vector<std::size_t> parents;
    collectSubtree(root, subtree, &parents);
    // Whether an object is active in the hierarchy follows from its parent's answer, so the subtree
    // is worked out in one pass however deep it is, until a hook changes what is active or where
    // something hangs; from then on each object asks its ancestors again.
    std::vector<char> inHierarchy(subtree.size(), 0);
    const SceneObject* above = root.parent();
    const bool rootParentActive = !above || above->activeInHierarchy();
    // Read after the increment above, so it differs as soon as a hook leads to another reactivate,
    // and activeNow then stops using inHierarchy.
    const std::uint64_t generation = activationGeneration_;
    auto activeNow = [&](std::size_t i) {
        SceneObject* o = subtree[i];
        if (activationGeneration_ != generation) return o->activeInHierarchy();
        return (parents[i] == kNoParent ? rootParentActive : inHierarchy[parents[i]] != 0) && o->active_;
    };
    // With an active root, A below it switched off and C below A, the answers are 1, 0, 0: C reads
    // A's 0 although its own active_ is set.
    for (std::size_t i = 0; i < subtree.size(); ++i) {
        SceneObject* o = subtree[i];
        if (!o->alive()) continue;  // and so is everything below it
        inHierarchy[i] = activeNow(i);
        o->activationMark_ = activationPass_;
        const bool active = inHierarchy[i] && !o->pendingDestroy_;
        // Index loop: a hook may add components to this object.
        for (std::size_t k = 0; k < o->components_.size(); ++k) {
            Component& c = *o->components_[k];
            if (!c.alive()) continue;
            if (active && !c.awoken_) {
                c.awoken_ = true;
                c.awake();
            }
            // Asked again because awake may have switched the object off or marked it for
            // destruction, and such a component must not be enabled.
            const bool nowActive = activeNow(i) && !o->pendingDestroy_;
            setLive(c, nowActive && c.enabled_ && !c.pendingDestroy_);
        }
    }
}

void Engine::hierarchyChanged(SceneObject& object) { refreshActivation(object); }

// Expects the object to carry its new tag already, since the list to join is found through
// object.tag().
void Engine::tagChanged(SceneObject& object, const std::string& oldTag) {
    // A look-up by tag finds other objects now, as after a spawn: what was gathered by tag is stale.
    ++structureGeneration_;
    ++layoutGeneration_;
    auto& old = tagIndex_[oldTag];
    old.erase(std::remove(old.begin(), old.end(), &object), old.end());
    auto& now = tagIndex_[object.tag()];
    // Keep creation order so "the first with this tag" is stable.
    auto pos = std::lower_bound(now.begin(), now.end(), &object,
                                [](SceneObject* a, SceneObject* b) { return a->id() < b->id(); });
    // With ids 3 and 9 already listed, object 5 goes between them, so findWithTag prefers it to 9.
    now.insert(pos, &object);
}

// Lists the subtree depth first; parents, when given, receives the index in out of each entry's
// parent, kNoParent for the root. A root with children A and B, and C under A, gives root, A, C, B
// with parents kNoParent, 0, 1, 0.
void Engine::collectSubtree(SceneObject& root, std::vector<SceneObject*>& out, std::vector<std::size_t>* parents) {
    // Parents before children, siblings in order, with a stack of our own however deep the tree.
    std::vector<std::pair<SceneObject*, std::size_t>> stack{{&root, kNoParent}};
    while (!stack.empty()) {
        const auto [o, parent] = stack.back();
        stack.pop_back();
        const std::size_t at = out.size();
        out.push_back(o);
        if (parents) parents->push_back(parent);
        const auto& children = o->transform_.children_;
        // Pushed in reverse because the stack hands back the last one first, which restores
        // sibling order.
        for (auto it = children.rbegin(); it != children.rend(); ++it) stack.emplace_back(&(*it)->object(), at);
    }
}

// The subtree is marked at once, which turns receivesHooks false, but stays alive until
// finishDestroys. Just the top object is queued: freeObject gathers the subtree again and so also
// takes what was attached in the meantime.
void Engine::destroy(SceneObject& object) {
    if (object.pendingDestroy_ || !object.alive()) return;
    ++structureGeneration_;
    ++layoutGeneration_;
    std::vector<SceneObject*> subtree;
    collectSubtree(object, subtree);
    for (SceneObject* o : subtree) {
        o->pendingDestroy_ = true;
        for (auto& c : o->components_) c->pendingDestroy_ = true;
    }
    destroyQueue_.push_back(&object);
}

void Engine::destroy(Component& component) {
    if (component.pendingDestroy_ || !component.alive()) return;
    ++structureGeneration_;
    ++layoutGeneration_;
    component.pendingDestroy_ = true;
    componentDestroyQueue_.push_back(&component);
}

// Component hooks run for the whole subtree while its objects are still alive, linked and tagged;
// marking them dead comes last, so a hook can still reach its neighbours.
void Engine::freeObject(SceneObject* root) {
    // Takes the subtree out of play: hooks, systems, hierarchy, index; memory goes at compaction.
    ++structureGeneration_;
    ++layoutGeneration_;
    std::vector<SceneObject*> subtree;
    collectSubtree(*root, subtree);
    for (SceneObject* o : subtree) {
        o->pendingDestroy_ = true;
        for (auto& c : o->components_) {
            c->pendingDestroy_ = true;
            if (c->live_) {
                c->live_ = false;
                c->onDisable();
            }
            if (c->awoken_) c->onDestroy();
            stopRoutines(*c);
        }
    }
    // Reverse order tells systems about children before their parents.
    for (auto it = subtree.rbegin(); it != subtree.rend(); ++it)
        for (EngineSystem* s : systems_) s->objectDestroyed(*this, **it);
    // Detaching the root is enough: the objects below stay linked to it and die in the same pass.
    root->transform_.detachFromParent();
    for (SceneObject* o : subtree) {
        auto& tagged = tagIndex_[o->tag()];
        tagged.erase(std::remove(tagged.begin(), tagged.end(), o), tagged.end());
        // Dead but not yet freed: the loops in frame may still hold raw pointers to these and test
        // them until finishDestroys compacts.
        for (auto& c : o->components_) c->markDead();
        o->markDead();
        ++deaths_;
    }
}

// On return the hooks have run and look-ups no longer find the object. One already queued by
// destroy is accepted too; finishDestroys later finds it dead and passes over it.
void Engine::destroyNow(SceneObject& object) {
    if (!object.alive()) return;
    freeObject(&object);
}

// The mark goes on the root because unloadScene looks at roots alone, so the whole tree around the
// object stays.
void Engine::keepAcrossLoads(SceneObject& object) { object.root()->survivesLoads_ = true; }

void Engine::finishDestroys() {
    // onDestroy may destroy more; keep going until the queues are empty.
    while (!destroyQueue_.empty() || !componentDestroyQueue_.empty()) {
        std::vector<Component*> comps;
        // Swapped out, so destroys requested by the hooks below go to a fresh queue for the next
        // round instead of changing the one being walked.
        comps.swap(componentDestroyQueue_);
        for (Component* c : comps) {
            if (!c->alive()) continue;
            if (c->live_) {
                c->live_ = false;
                c->onDisable();
            }
            if (c->awoken_) c->onDestroy();
            stopRoutines(*c);
            c->markDead();
            ++deaths_;
            ++structureGeneration_;
            ++layoutGeneration_;
        }
        std::vector<SceneObject*> objs;
        objs.swap(destroyQueue_);
        // A hook may have freed a queued object through destroyNow in the meantime.
        for (SceneObject* o : objs)
            if (o->alive()) freeObject(o);
    }
    // Compaction: drop what died this frame.
    if (deaths_ == 0) return;
    deaths_ = 0;
    // Lists of raw pointers are pruned before the owning vectors, because this test reads alive()
    // from the components about to be freed.
    auto deadComponent = [](Component* c) { return !c->alive(); };
    components_.erase(std::remove_if(components_.begin(), components_.end(), deadComponent), components_.end());
    for (auto& list : hooked_) list.erase(std::remove_if(list.begin(), list.end(), deadComponent), list.end());
    pendingStart_.erase(std::remove_if(pendingStart_.begin(), pendingStart_.end(), deadComponent),
                        pendingStart_.end());
    for (auto& [type, cache] : typeCache_)
        std::erase_if(cache.matches, [](const auto& m) { return !m.first->alive(); });
    batchObjects_.erase(std::remove_if(batchObjects_.begin(), batchObjects_.end(),
                                       [](SceneObject* o) { return !o->alive(); }),
                        batchObjects_.end());
    // Dead objects take their components with them, so single dead components are removed from
    // living objects alone.
    for (auto& o : objects_) {
        if (!o->alive()) continue;
        auto& cs = o->components_;
        cs.erase(std::remove_if(cs.begin(), cs.end(), [](const auto& c) { return !c->alive(); }), cs.end());
    }
    objects_.erase(std::remove_if(objects_.begin(), objects_.end(), [](const auto& o) { return !o->alive(); }),
                   objects_.end());
}

SceneObject* Engine::find(const std::string& name) const {
    for (const auto& o : objects_)
        if (o->alive() && !o->pendingDestroy_ && o->name_ == name && o->activeInHierarchy()) return o.get();
    return nullptr;
}

// Unlike find, this also returns inactive objects and those marked for destruction but still
// alive.
SceneObject* Engine::findById(std::uint64_t id) const {
    // Ids grow with creation and objects_ keeps creation order.
    auto it = std::lower_bound(objects_.begin(), objects_.end(), id,
                               [](const auto& o, std::uint64_t v) { return o->id() < v; });
    if (it == objects_.end() || (*it)->id() != id || !(*it)->alive()) return nullptr;
    return it->get();
}

namespace {
// Plain decimal digits that fit the type; no sign, no space, no number too large to mean anything.
template <typename T>
bool readIndex(const std::string& digits, T& out) {
    if (digits.empty() || digits.front() < '0' || digits.front() > '9') return false;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), out);
    // from_chars stops at the first character it cannot use, so "12x" fails on end, while a number
    // too large fails on ec.
    return ec == std::errc() && end == digits.data() + digits.size();
}

// "Name[k]" -> ("Name", k); plain "Name" -> ("Name", 0).
bool splitSegment(const std::string& seg, std::string& name, std::size_t& index) {
    index = 0;
    name = seg;
    if (!seg.empty() && seg.back() == ']') {
        // The last bracket counts, so "Gate[a][2]" gives the name "Gate[a]" and index 2.
        const auto open = seg.rfind('[');
        if (open == std::string::npos) return false;
        if (!readIndex(seg.substr(open + 1, seg.size() - open - 2), index)) return false;
        name = seg.substr(0, open);
    }
    return !name.empty();
}
}  // namespace

// Takes two forms: "@42" goes by id, while "/Bike/Wheel[1]" means the first root named Bike and
// its second child named Wheel. Inactive objects are found too.
SceneObject* Engine::findPath(const std::string& path) const {
    if (path.empty()) return nullptr;
    if (path[0] == '@') {
        std::uint64_t id = 0;
        return readIndex(path.substr(1), id) ? findById(id) : nullptr;
    }
    if (path[0] != '/') return nullptr;
    std::vector<std::string> segments;
    std::size_t start = 1;
    // The <= lets a trailing slash yield a last, empty segment, which splitSegment refuses, so
    // "/Bike/" finds nothing.
    while (start <= path.size()) {
        const auto slash = path.find('/', start);
        segments.push_back(path.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    SceneObject* current = nullptr;
    for (const std::string& seg : segments) {
        std::string name;
        std::size_t index;
        if (!splitSegment(seg, name, index)) return nullptr;
        SceneObject* next = nullptr;
        std::size_t seen = 0;
        if (!current) {
            for (const auto& o : objects_) {
                if (!o->alive() || o->transform_.parent_ || o->name_ != name) continue;
                // seen counts the same-named objects passed so far: for index 1 the first match
                // compares 0 and is skipped, the second compares 1 and is taken.
                if (seen++ == index) { next = o.get(); break; }
            }
        } else {
            for (Transform* c : current->transform_.children_) {
                if (!c->object().alive() || c->object().name_ != name) continue;
                if (seen++ == index) { next = &c->object(); break; }
            }
        }
        if (!next) return nullptr;
        current = next;
    }
    return current;
}

// Tag lists are in id order, so the oldest active object with the tag is returned.
SceneObject* Engine::findWithTag(const std::string& tag) const {
    auto it = tagIndex_.find(tag);
    if (it == tagIndex_.end()) return nullptr;
    for (SceneObject* o : it->second)
        if (o->alive() && !o->pendingDestroy_ && o->activeInHierarchy()) return o;
    return nullptr;
}

std::vector<SceneObject*> Engine::findAllWithTag(const std::string& tag) const {
    std::vector<SceneObject*> out;
    auto it = tagIndex_.find(tag);
    if (it == tagIndex_.end()) return out;
    for (SceneObject* o : it->second)
        if (o->alive() && !o->pendingDestroy_ && o->activeInHierarchy()) out.push_back(o);
    return out;
}

// Applies the same test as findAllWithTag without building a list; the two must agree.
std::size_t Engine::countWithTag(const std::string& tag) const {
    auto it = tagIndex_.find(tag);
    if (it == tagIndex_.end()) return 0;
    return static_cast<std::size_t>(std::count_if(it->second.begin(), it->second.end(), [](SceneObject* o) {
        return o->alive() && !o->pendingDestroy_ && o->activeInHierarchy();
    }));
}

Component* Engine::findComponentByTypeName(const std::string& typeName) const {
    for (Component* c : components_)
        if (c->isLive() && !c->pendingDestroy_ && c->typeName() == typeName) return c;
    // Fall back to inactive ones: the console may name a component on a disabled object.
    for (Component* c : components_)
        if (c->alive() && !c->pendingDestroy_ && c->typeName() == typeName) return c;
    return nullptr;
}

// Returns a separate list, which unloadScene needs because it frees objects while walking it.
std::vector<SceneObject*> Engine::roots() const {
    std::vector<SceneObject*> out;
    for (const auto& o : objects_)
        if (o->alive() && !o->transform_.parent_) out.push_back(o.get());
    return out;
}

// ---- systems ------------------------------------------------------------------------------------

void Engine::addSystem(EngineSystem* system) {
    // Systems are called in the order they were added. A repeat is ignored, as it would run the
    // system's callbacks twice a frame.
    if (std::find(systems_.begin(), systems_.end(), system) == systems_.end()) systems_.push_back(system);
    systemLookups_.clear();
}

void Engine::removeSystem(EngineSystem* system) {
    systems_.erase(std::remove(systems_.begin(), systems_.end(), system), systems_.end());
    systemLookups_.clear();
}

// ---- frame ---------------------------------------------------------------------------------------

void Engine::runStarts() {
    // start may bring in more components, so rounds go on until nothing is queued. Within a round,
    // creation order counts, not the order of going live: 12, 5, 9 start as 5, 9, 12.
    while (!pendingStart_.empty()) {
        std::vector<Component*> batch;
        batch.swap(pendingStart_);
        std::sort(batch.begin(), batch.end(), [](Component* a, Component* b) { return a->order_ < b->order_; });
        for (Component* c : batch) {
            if (!c->alive() || c->started_ || c->pendingDestroy_) continue;
            if (!c->live_) continue;  // queued again when it becomes live
            // Set first, so a component that switches itself off and on inside start is not queued
            // again.
            c->started_ = true;
            c->start();
        }
    }
}

// realDelta is in seconds; capping it at kMaxFrameDelta limits how many physics steps a long stall
// can bring on.
void Engine::frame(float realDelta) {
    // 1. input, widget events, time
    time_.unscaledDelta_ = realDelta > 0.0f ? std::min(realDelta, Time::kMaxFrameDelta) : 0.0f;  // NaN too
    time_.sinceStart_ += time_.unscaledDelta_;
    ++time_.frameCount_;
    input_.sample(time_.unscaledDelta_);
    for (EngineSystem* s : systems_) s->beginFrame(*this);

    // 2. start
    runStarts();

    // 3. physics steps
    for (EngineSystem* s : systems_) s->beforeSteps(*this);
    // The scaled time drives the delayed-call clock and the physics steps, while input got the
    // unscaled delta and keeps its pace at time scale 0.
    const double scaled = static_cast<double>(time_.unscaledDelta_) * time_.timeScale_;
    time_.scaledClock_ += scaled;
    time_.sinceLoad_ += scaled;
    if (time_.timeScale_ > 0.0f) time_.accumulator_ += scaled;
    constexpr double kStep = Time::kPhysicsStep;
    // Takes whole steps and keeps the rest for the next frame: 2.5 steps' worth runs two and
    // leaves 0.5. The small margin lets a step run now when rounding has left the sum a hair
    // short.
    while (time_.accumulator_ + 1e-7 >= kStep) {
        // A hook or system in an earlier step may have set the time scale to 0; the remaining
        // steps are then dropped, not saved up.
        if (time_.timeScale_ <= 0.0f) {
            time_.accumulator_ = 0.0;
            break;
        }
        time_.accumulator_ -= kStep;
        time_.inStep_ = true;
        const auto& fixed = hooked_[hookIndex(HookFixedUpdate)];
        // Indexed because a hook may add to this list. A component added now is reached by the
        // loop, but receivesHooks turns it away until runStarts has started it in the next frame.
        for (std::size_t i = 0; i < fixed.size(); ++i) {
            Component* c = fixed[i];
            if (c->receivesHooks()) c->fixedUpdate();
        }
        for (EngineSystem* s : systems_) s->physicsStep(*this, Time::kPhysicsStep);
        for (EngineSystem* s : systems_) s->afterPhysicsStep(*this);
        time_.inStep_ = false;
        ++physicsSteps_;
    }
    // The margin in the loop condition can leave a tiny negative rest.
    if (time_.accumulator_ < 0.0) time_.accumulator_ = 0.0;

    // 4. interpolation, update, delayed calls, routines
    const float alpha = static_cast<float>(std::clamp(time_.accumulator_ / kStep, 0.0, 1.0));
    // alpha is the unspent part of a step, from 0 to 1: half a step left over gives 0.5.
    for (EngineSystem* s : systems_) s->beforeUpdate(*this, alpha);
    const auto& updating = hooked_[hookIndex(HookUpdate)];
    for (std::size_t i = 0; i < updating.size(); ++i) {
        Component* c = updating[i];
        if (c->receivesHooks()) c->update();
    }
    // Both run after update and before the rig pass, so what they change is in place for rigs and
    // late update of the same frame.
    runDelayedCalls();
    runRoutines();

    // 5. rigs
    for (EngineSystem* s : systems_) s->rigPass(*this);

    // 6. late update, visibility
    const auto& late = hooked_[hookIndex(HookLateUpdate)];
    for (std::size_t i = 0; i < late.size(); ++i) {
        Component* c = late[i];
        if (c->receivesHooks()) c->lateUpdate();
    }
    for (EngineSystem* s : systems_) s->afterLateUpdate(*this);

    // 7. immediate-mode GUI
    for (EngineSystem* s : systems_) s->guiPass(*this);

    // 8. end of frame
    for (EngineSystem* s : systems_) s->endFrame(*this);
    // Compaction frees memory that the hook loops above point to, so it has to wait until they are
    // done.
    finishDestroys();
    prefs_.flush();
    if (pendingScene_) {
        // Copied and cleared before loading, so a scene requested by a hook during the load is
        // kept for the next frame.
        const std::string name = *pendingScene_;
        pendingScene_.reset();
        std::string error;
        if (!loadSceneNow(name, error)) Log::error(str("could not load scene \"", name, "\": ", error));
    }
}

// ---- scenes --------------------------------------------------------------------------------------

int Engine::sceneIndex(const std::string& name) const {
    auto it = std::find(buildList_.begin(), buildList_.end(), name);
    return it == buildList_.end() ? -1 : static_cast<int>(it - buildList_.begin());
}

// Just records the request, so the calling hook finishes in the old scene; frame does the loading.
// A later request in the same frame replaces an earlier one.
bool Engine::loadScene(const std::string& name) {
    if (sceneIndex(name) < 0) {
        Log::error(str("scene \"", name, "\" is not in the build list"));
        return false;
    }
    pendingScene_ = name;
    return true;
}

bool Engine::loadScene(int buildIndex) {
    if (buildIndex < 0 || buildIndex >= static_cast<int>(buildList_.size())) {
        Log::error(str("no scene at build index ", buildIndex));
        return false;
    }
    pendingScene_ = buildList_[static_cast<std::size_t>(buildIndex)];
    return true;
}

void Engine::unloadScene() {
    // Systems hear of the unload while the old objects are still there.
    for (EngineSystem* s : systems_) s->sceneUnloading(*this);
    for (SceneObject* root : roots())
        if (!root->survivesLoads_) freeObject(root);
    finishDestroys();
}

// Frees the old scene's memory before it returns, so it belongs outside the component loops, as at
// the end of frame, and not inside a hook; hooks use loadScene.
bool Engine::loadSceneNow(const std::string& name, std::string& error) {
    const int index = sceneIndex(name);
    if (index < 0) {
        error = "scene \"" + name + "\" is not in the build list";
        return false;
    }
    if (!builder_) {
        error = "no object builder is installed";
        return false;
    }
    // Checked before the teardown, so a scene that fails here leaves the running one in place.
    if (!builder_->checkScene(*this, name, error)) return false;
    unloadScene();
    activeScene_ = index;
    activeSceneName_ = name;
    time_.sinceLoad_ = 0.0;
    // The fixed-step clock starts afresh: a scene's first steps never inherit the last one's part-step.
    time_.accumulator_ = 0.0;
    // The batch holds awake back until the scene is built, so an awake hook can find objects made
    // after its own. endBatch follows on failure as well, to keep batchDepth_ balanced.
    beginBatch();
    const bool ok = builder_->buildScene(*this, name, error);
    endBatch();
    return ok;
}

// Returns null after logging the reason if it fails. On success, enabled components on active
// objects have had awake and onEnable by the time it returns, unless an outer batch is still open;
// start comes later.
SceneObject* Engine::instantiate(const std::string& templateName, const glm::vec3& position,
                                 const glm::quat& rotation, Transform* parent) {
    if (!builder_) {
        Log::error(str("cannot instantiate \"", templateName, "\": no object builder is installed"));
        return nullptr;
    }
    std::string error;
    beginBatch();
    SceneObject* o = builder_->instantiate(*this, templateName, position, rotation, parent, error);
    endBatch();
    if (!o) Log::error(str("cannot instantiate \"", templateName, "\": ", error));
    return o;
}

// ---- delayed calls and routines ----------------------------------------------------------------------

void Engine::callLater(Component& component, const std::string& operation, float seconds) {
    // A negative delay counts as zero; at clock 10.0 a delay of 2.5 falls due at 12.5. The same
    // operation may be queued several times, and cancelCall removes all its waiting entries for
    // that component.
    delayedCalls_.push_back({Ref<Component>(component), operation,
                             time_.scaledClock_ + std::max(0.0f, seconds), nextOrder_++});
}

void Engine::cancelCall(Component& component, const std::string& operation) {
    delayedCalls_.erase(std::remove_if(delayedCalls_.begin(), delayedCalls_.end(),
                                       [&](const DelayedCall& d) {
                                           return d.owner.get() == &component && d.operation == operation;
                                       }),
                        delayedCalls_.end());
}

bool Engine::isCallPending(const Component& component, const std::string& operation) const {
    return std::any_of(delayedCalls_.begin(), delayedCalls_.end(), [&](const DelayedCall& d) {
        return d.owner.get() == &component && d.operation == operation;
    });
}

void Engine::runDelayedCalls() {
    std::vector<DelayedCall> due;
    // Calls with a living owner and a future time stay in front; the rest move out, and ownerless
    // ones are dropped below. As they leave the queue before running, an operation that schedules
    // itself again without delay runs next frame, not in this loop.
    auto it = std::stable_partition(delayedCalls_.begin(), delayedCalls_.end(), [&](const DelayedCall& d) {
        return d.owner && d.due > time_.scaledClock_ + 1e-9;
    });
    due.assign(std::make_move_iterator(it), std::make_move_iterator(delayedCalls_.end()));
    delayedCalls_.erase(it, delayedCalls_.end());
    // Entries with due time and order (3.0, 9), (2.5, 11), (3.0, 7) run as 11, 7, 9.
    std::sort(due.begin(), due.end(), [](const DelayedCall& a, const DelayedCall& b) {
        return a.due != b.due ? a.due < b.due : a.order < b.order;
    });
    for (DelayedCall& d : due) {
        Component* c = d.owner.get();
        // An earlier call in this loop may have destroyed the owner, so it is checked right before
        // use.
        if (!c || c->pendingDestroy_) continue;
        Value result;
        std::string error;
        // The operation is resolved by name when it falls due, so a wrong name shows up here as a
        // logged error, and the remaining calls still run.
        if (!invokeOperation(*c, d.operation, Value::null(), result, error))
            Log::error(str("delayed call ", c->typeName(), ".", d.operation, " on ", pathOf(c->object()), ": ", error));
    }
}

void Engine::startRoutine(Component& component, Routine routine) {
    if (!routine.valid()) return;
    // enabled_ is not asked: a disabled component on an active object may start routines, in line
    // with setLive.
    if (!component.alive() || component.pendingDestroy_ || !component.object().activeInHierarchy()) {
        Log::warning(str("routine not started: ", component.typeName(), " on ", pathOf(component.object()),
                         " is destroyed or its object is inactive"));
        return;
    }
    routine.bind(*this);
    // Listed before its first run, so that a stop during that run (its object deactivated, say)
    // finds it; the entry is freed by the next resume pass, never while it runs.
    routines_.push_back({Ref<Component>(component), std::make_unique<Routine>(std::move(routine))});
    const std::size_t index = routines_.size() - 1;
    // The routine sits behind a unique_ptr, so r stays valid if its first run starts others and
    // the vector grows; the entry is reached by index afterwards for the same reason.
    Routine* r = routines_[index].routine.get();
    if (!r->step()) routines_[index].cancelled = true;
}

// Marks instead of erasing, since a routine may stop its own component's routines while it runs.
void Engine::stopRoutines(Component& component) {
    for (auto& r : routines_)
        if (r.owner.get() == &component) r.cancelled = true;
}

void Engine::runRoutines() {
    // Index loop: a resumed routine may start others.
    for (std::size_t i = 0; i < routines_.size(); ++i) {
        Component* owner = routines_[i].owner.get();
        if (!owner || owner->pendingDestroy_ || routines_[i].cancelled || !routines_[i].routine) {
            // The routine is suspended here, so it can be destroyed; its entry stays until the
            // erase below, which keeps the indices steady.
            routines_[i].routine.reset();
            continue;
        }
        Routine* r = routines_[i].routine.get();
        if (!r->step()) routines_[i].cancelled = true;
    }
    routines_.erase(std::remove_if(routines_.begin(), routines_.end(), [](const RunningRoutine& r) {
                        return r.cancelled || !r.routine || !r.owner;
                    }),
                    routines_.end());
}

}  // namespace rideout
