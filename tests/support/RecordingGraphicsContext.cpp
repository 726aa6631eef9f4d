/*
 * Appends a RecordedCall to one log for each drawing, clipping and transform call, while a current
 * state of transform, clip, fill, opacity, quality and font moves along with the calls. Log
 * entries are made by record(), which stamps them with the state as it stands; the calling method
 * then adds its own arguments. Transform, clip and opacity changes are logged before they take
 * effect, so their entries show the state they started from. setFill and setFont log nothing and
 * show up in later entries. Areas are logged in the caller's coordinates, whereas the clip is held
 * in device space.
 */
#include "tests/support/RecordingGraphicsContext.h"

namespace quelvora::test
{
    namespace
    {
        using Kind = RecordedCall::Kind;

        // A kind without a row in the table comes out as "?" instead of failing, so a new
        // enumerator needs a row here to be readable in messages.
        const char* kindName (Kind kind)
        {
            static constexpr std::pair<Kind, const char*> names[] = {
                { Kind::fillRectInt, "fillRect(int)" },       { Kind::fillRect, "fillRect" },
                { Kind::fillRectList, "fillRectList" },       { Kind::fillPath, "fillPath" },
                { Kind::drawImage, "drawImage" },             { Kind::drawLine, "drawLine" },
                { Kind::drawGlyph, "drawGlyph" },             { Kind::clipToImageAlpha, "clipToImageAlpha" },
                { Kind::clipToRectangle, "clipToRectangle" }, { Kind::clipToRectangleList, "clipToRectangleList" },
                { Kind::excludeClipRectangle, "excludeClipRectangle" }, { Kind::clipToPath, "clipToPath" },
                { Kind::clipRegionIntersects, "clipRegionIntersects" }, { Kind::saveState, "saveState" },
                { Kind::restoreState, "restoreState" },       { Kind::setOrigin, "setOrigin" },
                { Kind::addTransform, "addTransform" },       { Kind::setOpacity, "setOpacity" },
                { Kind::setInterpolationQuality, "setInterpolationQuality" },
                { Kind::beginTransparencyLayer, "beginTransparencyLayer" },
                { Kind::endTransparencyLayer, "endTransparencyLayer" },
            };

            for (const auto& [k, name] : names)
                if (k == kind)
                    return name;

            return "?";
        }

        // The gradient is tested first, then the tiled image, and a plain colour is what remains.
        // The gradient text gives points and stops but not the fill's own opacity or transform.
        juce::String describeFill (const juce::FillType& fill)
        {
            if (const auto* gradient = fill.gradient.get())
            {
                juce::String s = gradient->isRadial ? "radial " : "linear ";
                s << gradient->point1.toString() << " -> " << gradient->point2.toString() << " [";

                for (const auto& [position, colour] : RecordingGraphicsContext::stopsOf (*gradient))
                    s << " " << juce::String (position, 3) << ":" << colour.toDisplayString (true);

                return s + " ]";
            }

            // The place shown is where the fill's transform puts the image's corner (0, 0), so a
            // fill moved by (3, 4) shows the point (3, 4).
            if (fill.isTiledImage())
                return "tiled image " + juce::String (fill.image.getWidth()) + "x" + juce::String (fill.image.getHeight())
                     + " at " + juce::Point<float>().transformedBy (fill.transform).toString()
                     + " alpha " + juce::String (fill.getOpacity(), 3);

            return fill.colour.toDisplayString (true);
        }
    }

    //==============================================================================
    bool RecordedCall::isDraw() const
    {
        // clipToImageAlpha is not a draw although it takes an image: it narrows the clip, and the
        // paint comes from the fill after it. A new painting kind has to be listed here, or
        // draws() leaves it out and describe() omits its fill.
        switch (kind)
        {
            case Kind::fillRectInt: case Kind::fillRect: case Kind::fillRectList: case Kind::fillPath:
            case Kind::drawImage: case Kind::drawLine: case Kind::drawGlyph:
                return true;
            default:
                return false;
        }
    }

