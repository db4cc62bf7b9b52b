#pragma once
// Weak references to scene objects and components. A Ref reads null once its target is destroyed,
// so anything kept past one call is a Ref, never a raw pointer.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <type_traits>

namespace rideout {

/// Shared between a tracked thing and the Refs to it; flipped when the target dies, and handed
/// back when the last of them lets go. Blocks come from slabs of thousands, so the blocks of
/// things made together share cache lines and a Ref's check seldom misses; they are counted by
/// hand, not atomically: tracked things and their Refs live on the game's thread only.
class Lifetime {
public:
    /// A fresh block, alive, held once.
    static Lifetime* make() {
        Lifetime* block = freeList;
        if (!block) block = grow();
        freeList = block->nextFree_;
        block->live_ = {1, true};
        return block;
    }
    bool alive() const { return live_.alive; }
    void kill() { live_.alive = false; }
    void hold() { ++live_.holders; }
    void drop() {
        if (--live_.holders == 0) {
            nextFree_ = freeList;
            freeList = this;
        }
    }

private:
    /// Links a new slab's blocks into the free list and returns its first. Slabs are never freed
    /// (a Ref in a static object may let go after every other static is gone); each keeps the one
    /// before, so all stay reachable from the last.
    static Lifetime* grow();

    struct Live {
        std::uint32_t holders;  ///< the tracked thing (while it lives) and every Ref to it
        bool alive;
    };
    union {
        Live live_;
        Lifetime* nextFree_;  ///< while in the free list
    };
    static constexpr std::size_t kSlabBlocks = 4096;
    struct Slab;
    static inline Lifetime* freeList = nullptr;
    static inline Slab* slabs = nullptr;
};

struct Lifetime::Slab {
    Slab* previous;
    Lifetime blocks[kSlabBlocks];
};

inline Lifetime* Lifetime::grow() {
    slabs = new Slab{slabs, {}};
    Lifetime* blocks = slabs->blocks;
    for (std::size_t i = 0; i + 1 < kSlabBlocks; ++i) blocks[i].nextFree_ = &blocks[i + 1];
    blocks[kSlabBlocks - 1].nextFree_ = nullptr;
    return blocks;
}

/// Base of everything a Ref can point at.
class Tracked {
public:
    Tracked() : life_(Lifetime::make()) {}
    Tracked(const Tracked&) = delete;
    Tracked& operator=(const Tracked&) = delete;
    virtual ~Tracked() {
        life_->kill();
        life_->drop();
    }

    bool alive() const { return life_->alive(); }
    Lifetime* lifetime() const { return life_; }

protected:
    void markDead() { life_->kill(); }
    /// Lets a member (the transform) share its owner's lifetime.
    void shareLifetime(Lifetime* life) {
        life->hold();
        life_->drop();
        life_ = life;
    }

private:
    Lifetime* life_;
};

template <typename T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* target) { reset(target); }
    Ref(T& target) { reset(&target); }
    template <typename U, typename = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& other) {
        reset(other.get());
    }
    Ref(const Ref& other) : ptr_(other.ptr_), life_(other.life_) {
        if (life_) life_->hold();
    }
    Ref(Ref&& other) noexcept : ptr_(other.ptr_), life_(other.life_) {
        other.ptr_ = nullptr;
        other.life_ = nullptr;
    }
    Ref& operator=(const Ref& other) {
        if (other.life_) other.life_->hold();
        release();
        ptr_ = other.ptr_;
        life_ = other.life_;
        return *this;
    }
    Ref& operator=(Ref&& other) noexcept {
        if (this != &other) {
            release();
            ptr_ = other.ptr_;
            life_ = other.life_;
            other.ptr_ = nullptr;
            other.life_ = nullptr;
        }
        return *this;
    }
    ~Ref() { release(); }

    T* get() const { return (life_ && life_->alive()) ? ptr_ : nullptr; }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    bool operator==(const Ref& other) const { return get() == other.get(); }
    bool operator==(const T* other) const { return get() == other; }

    void reset(T* target = nullptr) {
        Lifetime* life = target ? target->lifetime() : nullptr;
        if (life) life->hold();
        release();
        ptr_ = target;
        life_ = life;
    }

private:
    void release() {
        if (life_) life_->drop();
        life_ = nullptr;
    }

    T* ptr_ = nullptr;
    Lifetime* life_ = nullptr;
};

}  // namespace rideout
