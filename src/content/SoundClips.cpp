#include "content/SoundClips.hpp"

#include "platform/core/NamedAssets.hpp"
#include "platform/core/Reflection.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <numbers>

namespace rideout {

namespace {

constexpr int kRate = 22050;
constexpr double kTwoPi = 2.0 * std::numbers::pi;

using Samples = std::vector<float>;

// splitmix64: tiny, fast and identical on every platform, unlike the standard distributions.
class Noise {
public:
    explicit Noise(std::uint64_t seed) : state_(seed) {}
    /// Uniform in -1..1.
    float next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        z ^= z >> 31;
        return static_cast<float>(static_cast<double>(z >> 11) * 0x1.0p-53 * 2.0 - 1.0);
    }
    Samples white(std::size_t count) {
        Samples out(count);
        for (float& s : out) s = next();
        return out;
    }

private:
    std::uint64_t state_;
};

// Second-order section with the usual audio cookbook coefficients.
class Biquad {
public:
    static Biquad lowpass(double hz, double q) { return make(hz, q, Kind::Low); }
    static Biquad highpass(double hz, double q) { return make(hz, q, Kind::High); }
    static Biquad bandpass(double hz, double q) { return make(hz, q, Kind::Band); }

    float process(float x) {
        const double y = b0_ * x + b1_ * x1_ + b2_ * x2_ - a1_ * y1_ - a2_ * y2_;
        x2_ = x1_;
        x1_ = x;
        y2_ = y1_;
        y1_ = y;
        return static_cast<float>(y);
    }

