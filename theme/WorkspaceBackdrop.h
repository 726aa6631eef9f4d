/** The layer painter behind QuelvoraDesign::drawWorkspaceBackdrop: a diagonal base gradient tinted by the
    backdrop accents, three soft glows and a light band whose places follow the animation waves, and a
    faint grain. Internal to theme/; the tests reach the painter with waves the public call never makes.
*/
#pragma once

#include "theme/QuelvoraDesign.h"
#include "theme/QuelvoraThemePalette.h"

namespace quelvora::design
{
    /** What the layer painter reads, prepared once per backdrop. */
    struct WorkspaceBackdropInputs
    {
        QuelvoraThemePalette palette;
        QuelvoraDesign::AppearanceProfile profile;
        juce::Colour b1, b2, b3;    ///< the three backdrop colours, transparent slots already replaced
        float intensity = 1.0f;
        float wave1 = 0.5f, wave2 = 0.5f, phase = 0.0f;
    };

    /** The inputs of the current theme and appearance at an animation time. */
    WorkspaceBackdropInputs workspaceBackdropInputs (float intensity, double time);

    void paintWorkspaceLayers (juce::Graphics&, juce::Rectangle<float> area, float cornerRadius, bool textured,
                               const WorkspaceBackdropInputs&);
}
