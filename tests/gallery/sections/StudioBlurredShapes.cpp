// Blurred copies of three shapes at the blur radii 1, 5 and 12: dark shadows moved down, and glows in
// the accent colour, each under the sharp shape it belongs to.
#include "tests/gallery/DesignGallery.h"

#include "look_and_feel/StudioBlur.h"
#include "look_and_feel/StudioLook.h"
#include "theme/QuelvoraDesign.h"

namespace
{
    // Three radii, each with a shadow and a glow, make six cells and 900 pixels in a row.
    constexpr int cellWidth = 150;

    // Sizes follow the box, mostly its height: at 100 high the circle is 50 across and the star
    // reaches 30 from its centre. Any kind other than 0 and 1 gives the star.
    juce::Path shapeFor (int kind, juce::Rectangle<float> box)
    {
        juce::Path p;
        if (kind == 0)
            p.addRoundedRectangle (box.reduced (box.getWidth() * 0.18f, box.getHeight() * 0.25f), 6.0f);
        else if (kind == 1)
            p.addEllipse (box.withSizeKeepingCentre (box.getHeight() * 0.5f, box.getHeight() * 0.5f));
        else
            p.addStar (box.getCentre(), 5, box.getHeight() * 0.12f, box.getHeight() * 0.3f);
        return p;
    }

    void drawBlurredShapes (juce::Graphics& g, juce::Rectangle<int> area)
    {
        const auto look = quelvora::studio::look();

        for (const auto radius : { 1.0f, 5.0f, 12.0f })
        {
            for (const auto glow : { false, true })
            {
                const auto caption = juce::String ("r ") + juce::String ((int) radius) + (glow ? " glow" : " shadow");
                const auto box = quelvora::gallery::cell (g, area, cellWidth, caption).reduced (4).toFloat();

                g.setColour (look.plate);
                g.fillRoundedRectangle (box, 6.0f);

                auto shapes = box.reduced (6);
                // Measured once before the loop, since each removeFromLeft narrows shapes and a
                // later third would come out smaller.
                const auto third = shapes.getWidth() / 3.0f;
                for (int kind = 0; kind < 3; ++kind)
                {
                    const auto path = shapeFor (kind, shapes.removeFromLeft (third));
                    // The blur goes down first, so that the sharp shape covers its middle. A glow
                    // gets no offset; a shadow drops by 0.6 of the radius plus 1, which makes 1.6,
                    // 4 and 8.2 for the three radii.
                    if (glow)
                        quelvora::studio::drawBlurred (g, path, look.accent.withAlpha (0.9f), radius, {});
                    else
                        quelvora::studio::drawBlurred (g, path, look.shadow.withAlpha (look.light ? 0.5f : 0.8f), radius, { 0.0f, radius * 0.6f + 1.0f });

                    g.setColour (glow ? look.body : look.knobFace);
                    g.fillPath (path);
                    g.setColour (look.line);
                    g.strokePath (path, juce::PathStrokeType (1.0f));
                }
            }
        }
    }

    const quelvora::gallery::Section blurredShapes { 2200, "Studio blurred shapes at radii 1, 5 and 12", 110, drawBlurredShapes };
}
