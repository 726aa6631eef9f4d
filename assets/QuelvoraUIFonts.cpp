#include "assets/QuelvoraUIFonts.h"
#include "assets/ShapedTypeface.h"
#include "app/ThreadContracts.h"
#include "app/BoundedFileReading.h"
#include "app/RunningExecutable.h"
#include "app/UntilShutdown.h"

#include <BinaryData.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <array>
#include <cstdint>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <utility>

namespace juce
{
    // The framework's global typeface-for-font hook, defined beside its font cache. Every framework
    // look-and-feel constructor points it at that look-and-feel's getTypefaceForFont.
    using GetTypefaceForFont = Typeface::Ptr (*) (const Font&);
    extern GetTypefaceForFont juce_getTypefaceForFont;
}

namespace quelvora::assets
{
    namespace
    {
        constexpr int interWeightCount = 3;
        constexpr std::array<const char*, interWeightCount> interResources { "InterRegular_ttf", "InterSemiBold_ttf", "InterBold_ttf" };
        constexpr std::array<const char*, interWeightCount> interFiles { "Inter-Regular.ttf", "Inter-SemiBold.ttf", "Inter-Bold.ttf" };

        constexpr std::array<const char*, 2> fallbackResources { "NotoSansMedium_ttf", "CarlitoRegular_ttf" };
        constexpr std::array<const char*, 2> fallbackFiles { "NotoSans-Medium.ttf", "Carlito-Regular.ttf" };

        /** How many folders, the start folder included, findFontAsset climbs from each start folder. */
        constexpr int fontAssetSearchLevels = 8;

        int clampWeight (int weight) { return juce::jlimit (0, interWeightCount - 1, weight); }

        std::uint32_t floatBits (float value)
        {
            std::uint32_t bits = 0;
            std::memcpy (&bits, &value, sizeof (bits));
            return bits;
        }

        /** True when FreeType opens the bytes as a font face. The framework's typeface constructor
            reads the face without checking that it opened, so bytes that are not a font would crash it. */
        bool isReadableFont (const void* data, size_t size)
        {
            FT_Library library = nullptr;
            if (FT_Init_FreeType (&library) != 0)
                return false;

            FT_Face face = nullptr;
            const bool opened = FT_New_Memory_Face (library, static_cast<const FT_Byte*> (data), (FT_Long) size, 0, &face) == 0;

            if (face != nullptr)
                FT_Done_Face (face);

            FT_Done_FreeType (library);
            return opened;
        }

        /** A typeface from font file bytes; null when they are empty or not a readable font. */
        juce::Typeface::Ptr typefaceFromData (const void* data, size_t size)
        {
            if (data == nullptr || size == 0 || ! isReadableFont (data, size))
                return nullptr;

            auto typeface = juce::Typeface::createSystemTypefaceFor (data, size);

            // Every interface text is drawn through this typeface, which also draws the scripts the
            // face lacks (see ShapedTypeface).
            return typeface != nullptr && typeface->getName().isNotEmpty() ? ShapedTypeface::over (typeface, data, size) : nullptr;
        }

        juce::Typeface::Ptr typefaceFromResource (const char* resourceName)
        {
            int size = 0;
            const auto* data = BinaryData::getNamedResource (resourceName, size);
            return size > 0 ? typefaceFromData (data, (size_t) size) : nullptr;
        }

        juce::Typeface::Ptr typefaceFromFontAsset (const char* fileName)
        {
            // Font files ship beside the program or in the user's asset folders, through links too; the
            // largest families with every script stay well below this.
            constexpr files::ReadLimit fontFileLimit { 64 * 1024 * 1024, files::Links::follow };
            const auto read = files::readFile (findFontAsset (fileName), fontFileLimit);

            if (read.refusal.isNotEmpty())
                juce::Logger::writeToLog ("[ASSETS] Refused " + read.refusal);

            if (! read.wasRead())
                return nullptr;

            return typefaceFromData (read.bytes.getData(), read.bytes.getSize());
        }

