// The main look-and-feel's file browser: the dialog's header text, the layout of the browser's parts,
// a row of the file list and the button up to the parent folder.
#include "look_and_feel/QuelvoraLookAndFeel.h"

#include "app/LocalizedText.h"
#include "assets/QuelvoraUIFonts.h"
#include "painters/QuelvoraVectorUI.h"
#include "look_and_feel/FileBrowserLayout.h"
#include "look_and_feel/QuelvoraLookAndFeelShared.h"
#include "theme/AppearanceRuntimeState.h"
#include "theme/QuelvoraDesign.h"

namespace quelvora::lookandfeel
{
    // Lays out the top row, the list and the name row from the outside in. Each size is capped by
    // the space still left, so in a small window parts shrink to zero and never turn negative.
    FileBrowserParts fileBrowserParts (juce::Rectangle<int> bounds, int control, int gap, bool preview)
    {
        // Margins are 14 at the sides and 12 above and below, hence 28 and 24 off the size. Bounds
        // of 600 by 400 leave 572 by 376, the sizes used in the examples below.
        const auto x = bounds.getX() + 14, y = bounds.getY() + 12;
        const auto A = std::max (0, bounds.getWidth() - 28), V = std::max (0, bounds.getHeight() - 24);

        FileBrowserParts parts;
        const auto top = std::min (control, V);
        const auto upWidth = std::min (control, A);
        parts.goUp = { x, y, upWidth, top };
        const auto pathGap = std::min (A - upWidth, gap);
        // The path box takes what the button and the gap leave: with control 34 and gap 10 it
        // starts at x = 58 and is 528 wide.
        parts.pathBox = { x + upWidth + pathGap, y, A - upWidth - pathGap, top };

        // Height is handed out by priority: top row, gap, name row, gap, and the list last. Of 376
        // that leaves 376 - 34 - 10 - 34 - 10 = 288 for the list, from y = 56 to 344.
        auto remaining = V - top;
        const auto belowTop = std::min (remaining, gap);
        remaining -= belowTop;
        const auto f = std::min (remaining, control);
        remaining -= f;
        const auto aboveName = std::min (remaining, gap);
        const auto listHeight = remaining - aboveName;
        const auto listTop = y + top + belowTop;

        // Keeps room for the label to the left of the name box: a fifth of the width, at most 92.
        // The box hangs from the bottom edge, so it stays there even when the list has no height.
        const auto n = std::min (A / 5, 92);
        parts.fileName = { x + n, y + V - f, std::max (0, A - n), f };

        auto listWidth = A;

        if (preview)
        {
            // A third of the width up to 320, or 180 in narrow browsers. The two meet at a width
            // of 568, where 540 / 3 is exactly 180, so the pane does not jump when the window is
            // resized. At 600 it takes 190 and leaves the list 572 - 190 - 10 = 372.
            const auto p = std::min (bounds.getWidth() > 567 ? std::min (A / 3, 320) : 180, A);
            parts.preview = { x + A - p + 2, listTop + 2, std::max (0, p - 4), std::max (0, listHeight - 4) };
            listWidth -= p;
            listWidth -= std::min (listWidth, gap);
        }

        parts.list = { x, listTop, listWidth, listHeight };
        return parts;
    }

    // Measures one row for drawFileBrowserRow, which only paints into the result. At the list's
    // row height of 38 the row is 36 high and the icon sits at (14, 6).
    FileRowLayout fileRowLayout (int width, int height)
    {
        // The 6 and 2 taken off here are the insets of the row background in drawFileBrowserRow;
        // keep them the same, or the text will drift from its background.
        const auto rw = juce::roundToInt ((float) std::max (0, width - 6));
        const auto rh = juce::roundToInt ((float) std::max (0, height - 2));

        FileRowLayout layout;
        layout.rowHeight = std::max (0, rh);
        // The content width inside the row, with 9 pixels of padding on each side. The icon slot,
        // the spacing and the text share it in that order.
        const auto o = std::max (0, rw - 18);
        const auto b = std::min (30, o);
        layout.icon = { (b - 26) / 2 + 12, (layout.rowHeight - 26) / 2 + 1, 26, 26 };
        const auto spacing = std::min (10, o - b);
        layout.textLeft = b + spacing + 12;
        layout.textWidth = o - b - spacing;

        // Only rows of 540 or more get a date column; below that the optional stays empty and the
        // date is not drawn. At 540 the text starts with 476: the column takes min(160, 135, 476)
        // = 135 from x = 393, and 12 more go to the gap, leaving 329.
        if (width >= 540)
        {
            const auto c = std::min ({ 160, width / 4, layout.textWidth });
            layout.column = juce::Rectangle<int> (o + 12 - c, 1, c, layout.rowHeight);
            layout.textWidth -= c;
            layout.textWidth -= std::min (12, layout.textWidth);
        }

        return layout;
    }

