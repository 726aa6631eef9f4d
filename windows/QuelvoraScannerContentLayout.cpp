// The scanner content's layout and its own surface: backdrop, hero, filter band, list well, empty
// state and footer dock.
#include "windows/QuelvoraPluginScannerContent.h"
#include "scanning/QuelvoraScannerListRules.h"

#include "app/LocalizedText.h"
#include "assets/QuelvoraUIFonts.h"
#include "painters/ChromePrimitives.h"
#include "painters/DialogKit.h"
#include "painters/PopupGlass.h"
#include "look_and_feel/QuelvoraPluginUITheme.h"
#include "theme/ThemeManager.h"

// Measures the toggle's current label, lets layoutFor compute the rectangles, then applies them.
// Positions depend on the text size factor and on that label, so a change to either needs another
// pass through here, even at the same window size.
void QuelvoraPluginScannerContent::resized()
{
    const auto t = quelvora::textSizeFactor();
    // The font never drops below 12: a factor of 1.0 gives 13, while 0.9 would give 11.7 and is
    // raised to 12.
    const auto toggleFont = quelvora::assets::uiFont (juce::jmax (12.0f, 13.0f * t), true);
    const auto toggleTextWidth = juce::roundToInt (toggleFont.getStringWidthFloat (rescanVerifiedToggle.getButtonText()));
    const auto l = quelvora::scannerlist::layoutFor (getLocalBounds(), t, toggleTextWidth);

    // These three areas have no component of their own; they are kept for paint, which draws them.
    heroArea = l.hero;
    filterBandArea = l.band;
    footerArea = l.footer;

    const std::pair<juce::Component*, juce::Rectangle<int>> places[] = {
        { &activeButton, l.active }, { &blacklistedButton, l.blacklisted }, { &searchEditor, l.search },
        { &typeFilterBox, l.typeFilter }, { &sortBox, l.sort }, { &optionsButton, l.options },
        { &generatorSoundsButton, l.generatorSounds }, { &scanButton, l.scan }, { &addFolderButton, l.addFolder },
        { &retryButton, l.retry }, { &clearAllButton, l.clearAll }, { &clearLogButton, l.clearLog },
        { &exportReportButton, l.exportReport }, { &rescanVerifiedToggle, l.rescanVerified },
        { &statusLabel, l.statusLabel }, { &progressBar, l.progress }, { &listBox, l.list },
    };

    for (const auto& [component, bounds] : places)
        component->setBounds (bounds);
}

// The first matching case wins, so the order matters: rows, then the blacklist view, then an
// active search or filter, then an empty catalogue.
juce::String QuelvoraPluginScannerContent::emptyStateMessage()
{
    using quelvora::localization::text;

    if (getNumRows() > 0)
        return {};

    if (showingBlacklist)
        return text ("plugin_scanner.empty_blacklist", "No blacklisted plug-ins.");

    // A search of spaces alone counts as none, and so does a type filter with id 1 or with nothing
    // selected (id 0).
    if (searchEditor.getText().trim().isNotEmpty() || typeFilterBox.getSelectedId() > 1)
        return text ("plugin_scanner.no_match", "No plug-ins match the current search or filter.");

    return text ("plugin_scanner.empty", "No plug-ins yet. Choose Scan Plug-ins to find installed plug-ins.");
}

void QuelvoraPluginScannerContent::paint (juce::Graphics& g)
{
    using quelvora::localization::text;

    const auto background = QuelvoraDesign::colour (QuelvoraDesign::dialogBackground);
    g.fillAll (background);

    // The returned opacity decides how strongly the background colour covers the backdrop. At 0.8,
    // the colour's alpha is multiplied by 0.504 in a light theme and by 0.448 in a dark one; from
    // 0.999 up it is filled at full strength.
    const auto opacity = quelvora::popupglass::drawWindowBackdrop (g, *this, {});
    if (opacity >= 0.999f)
        g.fillAll (background);
    else
        g.fillAll (background.withMultipliedAlpha (opacity * (ThemeManager::instance().effectivePalette.isLight ? 0.63f : 0.56f)));

    // Counts come from the scanner, not from the visible rows: with 40 plug-ins and a search
    // matching 3, the badge still says 40.
    const auto count = showingBlacklist ? scanner.blacklistedFiles().size() : scanner.numPlugins();
    const auto badge = showingBlacklist
        ? format ("plugin_scanner.blacklisted_count", "{count} blacklisted", "{count}", juce::String (count))
        : format ("plugin_scanner.active_count", "{count} plugins active", "{count}", juce::String (count));
    const auto title = showingBlacklist ? text ("plugin_scanner.title_blacklisted", "QUELVORA BLACKLISTED PLUGINS")
                                        : text ("plugin_scanner.title", "QUELVORA PLUGIN SCANNER");

    quelvora::dialogkit::drawHero (g, heroArea, QuelvoraToolIdentity::signalChain, {}, title,
                                   text ("plugin_scanner.description", "Manage instruments and effects. Plug-ins are scanned in isolated workers."),
                                   true, badge, nullptr);

    if (! filterBandArea.isEmpty())
        quelvora::dialogkit::drawModuleBody (g, filterBandArea.toFloat(), 9.0f, juce::Colours::transparentBlack, 0.0f);

    // The well reaches 4 pixels beyond the list on each side, so its rim stays visible once the
    // list, a child component, paints over it.
    quelvora::chrome::drawEmbeddedWell (g, listBox.getBounds().expanded (4).toFloat());

    if (const auto message = emptyStateMessage(); message.isNotEmpty())
        quelvora::dialogkit::drawEmptyState (g, listBox.getBounds().reduced (16),
                                             showingBlacklist ? quelvora::chrome::glyphBox : quelvora::chrome::glyphMagnifier,
                                             message, {});

    if (! footerArea.isEmpty())
        quelvora::dialogkit::drawFooterDock (g, footerArea);
}
