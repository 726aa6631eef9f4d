/** The layout arithmetic of the main look-and-feel's file browser: where the browser's parts go and
    where a row of its file list puts its icon, name and time column. Plain functions, so tests reach
    them without a window.
*/
#pragma once

#include <juce_graphics/juce_graphics.h>

#include <optional>

namespace quelvora::lookandfeel
{
    /** The parts of a file browser of the given local bounds. */
    struct FileBrowserParts
    {
        juce::Rectangle<int> goUp, pathBox, list, preview, fileName;
    };

    /** control: the control height; gap: the gap between parts; preview: whether a preview is shown. */
    FileBrowserParts fileBrowserParts (juce::Rectangle<int> bounds, int control, int gap, bool preview);

    /** The places inside one row of the file list, for a row of the given size. */
    struct FileRowLayout
    {
        juce::Rectangle<int> icon;
        int textLeft = 0, textWidth = 0;
        std::optional<juce::Rectangle<int>> column;   ///< the time column of wide rows
        int rowHeight = 0;
    };

    FileRowLayout fileRowLayout (int width, int height);

    /** The kind of a file as its row shows it. */
    enum class FileKind { folder, audio, midi, project, other };

    FileKind fileKindOf (const juce::File& file, bool isDirectory);

    /** The kind a file row's subtitle names: "Quelvora Project", "Audio", "MIDI", the extension in capitals,
        or "File" (localized where the words are). */
    juce::String fileKindLabel (FileKind kind, const juce::File& file);
}