    // The folder test comes first, so a folder named "loop.wav" is still a folder. Lower-casing
    // the extension lets "TAKE.WAV" count as audio.
    FileKind fileKindOf (const juce::File& file, bool isDirectory)
    {
        if (isDirectory)
            return FileKind::folder;

        const auto extension = file.getFileExtension().toLowerCase();

        if (juce::StringArray { ".wav", ".aif", ".aiff", ".flac", ".mp3", ".ogg" }.contains (extension))
            return FileKind::audio;

        if (extension == ".mid" || extension == ".midi")
            return FileKind::midi;

        if (extension == ".quelvora")
            return FileKind::project;

        return FileKind::other;
    }

    // Kinds without a name of their own fall through to the extension in capitals, without its
    // dot: "notes.txt" gives "TXT". With no extension at all the label is the word for a file.
    juce::String fileKindLabel (FileKind kind, const juce::File& file)
    {
        using K = FileKind;

        switch (kind)
        {
            case K::project: return quelvora::localization::uiText ("Quelvora Project");
            case K::audio:   return quelvora::localization::uiText ("Audio");
            case K::midi:    return "MIDI";
            case K::folder:
            case K::other:   break;
        }

        const auto extension = file.getFileExtension();
        return extension.isNotEmpty() ? extension.substring (1).toUpperCase() : quelvora::localization::uiText ("File");
    }
}

namespace
{
    using Design = QuelvoraDesign;
    using quelvora::lookandfeel::scaled;

    juce::Font smallFont (float points, float height, bool bold = false)
    {
        auto font = quelvora::assets::uiFont (scaled (points), bold);
        // The given height replaces the size that came from the scaled points, so the text keeps
        // fitting the fixed offsets inside a row.
        font.setHeight (height);
        return font;
    }

    QuelvoraVectorUI::Icon iconOf (quelvora::lookandfeel::FileKind kind)
    {
        using K = quelvora::lookandfeel::FileKind;

        switch (kind)
        {
            case K::folder:  return QuelvoraVectorUI::folder;
            case K::audio:   return QuelvoraVectorUI::levelBars;
            case K::midi:    return QuelvoraVectorUI::stackedBars;
            case K::project: return QuelvoraVectorUI::fourTiles;
            case K::other:   break;
        }

        // Kinds without an icon of their own end up here with the plain document.
        return QuelvoraVectorUI::document;
    }

    // The glow, sheen, outline and bar use fixed coordinates that assume a row starting at (3, 1).
    // If drawFileBrowserRow moves its row, these have to move too.
    void drawSelectedRowBackground (juce::Graphics& g, juce::Rectangle<float> row, float r)
    {
        Design::drawMaterial (g, row, Design::materialTinted, false, r);

        const auto rw = row.getWidth(), rh = row.getHeight();

        // Rows under 3 pixels skip the decoration, which would have no room, but still get the
        // material and the accent bar.
        if (rw >= 3.0f && rh >= 3.0f)
        {
            const auto accent = Design::colour (Design::accentPrimary);
            const auto u = quelvora::lookandfeel::lightPalette() ? 0.075f : 0.092f;
            const auto profile = Design::appearanceProfile();
            const auto s = profile.gloss;

            if (profile.glow > 0.001f)
                Design::drawOutwardThemeGlow (g, { 3.9f, 1.9f, std::max (0.0f, rw - 1.8f), std::max (0.0f, rh - 1.8f) }, accent,
                                              0.285f, std::max (1.0f, r - 0.5f), 4, -1.0f);

            if (s > 0.001f)
            {
                // Gloss strengthens both ends of the sheen while the middle stays at u: at gloss 1
                // the start is 1.0 * u and the end 0.82 * u, at gloss 0.5 they are 0.86 * u and
                // 0.62 * u.
                juce::ColourGradient sheen (accent.withAlpha ((0.28f * s + 0.72f) * u), 3.0f, 1.0f,
                                            accent.darker (0.34f).withAlpha ((0.4f * s + 0.42f) * u), 3.0f + rw, 1.0f + rh, false);
                sheen.addColour (0.48, accent.brighter (0.1f).withAlpha (u));
                g.setGradientFill (sheen);
            }
            else
            {
                g.setColour (accent.withAlpha (u));
            }

            g.fillRoundedRectangle (row, r);

            if (quelvora::appearanceRuntimeState().outlinedControls)
            {
                g.setColour (accent.withAlpha (0.78f));
                g.drawRoundedRectangle ({ 3.55f, 1.55f, std::max (0.0f, rw - 1.1f), std::max (0.0f, rh - 1.1f) }, r, 1.15f);
            }
        }

        // The bar on the left marks the selection even in themes with no glow, gloss or outline.
        // In a row 36 high it runs from y = 5 to 33, and it is never shorter than 3.
        g.setColour (Design::colour (Design::accentPrimary).withAlpha (0.92f));
        g.fillRoundedRectangle ({ 3.0f, 5.0f, 2.5f, std::max (3.0f, rh - 8.0f) }, 1.25f);
    }
}

