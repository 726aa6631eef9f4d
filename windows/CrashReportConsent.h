/** The crash review window: the consent step of crash reporting, run in a process of its own
    ("--quelvora-crash-review"). It shows the newest report nobody has reviewed yet (the version, the
    fault module, the error code and the redacted diagnostic log), asks when the crash happened (required)
    and what the user was doing (optional), and then approves the report for upload with the user's note
    or declines it. Nothing is uploaded unless the user presses Send report here.

    The window is modal and in the user's saved theme and font; for the saved language "arabic" its
    layout is mirrored. Everything runs on the message thread.
*/
#pragma once

#include "look_and_feel/QuelvoraLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>

namespace quelvora
{
    //==============================================================================
    /** The scrolling body of the review window, built from the review payload. */
    class CrashConsentBody : public juce::Component
    {
    public:
        /** Builds every control from the payload; rightToLeft mirrors the layout (normally whether the
            saved language is "arabic"). */
        explicit CrashConsentBody (const juce::var& payload, bool rightToLeft = savedLanguageIsRightToLeft());
        ~CrashConsentBody() override;

        void paint (juce::Graphics&) override;

        /** Places every child for the visible width and sets the body's own size. */
        void layoutAtWidth (int visibleWidth);

        /** True when the saved UI language is "arabic". */
        static bool savedLanguageIsRightToLeft();

        //==============================================================================
        std::function<void()> onWhenChanged;    ///< after every change of the "when" text
        const bool rightToLeft;

        juce::Label heading, intro, savedPill, privacyNote, logCaption, descriptionCaption, whenCaption, whenRequiredHint;
        std::array<juce::Label, 3> infoNames, infoValues;
        juce::TextEditor logViewer, descriptionEditor, whenEditor;
        juce::ComboBox whenPicker;
        juce::Rectangle<int> infoPanel, privacyPanel;

    private:
        int place (juce::Label& label, int top, int minimumHeight, int inset, int width);

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CrashConsentBody)
    };

    //==============================================================================
    /** The window's content: the body in a viewport over a footer with the consent note and the Send
        report and Don't send buttons. */
    class CrashConsentContent : public juce::Component
    {
    public:
        explicit CrashConsentContent (const juce::var& payload, bool rightToLeft = CrashConsentBody::savedLanguageIsRightToLeft());
        ~CrashConsentContent() override;

        void paint (juce::Graphics&) override;
        void resized() override;

        /** The note the approval carries: "When: " and the trimmed "when" text, then, when the trimmed
            description is not empty, two line feeds and the description. */
        juce::String note() const;

        /** The window's size when it opens. */
        static constexpr int initialWidth = 820, initialHeight = 800;

        //==============================================================================
        QuelvoraLookAndFeel lookAndFeel;    ///< set on the content, so every child draws with it
        CrashConsentBody body;
        juce::Viewport viewport;
        juce::Label consentNote;
        juce::TextButton sendButton, declineButton;
        juce::TooltipWindow tooltips { nullptr, 600 };
        int footerHeight = 116;

    private:
        void updateSendState();
        void endWith (int result);

        const bool rightToLeft;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CrashConsentContent)
    };

    //==============================================================================
    /** The modal review window; the framework deletes it when its modal state ends. */
    class CrashReportConsent : public juce::DialogWindow
    {
    public:
        CrashReportConsent();
        ~CrashReportConsent() override;

        /** The review role: false, doing nothing, unless "--quelvora-crash-review" is one of the options.
            Otherwise shows the newest unreviewed report and returns true; onFinished is posted to the
            message queue once the user has decided, or at once when there is nothing to review or another
            review process holds the store's review lock. */
        static bool runIfRequested (const juce::String& commandLine, std::function<void()> onFinished);

        /** The environment variable that keeps the review role from opening its window (the report stays
            unreviewed): automated runs set it, as they use crash capture's automated-run options. */
        static constexpr const char* skipWindowVariable = "QUELVORA_SKIP_CRASH_REVIEW_WINDOW";

        void closeButtonPressed() override;
        bool escapeKeyPressed() override;
        void resized() override;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CrashReportConsent)
    };
}
