/** The editor of a hosted CLAP plug-in that opens its GUI as an X11 window: the plug-in's window is
    embedded through the framework's XEmbed component, and the two sizes are kept in step. The plug-in
    counts physical pixels, the editor logical ones; every conversion goes through the editor's scale
    (the desktop scale times the display's, never below minimumScale). Message thread only.
*/
#pragma once

#include "clap_host/PluginCalls.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_extra/juce_gui_extra.h>

namespace quelvora::clap_host
{
    class PluginInstance;

    /** The scale arithmetic of the editor, apart from any window. */
    namespace editor_scale
    {
        /** The smallest scale a conversion uses. */
        constexpr float minimumScale = 0.1f;

        /** The smallest side resizeToPluginSize gives the editor, in logical pixels. */
        constexpr int minimumEditorSide = 10;

        /** The scale used in every conversion: desktop x display, at least minimumScale. */
        float effectiveScale (float desktopScale, float displayScale);

        /** Plug-in pixels to logical pixels: divided by the scale, rounded to the nearest integer. */
        int toLogical (juce::uint32 pluginPixels, float scale);

        /** Logical pixels to plug-in pixels, rounded the same way. */
        int toPlugin (int logicalPixels, float scale);
    }

    class Editor : public juce::AudioProcessorEditor,
                   private juce::ComponentMovementWatcher
    {
    public:
        //==============================================================================
        /** The editor of an instance whose GUI supports "x11" (calls.hasX11Gui() answered true), or
            null when the plug-in refuses to create its window. */
        static std::unique_ptr<Editor> create (PluginInstance& owner, PluginCalls& calls);

        /** Destroys the plug-in's GUI unless that was done when the plug-in reported its window gone. */
        ~Editor() override;

        /** Sets the editor to the plug-in's current size (at least minimumEditorSide a side). */
        void resizeToPluginSize();

        /** Sets the editor to a size the plug-in reported, in plug-in pixels. */
        void applyPluginSize (juce::uint32 width, juce::uint32 height);

        /** The plug-in reported that it destroyed its window: its GUI is destroyed now, as CLAP asks
            of the host, and this editor stays black; a new editor creates the GUI again. */
        void pluginWindowClosed();

        /** The scale of every conversion right now. */
        float scale() const;

        /** Takes a new display scale, as the scale notifier does. */
        void displayScaleChanged (float newScale);

        void paint (juce::Graphics& g) override;

        //==============================================================================
        PluginInstance& instance;
        PluginCalls& calls;
        bool pluginGuiCreated = false;
        bool pluginWindowAttached = false;
        bool resizingFromPlugin = false;
        float displayScale = 1.0f;

    private:
        //==============================================================================
        Editor (PluginInstance& owner, PluginCalls& pluginCalls);

        void componentPeerChanged() override;
        void componentVisibilityChanged() override;
        void componentMovedOrResized (bool wasMoved, bool wasResized) override;
        using juce::ComponentMovementWatcher::componentMovedOrResized;

        void setSizeFromPlugin (juce::uint32 width, juce::uint32 height, int minimumSide);
        void passScaleToPlugin();
        void mapEmbeddedWindows();

        juce::XEmbedComponent embed { true, false };
        std::unique_ptr<juce::NativeScaleFactorNotifier> scaleNotifier;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Editor)
    };
}