juce::AttributedString QuelvoraLookAndFeel::createFileChooserHeaderText (const juce::String& title, const juce::String& instructions)
{
    juce::AttributedString text;
    text.setJustification (juce::Justification::centredLeft);
    text.setWordWrap (juce::AttributedString::byWord);
    text.append (title, quelvora::assets::uiFont (scaled (21.0f), true), Design::colour (Design::textPrimary));

    // The line break belongs to the second part, so a title without instructions does not leave an
    // empty line below it.
    if (instructions.isNotEmpty())
        text.append ("\n" + instructions, quelvora::assets::uiFont (scaled (11.0f), false), Design::colour (Design::textSecondary));

    return text;
}

// Returns a new button that the file browser takes over and deletes, so it must not be kept or
// freed here.
juce::Button* QuelvoraLookAndFeel::createFileBrowserGoUpButton()
{
    auto* button = new juce::DrawableButton ("up", juce::DrawableButton::ImageOnButtonBackground);

    juce::Path arrow;
    // The line runs from y = 92 to y = 8, so the arrow points up. The units are free, since the
    // button scales the drawing to fit.
    arrow.addArrow ({ 50.0f, 92.0f, 50.0f, 8.0f }, 16.0f, 52.0f, 40.0f);

    juce::DrawablePath image;
    image.setPath (arrow);
    image.setFill (Design::colour (Design::textPrimary));

    // The button makes its own copy of the drawable, so the local image may go out of scope.
    button->setImages (&image);
    button->setEdgeIndent (7);
    button->setTooltip (quelvora::localization::uiText ("Parent folder"));
    button->setComponentID ("quelvora-file-browser-up");
    return button;
}

// Called by the browser to place its children. The colours are set again on each layout, and the
// child pointers are tested for null because a browser need not have all of them.
void QuelvoraLookAndFeel::layoutFileBrowserComponent (juce::FileBrowserComponent& browser,
                                                      juce::DirectoryContentsDisplayComponent* listView,
                                                      juce::FilePreviewComponent* preview, juce::ComboBox* pathBox,
                                                      juce::TextEditor* fileNameBox, juce::Button* goUpButton)
{
    const auto metrics = Design::metrics();
    const auto& manager = ThemeManager::instance();
    // The row height is the largest of three sizes, so 34 is the floor however small the theme or
    // scale makes the others.
    const auto control = std::max ({ 34, metrics.hitboxA, manager.scaledHitbox (30, 28) });
    const auto gap = std::max ({ 10, metrics.paddingSmall, manager.scaledPadding (4) });

    browser.setFilenameBoxLabel (quelvora::localization::uiText ("File name:"));
    browser.setColour (juce::FileBrowserComponent::currentPathBoxBackgroundColourId, Design::colour (Design::fieldBackground));
    browser.setColour (juce::FileBrowserComponent::currentPathBoxTextColourId, Design::colour (Design::textPrimary));
    browser.setColour (juce::FileBrowserComponent::currentPathBoxArrowColourId, Design::colour (Design::accentPrimary));
    browser.setColour (juce::FileBrowserComponent::filenameBoxBackgroundColourId, Design::colour (Design::fieldBackground));
    browser.setColour (juce::FileBrowserComponent::filenameBoxTextColourId, Design::colour (Design::textPrimary));

    // Space for a preview is set aside only if there is one; otherwise the list gets the full
    // width.
    const auto parts = quelvora::lookandfeel::fileBrowserParts (browser.getLocalBounds(), control, gap, preview != nullptr);

    if (goUpButton != nullptr)
        goUpButton->setBounds (parts.goUp);

    if (pathBox != nullptr)
        pathBox->setBounds (parts.pathBox);

    if (fileNameBox != nullptr)
    {
        fileNameBox->setBounds (parts.fileName);
        fileNameBox->setColour (juce::TextEditor::outlineColourId, Design::colour (Design::outline));
        fileNameBox->setFont (smallFont (12.0f, 13.0f));
    }

    if (preview != nullptr)
        preview->setBounds (parts.preview);

    // The list interface is not itself a component, hence the cast, which also yields null for a
    // null pointer. A list that is not a FileListComponent still gets its bounds.
    if (auto* component = dynamic_cast<juce::Component*> (listView))
    {
        component->setBounds (parts.list);

        if (auto* list = dynamic_cast<juce::FileListComponent*> (listView))
        {
            // drawFileBrowserRow counts on this height: its 36 usable pixels hold the name from y
            // = 4 to 23 and the subtitle from 23 to 35. A lower row would squeeze the subtitle
            // first.
            list->setRowHeight (38);
            list->setOutlineThickness (0);
            list->setColour (juce::ListBox::backgroundColourId, Design::colour (Design::panelFill));
            list->setColour (juce::ListBox::outlineColourId, Design::colour (Design::outline));
        }
    }
}