    juce::String RecordedCall::describe() const
    {
        juce::String s (kindName (kind));
        s << " " << area.toString();

        if (kind == Kind::clipRegionIntersects)
            s << (answer ? " -> yes" : " -> no");

        // An image brings its own colours, so printing the current brush beside it would mislead.
        if (isDraw() && kind != Kind::drawImage)
            s << " fill " << describeFill (fill);

        if (kind == Kind::drawImage || kind == Kind::clipToImageAlpha)
            s << " image " << image.getWidth() << "x" << image.getHeight();

        // Full opacity is left out to keep lines short. For setOpacity and beginTransparencyLayer
        // the field holds the argument, so the number printed is the one passed in.
        if (! juce::approximatelyEqual (opacity, 1.0f))
            s << " opacity " << juce::String (opacity, 3);

        // The numbers are the two rows of the matrix, with the translation last in each. An origin
        // of (10, 20) followed by a scale of 2 gives the rows 2 0 10 and 0 2 20.
        if (! stateTransform.isIdentity())
            s << " under transform (" << stateTransform.mat00 << " " << stateTransform.mat01 << " " << stateTransform.mat02
              << " / " << stateTransform.mat10 << " " << stateTransform.mat11 << " " << stateTransform.mat12 << ")";

        return s;
    }

    //==============================================================================
    RecordingGraphicsContext::RecordingGraphicsContext (juce::Rectangle<int> clip, float scale)
        : pixelScale (scale)
    {
        // The transform starts as the identity, so user and device coordinates agree here and the
        // clip can be stored as given.
        state.clip = clip.toFloat();
        state.fill = juce::FillType (juce::Colours::black);
    }

    // Returns copies, so the result stays usable after clear() or further drawing. Copied images
    // still share their pixels with the originals.
    std::vector<RecordedCall> RecordingGraphicsContext::draws() const
    {
        std::vector<RecordedCall> result;

        for (const auto& call : log)
            if (call.isDraw())
                result.push_back (call);

        return result;
    }

    // The match is exact: the integer and the float fillRect are different kinds and have to be
    // asked for separately.
    std::vector<RecordedCall> RecordingGraphicsContext::callsOf (RecordedCall::Kind kind) const
    {
        std::vector<RecordedCall> result;

        for (const auto& call : log)
            if (call.kind == kind)
                result.push_back (call);

        return result;
    }

    juce::String RecordingGraphicsContext::describe() const
    {
        juce::String s;

        // The number in front is the call's index in calls(), so a line in a failure message can
        // be found again in the log.
        for (size_t i = 0; i < log.size(); ++i)
            s << juce::String ((int) i).paddedLeft (' ', 3) << "  " << log[i].describe() << "\n";

        return s;
    }

    std::vector<std::pair<double, juce::Colour>> RecordingGraphicsContext::stopsOf (const juce::ColourGradient& gradient)
    {
        std::vector<std::pair<double, juce::Colour>> stops;

        for (int i = 0; i < gradient.getNumColours(); ++i)
            stops.emplace_back (gradient.getColourPosition (i), gradient.getColour (i));

        return stops;
    }

    std::optional<juce::Point<int>> RecordingGraphicsContext::originWithin (const juce::Image& part, const juce::Image& whole)
    {
        // Equal formats mean equal pixel sizes, which the division by the pixel stride below
        // depends on.
        if (! part.isValid() || ! whole.isValid() || part.getFormat() != whole.getFormat())
            return std::nullopt;

        // A clipped image shares the pixels of the one it was cut from, so its first pixel lies inside
        // the whole image's rows; the distance between the two first pixels gives the cut's origin.
        const juce::Image::BitmapData partData (part, 0, 0, 1, 1);
        const juce::Image::BitmapData wholeData (whole, 0, 0, whole.getWidth(), whole.getHeight());

        // A cut keeps the line stride of the image it came from, so a different stride rules out
        // shared pixels. Equal strides prove nothing yet; the range check decides.
        if (partData.lineStride != wholeData.lineStride)
            return std::nullopt;

        const auto offset = partData.data - wholeData.data;
        const auto size = (std::ptrdiff_t) wholeData.lineStride * whole.getHeight();

        // Two separate live pixel buffers cannot overlap, so an offset inside the whole image's
        // bytes means the pixels are shared.
        if (offset < 0 || offset >= size)
            return std::nullopt;

        // With 4 bytes a pixel and a stride of 140, a cut at (17, 16) has the offset 16 * 140 + 17
        // * 4 = 2308. The remainder 68 divided by 4 gives column 17, and 2308 / 140 gives row 16.
        return juce::Point<int> ((int) ((offset % wholeData.lineStride) / wholeData.pixelStride),
                                 (int) (offset / wholeData.lineStride));
    }