    /// Filters a loop as if it had been playing forever: a first pass over the loop settles the
    /// filter's state, so the seam of the result joins exactly.
    void loop(Samples& s) {
        for (float x : s) process(x);
        apply(s);
    }
    void apply(Samples& s) {
        for (float& x : s) x = process(x);
    }

private:
    enum class Kind { Low, High, Band };
    static Biquad make(double hz, double q, Kind kind) {
        const double w = kTwoPi * hz / kRate;
        const double alpha = std::sin(w) / (2.0 * q);
        const double c = std::cos(w);
        const double a0 = 1.0 + alpha;
        Biquad f;
        switch (kind) {
            case Kind::Low:
                f.b0_ = f.b2_ = (1.0 - c) / 2.0 / a0;
                f.b1_ = (1.0 - c) / a0;
                break;
            case Kind::High:
                f.b0_ = f.b2_ = (1.0 + c) / 2.0 / a0;
                f.b1_ = -(1.0 + c) / a0;
                break;
            case Kind::Band:
                f.b0_ = alpha / a0;
                f.b1_ = 0.0;
                f.b2_ = -alpha / a0;
                break;
        }
        f.a1_ = -2.0 * c / a0;
        f.a2_ = (1.0 - alpha) / a0;
        return f;
    }
    double b0_ = 1, b1_ = 0, b2_ = 0, a1_ = 0, a2_ = 0;
    double x1_ = 0, x2_ = 0, y1_ = 0, y2_ = 0;
};

double timeOf(std::size_t i) { return static_cast<double>(i) / kRate; }

std::size_t countFor(double seconds) { return static_cast<std::size_t>(std::lround(seconds * kRate)); }

/// A slow wobble of the given depth that repeats exactly over the loop: whole cycles of each
/// partial, random phases.
std::function<double(double)> loopWobble(Noise& noise, double loopSeconds, int lowCycles,
                                         int highCycles, double depth) {
    struct Partial {
        double hz, phase, weight;
    };
    std::vector<Partial> partials;
    double total = 0.0;
    for (int k = lowCycles; k <= highCycles; ++k) {
        const double weight = 0.5 + 0.5 * std::abs(noise.next());
        partials.push_back({k / loopSeconds, kTwoPi * noise.next(), weight});
        total += weight;
    }
    return [partials, total, depth](double t) {
        double sum = 0.0;
        for (const Partial& p : partials) sum += p.weight * std::sin(kTwoPi * p.hz * t + p.phase);
        return 1.0 + depth * sum / total;
    };
}

void removeMean(Samples& s) {
    double mean = 0.0;
    for (float x : s) mean += x;
    mean /= static_cast<double>(s.size());
    for (float& x : s) x = static_cast<float>(x - mean);
}

void normalize(Samples& s, float peak) {
    float most = 0.0f;
    for (float x : s) most = std::max(most, std::abs(x));
    if (most <= 0.0f) return;
    for (float& x : s) x *= peak / most;
}

/// Raised-cosine fade in and out, so a one-shot starts and ends without a click.
void fadeEdges(Samples& s, double inSeconds, double outSeconds) {
    const std::size_t in = std::min(countFor(inSeconds), s.size());
    const std::size_t out = std::min(countFor(outSeconds), s.size());
    for (std::size_t i = 0; i < in; ++i)
        s[i] *= static_cast<float>(0.5 - 0.5 * std::cos(std::numbers::pi * i / in));
    for (std::size_t i = 0; i < out; ++i)
        s[s.size() - 1 - i] *= static_cast<float>(0.5 - 0.5 * std::cos(std::numbers::pi * i / out));
}

void mix(Samples& into, const Samples& from, float gain) {
    for (std::size_t i = 0; i < into.size() && i < from.size(); ++i) into[i] += gain * from[i];
}

// --- engine layers -------------------------------------------------------------------------------

struct Resonance {
    double hz;     ///< exhaust and intake resonance excited by each firing
    double decay;  ///< seconds for the ring to fall to 1/e
    double weight;
};

struct EngineTone {
    std::uint64_t seed;
    int firingHz;        ///< firings a second; whole, so a one-second loop holds whole cycles
    double jitter;       ///< firing time wander, fraction of a firing period
    double roughness;    ///< firing strength wander, fraction
    double breath;       ///< level of the mechanical noise bed
    double breathHz;     ///< centre of that noise bed
    std::vector<Resonance> resonances;
};

// A train of firing pulses, each ringing the exhaust's resonances. The pattern of uneven firings
// repeats once per loop, so the loop holds whole periods of every partial and joins cleanly.
Samples engine(const EngineTone& tone) {
    const double loopSeconds = 1.0;
    const std::size_t n = countFor(loopSeconds);
    Samples out(n, 0.0f);
    Noise noise(tone.seed);

    double longest = 0.0;
    for (const Resonance& r : tone.resonances) longest = std::max(longest, r.decay);
    const std::size_t ring = countFor(longest * 6.0);
    const std::size_t taper = ring / 5;

    const int firings = static_cast<int>(tone.firingHz * loopSeconds);
    for (int f = 0; f < firings; ++f) {
        const double start = (f + tone.jitter * noise.next()) / tone.firingHz;
        const double strength = 1.0 + tone.roughness * noise.next();
        const double startSample = start * kRate;
        const auto first = static_cast<long>(std::ceil(startSample));
        for (std::size_t k = 0; k < ring; ++k) {
            const double t = (static_cast<double>(first) + static_cast<double>(k) - startSample) / kRate;
            double v = 0.0;
            for (const Resonance& r : tone.resonances)
                v += r.weight * std::exp(-t / r.decay) * std::sin(kTwoPi * r.hz * t);
            if (k + taper >= ring) v *= static_cast<double>(ring - k) / static_cast<double>(taper);
            const long index = ((first + static_cast<long>(k)) % static_cast<long>(n) + static_cast<long>(n)) %
                               static_cast<long>(n);
            out[static_cast<std::size_t>(index)] += static_cast<float>(strength * v);
        }
    }
    normalize(out, 1.0f);

    Samples bed = noise.white(n);
    Biquad::bandpass(tone.breathHz, 0.8).loop(bed);
    normalize(bed, 1.0f);
    const auto swell = loopWobble(noise, loopSeconds, 3, 9, 0.5);
    for (std::size_t i = 0; i < n; ++i)
        out[i] += static_cast<float>(tone.breath * swell(timeOf(i))) * bed[i];

    removeMean(out);
    normalize(out, 0.7f);
    return out;
}

Samples engineIdle() {
    return engine({0xE1D1E, 22, 0.02, 0.35, 0.10, 400.0,
                   {{110.0, 0.012, 1.0}, {260.0, 0.006, 0.5}, {720.0, 0.0025, 0.25}}});
}

Samples engineLow() {
    return engine({0xE10, 36, 0.015, 0.25, 0.12, 700.0,
                   {{140.0, 0.010, 1.0}, {330.0, 0.005, 0.6}, {950.0, 0.002, 0.3}}});
}

Samples engineHigh() {
    return engine({0xE1616, 60, 0.01, 0.15, 0.16, 1200.0,
                   {{180.0, 0.006, 1.0}, {480.0, 0.003, 0.7}, {1400.0, 0.0012, 0.4}}});
}

// --- one-shots -----------------------------------------------------------------------------------

// Two buzzy tones a minor third apart, each slightly unsteady, as a vehicle horn's pair of
// diaphragms sound.
Samples horn() {
    const std::size_t n = countFor(0.7);
    Samples out(n, 0.0f);
    Noise noise(0x4042);
    for (double baseHz : {415.0, 498.0}) {
        const auto wobble = loopWobble(noise, 0.7, 2, 6, 0.004);
        double phase = 0.0;
        for (std::size_t i = 0; i < n; ++i) {
            phase += kTwoPi * baseHz * wobble(timeOf(i)) / kRate;
            double v = 0.0;
            for (int h = 1; h * baseHz < 5000.0; ++h) v += std::sin(h * phase) / h;
            out[i] += static_cast<float>(v);
        }
    }
    Biquad::lowpass(3000.0, 0.7).apply(out);
    fadeEdges(out, 0.015, 0.06);
    normalize(out, 0.8f);
    return out;
}

// A noise burst whose brightness and level fall away, a low thump, scattered debris and a few
// metallic rings.
Samples crash() {
    const std::size_t n = countFor(1.4);
    Samples out(n, 0.0f);
    Noise noise(0xC4A54);

    Samples burst = noise.white(n);
    double state = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        const double t = timeOf(i);
        const double cutoff = 400.0 + 5600.0 * std::exp(-t / 0.12);
        const double a = 1.0 - std::exp(-kTwoPi * cutoff / kRate);
        state += a * (burst[i] - state);
        out[i] = static_cast<float>(state * std::exp(-t / 0.25));
    }
    for (int debris = 0; debris < 4; ++debris) {
        const double at = 0.15 + 0.2 * debris + 0.05 * noise.next();
        const double level = 0.4 * (1.0 + 0.3 * noise.next());
        for (std::size_t i = countFor(at); i < n; ++i) {
            const double t = timeOf(i) - at;
            out[i] += static_cast<float>(level * noise.next() * std::exp(-t / 0.04));
        }
    }
    Biquad::lowpass(7000.0, 0.7).apply(out);
    normalize(out, 1.0f);

