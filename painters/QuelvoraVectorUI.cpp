/*
 * Draws a single-colour icon by looking up its path on the 24-unit grid and stroking it into a
 * centred square. drawIcon rejects unusable sizes and numbers first, then places the path from
 * iconPath with a scale and an offset. All shapes of an icon share one path, so they get the same
 * colour and line width.
 */
#include "painters/QuelvoraVectorUI.h"

#include "painters/GridPaths.h"

namespace
{
    using namespace quelvora::gridpaths;

    // Has no default case: a number without a case would give an empty path, though drawIcon turns
    // such numbers away beforehand.
    juce::Path iconPath (QuelvoraVectorUI::Icon icon)
    {
        juce::Path p;

        switch (icon)
        {
            case QuelvoraVectorUI::folder:
                poly (p, { { 2, 7 }, { 2, 4 }, { 9, 4 }, { 12, 7 }, { 22, 7 }, { 21, 20 }, { 2, 20 } }, true);
                line (p, 2, 9, 21, 9);
                break;

            case QuelvoraVectorUI::levelBars:
                for (int j = 0; j <= 6; ++j)
                {
                    const auto x = 3.0f + 3.0f * (float) j;
                    // The bars are symmetric about y = 12: the middle one is 18 units tall, its
                    // second neighbours on either side 11 and the others 5.
                    const auto [top, bottom] = j == 3 ? std::pair (3.0f, 21.0f) : (j == 1 || j == 5) ? std::pair (6.5f, 17.5f) : std::pair (9.5f, 14.5f);
                    line (p, x, top, x, bottom);
                }
                break;

            case QuelvoraVectorUI::stackedBars:
                rrect (p, 3, 5, 8, 3, 1);
                rrect (p, 10, 10, 10, 3, 1);
                rrect (p, 5, 15, 9, 3, 1);
                break;

            case QuelvoraVectorUI::fourTiles:
                for (const auto& o : { juce::Point<float> (3, 3), { 13, 3 }, { 3, 13 }, { 13, 13 } })
                    rrect (p, o.x, o.y, 7, 7, 1.5f);
                break;

            case QuelvoraVectorUI::chip:
                rrect (p, 6, 6, 12, 12, 3);
                for (const auto x : { 9.0f, 15.0f })
                {
                    line (p, x, 2, x, 6);
                    line (p, x, 18, x, 22);
                }
                line (p, 2, 9, 6, 9);
                line (p, 18, 15, 22, 15);
                break;

            case QuelvoraVectorUI::keyboard:
                rrect (p, 2, 5, 20, 14, 2);
                for (const auto x : { 7.0f, 12.0f, 17.0f })
                    line (p, x, 6, x, 18);
                // The black keys straddle the dividing lines, 6 to 8 around the line at 7. They
                // are outlines like everything else, so the line shows inside them.
                for (const auto x : { 6.0f, 11.0f, 16.0f })
                    p.addRectangle (x, 6.0f, 2.0f, 7.0f);
                break;

            case QuelvoraVectorUI::magnifier:
                p.addEllipse (3, 3, 13, 13);
                line (p, 15, 15, 21, 21);
                break;

            case QuelvoraVectorUI::document:
                poly (p, { { 5, 2 }, { 14, 2 }, { 20, 8 }, { 20, 22 }, { 5, 22 } }, true);
                // The fold is left open because its diagonal is already part of the page's
                // outline.
                poly (p, { { 14, 2 }, { 14, 8 }, { 20, 8 } }, false);
                line (p, 9, 13, 16, 13);
                line (p, 9, 17, 15, 17);
                break;
        }

        return p;
    }
}

void QuelvoraVectorUI::drawIcon (juce::Graphics& g, juce::Rectangle<float> area, Icon icon, juce::Colour colour)
{
    const auto m = std::min (area.getWidth(), area.getHeight());

    // The range test matters because the enum has a fixed integer type and can carry any number;
    // document must stay the last icon for it to hold.
    if (m < 2.0f || icon < 0 || icon > document)
        return;

    // An area of 20 by 20 gives a margin of 1.6 and a drawing 16.8 wide, a scale of 0.7.
    const auto margin = 0.08f * m;
    const auto n = std::max (0.0f, m - 2.0f * margin);
    const auto placed = iconPath (icon);
    const auto transform = juce::AffineTransform::scale (n / 24.0f)
                               .translated (area.getX() + (area.getWidth() - m) / 2.0f + margin, area.getY() + (area.getHeight() - m) / 2.0f + margin);

    g.setColour (colour);
    // strokePath applies the transform to the path before widening it, so the line width is in the
    // units of the area and is not scaled: 1.2 for m = 20. The colour stays set on the context
    // afterwards.
    g.strokePath (placed, roundStroke (juce::jlimit (1.0f, 2.0f, 0.06f * m)), transform);
}
