/** An editor that takes the transport and editing keys of the dialogs around it. A component inherits
    it beside juce::Component; DialogTransportKeys hands such keys to the nearest one that surrounds the
    component where the key arose.
*/
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace quelvora::ui
{
    class EditorKeyboardTarget
    {
    public:
        virtual ~EditorKeyboardTarget() = default;

        /** True when the editor used the key. */
        virtual bool handleEditorKey (const juce::KeyPress& key, juce::Component* originating) = 0;
    };
}
