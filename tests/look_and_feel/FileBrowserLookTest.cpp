// The main look-and-feel's file browser and window background: the layout of the browser's parts and of
// a row, the kinds a row names, its washes and selection bar, and the aurora under a window.
#include "look_and_feel/FileBrowserLayout.h"
#include "look_and_feel/QuelvoraLookAndFeel.h"

#include "tests/theme/PainterTestSupport.h"

#include <gtest/gtest.h>

namespace quelvora::test
{
    namespace
    {
        using namespace quelvora::lookandfeel;

        // Rows are painted by calling the look-and-feel directly, so the list serves as an
        // argument and the thread behind it is not started here. The members stand in dependency
        // order: contents refers to thread and list refers to contents, and C++ destroys them in
        // reverse, so none outlives what it refers to.
        class FileBrowserLook : public PainterTest
        {
        protected:
            QuelvoraLookAndFeel lookAndFeel;
            juce::TimeSliceThread thread { "test list" };
            juce::DirectoryContentsList contents { nullptr, thread };
            juce::FileListComponent list { contents };

            // The destructor body runs before the members are destroyed, so the list lets go of
            // its look-and-feel while both still exist.
            ~FileBrowserLook() override { list.setLookAndFeel (nullptr); }

            void drawRow (int width, const juce::String& name, bool isDirectory, bool selected, int index,
                          const juce::String& size = "1 KB")
            {
                // The row is 38 pixels high and gets no icon image. The tests below depend on that
                // height: the selection bar's 28 pixels are 38 less 5 at the top and bottom.
                lookAndFeel.drawFileBrowserRow (g, width, 38, juce::File ("/tmp").getChildFile (name), name, nullptr,
                                                size, "today", isDirectory, selected, index, list);
            }
        };
    }

    TEST (FileBrowserRowLayout, TheTimeColumnAppearsAt540Pixels)
    {
        // The column is a quarter of the row, capped at 160: 540 / 4 = 135, 600 / 4 = 150, 640 / 4
        // = 160, and 1200 stays at 160. The pair 539 and 540 pins the width at which it appears.
        const struct { int width; std::optional<int> column; } cases[] = {
            { 539, std::nullopt }, { 540, 135 }, { 600, 150 }, { 640, 160 }, { 1200, 160 },
        };

        for (const auto& c : cases)
        {
            const auto layout = fileRowLayout (c.width, 38);
            ASSERT_EQ (layout.column.has_value(), c.column.has_value()) << c.width;

            if (c.column)
            {
                EXPECT_EQ (layout.column->getWidth(), *c.column) << c.width;
                // The sum comes to 12 pixels in from the row's right edge, so a 600-pixel row has
                // its column end at 588.
                EXPECT_EQ (layout.column->getRight(), c.width - 6 - 18 + 12);
            }
        }

        const auto row = fileRowLayout (400, 38);
        EXPECT_EQ (row.icon, juce::Rectangle<int> (14, 6, 26, 26));
        EXPECT_EQ (row.textLeft, 52);
        // 336 pixels from 52 end at 388, which is again 12 short of the 400-pixel row. Below 540
        // there is no time column to take room from the text.
        EXPECT_EQ (row.textWidth, 376 - 40);
    }

    TEST (FileBrowserRowLayout, KindsAndTheirLabels)
    {
        // The upper-case WAV shows that the extension's case does not matter. A file of no known
        // kind is labelled with its extension in capitals, or "File" when it has none. A null
        // label means that the label is not checked for that case.
        const struct { const char* name; bool folder; FileKind kind; const char* label; } cases[] = {
            { "take.WAV", false, FileKind::audio, "Audio" }, { "notes.txt", false, FileKind::other, "TXT" },
            { "README", false, FileKind::other, "File" }, { "song.midi", false, FileKind::midi, "MIDI" },
            { "set.quelvora", false, FileKind::project, "Quelvora Project" }, { "Drums", true, FileKind::folder, nullptr },
        };

        for (const auto& c : cases)
        {
            const auto file = juce::File ("/tmp").getChildFile (c.name);
            EXPECT_EQ (fileKindOf (file, c.folder), c.kind) << c.name;

            if (c.label != nullptr)
            {
                EXPECT_EQ (fileKindLabel (c.kind, file), c.label) << c.name;
            }
        }
    }

