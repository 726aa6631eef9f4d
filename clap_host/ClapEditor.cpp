// Hosts a plug-in's X11 window inside a JUCE editor and carries size changes both ways. create has
// the plug-in build its GUI and takes its first size; the window is attached only later, in
// componentVisibilityChanged, once the editor has a peer. After that, sizes from the plug-in pass
// through setSizeFromPlugin and sizes from the host through componentMovedOrResized, and
// resizingFromPlugin stops one from setting off the other. The define must stand before the JUCE
// headers, which then bring in the X11 types used by mapEmbeddedWindows.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "clap_host/ClapEditor.h"
#include "clap_host/PluginInstance.h"

#include <utility>

namespace quelvora::clap_host
{
    //==============================================================================
    float editor_scale::effectiveScale (float desktopScale, float displayScale)
    {
        // The floor keeps the divisor in toLogical above zero: 0.05 x 1 is used as 0.1.
        return juce::jmax (minimumScale, desktopScale * displayScale);
    }

    int editor_scale::toLogical (juce::uint32 pluginPixels, float scale)
    {
        // Rounding can lose a pixel on the way back: 1000 plug-in pixels at 1.75 become 571
        // logical ones, and toPlugin turns those into 999.
        return juce::roundToInt ((float) pluginPixels / scale);
    }

    int editor_scale::toPlugin (int logicalPixels, float scale)
    {
        return juce::roundToInt (scale * (float) logicalPixels);
    }

    //==============================================================================
    std::unique_ptr<Editor> Editor::create (PluginInstance& owner, PluginCalls& calls)
    {
        JUCE_ASSERT_MESSAGE_THREAD
        std::unique_ptr<Editor> editor (new Editor (owner, calls));

        if (! calls.guiCreate())
        {
            // Deleting it tells the processor; the plug-in has no window to destroy.
            editor->embed.removeClient();
            return {};
        }

        // Must be set before resizeToPluginSize, which returns at once without it; the destructor
        // also relies on it to know that there is a GUI to destroy.
        editor->pluginGuiCreated = true;

        // The scale goes out before the size is asked for, so the plug-in can answer with a size
        // that suits it.
        calls.guiSetScale ((double) (editor->getDesktopScaleFactor() * editor->displayScale));

        editor->resizeToPluginSize();
        editor->setResizable (calls.guiCanResize(), false);
        return editor;
    }