        /** Loads each built-in typeface at most once. The font caches below are reached from any thread
            and call in here, so the load-once state has its own lock; it is never held while calling
            into the framework's typeface cache. */
        struct BuiltInTypefaces
        {
            std::mutex lock;
            std::array<juce::Typeface::Ptr, interWeightCount> interFaces; // guarded by lock
            std::array<bool, interWeightCount> interAttempted {};         // guarded by lock
            juce::Typeface::Ptr fallbackFace;                              // guarded by lock
            bool fallbackAttempted = false;                                // guarded by lock

            static BuiltInTypefaces& instance() { return UntilShutdown<BuiltInTypefaces>::get(); }
        };

        /** A bounded font cache: looked up and filled under its lock, fonts built outside it; emptied
            wholesale when full. Of two threads that build the same font, the first insertion stays. */
        template <typename Key>
        class FontCache
        {
        public:
            std::optional<juce::Font> find (const Key& key) const
            {
                const juce::ScopedLock sl (lock);
                if (const auto it = fonts.find (key); it != fonts.end())
                    return it->second;
                return std::nullopt;
            }

            void insert (const Key& key, const juce::Font& font)
            {
                const juce::ScopedLock sl (lock);
                if (fonts.size() >= detail::fontCacheLimit)
                    fonts.clear();
                fonts.emplace (key, font);
            }

            std::size_t size() const
            {
                const juce::ScopedLock sl (lock);
                return fonts.size();
            }

        private:
            juce::CriticalSection lock;
            std::map<Key, juce::Font> fonts; // guarded by lock
        };

        using InterFontKey = std::uint64_t;
        using SystemFontKey = std::pair<juce::String, std::uint64_t>;

        FontCache<InterFontKey>& interFontCache() { return UntilShutdown<FontCache<InterFontKey>>::get(); }
        FontCache<SystemFontKey>& systemUIFontCache() { return UntilShutdown<FontCache<SystemFontKey>>::get(); }

        // Set while this thread is inside the Inter hook, so that a previous hook that asks the
        // framework's hook again falls through to the framework's default lookup instead of looping.
        thread_local bool insideInterHook = false;
    }

    //==============================================================================
    float heightToPointsFactor (const juce::Font& font)
    {
        return font.getHeightInPoints() / font.getHeight();
    }

    juce::Font withPointHeight (const juce::Font& font, float pointHeight)
    {
        return font.withPointHeight (pointHeight);
    }

    //==============================================================================
    const juce::String& bundledUIFontName()
    {
        static const juce::String name ("QuelVORA Default (Noto Sans)");
        return name;
    }

    juce::String& uiFontPreferenceStorage()
    {
        jassert (quelvora::threads::isMessageThreadOrNone());
        static juce::String preference (bundledUIFontName());
        return preference;
    }

    TypefaceHook& previousTypefaceHook()
    {
        static TypefaceHook previous = nullptr;
        return previous;
    }

    const juce::StringArray& allSystemUIFontNames()
    {
        static const juce::StringArray installed = []
        {
            auto names = juce::Font::findAllTypefaceNames();
            names.sortNatural();
            return names;
        }();
        return installed;
    }

    juce::File findFontAsset (const juce::String& fileName)
    {
        auto besideExecutable = quelvora::runningExecutable().getParentDirectory();
        auto workingFolder = juce::File::getCurrentWorkingDirectory();

        for (int level = 0; level < fontAssetSearchLevels; ++level)
        {
            for (const auto& folder : { besideExecutable, workingFolder })
            {
                if (! folder.isDirectory())
                    continue;

                const auto file = folder.getChildFile ("Assets").getChildFile ("Font").getChildFile (fileName);
                if (file.existsAsFile())
                    return file;
            }

            besideExecutable = besideExecutable.getParentDirectory();
            workingFolder = workingFolder.getParentDirectory();
        }

        return {};
    }

