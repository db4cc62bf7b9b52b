/*
 * Drives a running Program from lines of text and answers each command with one line. run reads
 * the stream and passes each line to execute, which takes off the first word and lets dispatch
 * choose a handler; the handler reads the remaining words through the same Words cursor. Handlers
 * return either their result or a text starting with "error:", which execute remembers for the
 * exit status. Game time moves on when load, frames, seconds or until step the program, so the
 * other commands act between frames.
 */
#include "app/Console.hpp"

#include <charconv>
#include <cmath>
#include <istream>
#include <nlohmann/json.hpp>
#include <ostream>

#include "app/Program.hpp"
#include "platform/core/Log.hpp"
#include "platform/backend/DesktopLibrary.hpp"
#include "platform/core/Reflection.hpp"
#include "platform/gui/GuiSystem.hpp"
#include "platform/math/Euler.hpp"

namespace rideout {
namespace {

// Keep this list in step with getObjectField and setObjectField. Both treat a name they do not
// test for as localEulerAngles, so a name added here alone would read and write the local angles.
const char* const kObjectFields[] = {"active", "name", "tag", "layer", "position", "rotation", "localPosition",
                                     "localEulerAngles", "localScale"};

// The prefix is more than wording: execute looks for it to decide whether the session has failed.
std::string fail(const std::string& why) { return "error: " + why; }

/// The player's text in quotes that cannot be mistaken for its own: double quotes, or single ones
/// around text that holds a double quote (an unterminated string would read ""abc").
std::string quoted(const std::string& text) {
    const char q = text.find('"') == std::string::npos ? '"' : '\'';
    return q + text + q;
}

bool isObjectField(const std::string& name) {
    for (const char* f : kObjectFields)
        if (name == f) return true;
    return false;
}

// Accepts the text only if all of it is an integer that fits. "12a", "1.0", "+5", the empty string
// and a value too large for long long all give nothing.
std::optional<long long> wholeNumber(const std::string& text) {
    long long v = 0;
    const char* end = text.data() + text.size();
    auto [p, ec] = std::from_chars(text.data(), end, v);
    if (ec != std::errc() || p != end) return std::nullopt;
    return v;
}

// Reads through Value::parse, so command arguments are spelled like the numbers given to `set`.
// The kind test turns away other values, such as true or a string, and callers can rely on a
// finite result.
std::optional<double> number(const std::string& text) {
    std::string error;
    auto v = Value::parse(text, error);
    if (!v || v->kind != Value::Kind::Number || !std::isfinite(v->number)) return std::nullopt;
    return v->number;
}

Value vec(const glm::vec3& v) { return Value::fromVector({v.x, v.y, v.z}); }

// Takes exactly three numbers, and asks fitFloats about them before they are narrowed from double
// to float.
std::optional<glm::vec3> toVec3(const Value& v) {
    auto n = v.asNumbers();
    if (!n || n->size() != 3 || !fitFloats(*n)) return std::nullopt;
    return glm::vec3(static_cast<float>((*n)[0]), static_cast<float>((*n)[1]), static_cast<float>((*n)[2]));
}

// Call this only for names that isObjectField accepts, since the last return answers for whatever
// is left.
Value getObjectField(SceneObject& o, const std::string& name) {
    Transform& t = o.transform();
    if (name == "active") return Value::fromBool(o.activeSelf());
    if (name == "name") return Value::fromString(o.name());
    if (name == "tag") return Value::fromString(o.tag());
    if (name == "layer") return Value::fromNumber(o.layer());
    if (name == "position") return vec(t.position());
    if (name == "rotation") return vec(t.eulerAngles());
    if (name == "localPosition") return vec(t.localPosition());
    if (name == "localScale") return vec(t.localScale());
    return vec(t.localEulerAngles());
}

/// Empty on success, else why not.
std::string setObjectField(SceneObject& o, const std::string& name, const Value& v) {
    // Each branch checks the value before it calls a setter, so a refused value leaves the object
    // as it was.
    Transform& t = o.transform();
    if (name == "active") {
        if (v.kind != Value::Kind::Bool) return "active takes true or false, not " + std::string(v.kindName());
        o.setActive(v.boolean);
    } else if (name == "name" || name == "tag") {
        if (v.kind != Value::Kind::String || v.text.empty())
            return name + " takes a non-empty string in double quotes, not " + v.kindName();
        if (name == "name") o.setName(v.text);
        else o.setTag(v.text);
    } else if (name == "layer") {
        // The trunc comparison lets 3.0 through and stops 3.5. It also stops NaN, which is unequal
        // to everything, so the cast below gets a whole number from 0 to 31.
        if (v.kind != Value::Kind::Number || v.number != std::trunc(v.number) || v.number < 0 || v.number > 31)
            return "layer takes a whole number from 0 to 31";
        o.setLayer(static_cast<int>(v.number));
    } else {
        auto p = toVec3(v);
        if (!p) return name + " takes a vector of 3 finite numbers (x, y, z)";
        if (name == "position") t.setPosition(*p);
        else if (name == "rotation") t.setEulerAngles(*p);
        else if (name == "localPosition") t.setLocalPosition(*p);
        else if (name == "localScale") t.setLocalScale(*p);
        else t.setLocalEulerAngles(*p);
    }
    return "";
}

/// "Component.field.sub" on an object: the component and the field, or `error`.
struct ComponentField {
    Component* component = nullptr;
    // `field.field` describes the field and `field.instance` is the address to hand to its get and
    // set.
    FieldHandle field;
};

std::optional<ComponentField> findComponentField(SceneObject& o, const std::string& path, const std::string& spec,
                                                 std::string& error) {
    // Splits at the first dot, so "Body.a.b" gives the type "Body" and leaves "a.b" for findField
    // to follow. A dot at either end would leave one half empty and is refused here.
    const auto dot = spec.find('.');
    if (dot == std::string::npos || dot == 0 || dot + 1 == spec.size()) {
        error = "unknown field \"" + spec + "\": write Component.field or one of active, name, tag, layer, "
                "position, rotation, localPosition, localEulerAngles, localScale";
        return std::nullopt;
    }
    const std::string type = spec.substr(0, dot);
    Component* c = o.getByTypeName(type);
    if (!c) {
        // Tells a missing component from a misspelt one. A registered type that has a `create` is
        // reported as absent from this object; any other name, including a registered type without
        // `create`, is reported as no component type.
        const TypeInfo* info = TypeRegistry::instance().find(type);
        error = info && info->create ? path + " has no " + type : "no component type \"" + type + "\"";
        return std::nullopt;
    }
    std::string why;
    // The lookup starts from the type information of the component that was found, not from the
    // name typed.
    FieldHandle h = findField(*c->typeInfo(), c, spec.substr(dot + 1), why);
    if (!h.field) {
        error = why;
        return std::nullopt;
    }
    return ComponentField{c, h};
}

const char* argKindName(TypeInfo::ArgKind k) {
    switch (k) {
        case TypeInfo::ArgKind::Int: return "a whole number";
        case TypeInfo::ArgKind::Float: return "a number";
        case TypeInfo::ArgKind::Bool: return "true or false";
        case TypeInfo::ArgKind::String: return "a string in double quotes";
        case TypeInfo::ArgKind::None: break;
    }
    return "nothing";
}

}  // namespace

/// The words of a command line: commands take some words and, where a value may hold spaces, the rest.
struct Console::Words {
    std::string text;
    // Index of the first unread character. It only moves forward, so a word that has been taken
    // cannot be read again.
    std::size_t pos = 0;

