/** A graphics context for tests of drawing code: it draws nothing and writes down every call a
    juce::Graphics makes of it, so a test can check geometry, gradients and image placement exactly,
    without reading pixels.

        quelvora::test::RecordingGraphicsContext context;      // clip: 0, 0, 1000 x 1000
        juce::Graphics g (context);
        QuelvoraDesign::drawSurface (g, { 10, 10, 200, 40 }, 3, false, 6);
        const auto fills = context.draws();                     // fills, strokes, images, glyphs

    What juce::Graphics hands on, and so what a test sees:
    - Coordinates arrive untransformed; each call carries the context's transform at that moment
      (setOrigin and addTransform accumulate into it), the current fill, opacity and resampling quality.
    - Rounded rectangles, ellipses, lines with a thickness and every stroke arrive as fillPath calls with
      the outline already built; a stroke's width shows in the bounds of that outline.
    - drawHorizontalLine and drawVerticalLine arrive as fillRect of a one-pixel-wide float rectangle.
    - drawImageAt and the two drawImage forms arrive as drawImage with the image and the placing
      transform; a source sub-area arrives as a clipped image that shares the pixels of the full one
      (see originWithin). An image drawn with its alpha filled by the brush arrives as clipToImageAlpha
      followed by a fill of the clip.
    - Clip queries (clipRegionIntersects) are answered from a clip rectangle kept in device space, and
      logged with the rectangle asked about and the answer given.
*/
#pragma once

#include <juce_graphics/juce_graphics.h>

#include <optional>
#include <utility>
#include <vector>

namespace quelvora::test
{
    struct RecordedCall
    {
        enum class Kind
        {
            fillRectInt,        ///< fillRect (Rectangle<int>, replace): area, replaceContents
            fillRect,           ///< fillRect (Rectangle<float>): area
            fillRectList,       ///< fillRectList: area = the list's bounds, rectangles
            fillPath,           ///< fillPath: path, transform; area = the path's bounds
            drawImage,          ///< drawImage: image, transform; area = the image's bounds placed by transform
            drawLine,           ///< drawLine (hairline): line
            drawGlyph,          ///< drawGlyph: glyph, transform, font
            clipToImageAlpha,   ///< clipToImageAlpha: image, transform; area as for drawImage
            clipToRectangle,    ///< area
            clipToRectangleList,///< area = the list's bounds
            excludeClipRectangle,///< area
            clipToPath,         ///< path, transform
            clipRegionIntersects,///< area = the rectangle asked about, answer
            saveState,
            restoreState,
            setOrigin,          ///< transform = the translation
            addTransform,       ///< transform
            setOpacity,         ///< opacity
            setInterpolationQuality, ///< quality
            beginTransparencyLayer,  ///< opacity
            endTransparencyLayer
        };

        Kind kind {};
        juce::Rectangle<float> area;
        std::vector<juce::Rectangle<float>> rectangles;
        juce::Path path;
        juce::Line<float> line;
        juce::Image image;
        juce::AffineTransform transform;       ///< the call's own transform argument
        juce::AffineTransform stateTransform;  ///< the context's transform when the call was made
        juce::FillType fill;                   ///< the fill that was current
        float opacity = 1.0f;                  ///< the opacity that was current (or the argument)
        juce::Graphics::ResamplingQuality quality = juce::Graphics::mediumResamplingQuality;
        juce::Font font;
        int glyph = 0;
        bool replaceContents = false;
        bool answer = false;                   ///< the reply to a clip query

        /** True for calls that put paint on the surface: fills, lines, images and glyphs. */
        bool isDraw() const;

        /** The colour of a solid fill (its own alpha; the call's opacity is separate). */
        juce::Colour colour() const { return fill.colour; }

        /** The gradient of a gradient fill, or nullptr. */
        const juce::ColourGradient* gradient() const { return fill.gradient.get(); }

        /** One line for failure messages: the kind, the area and the fill. */
        juce::String describe() const;
    };

    class RecordingGraphicsContext : public juce::LowLevelGraphicsContext
    {
    public:
        /** A context whose clip region starts as the given device rectangle. */
        explicit RecordingGraphicsContext (juce::Rectangle<int> clip = { 0, 0, 1000, 1000 }, float pixelScale = 1.0f);

        //==============================================================================
        const std::vector<RecordedCall>& calls() const noexcept { return log; }

        /** The calls that put paint on the surface (see RecordedCall::isDraw), in order. */
        std::vector<RecordedCall> draws() const;

        /** The calls of one kind, in order. */
        std::vector<RecordedCall> callsOf (RecordedCall::Kind kind) const;

        void clear() { log.clear(); }

        /** The whole log, one call a line, for failure messages. */
        juce::String describe() const;

        //==============================================================================
        /** The stops of a gradient as (position, colour) pairs, first to last. */
        static std::vector<std::pair<double, juce::Colour>> stopsOf (const juce::ColourGradient& gradient);

        /** Where a clipped image (as juce::Graphics passes a drawn sub-area of an image) starts inside
            the image it was cut from, or nothing when it does not share that image's pixels. */
        static std::optional<juce::Point<int>> originWithin (const juce::Image& part, const juce::Image& whole);

        //==============================================================================
        bool isVectorDevice() const override { return false; }
        void setOrigin (juce::Point<int>) override;
        void addTransform (const juce::AffineTransform&) override;
        float getPhysicalPixelScaleFactor() override;

        bool clipToRectangle (const juce::Rectangle<int>&) override;
        bool clipToRectangleList (const juce::RectangleList<int>&) override;
        void excludeClipRectangle (const juce::Rectangle<int>&) override;
        void clipToPath (const juce::Path&, const juce::AffineTransform&) override;
        void clipToImageAlpha (const juce::Image&, const juce::AffineTransform&) override;

        bool clipRegionIntersects (const juce::Rectangle<int>&) override;
        juce::Rectangle<int> getClipBounds() const override;
        bool isClipEmpty() const override;

        void saveState() override;
        void restoreState() override;
        void beginTransparencyLayer (float opacity) override;
        void endTransparencyLayer() override;

        void setFill (const juce::FillType&) override;
        void setOpacity (float) override;
        void setInterpolationQuality (juce::Graphics::ResamplingQuality) override;

        void fillRect (const juce::Rectangle<int>&, bool replaceExistingContents) override;
        void fillRect (const juce::Rectangle<float>&) override;
        void fillRectList (const juce::RectangleList<float>&) override;
        void fillPath (const juce::Path&, const juce::AffineTransform&) override;
        void drawImage (const juce::Image&, const juce::AffineTransform&) override;
        void drawLine (const juce::Line<float>&) override;

        void setFont (const juce::Font&) override;
        const juce::Font& getFont() override;
        void drawGlyph (int glyphNumber, const juce::AffineTransform&) override;

    private:
        //==============================================================================
        struct State
        {
            juce::AffineTransform transform;
            juce::Rectangle<float> clip;   ///< device space
            juce::FillType fill;
            float opacity = 1.0f;
            juce::Graphics::ResamplingQuality quality = juce::Graphics::mediumResamplingQuality;
            juce::Font font;
        };

        RecordedCall& record (RecordedCall::Kind kind);
        juce::Rectangle<float> toDevice (juce::Rectangle<float> r) const;
        void intersectClip (juce::Rectangle<float> userArea);

        State state;
        std::vector<State> stack;
        std::vector<RecordedCall> log;
        float pixelScale;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RecordingGraphicsContext)
    };
}