    //==============================================================================
    juce::Typeface::Ptr interTypeface (int weight)
    {
        const auto index = (size_t) clampWeight (weight);
        auto& typefaces = BuiltInTypefaces::instance();
        const std::lock_guard<std::mutex> guard (typefaces.lock);

        if (! typefaces.interAttempted[index])
        {
            typefaces.interAttempted[index] = true;
            auto face = typefaceFromResource (interResources[index]);

            if (face == nullptr)
                face = typefaceFromFontAsset (interFiles[index]);

            typefaces.interFaces[index] = face;
        }

        return typefaces.interFaces[index];
    }

    juce::Typeface::Ptr uiTypeface()
    {
        auto& typefaces = BuiltInTypefaces::instance();
        const std::lock_guard<std::mutex> guard (typefaces.lock);

        if (! typefaces.fallbackAttempted)
        {
            typefaces.fallbackAttempted = true;

            for (const auto* resource : fallbackResources)
                if (typefaces.fallbackFace == nullptr)
                    typefaces.fallbackFace = typefaceFromResource (resource);

            for (const auto* file : fallbackFiles)
                if (typefaces.fallbackFace == nullptr)
                    typefaces.fallbackFace = typefaceFromFontAsset (file);
        }

        return typefaces.fallbackFace;
    }

    //==============================================================================
    juce::Typeface::Ptr detail::interTypefaceHook (const juce::Font& font)
    {
        if (insideInterHook)
            return juce::Font::getDefaultTypefaceForFont (font);

        const juce::ScopedValueSetter<bool> marker (insideInterHook, true);

        if (font.getTypefaceName() == juce::Font::getDefaultSansSerifFontName())
            if (auto inter = interTypeface (font.isBold() ? 1 : 0))
                return inter;

        if (auto previous = previousTypefaceHook())
            return previous (font);

        return juce::Font::getDefaultTypefaceForFont (font);
    }

    void installInterAsDefaultSans()
    {
        if (juce::juce_getTypefaceForFont == detail::interTypefaceHook)
            return;

        if (interTypeface (0) == nullptr)
            return;

        previousTypefaceHook() = juce::juce_getTypefaceForFont;
        juce::juce_getTypefaceForFont = detail::interTypefaceHook;
        juce::Typeface::clearTypefaceCache();
    }

    //==============================================================================
    juce::Font interFont (float height, int weight)
    {
        const auto index = clampWeight (weight);
        const auto key = ((InterFontKey) floatBits (height) << 2) | (InterFontKey) index;

        if (auto cached = interFontCache().find (key))
            return *cached;

        const auto typeface = interTypeface (index);

        if (typeface == nullptr)
            return juce::Font (height);

        const auto font = withPointHeight (juce::Font (typeface), height / detail::interPointHeightDivisor);
        interFontCache().insert (key, font);
        return font;
    }

    juce::Font systemUIFont (const juce::String& name, float height, bool bold)
    {
        const SystemFontKey key { name, ((std::uint64_t) floatBits (height) << 1) | (bold ? 1u : 0u) };

        if (auto cached = systemUIFontCache().find (key))
            return *cached;

        const juce::Font requested (name, height, bold ? juce::Font::bold : juce::Font::plain);
        const auto font = withPointHeight (requested, height * heightToPointsFactor (requested));
        systemUIFontCache().insert (key, font);
        return font;
    }

    juce::Font bundledUIFont (float height, bool bold)
    {
        installInterAsDefaultSans();

        const auto weight = bold ? 1 : 0;

        if (interTypeface (weight) != nullptr)
            return interFont (height, weight);

        if (auto fallback = uiTypeface())
            return juce::Font (fallback).withHeight (height);

        return juce::Font (juce::Font::getDefaultSansSerifFontName(), height, bold ? juce::Font::bold : juce::Font::plain);
    }

    juce::Font uiFont (float height, bool bold)
    {
        const auto& preference = uiFontPreferenceStorage();
        const auto trimmed = preference.trim();

        if (trimmed.isNotEmpty() && trimmed != bundledUIFontName())
            return systemUIFont (preference, height, bold);

        return bundledUIFont (height, bold);
    }

    std::size_t detail::interFontCacheEntries() { return interFontCache().size(); }
    std::size_t detail::systemUIFontCacheEntries() { return systemUIFontCache().size(); }
}