    Editor::Editor (PluginInstance& owner, PluginCalls& pluginCalls)
        : juce::AudioProcessorEditor (owner),
          juce::ComponentMovementWatcher (this),
          instance (owner),
          calls (pluginCalls)
    {
        // An opaque component has to cover its whole area, which paint does with a solid fill.
        setOpaque (true);

        // Without a primary display the scale stays at 1 until the notifier reports another.
        if (const auto* primary = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
            displayScale = (float) primary->scale;

        // The notifier may call from elsewhere; the change is taken on the message thread, and only
        // while this editor still exists.
        scaleNotifier = std::make_unique<juce::NativeScaleFactorNotifier> (this, [this] (float newScale)
        {
            juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<Editor> (this), newScale]
            {
                if (safe != nullptr)
                    safe->displayScaleChanged (newScale);
            });
        });
    }

    Editor::~Editor()
    {
        // The plug-in's window leaves the host window first; only then is the plug-in told to
        // destroy it.
        embed.removeClient();

        if (pluginGuiCreated)
            calls.guiDestroy();

        // The processor remembers its active editor, and this makes it forget the pointer before
        // the object is gone.
        processor.editorBeingDeleted (this);
    }

    //==============================================================================
    float Editor::scale() const
    {
        return editor_scale::effectiveScale (getDesktopScaleFactor(), displayScale);
    }

    void Editor::passScaleToPlugin()
    {
        calls.guiSetScale ((double) (getDesktopScaleFactor() * displayScale));
    }

    void Editor::setSizeFromPlugin (juce::uint32 width, juce::uint32 height, int minimumSide)
    {
        // setSize calls componentMovedOrResized synchronously. Without the flag, the rounded
        // logical size would be converted back and sent to the plug-in as a new request.
        const juce::ScopedValueSetter<bool> fromPlugin (resizingFromPlugin, true);
        const auto s = scale();
        setSize (juce::jmax (minimumSide, editor_scale::toLogical (width, s)),
                 juce::jmax (minimumSide, editor_scale::toLogical (height, s)));
        // The resize callback returned early because of the flag, so the embedded component gets
        // its bounds here.
        embed.setBounds (getLocalBounds());
    }

    void Editor::resizeToPluginSize()
    {
        if (! pluginGuiCreated)
            return;

        juce::uint32 width = 0, height = 0;

        // A failed call or a zero side leaves the editor as it is; otherwise a zero would shrink
        // it to minimumEditorSide.
        if (calls.guiGetSize (width, height) && width > 0 && height > 0)
            setSizeFromPlugin (width, height, editor_scale::minimumEditorSide);
    }

    void Editor::applyPluginSize (juce::uint32 width, juce::uint32 height)
    {
        JUCE_ASSERT_MESSAGE_THREAD
        setSizeFromPlugin (width, height, 0);
        embed.updateEmbeddedBounds();
    }

    // The flag is cleared before guiDestroy is called, so a repeated report does nothing and the
    // destructor does not destroy the GUI a second time.
    void Editor::pluginWindowClosed()
    {
        JUCE_ASSERT_MESSAGE_THREAD

        if (! std::exchange (pluginGuiCreated, false))
            return;

        // CLAP's gui.h asks the host to answer a window the plug-in destroyed itself with destroy: only
        // then are the plug-in's GUI resources released, and only then may its GUI be created again.
        calls.guiDestroy();
        repaint();
    }

    void Editor::displayScaleChanged (float newScale)
    {
        JUCE_ASSERT_MESSAGE_THREAD
        displayScale = newScale;

        if (pluginGuiCreated)
        {
            passScaleToPlugin();

            // Checked again because the plug-in may have reported its window closed while it
            // handled the new scale.
            if (pluginGuiCreated)
                resizeToPluginSize();
        }

        embed.updateEmbeddedBounds();
    }

    void Editor::paint (juce::Graphics& g)
    {
        g.fillAll (juce::Colours::black);
    }

    //==============================================================================
    void Editor::componentPeerChanged() {}

    void Editor::componentVisibilityChanged()
    {
        // Attaches once. After a failure pluginWindowAttached stays false, so the next visibility
        // change tries again.
        if (pluginGuiCreated && ! pluginWindowAttached && getPeer() != nullptr)
        {
            embed.setBounds (getLocalBounds());
            addAndMakeVisible (embed);

            clap_window_t window {};
            window.api = PluginCalls::windowApi;
            window.x11 = (clap_xwnd) embed.getHostWindowID();

            if (window.x11 != 0)
            {
                if (calls.guiSetParent (window))
                {
                    pluginWindowAttached = true;
                    // Has to follow guiSetParent, since the plug-in's window is a child of the
                    // host window only from then on. Scale and size are settled before guiShow.
                    mapEmbeddedWindows();
                    passScaleToPlugin();
                    resizeToPluginSize();
                    calls.guiShow();
                    embed.updateEmbeddedBounds();
                }
                else
                {
                    juce::Logger::writeToLog ("[CLAP] " + instance.getName() + " could not attach its editor");
                }
            }
        }

        // Passing true for wasResized matters: with false the call would return without bringing
        // the sizes in step.
        componentMovedOrResized (true, true);
    }

    void Editor::mapEmbeddedWindows()
    {
        // The framework's XEmbed host maps a client only when its _XEMBED_INFO asks for it, and many
        // plug-ins never set XEMBED_MAPPED: every window the plug-in put into the host is mapped here.
        auto* display = juce::XWindowSystem::getInstance()->getDisplay();
        auto* x11 = juce::X11Symbols::getInstance();

        if (display == nullptr)
            return;

        ::Window root = 0, parent = 0;
        ::Window* children = nullptr;
        unsigned int count = 0;

        if (x11->xQueryTree (display, (::Window) embed.getHostWindowID(), &root, &parent, &children, &count) != 0)
        {
            for (unsigned int k = 0; k < count; ++k)
                x11->xMapWindow (display, children[k]);

            // Xlib allocates the child list and leaves it to the caller to free.
            if (children != nullptr)
                x11->xFree (children);
        }

        // Xlib buffers requests; the flush sends the map requests now.
        x11->xFlush (display);
    }

    void Editor::componentMovedOrResized (bool, bool wasResized)
    {
        if (! pluginGuiCreated || resizingFromPlugin || ! wasResized || getTopLevelComponent()->getPeer() == nullptr)
            return;

        // A plug-in with a fixed size wins: the editor snaps back to the plug-in's size.
        if (! calls.guiCanResize())
        {
            resizeToPluginSize();
            embed.setBounds (getLocalBounds());
        }
        else
        {
            const auto s = scale();
            auto width = (juce::uint32) juce::jmax (1, editor_scale::toPlugin (getWidth(), s));
            auto height = (juce::uint32) juce::jmax (1, editor_scale::toPlugin (getHeight(), s));

            // The plug-in may change both values to a size it accepts. At scale 1.5, a width of
            // 600 logical pixels asks for 900; if the plug-in settles on 880, the editor becomes
            // 587 wide.
            calls.guiAdjustSize (width, height);

            {
                // The correction below would otherwise enter this method again.
                const juce::ScopedValueSetter<bool> fromPlugin (resizingFromPlugin, true);
                const auto logicalWidth = editor_scale::toLogical (width, s);
                const auto logicalHeight = editor_scale::toLogical (height, s);

                if (logicalWidth != getWidth() || logicalHeight != getHeight())
                    setSize (logicalWidth, logicalHeight);
            }

            // Sends the adjusted pixels themselves, not the editor's rounded size converted back.
            if (pluginWindowAttached)
                calls.guiSetSize (width, height);

            embed.setBounds (getLocalBounds());
        }

        embed.updateEmbeddedBounds();
        juce::Desktop::getInstance().getMainMouseSource().forceMouseCursorUpdate();
    }
}
