/** The one keyboard listener of the system's dialog windows: keys that drive the host's transport and
    editor are not swallowed by a dialog but handed on, to the editor around the component where the key
    arose (a quelvora::ui::EditorKeyboardTarget) or to the host's global shortcut handler. Nothing is
    routed while the user types into a text field.

    Message thread only.
*/
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace quelvora
{
    class DialogTransportKeys : public juce::KeyListener
    {
    public:
        //==============================================================================
        /** Where a key goes. */
        enum class Route
        {
            none,    ///< not handled here: the framework offers it to the next listener
            editor,  ///< to the surrounding editor target
            global   ///< to quelvora::globalShortcutKeyHandler
        };

        /** The routing rule: nothing while a text field takes the key; with an editor target around the
            component, its editor keys go to it; without one, the transport keys go to the global handler. */
        static Route routeFor (const juce::KeyPress& key, bool typingIntoTextField, bool insideEditorTarget);

        /** Adds the single listener to the component and each of its current descendants, never twice. */
        static void attach (juce::Component& component);

        /** The single listener. */
        static DialogTransportKeys& instance();

        ~DialogTransportKeys() override = default;

        bool keyPressed (const juce::KeyPress& key, juce::Component* originating) override;

    private:
        DialogTransportKeys() = default;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DialogTransportKeys)
    };
}