    //==============================================================================
    RecordedCall& RecordingGraphicsContext::record (RecordedCall::Kind kind)
    {
        // The reference returned points into the vector and holds only until the next record(),
        // which may move the entries. Callers must fill in their details before anything else is
        // logged.
        auto& call = log.emplace_back();
        call.kind = kind;
        call.stateTransform = state.transform;
        call.fill = state.fill;
        call.opacity = state.opacity;
        call.quality = state.quality;
        call.font = state.font;
        return call;
    }

    juce::Rectangle<float> RecordingGraphicsContext::toDevice (juce::Rectangle<float> r) const
    {
        // Under a rotation this is the upright box around the turned rectangle, so it can cover
        // more than the rectangle itself.
        return r.transformedBy (state.transform);
    }

    void RecordingGraphicsContext::intersectClip (juce::Rectangle<float> userArea)
    {
        // Intersecting can only shrink the clip; restoreState is the one way to widen it again.
        state.clip = state.clip.getIntersection (toDevice (userArea));
    }

    void RecordingGraphicsContext::setOrigin (juce::Point<int> origin)
    {
        record (Kind::setOrigin).transform = juce::AffineTransform::translation (origin.toFloat());
        // The translation goes in front of the accumulated transform, so it counts in the caller's
        // current units: under a scale of 2, an origin of (10, 20) moves the device position by
        // (20, 40).
        state.transform = juce::AffineTransform::translation (origin.toFloat()).followedBy (state.transform);
    }

    void RecordingGraphicsContext::addTransform (const juce::AffineTransform& t)
    {
        record (Kind::addTransform).transform = t;
        // As in setOrigin, the new transform acts first. Scaling by 2 after an origin of (10, 20)
        // leaves that origin at (10, 20); the opposite order would push it to (20, 40).
        state.transform = t.followedBy (state.transform);
    }

    float RecordingGraphicsContext::getPhysicalPixelScaleFactor()
    {
        // The determinant is a factor of area, so its root is one of length: a scale of 2 has
        // determinant 4 and yields 2. Uneven scales give a mean, 2 by 8 yielding 4. A mirroring
        // transform has a negative determinant, hence the absolute value.
        return pixelScale * std::sqrt (std::abs (state.transform.getDeterminant()));
    }

    bool RecordingGraphicsContext::clipToRectangle (const juce::Rectangle<int>& r)
    {
        record (Kind::clipToRectangle).area = r.toFloat();
        intersectClip (r.toFloat());
        return ! isClipEmpty();
    }

    bool RecordingGraphicsContext::clipToRectangleList (const juce::RectangleList<int>& list)
    {
        record (Kind::clipToRectangleList).area = list.getBounds().toFloat();
        // Only the bounds are used, so gaps between the rectangles count as inside the clip. An
        // empty list empties the clip, and the answer is false.
        intersectClip (list.getBounds().toFloat());
        return ! isClipEmpty();
    }

    void RecordingGraphicsContext::excludeClipRectangle (const juce::Rectangle<int>& r)
    {
        // Kept as a rectangle, the clip cannot hold a hole; the call is logged for tests to check.
        record (Kind::excludeClipRectangle).area = r.toFloat();
    }

    void RecordingGraphicsContext::clipToPath (const juce::Path& path, const juce::AffineTransform& t)
    {
        auto& call = record (Kind::clipToPath);
        call.path = path;
        call.transform = t;
        // t places the path in user space; intersectClip then applies the context's transform on
        // top. The clip becomes the box around the path, not its shape.
        call.area = path.getBoundsTransformed (t);
        intersectClip (call.area);
    }

    void RecordingGraphicsContext::clipToImageAlpha (const juce::Image& image, const juce::AffineTransform& t)
    {
        auto& call = record (Kind::clipToImageAlpha);
        call.image = image;
        call.transform = t;
        // The clip follows the placed image's bounds, so its transparent pixels count as inside.
        call.area = image.getBounds().toFloat().transformedBy (t);
        intersectClip (call.area);
    }

    bool RecordingGraphicsContext::clipRegionIntersects (const juce::Rectangle<int>& r)
    {
        auto& call = record (Kind::clipRegionIntersects);
        call.area = r.toFloat();
        // The question comes in user coordinates and the clip is in device space, so the rectangle
        // is converted before the two are compared.
        call.answer = state.clip.intersects (toDevice (r.toFloat()));
        return call.answer;
    }

    juce::Rectangle<int> RecordingGraphicsContext::getClipBounds() const
    {
        // The inverse brings the clip back to the caller's coordinates, and rounding outwards
        // keeps partly covered pixels: under a scale of 2, a device width of 5 becomes 2.5 and is
        // reported as 3.
        return state.clip.transformedBy (state.transform.inverted()).getSmallestIntegerContainer();
    }