    // Splits on white space alone and gives quotes no meaning, so an argument read this way cannot
    // contain a space. At the end of the line `out` keeps its old value.
    bool next(std::string& out) {
        skip();
        if (pos >= text.size()) return false;
        const std::size_t start = pos;
        while (pos < text.size() && !std::isspace(static_cast<unsigned char>(text[pos]))) ++pos;
        out = text.substr(start, pos - start);
        return true;
    }
    // Takes everything left, with inner spaces kept and those at both ends dropped. The result is
    // empty when nothing is left, which callers use to detect a missing argument.
    std::string rest() {
        skip();
        std::string r = text.substr(pos);
        pos = text.size();
        while (!r.empty() && std::isspace(static_cast<unsigned char>(r.back()))) r.pop_back();
        return r;
    }
    bool done() {
        skip();
        return pos >= text.size();
    }
    /// Exactly `n` words, none left over.
    bool exactly(std::size_t n, std::vector<std::string>& out) {
        out.clear();
        std::string w;
        while (out.size() < n && next(w)) out.push_back(w);
        // With n = 2, "a b" succeeds, "a" fails on the count and "a b c" fails because a word is
        // left. The words are used up even on failure, so callers answer with their usage text
        // instead of trying another form.
        return out.size() == n && done();
    }

private:
    // The casts matter where char is signed: isspace has undefined behaviour for a negative value,
    // which bytes of UTF-8 text would otherwise give.
    void skip() {
        while (pos < text.size() && std::isspace(static_cast<unsigned char>(text[pos]))) ++pos;
    }
};

Console::Console(Program& program) : program_(program) {}

// The program can also stop running by itself during a frame, and that ends the session just as
// `quit` does.
bool Console::finished() const { return quit_ || !program_.running(); }

std::optional<std::string> Console::execute(const std::string& line) {
    Words words{line};
    std::string command;
    // Blank lines and lines whose first word starts with # give no answer at all. A # further
    // along the line is ordinary text.
    if (!words.next(command) || command[0] == '#') return std::nullopt;
    std::string answer = dispatch(command, words);
    // Asks whether the answer starts with the prefix. The flag is not cleared by later successes,
    // so one failed command decides the exit status of the whole session.
    if (answer.rfind("error:", 0) == 0) anyFailed_ = true;
    // One line per answer, whatever a value holds.
    for (char& ch : answer)
        if (ch == '\n' || ch == '\r') ch = ' ';
    return answer;
}

int Console::run(std::istream& in, std::ostream& out) {
    // `log` reports what was logged during the session, not the boot.
    Log::drainInfo();
    std::string line;
    // finished() is tested before getline, so that after `quit` the loop does not wait for another
    // line of input.
    while (!finished() && std::getline(in, line)) {
        // getline leaves the carriage return of a CRLF line ending in place.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Flushed for each answer, so that a script talking through a pipe can read it before
        // sending its next command.
        if (auto answer = execute(line)) out << *answer << '\n' << std::flush;
    }
    return anyFailed_ ? 1 : 0;
}

// Hands over the cursor just after the command word. Each handler checks its own argument count,
// and the two commands handled in place do the same with done().
std::string Console::dispatch(const std::string& c, Words& w) {
    if (c == "load") return load(w);
    if (c == "frames") return frames(w);
    if (c == "seconds") return seconds(w);
    if (c == "until") return until(w);
    if (c == "get") return get(w);
    if (c == "set") return set(w);
    if (c == "call") return call(w);
    if (c == "prefs") return prefs(w);
    if (c == "key") return key(w);
    if (c == "axis") return axis(w);
    if (c == "tilt") return tilt(w);
    if (c == "unfocus") {
        if (!w.done()) return fail("usage: unfocus");
        program_.engine().input().scripted().loseFocus();
        return "ok";
    }
    if (c == "press" || c == "release" || c == "click") return widget(c, w);
    if (c == "tap") return tap(w);
    if (c == "spawn") return spawn(w);
    if (c == "count") return count(w);
    if (c == "exists") return exists(w);
    if (c == "time") return time(w);
    if (c == "log") return log(w);
    if (c == "screenshot") return screenshot(w);
    if (c == "window") return window(w);
    if (c == "quit") {
        if (!w.done()) return fail("usage: quit");
        quit_ = true;
        return "ok";
    }
    return fail("unknown command \"" + c + "\"");
}

// Resolves the path anew on each call. Use the pointer within the current command and do not keep
// it over a frame or a load, which may remove the object.
SceneObject* Console::object(const std::string& path, std::string& error) const {
    LoadContext ctx(program_.engine());
    return ctx.resolveObject(path, error);
}

// Stops early, without an error, if the program stops running. A count of zero runs nothing.
void Console::runFrames(long long count) {
    for (long long i = 0; i < count && program_.running(); ++i) program_.frame();
}

std::string Console::load(Words& w) {
    std::vector<std::string> a;
    if (!w.exactly(1, a)) return fail("usage: load NAME or load INDEX");
    Engine& engine = program_.engine();
    std::string name = a[0];
    // Text that is wholly a number is taken as a build index, so a scene whose name is all digits
    // can be loaded only by its index. Everything else has to match a name in the build list.
    if (auto index = wholeNumber(a[0])) {
        const auto& list = engine.buildList();
        if (*index < 0 || *index >= static_cast<long long>(list.size()))
            return fail("no scene at build index " + a[0] + " (0 to " + std::to_string(list.size() - 1) + ")");
        name = list[static_cast<std::size_t>(*index)];
    } else if (engine.sceneIndex(name) < 0) {
        return fail("scene \"" + name + "\" is not in the build list");
    }
    std::string error;
    if (!program_.loadScene(name, error)) return fail(error);
    // One frame is run before the answer, so the next command finds the scene with a frame behind
    // it.
    runFrames(1);
    return "ok";
}

std::string Console::frames(Words& w) {
    std::vector<std::string> a;
    if (!w.exactly(1, a)) return fail("usage: frames N");
    auto n = wholeNumber(a[0]);
    // The upper bound keeps a mistyped number from tying up the session, as no other command is
    // read until the frames are done.
    if (!n || *n < 0 || *n > kMostFrames)
        return fail("frames takes a whole number of frames from 0 to " + std::to_string(kMostFrames) + ", not " + a[0]);
    runFrames(*n);
    return "ok";
}

std::string Console::seconds(Words& w) {
    std::vector<std::string> a;
    if (!w.exactly(1, a)) return fail("usage: seconds S");
    auto s = number(a[0]);
    if (!s || *s < 0 || *s > kMostSeconds)
        return fail("seconds takes a number of seconds from 0 to " + std::to_string(kMostSeconds) + ", not " + a[0]);
    // Whole frames, at least S seconds' worth; the epsilon keeps 0.5 from becoming 31 frames.
    runFrames(static_cast<long long>(std::ceil(*s / Program::kFrame - 1e-6)));
    return "ok";
}

std::string Console::until(Words& w) {
    std::string limit, path, field;
    // The final done() insists that something is left for VALUE, which is then read with rest()
    // because a vector or a string may contain spaces.
    if (!w.next(limit) || !w.next(path) || !w.next(field) || w.done())
        return fail("usage: until S PATH FIELD VALUE");
    auto s = number(limit);
    if (!s || *s < 0 || *s > kMostSeconds)
        return fail("until takes a number of seconds from 0 to " + std::to_string(kMostSeconds) + ", not " + limit);
    const std::string text = w.rest();
    std::string error;
    auto wanted = Value::parse(text, error);
    if (!wanted) return fail("bad value " + quoted(text) + ": " + error);
    // Compared as printed, so 0.1 waits for the float that prints as 0.1 was read in.
    const std::string target = wanted->format();
    // Rounded as in `seconds`. At 1/60 s a frame, 0.5 s gives 30 frames and up to 31 looks, since
    // the field is compared before the first frame and again after each one. With S = 0 it is
    // compared once and no frame runs.
    const auto most = static_cast<long long>(std::ceil(*s / Program::kFrame - 1e-6));
    for (long long frame = 0;; ++frame) {
        // Looked up again each frame: the object may go or come back with a load.
        auto now = read(path, field, error);
        // A path or field that cannot be read ends the wait at once with its error; it is not
        // tried again on the next frame.
        if (!now) return fail(error);
        if (*now == target) return "ok";
        // Tested after the comparison, so a match on the very last frame still counts as success.
        if (frame == most || !program_.running())
            return fail(path + " " + field + " is " + *now + ", not " + target + ", after " + limit + " s");
        program_.frame();
    }
}

// Shared by `get` and `until`, so the text that `get` prints has the same form as the text `until`
// compares. The object's own fields are tried first, and a name that is not one of them must have
// the Component.field form.
std::optional<std::string> Console::read(const std::string& path, const std::string& field, std::string& error) const {
    SceneObject* o = object(path, error);
    if (!o) return std::nullopt;
    if (isObjectField(field)) return getObjectField(*o, field).format();
    auto f = findComponentField(*o, path, field, error);
    if (!f) return std::nullopt;
    return f->field.field->get(f->field.instance).format();
}

std::string Console::get(Words& w) {
    std::vector<std::string> a;
    if (!w.exactly(2, a)) return fail("usage: get PATH FIELD");
    std::string error;
    auto value = read(a[0], a[1], error);
    return value ? *value : fail(error);
}

std::string Console::set(Words& w) {
    std::string path, field;
    if (!w.next(path) || !w.next(field) || w.done()) return fail("usage: set PATH FIELD VALUE");
    const std::string text = w.rest();
    std::string error;
    SceneObject* o = object(path, error);
    if (!o) return fail(error);
    auto value = Value::parse(text, error);
    if (!value) return fail("bad value " + quoted(text) + ": " + error);
    // No undo is needed on this path, because setObjectField refuses a bad value before changing
    // anything.
    if (isObjectField(field)) {
        const std::string why = setObjectField(*o, field, *value);
        return why.empty() ? "ok" : fail(why);
    }
    auto f = findComponentField(*o, path, field, error);
    if (!f) return fail(error);
    const TypeInfo::Field& fi = *f->field.field;
    void* instance = f->field.instance;
    // Must be read before the set below, as it is the value the undo puts back.
    const Value before = fi.get(instance);
    LoadContext ctx(program_.engine());
    // Success takes two steps: the set itself, then ctx.finish for the references it left to be
    // resolved. Either may fail, and finish may do so after the field has already changed.
    const bool set = fi.set(instance, *value, ctx, field, error);
    if (!set) error = field + ": " + error;  // a deferred reference's error already names its place
    if (set && ctx.finish(error)) return "ok";
    // A list of references is resized before its paths resolve: put the old value back.
    LoadContext undo(program_.engine());
    // The undo runs after both kinds of failure. Its own error is dropped so that the answer still
    // gives the reason the command failed.
    std::string ignored;
    if (fi.set(instance, before, undo, field, ignored)) undo.finish(ignored);
    return fail(error);
}

std::string Console::call(Words& w) {
    std::string path, spec;
    if (!w.next(path) || !w.next(spec)) return fail("usage: call PATH Component.Operation [ARG]");
    const std::string argText = w.rest();
    std::string error;
    SceneObject* o = object(path, error);
    if (!o) return fail(error);
    const auto dot = spec.find('.');
    if (dot == std::string::npos || dot == 0 || dot + 1 == spec.size())
        return fail("write the operation as Component.Operation, not \"" + spec + "\"");
    const std::string type = spec.substr(0, dot), name = spec.substr(dot + 1);
    Component* c = o->getByTypeName(type);
    if (!c) {
        const TypeInfo* info = TypeRegistry::instance().find(type);
        return fail(info && info->create ? path + " has no " + type : "no component type \"" + type + "\"");
    }
    // Looked up before the argument is parsed, because the operation decides whether there should
    // be one. For example, text after an operation that takes no argument is an error and is not
    // ignored.
    const TypeInfo::Operation* op = c->typeInfo()->operation(name);
    if (!op) return fail(type + " has no operation \"" + name + "\"");
    Value arg;
    if (op->arg == TypeInfo::ArgKind::None) {
        if (!argText.empty()) return fail(spec + " takes no argument");
    } else {
        if (argText.empty()) return fail(spec + " takes one argument: " + argKindName(op->arg));
        // Only the syntax is checked here. The value's kind is not compared with op->arg; it goes
        // on to invokeOperation, whose refusal becomes the answer.
        auto parsed = Value::parse(argText, error);
        if (!parsed) return fail("bad argument " + quoted(argText) + ": " + error);
        arg = *parsed;
    }
    Value result;
    if (!invokeOperation(*c, name, arg, result, error)) return fail(error);
    // An operation that yields nothing leaves a Null value, answered as "ok" so that every call
    // gets a line.
    return result.kind == Value::Kind::Null ? "ok" : result.format();
}

std::string Console::prefs(Words& w) {
    std::string sub, key;
    Preferences& p = program_.engine().prefs();
    const char* usage = "usage: prefs get KEY, prefs set-int KEY N, prefs set-string KEY \"S\" or prefs clear";
    if (!w.next(sub)) return fail(usage);
    // A change is written at once, so a write that fails is answered here.
    auto written = [&p]() { return p.flush() ? std::string("ok") : fail("could not write preferences to " + p.path() + ": " + p.writeError()); };
    if (sub == "clear") {
        if (!w.done()) return fail("usage: prefs clear");
        p.clearAll();
        return written();
    }
    if (!w.next(key)) return fail(usage);
    if (sub == "get") {
        if (!w.done()) return fail("usage: prefs get KEY");
        auto v = p.find(key);
        // A missing key is a normal answer and does not mark the session as failed.
        if (!v) return "none";
        // A preference holds an int or a string, so whatever is not an int can be taken as a
        // string. Adding a third type would make the std::get below throw.
        if (const int* i = std::get_if<int>(&*v)) return std::to_string(*i);
        return Value::fromString(std::get<std::string>(*v)).format();
    }
    if (sub == "set-int") {
        std::vector<std::string> a;
        if (!w.exactly(1, a)) return fail("usage: prefs set-int KEY N");
        auto n = wholeNumber(a[0]);
        // The range is checked while the number is still a long long: 2147483648 is refused here,
        // where the cast to int could not hold it.
        if (!n || *n < INT32_MIN || *n > INT32_MAX) return fail("prefs set-int takes a 32-bit whole number, not " + a[0]);
        std::string why;
        // When the key is refused, the command returns before `written`, so nothing is flushed.
        if (!p.setInt(key, static_cast<int>(*n), &why)) return fail(why);
        return written();
    }
    if (sub == "set-string") {
        const std::string text = w.rest();
        std::string error;
        auto v = Value::parse(text, error);
        // Covers text that does not parse and text that parses to another kind. The parser's
        // message is added only in the first case, as there is none in the second.
        if (!v || v->kind != Value::Kind::String)
            return fail("prefs set-string takes a string in double quotes, not " + quoted(text) +
                        (v ? "" : " (" + error + ")"));
        std::string why;
        if (!p.setString(key, v->text, &why)) return fail(why);
        return written();
    }
    return fail(usage);
}

std::string Console::key(Words& w) {
    std::string dir;
    if (!w.next(dir) || (dir != "down" && dir != "up")) return fail("usage: key down NAME or key up NAME");
    // Read with rest(), since names such as "left shift" contain a space.
    const std::string name = w.rest();
    if (name.empty()) return fail("usage: key " + dir + " NAME");
    for (char ch : name)
        if (std::isupper(static_cast<unsigned char>(ch)))
            return fail("key names are lower case, as \"left shift\" or \"a\", not \"" + name + "\"");
    std::string why;
    // The list of key names belongs to the desktop library, so this command needs it loaded even
    // when the program runs headless.
    const DesktopLibrary* desktop = DesktopLibrary::get(why);
    if (!desktop) return fail("key names come from the window's backend: " + why);
    if (!desktop->isHeldName(name))
        return fail("no key named \"" + name + "\" (\"a\", \"7\", \"space\", \"escape\", \"page up\", \"left shift\", "
                    "\"gamepad start\"; docs/desktop.md lists them)");
    ScriptedInput& input = program_.engine().input().scripted();
    if (dir == "down") input.keyDown(name);
    else input.keyUp(name);
    return "ok";
}

std::string Console::axis(Words& w) {
    std::vector<std::string> a;
    if (!w.exactly(2, a)) return fail("usage: axis NAME VALUE or axis NAME off");
    if (a[0] != "Horizontal" && a[0] != "Vertical") return fail("no axis named \"" + a[0] + "\" (Horizontal, Vertical)");
    Input& input = program_.engine().input();
    // Tested before the number is parsed, as "off" is not one. The empty optional removes the
    // override, whereas the value 0 would keep the axis held at the centre.
    if (a[1] == "off") {
        input.overrideAxis(a[0], std::nullopt);
        return "ok";
    }
    auto v = number(a[1]);
    if (!v || *v < -1.0 || *v > 1.0) return fail("an axis value is a number from -1 to 1 or off, not " + a[1]);
    input.overrideAxis(a[0], static_cast<float>(*v));
    return "ok";
}

std::string Console::tilt(Words& w) {
    std::vector<std::string> a;
    if (!w.exactly(3, a)) return fail("usage: tilt X Y Z");
    // Filled completely before setTilt is called, so a bad third number leaves the earlier tilt in
    // force.
    glm::vec3 reading;
    for (int i = 0; i < 3; ++i) {
        auto v = number(a[static_cast<std::size_t>(i)]);
        if (!v) return fail("tilt takes three numbers, not " + a[static_cast<std::size_t>(i)]);
        reading[i] = static_cast<float>(*v);
    }
    program_.engine().input().scripted().setTilt(reading);
    return "ok";
}

std::string Console::widget(const std::string& command, Words& w) {
    std::vector<std::string> a;
    if (!w.exactly(1, a)) return fail("usage: " + command + " PATH");
    WidgetEvents* events = program_.widgetEvents();
    std::string error;
    // With no widget events the path is not looked up at all. Both that case and an unknown path
    // end in the same answer, and the lookup's own message is not passed on.
    SceneObject* o = events ? object(a[0], error) : nullptr;
    if (!o) return fail("no widget at " + a[0]);
    // The last case needs no test, because dispatch sends only press, release and click here.
    const auto kind = command == "press"     ? WidgetEvents::Kind::Press
                      : command == "release" ? WidgetEvents::Kind::Release
                                             : WidgetEvents::Kind::Click;
    if (!events->deliver(program_.engine(), *o, kind, error)) return fail(error);
    return "ok";
}

std::string Console::tap(Words& w) {
    std::vector<std::string> a;
    if (!w.exactly(2, a)) return fail("usage: tap X Y");
    const auto x = number(a[0]);
    const auto y = number(a[1]);
    if (!x || !y) return fail("tap takes two numbers of screen pixels, not " + a[0] + " " + a[1]);
    Engine& engine = program_.engine();
    // Null when the engine has no such system, which is answered as an error because nothing could
    // receive the tap.
    GuiSystem* gui = engine.system<GuiSystem>();
    if (!gui) return fail("nothing on screen takes a tap here");
    // A finger put down and lifted at one point between two frames, as the desktop's pointer is.
    const glm::vec2 p(static_cast<float>(*x), static_cast<float>(*y));
    gui->pointerDown(engine, 0, p);
    gui->pointerUp(engine, 0, p);
    return "ok";
}

std::string Console::spawn(Words& w) {
    std::vector<std::string> a;
    std::string word;
    while (w.next(word)) a.push_back(word);
    // One word is the template alone, four add a position and five add a yaw. Two or three words
    // would be an incomplete position, so they are refused.
    if (a.size() != 1 && a.size() != 4 && a.size() != 5) return fail("usage: spawn TEMPLATE [X Y Z [YAW]]");
    // The zeros are the defaults: the origin, and no turn. Word i goes to slot i - 1, so "spawn T
    // 1 2 3 90" gives the position (1, 2, 3) and 90 as the Y angle.
    float numbers[4] = {0, 0, 0, 0};
    for (std::size_t i = 1; i < a.size(); ++i) {
        auto v = number(a[i]);
        if (!v) return fail("spawn takes numbers for X Y Z and YAW, not " + a[i]);
        numbers[i - 1] = static_cast<float>(*v);
    }
    SceneLoader& loader = program_.loader();
    if (!loader.hasTemplate(a[0])) return fail("no template named \"" + a[0] + "\"");
    Engine& engine = program_.engine();
    std::string error;
    engine.beginBatch();
    SceneObject* o = loader.instantiate(engine, a[0], {numbers[0], numbers[1], numbers[2]},
                                        math::fromEuler({0.0f, numbers[3], 0.0f}), nullptr, error);
    // Closed before the null check, so that a failed instantiate does not leave the batch open.
    engine.endBatch();
    if (!o) return fail(error);
    return "@" + std::to_string(o->id());
}

std::string Console::count(Words& w) {
    // The tag is the whole rest of the line, so a tag containing spaces can be counted.
    const std::string tag = w.rest();
    if (tag.empty()) return fail("usage: count TAG");
    return std::to_string(program_.engine().countWithTag(tag));
}

std::string Console::exists(Words& w) {
    std::vector<std::string> a;
    if (!w.exactly(1, a)) return fail("usage: exists PATH");
    // The lookup's message is dropped because absence is a valid answer here: "false" does not
    // count as a failed command.
    std::string ignored;
    return object(a[0], ignored) ? "true" : "false";
}

std::string Console::time(Words& w) {
    if (!w.done()) return fail("usage: time");
    const Time& t = program_.engine().time();
    return "scale=" + formatNumber(t.timeScale()) + " level=" + formatNumber(t.sinceLoad()) +
           " frame=" + std::to_string(t.frameCount());
}

std::string Console::log(Words& w) {
    if (!w.done()) return fail("usage: log");
    // Draining means each message is reported once. JSON escapes line breaks inside messages, so
    // they survive execute's replacing of raw ones, and the `replace` handler substitutes invalid
    // UTF-8 where dump would otherwise throw.
    return nlohmann::json(Log::drainInfo()).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string Console::screenshot(Words& w) {
    // Taken as the rest of the line so that a file name may contain spaces.
    const std::string file = w.rest();
    if (file.empty()) return fail("usage: screenshot FILE");
    std::string error;
    if (!program_.backend().screenshot(program_.engine(), file, error)) return fail(error);
    return "ok";
}

std::string Console::window(Words& w) {
    std::vector<std::string> a;
    if (!w.exactly(2, a)) return fail("usage: window WIDTH HEIGHT");
    const auto width = wholeNumber(a[0]);
    const auto height = wholeNumber(a[1]);
    // An empty optional, meaning the text was not a whole number, fails before it is dereferenced.
    // Both bounds are inclusive and are checked before the sizes are narrowed to int.
    const auto fits = [](const std::optional<long long>& n) { return n && *n >= kLeastWindow && *n <= kMostWindow; };
    if (!fits(width) || !fits(height))
        return fail("window takes two whole numbers of pixels from " + std::to_string(kLeastWindow) + " to " +
                    std::to_string(kMostWindow) + ", not " + a[0] + " " + a[1]);
    std::string error;
    if (!program_.backend().resize(program_.engine(), static_cast<int>(*width), static_cast<int>(*height), error))
        return fail(error);
    return "ok";
}

}  // namespace rideout
