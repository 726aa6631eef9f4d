/** The typeface behind every interface font: an embedded face (Inter, Noto Sans, Carlito) that also
    draws the scripts it lacks, shapes them and reads right-to-left text in its own order. The
    framework's version on this system neither falls back per glyph nor shapes, so Arabic, Chinese,
    Japanese, Korean and Thai would be boxes; every window draws its texts through the framework's
    Font, and the framework asks the typeface for glyphs and their places, so this one typeface is the
    text helper of every place that draws text.

    Contract with the framework (juce::Typeface):
    - getGlyphPositions returns exactly one glyph number per character of the text (the framework pairs
      glyph i with character i) and one more x offset, increasing, in units of the font height.
    - A text whose every character the embedded face has, and which holds nothing that reads right to
      left, goes to the embedded typeface unchanged: the same glyphs and places as the framework's own.
    - Any other text is laid out here: the Unicode bidirectional algorithm (FriBidi) gives each
      character its level; characters the embedded face lacks take an installed face that has them
      (fontconfig; marks and punctuation stay with the face of the letter before them); each run of one
      face and one direction is shaped by HarfBuzz; runs are placed in visual order. A shaped cluster
      (a ligature, a letter with its marks) becomes one glyph number whose outline holds all its
      glyphs; the other characters of the cluster get an empty glyph of no width. Fallback faces are
      scaled to the embedded face's em, so their letters have its size.
    - HarfBuzz is loaded when first needed (the scan workers, which draw nothing, never load it); when
      it cannot be loaded, texts are laid out by the embedded typeface as before and that is logged once.

    Glyph numbers below clusterBase are the embedded typeface's own (its character codes); the ones
    from clusterBase up name clusters kept for the life of the typeface. Any thread: one process-wide
    lock guards the FreeType faces, the HarfBuzz fonts, the fontconfig queries and every shaped
    typeface's clusters and layouts.
*/
#pragma once

#include <juce_graphics/juce_graphics.h>

#include <memory>
#include <vector>

namespace quelvora::assets
{
    class ShapedTypeface : public juce::Typeface
    {
    public:
        //==============================================================================
        /** The first glyph number of a shaped cluster; every code point lies below it. */
        static constexpr int clusterBase = 0x200000;

        /** The glyph of a character that an earlier glyph of its cluster draws: nothing, no width. */
        static constexpr int emptyGlyph = clusterBase - 1;

        /** A typeface over the embedded one, made from the same font file bytes (copied); the embedded
            one when the bytes do not open as a font. */
        static juce::Typeface::Ptr over (juce::Typeface::Ptr embedded, const void* fontFile, size_t size);

        ~ShapedTypeface() override;

        //==============================================================================
        float getAscent() const override;
        float getDescent() const override;
        float getHeightToPointsFactor() const override;
        float getStringWidth (const juce::String&) override;
        void getGlyphPositions (const juce::String&, juce::Array<int>& glyphs, juce::Array<float>& xOffsets) override;
        bool getOutlineForGlyph (int glyphNumber, juce::Path&) override;
        juce::EdgeTable* getEdgeTableForGlyph (int glyphNumber, const juce::AffineTransform&, float fontHeight) override;
        bool isHinted() const override;

        //==============================================================================
        /** What a glyph number draws: the face's family and file (empty for the embedded face), and the
            face's own glyph indices. */
        struct GlyphSource
        {
            juce::String family, file;
            std::vector<unsigned int> glyphs;
            bool embedded = false;
        };

        /** The source of a glyph number of this typeface; empty glyphs for the empty glyph and for an
            embedded glyph, whose index is the framework's business. */
        GlyphSource describeGlyph (int glyphNumber);

        /** The embedded typeface under this one. */
        juce::Typeface::Ptr embeddedTypeface() const { return embedded; }

    private:
        //==============================================================================
        struct Layout;
        struct Cluster;
        struct Faces;

        ShapedTypeface (juce::Typeface::Ptr embedded, juce::MemoryBlock fontFile);

        /** The layout of a text that the embedded typeface cannot lay out alone; cached. */
        std::shared_ptr<const Layout> layoutFor (const juce::String& text);
        bool embeddedAloneCanLayOut (const juce::String& text);

        juce::Typeface::Ptr embedded;
        std::unique_ptr<Faces> faces;

        JUCE_DECLARE_NON_COPYABLE (ShapedTypeface)
    };

    //==============================================================================
    /** True when the text's first character with a direction of its own reads right to left (Arabic,
        Hebrew and the like): such a text's paragraph reads from the right. */
    bool readsRightToLeft (const juce::String& text);

    /** True when any character of the text reads right to left. */
    bool hasRightToLeft (const juce::String& text);

    /** The justification for the text: left and right exchanged when it reads right to left, so that a
        right-to-left text starts at the side where it begins. */
    juce::Justification justificationFor (const juce::String& text, juce::Justification justification);
}
