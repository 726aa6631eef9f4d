// The interface font with the languages whose scripts its embedded face lacks: each text as a label in
// the regular and the bold weight, and as an item of a themed menu, right-aligned where it reads from
// the right; last a plug-in name that mixes Latin and Arabic.
#include "tests/gallery/DesignGallery.h"

#include "assets/QuelvoraUIFonts.h"
#include "assets/ShapedTypeface.h"
#include "look_and_feel/QuelvoraKnobLookAndFeel.h"
#include "look_and_feel/QuelvoraPluginUITheme.h"
#include "theme/QuelvoraDesign.h"

namespace
{
    using quelvora::gallery::cell;

    struct Sample
    {
        const char* language;
        const char* text;
    };

    // "Scan plug-ins" in each language, and a plug-in name as a vendor might write it.
    const Sample samples[] = {
        { "Arabic", "فحص الإضافات" },
        { "Chinese (simplified)", "扫描插件" },
        { "Chinese (traditional)", "掃描外掛程式" },
        { "Japanese", "プラグインをスキャン" },
        { "Korean", "플러그인 검색" },
        { "Thai", "สแกนปลั๊กอิน" },
        { "Latin and Arabic name", "Reverb صدى Pro" },
    };

    void drawLanguages (juce::Graphics& g, juce::Rectangle<int> area)
    {
        auto& menus = QuelvoraPluginUITheme::knobLookAndFeel();
        menus.refreshColours();
        constexpr int perRow = 4;
        auto rows = area;
        auto row = rows.removeFromTop (area.getHeight() / 2);
        int inRow = 0;

        for (const auto& sample : samples)
        {
            if (inRow++ == perRow)
                row = rows;

            const auto text = juce::String::fromUTF8 (sample.text);
            auto box = cell (g, row, 220, sample.language).reduced (8, 4);
            const auto left = quelvora::assets::justificationFor (text, juce::Justification::centredLeft);

            g.setColour (QuelvoraDesign::colour (QuelvoraDesign::textPrimary));
            g.setFont (quelvora::assets::uiFont (16.0f, false));
            g.drawText (text, box.removeFromTop (28), left, true);
            g.setFont (quelvora::assets::uiFont (16.0f, true));
            g.drawText (text, box.removeFromTop (28), left, true);

            const auto menu = box.removeFromTop (40).reduced (0, 2);
            const juce::Graphics::ScopedSaveState saved (g);
            g.setOrigin (menu.getTopLeft());
            menus.drawPopupMenuBackground (g, menu.getWidth(), menu.getHeight());
            menus.drawPopupMenuItem (g, { 0, 2, menu.getWidth(), 32 }, false, true, true, false, false, text, {}, nullptr, nullptr);
        }
    }

    const quelvora::gallery::Section languages { 2150, "Languages in the interface font", 240, drawLanguages };
}
