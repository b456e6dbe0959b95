/*
 * Asks the context current on the calling thread for its version, extension names and profile, and
 * keeps the answer per thread. CurrentContextFeatures compares the context pointer and the shared
 * deletion count with those of the thread's last read, and calls ReadCurrentFeatures when either
 * differs. NoteContextDeleted raises that count, so each thread reads again at its next call.
 */
#include "context/CurrentFeatures.hpp"

#include <atomic>
#include <cstdint>
#include <string_view>

#include "gl/ExtensionList.hpp"
#include "kivo/GL.hpp"

namespace kivo::detail {

namespace {

// Bumped whenever a context is deleted.
std::atomic<std::uint64_t> contextsDeleted{0};

// The features of the context that was current at this thread's last lookup.
struct FeaturesCache {
    const void* context = nullptr;
    std::uint64_t deleted = 0;
    ContextFeatures features;
};
thread_local FeaturesCache featuresCache;

} // namespace

ContextFeatures ReadCurrentFeatures(FunctionLookup lookUp) {
    using GetString = const char*(KIVO_APIENTRY*)(std::uint32_t name);
    using GetStringi = const char*(KIVO_APIENTRY*)(std::uint32_t name, std::uint32_t index);
    using GetIntegerv = void(KIVO_APIENTRY*)(std::uint32_t pname, std::int32_t * data);
    ContextFeatures features;
    const auto getString = reinterpret_cast<GetString>(lookUp("glGetString"));
    const auto getStringi = reinterpret_cast<GetStringi>(lookUp("glGetStringi"));
    const auto getIntegerv = reinterpret_cast<GetIntegerv>(lookUp("glGetIntegerv"));
    if (getString == nullptr || getIntegerv == nullptr) {
        return features;
    }
    if (const char* version = getString(GL::VERSION); version != nullptr) {
        features.version = ParseGlVersion(version);
    }
    // From OpenGL 3.0 names are read one by one, as a core profile refuses the single string:
    // "4.6" parses to 46 and goes this way, "2.1" to 21 and is split below.
    if (features.version >= 30 && getStringi != nullptr) {
        std::int32_t count = 0;
        getIntegerv(GL::NUM_EXTENSIONS, &count);
        for (std::int32_t i = 0; i < count; ++i) {
            if (const char* name = getStringi(GL::EXTENSIONS, static_cast<std::uint32_t>(i));
                name != nullptr) {
                features.AddExtension(name);
            }
        }
    } else if (const char* all = getString(GL::EXTENSIONS); all != nullptr) {
        ForEachName(all, [&](std::string_view name) { features.AddExtension(name); });
    }
    features.Seal();
    // The profile mask exists from 3.2 on; a 3.1 context shows it is not core by listing
    // GL_ARB_compatibility.
    if (features.version >= 32) {
        std::int32_t mask = 0;
        getIntegerv(GL::CONTEXT_PROFILE_MASK, &mask);
        features.core = (static_cast<std::uint32_t>(mask) & GL::CONTEXT_CORE_PROFILE_BIT) != 0;
    } else if (features.version == 31) {
        features.core = !features.HasExtension("GL_ARB_compatibility");
    }
    return features;
}

const ContextFeatures& CurrentContextFeatures(const void* current, FunctionLookup lookUp) {
    // Loaded before the read: a deletion during it leaves the older count stored, which costs
    // another read instead of keeping a stale answer.
    const std::uint64_t deleted = contextsDeleted.load();
    if (current != featuresCache.context || deleted != featuresCache.deleted) {
        featuresCache.features = ReadCurrentFeatures(lookUp);
        featuresCache.context = current;
        featuresCache.deleted = deleted;
    }
    return featuresCache.features;
}

void NoteContextDeleted() noexcept {
    contextsDeleted.fetch_add(1);
}

} // namespace kivo::detail
