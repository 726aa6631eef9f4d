/** The building blocks of the system's tool windows: the hero header, the framed module body of a
    panel, the footer dock, the empty-state card, the title-casing rule for headings written in capitals,
    and an overlay that re-paints a label's text as an engraved title. The painters read the theme on
    every call and keep no state. Message thread only.
*/
#pragma once

#include "painters/ChromePrimitives.h"
#include "painters/QuelvoraToolIdentity.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace quelvora::dialogkit
{
    /** The header of a tool window: module body, accent glow, identity tile (or a glyph tile), divider,
        and when drawText is set the eyebrow, calmed title and subtitle, with an optional badge at the
        right. Returns the text column left after the badge; empty when nothing was drawn. */
    juce::Rectangle<int> drawHero (juce::Graphics&, juce::Rectangle<int> area, QuelvoraToolIdentity::Kind kind,
                                   const juce::String& eyebrow, const juce::String& title, const juce::String& subtitle,
                                   bool drawText, const juce::String& badge, const quelvora::chrome::Glyph* glyph);

    /** The framed body of a panel; accent transparent for none, accentMix 0..1. */
    void drawModuleBody (juce::Graphics&, juce::Rectangle<float> area, float cornerLimit, juce::Colour accent, float accentMix);

    /** The dock under a window's buttons: an accent hairline over an embedded well. */
    void drawFooterDock (juce::Graphics&, juce::Rectangle<int> area);

    /** The card a list shows when it has nothing to show: a ringed glyph tile, a title and a hint. */
    void drawEmptyState (juce::Graphics&, juce::Rectangle<int> area, quelvora::chrome::Glyph glyph,
                         const juce::String& title, const juce::String& hint);

    /** A heading written all in capitals, title-cased word by word (acronyms and product names kept,
        connectors lower-cased after the first word, Turkish casing when the language is Turkish); any
        other text is returned unchanged. */
    juce::String calmTitle (const juce::String& title);

    //==============================================================================
    /** Paints a label's text as an engraved title in place of the label's own drawing. It lives as a
        child of the label, owned by nobody, and deletes itself when the label is deleted. */
    class EngravedTitleOverlay : public juce::Component,
                                 private juce::ComponentListener
    {
    public:
        explicit EngravedTitleOverlay (juce::Label& target);
        ~EngravedTitleOverlay() override;

        /** Hides the label's own text and puts one overlay on it; a second call only repaints. */
        static void install (juce::Label& label);

        void paint (juce::Graphics&) override;

    private:
        void componentMovedOrResized (juce::Component&, bool wasMoved, bool wasResized) override;
        void componentBeingDeleted (juce::Component&) override;

        juce::Label* label;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EngravedTitleOverlay)
    };

    //==============================================================================
    /** The fonts of the kit at the current text-size factor (exposed for layout and tests). */
    struct Fonts
    {
        juce::Font eyebrow, title, subtitle, badge, emptyTitle;
    };

    Fonts fonts();
}