    const Resonance rings[] = {
        {523.0, 0.35, 0.10}, {1187.0, 0.30, 0.08}, {1831.0, 0.25, 0.06}, {2467.0, 0.20, 0.05}, {3310.0, 0.15, 0.04}};
    for (std::size_t i = 0; i < n; ++i) {
        const double t = timeOf(i);
        double v = 0.9 * std::exp(-t / 0.15) * std::sin(kTwoPi * 55.0 * t);
        for (const Resonance& r : rings) v += r.weight * std::exp(-t / r.decay) * std::sin(kTwoPi * r.hz * t);
        out[i] += static_cast<float>(v);
    }
    fadeEdges(out, 0.002, 0.08);
    normalize(out, 0.9f);
    return out;
}

// A click of the lever and the clunk of the dogs engaging.
Samples gearChange() {
    const std::size_t n = countFor(0.18);
    Samples out(n, 0.0f);
    Noise noise(0x6EA2);
    Samples tick = noise.white(n);
    Biquad::highpass(2500.0, 0.7).apply(tick);
    const double clunkAt = 0.02;
    for (std::size_t i = 0; i < n; ++i) {
        const double t = timeOf(i);
        double v = 0.6 * tick[i] * std::exp(-t / 0.004);
        if (t >= clunkAt) {
            const double c = t - clunkAt;
            v += std::exp(-c / 0.03) * (std::sin(kTwoPi * 95.0 * c) + 0.5 * std::sin(kTwoPi * 240.0 * c));
        }
        out[i] = static_cast<float>(v);
    }
    fadeEdges(out, 0.001, 0.03);
    normalize(out, 0.8f);
    return out;
}

