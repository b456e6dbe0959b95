#include "context/CurrentFeatures.hpp"

#include <atomic>
#include <cstdint>

namespace kivo::detail {

namespace {

constexpr std::uint32_t kGlVersion = 0x1F02;
constexpr std::uint32_t kGlExtensions = 0x1F03;
constexpr std::uint32_t kGlNumExtensions = 0x821D;
using GetStringProc = const unsigned char* (*)(std::uint32_t name);
using GetStringiProc = const unsigned char* (*)(std::uint32_t name, std::uint32_t index);
using GetIntegervProc = void (*)(std::uint32_t pname, std::int32_t* data);

const char* Text(const unsigned char* text) {
    return reinterpret_cast<const char*>(text);
}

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
    ContextFeatures features;
    const auto getString = reinterpret_cast<GetStringProc>(lookUp("glGetString"));
    if (getString == nullptr) {
        return features;
    }
    if (const unsigned char* version = getString(kGlVersion); version != nullptr) {
        features.version = ParseGlVersion(Text(version));
    }
    features.extensions.push_back(' ');
    const auto getStringi = reinterpret_cast<GetStringiProc>(lookUp("glGetStringi"));
    const auto getIntegerv = reinterpret_cast<GetIntegervProc>(lookUp("glGetIntegerv"));
    if (features.version >= 30 && getStringi != nullptr && getIntegerv != nullptr) {
        std::int32_t count = 0;
        getIntegerv(kGlNumExtensions, &count);
        for (std::int32_t i = 0; i < count; ++i) {
            if (const unsigned char* name =
                    getStringi(kGlExtensions, static_cast<std::uint32_t>(i));
                name != nullptr) {
                features.extensions.append(Text(name)).push_back(' ');
            }
        }
    } else if (const unsigned char* all = getString(kGlExtensions); all != nullptr) {
        features.extensions.append(Text(all)).push_back(' ');
    }
    return features;
}

const ContextFeatures& CurrentContextFeatures(const void* current, FunctionLookup lookUp) {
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
