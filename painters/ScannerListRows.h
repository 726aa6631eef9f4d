/** The rows of the scanner window's two lists: a plug-in of the catalogue (kind tile, name, summary,
    manufacturer and favourite star) and a quarantined file (name and status badge), each on the wash,
    separator and accent bar every row shares. The window decides what a row says and how it stands and
    hands it over as plain values; the painters read the theme on every call and keep no state. Message
    thread only.
*/
#pragma once

#include <juce_graphics/juce_graphics.h>

namespace quelvora::scannerrows
{
    /** How a row stands in its list. */
    struct RowState
    {
        bool selected = false;
        bool hovered = false;   ///< under the pointer
    };

    /** A plug-in of the catalogue as its row shows it. */
    struct PluginRow
    {
        juce::String name;
        juce::String summary;       ///< the one-line summary under the name
        juce::String manufacturer;
        bool instrument = false;    ///< a keyboard tile in the secondary accent; otherwise a chip in the primary one
        bool favourite = false;     ///< a filled star on a warm disc; otherwise an outlined star
    };

    /** A quarantined file as its row shows it. */
    struct QuarantinedRow
    {
        juce::String name;          ///< the file's name without its extension
        juce::String badge;         ///< what happened to the file, in capitals
        bool loud = false;          ///< the badge in the warning colour; otherwise in the quiet text colour
    };

    /** The star's column at the right end of a plug-in row. */
    constexpr int starColumnWidth = 30;

    /** What every row shows, and all that a row without content shows: the wash of a selected or
        hovered row, the separator along the bottom and the selected row's accent bar. */
    void drawRowGround (juce::Graphics&, int width, int height, RowState);

    /** The ground, then the plug-in; textScale multiplies the heights of its texts. */
    void drawPluginRow (juce::Graphics&, int width, int height, RowState, const PluginRow&, float textScale);

    /** The ground, then the file; textScale multiplies the name's height, and the badge's face is picked
        at badgeScale times its size while its height stays 10 pixels. */
    void drawQuarantinedRow (juce::Graphics&, int width, int height, RowState, const QuarantinedRow&,
                             float textScale, float badgeScale);
}