// --- surface and effect loops --------------------------------------------------------------------

Samples loopNoise(Noise& noise, double seconds, const std::vector<Biquad>& filters) {
    Samples s = noise.white(countFor(seconds));
    for (Biquad f : filters) f.loop(s);
    normalize(s, 1.0f);
    return s;
}

// The hiss of the power shift: bright noise, gently swelling.
Samples nitro() {
    Noise noise(0x2172);
    Samples out = loopNoise(noise, 1.0, {Biquad::bandpass(2500.0, 0.7)});
    const Samples roar = loopNoise(noise, 1.0, {Biquad::lowpass(300.0, 0.7)});
    mix(out, roar, 0.35f);
    const auto swell = loopWobble(noise, 1.0, 2, 7, 0.3);
    for (std::size_t i = 0; i < out.size(); ++i) out[i] *= static_cast<float>(swell(timeOf(i)));
    removeMean(out);
    normalize(out, 0.6f);
    return out;
}

// Tyre on the edge of grip: band-limited noise with a wavering squeal riding on it.
Samples skid() {
    const double seconds = 1.0;
    Noise noise(0x5C1D);
    Samples out = loopNoise(noise, seconds, {Biquad::bandpass(1600.0, 1.5), Biquad::lowpass(4000.0, 0.7)});
    const auto scrub = loopWobble(noise, seconds, 5, 17, 0.6);
    const auto squealLevel = loopWobble(noise, seconds, 2, 5, 0.5);
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double t = timeOf(i);
        // Whole cycles of both the squeal and its vibrato over the loop keep the phase continuous.
        const double phase = kTwoPi * 1100.0 * t - (40.0 / 6.0) * std::cos(kTwoPi * 6.0 * t);
        const double squeal = std::sin(phase) + 0.3 * std::sin(2.0 * phase);
        out[i] = static_cast<float>(out[i] * scrub(t) + 0.45 * squealLevel(t) * squeal);
    }
    removeMean(out);
    normalize(out, 0.6f);
    return out;
}

// Tyres rolling over rough ground: deep, slowly heaving noise.
Samples groundRumble() {
    Noise noise(0x6207);
    Samples out = loopNoise(noise, 1.0, {Biquad::lowpass(180.0, 0.7), Biquad::lowpass(180.0, 0.7)});
    const Samples grit = loopNoise(noise, 1.0, {Biquad::bandpass(900.0, 1.0)});
    mix(out, grit, 0.15f);
    const auto heave = loopWobble(noise, 1.0, 4, 12, 0.4);
    for (std::size_t i = 0; i < out.size(); ++i) out[i] *= static_cast<float>(heave(timeOf(i)));
    removeMean(out);
    normalize(out, 0.6f);
    return out;
}

// Tyres on loose earth: a low rumble with stones cracking under the tread, each a short burst of
// bright grit. The bursts' envelope runs round the loop twice, so the seam joins.
Samples gravel() {
    const double seconds = 1.0;
    Noise noise(0x67A7E1);
    Samples out = loopNoise(noise, seconds, {Biquad::lowpass(220.0, 0.7), Biquad::lowpass(220.0, 0.7)});
    const Samples grit = loopNoise(noise, seconds, {Biquad::bandpass(2400.0, 1.4)});
    std::vector<float> kick(out.size(), 0.0f);
    for (float& k : kick)
        if (noise.next() > 0.997f) k = 0.5f + 0.5f * std::abs(noise.next());  // some 30 stones a second
    const double decay = std::exp(-1.0 / (0.006 * kRate));
    double envelope = 0.0;
    for (int pass = 0; pass < 2; ++pass)
        for (std::size_t i = 0; i < out.size(); ++i) {
            envelope = std::max(envelope * decay, static_cast<double>(kick[i]));
            if (pass == 1) out[i] += static_cast<float>(0.8 * envelope * grit[i]);
        }
    removeMean(out);
    normalize(out, 0.6f);
    return out;
}