    bool RecordingGraphicsContext::isClipEmpty() const
    {
        return state.clip.isEmpty();
    }

    void RecordingGraphicsContext::saveState()
    {
        record (Kind::saveState);
        stack.push_back (state);
    }

    void RecordingGraphicsContext::restoreState()
    {
        // Logged before the pop, so the entry still carries the inner state that is about to be
        // dropped.
        record (Kind::restoreState);

        // An unbalanced restore is a fault of the code under test; it shows in the log, and the state stays.
        if (! stack.empty())
        {
            state = stack.back();
            stack.pop_back();
        }
    }

    void RecordingGraphicsContext::beginTransparencyLayer (float opacity)
    {
        // The layer's opacity goes into this entry only; draws inside the layer keep the context's
        // own opacity. saveState logs too, so a layer opens with two entries.
        record (Kind::beginTransparencyLayer).opacity = opacity;
        saveState();
    }

    void RecordingGraphicsContext::endTransparencyLayer()
    {
        // Restoring first mirrors the opening order, and the closing entry therefore carries the
        // outer state.
        restoreState();
        record (Kind::endTransparencyLayer);
    }

    void RecordingGraphicsContext::setFill (const juce::FillType& fill)
    {
        state.fill = fill;
    }

    void RecordingGraphicsContext::setOpacity (float opacity)
    {
        // record() has just stored the old opacity in the entry, and the new one replaces it. The
        // alpha of the fill's colour is a separate value and stays as it was.
        record (Kind::setOpacity).opacity = opacity;
        state.opacity = opacity;
    }

    void RecordingGraphicsContext::setInterpolationQuality (juce::Graphics::ResamplingQuality quality)
    {
        record (Kind::setInterpolationQuality).quality = quality;
        state.quality = quality;
    }

    void RecordingGraphicsContext::fillRect (const juce::Rectangle<int>& r, bool replaceExistingContents)
    {
        // Nothing is tested against the clip here or in the other draws: a fill wholly outside it
        // is still logged.
        auto& call = record (Kind::fillRectInt);
        call.area = r.toFloat();
        call.replaceContents = replaceExistingContents;
    }

    void RecordingGraphicsContext::fillRect (const juce::Rectangle<float>& r)
    {
        record (Kind::fillRect).area = r;
    }

    void RecordingGraphicsContext::fillRectList (const juce::RectangleList<float>& list)
    {
        auto& call = record (Kind::fillRectList);
        call.area = list.getBounds();

        // The bounds alone would hide gaps between the rectangles, so each one is kept as well.
        for (const auto& r : list)
            call.rectangles.push_back (r);
    }

    void RecordingGraphicsContext::fillPath (const juce::Path& path, const juce::AffineTransform& t)
    {
        auto& call = record (Kind::fillPath);
        call.path = path;
        call.transform = t;
        call.area = path.getBoundsTransformed (t);
    }

    void RecordingGraphicsContext::drawImage (const juce::Image& image, const juce::AffineTransform& t)
    {
        auto& call = record (Kind::drawImage);
        // Copying a juce::Image shares its pixels. That lets originWithin compare addresses later,
        // but it also means that later changes to the pixels show through the log.
        call.image = image;
        call.transform = t;
        call.area = image.getBounds().toFloat().transformedBy (t);
    }

    void RecordingGraphicsContext::drawLine (const juce::Line<float>& line)
    {
        auto& call = record (Kind::drawLine);
        call.line = line;
        // The corners may come in either order. A horizontal or vertical line gives an area of
        // zero height or width, which counts as empty.
        call.area = juce::Rectangle<float> (line.getStart(), line.getEnd());
    }

    void RecordingGraphicsContext::setFont (const juce::Font& font)
    {
        state.font = font;
    }

    const juce::Font& RecordingGraphicsContext::getFont()
    {
        return state.font;
    }

    void RecordingGraphicsContext::drawGlyph (int glyphNumber, const juce::AffineTransform& t)
    {
        auto& call = record (Kind::drawGlyph);
        call.glyph = glyphNumber;
        call.transform = t;
        // No font metrics are consulted: the area is a point of zero size at the glyph's origin.
        call.area = juce::Rectangle<float> (t.getTranslationX(), t.getTranslationY(), 0.0f, 0.0f);
    }
}