void QuelvoraLookAndFeel::drawFileBrowserRow (juce::Graphics& g, int width, int height, const juce::File& file,
                                              const juce::String& filename, juce::Image*, const juce::String& sizeDescription,
                                              const juce::String& timeDescription, bool isDirectory, bool isSelected,
                                              int itemIndex, juce::DirectoryContentsDisplayComponent&)
{
    using namespace quelvora::lookandfeel;

    const auto r = Design::metrics().cornerRadiusSmall;
    const auto rw = (float) std::max (0, width - 6), rh = (float) std::max (0, height - 2);
    const juce::Rectangle<float> row (3.0f, 1.0f, rw, rh);

    if (isSelected)
    {
        drawSelectedRowBackground (g, row, r);
    }
    else
    {
        // Odd and even rows take different faint fills, which makes stripes that help the eye
        // along a wide row.
        g.setColour (itemIndex % 2 != 0 ? Design::colour (Design::controlFill).withAlpha (0.36f)
                                        : Design::colour (Design::dialogBackground).withAlpha (0.24f));
        g.fillRoundedRectangle (row, r);
    }

    const auto layout = fileRowLayout (width, height);
    const auto kind = fileKindOf (file, isDirectory);

    QuelvoraVectorUI::drawIcon (g, layout.icon.toFloat(), iconOf (kind),
                                Design::colour (isSelected ? Design::accentPrimary : Design::accentSecondary));

    g.setColour (Design::colour (Design::textPrimary));
    g.setFont (smallFont (12.0f, 13.0f, isSelected));
    // Falls back on the file's own name if the caller passes an empty one.
    const auto name = filename.isNotEmpty() ? filename : file.getFileName();
    // A folder has no subtitle, so its name is centred in the whole row; a file's name keeps to
    // the upper 19 pixels.
    const auto nameArea = isDirectory ? juce::Rectangle<int> (layout.textLeft, 1, layout.textWidth, layout.rowHeight)
                                      : juce::Rectangle<int> (layout.textLeft, 4, layout.textWidth, std::min (19, std::max (0, layout.rowHeight - 3)));
    g.drawFittedText (name, nameArea, juce::Justification::centredLeft, 1, 0.88f);

    // Set outside the test below because the date column uses this colour and font too, for
    // folders as well as files.
    g.setColour (Design::colour (Design::textSecondary));
    g.setFont (smallFont (10.0f, 11.0f));

    if (! isDirectory)
    {
        auto subtitle = fileKindLabel (kind, file);

        // The separator is added only together with a size, so a file of unknown size shows just
        // its kind.
        if (sizeDescription.isNotEmpty())
            subtitle << "  /  " << sizeDescription;

        g.drawFittedText (subtitle, { layout.textLeft, 23, layout.textWidth, std::max (0, layout.rowHeight - 24) },
                          juce::Justification::centredLeft, 1, 0.9f);
    }

    // Empty in rows narrower than 540, so it must be tested before it is read.
    if (layout.column.has_value())
        g.drawFittedText (timeDescription, *layout.column, juce::Justification::centredRight, 1, 0.85f);
}