// Two-tone yelp: the same wail swept four times faster.
Samples sirenYelp() {
    const double seconds = 2.0;
    const double centreHz = 1000.0, sweepHz = 300.0, sweeps = 8.0;
    const std::size_t n = countFor(seconds);
    Samples out(n);
    for (std::size_t i = 0; i < n; ++i) {
        const double t = timeOf(i);
        const double phase =
            kTwoPi * centreHz * t - sweepHz * seconds / sweeps * std::cos(kTwoPi * sweeps * t / seconds);
        out[i] = static_cast<float>(std::sin(phase) + 0.35 * std::sin(2.0 * phase) + 0.15 * std::sin(3.0 * phase));
    }
    normalize(out, 0.6f);
    return out;
}

// Water thrown off the tyres: bright hiss in gusts.
Samples waterSpray() {
    Noise noise(0x3A7E2);
    Samples out = loopNoise(noise, 1.0, {Biquad::bandpass(3500.0, 0.5), Biquad::highpass(800.0, 0.7)});
    const auto gusts = loopWobble(noise, 1.0, 3, 11, 0.7);
    for (std::size_t i = 0; i < out.size(); ++i) out[i] *= static_cast<float>(gusts(timeOf(i)));
    removeMean(out);
    normalize(out, 0.5f);
    return out;
}

// A wailing tone that sweeps up and down once per loop.
Samples siren() {
    const double seconds = 2.0;
    const double centreHz = 900.0, sweepHz = 350.0;
    const std::size_t n = countFor(seconds);
    Samples out(n);
    for (std::size_t i = 0; i < n; ++i) {
        const double t = timeOf(i);
        // The sweep integrates to zero over the loop and the centre tone fits whole cycles.
        const double phase = kTwoPi * centreHz * t - sweepHz * seconds * std::cos(kTwoPi * t / seconds);
        out[i] = static_cast<float>(std::sin(phase) + 0.35 * std::sin(2.0 * phase) + 0.15 * std::sin(3.0 * phase));
    }
    normalize(out, 0.6f);
    return out;
}

struct Recipe {
    const char* name;
    Samples (*make)();
    bool loops;
};

const Recipe kRecipes[] = {
    {"engine_idle", engineIdle, true},
    {"engine_low", engineLow, true},
    {"engine_high", engineHigh, true},
    {"horn", horn, false},
    {"crash", crash, false},
    {"nitro", nitro, true},
    {"gear_change", gearChange, false},
    {"skid", skid, true},
    {"ground_rumble", groundRumble, true},
    {"water_spray", waterSpray, true},
    {"siren", siren, true},
    {"siren_yelp", sirenYelp, true},
    {"gravel", gravel, true},
};

NamedAssets<const AudioClip>& clips() {
    static NamedAssets<const AudioClip> assets([](const std::string& name) -> std::shared_ptr<const AudioClip> {
        // Made when first played: a headless run never waits for its sounds.
        for (const Recipe& r : kRecipes)
            if (name == r.name)
                return std::make_shared<const AudioClip>(name, kRate, AudioClip::Maker(r.make), r.loops);
        return nullptr;
    });
    return assets;
}

}  // namespace

const std::vector<std::string>& SoundClips::names() {
    static const std::vector<std::string> all = [] {
        std::vector<std::string> out;
        for (const Recipe& r : kRecipes) out.emplace_back(r.name);
        return out;
    }();
    return all;
}

std::shared_ptr<const AudioClip> SoundClips::make(const std::string& name) { return clips().get(name); }

void SoundClips::clearCache() { clips().clear(); }

void SoundClips::install() { clips().provideAs(AudioClip::kAssetKind); }

}  // namespace rideout