    TEST (FileBrowserParts, NarrowBrowsersAndThePreviewShare)
    {
        // The side margins alone take 28 pixels, more than the 20 available, so the parts must
        // collapse to zero width and not go negative.
        const auto tiny = fileBrowserParts ({ 0, 0, 20, 20 }, 34, 10, true);
        for (const auto& part : { tiny.goUp, tiny.pathBox, tiny.list, tiny.preview, tiny.fileName })
            EXPECT_EQ (part.getWidth(), 0);

        // 900 wide: the inner width is 872 and the preview takes a third of it.
        const auto wide = fileBrowserParts ({ 0, 0, 900, 600 }, 34, 10, true);
        EXPECT_EQ (wide.goUp, juce::Rectangle<int> (14, 12, 34, 34));
        // The path box starts after the margin, the button and the gap: 14 + 34 + 10 = 58. The
        // same 34 + 10 is what its width loses.
        EXPECT_EQ (wide.pathBox, juce::Rectangle<int> (58, 12, 872 - 44, 34));
        EXPECT_EQ (wide.fileName, juce::Rectangle<int> (14 + 92, 12 + 576 - 34, 872 - 92, 34));
        EXPECT_EQ (wide.preview.getWidth(), 290 - 4);
        // The list gets what the others leave: 872 - 290 - 10 = 572 wide, and 576 less two
        // 34-pixel rows and two 10-pixel gaps = 488 high.
        EXPECT_EQ (wide.list, juce::Rectangle<int> (14, 12 + 34 + 10, 872 - 290 - 10, 576 - 34 - 10 - 34 - 10));

        // 500 wide: the fixed 180.
        EXPECT_EQ (fileBrowserParts ({ 0, 0, 500, 400 }, 34, 10, true).preview.getWidth(), 176);
    }

    TEST_F (FileBrowserLook, RowsAlternateTheirWashesAndASelectedRowGetsTheAccentBar)
    {
        drawRow (400, "a.wav", false, false, 1);
        // The wash is the first thing painted in a row, hence front(). Odd and even indices take
        // different colours and different opacities.
        EXPECT_EQ (draws().front().colour(), role (QuelvoraDesign::controlFill).withAlpha (0.36f));

        context.clear();
        drawRow (400, "a.wav", false, false, 2);
        EXPECT_EQ (draws().front().colour(), role (QuelvoraDesign::dialogBackground).withAlpha (0.24f));

        // One odd and one even index, so the bar is shown not to depend on the row's wash.
        for (const auto index : { 1, 2 })
        {
            context.clear();
            drawRow (400, "a.wav", false, true, index);

            // draws() gives a new list each time: the search runs over one of them.
            const auto all = draws();
            const auto bar = std::find_if (all.begin(), all.end(), [this] (const RecordedCall& call)
            {
                return call.colour() == role (QuelvoraDesign::accentPrimary).withAlpha (0.92f);
            });
            ASSERT_NE (bar, all.end()) << context.describe();
            expectRectNear (bar->area, { 3.0f, 5.0f, 2.5f, 28.0f });
        }
    }

    TEST_F (FileBrowserLook, AWindowGetsTheDialogFillTheAuroraAndTheGrain)
    {
        juce::ResizableWindow window ("test", false);
        fullEffects();
        lookAndFeel.fillResizableWindowBackground (g, 1200, 720, {}, window);

        const auto all = draws();
        ASSERT_GE (all.size(), 2u) << context.describe();
        EXPECT_EQ (all.front().colour(), role (QuelvoraDesign::dialogBackground));

        // The field is one grid cell (12 pixels here) larger than the window on every side.
        const auto field = images();
        ASSERT_EQ (field.size(), 1u);
        EXPECT_EQ (field[0].image.getWidth(), 100);
        // The window's 1200 pixels over an image 100 wide give the 12-pixel cell, and one cell on
        // both sides makes 1200 + 24 by 720 + 24.
        expectRectNear (field[0].area, { -12.0f, -12.0f, 1224.0f, 744.0f }, 0.01f);
        EXPECT_EQ (textureFills().size(), 1u);

        // No aurora for a negative strength or a window one pixel wide.
        for (const auto& [strength, width] : { std::pair { -1.0f, 1200 }, { 0.6f, 1 } })
        {
            // The effects stay switched on from above, so an empty image list is due to the
            // strength or the width under test.
            context.clear();
            appearance().auroraStrength = strength;
            lookAndFeel.fillResizableWindowBackground (g, width, 720, {}, window);
            EXPECT_TRUE (images().empty()) << strength << " " << width;
        }
    }
}
